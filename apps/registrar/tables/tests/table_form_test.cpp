// The row form of the key layout (its geometry for the column widths, filling, committing and
// scrolling to a field), the state marker and the view messages 1177 and 1178.
#include <gtest/gtest.h>

#include <string>

#include "apps/registrar/tables/tests/table_fixture.h"

namespace {

/// A keyed table whose columns have the widths given (-1: the rest of the line, no width).
std::string KeyedTable(const std::vector<int> &widths, const std::vector<std::string> &headings) {
    // Widths {4, 10} with headings Key and Name give "!COL 1.4;TEXT;;Key;Hint 1;" and the same for
    // column 2, the ruler "!----!----------" and rows in which "v1" is padded to 4, a blank
    // follows and "v2" is padded to 10.
    std::string header = "Form\r\n!TABLE_KEY 1;\r\n", ruler = "!", row;
    for (size_t i = 0; i < widths.size(); ++i) {
        int w = widths[i];
        header += "!COL " + std::to_string(i + 1) + "." + (w < 0 ? std::string() : std::to_string(w)) +
                  ";TEXT;;" + headings[i] + ";Hint " + std::to_string(i + 1) + ";\r\n";
        // A column without a width has nothing after the dot in its !COL line, yet the ruler and
        // the rows still need a length, here 6.
        int shown = w < 0 ? 6 : w;
        ruler += std::string(size_t(shown), '-') + (i + 1 < widths.size() ? "!" : "");
        std::string cell = "v" + std::to_string(i + 1);
        cell.resize(size_t(shown), ' ');
        row += cell + (i + 1 < widths.size() ? " " : "");
    }
    return header + ruler + "\r\n" + row + "\r\n" + row + "\r\n";
}

class RowFormTest : public TableFixture {
protected:
    void SetUp() override {
        TableFixture::SetUp();
        // Must follow the base SetUp, which sets this to 1. With 0 the loaded tables get a row
        // form; with 1 the columns go into the list and there are no fields to test.
        CTableUtil::Instance().allColumnsInList = 0;
    }
};

TEST_F(RowFormTest, LabelAndEditorWidthsFollowTheHeadingsAndColumnWidths) {
    // An editor is the column width times the character width, or 100 when that falls outside the
    // limits. The cases show that 210 is still accepted and 320 is not, so the upper limit lies
    // between them.
    struct Case { int charWidth; int width; int editor; } cases[] = {
        {8, 10, 100},  // 80 is below 100
        {8, 20, 160},
        {8, 40, 100},  // 320 is too wide
        {8, -1, 100},  // the rest of the line counts as 70: 560 is too wide
        {3, -1, 210},  // 70 x 3
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.charWidth) + " x " + std::to_string(c.width));
        // Set before the load, because the form takes its sizes from it while it is built.
        table.charWidth = c.charWidth;
        // The heading as the table holds it, with its number: 21 characters.
        ASSERT_TRUE(table.LoadTableFile(Put("form.tbl", KeyedTable({4, c.width}, {"Key", "Eighteen letters!!"})), ""));
        const std::string heading = table.columns[1].heading;
        // The heading given has 18 characters and the number adds 3. The label width below counts
        // on 21, so this stops the test if the numbering changes.
        ASSERT_EQ(heading.size(), 21u) << heading;
        ASSERT_TRUE(table.HasForm());
        ASSERT_EQ(table.form.labels.size(), 2u);
        ASSERT_EQ(table.form.fields.size(), 2u);
        // Integer division: 21 * 8 / 2 is 84, and 21 * 3 / 2 is 31. The editor then starts at 5 +
        // 84 + 15 = 104, or at 5 + 31 + 15 = 51.
        const int labelWidth = 21 * c.charWidth / 2;
        EXPECT_EQ(table.form.labels[1]->Rect().Width(), labelWidth);
        EXPECT_EQ(table.form.labels[1]->Text(), heading + " :");
        EXPECT_EQ(table.form.labels[1]->ToolTip(), "Hint 2");
        EXPECT_EQ(table.form.fields[1]->Rect().Width(), c.editor);
        EXPECT_EQ(table.form.fields[1]->Rect().left, 5 + labelWidth + 15);
        EXPECT_EQ(table.form.fields[1]->Rect().top, table.form.labels[1]->Rect().top - 1);
        EXPECT_EQ(table.form.labels[1]->Rect().top - table.form.labels[0]->Rect().top, 30);
        EXPECT_EQ(table.form.labels[0]->Id(), 1);
        // Label 0 has id 1 and field 1 has id 4, which fits ids handed out in pairs, label before
        // field: 1 and 2, then 3 and 4.
        EXPECT_EQ(table.form.fields[1]->Id(), 4);
        EXPECT_TRUE(table.form.fields[1]->Enabled());
    }
}

TEST_F(RowFormTest, TheFormShowsTheSelectedLineAndCommitsTrimmedValues) {
    ASSERT_TRUE(table.LoadTableFile(Put("form.tbl", KeyedTable({4, 10}, {"Key", "Name"})), ""));
    table.list.SelectLine(1);
    // The form holds its fields as a more general type; the line number is read through
    // CFloatEdit.
    auto *edit = dynamic_cast<CFloatEdit *>(table.form.fields[1].get());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->line, 1);
    EXPECT_EQ(edit->Text(), "v2");
    // A field's value comes trimmed into the cell, filled to its width.
    table.SetFormValue(1, 1, "  new ");
    // "  new " is trimmed to 3 characters and gets 7 blanks to fill the 10 of the column.
    EXPECT_EQ(table.columns[1].cells[1].text, "new       ");
    // The commit also clears the saved flag, so the change counts as unsaved.
    EXPECT_EQ(table.saved, 0);
    // A null value means there is nothing to commit, and the cell keeps its text.
    table.SetFormValue(1, 1, nullptr);
    EXPECT_EQ(table.columns[1].cells[1].text, "new       ");
}

TEST_F(RowFormTest, AReadOnlyTableHasDisabledFields) {
    std::string path = Put("form.tbl", KeyedTable({4, 10}, {"Key", "Name"}));
    // The mode has to change before the load, which settles whether the table can be edited. It is
    // put back at the end of the test.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_TRUE(table.LoadTableFile(path, ""));
    ASSERT_EQ(table.form.fields.size(), 2u);
    for (auto &field : table.form.fields) EXPECT_FALSE(field->Enabled());
    EXPECT_EQ(table.statusIconId, CTable::kIconReadOnly);
    EXPECT_EQ(TextPane()->Text(), "Read only");
    ::chmod(path.c_str(), 0644);
}

TEST_F(RowFormTest, TabInTheLastFieldScrollsBackToTheFirst) {
    // Labels are 30 apart, so 30 columns put the last one 29 * 30 = 870 below the first, more than
    // the 600 height of the frame. That forces the form to scroll.
    std::vector<int> widths(30, 4);
    std::vector<std::string> headings;
    for (int i = 0; i < 30; ++i) headings.push_back("C" + std::to_string(i));
    ASSERT_TRUE(table.LoadTableFile(Put("tall.tbl", KeyedTable(widths, headings)), ""));
    ASSERT_EQ(table.form.fields.size(), 30u);
    ASSERT_GT(table.form.VerticalMaximum(), 0) << "the form needs scrolling";
    UiWindow *last = table.form.fields.back().get();
    // The index counts from 0, so 29 is the last field. Scrolling moves the field rectangles
    // themselves, which is why the first field's top turns negative.
    table.ScrollFormToField(29);
    EXPECT_LE(last->Rect().bottom, table.form.ClientRect().bottom);
    EXPECT_LT(table.form.fields[0]->Rect().top, 0);
    // Tab has to start from the last field; from another one the jump back to the top would not be
    // tested.
    app->SetFocus(last);
    ASSERT_EQ(app->Focus(), last);
    Key(VK_TAB);
    EXPECT_EQ(table.form.VerticalPosition(), 0);
    EXPECT_GE(table.form.fields[0]->Rect().top, 0);
}

TEST_F(RowFormTest, RebuildKeepsTheSelectionOrNoneAndCanDropTheForm) {
    ASSERT_TRUE(table.LoadTableFile(Put("form.tbl", KeyedTable({4, 10}, {"Key", "Name"})), ""));
    table.list.SelectLine(1);
    EXPECT_EQ(app->Send(&table, kMsgRebuildTable, 0, 0), 1);
    EXPECT_EQ(table.list.FocusedRow(), 1);
    // Clears the selection to show that a rebuild does not invent one. With two lines, 0 and 1,
    // the reselectLine of 2 is one past the end and matches no row.
    table.list.SetFocusedRow(-1);
    EXPECT_EQ(app->Send(&table, kMsgRebuildTable, 0, 0), 1);
    EXPECT_EQ(table.reselectLine, 2);
    EXPECT_EQ(table.list.FocusedRow(), -1);
    // Every column in the list: the form's controls go, the list takes the width.
    CTableUtil::Instance().allColumnsInList = 1;
    // Differs from the rebuilds above in both the setting and wparam, 1 here instead of 0.
    EXPECT_EQ(app->Send(&table, kMsgRebuildTable, 1, 0), 1);
    EXPECT_TRUE(table.form.fields.empty());
    EXPECT_FALSE(table.form.Visible());
    EXPECT_EQ(table.list.ColumnCount(), 2);
    // The list keeps 20 pixels less than the client width of the table.
    EXPECT_EQ(table.list.Rect().Width(), table.ClientRect().Width() - 20);
    // Without columns nothing is rebuilt.
    ASSERT_TRUE(table.LoadTableFile(Put("text.tbl", "Notes\r\nfirst\r\n"), ""));
    // The file has no !COL lines, so the table has no columns and the message answers 0 instead of
    // 1.
    EXPECT_EQ(app->Send(&table, kMsgRebuildTable, 0, 0), 0);
}

TEST_F(RowFormTest, TheHostNoticeMarksTheTableForItsFileOnly) {
    CTableUtil::Instance().allColumnsInList = 1;
    const std::string path = Put("form.tbl", KeyedTable({4, 10}, {"Key", "Name"}));
    ASSERT_TRUE(table.LoadTableFile(path, "", 1, 2, 3, 4));
    EXPECT_EQ(table.statusIconId, CTable::kIconEditable);
    EXPECT_EQ(TextPane()->Text(), "Editable");
    UiWindow *refresh = table.toolBar.FindChild(CTable::kCmdRefresh);
    EXPECT_FALSE(refresh->Visible());
    const std::string other = tree->Path("data/other.tbl");
    // Both arguments are addresses of C strings passed as integers: the file in wparam, the text
    // in lparam. The strings must stay alive until Send returns.
    EXPECT_EQ(app->Send(&table, kMsgHostNotice, int64_t(other.c_str()), int64_t("moved")), 0);
    EXPECT_EQ(table.statusIconId, CTable::kIconEditable);
    EXPECT_FALSE(refresh->Visible());
    // Its own file: marked, Refresh shown; the answer tells whether Refresh can run.
    EXPECT_EQ(app->Send(&table, kMsgHostNotice, int64_t(path.c_str()), int64_t("moved")), 0);
    EXPECT_EQ(table.statusIconId, CTable::kIconChanged);
    EXPECT_EQ(TextPane()->Text(), "Changed: moved");
    EXPECT_TRUE(refresh->Visible());
    ASSERT_NE(table.statusIcon, nullptr);
    EXPECT_NE(table.statusIcon->Picture(), nullptr) << "icon 1508 is a PNG resource";
    // The same notice is sent again with only the host's answer changed, so the result going from
    // 0 to 1 comes from RefreshAllowed.
    host.refresh = true;
    EXPECT_EQ(app->Send(&table, kMsgHostNotice, int64_t(path.c_str()), int64_t("moved")), 1);
    // Refresh takes the mark back.
    app->Click(refresh);
    EXPECT_EQ(table.statusIconId, CTable::kIconEditable);
    EXPECT_FALSE(app->Busy());
    // A read-only table keeps its state.
    EXPECT_EQ(app->Send(&table, kMsgLockTable, int64_t(path.c_str()), 0), 1);
    // The host still allows Refresh here, so the 0 comes from the read-only state, which takes
    // precedence over the notice.
    EXPECT_EQ(app->Send(&table, kMsgHostNotice, int64_t(path.c_str()), int64_t("moved")), 0);
    EXPECT_EQ(table.statusIconId, CTable::kIconReadOnly);
}

}  // namespace
