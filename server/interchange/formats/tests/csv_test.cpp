// CSV: logical lines read from files, columns built into numbered fields, lines written from
// them by the options, read back, and read by Python's csv module into the same columns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/interchange/conversion/tests/cnv_support.h"
#include "server/interchange/formats/csv.h"
#include "server/interchange/formats/tests/format_support.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/tests/demo_lib.h"

using cnvtest::dump;

namespace {

// Tests CSV in both directions: logical lines read from a file, a line cut into the numbered
// fields 001, 002 and so on, and such fields joined into a line. The fixture supplies the pieces
// the tests combine: readAll goes through a real file, columns builds a record from values and
// written turns one into a line. The last test chains them over sample data and has Python's csv
// module read the same file as an independent check. The option string must be the same for
// writing and reading, since it sets the separator and the quote mode.
class Csv : public demolib::DemoLib {
protected:
    void TearDown() override {
        REC_Free(&rec_);
        MEM_DataFree(&out_);
        DemoLib::TearDown();
    }
    std::vector<std::pair<int, std::string>> readAll(const std::string &content) {
        std::string path = dir_ + "/in.csv";
        std::ofstream(path, std::ios::binary) << content;
        BioFile f;
        BIO_Init(&f);
        EXPECT_EQ(BIO_Open(&f, path.c_str(), 'I', 'B'), 0);
        std::vector<char> text(CSV_MAX_TEXT + 1);
        std::vector<std::pair<int, std::string>> out;
        // Any result but 0 ends the loop and is kept as the last entry, so a normal run closes
        // with {1, ""}. At most 100 calls are made.
        for (int i = 0; i < 100; ++i) {
            int rc = CSV_Read(&f, text.data(), nullptr);
            out.emplace_back(rc, text.data());
            if (rc != 0) break;
        }
        BIO_Close(&f);
        return out;
    }
    std::string written(Record *r, const char *options, int n) {
        EXPECT_EQ(CSV_CnvFromRec(&out_, r, options, n), 0);
        // The buffer may have no data yet, and a std::string must not be built from a null
        // pointer.
        return std::string(out_.data ? out_.data : "", out_.length);
    }
    // A record of numbered fields 001, 002, ... with the values (empty ones left out).
    Record *columns(const std::vector<std::string> &values) {
        Record *r = record(1, 1, {}, false);
        for (size_t i = 0; i < values.size(); ++i) {
            char tag[8];
            std::snprintf(tag, sizeof tag, "%03zu", i + 1);
            // An empty value leaves a gap in the numbering: {"a", "", "c"} gives 001 and 003, and
            // the writer has to make the empty column from the missing 002.
            if (!values[i].empty()) {
                EXPECT_EQ(RCS_Insert(r, tag, values[i].c_str()), 0);
            }
        }
        return r;
    }
    Record rec_{};
    DataBuffer out_{};
};

// The reader joins lines but does not unquote: a line break inside a quoted value becomes "|", and
// the quotation marks stay in the text for CSV_CnvToRec. A value still open at the end of the
// input is returned as a line with result 0.
TEST_F(Csv, Reading) {
    struct Case {
        const char *name;
        std::string content;
        std::vector<std::pair<int, std::string>> expected;
    } cases[] = {
        {"lines, line ends cut, empty lines passed over", "a\tb\r\n\n\nx\n",
         {{0, "a\tb"}, {0, "x"}, {1, ""}}},
        {"a line of one character", "z", {{0, "z"}, {1, ""}}},
        {"a quoted value over two lines", "a,\"first\nsecond\",c\nnext\n",
         {{0, "a,\"first|second\",c"}, {0, "next"}, {1, ""}}},
        {"doubled quotation marks do not open a value", "a,\"\"\"x\"\"\",b\nnext\n",
         {{0, "a,\"\"\"x\"\"\",b"}, {0, "next"}, {1, ""}}},
        {"a quoted value open at the end of the input", "a,\"open\nrest", {{0, "a,\"open|rest"}, {1, ""}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readAll(c.content), c.expected) << c.name;
}

TEST_F(Csv, BuildingRecords) {
    // One column more than the 200 that are kept.
    std::string wide;
    for (int i = 1; i <= 201; ++i)
        wide += (i > 1 ? "," : "") + std::to_string(i);
    // One character above the limit of 7,500, so that exactly one is cut.
    std::string longValue = std::string(7501, 'v');
    struct Case {
        const char *name;
        std::string text;
        const char *options;
        const char *fields;
    } cases[] = {
        {"comma and quote mode", "a,\"b,c\",d", "S=COMMA/Q=Y", "001=a\n002=b,c\n003=d\n"},
        {"without quote mode the marks are data", "a,\"b,c\",d", "S=COMMA",
         "001=a\n002=\"b\n003=c\"\n004=d\n"},
        {"doubled marks and trailing blanks", "\"say \"\"hi\"\"  \"\t x  \t\tlast", "Q=Y",
         "001=say \"hi\"\n002= x\n004=last\n"},
        {"slash, space and a first character", "a/b c", "S=SLASH", "001=a\n002=b c\n"},
        {"space separator", "a/b c", "S=SPACE", "001=a/b\n002=c\n"},
        {"any character", "a;b", "S=;", "001=a\n002=b\n"},
        {"a value longer than 7,500 characters is cut, the next column stays",
         "x," + longValue + ",y", "S=COMMA", nullptr},
        {"the 201st column is left out", wide, "S=COMMA", nullptr},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(CSV_CnvToRec(c.text.c_str(), &rec_, c.options), 0) << c.name;
        // The two cases without an expected dump check only the result here; their fields are
        // compared below, where the long strings can be put together. In the case of doubled marks
        // the empty third column makes no field, yet the last value keeps its number 004.
        if (c.fields != nullptr) EXPECT_EQ(dump(&rec_), c.fields) << c.name;
    }
    ASSERT_EQ(CSV_CnvToRec(("x," + longValue + ",y").c_str(), &rec_, "S=COMMA"), 0);
    EXPECT_EQ(dump(&rec_), "001=x\n002=" + longValue.substr(0, 7500) + "\n003=y\n");
    // The same value in quotes: the closing mark and the comma lie beyond the cut and must still
    // be found, or column 002 would be lost.
    ASSERT_EQ(CSV_CnvToRec(("\"" + longValue + "\",y").c_str(), &rec_, "S=COMMA/Q=Y"), 0);
    EXPECT_EQ(dump(&rec_), "001=" + longValue.substr(0, 7500) + "\n002=y\n");
    ASSERT_EQ(CSV_CnvToRec(wide.c_str(), &rec_, "S=COMMA"), 0);
    char buf[16];
    // Column 200 is there with result 0, while 201 gives 1 for a field that does not exist.
    EXPECT_EQ(RCS_Get(&rec_, "200", buf, 10), 0);
    EXPECT_STREQ(buf, "200");
    EXPECT_EQ(RCS_Get(&rec_, "201", buf, 10), 1);
}

// The number is one above the last column written: 6 gives five columns, 4 gives three, 1 gives an
// empty line, and 8 adds two empty columns after the fifth. Without Q=Y a value is quoted only
// when it needs it, so "b,c" gets marks with the comma as separator but not with the tab. E= names
// what stands in an empty column.
TEST_F(Csv, Writing) {
    Record *r = columns({"a", "b,c", "", "say \"hi\"", "t\tab"});
    struct Case {
        const char *options;
        int n;
        std::string line;
    } cases[] = {
        {"S=COMMA/Q=Y", 6, "\"a\",\"b,c\",\"\",\"say \"\"hi\"\"\",\"t\tab\""},
        {"S=COMMA", 6, "a,\"b,c\",,\"say \"\"hi\"\"\",t\tab"},
        {nullptr, 6, "a\tb,c\t\t\"say \"\"hi\"\"\"\t\"t\tab\""},
        {"S=COMMA/E=-", 4, "a,\"b,c\",-"},
        {"S=SLASH/E=SPACE/Q=N", 4, "a/b,c/ "},
        {"S=COMMA", 1, ""},
        {"S=COMMA", 8, "a,\"b,c\",,\"say \"\"hi\"\"\",t\tab,,"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(written(r, c.options, c.n), c.line) << (c.options ? c.options : "(none)") << c.n;
    std::string path = dir_ + "/out.csv";
    BioFile f;
    BIO_Init(&f);
    ASSERT_EQ(BIO_Open(&f, path.c_str(), 'O', 'B'), 0);
    // The line passes through a temporary string that lives until the call is done, so the pointer
    // stays valid.
    EXPECT_EQ(CSV_Write(&f, written(r, "S=COMMA/Q=Y", 6).c_str(), nullptr), 1);
    EXPECT_EQ(CSV_Write(&f, "", nullptr), 0);
    BIO_Close(&f);
    EXPECT_EQ(fmttest::readFile(path), fmttest::readFile(fmttest::data("demo.csv")));
}

// The values of the sample's records (each field's data or each subfield's value as one column)
// written in quote mode and read back; Python's csv module reads each line we write into exactly
// our columns, in both quote modes, with comma, tab and slash as separators.
TEST_F(Csv, RoundTripAndPython) {
    // The first row gathers the difficult values: each separator, an empty column, a line break
    // and a quotation mark alone.
    std::vector<std::vector<std::string>> rows = {
        {"a", "b,c", "", "say \"hi\"", "t\tab", "x/y", "two\nlines", "\"", "end"}};
    for (Record *s : fmttest::sampleRecords(records_)) {
        std::vector<std::string> row;
        FieldDesc f;
        for (int rc = REC_GetFirstField(s, &f); rc == 0; rc = REC_GetNextField(s, &f)) {
            // A field of subfields gives one column for each subfield; any other field gives a
            // single column, cut at its first 0x1D, 0x1E or 0x1F. Without such a byte
            // find_first_of returns npos and substr keeps the whole value.
            if (f.length > 0 && f.data[0] == REC_SUBFIELD_MARK) {
                FieldDesc sub;
                FLD_Init(&sub);
                for (int q = FLD_GetFirstSubfield(s, &f, &sub); q == 0;
                     q = FLD_GetNextSubfield(s, &f, &sub))
                    row.emplace_back(reinterpret_cast<char *>(sub.data), sub.length);
            } else {
                std::string v(reinterpret_cast<char *>(f.data), f.length);
                row.push_back(v.substr(0, v.find_first_of("\x1d\x1e\x1f")));
            }
        }
        rows.push_back(row);
    }
    // Where Python cannot be started its comparison is left out and the test does not fail; our
    // own reader is still checked.
    bool python = std::system("python3 -c 'import csv' 2>/dev/null") == 0;
    for (const char *options : {"S=COMMA/Q=Y", "S=TAB/Q=Y", "S=SLASH/Q=Y", "S=COMMA", "S=TAB",
                                "S=SLASH"}) {
        std::string path = dir_ + "/trip.csv", expected;
        BioFile f;
        BIO_Init(&f);
        ASSERT_EQ(BIO_Open(&f, path.c_str(), 'O', 'B'), 0);
        for (auto &row : rows) {
            Record *r = columns(row);
            // One above the number of values, as the converter counts, so that the last column is
            // written too.
            std::string line = written(r, options, static_cast<int>(row.size()) + 1);
            CSV_Write(&f, line.c_str(), nullptr);
            // The brackets make the column borders visible: an empty column shows as "[]", and a
            // value split in two would differ from a whole one.
            for (auto &v : row)
                expected += "[" + v + "]";
            expected += "\n";
        }
        BIO_Close(&f);
        std::string quoteMode = std::string(options).find("Q=Y") != std::string::npos ? "Y" : "N";
        // Without quote mode our reader takes quotation marks as data, so quoted values would not
        // come back as they were; those files are checked by Python alone.
        if (quoteMode == "Y") {
            // Our reader gives back every value, line breaks as "|", trailing blanks cut.
            auto read = readAll(fmttest::readFile(path));
            // The entry for the end of input comes on top of the rows. As readAll stops after 100
            // calls, more rows than that would fail here.
            ASSERT_GE(read.size(), rows.size());
            for (size_t i = 0; i < rows.size(); ++i) {
                ASSERT_EQ(CSV_CnvToRec(read[i].second.c_str(), &rec_, options), 0);
                for (size_t c = 0; c < rows[i].size(); ++c) {
                    std::string want = rows[i][c];
                    for (char &ch : want)
                        if (ch == '\n') ch = '|';
                    while (!want.empty() && want.back() == ' ')
                        want.pop_back();
                    char tag[8], buf[8000];
                    std::snprintf(tag, sizeof tag, "%03zu", c + 1);
                    // The result is not checked because an empty column has no field; the
                    // comparison then expects buf to be an empty string. The size passed leaves
                    // one byte for the NUL.
                    RCS_Get(&rec_, tag, buf, sizeof buf - 1);
                    EXPECT_EQ(buf, want) << options << " row " << i << " column " << c + 1;
                }
            }
        }
        if (!python) continue;
        // Must agree with the S= option of the round; what is neither comma nor tab is the slash.
        char sep = std::string(options).find("COMMA") != std::string::npos ? ','
                   : std::string(options).find("TAB") != std::string::npos ? '\t' : '/';
        // The script stands in single quotes for the shell and so uses only double quotes itself.
        // Reading and writing as Latin-1 maps each byte to one character and back, so UTF-8 values
        // come through unchanged, and newline="" keeps the line breaks inside values.
        std::string shown = fmttest::run(
            "python3 -c 'import csv,sys\n"
            "for row in csv.reader(open(sys.argv[1], newline=\"\", encoding=\"latin-1\"), "
            "delimiter=sys.argv[2]):\n"
            "    sys.stdout.buffer.write(\"\".join(\"[\"+v+\"]\" for v in row).encode(\"latin-1\")"
            "+b\"\\n\")' " +
            path + " '" + std::string(1, sep) + "'");
        EXPECT_EQ(shown, expected) << options;
    }
}

} // namespace
