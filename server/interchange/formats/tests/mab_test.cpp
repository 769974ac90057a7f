// MAB records: MAB2 text and MAB-I read from files, built into records and written back
// (golden files, round trips, Catmandu's MAB2 importer reading what we write), and the
// completion of MAB records on import and export.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server/foundation/bio.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/interchange/conversion/tests/cnv_support.h"
#include "server/interchange/formats/mab.h"
#include "server/interchange/formats/tests/format_support.h"
#include "server/records/rec.h"
#include "server/records/tests/demo_lib.h"

using cnvtest::dump;
using fmttest::readFile;

namespace {

// A leader of 24 characters. MAB2_CnvToRec answers with its last one, here "h". The writers
// replace the first five digits, so tests that compare written records mask them with leaderTail.
const std::string kLeaderH = "00000nM2.01200024      h";

// Text with line feeds for 0x1E.
std::string lines(std::string text) {
    // The readers give back fields ended by 0x1E. With line feeds in their place the expected
    // values can be typed as plain lines.
    for (char &c : text)
        if (c == 0x1E) c = '\n';
    return text;
}
std::string marks(std::string text) {
    // Undoes lines() before a converter gets the text, since the converters look for 0x1E at the
    // end of a field. The old bytes come back exactly as long as no field held a line feed of its
    // own.
    for (char &c : text)
        if (c == '\n') c = 0x1E;
    return text;
}

// rec_ takes what the converters build from bytes, out_ what they make of a record. Later calls in
// the same test overwrite both, so a result has to be compared or written before the next
// conversion.
class Mab : public demolib::DemoLib {
protected:
    void TearDown() override {
        // Both members start zeroed, so this also runs after tests that never filled them. They
        // are released before the base class takes down its library.
        REC_Free(&rec_);
        MEM_DataFree(&out_);
        DemoLib::TearDown();
    }
    // Writes the bytes to a file and calls read on it until the code is above 0, the end of the
    // input. Each call adds its code and text, the last one included, so a full list closes with
    // {1, ""}. A negative code does not stop the loop, because what can still be read after a
    // refused record is part of the test.
    template <typename Read>
    std::vector<std::pair<int, std::string>> readAll(const std::string &bytes, Read read,
                                                     size_t room) {
        std::string path = dir_ + "/in.mab";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before BIO_Open reads it.
        std::ofstream(path, std::ios::binary) << bytes;
        BioFile f;
        BIO_Init(&f);
        EXPECT_EQ(BIO_Open(&f, path.c_str(), 'I', 'B'), 0);
        std::vector<char> text(room + 1);
        std::vector<std::pair<int, std::string>> out;
        // The bound stops a reader that never reports the end. The inputs here need three calls at
        // most.
        for (int i = 0; i < 10; ++i) {
            int rc = read(&f, text.data());
            // The buffer is taken as a C string, so a refused read must leave an empty one to
            // match the "" expected of it.
            out.emplace_back(rc, lines(text.data()));
            if (rc > 0) break;
        }
        BIO_Close(&f);
        return out;
    }
    std::vector<std::pair<int, std::string>> readText(const std::string &bytes) {
        // The lambda supplies the third argument, so that MAB2_Read fits the call with two
        // arguments in readAll. MABI_Read fits as it is.
        return readAll(bytes, [](BioFile *f, char *t) { return MAB2_Read(f, t, nullptr); },
                       MAB2_MAX_TEXT);
    }
    std::vector<std::pair<int, std::string>> readTape(const std::string &bytes) {
        return readAll(bytes, MABI_Read, MABI_MAX_RECORD);
    }
    // The demo's MAB records: a head record, a superior and a subordinate record of a
    // multi-part work.
    std::vector<Record *> demo() {
        // The first leader is stored with "-" in its empty positions, the other two with blanks,
        // so the golden files cover both spellings. A call builds new records.
        return {
            record(1, 1001,
                   {{"LDR", "00000nM2.01200024------h"},
                    {"001", "1001"},
                    {"100/b", "M\xC3\xBCller, Anna"},
                    {"331", "Geschichte der Bibliotheken"},
                    {"425/a", "2021"},
                    {"700$a", "Bibliothekswesen"},
                    {"+700$a", "Geschichte"},
                    {"700$L", "ger"}},
                   false),
            record(1, 1002,
                   {{"LDR", "00000nM2.01200024      y"},
                    {"001", "1002"},
                    {"089", "Bd. 1"},
                    {"090", "1"},
                    {"331", "Die Antike"},
                    {"902$s", "Alexandria"},
                    {"902$9", "(DE-588)4001307-3"}},
                   false),
            record(1, 1003,
                   {{"LDR", "00000nM2.01200024      u"},
                    {"001", "1003"},
                    {"089", "Teil 2"},
                    {"090", "2"},
                    {"331", "Pergamon, Rom und \"die\" anderen"},
                    {"700$a", "Antike"}},
                   false),
        };
    }
    Record rec_{};
    DataBuffer out_{};
};

// ---- MAB2 text ----

TEST_F(Mab, TextReading) {
    // The text ends with the line feed of its last field. A further "\n" in a case makes the empty
    // line that ends a record; the end of the file does so as well, as the cases closing with this
    // text alone show.
    const std::string one = "### " + kLeaderH + "\n100 M\xC3\xBCller\n331 Titel\n";
    // A line continues the field before it unless it starts with a tag. In the continuation case
    // "und Fortsetzung" has no tag and "12" is too short for one, so both join field 100 as
    // "Anfang und Fortsetzung 12", while "331 T" opens a new field.
    struct Case {
        const char *name;
        std::string content;
        std::vector<std::pair<int, std::string>> expected;
    } cases[] = {
        {"two records", one + "\n" + one + "\n", {{0, one}, {0, one}, {1, ""}}},
        {"carriage returns before the line feeds",
         "### " + kLeaderH + "\r\n100 A\r\n\r\n### " + kLeaderH + "\r\n",
         {{0, "### " + kLeaderH + "\n100 A\n"}, {0, "### " + kLeaderH + "\n"}, {1, ""}}},
        {"continuation lines joined with a blank",
         "### " + kLeaderH + "\n100 Anfang\nund Fortsetzung\n12\n331 T\n\n",
         {{0, "### " + kLeaderH + "\n100 Anfang und Fortsetzung 12\n331 T\n"}, {1, ""}}},
        {"lines before the first leader line are passed over", "100 x\n\n331 y\n" + one,
         {{0, one}, {1, ""}}},
        {"no leader line at all", "100 x\n331 y\n\n", {{1, ""}}},
        {"empty input", "", {{1, ""}}},
        // The record that does not fit is refused; the next read starts at the next leader.
        {"a record above 50,000 bytes",
         "### " + kLeaderH + "\n100 " + std::string(30000, 'x') + "\n331 " +
             std::string(30000, 'y') + "\n\n" + one,
         {{-1, ""}, {0, one}, {1, ""}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readText(c.content), c.expected) << c.name;
}

// The letter tags of the layout stay fields through MAB2 text: FMT, GT0 and CAT are written
// and read back as lines of their own (not continuations), IDN is read as the id. Other
// lines beginning with letters still continue the line before them.
TEST_F(Mab, LetterTagsSurviveARoundTrip) {
    Record *r = record(1, 0,
                       {{"LDR", kLeaderH.c_str()},
                        {"FMT", "MH"},
                        {"GT0$L", "000000012"},
                        {"GT0$a", "Gesamttitel"},
                        {"CAT$a", "KORV"},
                        {"CAT$b", "20260301"},
                        {"331", "Band 2"}},
                       false);
    // The sequence number 1 goes into the first five positions of the leader, so 00000 is written
    // as 00001. That is why both dumps are masked before they are compared.
    ASSERT_EQ(MAB2_CnvFromRec(&out_, r, 1), 0);
    std::string path = dir_ + "/letters.mab";
    BioFile f;
    BIO_Init(&f);
    ASSERT_EQ(BIO_Open(&f, path.c_str(), 'O', 'B'), 0);
    MAB2_Write(&f, out_.data, nullptr);
    BIO_Close(&f);
    auto text = readText(readFile(path));
    ASSERT_EQ(text[0].first, 0);
    ASSERT_EQ(MAB2_CnvToRec(marks(text[0].second).c_str(), &rec_), 'h');
    EXPECT_EQ(fmttest::leaderTail(dump(&rec_)), fmttest::leaderTail(dump(r)));

    // Three known letters alone do not open a field; what follows them decides. "FMT MH" and
    // "GT0b" before a 0x1F are fields, but in "CATALOG" and "FMTX" another letter follows, so they
    // stay text of 331.
    struct Case {
        const char *name;
        std::string lines;
        uint32_t id;
        const char *fields;
    } cases[] = {
        {"IDN after a field gives the id", "331 T\nIDN 000000077\n", 77, "331=T\n"},
        {"FMT with data", "331 T\nFMT MH\n", 0, "331=T\nFMT=MH\n"},
        {"GT0 with an indicator and subfields", "331 T\nGT0b\x1fL000000012\n", 0,
         "331=T\nGT0/b=$L000000012\n"},
        {"a text beginning with letters continues", "331 Anfang\nCATALOG und mehr\n", 0,
         "331=Anfang CATALOG und mehr\n"},
        {"a letter tag without blank continues", "331 Anfang\nFMTX\n", 0, "331=Anfang FMTX\n"},
    };
    for (const Case &c : cases) {
        // The leader line is needed because the reader passes over whatever comes before the first
        // one.
        auto read = readText("### " + kLeaderH + "\n" + c.lines + "\n");
        ASSERT_EQ(read[0].first, 0) << c.name;
        // The same record is filled again in each turn. The second case expects id 0 after the
        // first gave 77, so the converter has to reset the id as well as the fields.
        MAB2_CnvToRec(marks(read[0].second).c_str(), &rec_);
        EXPECT_EQ(rec_.id, c.id) << c.name;
        std::string got = dump(&rec_);
        // The dump shows the leader after the fields, so cutting at "LDR=" leaves just the fields
        // to compare.
        EXPECT_EQ(got.substr(0, got.find("LDR=")), c.fields) << c.name;
    }
}

TEST_F(Mab, TextBuildingRecords) {
    // The fourth character of a line is the indicator: "100b" before the name gives 100/b, and the
    // blank in "700 " gives none. The kind is the last letter of the leader, or 0 without a
    // leader. Blanks at the end of the data are kept.
    struct Case {
        const char *name;
        std::string text;
        int kind;
        uint32_t id;
        const char *fields;
    } cases[] = {
        {"leader, indicator, subfields",
         "### " + kLeaderH + "\n100b" + "M\xC3\xBCller\n700 \x1f" "aEins\x1f" "bZwei\n", 'h', 0,
         "100/b=M\xC3\xBCller\n700=$aEins$bZwei\nLDR=00000nM2.01200024      h\n"},
        {"no leader line: kind 0", "331 Titel  \n", 0, 0, "331=Titel  \n"},
        {"IDN gives the id", "IDN 000001234\n331 T\n", 0, 1234, "331=T\n"},
        {"occurrences of equal tags", "700 a\n700 b\n", 0, 0, "700=a\n700=b\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MAB2_CnvToRec(marks(c.text).c_str(), &rec_), c.kind) << c.name;
        EXPECT_EQ(rec_.id, c.id) << c.name;
        EXPECT_EQ(dump(&rec_), c.fields) << c.name;
    }
    // A record that does not fit is reported, not taken for a whole one.
    REC_Free(&rec_);
    // Room for 64 bytes cannot hold the 200 of field 331. The storage used by the cases above is
    // freed first, since REC_Init sets the record up anew.
    REC_Init(&rec_, 64, REC_EXTERNAL);
    // A negative result cannot be mistaken for a kind, which is 0 or a letter.
    EXPECT_LT(MAB2_CnvToRec(marks("331 " + std::string(200, 'x') + "\n").c_str(), &rec_), 0);
}

TEST_F(Mab, TextWriting) {
    auto records = demo();
    std::string path = dir_ + "/demo.mab";
    BioFile f;
    BIO_Init(&f);
    ASSERT_EQ(BIO_Open(&f, path.c_str(), 'O', 'B'), 0);
    long sequence = 0;
    for (Record *r : records) {
        // Counting up before the call numbers the three records 1, 2 and 3.
        ASSERT_EQ(MAB2_CnvFromRec(&out_, r, ++sequence), 0);
        EXPECT_EQ(MAB2_Write(&f, out_.data, nullptr), 1);
    }
    // The file is closed before it is read back, so that everything written is in it.
    BIO_Close(&f);
    // The third record's leader begins 00003; "-" are written as blanks; "L" is written.
    std::string file = readFile(path);
    EXPECT_EQ(file, readFile(fmttest::data("demo.mab2")));
    EXPECT_NE(file.find("### 00003nM2.01200024      u\n"), std::string::npos);
    // A record without fields writes nothing.
    Record *none = record(1, 9, {}, false);
    ASSERT_EQ(MAB2_CnvFromRec(&out_, none, 4), 0);
    EXPECT_EQ(out_.length, 0u);
    EXPECT_EQ(MAB2_Write(&f, out_.data, nullptr), 0);
}

// ---- MAB-I ----

TEST_F(Mab, TapeReading) {
    // The length counts the 24 bytes of the leader and the closing 0x1D, which makes 25. The line
    // feed between records is not counted.
    const std::string only = "00025nM2.01200024      h\x1d";
    // 24 bytes of leader, 10 for "331 Titel" with its 0x1E, 6 for "100 A" with its own, and the
    // 0x1D make 41.
    const std::string two = "00041nM2.01200024      u331 Titel\x1e" "100 A\x1e\x1d";
    // A refused record does not end the reading. After the five bytes "0030x" the next call still
    // finds the whole record behind them. The last case claims 25 bytes and holds 20, so it is
    // refused before the end is reported.
    struct Case {
        const char *name;
        std::string bytes;
        std::vector<std::pair<int, std::string>> expected;
    } cases[] = {
        {"the line feeds between records", only + "\n" + two + "\n",
         {{0, only}, {0, lines(two)}, {1, ""}}},
        {"empty input", "", {{1, ""}}},
        {"a length that is not all digits", "0030x" + only, {{-1, ""}, {0, only}, {1, ""}}},
        {"a length shorter than a leader", "00020nM2.01200024      h", {{-1, ""}, {-1, ""}, {1, ""}}},
        {"cut off by the end", only.substr(0, 20), {{-1, ""}, {1, ""}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readTape(c.bytes), c.expected) << c.name;
}

TEST_F(Mab, TapeBuildingAndWriting) {
    // The literals are split after "\x1f" because a hex escape takes in all hex digits that
    // follow: written in one piece, the code "a" would become part of the escape.
    std::string bytes = "00069nM2.01200024      u331 Titel\x1e" "100b\x1f" "aM\xC3\xBCller\x1f" "Lger\x1e"
                        "IDN 000000042\x1e\x1d";
    ASSERT_EQ(MABI_CnvToRec(bytes.c_str(), &rec_, nullptr), 'u');
    // IDN turns into the id of the record and leaves no field behind, so the dump below does not
    // show it. The dump also has 100 before 331, although 331 was read first.
    EXPECT_EQ(rec_.id, 42u);
    // The subfields in the order read: the demo's titles keep it (SUBSORT=N).
    EXPECT_EQ(dump(&rec_), "100/b=$aM\xC3\xBCller$Lger\n331=Titel\nLDR=00069nM2.01200024      u\n");
    // Ten bytes that claim to be 30.
    EXPECT_EQ(MABI_CnvToRec("00030nM2.0", &rec_, nullptr), MABI_DAMAGED);
    // A record with only its leader: 24 bytes, 0x1D and the line feed, length 00025.
    Record *leaderOnly = record(1, 5, {{"LDR", "99999nM2.01200024------h"}}, false);
    // The stored 99999 is ignored: the writer works out the length itself, 24 + 1 = 25. The buffer
    // ends at the 0x1D, and MABI_Write adds the line feed.
    ASSERT_EQ(MABI_CnvFromRec(&out_, leaderOnly, nullptr), 0);
    EXPECT_EQ(std::string(out_.data, out_.length), "00025nM2.01200024      h\x1d");
    // Golden file of the demo records ("L" written, "-" as blanks).
    std::string path = dir_ + "/demo.mabi";
    BioFile f;
    BIO_Init(&f);
    ASSERT_EQ(BIO_Open(&f, path.c_str(), 'O', 'B'), 0);
    for (Record *r : demo()) {
        ASSERT_EQ(MABI_CnvFromRec(&out_, r, nullptr), 0);
        EXPECT_EQ(MABI_Write(&f, &out_), 1);
    }
    Record *none = record(1, 6, {}, false);
    ASSERT_EQ(MABI_CnvFromRec(&out_, none, nullptr), 0);
    EXPECT_EQ(MABI_Write(&f, &out_), 0);
    BIO_Close(&f);
    // The comparison covers the whole file, so it also shows that the record without fields added
    // no byte.
    EXPECT_EQ(readFile(path), readFile(fmttest::data("demo.mabi")));
}

// Both formats read back what they wrote: every field and subfield, the leader but for its
// first five positions (the sequence number or the length).
TEST_F(Mab, RoundTrips) {
    std::vector<Record *> records = demo();
    // Without the package this adds nothing and the demo records are tested alone. The owner is a
    // deque, whose growth at the end leaves pointers to its earlier records valid.
    for (Record *r : fmttest::sampleRecords(records_))
        records.push_back(r);
    // Fields of the MARC sample have two indicators and MAB keeps the first: 245/10 is expected
    // back as 245/1, and a field with a blank first indicator comes back with none.
    for (Record *r : records) {
        // Plain data ends at its first control byte in both formats.
        std::string want = fmttest::withoutSecondIndicator(
            fmttest::leaderTail(fmttest::cutAtControlBytes(dump(r))));
        ASSERT_EQ(MAB2_CnvFromRec(&out_, r, 7), 0);
        std::string path = dir_ + "/trip.mab";
        BioFile f;
        BIO_Init(&f);
        ASSERT_EQ(BIO_Open(&f, path.c_str(), 'O', 'B'), 0);
        MAB2_Write(&f, out_.data, nullptr);
        ASSERT_EQ(MABI_CnvFromRec(&out_, r, nullptr), 0);
        MABI_Write(&f, &out_);
        BIO_Close(&f);
        std::string file = readFile(path);
        // Both forms go into one file. The text record comes first and ends with an empty line, so
        // the tape record starts right after the first pair of line feeds.
        size_t split = file.find("\n\n") + 2;
        auto text = readText(file.substr(0, split));
        ASSERT_EQ(text[0].first, 0);
        MAB2_CnvToRec(marks(text[0].second).c_str(), &rec_);
        EXPECT_EQ(fmttest::leaderTail(dump(&rec_)), want);
        auto tape = readTape(file.substr(split));
        ASSERT_EQ(tape[0].first, 0);
        // The sample's leaders need not end in a MAB letter, so any result that is not negative
        // will do.
        ASSERT_GE(MABI_CnvToRec(marks(tape[0].second).c_str(), &rec_, nullptr), 0);
        EXPECT_EQ(fmttest::leaderTail(dump(&rec_)), want);
    }
}

// Catmandu's MAB2 importer reads our files as its diskette form (MAB2 text) and its tape form
// (MAB-I, one record a line).
TEST_F(Mab, CatmanduReadsOurFiles) {
    // Perl fails here when the module cannot be loaded, and the test is then skipped.
    if (std::system("perl -MCatmandu::Importer::MAB2 -e 1 2>/dev/null") != 0)
        GTEST_SKIP() << "libcatmandu-mab2-perl missing";
    std::string disk = dir_ + "/ours.mab2", tape = dir_ + "/ours.mabi";
    std::string expected;
    BioFile f, t;
    BIO_Init(&f);
    BIO_Init(&t);
    ASSERT_EQ(BIO_Open(&f, disk.c_str(), 'O', 'B'), 0);
    ASSERT_EQ(BIO_Open(&t, tape.c_str(), 'O', 'B'), 0);
    long sequence = 0;
    for (Record *r : demo()) {
        ASSERT_EQ(MAB2_CnvFromRec(&out_, r, ++sequence), 0);
        MAB2_Write(&f, out_.data, nullptr);
        ASSERT_EQ(MABI_CnvFromRec(&out_, r, nullptr), 0);
        MABI_Write(&t, &out_);
        // The expected lines come from the record itself, not from the bytes written. One text
        // serves both files because the first five positions of the leader, where they differ, are
        // masked.
        expected += fmttest::catmanduLines(r);
    }
    BIO_Close(&f);
    BIO_Close(&t);
    for (auto [path, type] : {std::pair{disk, "Disk"}, std::pair{tape, "RAW"}}) {
        // Messages go to a file of their own, so that they cannot mix with the records and can be
        // checked to be empty.
        std::string errors = dir_ + "/errors.txt";
        std::string shown = fmttest::run("perl " + fmttest::data("mab_catmandu.pl") + " " + path +
                                         " " + type + " 2>" + errors);
        // The leader as Catmandu gives it: the sequence number or the length first.
        std::istringstream in(shown);
        std::string normal;
        // "LDR||_=" takes 7 characters, so positions 7 to 11 hold the sequence number or the
        // length. They are masked just as catmanduLines masks them.
        for (std::string line; std::getline(in, line);)
            normal += (line.rfind("LDR", 0) == 0 ? line.substr(0, 7) + "#####" + line.substr(12)
                                                 : line) + "\n";
        EXPECT_EQ(normal, expected) << type;
        EXPECT_EQ(readFile(errors), "") << type;
    }
}

// ---- Completion ----

time_t fixedDay() { return 1780000000; } // 2026-05-28

TEST_F(Mab, InsertIdnAndDate) {
    DAT_SetClock(fixedDay);
    Record *r = record(1, 5, {{"027", "given"}, {"331", "T"}}, false);
    ASSERT_EQ(MAB_InsertIdn(r, 42, "027"), 0);
    ASSERT_EQ(MAB_InsertDate(r, "004"), 0);
    DAT_SetClock(nullptr);
    char day[16];
    time_t t = fixedDay();
    // The expected day is worked out in local time. The fixed clock stands at 20:26:40 UTC, so
    // four hours further east it is already the 29th, and a date typed in here would fail there.
    std::strftime(day, sizeof day, "%Y%m%d", std::localtime(&t));
    // The 027 already present stays. The id is added as a second one, filled up with zeros to nine
    // digits.
    EXPECT_EQ(dump(r), std::string("004=") + day + "\n027=given\n027=000000042\n331=T\n");
}

TEST_F(Mab, LeaderAndFormat) {
    Record *r = record(1, 5, {{"LDR", "00000nM2.0120 024    y u"}}, false);
    // Blanks in the leader become "-" before the format is derived from it; its last letter "u"
    // gives MU.
    ASSERT_EQ(MAB_UpdateLdr(r), 0);
    ASSERT_EQ(MAB_InsertFmt(r, nullptr), 0);
    EXPECT_EQ(dump(r), "FMT=MU\nLDR=00000nM2.0120-024----y-u\n");
    Record *none = record(1, 6, {{"331", "T"}}, false);
    // Without a leader both calls succeed and change nothing. A format passed by the caller needs
    // no leader.
    EXPECT_EQ(MAB_UpdateLdr(none), 0);
    EXPECT_EQ(MAB_InsertFmt(none, nullptr), 0);
    EXPECT_EQ(MAB_InsertFmt(none, "MH"), 0);
    EXPECT_EQ(dump(none), "331=T\nFMT=MH\n");
}

TEST_F(Mab, InsertHY) {
    // In the first case $L is the id of h and $a its 331, $b is 089 of u, $c joins 089 and 331 of
    // y with ". ", and $s joins 090 of y and of u with a comma. A missing part takes its separator
    // with it, as in "$cBd. 1" and "$s2", and a head id of 0 leaves out $L.
    struct Case {
        const char *name;
        uint32_t headId;
        std::vector<std::string> y, u;
        const char *gt0;
    } cases[] = {
        {"every part", 1234, {"089 Bd. 1", "090 1", "331 Die Antike"}, {"089 Teil 2", "090 2"},
         "GT0=$L1234$aHaupt$bTeil 2$cBd. 1. Die Antike$s1,2\n"},
        {"head record without id", 0, {"089 Bd. 1"}, {"090 2"}, "GT0=$aHaupt$cBd. 1$s2\n"},
        {"only 331 of y, only 090 of y", 7, {"090 1", "331 Die Antike"}, {},
         "GT0=$L7$aHaupt$cDie Antike$s1\n"},
    };
    for (const Case &c : cases) {
        // These records are local, so the fixture does not free them; the loop at the end of each
        // turn does.
        Record h{}, y{}, u{}, target{};
        cnvtest::build(&h, {"331 Haupt"}, c.headId);
        cnvtest::build(&y, c.y);
        cnvtest::build(&u, c.u);
        cnvtest::build(&target, {});
        EXPECT_EQ(MAB_InsertHY(&target, &u, &h, &y), 0) << c.name;
        EXPECT_EQ(dump(&target), c.gt0) << c.name;
        for (Record *r : {&h, &y, &u, &target})
            REC_Free(r);
    }
    // Inherited fields: a u record with its own 700 keeps it; one without gets all of y's.
    Record h{}, y{}, own{}, bare{}, target{};
    cnvtest::build(&h, {"331 Haupt"}, 1);
    // Inheritance goes by tag, not by single field: the one 700 of the first u record keeps out
    // both of y's, while 540 and 902, which it lacks, are copied with their subfields.
    cnvtest::build(&y, {"540 ISBN", "700 __ $aEins", "700 __ $aZwei", "902 __ $sOrt $9x"});
    cnvtest::build(&own, {"089 Teil 1", "700 __ $aEigen"});
    cnvtest::build(&bare, {"089 Teil 2"});
    cnvtest::build(&target, {});
    ASSERT_EQ(MAB_InsertHY(&target, &own, &h, &y), 0);
    EXPECT_EQ(dump(&own), "089=Teil 1\n540=ISBN\n700=$aEigen\n902=$sOrt$9x\n");
    ASSERT_EQ(MAB_InsertHY(&target, &bare, &h, &y), 0);
    EXPECT_EQ(dump(&bare), "089=Teil 2\n540=ISBN\n700=$aEins\n700=$aZwei\n902=$sOrt$9x\n");
    for (Record *r : {&h, &y, &own, &bare, &target})
        REC_Free(r);
}

} // namespace
