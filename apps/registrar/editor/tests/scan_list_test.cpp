// The scan list's steps that need no server: the pattern match, the own code and the candidates
// of a scan row, the scan text of a field, the action marker, the subfield marks taken out, and
// the refusals before any request (no subfield code, no row, no code for the library).
#include "apps/registrar/editor/scan_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/registrar/dialogs/tests/dialogs_support.h"
#include "apps/registrar/record/library_tables.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/editor/tests/editor_support.h"

namespace {

TEST(ScanPattern, MatchesByTagIndicatorsAndSubfield) {
    struct Case {
        const char *pattern, *key;
        bool match;
        const char *keyAfter;
    } cases[] = {
        {"245##a", "24510a", true, "24510a"},
        {"245##a", "245  a", true, "245--a"},  // a blank indicator becomes "-"
        {"245--a", "245  a", true, "245--a"},
        {"245  a", "245--a", true, "245--a"},  // a blank in the pattern counts as "-"
        {"24510a", "24500a", false, "24500a"},
        {"2451#a", "24514a", true, "24514a"},
        {"2451#a", "24504a", false, "24504a"},
        {"245###", "24510b", true, "24510b"},
        {"245##a", "24510b", false, "24510b"},
        {"245##a", "24610a", false, "24610a"},
        {"###10a", "24510a", false, "24510a"},  // the tag is never a wildcard
        {"245##a", "245 1 ", false, "245-1 "},  // a whole-field key ends in a blank
        {"245###", "245 1 ", true, "245-1 "},
        {"", "24510a", false, "24510a"},
    };
    for (const Case &c : cases) {
        std::string key = c.key;
        EXPECT_EQ(MatchScanPattern(c.pattern, key), c.match) << c.pattern << " " << c.key;
        EXPECT_EQ(key, c.keyAfter) << c.pattern << " " << c.key;
    }
}

std::vector<ScanRow> Rows(const std::vector<std::vector<std::string>> &cells) {
    std::vector<ScanRow> rows;
    for (const auto &r : cells) {
        ScanRow row;
        for (size_t i = 0; i < r.size() && i < 10; ++i) row.columns[i] = r[i];
        rows.push_back(row);
    }
    return rows;
}

TEST(ScanCandidates, OwnCodeFirstColumnOfTheLibraryTheRestCandidates) {
    const std::vector<ScanRow> rows = Rows({
        {"HEAD", "L-BIB", "L-AUT", "L-BIB", "", "L-OTH", "L-BIB"},
        {"245##a", "TIT", "AUT", "TI2", "XXX", "", "TI3"},
        {"100##a", "", "AUT", "PER", "", "", ""},
        {"650##a", "", "", "", "", "", ""},
    });
    ScanCodes a = ScanCodesFor(rows, 1, "L-BIB");
    EXPECT_EQ(a.ownCode, "TIT");
    // A column without a library (4) or without a code (5) does not count; the second and
    // third column naming the record's library become candidates.
    EXPECT_EQ(a.candidates, (std::vector<ScanPair>{{"L-AUT", "AUT"}, {"L-BIB", "TI2"}, {"L-BIB", "TI3"}}));

    ScanCodes b = ScanCodesFor(rows, 2, "L-BIB");
    EXPECT_EQ(b.ownCode, "PER"); // the first column of the library with a code
    EXPECT_EQ(b.candidates, (std::vector<ScanPair>{{"L-AUT", "AUT"}}));

    ScanCodes c = ScanCodesFor(rows, 3, "L-BIB");
    EXPECT_TRUE(c.ownCode.empty());
    EXPECT_TRUE(c.candidates.empty());
}

TEST(ScanMarkers, ActionMarkerOfTheCode) {
    struct Case {
        const char *code;
        char marker;
    } cases[] = {{"TIT", ' '}, {"TI", ' '}, {"TIT$", '$'}, {"TIT_", '_'}, {"TIT:b", 'b'},
                 {"TIT:", ' '}, {"TITx", 'x'}, {"TIT:$", '$'}, {"", ' '}};
    for (const Case &c : cases) EXPECT_EQ(ScanActionMarker(c.code), c.marker) << c.code;
}

TEST(ScanMarkers, SubfieldMarksTakenOut) {
    EXPECT_EQ(StripSubfieldMarks("$$aFirst$$bSecond"), "FirstSecond");
    EXPECT_EQ(StripSubfieldMarks("Plain $ text"), "Plain $ text");
    EXPECT_EQ(StripSubfieldMarks("$$L000000042$$aTitle"), "000000042Title");
    EXPECT_EQ(StripSubfieldMarks("End$$"), "End"); // no code follows
    EXPECT_EQ(StripSubfieldMarks("End$$a"), "End");
}

std::u16string Line(const std::string &head, const std::string &text) {
    return U16(head + text);
}

TEST(ScanText, WholeFieldSubfieldAndTheLimit) {
    RecordDocument doc;
    doc.InsertLine(Line("A245 1a", "First"), 0);
    doc.InsertLine(Line(std::string("A") + "\x01  " + "\x01 b", "Second"), 1);
    doc.InsertLine(Line(std::string("A") + "\x01  " + "\x01  ", "no code"), 2);
    doc.InsertLine(Line("A100 1a", "Other field"), 3);
    ASSERT_TRUE(RecordDocument::IsContinuation(doc.Line(1)));
    EXPECT_EQ(ScanTextOf(doc, 1, true), "$$aFirst$$bSecondno code"); // from the first line
    EXPECT_EQ(ScanTextOf(doc, 1, false), "Second");
    EXPECT_EQ(ScanTextOf(doc, 3, true), "$$aOther field");

    // 1000 + 3, then 990 + 3 (1996), then 4 + 3 would pass 2000: the field stops there.
    RecordDocument big;
    big.InsertLine(Line("A245 1a", std::string(1000, 'x')), 0);
    big.InsertLine(Line(std::string("A") + "\x01  " + "\x01 b", std::string(990, 'y')), 1);
    big.InsertLine(Line(std::string("A") + "\x01  " + "\x01 c", "zzzz"), 2);
    big.InsertLine(Line(std::string("A") + "\x01  " + "\x01 d", ""), 3);
    const std::string text = ScanTextOf(big, 0, true);
    EXPECT_EQ(text, "$$a" + std::string(1000, 'x') + "$$b" + std::string(990, 'y'));
    // 1000 + 3 + 990 + 3 + 1 + 3 = 2000 still fits.
    big.LineAt(2).resize(size_t(RecordDocument::kTextStart) + 1);
    EXPECT_EQ(ScanTextOf(big, 0, true).size(), 2000u);
}

class ScanListRefusals : public EditorTest {
protected:
    void Scan(const std::string &head, int local, int whole, const std::string &box) {
        Open({Line("A245 1", ""), Line(head, "Text")}, 800, 400);
        doc->SetLibrary("L-BIB");
        doc->cursorLine = 1;
        if (!box.empty()) driver->ExpectBox(box, IDOK);
        EXPECT_EQ(ShowScanList(&frame, doc.get(), local, whole), 2) << head;
        EXPECT_TRUE(driver->Unmet().empty()) << head;
    }
};

TEST_F(ScanListRefusals, EachReasonShownBeforeAnyRequest) {
    WriteTab("L-BIB", "scancode.dat",
             "HEAD   L-BIB  L-BIB  L-OTH\n"
             "245##a TIT\n"
             "246##a               TI2\n");
    LoadLibrary("L-BIB");
    // Each reason comes before the first request (there is no Server here).
    Scan("A245 1 ", 1, 0, "no subfield code");
    Scan("A245 1-", 1, 0, "no subfield code");
    Scan("A100 1a", 1, 1, "field 100-1 ");
    Scan("A246 1a", 1, 0, "field 246-1a in library L-BIB");
    Scan("A245 1a", 0, 0, "another library is defined for scanning field 245-1a");
}

} // namespace
