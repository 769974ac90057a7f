// The record document without a server: fields from flat text, tidying, the load invariants,
// the marked line, the undo ring on the interface's virtual clock, the wire form both ways,
// local record files and their names, the HTML printout and the field expansion table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/registrar/record/field_expansion.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/core/settings.h"
#include "client/core/tests/core_support.h"
#include "client/printing/html_output.h"
#include "client/printing/print_utility.h"
#include "client/requests/tests/request_support.h"
#include "client/text/text_resources.h"
#include "client/transport/server_connection.h"
#include "client/ui/backend.h"
#include "client/ui/test_driver.h"
#include "server/codecs/gen/catrec.h"
#include "server/foundation/mem.h"

namespace fs = std::filesystem;

namespace {

// A line is held as one language letter, five characters of tag and indicators, one subfield code,
// then the text from column 7. Field("24510", 'a', u"x") gives "L24510ax". The tag argument must
// be exactly five characters, padded with blanks as in "LDR  ", or the code misses column 6 and
// the expected lines no longer match the document's.
std::u16string Field(const char *tag5, char code, const std::u16string &text, char lang = 'L') {
    std::u16string line(1, char16_t(lang));
    line += WidenBytes(tag5);
    line += char16_t(code);
    return line + text;
}
// A further subfield of the field above it: the five tag columns hold kContinuation instead of a
// tag, while the code and text keep the same columns as in Field().
std::u16string More(char code, const std::u16string &text, char lang = 'L') {
    std::u16string line(1, char16_t(lang));
    line += RecordDocument::kContinuation;
    line += char16_t(code);
    return line + text;
}
// The text begins after the seven fixed columns. substr() throws on a line shorter than that, so
// this relies on the document keeping its lines at least seven characters long, as InsertLine does
// when it pads an empty one.
std::u16string TextOf(const RecordDocument &doc, int i) { return doc.Line(i).substr(7); }

// Gives each test its own folder tree, a headless interface with a virtual clock, and the current
// texts and settings the document code looks up. Message boxes are answered by the driver, so a
// test has to announce each box with ExpectBox before the call that raises it.
class RecordDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseRoots(dir, 2);
        const std::string tab = dir.File("install") + "/registrar/tab/eng/";
        fs::create_directories(tab);
        // The message tables are the installed ones from the source tree, so the box texts
        // expected in the tests follow their wording. They are copied before TextResources is
        // built.
        for (const char *f : {"message.dat", "window.dat"})
            fs::copy_file(std::string(KV_SOURCE_DIR) + "/client/resources/install/registrar/tab/eng/" + f, tab + f);
        texts = std::make_unique<TextResources>();
        SetCurrentTextResources(texts.get());
        settings = std::make_unique<RegistrarSettings>();
        settings->currentLibrary = "L-BIB";
        SetCurrentRegistrarSettings(settings.get());
    }
    // The current pointers are cleared while the objects still live; the unique_ptr members
    // release them only after TearDown returns.
    void TearDown() override {
        SetCurrentRegistrarSettings(nullptr);
        SetCurrentTextResources(nullptr);
        ClearRoots();
    }
    // The name is appended directly, so documentFolder has to end with its separator.
    std::string DocFile(const std::string &name) { return settings->documentFolder + name; }

    // Members are destroyed in reverse order: the settings and texts first, then the driver before
    // the app it refers to, and the folder last.
    TempDir dir;
    UiApp app{std::make_unique<HeadlessBackend>()};
    UiTestDriver driver{app};
    std::unique_ptr<TextResources> texts;
    std::unique_ptr<RegistrarSettings> settings;
};

// ---- Fields from flat text and tidying ----

TEST_F(RecordDocumentTest, FlatTextBecomesSubfieldLines) {
    // Two limits show in the long cases. A field's flat text may have 1999 bytes, and a line holds
    // 2000 characters, so 2000 - 7 = 1993 are left for text. The 1999 x's shrink to 1993 without a
    // message; "$$a" plus 1997 y's is 2000 bytes, so the message comes as well. Empty or blank
    // input still makes one line, with a blank code and a single blank as text.
    struct Case {
        std::string text;
        std::vector<std::pair<char, std::u16string>> lines; // code, text after TidyLine
        bool cutMessage;
    } cases[] = {
        {"$$aword  $$b  word2  ", {{'a', u"word"}, {'b', u"word2"}}, false},
        {"plain text", {{' ', u"plain text"}}, false},
        {"", {{' ', u" "}}, false},
        {"   ", {{' ', u" "}}, false},
        {"$$a\xC3\xA9t\xC3\xA9 $$b\xF0\x9F\x93\x9A", {{'a', u"\u00e9t\u00e9"}, {'b', u"\U0001F4DA"}}, false},
        {"$$abad \xFF byte", {{'a', u"bad byte"}}, false}, // the invalid byte a blank, tidied away
        {std::string(1999, 'x'), {{' ', std::u16string(1993, u'x')}}, false},
        {"$$a" + std::string(1997, 'y'), {{'a', std::u16string(1993, u'y')}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        RecordDocument doc;
        if (c.cutMessage) driver.ExpectBox("Field 245$a passes", IDOK);
        int next = doc.InsertFieldFromText("24510", 'L', c.text.data(), int(c.text.size()), 0);
        EXPECT_EQ(next, int(c.lines.size()));
        ASSERT_EQ(doc.LineCount(), int(c.lines.size()));
        for (int i = 0; i < doc.LineCount(); ++i) {
            // TidyLine keeps one trailing blank, as the cursor test below shows, so the trailing
            // blanks of "word  " must already be gone when InsertFieldFromText returns; tidying
            // alone would leave "word ".
            doc.TidyLine(i);
            EXPECT_EQ(doc.Line(i)[0], u'L');
            // Only the first line of a field carries the tag and indicators. A second line
            // repeating them would count as a new field.
            EXPECT_EQ(doc.Line(i).substr(1, 5), i == 0 ? u"24510" : RecordDocument::kContinuation);
            EXPECT_EQ(doc.Line(i)[6], char16_t(c.lines[size_t(i)].first));
            EXPECT_EQ(TextOf(doc, i), c.lines[size_t(i)].second);
        }
        EXPECT_TRUE(driver.Unexpected().empty());
        EXPECT_TRUE(driver.Unmet().empty());
    }
}

TEST_F(RecordDocumentTest, FieldsOfExactly1999And2000Bytes) {
    // 1999 bytes stay whole; 2000 lose the last byte with the message naming the tag.
    for (int length : {1999, 2000}) {
        RecordDocument doc;
        // The parts add up to the wanted length: "$$a" is 3 bytes, the z's length - 13, and
        // "$$b1234567" 10. For 1999 that is 3 + 1986 + 10. The digits at the end show exactly
        // which byte was dropped.
        std::string text = "$$a" + std::string(size_t(length - 3 - 10), 'z') + "$$b1234567";
        if (length == 2000) driver.ExpectBox("Field 245$a", IDOK);
        doc.InsertFieldFromText("24500", 'L', text.data(), int(text.size()), 0);
        ASSERT_EQ(doc.LineCount(), 2);
        EXPECT_EQ(TextOf(doc, 1), length == 1999 ? u"1234567" : u"123456");
        // The driver is shared by both passes, so 1999 has to run first: it must still find no box
        // at all, and the 2000 pass then adds the one.
        EXPECT_EQ(driver.Boxes().size(), length == 1999 ? 0u : 1u);
        EXPECT_TRUE(driver.Unexpected().empty());
    }
}

// Tidying drops leading blanks and shrinks each later run, a trailing one included, to one blank.
// In "  a   b  " the b stands at offset 6; two leading blanks and two of the three inner ones go
// before it, so it and the cursor end at offset 2. Text that is empty or all blank becomes one
// blank, never nothing.
TEST_F(RecordDocumentTest, TidyLineTracksTheCursor) {
    struct Case {
        std::u16string text;
        int column, wantColumn;
        std::u16string want;
    } cases[] = {
        {u"  a   b  ", 7 + 6, 7 + 2, u"a b "},  // the cursor on b stays on b
        {u"  a   b  ", 7 + 0, 7 + 0, u"a b "},  // never below the text's start
        {u"ab", 3, 3, u"ab"},                   // a cursor in the tag area is not tracked
        {u"     ", 7 + 4, 7 + 0, u" "},
        {u"", 7, 7, u" "},
    };
    for (const Case &c : cases) {
        RecordDocument doc;
        doc.InsertLine(Field("24500", 'a', c.text), 0);
        doc.cursorLine = 0;
        doc.cursorColumn = c.column;
        doc.TidyLine(0);
        EXPECT_EQ(TextOf(doc, 0), c.want);
        EXPECT_EQ(doc.cursorColumn, c.wantColumn);
    }
}

// FMT, DB and SYSID are control lines: loading moves their values into the document's own members
// and removes the lines. Of the LDR lines the first is kept and put at the top. Eight lines go in
// here and two remain.
TEST_F(RecordDocumentTest, LoadInvariantsAndTheMarkedLine) {
    RecordDocument doc;
    const std::u16string lines[] = {
        Field("FMT  ", ' ', u"BKX"), Field("24500", 'a', u"  Title  "), Field("DB   ", ' ', u"L-BIB"),
        Field("LDR  ", ' ', u"first leader"), Field("SYSID", ' ', u"42"), Field("LDR  ", ' ', u"second"),
        Field("DB   ", ' ', u"OTHER"), Field("FMT  ", ' ', u"MU")};
    for (const std::u16string &l : lines) doc.InsertLine(l, doc.LineCount());
    doc.TidyAfterLoad();
    EXPECT_EQ(doc.formatCode, "MU"); // every FMT line counts, the last wins
    // Repeated lines are not treated alike: the first DB wins over "OTHER", while for FMT the last
    // one wins.
    EXPECT_EQ(doc.libraryCode, "L-BIB");
    EXPECT_EQ(doc.documentNumber, 42);
    ASSERT_EQ(doc.LineCount(), 2);
    EXPECT_EQ(doc.Line(0), Field("LDR  ", ' ', u"first leader"));
    EXPECT_EQ(doc.Line(1), Field("24500", 'a', u"Title "));

    // The marked line moves with its line and clears when it goes.
    doc.markedLine = 1;
    // An insert at the marked index pushes the marked line down, so the mark goes from 1 to 2 and
    // still names the same line.
    doc.InsertLine(Field("10000", 'a', u"x"), 1);
    EXPECT_EQ(doc.markedLine, 2);
    doc.InsertLine(Field("90000", 'a', u"x"), 3); // below it: stays
    EXPECT_EQ(doc.markedLine, 2);
    doc.RemoveLine(0);
    EXPECT_EQ(doc.markedLine, 1);
    doc.RemoveLine(1);
    EXPECT_EQ(doc.markedLine, -1);
    doc.RemoveLine(99); // out of range: nothing
    EXPECT_EQ(doc.InsertLine(u"x", 99), 0);
    EXPECT_EQ(doc.LineCount(), 2);
}

// New subfields go into lines that already have their code; existing codes absent from the data
// are blanked, unless they are listed as kept. Here $a is refilled, $b is blanked, $c is in the
// kept list and stays, and $x and $d have no line and are inserted, so four lines become six.
TEST_F(RecordDocumentTest, MergeSubfieldsFillsBlankLinesAndAddsTheRest) {
    RecordDocument doc;
    doc.InsertLine(Field("24500", 'a', u"old a"), 0);
    doc.InsertLine(More('b', u"old b"), 1);
    doc.InsertLine(More('c', u"kept c"), 2);
    doc.InsertLine(Field("26000", 'a', u"next"), 3);
    const std::string data = "$$xfirst$$anew a$$dnew d";
    doc.MergeSubfields(data.data(), int(data.size()), "c", 1);
    ASSERT_EQ(doc.LineCount(), 6);
    // Nothing has been placed yet when $x arrives, so it goes to the front and takes over the tag,
    // and the old first line has to turn into a continuation. Otherwise there would be two 245
    // fields.
    EXPECT_EQ(doc.Line(0), Field("24500", 'x', u"first")); // inserted at the field's start
    EXPECT_EQ(doc.Line(1), More('a', u"new a"));
    EXPECT_EQ(doc.Line(2), More('d', u"new d")); // inserted after the last piece placed
    EXPECT_EQ(doc.Line(3), More('b', u" "));
    EXPECT_EQ(doc.Line(4), More('c', u"kept c"));
    EXPECT_EQ(doc.Line(5), Field("26000", 'a', u"next"));
}

// ---- Undo on the virtual clock ----

TEST_F(RecordDocumentTest, UndoStepsFollowTheMergeWindow) {
    // A snapshot less than 300 ms after the previous one joins its step; at exactly 300 ms a new
    // step begins. That is why 299 gives one step and 300 gives two. The clock is virtual, so
    // these edges do not depend on how fast the test runs.
    struct Case {
        int gapMs, steps;
    } cases[] = {{200, 1}, {400, 2}, {299, 1}, {300, 2}};
    for (const Case &c : cases) {
        RecordDocument doc;
        doc.InsertLine(Field("24500", 'a', u"0"), 0);
        for (int k = 1; k <= 2; ++k) {
            // The snapshot stores the state before the change, so it must come first. LineAt hands
            // out the line itself, and the edit through it is not recorded by anything else.
            doc.PushUndoSnapshot();
            doc.LineAt(0).back() = char16_t(u'0' + k);
            app.AdvanceClock(c.gapMs);
        }
        app.AdvanceClock(1000);
        int undone = 0;
        while (doc.Undo()) ++undone;
        EXPECT_EQ(undone, c.steps) << c.gapMs;
        // Both kinds of run end at the same texts: merging changes how many steps there are, not
        // where the first undo state and the last redo state lie.
        EXPECT_EQ(TextOf(doc, 0), u"0");
        int redone = 0;
        while (doc.Redo()) ++redone;
        EXPECT_EQ(redone, c.steps);
        EXPECT_EQ(TextOf(doc, 0), u"2");
    }
}

// The second snapshot comes 100 ms after the first and is merged, which keeps the older state "t"
// and not the halfway "tx". Undo also has to keep the text as it stood when it was called, since
// no snapshot holds "txy" and Redo must bring it back.
TEST_F(RecordDocumentTest, TypingUndoneWithinTheWindowRestoresTheStart) {
    RecordDocument doc;
    doc.InsertLine(Field("24500", 'a', u"t"), 0);
    doc.PushUndoSnapshot();
    doc.LineAt(0) += u'x';
    app.AdvanceClock(100);
    doc.PushUndoSnapshot();
    doc.LineAt(0) += u'y';
    app.AdvanceClock(100);
    ASSERT_EQ(doc.Undo(), 1);
    EXPECT_EQ(TextOf(doc, 0), u"t");
    EXPECT_EQ(doc.Undo(), 0);
    ASSERT_EQ(doc.Redo(), 1);
    EXPECT_EQ(TextOf(doc, 0), u"txy");
    EXPECT_FALSE(doc.CanRedo());
}

// With no undo made there is no later state to load. Redo has to answer 0 and leave the lines
// alone, both with an empty ring and after a snapshot; loading an unused slot would wipe the
// record.
TEST_F(RecordDocumentTest, RedoBeforeAnyUndoKeepsTheRecord) {
    RecordDocument doc;
    doc.InsertLine(Field("24500", 'a', u"t"), 0);
    EXPECT_FALSE(doc.CanRedo());
    EXPECT_EQ(doc.Redo(), 0);
    doc.PushUndoSnapshot();
    doc.LineAt(0) += u'x';
    EXPECT_FALSE(doc.CanRedo());
    EXPECT_EQ(doc.Redo(), 0);
    ASSERT_EQ(doc.LineCount(), 1);
    EXPECT_EQ(TextOf(doc, 0), u"tx");
}

// The 400 ms gaps keep every change a step of its own, so 600 snapshots overrun the ring and the
// oldest are overwritten. From text "600", 498 steps back end at 600 - 498 = 102, and the same 498
// lead forward again.
TEST_F(RecordDocumentTest, SixHundredChangesGive498StepsEachWay) {
    RecordDocument doc;
    doc.InsertLine(Field("24500", 'a', u"0"), 0);
    for (int k = 1; k <= 600; ++k) {
        doc.PushUndoSnapshot();
        // Replacing from column 7 leaves the language, tag and code as they are and changes the
        // text alone.
        doc.LineAt(0).replace(7, std::u16string::npos, WidenBytes(std::to_string(k)));
        app.AdvanceClock(400);
    }
    int undone = 0;
    bool crossed = false;
    while (doc.Undo()) {
        ++undone;
        // Seeing the position at 499 on the way back shows that the walk went round the end of the
        // ring instead of stopping at slot 0.
        crossed = crossed || doc.UndoNext() == 499;
    }
    EXPECT_EQ(undone, 498);
    EXPECT_TRUE(crossed);
    EXPECT_EQ(TextOf(doc, 0), u"102"); // the 101 oldest states are gone
    int redone = 0;
    while (doc.Redo()) ++redone;
    EXPECT_EQ(redone, 498);
    EXPECT_EQ(TextOf(doc, 0), u"600");
}

// ---- The wire form ----

FlatRecordBuffer &Flat() {
    // One buffer on the heap serves all the tests, so bytes of an earlier record stay in it until
    // overwritten. A test may look only at what its own pack or copy has written.
    static auto flat = std::make_unique<FlatRecordBuffer>();
    return *flat;
}
// The length comes from doc_dlen, because the text need not end with a zero byte and older bytes
// may follow it.
std::string Data(const FlatRecordBuffer &f) { return std::string(f.doc_data, size_t(f.doc_dlen)); }

// An entry is four digits of length, five characters of tag, the language letter and the data; the
// length counts all but its own four digits. "CAT  La$$bCATA" is 5 + 1 + 8 = 14, hence "0014". The
// order is CAT entries, FMT, then the fields, with a field's subfields joined in one entry. The
// SYSID line is not sent, as the number travels in doc_number.
TEST_F(RecordDocumentTest, PackGoldenBytesTrimAndPosition) {
    RecordDocument doc;
    doc.documentNumber = 17;
    doc.formatCode = "BK";
    doc.AddCatLine("CAT   L a$$bCATA");
    doc.AddCatLine("CAT   L second");
    doc.InsertLine(Field("LDR  ", ' ', u"  leader"), 0);
    doc.InsertLine(Field("24510", 'a', u"T\u00e9"), 1);
    doc.InsertLine(More('b', u" "), 2);
    // A line with a blank code is sent without a "$$" marker, so on the wire its text runs on from
    // the subfield before it.
    doc.InsertLine(More(' ', u"  free"), 3);
    doc.InsertLine(Field("SYSID", ' ', u"9"), 4);
    doc.InsertLine(Field("650 0", 'a', u"Subject \U0001F4DA"), 5); // one four-byte sequence
    doc.cursorLine = 5;
    int32_t position = 0;
    ASSERT_EQ(doc.PackRecordForRequest(Flat(), position, 0), 1);
    EXPECT_EQ(Flat().doc_number, 17);
    EXPECT_EQ(Flat().doc_nr_lines, 6);
    EXPECT_EQ(Data(Flat()), "0014CAT  La$$bCATA0012CAT  Lsecond0008FMT  LBK0014LDR  L  leader"
                            "0022245" "10L$$aT\xC3\xA9$$b   free0021650 0L$$aSubject \xF0\x9F\x93\x9A");
    EXPECT_EQ(position, 6); // two CAT entries, FMT, LDR, 245, then the cursor's field
    ASSERT_EQ(doc.PackRecordForRequest(Flat(), position, 1), 1);
    EXPECT_EQ(Data(Flat()), "0014CAT  La$$bCATA0012CAT  Lsecond0008FMT  LBK0012LDR  Lleader"
                            "0016245" "10L$$aT\xC3\xA9" "free0021650 0L$$aSubject \xF0\x9F\x93\x9A");
    EXPECT_EQ(Flat().doc_dlen, int32_t(Data(Flat()).size()));

    // The round trip: the lines tidied (the blank-code subfield joins the one before it on the
    // wire), with the entry numbers the packed form gives.
    ASSERT_EQ(doc.PackRecordForRequest(Flat(), position, 0), 1);
    RecordDocument back;
    ASSERT_EQ(back.UnpackRecordReply(Flat()), 1);
    EXPECT_EQ(back.documentNumber, 17);
    EXPECT_EQ(back.formatCode, "BK");
    ASSERT_EQ(back.CatCount(), 2);
    EXPECT_EQ(back.CatLine(0), "CAT   L a$$bCATA");
    ASSERT_EQ(back.LineCount(), 4);
    EXPECT_EQ(back.Line(0), Field("LDR  ", ' ', u"leader"));
    EXPECT_EQ(back.Line(1), Field("24510", 'a', u"T\u00e9"));
    EXPECT_EQ(back.Line(2), More('b', u"free"));
    EXPECT_EQ(back.Line(3), Field("650 0", 'a', u"Subject \U0001F4DA"));
    // Entry numbers count from 1 over all packed entries: two CAT and FMT take 1 to 3, so LDR is
    // 4. A continuation line has no entry of its own and gets 0.
    EXPECT_EQ(back.EntryNumber(0), 4);
    EXPECT_EQ(back.EntryNumber(1), 5);
    EXPECT_EQ(back.EntryNumber(2), 0);
    EXPECT_EQ(back.EntryNumber(3), 6);
}

// Server's records carry a field attribute that is no letter where the client keeps the
// field's alphabet: such fields come in as plain text ("L"); a letter stays as sent.
TEST_F(RecordDocumentTest, AnAttributeThatIsNoLetterIsPlainText) {
    FlatRecordBuffer &f = Flat();
    const std::string data = std::string("0012245") + "10\x01$$aOne" + "0012246" + "10A$$aTwo" +
                             "0012247" + "10 $$aThr";
    f.doc_number = 5;
    f.doc_nr_lines = 3;
    // The bytes are copied without a terminator; doc_dlen set next tells the reader where the
    // record ends.
    std::memcpy(f.doc_data, data.data(), data.size());
    f.doc_dlen = int32_t(data.size());
    RecordDocument doc;
    ASSERT_EQ(doc.UnpackRecordReply(f), 1);
    ASSERT_EQ(doc.LineCount(), 3);
    EXPECT_EQ(doc.Line(0), Field("24510", 'a', u"One"));
    EXPECT_EQ(doc.Line(1)[0], u'A');
    // A blank attribute is no letter either, so it becomes "L" just like the 0x01 byte in the
    // first field.
    EXPECT_EQ(doc.Line(2)[0], u'L');
}

TEST_F(RecordDocumentTest, TextsLeaveAsUtf8OutsideToolsAccept) {
    struct Case {
        std::u16string units;
        size_t limit;
        std::string want;
        bool cut;
    } cases[] = {
        {u"a\U0001F4DAb", 0, "a\xF0\x9F\x93\x9A" "b", false}, // a pair: one sequence
        {std::u16string(u"x") + char16_t(0xD83D) + u"y", 0, "x\xEF\xBF\xBDy", false},
        {std::u16string(1, char16_t(0xDC00)), 0, "\xEF\xBF\xBD", false},
        {u"ab\U0001F4DA", 5, "ab", true}, // the four bytes would pass the limit
        {u"ab\u00e9", 4, "ab\xC3\xA9", false},
    };
    for (const Case &c : cases) {
        // Starting from the opposite of the expected answer proves that RecordUtf8 sets the flag
        // in both outcomes.
        bool cut = !c.cut;
        EXPECT_EQ(RecordUtf8(c.units, c.limit, &cut), c.want);
        EXPECT_EQ(cut, c.cut);
    }
    // A line the editor left shorter than its code packs as a blank field.
    RecordDocument doc;
    ASSERT_EQ(doc.InsertLine(u"", 0), 1);
    EXPECT_EQ(doc.Line(0), u"       ");
    int32_t position = 0;
    ASSERT_EQ(doc.PackRecordForRequest(Flat(), position, 0), 1);
    // An empty format still sends its FMT entry, with length 6 for tag and language alone. The
    // padded line becomes six blanks: five for the tag and one for the language.
    EXPECT_EQ(Data(Flat()), "0006FMT  L0006      ");
}

TEST_F(RecordDocumentTest, PackLimits) {
    // Entries: FMT (4 + 6) and fields of one subfield; the last one sized to reach the total.
    struct Case {
        int total;
        bool packs;
        const char *message;
    } cases[] = {{45000, true, nullptr}, {45001, false, "passes 45000 bytes"}};
    for (const Case &c : cases) {
        RecordDocument doc;
        int used = 10;
        // Each filler entry takes 4 + 6 + 1990 = 2000 bytes. For 45000 the loop runs 22 times, to
        // 44010, and the last line gets 990 - 10 = 980 characters; for 45001 it gets one more. The
        // blank code matters, since a "$$" marker would add three bytes to each entry.
        while (c.total - used > 2000) {
            doc.InsertLine(Field("50000", ' ', std::u16string(1990, u'n')), doc.LineCount());
            used += 4 + 6 + 1990;
        }
        doc.InsertLine(Field("50000", ' ', std::u16string(size_t(c.total - used - 10), u'm')),
                       doc.LineCount());
        if (c.message) driver.ExpectBox(c.message, IDOK);
        int32_t position = 0;
        // The shared buffer still holds the previous pack's length, so -1 is set as a mark that
        // only a completed pack replaces.
        Flat().doc_dlen = -1;
        EXPECT_EQ(doc.PackRecordForRequest(Flat(), position, 0), c.packs ? 1 : 0);
        EXPECT_EQ(Flat().doc_dlen, c.packs ? 45000 : -1); // refused: nothing written
        EXPECT_TRUE(driver.Unexpected().empty());
        EXPECT_TRUE(driver.Unmet().empty());
    }

    // A field whose subfields pass 2000 bytes is refused whole, naming the tag and code.
    RecordDocument doc;
    doc.InsertLine(Field("24500", 'a', std::u16string(1000, u'a')), 0);
    doc.InsertLine(More('b', std::u16string(993, u'b')), 1); // 6 + 1003 + 993 + 1 > 2000
    driver.ExpectBox("Field 245$b passes", IDOK);
    int32_t position = 0;
    EXPECT_EQ(doc.PackRecordForRequest(Flat(), position, 0), 0);
    doc.LineAt(1).pop_back();
    doc.LineAt(1).pop_back();
    doc.LineAt(1).pop_back(); // 2000 exactly: fits
    EXPECT_EQ(doc.PackRecordForRequest(Flat(), position, 0), 1);
    EXPECT_TRUE(driver.Unexpected().empty());
}

// The limits are 5000 lines while loading, 1000 CAT lines and 22 characters of library code. Going
// past one of them refuses the whole record, and the document ends up as an empty local one rather
// than half loaded.
TEST_F(RecordDocumentTest, LoadsPastTheLimitsLeaveTheDocumentEmpty) {
    auto entry = [](const std::string &tag, const std::string &data) {
        char length[8];
        // The 6 stands for the five tag characters and the language letter, as in the packed form.
        std::snprintf(length, sizeof length, "%04d", int(data.size() + 6));
        return length + tag + "L" + data;
    };
    // Ten subfields in one entry become ten document lines. 500 such entries and the LDR make 5001
    // lines from about 25000 bytes, so the line limit is reached well before the buffer is full.
    std::string tenSubfields;
    for (int i = 0; i < 10; ++i) tenSubfields += "$$an";
    struct Case {
        const char *name;
        int cats, tens, singles;
        std::string db;
        bool fits;
    } cases[] = {
        {"5001 lines", 0, 500, 0, "", false},
        {"1001 CAT lines", 1001, 0, 0, "", false},
        {"a library of 23", 0, 0, 0, std::string(23, 'B'), false},
        // LDR, 4998 lines and DB: 5000 lines while loading, 4999 after.
        {"at the limits", 1000, 499, 8, std::string(22, 'B'), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string data = entry("LDR  ", "x");
        for (int i = 0; i < c.cats; ++i) data += entry("CAT  ", "c");
        for (int i = 0; i < c.tens; ++i) data += entry("500  ", tenSubfields);
        for (int i = 0; i < c.singles; ++i) data += entry("500  ", "n");
        if (!c.db.empty()) data += entry("DB   ", c.db);
        FlatRecordBuffer &f = Flat();
        f.doc_number = 5;
        // doc_nr_lines counts entries, not document lines: an entry of ten subfields is one here.
        f.doc_nr_lines = 1 + c.cats + c.tens + c.singles + (c.db.empty() ? 0 : 1);
        f.doc_dlen = int32_t(data.size());
        // Checked before the copy, since memcpy would write past the buffer if a case were made
        // too large.
        ASSERT_LE(data.size(), sizeof f.doc_data);
        std::memcpy(f.doc_data, data.data(), data.size());
        if (!c.fits) driver.ExpectBox("passes the editor's limits", IDOK);
        RecordDocument doc;
        EXPECT_EQ(doc.UnpackRecordReply(f), c.fits ? 1 : 0);
        EXPECT_EQ(doc.LineCount(), c.fits ? 4999 : 0);
        EXPECT_EQ(doc.CatCount(), c.fits ? 1000 : 0);
        EXPECT_EQ(doc.libraryCode, c.fits ? c.db : "LOCAL");
        EXPECT_EQ(doc.documentNumber, c.fits ? 5 : 0);
        EXPECT_TRUE(driver.Unexpected().empty());
        EXPECT_TRUE(driver.Unmet().empty());
    }
}

// Server answers its own library as a fix reply's library; another library in the reply moves
// the record there. Over a recorded reply.
TEST_F(RecordDocumentTest, AFixReplyMovesTheRecordToItsLibrary) {
    // The setting is written before the settings object is built anew, and the new object is made
    // current at once because the assignment destroys the one SetUp had registered. The library
    // chosen in SetUp is not carried over, so the document below sets its own.
    ASSERT_EQ(WriteProgramSetting("OffLine", "OffLine", "N"), 1);
    settings = std::make_unique<RegistrarSettings>();
    SetCurrentRegistrarSettings(settings.get());
    LoginState login;
    login.userName = "CLERK";
    login.password = "SECRET";
    SetLoginState(login);
    InstallRecordedCall();

    static C0203Message reply{};
    IFC_IniC0203(&reply); // the record's text buffer made here
    ServerHeader(reply.header, "C0203");
    std::snprintf(reply.fix_library, sizeof reply.fix_library, "L-AUT");
    std::snprintf(reply.bar_text, sizeof reply.bar_text, "Fixed title");
    const std::string data = "0008FMT  LBK0012LDR  Lleader0014245 0L$$aFixed";
    MEM_DataMove(&reply.record.doc_data, uint32_t(data.size()), data.data());
    reply.record.doc_number = 7;
    reply.record.doc_nr_lines = 3;
    reply.record.doc_dlen = int32_t(data.size());
    // The reply is turned into bytes here, while its text buffer still exists; only after that may
    // MEM_DataFree release the buffer.
    RecordedReplies().push_back({1, Written(reply, IFC_PutC0203)});
    MEM_DataFree(&reply.record.doc_data);

    RecordDocument doc;
    doc.libraryCode = "L-BIB";
    doc.documentNumber = 7;
    // With a local file name set, the fix also has to bring the local copy up to date. The DB line
    // checked below shows the file already carrying the new library.
    doc.localFileName = "NEW004.MRC";
    doc.InsertLine(Field("LDR  ", ' ', u"leader"), 0);
    doc.InsertLine(Field("24500", 'a', u"Before"), 1);
    doc.cursorLine = 1;
    EXPECT_EQ(doc.FixRecord("MERGE"), 1);
    ASSERT_EQ(SentRequests().size(), 1u);
    // The request names the operation in five characters, "FIX" padded with blanks, followed
    // directly by the name of the fix.
    EXPECT_EQ(SentRequests()[0].substr(10, 10), "FIX  MERGE");
    EXPECT_EQ(doc.libraryCode, "L-AUT");
    EXPECT_EQ(doc.documentNumber, 7);
    EXPECT_EQ(doc.titleText, "Fixed title");
    ASSERT_EQ(doc.LineCount(), 2);
    EXPECT_EQ(doc.Line(1), Field("245 0", 'a', u"Fixed"));
    EXPECT_NE(ReadText(DocFile("NEW004.MRC")).find("DB    L L-AUT\r\n"), std::string::npos);
    EXPECT_TRUE(driver.Unexpected().empty());

    // The recorded call and the login are process-wide and TearDown does not touch them, so they
    // are reset here for the tests that follow.
    UninstallRecordedCall();
    SetLoginState(LoginState());
}

// ---- Local record files ----

RecordDocument &Sample(RecordDocument &doc) {
    // Fills the caller's document and returns the same object. The texts hold characters of two,
    // three and four UTF-8 bytes, and $b and the blank 590 show that continuation lines and empty
    // subfields come through as well.
    doc.libraryCode = "L-BIB";
    doc.documentNumber = 0;
    doc.formatCode = "BK";
    doc.localFileName = "NEW007.MRC";
    doc.AddCatLine("CAT   L $$aCATA$$b20260101");
    doc.InsertLine(Field("LDR  ", ' ', u"00000nam"), 0);
    doc.InsertLine(Field("24510", 'a', u"Gr\u00fc\u00dfe \U0001D11E music"), 1);
    doc.InsertLine(More('b', u"\u4e2d\u6587 \U0001F4DA"), 2);
    doc.InsertLine(Field("500  ", ' ', u"note"), 3);
    doc.InsertLine(Field("590  ", 'a', u" "), 4);
    return doc;
}

TEST_F(RecordDocumentTest, LocalFileRoundTripOutsideTheBmp) {
    RecordDocument doc;
    Sample(doc);
    // A field whose line is exactly 2000 bytes: 8 + "$$a" + 1989.
    doc.InsertLine(Field("520  ", 'a', std::u16string(1989, u'q')), 5);
    ASSERT_EQ(doc.WriteLocal(), 1);
    EXPECT_TRUE(doc.localCopyFlag);
    const std::string path = DocFile("NEW007.MRC");
    const std::string text = ReadText(path);
    // In a file the text starts at column 8: five characters of tag, a blank, the language letter
    // and another blank. The values that tidying takes out of the lines are written back as DB,
    // SYSID and FMT, after the CAT lines and before the LDR.
    const std::string header =
        "CAT   L $$aCATA$$b20260101\r\nDB    L L-BIB\r\nSYSID L 0\r\nFMT   L BK\r\nLDR   L 00000nam\r\n";
    EXPECT_EQ(text.substr(0, header.size()), header);
    EXPECT_NE(text.find("\r\n520   L $$a" + std::string(1989, 'q') + "\r\n"), std::string::npos);
    // The file is UTF-8 the outside tools accept, and converts to UTF-16 and back unchanged.
    if (!HaveTool("isutf8")) std::fprintf(stderr, "isutf8 is not installed: its check is left out\n");
    if (HaveTool("isutf8")) {
        int status = -1;
        RunTool("isutf8 " + Quoted(path), "", &status);
        EXPECT_EQ(status, 0);
    }
    if (HaveTool("iconv")) {
        int status = -1;
        const std::string wide = RunTool("iconv -f UTF-8 -t UTF-16LE", text, &status);
        EXPECT_EQ(status, 0);
        // U+1D11E less 0x10000 is 0xD11E, which splits into the pair D834 DD1E. In little-endian
        // order these are the bytes 34 D8 1E DD.
        EXPECT_NE(wide.find("\x34\xD8\x1E\xDD"), std::string::npos); // U+1D11E as its pair
        EXPECT_EQ(RunTool("iconv -f UTF-16LE -t UTF-8", wide, &status), text);
        EXPECT_EQ(status, 0);
    }

    RecordDocument back;
    ASSERT_EQ(back.OpenLocal("NEW007.MRC"), 1);
    EXPECT_EQ(back.libraryCode, "L-BIB");
    EXPECT_EQ(back.documentNumber, 0);
    EXPECT_EQ(back.formatCode, "BK");
    ASSERT_EQ(back.CatCount(), 1);
    EXPECT_EQ(back.CatLine(0), doc.CatLine(0));
    ASSERT_EQ(back.LineCount(), doc.LineCount());
    for (int i = 0; i < doc.LineCount(); ++i) {
        EXPECT_EQ(back.Line(i), doc.Line(i)) << i;
        // Entry numbers belong to the packed form alone, so lines read from a file have 0.
        EXPECT_EQ(back.EntryNumber(i), 0);
    }
    EXPECT_EQ(back.cursorColumn, 7);
    EXPECT_EQ(back.titleText, "L-BIB BK NEW007.MRC");

    // The template: library "LOCAL" and number 0 whatever the record's.
    doc.documentNumber = 123;
    ASSERT_EQ(doc.WriteTemplate(), 1);
    RecordDocument fromTemplate;
    ASSERT_EQ(fromTemplate.ReadLocalRecordFile(doc.TemplatePath(), "T.MRC"), 1);
    EXPECT_EQ(fromTemplate.libraryCode, "LOCAL");
    EXPECT_EQ(fromTemplate.documentNumber, 0);
    EXPECT_EQ(fromTemplate.CatCount(), 0);
    EXPECT_TRUE(driver.Unexpected().empty());
}

TEST_F(RecordDocumentTest, ReaderLinesShortEmptyAndDamaged) {
    // The fixed part before the text is eight characters. A line of seven or eight still gives a
    // field with blank text, while "xx" is skipped. The 2000-byte limit leaves out the line end: 8
    // + 1993 = 2001 is refused with CR LF and with LF alone. The zero-byte case passes its length
    // of 13, because a plain literal would end at the zero.
    struct Case {
        const char *name;
        std::string file;
        int lines;          // -1: refused
        std::u16string last; // the last line's text
    } cases[] = {
        {"LF alone, short lines skipped", "FMT   L BK\nxx\n245   L $$aT\n", 1, u"T"},
        {"8 characters: empty field", "FMT   L BK\r\n500   L \r\n", 1, u" "},
        {"7 characters: empty field", "FMT   L BK\r\n500   L\r\n", 1, u" "},
        {"no line end at the end", "245   L $$aLast", 1, u"Last"},
        {"a line of 2001 bytes", "245   L " + std::string(1993, 'x') + "\r\n", -1, u""},
        {"a line of 2001 bytes, LF alone", "245   L " + std::string(1993, 'x') + "\n", -1, u""},
        {"a zero byte", std::string("245   L a\0b\r\n", 13), -1, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = DocFile("CASE.MRC");
        WriteText(path, c.file);
        RecordDocument doc;
        // Each refused case has its fault in the first line, so one message fits them all.
        if (c.lines < 0) driver.ExpectBox("is damaged at line 1", IDOK);
        EXPECT_EQ(doc.OpenLocal("CASE.MRC"), c.lines < 0 ? 0 : 1);
        if (c.lines >= 0) {
            ASSERT_EQ(doc.LineCount(), c.lines);
            EXPECT_EQ(TextOf(doc, c.lines - 1), c.last);
        } else {
            EXPECT_EQ(doc.LineCount(), 0);
            EXPECT_EQ(ReadText(path), c.file); // the damaged file is left as it was
        }
        EXPECT_TRUE(driver.Unexpected().empty());
        EXPECT_TRUE(driver.Unmet().empty());
    }
    // A name that would leave the document folder is refused.
    RecordDocument doc;
    driver.ExpectBox("../registrar.ini cannot be opened", IDOK);
    EXPECT_EQ(doc.OpenLocal("../registrar.ini"), 0);
    driver.ExpectBox("MISSING.MRC cannot be opened", IDOK);
    EXPECT_EQ(doc.OpenLocal("MISSING.MRC"), 0);
    EXPECT_TRUE(driver.Unexpected().empty());
}

// A counter kept in the settings gives the next number and returns to 1 after 999. A name counts
// as taken only when its file exists: NEW001.MRC is given out a second time because no file was
// made for it, and is passed over once the older record is there.
TEST_F(RecordDocumentTest, NewLocalNamesCountAndSkipTakenNames) {
    std::string name;
    ASSERT_EQ(NewLocalName(name), 1); // no key: 1
    EXPECT_EQ(name, "NEW001.MRC");
    ASSERT_EQ(NewLocalName(name), 1);
    EXPECT_EQ(name, "NEW002.MRC");
    ASSERT_EQ(WriteProgramZadIviSetting("Editor", "LocalDocumentNumber", "999"), 1);
    ASSERT_EQ(NewLocalName(name), 1);
    EXPECT_EQ(name, "NEW999.MRC");
    ASSERT_EQ(NewLocalName(name), 1);
    EXPECT_EQ(name, "NEW001.MRC"); // the counter starts again
    ASSERT_EQ(WriteProgramZadIviSetting("Editor", "LocalDocumentNumber", "999"), 1);
    WriteText(DocFile("NEW001.MRC"), "older record\r\n");
    ASSERT_EQ(NewLocalName(name), 1);
    EXPECT_EQ(name, "NEW999.MRC");
    ASSERT_EQ(NewLocalName(name), 1);
    EXPECT_EQ(name, "NEW002.MRC"); // NEW001.MRC is an older record's
    EXPECT_EQ(ReadText(DocFile("NEW001.MRC")), "older record\r\n");
    // Every name taken: the message, no name.
    for (int n = 1; n <= 999; ++n) {
        char file[16];
        std::snprintf(file, sizeof file, "NEW%03d.MRC", n);
        WriteText(DocFile(file), "x");
    }
    driver.ExpectBox("is in use", IDOK);
    // With 999 files present the search has to stop after one round. It answers 0 and empties the
    // name, so the caller is not left with the earlier one.
    EXPECT_EQ(NewLocalName(name), 0);
    EXPECT_EQ(name, "");
    EXPECT_TRUE(driver.Unexpected().empty());
}

TEST_F(RecordDocumentTest, NewBlankLibraryTreeLabelCopyAndClose) {
    RecordDocument doc;
    doc.NewBlank();
    ASSERT_EQ(doc.LineCount(), 1);
    // The two blanks show that a new record is not tidied, since TidyLine would leave one.
    EXPECT_EQ(doc.Line(0), Field("LDR  ", ' ', u"  "));
    EXPECT_EQ(doc.libraryCode, "L-BIB");
    EXPECT_EQ(doc.localFileName, "NEW001.MRC");
    // While the number is 0 the label is the file name alone; with a number it becomes library,
    // number and the file name in brackets, and an unsaved record adds " *".
    EXPECT_EQ(doc.TreeLabel(), "NEW001.MRC");
    doc.documentNumber = 12;
    doc.AddCatLine("CAT   L x");
    EXPECT_EQ(doc.TreeLabel(), "L-BIB 12 (NEW001.MRC)");
    doc.savedFlag = false;
    EXPECT_EQ(doc.TreeLabel(), "L-BIB 12 (NEW001.MRC) *");

    RecordDocument copy;
    // The flag is set to the opposite of the source's, which is the only way to see that the
    // assignment leaves it out.
    copy.savedFlag = true;
    copy = doc;
    EXPECT_EQ(copy.LineCount(), 1);
    EXPECT_EQ(copy.CatCount(), 1);
    EXPECT_EQ(copy.documentNumber, 12);
    EXPECT_TRUE(copy.savedFlag); // not copied

    // The number and the CAT lines belong to the record in its former library, so a change of
    // library drops both. The title's two blanks enclose the format code, which is empty here.
    doc.SetLibrary("L-AUT");
    EXPECT_EQ(doc.documentNumber, 0);
    EXPECT_EQ(doc.CatCount(), 0);
    EXPECT_EQ(doc.titleText, "L-AUT  NEW001.MRC");

    EXPECT_EQ(copy.ConfirmClose(), 0); // saved: nothing asked
    driver.ExpectBox("Record 0 (NEW001.MRC) is not saved", IDCANCEL);
    // 1 means the user cancelled and the record must stay open; 0 lets it close. Answering OK
    // leaves the record in its local file.
    EXPECT_EQ(doc.ConfirmClose(), 1);
    driver.ExpectBox("is not saved", IDOK);
    EXPECT_EQ(doc.ConfirmClose(), 0);
    EXPECT_TRUE(fs::exists(DocFile("NEW001.MRC")));
    EXPECT_TRUE(driver.Unexpected().empty());
}

// ---- The HTML printout ----

TEST_F(RecordDocumentTest, PrintInternalEscapesEveryText) {
    std::string printed;
    HtmlOutputHooks hooks;
    hooks.replacePrintBrowser = [](const std::string &) { return true; };
    // The hook receives the path of the HTML file, not its contents, which is why the test reads
    // the file afterwards.
    hooks.printFile = [&](const std::string &html, bool, int, const std::string &) {
        printed = html;
        return true;
    };
    SetHtmlOutputHooks(hooks);
    // The font setting is free text that ends up in the style sheet. Its leading digits become the
    // size, and of the rest only the letters are kept, so Mono, style and b run together as
    // "Monostyleb" and no tag can be closed or opened.
    ASSERT_EQ(WriteCommonSetting("ListBoxPrintout", "Font", "10Mono\"</style><b>"), 1);
    PrintUtility utility;
    PrintoutParams row;
    row.name = "DocPrint";
    row.method = PRINT_METHOD_PRINT;
    utility.AddPrintoutParams(row);
    ASSERT_EQ(utility.SelectPrintoutParams("DocPrint"), 1);
    SetRecordPrintUtility(&utility);
    RecordDocument doc;
    Sample(doc);
    doc.InsertLine(Field("520  ", 'a', u"  <script>alert(1)</script> & co"), 5);
    doc.InsertLine(More('b', u"second \"q\""), 6);
    EXPECT_EQ(doc.PrintInternal(), 1);
    // The utility and the string captured by the hook are locals, so both registrations are
    // withdrawn before an assertion can end the test.
    SetRecordPrintUtility(nullptr);
    SetHtmlOutputHooks({});
    ASSERT_FALSE(printed.empty());
    const std::string html = ReadText(printed);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("font-family:\"Monostyleb\";font-size:\"10\";"), std::string::npos);
    // A field takes one table row: the tag in the first cell, then its subfields in one cell, each
    // introduced by a bar and its code. The leading blanks of $a are tidied away and the markup
    // characters are escaped.
    EXPECT_NE(html.find("<td>\n520\n</td>\n<td>\n|a &lt;script&gt;alert(1)&lt;/script&gt; &amp; co"
                        " |b second &quot;q&quot;\n</td>"),
              std::string::npos);
    EXPECT_NE(html.find("<td>\n24510\n</td>"), std::string::npos);
    EXPECT_EQ(html.find("CAT"), std::string::npos);
    if (HaveTool("tidy")) {
        int status = -1;
        const std::string log = dir.File("tidy.log");
        RunTool("tidy -errors -quiet -f " + Quoted(log) + " " + Quoted(printed), "", &status);
        EXPECT_LT(status, 2) << ReadText(log); // 0 clean, 1 warnings only
    }
}

// ---- Field expansion ----

TEST_F(RecordDocumentTest, ExpandFieldAddsTheMissingSubfields) {
    const std::string tab = dir.File("data") + "/registrar/libs/L-BIB/tab/";
    fs::create_directories(tab);
    // The table is looked up by library. "#" accepts any indicator and "XX" any format, so "650
    // ##" applies to the field "650 0" in format BK, while the MU entry does not. The "!" line and
    // the line "short" are not entries, so the count below is 2.
    WriteText(tab + "marc_exp.dat", "! tag ind fmt codes\n"
                                    "650 #0 MU xy\n"
                                    "650 ## XX ab\n"
                                    "short\n");
    struct Case {
        const char *name;
        std::vector<std::u16string> field;
        std::string format;
        int testOnly, answer;
        std::vector<std::u16string> want;
    } cases[] = {
        {"both added in order", {Field("650 0", 'c', u"x")}, "BK", 0, 1,
         {Field("650 0", 'c', u"x"), More('a', u" "), More('b', u" ")}},
        {"only the missing one", {Field("650 0", 'a', u"x")}, "BK", 0, 1,
         {Field("650 0", 'a', u"x"), More('b', u" ")}},
        {"the blank first line takes the code", {Field("650 0", ' ', u" ")}, "BK", 0, 1,
         {Field("650 0", 'a', u""), More('b', u" ")}},
        {"the format's own entry first", {Field("650 0", 'a', u"x")}, "MU", 0, 1,
         {Field("650 0", 'a', u"x"), More('x', u" "), More('y', u" ")}},
        {"test only leaves it", {Field("650 0", 'c', u"x")}, "BK", 1, 1, {Field("650 0", 'c', u"x")}},
        {"no entry", {Field("651 0", 'c', u"x")}, "BK", 0, 0, {Field("651 0", 'c', u"x")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordDocument doc;
        doc.libraryCode = "L-BIB";
        doc.formatCode = c.format;
        doc.InsertLine(Field("LDR  ", ' ', u"x"), 0);
        for (const std::u16string &l : c.field) doc.InsertLine(l, doc.LineCount());
        // The field after the expanded one shows that new lines go in before the next tag and not
        // at the end of the record.
        doc.InsertLine(Field("999  ", 'a', u"after"), doc.LineCount());
        // ExpandField is given no line number; it works on the field the cursor is in.
        doc.cursorLine = 1;
        FieldExpansionTable table;
        EXPECT_EQ(table.ExpandField(doc, c.testOnly), c.answer);
        EXPECT_EQ(table.Count(), 2u);
        // The two extra lines are the LDR before the field and the 999 after it.
        ASSERT_EQ(doc.LineCount(), int(c.want.size()) + 2);
        for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(doc.Line(int(i) + 1), c.want[i]) << i;
        EXPECT_EQ(doc.Line(doc.LineCount() - 1), Field("999  ", 'a', u"after"));
    }
    // A library without the file: nothing applies.
    RecordDocument doc;
    doc.libraryCode = "L-AUT";
    doc.InsertLine(Field("650 0", 'c', u"x"), 0);
    FieldExpansionTable table;
    EXPECT_EQ(table.ExpandField(doc, 0), 0);
}

} // namespace
