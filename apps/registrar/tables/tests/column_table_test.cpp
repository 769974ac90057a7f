// Column table files: golden round trips of small files (each loads, saves to the expected
// bytes and reloads to the same columns, cells and kinds), the failures a reader reports, the
// type field, the cutting of data lines, and the saved files as od and iconv see them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/registrar/tables/column_table.h"
#include "apps/registrar/tables/table_util.h"
#include "client/core/tests/core_support.h"
#include "client/text/tests/text_support.h"

namespace fs = std::filesystem;

namespace {

// The name is appended as it stands, so callers give the extension. The explicit std::string lets
// the macro's text be joined with + instead of adding two character pointers.
std::string Fixture(const std::string &name) {
    return std::string(KV_SOURCE_DIR) + "/apps/registrar/tables/tests/files/" + name;
}

// Binary mode keeps each CR LF as two bytes, which the golden comparison depends on. A file that
// cannot be opened reads as an empty string, with no error of its own.
std::string ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One call of the table's reporter. The text is the offending line or the file's path, depending
// on the failure; error is the system's code, 0 when the system was not the cause.
struct Reported {
    std::string key, text;
    int error = 0;
};

/// A table whose reports are recorded instead of shown.
struct Loaded {
    // The reporter set below captures this object's address. A copied or moved Loaded would still
    // report into the original's list, so the tests build each one in place.
    ColumnTable table;
    std::vector<Reported> reports;
    Loaded() {
        table.SetReporter([this](const std::string &key, const std::string &text, int error) {
            reports.push_back({key, text, error});
        });
    }
};

// Flattens a table into one string, so that two loads compare with a single check and a difference
// shows up in the failure text. The caption is left out because the two loads of a round trip are
// given different ones, and header lines enter only by their number.
std::string Shape(const ColumnTable &t) {
    std::ostringstream s;
    s << "first=" << t.firstLine << "|key=" << t.keyColumns << "|sep=" << t.separator
      << "|text=" << t.textTable << "|headers=" << t.headerLines.size() << "|help=";
    // The brackets make empty and blank-led lines visible: an empty help line prints as [].
    for (const std::string &h : t.helpLines)
        s << "[" << h << "]";
    for (const ColumnDescriptor &c : t.columns) {
        s << "\nCOL " << c.number << "." << c.width << " type=" << c.type << " set=" << c.valueSet
          << " code=" << c.isCodeTable << " opt=" << c.options << " wild=" << c.wildcards
          << " head=" << c.heading << " hint=" << c.hint << " help=" << c.help << " gap=" << c.gap;
        // The kind goes in front of the text, so a deactivated row that came back as plain data
        // would differ even with the same text.
        for (const TableCell &cell : c.cells)
            s << " {" << cell.kind << ":" << cell.text << "}";
    }
    for (const std::string &l : t.textLines)
        s << "\nTEXT " << l;
    return s.str();
}

class ColumnTableFiles : public TextTest {
protected:
    // Output goes to the test's own tree, so the golden files in the source directory are never
    // overwritten.
    std::string Saved(const std::string &name) { return tree->Path(name + ".saved"); }
};

// Each case loads name.tbl, saves it, compares the bytes with name.saved and then loads the saved
// copy again. The golden output is a file of its own because saving may normalise the input. The
// second load shows that the normalised form still means the same table.
TEST_F(ColumnTableFiles, GoldenRoundTrips) {
    struct Case {
        const char *name;
        // For a text table both counts are 0, since its content goes into textLines and not into
        // columns and cells.
        size_t columns, rows;
        bool textTable;
    } cases[] = {
        {"example", 4, 3, false},   {"no_first_line", 2, 2, false}, {"help_carried", 2, 2, false},
        {"ruler_gaps", 3, 2, false}, {"kinds", 2, 9, false},          {"code_tables", 4, 2, false},
        {"text_table", 0, 0, true}, {"line_ends", 2, 2, false},      {"utf8", 2, 2, false},
        {"widths", 3, 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Loaded first;
        ASSERT_TRUE(first.table.ParseTableHeader(Fixture(std::string(c.name) + ".tbl"), ""));
        EXPECT_TRUE(first.reports.empty());
        EXPECT_EQ(first.table.columns.size(), c.columns);
        EXPECT_EQ(first.table.RowCount(), c.rows);
        EXPECT_EQ(first.table.textTable, c.textTable);
        // Each column must hold one cell for each row, remarks and deactivated rows included. One
        // row index is then valid in all columns.
        for (const ColumnDescriptor &col : first.table.columns)
            EXPECT_EQ(col.cells.size(), c.rows) << col.number;
        ASSERT_TRUE(first.table.WriteTableFile(Saved(c.name)));
        EXPECT_EQ(ReadBytes(Saved(c.name)), ReadBytes(Fixture(std::string(c.name) + ".saved")));
        Loaded again;
        // The caption passed here is kept as given, while the first load passes an empty one and
        // gets the file's path instead. The last two checks of the loop cover both.
        ASSERT_TRUE(again.table.ParseTableHeader(Saved(c.name), "again"));
        EXPECT_EQ(Shape(again.table), Shape(first.table));
        EXPECT_EQ(again.table.caption, "again");
        EXPECT_EQ(first.table.caption, Fixture(std::string(c.name) + ".tbl"));
    }
}

TEST_F(ColumnTableFiles, TheExampleReadsAsItsColumnsSay) {
    Loaded l;
    ASSERT_TRUE(l.table.ParseTableHeader(Fixture("example.tbl"), "Libraries"));
    const ColumnTable &t = l.table;
    EXPECT_EQ(t.firstLine, "Library table");
    EXPECT_EQ(t.keyColumns, "1");
    EXPECT_EQ(t.separator, "|");
    EXPECT_EQ(t.helpLines, (std::vector<std::string>{"", " One line per library of the consortium."}));
    ASSERT_EQ(t.columns.size(), 4u);
    const ColumnDescriptor &floor = t.columns[2];
    EXPECT_EQ(floor.type, "NUM");
    // A range such as 1-99 fills valueSet but does not make the column a code table. The fourth
    // column is the contrasting case with the flag set.
    EXPECT_EQ(floor.valueSet, "1-99");
    EXPECT_EQ(floor.isCodeTable, 0);
    EXPECT_EQ(floor.wildcards, "*");
    EXPECT_EQ(floor.heading, "3. Floor");
    EXPECT_EQ(floor.hint, "Floor of the reading room");
    EXPECT_EQ(floor.help, "Floor on which the reading room of the library lies");
    EXPECT_EQ(t.columns[0].options, "UPPER");
    EXPECT_EQ(t.columns[3].isCodeTable, 1);
    EXPECT_EQ(t.columns[3].hint, "");
    // The gap is the number of characters skipped between a column and the next. The last column
    // has nothing after it, so its gap is 0.
    std::vector<int> gaps;
    for (const ColumnDescriptor &c : t.columns)
        gaps.push_back(c.gap);
    EXPECT_EQ(gaps, (std::vector<int>{1, 1, 1, 0}));
    // The rows: a data line, a deactivated one cut alike, a remark kept whole.
    EXPECT_EQ(t.columns[1].cells[0].text, "Central library     ");
    // The cell holds the code without the mark that deactivates the line; that state survives only
    // in the kind.
    EXPECT_EQ(t.columns[0].cells[1].text, "USM02");
    EXPECT_EQ(t.columns[0].cells[1].kind, TableCell::Deactivated);
    // A remark is not cut by column widths. Its whole text lies in the first column's cell, star
    // included, without the leading exclamation mark.
    EXPECT_EQ(t.columns[0].cells[2].text, "* closed libraries follow");
    EXPECT_EQ(t.columns[0].cells[2].kind, TableCell::Remark);
    EXPECT_EQ(t.savedColumns.size(), 4u);
}

TEST_F(ColumnTableFiles, HintsAndHelpCarryOverLinesAndATextTableSwitchesTheList) {
    Loaded carried;
    ASSERT_TRUE(carried.table.ParseTableHeader(Fixture("help_carried.tbl"), ""));
    // A hint or help text continued on a further line is joined with \n, so a single string can
    // hold several lines.
    EXPECT_EQ(carried.table.columns[0].hint, "The number of days\na loan runs");
    EXPECT_EQ(carried.table.columns[0].help, "Days are counted from the loan\nand include holidays");
    EXPECT_EQ(carried.table.columns[1].hint, "Free text");

    // The switch lives in the one instance shared by the whole test program. It is cleared first
    // so that the 1 checked below must come from this load, and cleared again at the end so that
    // later tests do not inherit it.
    CTableUtil::Instance().allColumnsInList = 0;
    Loaded text;
    ASSERT_TRUE(text.table.ParseTableHeader(Fixture("text_table.tbl"), ""));
    EXPECT_EQ(text.table.textLines,
              (std::vector<std::string>{"first line of text", "second line of text",
                                        "third line after an empty one"}));
    EXPECT_EQ(text.table.headerLines,
              (std::vector<std::string>{"!Printed at the desk", "!between the lines"}));
    // Straight after a load the saved copy equals the current lines.
    EXPECT_EQ(text.table.savedTextLines, text.table.textLines);
    EXPECT_EQ(CTableUtil::Instance().allColumnsInList, 1);
    CTableUtil::Instance().allColumnsInList = 0;
}

// Two kinds of failure are told apart. A malformed column line is reported as
// IDE_HEADER_LINE_ERROR with the line itself, less its exclamation mark. A fault in the header as
// a whole, such as key column 5 where only four exist, is IDE_HEADER_ERROR with the file's path.
TEST_F(ColumnTableFiles, FailuresAreReportedWithTheirKeys) {
    struct Case {
        const char *label, *content, *key, *text;
    } cases[] = {
        {"a column line without its point", "T\n!COL 15;TEXT;;\n", "IDE_HEADER_LINE_ERROR",
         "COL 15;TEXT;;"},
        {"a column line that stops after the type", "T\n!COL 1.5;TEXT;\n",
         "IDE_HEADER_LINE_ERROR", "COL 1.5;TEXT;"},
        {"a heading without its closing ';'", "T\n!COL 1.5;TEXT;;Code\n",
         "IDE_HEADER_LINE_ERROR", "COL 1.5;TEXT;;Code"},
        {"a data line before any column", "T\nplain text first\n!COL 1.5;TEXT;;\nABCDE\n",
         "IDE_HEADER_ERROR", ""},
        {"a key naming column 5 of four",
         "T\n!TABLE_KEY 5;\n!COL 1.1;TEXT;;\n!COL 2.1;TEXT;;\n!COL 3.1;TEXT;;\n!COL 4.1;TEXT;;\n",
         "IDE_HEADER_ERROR", ""},
        {"a key that is no number", "T\n!TABLE_KEY x;\n!COL 1.1;TEXT;;\n", "IDE_HEADER_ERROR", ""},
        {"a column number past the count", "T\n!COL 1.1;TEXT;;\n!COL 5.1;TEXT;;\n!-!-\na b\n",
         "IDE_HEADER_ERROR", ""},
        {"two columns of one number", "T\n!COL 1.1;TEXT;;\n!COL 1.1;TEXT;;\n!-!-\na b\n",
         "IDE_HEADER_ERROR", ""},
        {"a separator of only ';'", "T\n!SEPARATOR ;\n!COL 1.1;TEXT;;\n", "IDE_HEADER_ERROR", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        tree->Write("bad.tbl", c.content);
        Loaded l;
        EXPECT_FALSE(l.table.ParseTableHeader(tree->Path("bad.tbl"), ""));
        // Exactly one report for each failed load: the user must not get a second message for the
        // same fault.
        ASSERT_EQ(l.reports.size(), 1u);
        EXPECT_EQ(l.reports[0].key, c.key);
        // An empty text in the case table stands for the path, which is known only at run time.
        EXPECT_EQ(l.reports[0].text, *c.text ? std::string(c.text) : tree->Path("bad.tbl"));
        EXPECT_EQ(l.reports[0].error, 0);
    }
    // What was read before the failure stays until the next load.
    tree->Write("bad.tbl", "T\n!COL 1.1;TEXT;;\n!COL 9.1;TEXT;;\n!-!-\na b\n");
    Loaded partly;
    EXPECT_FALSE(partly.table.ParseTableHeader(tree->Path("bad.tbl"), ""));
    // Both columns are still there although number 9 exceeds the count of 2 and the load failed. A
    // caller must therefore go by the return value, not by whether columns exist.
    EXPECT_EQ(partly.table.columns.size(), 2u);

    // A file that cannot be opened: the system's error code goes with the path.
    Loaded missing;
    EXPECT_FALSE(missing.table.ParseTableHeader(tree->Path("none.tbl"), ""));
    ASSERT_EQ(missing.reports.size(), 1u);
    EXPECT_EQ(missing.reports[0].key, "IDE_FAILED_TO_OPEN_FILE");
    EXPECT_EQ(missing.reports[0].text, tree->Path("none.tbl"));
    EXPECT_EQ(missing.reports[0].error, ENOENT);
}

TEST_F(ColumnTableFiles, AnUnreadableFileIsShownWithTheSystemsText) {
    // The message text has to exist before the load that shows it. Its first %s takes the path,
    // the second the system's description of the error.
    tree->Common("eng", "message.dat",
                 MessageLine("IDE_FAILED_TO_OPEN_FILE", "Table", "O", ' ', 'W', "Cannot open %s: %s"));
    ColumnTable table; // the default reporter shows the message
    driver->ExpectBox("Cannot open " + tree->Path("none.tbl") + ": No such file or directory", IDOK);
    EXPECT_FALSE(table.ParseTableHeader(tree->Path("none.tbl"), ""));
}

// Commas inside the braces belong to the value set, and the one after the closing brace starts the
// options: "FLOAT_NO_DOT {3,2}, UPPER" gives "3,2" and "UPPER". The code flag is 1 for the lists
// of TEXT and ALPHA_NUM, but 0 for ranges and for the digit counts of the FLOAT types.
TEST(ColumnTableType, TypeFields) {
    struct Case {
        const char *field, *type, *valueSet;
        int code;
        const char *options;
    } cases[] = {
        {"TEXT {A=Active,B=Blocked}, UPPER", "TEXT", "A=Active,B=Blocked", 1, "UPPER"},
        {"NUM {1-99}", "NUM", "1-99", 0, ""},
        {"FLOAT_DOT {5,2}", "FLOAT_DOT", "5,2", 0, ""},
        {"FLOAT_NO_DOT {3,2}, UPPER", "FLOAT_NO_DOT", "3,2", 0, "UPPER"},
        {"ALPHA {A-F,X-Z}", "ALPHA", "A-F,X-Z", 0, ""},
        {"ALPHA_NUM {X,Y}, LOWER", "ALPHA_NUM", "X,Y", 1, "LOWER"},
        {"TEXT, LOWER", "TEXT", "", 0, "LOWER"},
        {"DATE ", "DATE", "", 0, ""},
        {"WORDY", "WORDY", "", 0, ""}, // an unknown word: a column that takes any value
    };
    for (const Case &c : cases) {
        std::string type, valueSet, options;
        // Starting at -1 shows that the parser writes the flag in every case, also when the answer
        // is 0.
        int code = -1;
        ColumnTable::ParseColumnType(c.field, &type, &valueSet, &code, &options);
        EXPECT_EQ(type, c.type) << c.field;
        EXPECT_EQ(valueSet, c.valueSet) << c.field;
        EXPECT_EQ(code, c.code) << c.field;
        EXPECT_EQ(options, c.options) << c.field;
    }
}

TEST(ColumnTableCutting, DataLinesAreCutByWidthAndGap) {
    ColumnTable t;
    ASSERT_TRUE(t.ParseColumnLine("COL 1.3;TEXT;;A;"));
    ASSERT_TRUE(t.ParseColumnLine("COL 2.4;TEXT;;B;"));
    // No width after the point: this column takes the rest of the line, whatever its length, and
    // is not padded when the line ends early.
    ASSERT_TRUE(t.ParseColumnLine("COL 3.;TEXT;;C;"));
    // The marks stand at 0, 5 and 10, where the columns begin. Column 1 is 3 wide, so 5 - 3 leaves
    // a gap of 2; column 2 is 4 wide, so 5 - 4 leaves 1.
    t.headerLines = {"!----!----!"};
    t.ApplyRulerLine();
    EXPECT_EQ(t.columns[0].gap, 2);
    EXPECT_EQ(t.columns[1].gap, 1);
    EXPECT_EQ(t.columns[2].gap, 0);
    struct Case {
        const char *line, *a, *b, *c;
    } cases[] = {
        {"abc  defg rest of it", "abc", "defg", "rest of it"},
        {"ab", "ab ", "    ", ""},           // shorter: blanks of the full width
        {"abc  de", "abc", "de  ", ""},       // the second field short
        {"abcXYdefgZhij", "abc", "defg", "hij"}, // the gaps are skipped whatever they hold
        {"äöü  ßéèê Ünï", "äöü", "ßéèê", "Ünï"}, // widths count characters, not bytes
    };
    for (const Case &c : cases) {
        // A fresh copy for each line keeps the columns and gaps but starts without cells, so
        // cells[0] is always the line just parsed.
        ColumnTable row = t;
        ASSERT_TRUE(row.ParseDataLine(c.line));
        EXPECT_EQ(row.columns[0].cells[0].text, c.a) << c.line;
        EXPECT_EQ(row.columns[1].cells[0].text, c.b) << c.line;
        EXPECT_EQ(row.columns[2].cells[0].text, c.c) << c.line;
    }
    // Longer than a last column of fixed width: the rest is lost.
    ColumnTable fixed;
    ASSERT_TRUE(fixed.ParseColumnLine("COL 1.2;TEXT;;"));
    ASSERT_TRUE(fixed.ParseDataLine("abcdef"));
    EXPECT_EQ(fixed.columns[0].cells[0].text, "ab");
    EXPECT_FALSE(ColumnTable().ParseDataLine("no columns"));

    // What follows the exclamation mark decides: text directly after it is a deactivated row, a
    // star or "rem" a remark, a blank or nothing a comment line. The field is a plain int because
    // kCommentLine is compared alongside the TableCell kinds.
    struct Kind {
        const char *line;
        int kind;
    } kinds[] = {
        {"data", TableCell::Data},     {"!data", TableCell::Deactivated}, {"!*x", TableCell::Remark},
        {"!rem x", TableCell::Remark}, {"! note", kCommentLine},          {"!", kCommentLine},
        {"X", kCommentLine},           {"a CHARACTER_CONVERSION b", TableCell::Conversion},
    };
    for (const Kind &k : kinds)
        EXPECT_EQ(ColumnTable::ClassifyDataLine(k.line), k.kind) << k.line;
}

TEST_F(ColumnTableFiles, SavedFilesEndEachLineWithOneCrLfAndStayUtf8) {
    if (!HaveTool("od") || !HaveTool("iconv")) GTEST_SKIP() << "od or iconv missing";
    Loaded l;
    ASSERT_TRUE(l.table.ParseTableHeader(Fixture("utf8.tbl"), ""));
    ASSERT_TRUE(l.table.WriteTableFile(Saved("utf8")));
    // od -c shows every byte: each \n right after a \r, and no \r anywhere else.
    std::string od = RunTool("od -An -c -v -w1 " + Quoted(Saved("utf8")), "");
    // One entry for each byte of the file. The -w1 option prints a byte per line, and -v stops od
    // from folding repeated lines into a star, which would break the neighbour checks below.
    std::vector<std::string> bytes;
    std::istringstream in(od);
    for (std::string b; std::getline(in, b);) {
        size_t start = b.find_first_not_of(' ');
        // od pads its output with blanks, so a line of nothing but blanks is the blank character
        // itself.
        bytes.push_back(start == std::string::npos ? " " : b.substr(start));
    }
    size_t lineEnds = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // This compares with the two characters, backslash and n, that od prints for a line feed,
        // not with a line feed.
        if (bytes[i] == "\\n") {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(bytes[i - 1], "\\r") << "byte " << i;
            ++lineEnds;
        }
        if (bytes[i] == "\\r") {
            // The bounds test comes first, so a carriage return as the very last byte fails the
            // check instead of reading past the end.
            EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == "\\n") << "byte " << i;
        }
    }
    // The pair checks alone would pass a file with a line end missing or doubled; the total taken
    // from the loaded table catches that.
    EXPECT_EQ(lineEnds, 1 + l.table.headerLines.size() + 1 + l.table.RowCount());
    // iconv takes the file as UTF-8 and gives it back unchanged through UTF-16.
    int status = -1;
    std::string back = RunTool("(iconv -f UTF-8 -t UTF-16LE " + Quoted(Saved("utf8")) +
                                   " | iconv -f UTF-16LE -t UTF-8)",
                               "", &status);
    EXPECT_EQ(status, 0);
    // A pipeline's status is that of its last command, so a failure in the first iconv would show
    // here, as text cut short.
    EXPECT_EQ(back, ReadBytes(Saved("utf8")));
    // Proves that the file really holds characters of more than one byte; a purely ASCII file
    // would pass the conversion without testing anything.
    EXPECT_NE(back.find("Städte"), std::string::npos);
    EXPECT_NE(back.find("Straße, Öffnungszeit, Ålesund."), std::string::npos);
}

} // namespace
