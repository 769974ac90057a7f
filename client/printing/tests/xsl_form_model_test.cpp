// The print-form designer's model without a window: the rows read from a sample printout, the
// layout changes, and the row edits of a section (check-box moves, Up and Down, the row
// buttons, drag and drop, the cell editors per layout).
#include "client/printing/xsl_form_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Fixture(const std::string &name) {
    return std::string(KV_SOURCE_DIR) + "/client/printing/tests/forms/designer/" + name;
}

std::vector<std::string> Labels(const XslSection &s) {
    std::vector<std::string> out;
    for (const XslFormLine &row : s.rows) out.push_back(row.Label());
    return out;
}

std::vector<std::string> Head(const XslSection &s, size_t n) {
    std::vector<std::string> all = Labels(s);
    all.resize(std::min(n, all.size()));
    return all;
}

// A free section with the fields a, b, c included and d, e excluded (no special rows).
XslFormModel FreeFields(const std::vector<std::string> &names, int included) {
    XslFormModel m(1);
    for (const std::string &name : names) m.AddSampleLine(1, "<" + name + ">x</" + name + ">");
    for (int i = 0; i < included; ++i) m.OnItemChanged(1, i, true);
    return m;
}

TEST(XslFormLine, ANewLineHasNoTextsAndNoFlags) {
    XslFormLine line;
    EXPECT_EQ(line.Label() + line.Data() + line.FieldType(), "");
    EXPECT_FALSE(line.Display() || line.Selected() || line.Bold() || line.Italic() || line.Underline());
    EXPECT_TRUE(line.SetLabel(""));         // unchanged
    EXPECT_FALSE(line.SetSelected(true));  // changed
    EXPECT_TRUE(line.Selected());
}

TEST(XslFormModel, TheSampleGivesTheFirstElementOfEachSection) {
    XslFormModel m(2);
    ASSERT_TRUE(m.ReadSample(Fixture("letter.prn")));
    const XslSection &one = m.Section(1);
    EXPECT_EQ(one.layout, "free");
    EXPECT_EQ(one.columns, 4);
    ASSERT_EQ(one.rows.size(), 4u + 12u);  // four fields, then the twelve special rows
    struct Row {
        const char *label, *data, *kind;
        std::array<std::string, 4> cells;
        int itemData;
    } want[] = {
        {"Sub Library Address", "sub-library-address", "",
         {"Sub Library Address", "sub-library-address", "left", "No"}, kXslAddressData},
        {"Item Barcode", "z30-item-barcode", "left", {"Item Barcode", "z30-item-barcode", "left", "No"}, 0},
        {"Title", "z13-title", "left", {"Title", "z13-title", "left", "No"}, 0},
        {"Due Date", "due-date", "left", {"Due Date", "due-date", "left", "No"}, 0},
        {"Blank Line", "", "", {"Blank Line", "", "", "No"}, 0},
    };
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(one.rows[i].Label(), want[i].label);
        EXPECT_EQ(one.rows[i].Data(), want[i].data);
        EXPECT_EQ(one.rows[i].FieldType(), want[i].kind);
        EXPECT_FALSE(one.rows[i].Selected());
        EXPECT_EQ(one.items[i].cells, want[i].cells);
        EXPECT_EQ(one.items[i].data, want[i].itemData);
    }
    std::vector<std::string> specials = Labels(one);
    specials.erase(specials.begin(), specials.begin() + 4);
    EXPECT_EQ(specials, (std::vector<std::string>{
                            "Blank Line", "Blank Line", "Blank Line", "Blank Line",
                            "Horizontal Line", "Horizontal Line", "Horizontal Line",
                            "Horizontal Line", "Generic Line", "Generic Line", "Generic Line",
                            "Generic Line"}));
    EXPECT_EQ(one.rows[15].Data(), "Generic Line");
    EXPECT_EQ(one.items[15].cells, (std::array<std::string, 4>{"", "Generic Line", "", "No"}));

    // Section 2 is a grid: its Grid Title row, and only the first item's fields.
    const XslSection &two = m.Section(2);
    EXPECT_EQ(two.layout, "grid");
    EXPECT_EQ(two.columns, 3);
    EXPECT_EQ(Labels(two), (std::vector<std::string>{"", "Item Barcode", "Title"}));
    EXPECT_EQ(two.rows[0].Data(), "Grid Title");
    EXPECT_TRUE(two.rows[0].Selected() && two.items[0].checked);
    EXPECT_EQ(two.items[0].data, kXslMarkerData);
    EXPECT_EQ(m.Notify(), 1);
    EXPECT_FALSE(XslFormModel(1).ReadSample(Fixture("missing.prn")));
}

TEST(XslFormModel, LayoutChangesAddAndRemoveTheirRows) {
    XslFormModel m(2);
    ASSERT_TRUE(m.ReadSample(Fixture("letter.prn")));
    m.OnItemChanged(2, 2, true);  // Title joins the grid's included block
    ASSERT_EQ(Labels(m.Section(2)), (std::vector<std::string>{"", "Title", "Item Barcode"}));

    m.OnLayoutChanged(2, "free");
    const XslSection &s = m.Section(2);
    EXPECT_EQ(s.layout, "free");
    EXPECT_EQ(s.columns, 4);
    ASSERT_EQ(s.rows.size(), 2u + 12u);
    EXPECT_EQ(s.rows[0].Label(), "Title");  // the included block keeps its order
    EXPECT_TRUE(s.rows[0].Selected());
    for (size_t i = 0; i < s.rows.size(); ++i) {
        EXPECT_NE(s.rows[i].Data(), "Grid Title");
        EXPECT_EQ(s.items[i].cells[3], "No");
        // The kinds are reset; the special rows come after that with none.
        EXPECT_EQ(s.rows[i].FieldType(), i < 2 ? "left" : "");
    }
    EXPECT_EQ(s.selected, 0);

    // The same layout again changes nothing.
    XslSection before = s;
    m.OnLayoutChanged(2, "free");
    EXPECT_EQ(Labels(m.Section(2)), Labels(before));
    EXPECT_EQ(m.Section(2).rows.size(), before.rows.size());

    m.OnLayoutChanged(2, "grid");
    EXPECT_EQ(Labels(m.Section(2)), (std::vector<std::string>{"", "Title", "Item Barcode"}));
    EXPECT_EQ(m.Section(2).rows[0].Data(), "Grid Title");
    EXPECT_EQ(m.Section(2).columns, 3);

    // Split: the three markers on top, included; back to free removes them all.
    m.OnLayoutChanged(2, "split");
    EXPECT_EQ(Head(m.Section(2), 4),
              (std::vector<std::string>{"Start Split", "Right Side Fields:", "End Split", "Title"}));
    EXPECT_EQ(m.Section(2).rows.size(), 5u + 12u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.Section(2).items[i].data, kXslMarkerData);
    m.OnLayoutChanged(2, "free");
    EXPECT_EQ(m.Section(2).rows.size(), 2u + 12u);
    EXPECT_EQ(m.Section(2).rows[0].Label(), "Title");
}

TEST(XslFormRows, CheckBoxesMoveRowsAroundTheIncludedBlock) {
    XslFormModel m = FreeFields({"a", "b", "c", "d", "e"}, 3);
    ASSERT_EQ(Labels(m.Section(1)), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    m.OnItemChanged(1, 4, true);  // E joins the end of the block
    EXPECT_EQ(Labels(m.Section(1)), (std::vector<std::string>{"A", "B", "C", "E", "D"}));
    EXPECT_EQ(m.Section(1).selected, 3);
    m.OnItemChanged(1, 0, false);  // A leaves: just after the block
    EXPECT_EQ(Labels(m.Section(1)), (std::vector<std::string>{"B", "C", "E", "A", "D"}));
    EXPECT_FALSE(m.Section(1).rows[3].Selected());
    EXPECT_FALSE(m.Section(1).items[3].checked);

    // Marker rows are checked again at once.
    XslFormModel grid(2);
    grid.AddSampleLine(2, "<title>x</title>");
    grid.OnItemChanged(2, 0, false);
    EXPECT_TRUE(grid.Section(2).items[0].checked);
    EXPECT_EQ(grid.Section(2).rows[0].Data(), "Grid Title");
    grid.ToSplitLayout(2);
    for (int i = 0; i < 3; ++i) {
        grid.OnItemChanged(2, i, false);
        EXPECT_TRUE(grid.Section(2).items[i].checked && grid.Section(2).rows[i].Selected());
    }
    EXPECT_EQ(Labels(grid.Section(2))[0], "Start Split");
}

TEST(XslFormRows, UpAndDownStayInsideTheBlock) {
    XslFormModel m = FreeFields({"a", "b", "c", "d"}, 3);
    m.Select(1, 0);
    m.OnMoveUp(1);
    EXPECT_EQ(Labels(m.Section(1)), (std::vector<std::string>{"A", "B", "C", "D"}));
    m.Select(1, 2);
    m.OnMoveDown(1);  // the last included row
    EXPECT_EQ(Labels(m.Section(1)), (std::vector<std::string>{"A", "B", "C", "D"}));
    m.Select(1, 3);
    m.OnMoveUp(1);  // excluded
    EXPECT_EQ(Labels(m.Section(1)), (std::vector<std::string>{"A", "B", "C", "D"}));
    m.Select(1, 2);
    m.OnMoveUp(1);
    EXPECT_EQ(Labels(m.Section(1)), (std::vector<std::string>{"A", "C", "B", "D"}));
    EXPECT_EQ(m.Section(1).selected, 1);
    m.OnMoveDown(1);
    EXPECT_EQ(Labels(m.Section(1)), (std::vector<std::string>{"A", "B", "C", "D"}));

    struct Case {
        int selected;
        bool up, down, style;
    } cases[] = {{0, false, true, true}, {1, true, true, true}, {2, true, false, true},
                 {3, false, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selected);
        m.Select(1, c.selected);
        XslRowButtons b = m.UpdateRowButtons(1);
        EXPECT_EQ(b.up, c.up);
        EXPECT_EQ(b.down, c.down);
        EXPECT_EQ(b.style, c.style);
    }
    m.Select(1, 1);
    m.OnItalic(1, true);
    m.OnUnderline(1, true);
    XslRowButtons b = m.UpdateRowButtons(1);
    EXPECT_TRUE(!b.bold && b.italic && b.underline);
}

TEST(XslFormRows, RowButtonsOfGridTitleAndSplitMarkers) {
    XslFormModel grid(2);
    for (const char *f : {"<a>1</a>", "<b>2</b>"}) grid.AddSampleLine(2, f);
    grid.OnItemChanged(2, 1, true);
    grid.OnItemChanged(2, 2, true);
    struct Case {
        int selected;
        bool up, down;
    } gridCases[] = {{0, false, false}, {1, false, true}, {2, true, false}};
    for (const Case &c : gridCases) {
        SCOPED_TRACE(c.selected);
        grid.Select(2, c.selected);
        XslRowButtons b = grid.UpdateRowButtons(2);
        EXPECT_EQ(b.up, c.up);
        EXPECT_EQ(b.down, c.down);
    }
    // Split: Start Split, a, Right Side Fields:, End Split.
    XslFormModel split(1);
    split.AddSampleLine(1, "<a>1</a>");
    split.ToSplitLayout(1);
    split.OnItemChanged(1, 3, true);  // a after End Split
    split.Select(1, 3);
    split.OnMoveUp(1);
    split.OnMoveUp(1);  // now between Start Split and Right Side Fields:
    ASSERT_EQ(Head(split.Section(1), 4),
              (std::vector<std::string>{"Start Split", "A", "Right Side Fields:", "End Split"}));
    Case splitCases[] = {{0, false, true}, {2, true, false}, {3, false, false}};
    for (const Case &c : splitCases) {
        SCOPED_TRACE(c.selected);
        split.Select(1, c.selected);
        XslRowButtons b = split.UpdateRowButtons(1);
        EXPECT_EQ(b.up, c.up);
        EXPECT_EQ(b.down, c.down);
        EXPECT_FALSE(b.style);
    }
}

TEST(XslFormRows, DropRules) {
    // Split block with a Horizontal Line included below it.
    XslFormModel m(1);
    m.AddSampleLine(1, "<a>1</a>");
    m.ToSplitLayout(1);  // Start, Right, End, A, 12 special rows
    m.OnItemChanged(1, 3, true);
    int line = 8;  // the first Horizontal Line row
    ASSERT_EQ(m.Section(1).rows[line].Label(), "Horizontal Line");
    m.OnItemChanged(1, line, true);
    ASSERT_EQ(Labels(m.Section(1))[4], "Horizontal Line");
    int k = 5;
    struct Case {
        int row, target;
        bool allowed;
    } cases[] = {
        {4, 1, false},  // a line into the split block
        {4, 2, false},
        {4, k, true},   // below the block
        {4, -1, true},  // beside the rows: to the end of the block
        {0, -1, false}, // Start Split beside the rows
        {1, -1, false},
        {2, -1, true},  // End Split beside the rows
        {0, 1, false},  // Start Split at or below Right Side Fields:
        {1, 0, false},  // Right Side Fields: at or above Start Split
        {1, 2, false},
        {2, 1, false},  // End Split at or above Right Side Fields:
        {3, 1, true},   // a field into the split block
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " to " + std::to_string(c.target));
        ASSERT_TRUE(m.OnCanDragRow(1, c.row));
        EXPECT_TRUE(m.Dragging());
        EXPECT_EQ(m.OnCanDropRow(1, c.row, c.target), c.allowed);
        EXPECT_EQ(m.Dragging(), c.allowed);
    }
    m.OnDropRow(1, 4, k);  // the line joins the end of the block (it is there already)
    EXPECT_EQ(Labels(m.Section(1))[4], "Horizontal Line");
    m.OnDropRow(1, 3, 1);  // the field between Start Split and Right Side Fields:
    EXPECT_EQ(Head(m.Section(1), 5),
              (std::vector<std::string>{"Start Split", "A", "Right Side Fields:", "End Split",
                                        "Horizontal Line"}));
    EXPECT_FALSE(m.Dragging());
    EXPECT_FALSE(m.OnCanDragRow(1, 6));  // excluded rows are not dragged

    // Nothing goes onto row 0 of a grid, and the Grid Title row is not dragged.
    XslFormModel grid(2);
    grid.AddSampleLine(2, "<a>1</a>");
    grid.AddSampleLine(2, "<b>1</b>");
    grid.OnItemChanged(2, 1, true);
    grid.OnItemChanged(2, 2, true);
    EXPECT_FALSE(grid.OnCanDragRow(2, 0));
    ASSERT_TRUE(grid.OnCanDragRow(2, 2));
    EXPECT_FALSE(grid.OnCanDropRow(2, 2, 0));
    ASSERT_TRUE(grid.OnCanDragRow(2, 2));
    EXPECT_TRUE(grid.OnCanDropRow(2, 2, 1));
    grid.OnDropRow(2, 2, 1);
    EXPECT_EQ(Labels(grid.Section(2)), (std::vector<std::string>{"", "B", "A"}));
}

TEST(XslFormRows, CellEditorsPerLayout) {
    XslFormModel m(1);
    m.AddSampleLine(1, "<a>1</a>");
    m.AddSpecialRows(1);
    m.OnItemChanged(1, 0, true);
    m.OnItemChanged(1, 9, true);  // the first Generic Line row
    ASSERT_EQ(m.Section(1).rows[1].Data(), "Generic Line");
    m.OnItemChanged(1, 2, true);  // a Blank Line row
    ASSERT_EQ(m.Section(1).rows[2].Label(), "Blank Line");

    struct Case {
        int item, column;
        XslCellEditor::Kind kind;
        std::vector<std::string> entries;
        int select;
    } cases[] = {
        {0, 0, XslCellEditor::Edit, {}, -1},
        {0, 1, XslCellEditor::None, {}, -1},  // Data is never edited
        {0, 2, XslCellEditor::Combo, {"left", "right", "barcode", "index", "check"}, 0},
        {0, 3, XslCellEditor::Combo, {"Yes", "No"}, 1},
        {1, 0, XslCellEditor::Edit, {}, -1},  // the Generic Line's text
        {1, 2, XslCellEditor::None, {}, -1},
        {1, 3, XslCellEditor::None, {}, -1},
        {2, 0, XslCellEditor::None, {}, -1},  // Blank Line
        {3, 0, XslCellEditor::None, {}, -1},  // not included
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + "/" + std::to_string(c.column));
        XslCellEditor e = m.OnBeginCellEdit(1, c.item, c.column);
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.entries, c.entries);
        EXPECT_EQ(e.select, c.select);
    }
    EXPECT_EQ(m.OnBeginCellEdit(1, 1, 0).text, "");  // the Generic Line shows no label yet

    std::string yes = "Yes", title = "O'Brien & Co";
    m.OnEndCellEdit(1, 0, 3, &yes);
    EXPECT_TRUE(m.Section(1).rows[0].Display());
    EXPECT_EQ(m.OnBeginCellEdit(1, 0, 3).select, 0);
    m.OnEndCellEdit(1, 0, 0, &title);
    EXPECT_EQ(m.Section(1).rows[0].Label(), "OBrien & Co");  // no apostrophe in a label
    m.OnEndCellEdit(1, 0, 0, nullptr);  // cancelled
    EXPECT_EQ(m.Section(1).items[0].cells[0], "OBrien & Co");

    // Split: the kind's own entry is selected; grid offers its own list.
    m.ToSplitLayout(1);
    int field = 3;
    ASSERT_EQ(m.Section(1).rows[field].Label(), "OBrien & Co");
    for (std::string kind : {"bib-info", "restart"}) {
        m.OnEndCellEdit(1, field, 2, &kind);
        XslCellEditor e = m.OnBeginCellEdit(1, field, 2);
        ASSERT_EQ(e.kind, XslCellEditor::Combo);
        EXPECT_EQ(e.entries.size(), 7u);
        EXPECT_EQ(e.entries[e.select], kind);
    }
    EXPECT_EQ(m.OnBeginCellEdit(1, 0, 0).kind, XslCellEditor::None);  // Start Split
    m.ToGridLayout(1);
    XslCellEditor e = m.OnBeginCellEdit(1, 1, 2);
    EXPECT_EQ(e.entries, (std::vector<std::string>{"left", "right", "bib-info", "restart", "barcode", "check"}));
    EXPECT_EQ(m.OnBeginCellEdit(1, 0, 0).kind, XslCellEditor::Edit);  // the grid's title
    EXPECT_EQ(m.OnBeginCellEdit(1, 0, 2).kind, XslCellEditor::None);
    ASSERT_TRUE(m.OnCanDragRow(1, 1));
    EXPECT_EQ(m.OnBeginCellEdit(1, 1, 0).kind, XslCellEditor::None);  // while dragging
}

} // namespace
