// The table editor on the headless interface: loading and the layouts, line commands, the
// commit of cell values by column type, saving (codes, deactivated lines, the file's mode, a
// failed write) and closing with unsaved changes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/registrar/tables/table_editor.h"
#include "apps/registrar/tables/tests/tables_ui_support.h"
#include "client/core/replace_file.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the window around the editor. It keeps the last value of each call, and refresh
// starts false, so a test has to set it before the Refresh command gets the host's leave.
struct Host : TableEditorHost {
    bool columnTable = false, refresh = false;
    std::string folder;
    void SetColumnTable(bool on) override { columnTable = on; }
    bool RefreshAllowed() const override { return refresh; }
    void SetViewerFolder(const std::string &f) override { folder = f; }
};

/// Records the state marker it is given.
class MarkedTable : public CTable {
public:
    int icon = 0;
    std::string key;
    // The base version is not called, so icon and key hold just the latest marker. A test can also
    // call this itself to plant a value and see whether a later command replaces it.
    void SetStateMarker(int i, const std::string &k, const std::string &) override {
        icon = i;
        key = k;
    }
};

// The first line is the title. In "1.4" the 1 is the column's number and the 4 its width in
// characters, matched by the four dashes of the ruler line that ends the header. Lines end in CR
// LF, which the tests also expect in saved files.
const char kOneColumn[] =
    "One column\r\n"
    "!COL 1.4;TEXT;;Code;\r\n"
    "!----\r\n"
    "AAAA\r\n"
    "BBBB\r\n";

// The remark sits between L1 and L2, so list rows and stored cells count differently: the list
// shows four rows while each column stores five cells. L2 is row 2 of the list but the fourth
// stored line. Tests therefore go through RowData to get from a row to its cell.
const char kLines[] =
    "Lines\r\n"
    "!COL 1.2;TEXT;;Code;\r\n"
    "!COL 2.5;TEXT;;Name;\r\n"
    "!--!-----\r\n"
    "L0 zero\r\n"
    "L1 one\r\n"
    "!* a remark between\r\n"
    "L2 two\r\n"
    "L3 three\r\n";

// Braces after a type hold its format or its codes. FLOAT_NO_DOT {3,1} in a width of 4 stores
// 012.3 as 0123, while FLOAT_DOT {5,2} keeps the point in the file. The last column stores one
// letter and shows its text, and the Z of the first line is deliberately not among its codes.
const char kTypes[] =
    "Types\r\n"
    "!COL 1.4;NUM;;Num;\r\n"
    "!COL 2.5;TEXT;;Text;\r\n"
    "!COL 3.4;TEXT;*;Star;\r\n"
    "!COL 4.4;FLOAT_NO_DOT {3,1};;Fnd;\r\n"
    "!COL 5.6;FLOAT_DOT {5,2};;Fd;\r\n"
    "!COL 6.4;TIME;;Time;\r\n"
    "!COL 7.1;TEXT {A=Active,B=Blocked};;State;\r\n"
    "!----!-----!----!----!------!----!-\r\n"
    "0001 abc   **** 0123 12.50  0900 Z\r\n"
    "0002 def   **** 0045 1.00   1200 A\r\n";

class TableEditor : public TablesUiTest {
protected:
    void SetUp() override {
        TablesUiTest::SetUp();
        // ExpectBox finds a box by a piece of its text, so these texts must agree with the strings
        // used in the tests. The YNC and YN fields match the answers given: the save question can
        // be cancelled, the delete question is answered yes or no.
        tree->Common("eng", "message.dat",
                     MessageLine("IDS_SAVE_CHANGES_YNC", "Table", "YNC", '1', 'Q', "Save the changes?") +
                         MessageLine("IDS_TABLE_DELETE", "Table", "YN", '2', 'Q', "Delete the line?") +
                         MessageLine("IDE_FAILED_TO_READ_FILE", "Table", "O", ' ', 'W', "Cannot read %s: %s") +
                         MessageLine("IDE_FAILED_TO_OPEN_FILE", "Table", "O", ' ', 'W', "Cannot open %s: %s") +
                         MessageLine("IDE_HEADER_ERROR", "Table", "O", ' ', 'W', "Bad header %s: %s") +
                         MessageLine("IDE_FAILED_TO_OPEN_FOR_WRITING", "Table", "O", ' ', 'W',
                                     "Cannot write %s: %s"));
        tree->Common("eng", "window.dat",
                     IdLine("Table.ToolTip.Format", "Format") + IdLine("Table.ToolTip.Range", "Range") +
                         IdLine("Table.ToolTip.Wildcard", "Wildcard"));
        ASSERT_TRUE(frame.Create(nullptr, 0, {0, 0, 900, 600}, "Host"));
        // The host is set before the window is opened and before any table is loaded, since
        // loading already calls it, for example to tell whether the file has columns.
        table.SetHost(&host);
        ASSERT_TRUE(driver->Open(table, &frame));
    }
    void TearDown() override {
        // The table is a child of the frame and goes first. The check for unexpected boxes comes
        // after both windows are gone, so a box raised while they are destroyed fails the test as
        // well. front() is evaluated just when the check fails, that is, when the list has an
        // entry.
        table.Destroy();
        frame.Destroy();
        EXPECT_TRUE(driver->Unexpected().empty()) << driver->Unexpected().front();
        TablesUiTest::TearDown();
    }
    std::string Put(const std::string &name, const std::string &text) {
        tree->Write("data/" + name, text);
        return tree->Path("data/" + name);
    }
    // Uses EXPECT because ASSERT cannot return from a function that gives back a value. After a
    // failed read the test goes on with whatever s holds, so a second failure may follow from the
    // first.
    std::string Read(const std::string &path) {
        std::string s;
        EXPECT_TRUE(ReadWholeFile(path, s));
        return s;
    }
    // The child is used without a null check, so the command must be one of the tool bar's
    // buttons.
    bool Button(int command) const { return table.toolBar.FindChild(command)->Enabled(); }
    // Reads what the list shows, not the stored cells. Remarks are therefore absent and codes
    // appear as their texts.
    std::vector<std::string> Column(int k) const {
        std::vector<std::string> out;
        for (int i = 0; i < table.list.RowCount(); ++i) out.push_back(table.list.CellText(i, k));
        return out;
    }

    // Members are destroyed in reverse order, so the table goes before the host it was given a
    // pointer to, and before the frame that is its parent. Keep this order when adding members.
    UiWindow frame{UiKind::Frame};
    Host host;
    MarkedTable table;
};

TEST_F(TableEditor, ToolButtonsShowTheirPicturesSideBySide) {
    // Bitmap 1902's seven pictures: no button shows its name, each has its tip, none lies over
    // the next.
    const UiWindow *before = nullptr;
    for (int command : {CTable::kCmdNew, CTable::kCmdInsert, CTable::kCmdDelete, CTable::kCmdUp, CTable::kCmdDown,
                        CTable::kCmdHelp, CTable::kCmdRefresh}) {
        const UiWindow *b = table.toolBar.FindChild(command);
        ASSERT_NE(b, nullptr) << command;
        ASSERT_NE(b->Picture(), nullptr) << command;
        EXPECT_EQ(b->Picture()->width, 14) << command;
        EXPECT_EQ(b->Text(), "") << command;
        EXPECT_FALSE(b->ToolTip().empty()) << command;
        // Compares each button with the one before it in the loop, so the command list must stay
        // in the order of the buttons from left to right. Touching edges are allowed, an overlap
        // is not.
        if (before) EXPECT_LE(before->Rect().right, b->Rect().left) << command;
        before = b;
    }
}

TEST_F(TableEditor, LinesOfAOneColumnTableAndDeletingTheOnlyLine) {
    ASSERT_TRUE(table.LoadTableFile(Put("one.tbl", kOneColumn), ""));
    EXPECT_EQ(table.key, "Green");
    table.list.SelectLine(1);
    table.OnToolBarCommand(CTable::kCmdUp);
    table.list.SelectLine(0);
    table.OnToolBarCommand(CTable::kCmdDown);
    // Up on the second line and Down on the first leave AAAA on top, and the table still counts as
    // saved.
    EXPECT_EQ(table.saved, 1);
    EXPECT_EQ(table.list.CellText(0, 0), "AAAA");

    // The answer has to be queued before the command, because the box is answered while the
    // command is running. This holds for every ExpectBox in these tests.
    driver->ExpectBox("Delete the line?", IDYES);
    table.OnToolBarCommand(CTable::kCmdDelete);
    EXPECT_EQ(table.list.RowCount(), 1);
    EXPECT_EQ(table.list.CellText(0, 0), "BBBB");
    // BBBB is now both first and last, so there is nowhere to move it.
    EXPECT_FALSE(Button(CTable::kCmdUp));
    driver->ExpectBox("Delete the line?", IDYES);
    table.OnToolBarCommand(CTable::kCmdDelete);
    EXPECT_EQ(table.list.RowCount(), 0);
    // The list and the table keep separate counts. Both must reach zero, or a row would be left in
    // one without its partner in the other.
    EXPECT_EQ(table.RowCount(), 0u);
    EXPECT_EQ(table.saved, 0);
    // Code 3: nothing to move or delete, nothing to insert before.
    EXPECT_FALSE(Button(CTable::kCmdUp));
    EXPECT_FALSE(Button(CTable::kCmdDown));
    EXPECT_FALSE(Button(CTable::kCmdDelete));
    EXPECT_FALSE(Button(CTable::kCmdInsert));
    EXPECT_TRUE(Button(CTable::kCmdNew));
    EXPECT_TRUE(driver->Unmet().empty());
}

TEST_F(TableEditor, UpDownInsertAndDeleteKeepRemarksInPlace) {
    const std::string path = Put("lines.tbl", kLines);
    ASSERT_TRUE(table.LoadTableFile(path, ""));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"L0", "L1", "L2", "L3"}));
    table.list.SelectLine(2);
    table.OnToolBarCommand(CTable::kCmdUp);  // L2 over L1, across the remark
    EXPECT_EQ(Column(0), (std::vector<std::string>{"L0", "L2", "L1", "L3"}));
    // The selection follows the moved line, so the Insert that comes next puts its empty line
    // before L2 and not before L1.
    EXPECT_EQ(table.list.FocusedRow(), 1);
    table.OnToolBarCommand(CTable::kCmdInsert);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"L0", "", "L2", "L1", "L3"}));
    for (int i = 0; i < table.list.RowCount(); ++i)
        EXPECT_NE(table.columns[0].cells[size_t(table.list.RowData(i))].kind, TableCell::Remark);
    // Delete answered No keeps the line; the list's Delete asks too.
    driver->ExpectBox("Delete the line?", IDNO);
    table.DeleteSelectedLine();
    EXPECT_EQ(table.list.RowCount(), 5);
    ASSERT_TRUE(table.SaveTable());
    // Saving puts an empty line after the header, which the loaded file did not have, so the text
    // after the first double line end is the data. Each line comes out 8 characters long: 2 for
    // the code, 1 between the columns, 5 for the name. The inserted line is thus 8 blanks, which
    // keeps it from being taken for the empty line. The remark stays third from the end, with L2
    // and L1 swapped around it.
    EXPECT_EQ(Read(path).substr(Read(path).find("\r\n\r\n") + 4),
              "L0 zero \r\n        \r\nL2 two  \r\n!* a remark between\r\nL1 one  \r\nL3 three\r\n");
}

TEST_F(TableEditor, DeactivatedLinesAreSavedWithTheirMarkAndLoadDeactivated) {
    const std::string path = Put("lines.tbl", kLines);
    ASSERT_TRUE(table.LoadTableFile(path, ""));
    // DeactivateLine takes the index of the stored line, not the row of the list, hence RowData.
    table.DeactivateLine(table.list.RowData(1));
    EXPECT_TRUE(table.list.LineDeactivated(1));
    EXPECT_EQ(table.saved, 0);
    ASSERT_TRUE(table.SaveTable());
    // The mark is put in front of the line and replaces no character, so the columns keep their
    // text: "L1 one  " becomes "!L1 one  ". The line ends on both sides make sure the whole line
    // is matched.
    EXPECT_NE(Read(path).find("\r\n!L1 one  \r\n"), std::string::npos);
    ASSERT_TRUE(table.LoadTableFile(path, ""));
    EXPECT_TRUE(table.list.LineDeactivated(1));
    EXPECT_FALSE(table.list.LineDeactivated(0));
    table.ActivateLine(table.list.RowData(1));
    EXPECT_FALSE(table.list.LineDeactivated(1));
}

TEST_F(TableEditor, CopyCutAndPasteOfLines) {
    ASSERT_TRUE(table.LoadTableFile(Put("lines.tbl", kLines), ""));
    // Onto itself: a copy at the end.
    table.list.SelectLine(1);
    table.CopySelectedLine();
    table.PasteToSelectedLine();
    // The line that was copied is still selected, so the paste appends instead of overwriting the
    // line with itself.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"L0", "L1", "L2", "L3", "L1"}));
    EXPECT_EQ(table.list.FocusedRow(), 4);
    // Onto another line: that line overwritten.
    table.list.SelectLine(0);
    table.PasteToSelectedLine();
    EXPECT_EQ(Column(0), (std::vector<std::string>{"L1", "L1", "L2", "L3", "L1"}));
    EXPECT_EQ(Column(1)[0], "one");

    // A cut deletes without asking and selects the line before; a paste there appends.
    table.list.SelectLine(2);
    table.CutSelectedLine();
    // Row 2 was L2. The focus goes to row 1, and a paste while it is still there counts as a paste
    // with no target chosen, so L2 comes back at the end.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"L1", "L1", "L3", "L1"}));
    EXPECT_EQ(table.list.FocusedRow(), 1);
    table.PasteToSelectedLine();
    EXPECT_EQ(Column(0), (std::vector<std::string>{"L1", "L1", "L3", "L1", "L2"}));
    // After a cut elsewhere, a paste onto another line overwrites it.
    table.list.SelectLine(3);
    table.CutSelectedLine();
    table.list.SelectLine(0);
    table.PasteToSelectedLine();
    // The cut takes the L1 of row 3 and leaves L1, L1, L3, L2. Pasting over row 0 replaces an L1
    // by an L1, so the codes look untouched; the row count of 4 is what shows that the line was
    // overwritten and not appended.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"L1", "L1", "L3", "L2"}));
    // The first line cut and the first line selected: appended.
    table.list.SelectLine(0);
    table.CutSelectedLine();
    // No line comes before the first one, so the focus stays on row 0, now holding the next line.
    // Without the special case the paste would overwrite that line.
    EXPECT_EQ(table.list.FocusedRow(), 0);
    table.PasteToSelectedLine();
    EXPECT_EQ(Column(0), (std::vector<std::string>{"L1", "L3", "L2", "L1"}));
}

TEST_F(TableEditor, LockingAndReadOnlyFiles) {
    const std::string path = Put("lines.tbl", kLines);
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(table.LoadTableFile(path, ""));
    // Leaves an unsaved change, so that the lock below has something to save.
    table.DeactivateLine(table.list.RowData(0));
    // The path travels as a pointer inside the integer parameter, so the string must live until
    // Send returns. A path other than the loaded file's gives 0 and leaves the table unlocked.
    EXPECT_EQ(CurrentUi()->Send(&table, kMsgLockTable, reinterpret_cast<int64_t>("other.tbl")), 0);
    EXPECT_EQ(table.readOnly, 0);
    EXPECT_EQ(CurrentUi()->Send(&table, kMsgLockTable, reinterpret_cast<int64_t>(path.c_str())), 1);
    EXPECT_EQ(table.saved, 1);
    // Locking saves first: the deactivated L0 is in the file although SaveTable was not called
    // here.
    EXPECT_NE(Read(path).find("!L0"), std::string::npos);
    EXPECT_EQ(table.readOnly, 1);
    EXPECT_EQ(table.icon, CTable::kIconReadOnly);
    EXPECT_EQ(table.key, "Red");
    for (int c : {CTable::kCmdNew, CTable::kCmdInsert, CTable::kCmdDelete, CTable::kCmdUp, CTable::kCmdDown})
        EXPECT_FALSE(Button(c)) << c;
    // The save kept the file's mode.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permission bits. A save that
    // replaced the file without carrying its mode over would fail here.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Locked, the line commands change nothing.
    table.list.SelectLine(1);
    table.CutSelectedLine();
    table.InsertEmptyLine();
    EXPECT_EQ(table.list.RowCount(), 4);

    // A file whose mode denies writing loads locked, whatever the process may do beyond it.
    ::chmod(path.c_str(), 0444);
    ASSERT_TRUE(table.LoadTableFile(path, ""));
    EXPECT_EQ(table.readOnly, 1);
    EXPECT_EQ(table.key, "Red");
    EXPECT_FALSE(Button(CTable::kCmdNew));
    EXPECT_EQ(table.BeginCellEdit(0, 1, "zero"), 0);
    EXPECT_FALSE(table.floatEdit.Visible());
}

TEST_F(TableEditor, LayoutsAndAFailedLoad) {
    // Key columns: the list holds them only and is as wide as they are, plus 5.
    CTableUtil::Instance().allColumnsInList = 0;
    // Column 1 is 90 wide, has no heading and is no key; column 2 is the key. That makes one file
    // serve both layouts: the key list must leave out the wide column, and the full list must
    // limit it.
    const std::string keyed = Put("keyed.tbl",
                                  "Keyed\r\n!TABLE_KEY 2;\r\n!COL 1.90;TEXT;;;\r\n!COL 2.3;TEXT;;Id;\r\n"
                                  "!" + std::string(90, '-') + "!---\r\n" + std::string(90, 'x') + " 007\r\n");
    ASSERT_TRUE(table.LoadTableFile(keyed, "The keyed table"));
    EXPECT_EQ(host.columnTable, true);
    EXPECT_EQ(frame.Text(), "The keyed table");
    ASSERT_EQ(table.list.ColumnCount(), 1);
    EXPECT_EQ(table.list.ColumnTitle(0), "2. Id");
    EXPECT_EQ(table.list.CellText(0, 0), "007");
    EXPECT_GT(table.keyListWidth, 0);
    EXPECT_EQ(table.keyListWidth, table.HeadingWidth("2. Id", 3));
    EXPECT_EQ(table.list.Rect().Width(), table.keyListWidth + 5);
    // !TABLE_KEY counts columns from 1, KeyColumnPosition from 0. Index 1 is therefore column 2,
    // the first key, and index 0 is no key and gives -1.
    EXPECT_EQ(table.KeyColumnPosition(1), 0);
    EXPECT_EQ(table.KeyColumnPosition(0), -1);
    // No in-place editor in the key layout.
    EXPECT_EQ(table.BeginCellEdit(0, 0, "007"), 0);

    // All columns: a width over 70 is capped (a column without heading: width × "W").
    CTableUtil::Instance().allColumnsInList = 1;
    ASSERT_TRUE(table.LoadTableFile(keyed, ""));
    ASSERT_EQ(table.list.ColumnCount(), 2);
    EXPECT_EQ(table.list.ColumnWidth(0), 70 * table.charWidth);
    // The cap concerns the width on screen; the cell's text keeps its 90 characters.
    EXPECT_EQ(table.list.CellText(0, 0), std::string(90, 'x'));
    EXPECT_TRUE(table.list.Visible());
    EXPECT_FALSE(table.textEdit.Visible());

    // A text table in the text view, the host told it is no column table.
    ASSERT_TRUE(table.LoadTableFile(Put("text.tbl", "Notes\r\n!HELP\r\n! About\r\n!END_HELP\r\nfirst\r\nsecond\r\n"), ""));
    EXPECT_EQ(host.columnTable, false);
    EXPECT_TRUE(table.textEdit.Visible());
    EXPECT_FALSE(table.list.Visible());
    // The view gets neither the title nor the help block, just the lines after them. The help
    // block still counts, as it is what the enabled Help button rests on.
    EXPECT_EQ(table.textEdit.Text(), "first\r\nsecond\r\n");
    EXPECT_TRUE(Button(CTable::kCmdHelp));
    // Filling the view with the file's text must not pass for typing, or each text table would ask
    // to be saved as soon as it was opened.
    EXPECT_EQ(table.saved, 1);

    // A load that fails empties the editor.
    ASSERT_TRUE(table.LoadTableFile(keyed, ""));
    // One missing file raises two boxes, first about opening, then about reading.
    driver->ExpectBox("Cannot open", IDOK);
    driver->ExpectBox("Cannot read " + tree->Path("data/none.tbl"), IDOK);
    EXPECT_FALSE(table.LoadTableFile(tree->Path("data/none.tbl"), ""));
    EXPECT_EQ(table.list.RowCount(), 0);
    EXPECT_EQ(table.list.ColumnCount(), 0);
    EXPECT_TRUE(table.columns.empty());
    EXPECT_EQ(table.loaded, 0);
    EXPECT_EQ(table.icon, CTable::kIconEmpty);
    EXPECT_EQ(frame.Text(), "");
    EXPECT_FALSE(Button(CTable::kCmdNew));
    EXPECT_FALSE(Button(CTable::kCmdHelp));
    table.OnToolBarCommand(CTable::kCmdNew);  // no columns: nothing
    EXPECT_EQ(table.saved, 1);
    EXPECT_TRUE(driver->Unmet().empty());
}

TEST_F(TableEditor, CommittedValuesByColumnType) {
    const std::string path = Put("types.tbl", kTypes);
    ASSERT_TRUE(table.LoadTableFile(path, ""));
    // A FLOAT_NO_DOT value is edited with its point.
    ASSERT_EQ(table.BeginCellEdit(0, 3, table.list.CellText(0, 3)), 1);
    EXPECT_TRUE(table.floatEdit.Visible());
    // The list shows the stored 0123. With {3,1} the last digit is the decimal, so the editor
    // shows 012.3.
    EXPECT_EQ(table.floatEdit.Text(), "012.3");
    Key(VK_ESCAPE);
    EXPECT_FALSE(table.floatEdit.Visible());
    EXPECT_EQ(table.saved, 1);

    struct Case { int column; const char *input; const char *stored; };
    // The cases build on each other: a refused input leaves what the case before it, or the file,
    // had stored. 45.6 becomes 0456, then 1234.5 has too many digits and 0456 stays. Likewise
    // 12.345 leaves the file's 12.50, and 2460 leaves the 1200 that came from 12. Accepted values
    // are filled to the width: 7 gives 0007 as NUM, but 0070 with one decimal, and a lone *
    // wildcard pattern fills the cell. Changing the order changes the expected values.
    const Case cases[] = {
        {0, "7", "0007"},     {1, "ab", "ab   "},    {2, "**", "****"},   {2, "", "    "},
        {3, "45.6", "0456"},  {3, "1234.5", "0456"}, {3, "7", "0070"},    {4, "12.345", "12.50 "},
        {4, "12.3", "12.3  "}, {5, "930", "0900"},   {5, "0930", "0930"}, {5, "12", "1200"},
        {5, "2460", "1200"},
    };
    for (const Case &c : cases) {
        table.CommitCellEdit(0, c.column, c.input);
        EXPECT_EQ(table.columns[size_t(c.column)].cells[0].text, c.stored) << c.column << " " << c.input;
        EXPECT_EQ(table.list.CellText(0, c.column), CTable::ShownText(c.stored)) << c.input;
    }
    // The same text as stored, surrounding blanks aside, changes nothing.
    ASSERT_TRUE(table.SaveTable());
    // The save just before set saved back to 1, so a commit that wrongly counted as a change would
    // show. The stored text is "def  " and the input "def".
    table.CommitCellEdit(1, 1, "def");
    table.CommitCellEdit(1, 0, "0002");
    EXPECT_EQ(table.saved, 1);
    EXPECT_EQ(table.columns[1].cells[1].text, "def  ");

    // A code the table does not know: the combo opens without a selection; cancelled, the
    // code stays. A chosen text is saved as its code.
    ASSERT_EQ(table.list.CellText(0, 6), "Z");
    ASSERT_EQ(table.list.CellText(1, 6), "Active");
    ASSERT_EQ(table.BeginCellEdit(0, 6, "Z"), 1);
    EXPECT_TRUE(table.floatCombo.Visible());
    EXPECT_EQ(table.floatCombo.Items(), (std::vector<std::string>{"Active", "Blocked"}));
    EXPECT_EQ(table.floatCombo.Selection(), -1);
    Key(VK_ESCAPE);
    EXPECT_FALSE(table.floatCombo.Visible());
    ASSERT_EQ(table.BeginCellEdit(1, 6, "Active"), 1);
    EXPECT_EQ(table.floatCombo.Selection(), 0);
    table.floatCombo.SetSelection(1);
    // Setting the selection and then calling the handler plays the user's choice from the open
    // combo.
    table.floatCombo.OnSelectionPicked();
    EXPECT_FALSE(table.floatCombo.Visible());
    EXPECT_EQ(table.list.CellText(1, 6), "Blocked");
    ASSERT_TRUE(table.SaveTable());
    const std::string file = Read(path);
    // Between ab and 0070 lie nine blanks: three that fill the text column, one separator, four of
    // the emptied Star column, one more separator. The unknown code Z is written back as it was
    // read.
    EXPECT_NE(file.find("\r\n0007 ab         0070 12.3   1200 Z\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\r\n0002 def   **** 0045 1.00   1200 B\r\n"), std::string::npos) << file;
}

TEST_F(TableEditor, CheckFunctions) {
    std::string v = "0123";
    // The last argument gives the direction: false puts the point in for editing, true takes it
    // out for storing and drops blanks at the end. An empty value stays empty and gets no point.
    EXPECT_EQ(CTable::ConvertFloatPoint(v, "3,1", false), "012.3");
    EXPECT_EQ(CTable::ConvertFloatPoint("012.3 ", "3,1", true), "0123");
    EXPECT_EQ(CTable::ConvertFloatPoint("", "3,1", false), "");
    int i = 0, d = 0;
    CTable::ParseFloatSpec("5,2", &i, &d);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(d, 2);
    struct Case { const char *type, *set, *wild, *in; int width; bool ok; const char *out; };
    const Case cases[] = {
        {"ALPHA", "", "", "abc", 3, true, "abc"},     {"ALPHA", "", "", "ab1", 3, false, ""},
        {"ALPHA", "a-c", "", "cab", 3, true, "cab"},  {"ALPHA", "a-c", "", "cad", 3, false, ""},
        {"ALPHA_NUM", "", "", "a1", 2, true, "a1"},   {"ALPHA_NUM", "", "", "a-", 2, false, ""},
        {"NUM", "", "", "12", 2, true, "12"},         {"NUM", "", "", "1a", 2, false, ""},
        {"NUM", "1-99", "", "42", 2, true, "42"},     {"NUM", "1-9", "", "42", 2, false, ""},
        {"NUM", "", "-", "x", 2, true, "x"},          {"NUM", "", "-,", "-", 3, true, "---"},
        {"FLOAT_DOT", "", "", "1.2.3", 5, true, "1.2.3"},
        {"TIME", "", "", "2359", 4, true, "2359"},    {"TIME", "", "", "2400", 4, false, ""},
        {"DATE", "", "", "anything", 8, true, "anything"},
    };
    for (const Case &c : cases) {
        // ValidateCellValue can rewrite its argument, so each case works on its own copy. With the
        // wildcards "-," and a width of 3, a single - comes back as ---. The result is compared
        // just for accepted values.
        std::string value = c.in;
        EXPECT_EQ(CTable::ValidateCellValue(value, c.type, c.set, c.wild, c.width), c.ok) << c.type << " " << c.in;
        if (c.ok) {
            EXPECT_EQ(value, c.out) << c.type << " " << c.in;
        }
    }
    // An empty item of the wildcards (a trailing comma) is no wildcard.
    v = "930";
    // 930 has three digits where the width is 4, so it is no valid time. 9999 is no time either
    // and passes because it is listed.
    EXPECT_FALSE(CTable::ValidateCellValue(v, "TIME", "", "9999,", 4));
    v = "9999";
    EXPECT_TRUE(CTable::ValidateCellValue(v, "TIME", "", "9999,", 4));
    // The labels come from the window.dat lines written in SetUp. A float format given as 5,2 is
    // shown as 5.2.
    EXPECT_EQ(table.InputHintText("1-99", "*", "NUM"), "Range  1-99     Wildcard  *   ");
    EXPECT_EQ(table.InputHintText("5,2", "", "FLOAT_DOT"), "Format  5.2   ");
    EXPECT_EQ(table.InputHintText("", "", "NUM"), "");
    // The last argument 0 turns a code into its text, 1 a text into its code. A code with nothing
    // after its = stands for itself, and blanks after a text are ignored, as cells are padded.
    EXPECT_EQ(CTable::TranslateCodes("A=Active,B=,C", "B", 0), "B");
    EXPECT_EQ(CTable::TranslateCodes("A=Active,B=Blocked", "Blocked  ", 1), "B");
    EXPECT_EQ(CTable::TranslateCodes("A,B=Blocked", "B", 0), "B");  // an entry without '=' stops
    EXPECT_EQ(CTable::CodeEntryText("A=  Active"), "Active");
    EXPECT_EQ(CTable::CodeEntryText("A="), "A");
}

TEST_F(TableEditor, ALongCellIsShownCutAndKeptWhole) {
    // Each \xC3\xA9 pair is one character of two bytes in UTF-8, so the text has 250 + 12 + 3 =
    // 265 bytes. The cut must fall between pairs: two whole characters are kept, 254 bytes, before
    // the dots.
    const std::string longText = std::string(250, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" + "end";
    const std::string path = Put("long.tbl", "Long\r\n!COL 1.300;TEXT;;Text;\r\n!-\r\n" + longText + "\r\n");
    ASSERT_TRUE(table.LoadTableFile(path, ""));
    const std::string shown = table.list.CellText(0, 0);
    EXPECT_EQ(shown, std::string(250, 'a') + "\xC3\xA9\xC3\xA9..." );
    // The stored cell may be filled with blanks up to its width of 300, so just the first 265
    // bytes are compared.
    EXPECT_EQ(table.columns[0].cells[0].text.substr(0, longText.size()), longText);
    table.DeactivateLine(0);
    ASSERT_TRUE(table.SaveTable());
    EXPECT_NE(Read(path).find("!" + longText), std::string::npos);
}

TEST_F(TableEditor, ClosingWithUnsavedChanges) {
    const std::string path = Put("lines.tbl", kLines);
    const std::string before = Read(path);
    ASSERT_TRUE(table.LoadTableFile(path, ""));
    table.CommitCellEdit(0, 1, "new");
    // Cancel stays.
    driver->ExpectBox("Save the changes?", IDCANCEL);
    EXPECT_FALSE(table.CloseEditor());
    EXPECT_TRUE(frame.Exists());
    EXPECT_EQ(table.saved, 0);
    // Yes with a write that fails: the old file whole, the edits and the window stay.
    fs::create_directory(path + ".lock");
    // A directory now stands at the path with .lock added, which makes the write fail. The
    // question comes first, the message about the failure second.
    driver->ExpectBox("Save the changes?", IDYES);
    driver->ExpectBox("Cannot write " + path, IDOK);
    EXPECT_FALSE(table.CloseEditor());
    EXPECT_TRUE(frame.Exists());
    EXPECT_EQ(table.saved, 0);
    EXPECT_EQ(Read(path), before);
    // The same before a load: the load stops and the edits stay.
    driver->ExpectBox("Save the changes?", IDYES);
    driver->ExpectBox("Cannot write " + path, IDOK);
    // Returning false here means that the save failed, not that the new file is bad; the old table
    // must still be in the editor.
    EXPECT_FALSE(table.LoadTableFile(Put("one.tbl", kOneColumn), ""));
    EXPECT_EQ(table.list.CellText(0, 1), "new");
    EXPECT_EQ(table.saved, 0);
    fs::remove(path + ".lock");
    // Yes saves and closes.
    driver->ExpectBox("Save the changes?", IDYES);
    EXPECT_TRUE(table.CloseEditor());
    EXPECT_FALSE(frame.Exists());
    EXPECT_NE(Read(path).find("L0 new  \r\n"), std::string::npos);
    EXPECT_TRUE(driver->Unmet().empty());
}

TEST_F(TableEditor, NoDiscardsTheChanges) {
    const std::string path = Put("lines.tbl", kLines);
    const std::string before = Read(path);
    ASSERT_TRUE(table.LoadTableFile(path, ""));
    table.CommitCellEdit(0, 1, "new");
    driver->ExpectBox("Save the changes?", IDNO);
    EXPECT_TRUE(table.LoadTableFile(Put("one.tbl", kOneColumn), ""));
    EXPECT_EQ(Read(path), before);
    // The table loaded after the discard must start with no unsaved changes of its own; this edit
    // makes the new one that the next question is about.
    table.CommitCellEdit(0, 0, "BBBB");
    driver->ExpectBox("Save the changes?", IDNO);
    EXPECT_TRUE(table.CloseEditor());
    EXPECT_FALSE(frame.Exists());
    EXPECT_EQ(Read(tree->Path("data/one.tbl")), kOneColumn);
    EXPECT_TRUE(driver->Unmet().empty());
}

TEST_F(TableEditor, KeysOfTheListAndOfItsEditors) {
    ASSERT_TRUE(table.LoadTableFile(Put("lines.tbl", kLines), ""));
    CurrentUi()->SetFocus(&table.list);
    table.list.SelectLine(0);
    // Ctrl+C and Ctrl+V on the list: the line copied and appended.
    Key('C', UI_MOD_CTRL);
    Key('V', UI_MOD_CTRL);
    // The copied line is also the selected one, so Ctrl+V appends it. The focus is then on the new
    // last line, which is the one Delete removes.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"L0", "L1", "L2", "L3", "L0"}));
    // Delete asks.
    CurrentUi()->SetFocus(&table.list);
    driver->ExpectBox("Delete the line?", IDYES);
    Key(VK_DELETE);
    EXPECT_EQ(table.list.RowCount(), 4);
    // In a cell editor the keys are the editor's.
    ASSERT_EQ(table.BeginCellEdit(0, 1, "zero"), 1);
    ASSERT_EQ(CurrentUi()->Focus(), &table.floatEdit);
    Key(VK_DELETE);
    Key('C', UI_MOD_CTRL);
    // No answer is queued for these keys, so a delete question reaching the list would also be
    // reported as an unexpected box in TearDown.
    EXPECT_EQ(table.list.RowCount(), 4);
    Key(VK_ESCAPE);  // ends the edit only
    EXPECT_FALSE(table.floatEdit.Visible());
    // Runs whatever is still queued, so that a close which was merely posted would have happened
    // before the frame is checked.
    CurrentUi()->RunUntilIdle();
    EXPECT_TRUE(frame.Exists());
    // Escape in the list closes the editor, asking first.
    CurrentUi()->SetFocus(&table.list);
    // The paste and the delete left unsaved changes, although the list again holds the four lines
    // it began with.
    driver->ExpectBox("Save the changes?", IDCANCEL);
    Key(VK_ESCAPE);
    CurrentUi()->RunUntilIdle();
    EXPECT_TRUE(frame.Exists());
    driver->ExpectBox("Save the changes?", IDNO);
    Key(VK_ESCAPE);
    CurrentUi()->RunUntilIdle();
    EXPECT_FALSE(frame.Exists());
    EXPECT_TRUE(driver->Unmet().empty());
}

TEST_F(TableEditor, KeyBubbleDateCellsMenuRefreshAndTextTables) {
    const std::string path = Put("dated.tbl",
                                 "Dated\r\n!TABLE_KEY 2,1;\r\n!COL 1.8;DATE;;Day;\r\n!COL 2.3;TEXT;;Id;\r\n"
                                 "!--------!---\r\n20240131 007\r\n20240201 008\r\n");
    UiMenu menu;
    menu.items.push_back({});
    menu.items[0].popup = std::make_shared<UiMenu>();
    menu.items[0].popup->items.push_back({MF_GRAYED, CTable::kCmdSave, "Save", nullptr, 0});
    table.hostMenu = &menu;
    // The four numbers after the title are the host's; Refresh needs them all, so a load without
    // them could not test it.
    ASSERT_TRUE(table.LoadTableFile(path, "", 1, 2, 3, 4));
    EXPECT_EQ(menu.items[0].popup->items[0].flags & MF_GRAYED, MF_GRAYED);
    // The key bubble: the key columns in their order, hidden after 3 seconds.
    table.list.SelectLine(1);
    table.list.SetCurrentColumn(0);
    table.ShowKeyBubble(1, 0, 0);
    EXPECT_TRUE(table.keyBubble.Visible());
    // The text follows the order of !TABLE_KEY 2,1 and not that of the columns, so Id stands
    // before Day.
    EXPECT_EQ(table.keyBubble.Text(), "2. Id:  008   1. Day:  20240201   ");
    // Moves the test's clock, so the bubble's time runs out without waiting.
    CurrentUi()->AdvanceClock(CTable::kBubbleMs);
    EXPECT_FALSE(table.keyBubble.Visible());
    // A DATE cell is edited in the date control.
    ASSERT_EQ(table.BeginCellEdit(0, 0, "20240131"), 1);
    EXPECT_TRUE(table.dateEdit.Visible());
    EXPECT_FALSE(table.floatEdit.Visible());
    Key(VK_ESCAPE);
    EXPECT_FALSE(table.dateEdit.Visible());
    table.CommitCellEdit(0, 1, "9");
    EXPECT_EQ(menu.items[0].popup->items[0].flags & MF_GRAYED, 0u);
    ASSERT_TRUE(table.SaveTable());
    EXPECT_EQ(menu.items[0].popup->items[0].flags & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(table.savedToHost, 1);
    // Refresh: only with the host's leave and all four host numbers.
    table.SetStateMarker(CTable::kIconChanged, "Yellow", "");
    table.OnToolBarCommand(CTable::kCmdRefresh);
    EXPECT_EQ(table.key, "Yellow");
    host.refresh = true;
    table.OnToolBarCommand(CTable::kCmdRefresh);
    EXPECT_EQ(table.key, "Green");
    EXPECT_FALSE(table.toolBar.FindChild(CTable::kCmdRefresh)->Visible());

    // A text table: typing marks it unsaved, a save writes the view's text; locking makes the
    // view read-only.
    const std::string text = Put("text.tbl", "Notes\r\nfirst\r\n");
    ASSERT_TRUE(table.LoadTableFile(text, ""));
    CurrentUi()->SetFocus(&table.textEdit);
    // Puts the caret before the first character, which is why the saved text reads xfirst.
    table.textEdit.SetEditSelection(0, 0);
    driver->TypeInto(CEditCtrl::kId, "x");
    EXPECT_EQ(table.saved, 0);
    EXPECT_EQ(CurrentUi()->Send(&table, kMsgLockTable, reinterpret_cast<int64_t>(text.c_str())), 1);
    EXPECT_EQ(Read(text), "Notes\r\nxfirst\r\n");
    EXPECT_TRUE(table.textEdit.Style() & UI_READONLY);
}

TEST_F(TableEditor, NewLineStartsEditingItsFirstCell) {
    ASSERT_TRUE(table.LoadTableFile(Put("lines.tbl", kLines), ""));
    table.OnToolBarCommand(CTable::kCmdNew);
    EXPECT_EQ(table.list.RowCount(), 5);
    EXPECT_EQ(table.list.FocusedRow(), 4);
    EXPECT_TRUE(table.floatEdit.Visible());
    // A new cell is blanks of the column's full width, here 2, and not an empty string.
    EXPECT_EQ(table.columns[0].cells.back().text, "  ");
    EXPECT_EQ(table.saved, 0);
    // The key bubble needs key columns; the Refresh button needs the host's leave.
    table.ShowKeyBubble(0, 5, 5);
    EXPECT_FALSE(table.keyBubble.Visible());
}

}  // namespace
