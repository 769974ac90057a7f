// The in-place editors: the case rule, forbidden characters typed and pasted, the end of an
// edit by Return, by Escape and by a click elsewhere, and the combo's completion.
#include <gtest/gtest.h>

#include "client/controls/float_editors.h"
#include "client/controls/tests/controls_support.h"

namespace {

using FloatEditorsTest = ControlsTest;

// A dialog with a grid window, recording the end-of-edit notifications it gets.
class GridHost : public UiDialog {
public:
    GridHost() : UiDialog(7000) {}
    struct End { int id, code, row, column; bool has_text; std::string text; };
    std::vector<End> ended;
    UiWindow *grid = nullptr;
    int64_t OnMessage(const UiEvent &event) override {
        if (event.message == UI_NOTIFY && event.lparam > 0x10000) {
            auto *info = reinterpret_cast<const ListDisplayInfo *>(event.lparam);
            if (info->code == kLvnEndLabelEdit)
                ended.push_back({int(event.wparam), info->code, info->row, info->column, info->text != nullptr,
                                 info->text ? std::string(info->text, size_t(info->length)) : ""});
            return 0;
        }
        return UiDialog::OnMessage(event);
    }

protected:
    bool OnInitDialog() override {
        grid = AddChild(UiKind::ListView, 7100, {10, 10, 300, 200}, "", UI_TABSTOP);
        return true;
    }
};

TEST_F(FloatEditorsTest, EditKeepsItsRulesAndOnlyReturnCommits) {
    GridHost host;
    ASSERT_TRUE(driver->Open(host));
    FloatEdit edit;
    ASSERT_TRUE(edit.Create(host.grid, 7101, {0, 0, 100, 20}));
    edit.SetForbiddenChars("'");

    edit.Open(2, 3, "ab  ", "UPPER", 0);
    EXPECT_EQ(edit.Text(), "ab");
    EXPECT_EQ(app->Focus(), &edit);
    driver->TypeInto(7101, "c'd");
    EXPECT_EQ(edit.Text(), "abCD");  // converted and the apostrophe refused
    app->SetClipboardText("x'y");
    driver->PressKey('V', UI_MOD_CTRL);
    EXPECT_EQ(edit.Text(), "abCDXY");
    // A change the toolkit made (a paste from its menu) keeps the rules too.
    edit.SetText("abCDXY'z");
    app->Send(&edit, UI_EDITCHANGED, 0, 0);
    EXPECT_EQ(edit.Text(), "abCDXYZ");
    driver->PressKey(VK_RETURN);
    ASSERT_EQ(host.ended.size(), 1u);
    EXPECT_EQ(host.ended[0].id, 7100);
    EXPECT_EQ(host.ended[0].row, 2);
    EXPECT_EQ(host.ended[0].column, 3);
    EXPECT_TRUE(host.ended[0].has_text);
    EXPECT_EQ(host.ended[0].text, "abCDXYZ");
    EXPECT_EQ(app->Focus(), host.grid);

    // Reopened with an empty rule: no conversion; ended by a click elsewhere: no value.
    edit.Open(4, 0, "x", "", 3);
    driver->TypeInto(7101, "yzw");
    EXPECT_EQ(edit.Text(), "xyz");  // the maximum
    driver->FocusOn(7002);
    ASSERT_EQ(host.ended.size(), 2u);
    EXPECT_FALSE(host.ended[1].has_text);
    edit.Open(4, 0, "x", "", 0);
    driver->PressKey(VK_ESCAPE);
    ASSERT_EQ(host.ended.size(), 3u);
    EXPECT_FALSE(host.ended[2].has_text);
    EXPECT_FALSE(host.Ended());  // Escape ended the edit, not the dialog
    host.Destroy();
}

TEST_F(FloatEditorsTest, ComboCompletesAPrefixAndReportsTheSelectedEntry) {
    GridHost host;
    ASSERT_TRUE(driver->Open(host));
    FloatCombo combo;
    ASSERT_TRUE(combo.Create(host.grid, 7102, {0, 0, 40, 20}));
    const std::vector<std::string> entries = {"Books", "Boxes", "Maps"};
    combo.Open(1, 2, entries, 0);
    EXPECT_EQ(combo.Text(), "Books");
    combo.SetSelection(-1);
    combo.SetText("");
    driver->TypeInto(7102, "bOx");
    EXPECT_EQ(combo.Text(), "Boxes");
    EXPECT_EQ(combo.Selection(), 1);
    driver->PressKey(VK_ESCAPE);
    ASSERT_EQ(host.ended.size(), 1u);
    EXPECT_EQ(host.ended[0].text, "Boxes");
    EXPECT_EQ(host.ended[0].row, 1);
    EXPECT_EQ(host.ended[0].column, 2);
    EXPECT_TRUE(combo.Items().empty());  // emptied after the edit

    combo.Open(1, 2, entries, -1);
    driver->TypeInto(7102, "q");
    EXPECT_EQ(combo.Text(), "");
    driver->PressKey(VK_RETURN);
    ASSERT_EQ(host.ended.size(), 2u);
    EXPECT_FALSE(host.ended[1].has_text);
    EXPECT_FALSE(host.Ended());
    host.Destroy();
}

}  // namespace
