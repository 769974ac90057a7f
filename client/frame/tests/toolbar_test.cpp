// The toolbars with embedded fields over a client tree: the buttons a toolbar takes from a
// shared TBarBmp.dat (copied to the data root), the picture fallback, the sizes, F1 over a
// button, and the embedded fields with their tooltips.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/controls/buttons.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/tests/frame_support.h"
#include "client/frame/toolbar.h"
#include "client/text/text_resources.h"

namespace fs = std::filesystem;

namespace {

// Pads the names so that the bar stands in column 1, the command in column 32 (31 + 1) and the
// file name in column 73 (31 + 41 + 1), the columns LoadButtonTable cuts out. resize would also
// cut a longer name, which keeps the columns in place.
std::string TBarLine(std::string bar, std::string command, const std::string &file) {
    bar.resize(31, ' ');
    command.resize(41, ' ');
    return bar + command + file + "  \n";
}

// A 1 by 1 24-bit picture of one colour.
std::string Bmp(uint8_t r, uint8_t g, uint8_t b) {
    // 54 bytes of headers (14 + 40) and one pixel row: three colour bytes filled up to 4, as BMP
    // rows end on a multiple of 4, which makes 58.
    std::string s(58, '\0');
    // Writes the low n bytes of v, lowest first, as BMP stores its numbers: put(2, 58, 4) gives 3A
    // 00 00 00.
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    s[0] = 'B';
    s[1] = 'M';
    put(2, 58, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, 1, 4);
    put(22, 1, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, 4, 4);
    // 24-bit pixels are stored blue, green, red.
    s[54] = char(b);
    s[55] = char(g);
    s[56] = char(r);
    return s;
}

// Gives the tests three commands with known ids and a bare frame window as the parent that
// AToolBar::Create requires. The table has to be the current one before a toolbar is created,
// because LoadButtonTable turns command names into ids through CurrentCommandTable and drops names
// it can't resolve.
class ToolBarTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        table.AddCommand("EXIT", 101, "Exit");
        table.AddCommand("SAVE", 102, "Save");
        table.AddCommand("OPEN", 103, "Open");
        SetCurrentCommandTable(&table);
        frame.Create(nullptr, 0, {0, 0, 800, 600}, "frame", 0);
    }
    void TearDown() override {
        frame.Destroy();
        // The current table is a pointer to a member of this fixture, so it is reset before the
        // fixture goes.
        SetCurrentCommandTable(nullptr);
        FrameTest::TearDown();
    }
    // Puts the picture where ReadPicture looks for it. Only red differs from file to file; it ends
    // up in the low byte of a pixel, so the tests tell pictures apart with Pixel(0, 0) & 0xFF.
    void Picture(const std::string &file, uint8_t red) const {
        Write("install/vembacom/TBarBmp/" + file, Bmp(red, 0, 0));
    }
    static std::vector<int> Commands(const AToolBar &bar) {
        std::vector<int> out;
        for (const auto &b : bar.Buttons()) out.push_back(b.command);
        return out;
    }
    ACommandTable table;
    UiWindow frame{UiKind::Frame};
};

// Two of the lines count for GeneralCommandsBar: EXIT (101) and the last one, SAVE (102). The
// blank line, both lines starting with '!', the unknown NOSUCH and the other bars' lines drop out;
// GeneralCommandsBar2 shows that the whole name column is compared, not a prefix.
TEST_F(ToolBarTest, EachToolbarTakesOnlyItsOwnLinesWithoutGaps) {
    // Only the installation holds the file: the first toolbar copies it to the data root.
    Write("install/vembacom/tab/eng/TBarBmp.dat",
          "! buttons of the two bars\n\n" + TBarLine("GeneralCommandsBar", "EXIT", "exit.bmp") +
              TBarLine("OtherBar", "SAVE", "save.bmp") + TBarLine("GeneralCommandsBar", "NOSUCH", "x.bmp") +
              TBarLine("GeneralCommandsBar2", "OPEN", "open.bmp") + "!" + TBarLine("GeneralCommandsBar", "OPEN", "o") +
              TBarLine("GeneralCommandsBar", "SAVE", "save.bmp"));
    AGeneralCommandsBar general;
    ASSERT_TRUE(general.Create(&frame, 59392));
    EXPECT_TRUE(fs::exists(root + "/data/vembacom/tab/eng/TBarBmp.dat"));
    EXPECT_EQ(Commands(general), (std::vector<int>{101, 102}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(general.Buttons()[size_t(i)].position, i);
        EXPECT_EQ(general.Buttons()[size_t(i)].image, i);
    }
    EXPECT_EQ(general.Buttons()[0].bitmap, "exit.bmp");
    ASSERT_NE(general.ButtonWindow(1), nullptr);
    EXPECT_EQ(general.ButtonWindow(1)->Id(), 102);

    AGeneralCommandsBar other("OtherBar");
    ASSERT_TRUE(other.Create(&frame, 59393));
    EXPECT_EQ(Commands(other), std::vector<int>{102});

    // Nowhere at all: no buttons and no message.
    fs::remove(root + "/data/vembacom/tab/eng/TBarBmp.dat");
    // Both copies have to go: with the installed one left, the next Create would copy it to the
    // data root again.
    fs::remove(root + "/install/vembacom/tab/eng/TBarBmp.dat");
    AGeneralCommandsBar none;
    ASSERT_TRUE(none.Create(&frame, 59394));
    EXPECT_TRUE(none.Buttons().empty());
}

// The pictures are told apart by red: 10, 99 for Def.bmp, 30. gone.bmp is not written, so slot 1
// holds Def.bmp and open.bmp stays at index 2, which its button refers to.
TEST_F(ToolBarTest, AMissingPictureShowsTheDefaultAndTheOthersKeepTheirs) {
    Write("data/vembacom/tab/eng/TBarBmp.dat", TBarLine("GeneralCommandsBar", "EXIT", "exit.bmp") +
                                                  TBarLine("GeneralCommandsBar", "SAVE", "gone.bmp") +
                                                  TBarLine("GeneralCommandsBar", "OPEN", "open.bmp"));
    Picture("exit.bmp", 10);
    Picture("open.bmp", 30);
    Picture("Def.bmp", 99);
    AGeneralCommandsBar bar;
    ASSERT_TRUE(bar.Create(&frame, 59392));
    ASSERT_EQ(bar.Images().size(), 3u);
    const char *files[] = {"exit.bmp", "Def.bmp", "open.bmp"};
    const uint32_t reds[] = {10, 99, 30};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bar.Images()[i].file, files[i]);
        ASSERT_TRUE(bar.Images()[i].bitmap) << i;
        EXPECT_EQ(bar.Images()[i].bitmap->Pixel(0, 0) & 0xFF, reds[i]) << i;
    }
    // A new picture for one button replaces only its image.
    Picture("new.bmp", 50);
    bar.ReplaceButtonBitmap(102, "new.bmp");
    EXPECT_EQ(bar.Images()[1].bitmap->Pixel(0, 0) & 0xFF, 50u);
    EXPECT_EQ(bar.Images()[2].bitmap->Pixel(0, 0) & 0xFF, 30u);
}

// What a person sees on the buttons: the picture, or the command's text where there is none;
// tooltips without the menu's mnemonic markers.
TEST_F(ToolBarTest, EachButtonShowsItsPictureOrItsText) {
    // Commands of the resources' string table, as the tips find their menu texts by name.
    table.AddCommand("ExitProgram", 57665, "E&xit");
    // A single & is a mnemonic marker and disappears, && stands for one & that is shown: "Pane
    // si&ze" becomes "Pane size", "Help && about" becomes "Help & about".
    table.AddCommand("PANE_SIZE", 33906, "Pane si&ze");
    table.AddCommand("ShowAboutBox", 32781, "Help && about");
    Write("data/vembacom/tab/eng/TBarBmp.dat", TBarLine("GeneralCommandsBar", "ExitProgram", "exit.bmp") +
                                                  TBarLine("GeneralCommandsBar", "PANE_SIZE", "gone.bmp") +
                                                  TBarLine("GeneralCommandsBar", "ShowAboutBox", "gone.bmp"));
    Picture("exit.bmp", 10);  // and no Def.bmp
    AGeneralCommandsBar bar;
    ASSERT_TRUE(bar.Create(&frame, 59392));
    struct Case {
        int command;
        bool picture;
        const char *text, *tip;
    } cases[] = {{57665, true, "", "Exit"}, {33906, false, "Pane size", "Pane size"},
                 {32781, false, "Help & about", "Help & about"}};
    ASSERT_EQ(bar.Buttons().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.command);
        ASSERT_EQ(bar.Buttons()[i].command, c.command);
        UiWindow *w = bar.ButtonWindow(int(i));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Picture() != nullptr, c.picture);
        if (c.picture) EXPECT_EQ(w->Picture()->Pixel(0, 0) & 0xFF, 10u);
        EXPECT_EQ(w->Text(), c.text);
        EXPECT_EQ(w->ToolTip(), c.tip);
    }
    // A picture that comes later takes the text's place.
    Picture("half.bmp", 70);
    bar.ReplaceButtonBitmap(33906, "half.bmp");
    UiWindow *pane = bar.ButtonWindow(1);
    ASSERT_TRUE(pane->Picture());
    EXPECT_EQ(pane->Picture()->Pixel(0, 0) & 0xFF, 70u);
    EXPECT_EQ(pane->Text(), "");
}

// The width is picture width + 8 + extra: 24 without extra, 24 + 40 = 64 with it. The second
// button therefore starts at 64, and the height of 23 doesn't depend on the extra.
TEST_F(ToolBarTest, ExtraWidthWidensEveryButton) {
    Write("data/vembacom/tab/eng/TBarBmp.dat", TBarLine("GeneralCommandsBar", "EXIT", "e.bmp") +
                                                  TBarLine("GeneralCommandsBar", "SAVE", "s.bmp"));
    AGeneralCommandsBar bar;
    ASSERT_TRUE(bar.Create(&frame, 59392));
    EXPECT_EQ(bar.ButtonWidth(), 24);
    EXPECT_EQ(bar.ButtonHeight(), 23);
    bar.ResizeButtons(40);
    EXPECT_EQ(bar.ButtonWidth(), 64);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(bar.ButtonWindow(i)->Rect().Width(), 64) << i;
    EXPECT_EQ(bar.ButtonWindow(1)->Rect().left, 64);
}

// The only button covers x 0 to 23 and y 0 to 22, so (5, 5) hits EXIT while (500, 5) hits nothing
// and falls back to the toolbar's name.
TEST_F(ToolBarTest, F1NamesTheCommandOrTheToolbar) {
    Write("data/vembacom/tab/eng/TBarBmp.dat", TBarLine("GeneralCommandsBar", "EXIT", "e.bmp"));
    WriteProgramZadIviSetting("Main", "F1Help", "N");
    AGeneralCommandsBar bar;
    ASSERT_TRUE(bar.Create(&frame, 59392));
    EXPECT_EQ(bar.HelpTopicAt(5, 5), "EXIT");
    EXPECT_EQ(bar.HelpTopicAt(500, 5), "GeneralCommandsBar");  // no button there
    driver->ExpectBox("EXIT", IDOK);
    EXPECT_EQ(bar.OnHelpInfo(5, 5), 0);
}

// A toolbar of placeholders, filled by its class.
class FieldBar : public AToolBar {
public:
    FieldBar() : AToolBar("FieldBar", false) {}
    void FillButtons(std::vector<ToolBarButton> *list) override {
        // Four placeholders and one plain button. The order matters to the test below, which
        // addresses them by index: 0 the command edit, 2 the combo, 4 the plain button.
        const int ids[] = {kCommandEditId, kInfoFieldId, kCodeComboId, kBitmapFieldId, 101};
        for (int id : ids) {
            ToolBarButton b;
            b.command = id;
            // A style other than 0 marks a placeholder: it gets no picture and a static window
            // under its field.
            b.style = id == 101 ? 0 : 8;
            b.position = int(list->size());
            list->push_back(b);
        }
    }
};

// A toolbar whose search edit has a width of its own, the buttons after it moved by it.
class WideFieldBar : public AToolBar {
public:
    WideFieldBar() : AToolBar("WideFieldBar", false) {}
    void FillButtons(std::vector<ToolBarButton> *list) override {
        const int ids[] = {kCommandEditId, 101, kInfoFieldId};
        for (int id : ids) {
            ToolBarButton b;
            b.command = id;
            b.style = id == 101 ? 0 : 8;
            b.width = id == kCommandEditId ? 150 : 0;
            b.position = int(list->size());
            list->push_back(b);
        }
    }
};

// With widths 150, 24 and 24 the lefts are 0, 150 and 174. x 160 therefore falls on button 1 and
// 140 still on button 0; with equal widths of 24 both would miss.
TEST_F(ToolBarTest, AButtonOfItsOwnWidthMovesTheOthers) {
    WideFieldBar bar;
    ASSERT_TRUE(bar.Create(&frame, 59401));
    bar.ResizeButtons(0);
    ASSERT_TRUE(bar.CreateCommandEdit(20, true));
    ASSERT_TRUE(bar.CreateInfoField());
    EXPECT_EQ(bar.CommandEdit()->Rect().left, 0);
    EXPECT_EQ(bar.CommandEdit()->Rect().Width(), 150);
    EXPECT_EQ(bar.ButtonWindow(1)->Rect().left, 150);
    EXPECT_EQ(bar.ButtonWindow(1)->Rect().Width(), bar.ButtonWidth());
    EXPECT_EQ(bar.InfoField()->Rect().left, 150 + bar.ButtonWidth());
    EXPECT_EQ(bar.ButtonAt(160, 3), 1);
    EXPECT_EQ(bar.ButtonAt(140, 3), 0);
}

TEST_F(ToolBarTest, EmbeddedFieldsSitOnTheirButtons) {
    Program("window.dat", IdLine("FieldBar.ToolTip.Info", "The picture") + IdLine("FieldBar.ToolTip.Code", "Codes"));
    TextResources texts;
    SetCurrentTextResources(&texts);
    // The setting has to be written before the bar is constructed, as the constructor reads it.
    WriteProgramSetting("FieldBar", "FgColorDescript", "000,128,255");
    FieldBar bar;
    ASSERT_TRUE(bar.Create(&frame, 59400));
    // The plain button 101 is the one entry: it holds a place in the pictures even if neither its
    // file nor Def.bmp can be read.
    EXPECT_EQ(bar.Images().size(), 1u);  // placeholders take no picture
    // Red is the low byte: 0 + 128 * 0x100 + 255 * 0x10000 = 0xFF8000.
    EXPECT_EQ(bar.DescriptionColour(), 0xFF8000u);
    bar.ResizeButtons(10);  // the fields take the buttons' places as they are now
    ASSERT_TRUE(bar.CreateCommandEdit(20, true));
    ASSERT_TRUE(bar.CreateInfoField());
    ASSERT_TRUE(bar.CreateBitmapField(20501));
    EXPECT_FALSE(bar.CreateExpandEdit(33000, 10, false));  // no button 7178
    EXPECT_EQ(bar.InfoField()->TextColour(), 0xFF8000u);
    ASSERT_NE(frame.FindChild(AToolBar::kCommandEditId), nullptr);
    EXPECT_EQ(bar.GetEmbeddedControl(0), bar.CommandEdit());
    EXPECT_EQ(bar.GetEmbeddedControl(2), nullptr);  // the combo is not made yet
    EXPECT_EQ(bar.GetEmbeddedControl(4), nullptr);  // a plain button
    // Second place at a button width of 24 + 10.
    EXPECT_EQ(bar.InfoField()->Rect().left, 34);
    EXPECT_EQ(bar.InfoField()->Rect().Width(), 34);
    // A new height reaches the fields, which keep their places; the combo is higher.
    bar.Move({0, 0, 400, 40});
    EXPECT_EQ(bar.InfoField()->Rect().right, 399);  // stretched to the bar's end
    // The buttons shrink to 24, but only the fields' height follows: the info field still starts
    // at 34 and not at 24.
    bar.ResizeButtons(0);
    EXPECT_EQ(bar.CommandEdit()->Rect().Height(), 23);
    EXPECT_EQ(bar.InfoField()->Rect().left, 34);
    ASSERT_TRUE(bar.CreateCodeCombo("", "", "", 0, 0));
    // Button height 23 plus 100 for the drop-down part.
    EXPECT_EQ(bar.CodeCombo()->Rect().Height(), 123);
    EXPECT_EQ(bar.GetEmbeddedControl(2), bar.CodeCombo());

    // ResizeButtons built the tips. The info field is left out there, so it has none.
    EXPECT_EQ(bar.ToolTipOf(AToolBar::kBitmapFieldId), "The picture");
    EXPECT_EQ(bar.ToolTipOf(AToolBar::kInfoFieldId), "");
    bar.UpdateToolTip("Code", AToolBar::kCodeComboId);
    EXPECT_EQ(bar.ToolTipOf(AToolBar::kCodeComboId), "Codes");

    bar.SetEditTexts("ABC", "Info text");
    EXPECT_EQ(bar.CommandEdit()->Text(), "ABC");
    EXPECT_EQ(bar.InfoField()->InfoText(), "Info text");
    bar.EnableEmbeddedControls(false);
    EXPECT_TRUE(bar.CommandEdit()->Style() & UI_READONLY);
    EXPECT_FALSE(bar.CodeCombo()->Enabled());
    bar.EnableEmbeddedControls(true);
    EXPECT_FALSE(bar.CommandEdit()->Style() & UI_READONLY);
    EXPECT_TRUE(bar.CodeCombo()->Enabled());
    SetCurrentTextResources(nullptr);
}

}  // namespace
