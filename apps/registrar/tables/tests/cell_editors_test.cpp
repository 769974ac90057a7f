// The floating combo and the flying edit: how each edit ends (Escape, Enter, Up and Down, a
// pick in the drop-down), exactly once, the empty value of an empty combo, the case options,
// and the row-form variant of the combo.
#include <gtest/gtest.h>

#include "apps/registrar/tables/cell_editors.h"
#include "apps/registrar/tables/tests/tables_ui_support.h"

namespace {

using CellEditors = TablesUiTest;

TEST_F(CellEditors, FlyingEditEndsOnceWithTheTextOrWithNothingOnEscape) {
    PageOwner host;
    ASSERT_TRUE(driver->Open(host));
    Fill(host.list);
    CFlyingEdit edit;
    ASSERT_TRUE(edit.Create(&host.list, CFlyingEdit::kId, {0, 0, 1, 1}));

    struct Case { int vk; bool has_text; };
    const Case cases[] = {{VK_ESCAPE, false}, {VK_RETURN, true}, {VK_UP, true}, {VK_DOWN, true}};
    for (const Case &c : cases) {
        host.log.edits.clear();
        edit.Begin(1, 2, "ab", "", 10);
        EXPECT_EQ(app->Focus(), &edit);
        EXPECT_EQ(edit.SelStart(), 0);
        EXPECT_EQ(edit.SelEnd(), 2);  // the whole text selected
        edit.SetEditSelection(2, 2);
        driver->TypeInto(CFlyingEdit::kId, "c");
        Key(c.vk);
        ASSERT_EQ(host.Ends().size(), 1u) << c.vk;
        EXPECT_EQ(host.Ends()[0].has_text, c.has_text) << c.vk;
        EXPECT_EQ(host.Ends()[0].line, 1);
        EXPECT_EQ(host.Ends()[0].column, 2);
        if (c.has_text) EXPECT_EQ(host.Ends()[0].text, "abc");
        EXPECT_EQ(app->Focus(), &host.list);
        EXPECT_FALSE(host.Ended());  // the dialog never took Enter or Escape
    }
}

TEST_F(CellEditors, ScrollingTheListEndsAnOpenEditWithItsValue) {
    FakeTable host;
    ASSERT_TRUE(driver->Open(host));
    Fill(host.list);
    CFlyingEdit edit;
    ASSERT_TRUE(edit.Create(&host.list, CFlyingEdit::kId, {0, 0, 1, 1}));
    edit.Begin(0, 1, "typed", "", -1);
    app->Send(&host.list, UI_VSCROLL, UI_SB_LINEDOWN, 0);
    ASSERT_EQ(host.Ends().size(), 1u);
    EXPECT_EQ(host.Ends()[0].text, "typed");
    EXPECT_EQ(app->Focus(), &host.list);
    EXPECT_EQ(host.log.calls, (std::vector<std::string>{"hide bubble"}));  // a table's bubble goes first
    host.Destroy();
}

TEST_F(CellEditors, FlyingEditCaseOptions) {
    PageOwner host;
    ASSERT_TRUE(driver->Open(host));
    CFlyingEdit edit;
    ASSERT_TRUE(edit.Create(&host.list, CFlyingEdit::kId, {0, 0, 1, 1}));
    edit.Begin(0, 0, "", "UPPER", 5);
    driver->TypeInto(CFlyingEdit::kId, "abcdefg");
    EXPECT_EQ(edit.Text(), "ABCDE");  // upper case, at most 5
    // A word other than UPPER, LOWER or empty keeps the styles as they were.
    edit.Begin(0, 0, "", "Proper", -1);
    EXPECT_TRUE(edit.UpperCase());
    driver->TypeInto(CFlyingEdit::kId, "xy");
    EXPECT_EQ(edit.Text(), "XY");
    edit.ApplyCaseAndLimit(-1, "LOWER");
    EXPECT_FALSE(edit.UpperCase());
    EXPECT_TRUE(edit.LowerCase());
    edit.ApplyCaseAndLimit(-1, "");
    EXPECT_FALSE(edit.LowerCase());
    host.Destroy();
}

TEST_F(CellEditors, ComboCommitsAPickAtOnceAndEscapeCancels) {
    PageOwner host;
    ASSERT_TRUE(driver->Open(host));
    Fill(host.list);
    UiFont font;
    font.face = "Liberation Serif";
    font.height = 18;
    host.list.SetFont(font);
    CFloatCombo combo;
    ASSERT_TRUE(combo.Create(&host.list, 7703, {0, 0, 20, 20}));
    ASSERT_NE(combo.Font(), nullptr);  // the list's font
    EXPECT_EQ(combo.Font()->face, "Liberation Serif");
    const std::vector<std::string> values = {"Books", "Boxes", "Maps"};

    combo.Begin(2, 1, values, 0);
    EXPECT_GT(combo.Rect().Width(), 20);  // fitted to its text
    EXPECT_EQ(combo.BackColour(), CFloatCombo::kBackground);
    driver->ClickListLine(7703, 2);  // picked in the drop-down
    ASSERT_EQ(host.Ends().size(), 1u);
    EXPECT_EQ(host.Ends()[0].text, "Maps");
    EXPECT_EQ(host.Ends()[0].line, 2);
    EXPECT_TRUE(combo.Items().empty());  // emptied after reporting

    combo.Begin(2, 1, values, 1);
    Key(VK_ESCAPE);
    ASSERT_EQ(host.Ends().size(), 2u);
    EXPECT_FALSE(host.Ends()[1].has_text);

    // No entries and no selection: an empty value, not a cancellation.
    combo.Begin(0, 0, {}, -1);
    Key(VK_RETURN);
    ASSERT_EQ(host.Ends().size(), 3u);
    EXPECT_TRUE(host.Ends()[2].has_text);
    EXPECT_EQ(host.Ends()[2].text, "");
    // A text that begins no entry cancels.
    combo.Begin(0, 0, values, -1);
    combo.SetText("Zebra");
    Key(VK_RETURN);
    ASSERT_EQ(host.Ends().size(), 4u);
    EXPECT_FALSE(host.Ends()[3].has_text);
    EXPECT_FALSE(host.Ended());
    host.Destroy();
}

// The table's row form: a window of the table marked as the form.
class FormWindow : public UiWindow, public RowForm {
public:
    FormWindow() : UiWindow(UiKind::Window) {}
};

TEST_F(CellEditors, ComboInTheRowFormCommitsEachPickAndScrollsOnTab) {
    FakeTable host;
    ASSERT_TRUE(driver->Open(host));
    FormWindow form;
    ASSERT_TRUE(form.Create(&host, 7200, {0, 0, 300, 200}));
    CFloatCombo combo;
    ASSERT_TRUE(combo.Create(&form, 7703, {0, 0, 80, 20}, "", UI_TABSTOP));
    combo.Begin(4, 3, {"Yes", "No"}, 0);
    combo.SetSelection(1);
    combo.OnSelectionPicked();
    Key(VK_TAB);
    app->SetFocus(&combo);
    Key(VK_TAB, UI_MOD_SHIFT);
    app->SetFocus(&host.list);
    EXPECT_EQ(host.log.formValues, (std::vector<std::string>{"4:3=No"}));
    EXPECT_EQ(host.log.formScrolls, (std::vector<int>{4, 2}));
    EXPECT_TRUE(host.log.edits.empty());  // no end-of-edit notification from the form
    host.Destroy();
}

}  // namespace
