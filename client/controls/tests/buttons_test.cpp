// Buttons and static texts: the two click notifications of check boxes and radio buttons, the
// bitmap run of bitmap buttons, and the style of static texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/controls/buttons.h"
#include "client/controls/tests/controls_support.h"
#include "client/ui/resources.h"

namespace {

using ButtonsTest = ControlsTest;

// The check box is registered under 102 but built with 4242, so its two notifications can be told
// apart: the first carries the constructor's id, the command carries the window's. The radio
// button gets no second id and reports 104.
TEST_F(ButtonsTest, CheckBoxClickSendsTheConstructedIdThenTheWindowId) {
    TableHost host;
    // Registered under the item 102 with another id given to the constructor.
    host.table.AddControl(102, std::make_unique<VembaCheckBox>(4242), BDLG_CHECK);
    host.table.AddRadio(104);
    ASSERT_TRUE(driver->Open(host));
    // Drops what arrived while the dialog opened, so that the lists below hold only what the press
    // caused.
    host.received.clear();
    driver->Press(102);
    EXPECT_EQ(driver->Checked(102), 1);
    // Both messages go into one list in arrival order, so the comparison checks their sequence
    // too. A command packs the notification code above bit 16 and the control id into the low 16
    // bits; commands with another code are skipped.
    std::vector<std::pair<int, int64_t>> seen;
    for (const auto &e : host.received)
        if (e.message == kMsgButtonClicked) seen.push_back({e.message, e.wparam});
        else if (e.message == UI_COMMAND && (e.wparam >> 16) == kNotifyButtonClicked)
            seen.push_back({e.message, e.wparam & 0xFFFF});
    std::vector<std::pair<int, int64_t>> want = {{kMsgButtonClicked, 4242}, {UI_COMMAND, 102}};
    EXPECT_EQ(seen, want);

    host.received.clear();
    driver->Press(104);
    seen.clear();
    for (const auto &e : host.received)
        if (e.message == kMsgButtonClicked) seen.push_back({e.message, e.wparam});
    EXPECT_EQ(seen, (std::vector<std::pair<int, int64_t>>{{kMsgButtonClicked, 104}}));
    host.Destroy();
}

TEST_F(ButtonsTest, StaticTextShowsAmpersandsAndAlignsByItsFlag) {
    TableHost host;
    // The second argument picks the vertical alignment: 0 centres the text, 1 leaves it at the
    // top. Prefix handling is off for both.
    host.table.AddStatic(106, 0);
    host.table.AddStatic(101, 1);
    ASSERT_TRUE(driver->Open(host));
    auto *centred = static_cast<AStaticText *>(host.Item(106));
    auto *top = static_cast<AStaticText *>(host.Item(101));
    centred->ApplyStyle();
    top->ApplyStyle();
    EXPECT_TRUE(centred->CentredVertically());
    EXPECT_FALSE(top->CentredVertically());
    EXPECT_TRUE(centred->NoPrefix() && top->NoPrefix());
    centred->SetText("Fish & chips");
    EXPECT_EQ(driver->Text(106), "Fish & chips");
    host.Destroy();
}

TEST_F(ButtonsTest, BitmapButtonLoadsItsRunOfFour) {
    // No owner and no Create: the pictures must load before a window exists.
    VembaBitmapButton plain;
    EXPECT_TRUE(plain.LoadButtonBitmaps());  // the default picture ships (548.png to 551.png)
    ASSERT_EQ(plain.BitmapFiles().size(), 4u);
    EXPECT_EQ(plain.BitmapId(), kDefaultButtonBitmap);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(plain.BitmapFiles()[i], BitmapPath(548 + i));

    // A PNG of 24 by 16 sizes the button.
    std::string folder = root + "/res";
    std::filesystem::create_directories(folder + "/bitmaps");
    const unsigned char png[24] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13,
                                   'I', 'H', 'D', 'R', 0, 0, 0, 24, 0, 0, 0, 16};
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the button reads it. Only 700.png is written, yet the load must succeed and the run
    // must still name 703.
    std::ofstream(folder + "/bitmaps/700.png", std::ios::binary)
        .write(reinterpret_cast<const char *>(png), sizeof png);
    SetResourceFolder(folder);
    UiWindow owner;
    ASSERT_TRUE(owner.Create(nullptr, 1, {0, 0, 200, 100}));
    VembaBitmapButton sized(&owner, 700);
    ASSERT_TRUE(sized.Create(&owner, 5, {10, 10, 100, 40}));
    EXPECT_TRUE(sized.LoadButtonBitmaps());
    // The top left corner stays and the picture replaces the size given to Create: 10 + 24 = 34
    // and 10 + 16 = 26.
    EXPECT_EQ(sized.Rect(), (UiRect{10, 10, 34, 26}));
    EXPECT_EQ(sized.BitmapFiles()[3], BitmapPath(703));
    sized.Destroy();
    owner.Destroy();
}

TEST_F(ButtonsTest, ToolBarInfoFieldKeepsTextAndTooltip) {
    UiWindow bar;
    ASSERT_TRUE(bar.Create(nullptr, 1, {0, 0, 300, 30}));
    ToolBarInfoField field(&bar);
    ASSERT_TRUE(field.Create(&bar, 7176, {0, 0, 120, 24}));
    field.SetText("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d");
    EXPECT_EQ(field.InfoText(), "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d");
    EXPECT_EQ(field.Tooltip(), field.InfoText());
    // The handler is called directly, and the focus must land on the bar, not on the field.
    field.OnMousePress();
    EXPECT_EQ(app->Focus(), &bar);
    field.Destroy();
    bar.Destroy();
}

}  // namespace
