// The frame's toolbar bands: the band numbers of field and command toolbars, and Ctrl+5 to
// Ctrl+7 to the first input field of a field toolbar.
#include <gtest/gtest.h>

#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/frame/command_table.h"
#include "client/frame/command_toolbar.h"
#include "client/core/settings.h"
#include "client/frame/tests/main_frame_support.h"
#include "client/frame/tests/recording_help.h"
#include "client/frame/toolbar.h"

namespace {

// A field toolbar of placeholders only.
class Fields : public AToolBar {
public:
    Fields(const std::string &name, std::vector<int> ids) : AToolBar(name, false), ids_(std::move(ids)) {}
    void FillButtons(std::vector<ToolBarButton> *list) override {
        for (int id : ids_) {
            ToolBarButton b;
            b.command = id;
            b.style = 8;
            b.position = int(list->size());
            list->push_back(b);
        }
    }

private:
    std::vector<int> ids_;
};

TEST_F(ShellTest, FieldAndCommandBandsAndTheirDigitKeys) {
    SetFrameKeyboardMode(1);
    auto frame = Make();
    ASSERT_TRUE(frame->FullMode());
    Fields first("FirstBar", {AToolBar::kInfoFieldId, AToolBar::kCommandEditId});
    CommandToolBar commands;
    Fields second("SecondBar", {AToolBar::kBitmapFieldId, AToolBar::kExpandEditId});
    Fields empty("EmptyBar", {AToolBar::kInfoFieldId});
    ASSERT_EQ(frame->AddToolBar(0, &first, 100, false), 1);
    ASSERT_EQ(frame->AddToolBar(1, &commands, 101, true), 1);
    ASSERT_EQ(frame->AddToolBar(2, &second, 102, false), 1);
    ASSERT_EQ(frame->AddToolBar(3, &empty, 103, false), 1);
    std::vector<int> numbers;
    for (const auto &b : frame->ReBar()->Bands()) numbers.push_back(b.number);
    EXPECT_EQ(numbers, (std::vector<int>{0, -1, 1, 2}));
    EXPECT_EQ(frame->ToolBars().size(), 4u);
    EXPECT_EQ(first.Id(), 100);
    EXPECT_EQ(commands.Id(), 101);

    first.ResizeButtons(0);
    second.ResizeButtons(0);
    ASSERT_TRUE(first.CreateInfoField());
    ASSERT_TRUE(first.CreateCommandEdit(20, false));
    ASSERT_TRUE(second.CreateBitmapField(20501));
    ASSERT_TRUE(second.CreateExpandEdit(33000, 20, true));
    // Each field toolbar has a row of its own under the one before it.
    EXPECT_EQ(second.Rect().top, first.Rect().bottom);
    EXPECT_EQ(frame->ClientWnd().Rect().top, frame->Rebar()->Rect().bottom);  // room below the rows

    app->SetFocus(frame.get());
    driver->PressKey('6', UI_MOD_CTRL);
    EXPECT_EQ(app->Focus(), second.ExpandEdit());
    driver->PressKey('5', UI_MOD_CTRL);
    EXPECT_EQ(app->Focus(), first.CommandEdit());  // the info field is no input field
    // A toolbar without an input field, and a band number nobody has, move nothing.
    EXPECT_EQ(frame->FocusToolbarBand(7), 0);
    EXPECT_EQ(frame->FocusToolbarBand(9), 0);
    EXPECT_EQ(app->Focus(), first.CommandEdit());

    // A field made for upper case capitalises what is typed into it; the other keeps it.
    for (UiWindow *field : {static_cast<UiWindow *>(first.CommandEdit()), static_cast<UiWindow *>(second.ExpandEdit())}) {
        app->SetFocus(field);
        for (char c : std::string("ab1")) app->TypeChar(char32_t(c));
    }
    EXPECT_EQ(first.CommandEdit()->Text(), "ab1");
    EXPECT_EQ(second.ExpandEdit()->Text(), "AB1");
}

class ReturnFrame : public TestFrame {
public:
    int returns = 0;
    void OnReturnKey() override { ++returns; }
};

TEST_F(ShellTest, TabRunsThroughTheToolbarFieldsAndEnterReachesTheProgram) {
    SetFrameKeyboardMode(1);
    ReturnFrame frame;
    ASSERT_TRUE(frame.CreateFrame({0, 0, 1000, 700}));
    app->SetMainWindow(&frame);
    Fields first("FirstBar", {AToolBar::kCommandEditId, AToolBar::kExpandEditId});
    Fields second("SecondBar", {AToolBar::kCommandEditId});
    ASSERT_EQ(frame.AddToolBar(0, &first, 100, false), 1);
    ASSERT_EQ(frame.AddToolBar(1, &second, 101, false), 1);
    first.ResizeButtons(40);
    second.ResizeButtons(40);
    ASSERT_TRUE(first.CreateCommandEdit(20, false));
    ASSERT_TRUE(first.CreateExpandEdit(33000, 20, false));
    ASSERT_TRUE(second.CreateCommandEdit(20, false));

    // One field: Tab keeps the focus there.
    frame.RegisterView(first.CommandEdit());
    app->SetFocus(first.CommandEdit());
    driver->PressKey(VK_TAB);
    EXPECT_EQ(app->Focus(), first.CommandEdit());

    frame.RegisterView(first.ExpandEdit());
    frame.RegisterView(second.CommandEdit());
    ASSERT_EQ(frame.ToolbarFields().size(), 4u);  // the expand edit's button follows it
    EXPECT_EQ(frame.ToolbarFields()[2], static_cast<UiWindow *>(first.ExpandEdit()->Button()));

    first.EnableEmbeddedControls(false);  // the expand edit is read-only
    first.CommandEdit()->SetReadOnlyStyle(false);
    struct Step { int vk; unsigned mods; UiWindow *want; };
    const Step steps[] = {
        {VK_TAB, 0, second.CommandEdit()},           // over the read-only edit and its button
        {VK_TAB, 0, first.CommandEdit()},            // after the last: the first again
        {VK_TAB, UI_MOD_SHIFT, second.CommandEdit()}, // Shift is not looked at
    };
    for (const auto &s : steps) {
        driver->PressKey(s.vk, s.mods);
        EXPECT_EQ(app->Focus(), s.want) << s.vk << " " << s.mods;
    }
    first.EnableEmbeddedControls(true);
    driver->PressKey(VK_TAB);
    EXPECT_EQ(app->Focus(), first.CommandEdit());
    driver->PressKey(VK_TAB);
    EXPECT_EQ(app->Focus(), first.ExpandEdit());

    EXPECT_TRUE(frame.IsToolbarFieldFocused());
    driver->PressKey(VK_RETURN);
    EXPECT_EQ(frame.returns, 1);
    app->SetFocus(&frame);  // outside the fields Enter and Tab are not the frame's
    driver->PressKey(VK_RETURN);
    driver->PressKey(VK_TAB);
    EXPECT_EQ(frame.returns, 1);
    EXPECT_EQ(frame.FocusNextToolbarField(), 0);
    frame.Destroy();
}

TEST_F(ShellTest, HelpOfTheFrameNamesMainOrTheMenuCommand) {
    SetFrameKeyboardMode(1);
    auto frame = Make();
    CurrentCommandTable()->AddCommand("EXIT", 57665, "Exit");
    WriteProgramZadIviSetting("Main", "F1Help", "N");
    driver->ExpectBox("Main", IDOK);
    EXPECT_EQ(frame->OnHelpInfo(59392, false), "Main");
    EXPECT_EQ(frame->OnHelpInfo(0, false), "");  // no control id: no help
    RecordingHelp help;
    SetHelpViewer(&help);
    EXPECT_EQ(frame->OnHelpInfo(57665, true), "EXIT");
    EXPECT_EQ(frame->OnHelpInfo(12345, true), "");  // a menu item without a command
    SetHelpViewer(nullptr);
    EXPECT_EQ(help.calls, std::vector<std::string>{"html-topic:EXIT"});
}

}  // namespace

// A field toolbar takes the room its command toolbar leaves in their row; a command toolbar
// that does not fit beside it goes to a row of its own, inside the rebar.
TEST_F(ShellTest, ACommandBandStaysInsideTheRebar) {
    SetFrameKeyboardMode(1);
    TestFrame frame;
    ASSERT_TRUE(frame.CreateFrame({0, 0, 1200, 700}));  // the frame's smallest width
    Fields field("FieldBar", {AToolBar::kInfoFieldId});
    Fields commands("CommandBar", std::vector<int>(12, AToolBar::kBitmapFieldId));
    ASSERT_EQ(frame.AddToolBar(0, &field, 100, false), 1);
    ASSERT_EQ(frame.AddToolBar(1, &commands, 101, true), 1);
    const int room = frame.ReBar()->Rect().Width();
    for (int extra : {10, 600}) {
        SCOPED_TRACE(extra);
        field.ResizeButtons(extra);
        commands.ResizeButtons(extra / 10);
        const bool beside = field.NaturalWidth() + commands.NaturalWidth() <= room;
        EXPECT_EQ(beside, extra == 10);
        EXPECT_EQ(commands.Rect().Width(), commands.NaturalWidth());
        EXPECT_LE(commands.Rect().right, room);
        if (beside) {
            EXPECT_EQ(commands.Rect().top, field.Rect().top);
            EXPECT_EQ(field.Rect().right, commands.Rect().left);
            EXPECT_EQ(commands.Rect().right, room);
        } else {
            EXPECT_EQ(field.Rect().Width(), room);
            EXPECT_EQ(commands.Rect().top, field.Rect().bottom);
            EXPECT_EQ(commands.Rect().left, 0);
            EXPECT_EQ(frame.ReBar()->Rect().Height(), field.Rect().Height() + commands.Rect().Height());
        }
    }
    frame.Destroy();
}
