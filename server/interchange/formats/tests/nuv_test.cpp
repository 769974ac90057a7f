// The internal exchange format: reading record texts from files, building records from them,
// the dictionary-driven and generic writers (golden files of demo records) and the way back.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/foundation/trl.h"
#include "server/interchange/conversion/cnv.h"
#include "server/interchange/conversion/tests/cnv_support.h"
#include "server/interchange/formats/nuv.h"
#include "server/records/rec.h"
#include "server/records/tests/demo_lib.h"

using cnvtest::dump;

namespace {

// The golden files are read from the source tree, while what the tests write goes to dir_. The
// trailing slash is needed because file names are appended directly.
const std::string kData = std::string(KV_SOURCE_DIR) + "/server/interchange/formats/tests/data/";

// Binary mode keeps the line ends as they are stored, so two files can be compared byte for byte.
// A file that cannot be opened gives an empty string.
std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Turns field ends into line feeds so that expected texts can be written as ordinary lines.
// convert() makes the opposite replacement.
std::string lines(const std::string &text) {
    std::string out = text;
    for (char &c : out)
        if (c == NUV_FIELD_END) c = '\n';
    return out;
}

// The tests share one record and one text buffer, which successive conversions reuse. A result
// taken from either has to be checked or copied before the next call.
class InternalFormat : public demolib::DemoLib {
protected:
    // Runs for tests that never filled rec_ or text_ too, so both start zeroed. They are released
    // before the base class takes the demo library down.
    void TearDown() override {
        REC_Free(&rec_);
        MEM_DataFree(&text_);
        DemoLib::TearDown();
    }
    // The record of a text written with line feeds for 0x1E.
    int convert(const std::string &text, const char *flags = nullptr) {
        // Works on a copy because the argument is const. Since every line feed is replaced, a test
        // text cannot carry a real line feed as field data.
        std::string t = text;
        for (char &c : t)
            if (c == '\n') c = NUV_FIELD_END;
        return NUV_CnvToRec(t.c_str(), &rec_, flags);
    }
    // Reads every record of a file: the results and the texts with line feeds.
    std::vector<std::pair<int, std::string>> readAll(const std::string &content,
                                                     const char *table = nullptr,
                                                     int decode = 0) {
        std::string path = dir_ + "/in.txt";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before BIO_Open reads it.
        std::ofstream(path, std::ios::binary) << content;
        BioFile f;
        BIO_Init(&f);
        EXPECT_EQ(BIO_Open(&f, path.c_str(), 'I', 'T'), 0);
        std::vector<std::pair<int, std::string>> out;
        // One byte more than the longest text, for the closing NUL. The buffer is read as a string
        // after a nonzero result too, so the reader has to leave it terminated at the end of input
        // and on an error.
        std::vector<char> text(NUV_MAX_TEXT + 1);
        // The bound stops a reader that never reports the end. The result that ends the loop is
        // stored as well, so a file with two records gives three entries, the last being {1, ""}.
        for (int i = 0; i < 10; ++i) {
            int rc = NUV_Read(&f, text.data(), table, decode);
            out.emplace_back(rc, lines(text.data()));
            if (rc != 0) break;
        }
        BIO_Close(&f);
        return out;
    }
    std::string written(bool generic, const char *flags = nullptr) {
        int rc = generic ? NUV_MakeFromRec(&text_, &rec_) : NUV_CnvFromRec(&text_, &rec_, flags);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(text_.data == nullptr ? '\0' : text_.data[text_.length], '\0');
        return std::string(text_.data ? text_.data : "", text_.length);
    }
    Record rec_{};
    DataBuffer text_{};
};

// NUV_Read gives 0 with a text, 1 at the end of input and -1 for a text that is too long. A blank
// line closes a record, and a second one straight after it counts as the end, so the 100 line in
// the third case is not reached. The last case has no blank line: its two lines of 30,001 bytes
// make one record of 60,002 bytes, and no part of it is handed back.
TEST_F(InternalFormat, Reading) {
    struct Case {
        const char *name;
        std::string content;
        std::vector<std::pair<int, std::string>> expected;
    } cases[] = {
        {"two records", "245 0$$aA\n\n100  $$aB\n\n",
         {{0, "245 0$$aA\n"}, {0, "100  $$aB\n"}, {1, ""}}},
        {"last line without a line feed", "245  $$aA\n500  x", {{0, "245  $$aA\n500  x\n"}, {1, ""}}},
        {"an empty record ends the input", "245  $$aA\n\n\n100  $$aB\n", {{0, "245  $$aA\n"}, {1, ""}}},
        {"empty input", "", {{1, ""}}},
        {"more than 50,000 bytes", std::string(30000, 'x') + "\n" + std::string(30000, 'y') + "\n",
         {{-1, ""}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readAll(c.content), c.expected) << c.name;
}

// An input table translates the text; escape decoding turns the marker and three digits into
// the byte of that code first.
TEST_F(InternalFormat, InputTableWithEscapes) {
    ASSERT_EQ(TRL_Open("NUVLATIN", (std::string(KV_SOURCE_DIR) + "/demo/trl/latin1_utf8.trl").c_str()),
              0);
    // The three digits are decimal: 252 is 0xFC, the Latin-1 u umlaut, which the table turns into
    // C3 BC. The raw byte E9 goes through the same table and becomes C3 A9. Decoding has to come
    // first, or the table would see only a backslash and digits.
    auto decoded = readAll("245  $$aM\\252nchen \xe9t\xe9\n\n", "NUVLATIN", 1);
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0], std::make_pair(0, std::string("245  $$aM\xC3\xBCnchen \xC3\xA9t\xC3\xA9\n")));
    // Without decoding, the backslash and the digits are plain ASCII, which the table passes
    // through unchanged.
    auto plain = readAll("245  $$aM\\252nchen\n\n", "NUVLATIN", 0);
    EXPECT_EQ(plain[0], std::make_pair(0, std::string("245  $$aM\\252nchen\n")));
    TRL_Close("NUVLATIN");
}

// In a line the tag takes three columns and the indicators two, so data starts at the sixth. "2451
// $$a" has only a first indicator and is dumped as 245/1, while "ID   2000" is the tag "ID" padded
// with a blank, two blank indicators and the data. The dump lists fields by tag, whatever order
// the lines came in.
TEST_F(InternalFormat, BuildingRecords) {
    struct Case {
        const char *name;
        std::string text;
        const char *flags;
        uint32_t id;
        const char *fields;
    } cases[] = {
        {"only an id line", "IDN  000000042\n", nullptr, 42, ""},
        {"id line read past", "IDN  000000042\n245  $$aA\n", "I", 0, "245=$aA\n"},
        {"flags not beginning with I", "IDN  000000042\n", "SI", 42, ""},
        {"indicator columns",
         "24510$$aBoth\n245 0$$aSecond only\n2451 $$aFirst only\n245  $$aNone\n", nullptr, 0,
         "245/10=$aBoth\n245/ 0=$aSecond only\n245/1=$aFirst only\n245=$aNone\n"},
        {"trailing blanks and $$ in field data", "245  $$aTitle   $$bRest \n500  Note$$cut\n",
         nullptr, 0, "245=$aTitle$bRest\n500=Note\n"},
        {"both markers in one line", "245  \x1f" "aA$$bB\x1f" "cC\n", nullptr, 0,
         "245=$aA$bB$cC\n"},
        {"anything but a marker ends the field", "245  $$aA junk\n", nullptr, 0, "245=$aA junk\n"},
        {"consecutive equal tags are occurrences", "700  $$aOne\n700  $$aTwo\n650  $$aS\n",
         nullptr, 0, "650=$aS\n700=$aOne\n700=$aTwo\n"},
        {"a tag repeated after another tag is a field of its own",
         "500  $$aOne\n504  $$aRefs\n500  $$aTwo\n", nullptr, 0,
         "500=$aOne\n500=$aTwo\n504=$aRefs\n"},
        {"a line beginning with a blank ends the record", "245  $$aA\n 00  x\n500  y\n", nullptr,
         0, "245=$aA\n"},
        {"a line beginning with ! ends the record", "245  $$aA\n!00  x\n", nullptr, 0, "245=$aA\n"},
        {"a two-character tag comes back without its padding blank", "ID   2000\n", nullptr, 0,
         "ID=2000\n"},
    };
    // All cases go into the same rec_ without a reset between them. The second case expects id 0
    // right after the first one set 42, so a conversion must clear what the previous one left.
    for (const Case &c : cases) {
        ASSERT_EQ(convert(c.text, c.flags), 0) << c.name;
        EXPECT_EQ(rec_.id, c.id) << c.name;
        EXPECT_EQ(dump(&rec_), c.fields) << c.name;
    }
    // The record is marked unsorted unless the current file sorts subfields (SUBSORT=Y; the
    // demo's titles keep theirs in the order they come).
    const char kept = COMM.current_file->subsort;
    COMM.current_file->subsort = 'Y';
    // The subfields come as b before a on purpose: only input out of order can show whether the
    // marker follows the file's setting.
    ASSERT_EQ(convert("245  $$bB$$aA\n"), 0);
    EXPECT_NE(rec_.marker, REC_UNORDERED);
    COMM.current_file->subsort = 'N';
    ASSERT_EQ(convert("245  $$bB$$aA\n"), 0);
    EXPECT_EQ(rec_.marker, REC_UNORDERED);
    EXPECT_EQ(dump(&rec_), "245=$bB$aA\n");
    // The setting belongs to the current file in the global COMM, not to the fixture, so it is put
    // back for code that runs later.
    COMM.current_file->subsort = kept;
    // Fields built from data carry the text attribute.
    ASSERT_EQ(convert("24510$$aA\n500  B\n"), 0);
    FieldDesc f, s;
    ASSERT_EQ(REC_GetFirstField(&rec_, &f), 0);
    EXPECT_EQ(f.attr1, 1);
    // The attribute is checked at three places: a field with subfields, a subfield inside it, and
    // a field holding plain data.
    FLD_Init(&s);
    ASSERT_EQ(FLD_GetFirstSubfield(&rec_, &f, &s), 0);
    EXPECT_EQ(s.attr1, 1);
    ASSERT_EQ(REC_GetNextField(&rec_, &f), 0);
    EXPECT_EQ(f.attr1, 1);
}

// A record that does not fit is reported, not taken for a whole one.
TEST_F(InternalFormat, InsertFailureIsReported) {
    // A size of 64 cannot take the 200-byte subfield. The short 500 line follows it so that a
    // converter returning only the result of its last insert would be caught.
    REC_Init(&rec_, 64, REC_EXTERNAL);
    std::string text = "245  $$a" + std::string(200, 'x') + "\n500  short\n";
    EXPECT_LT(convert(text), 0);
}

// The two records hold what the writers treat differently: "L" subfields in 245 and 500, a tag
// missing from the dictionary, a repeated 650 and UTF-8 data. The golden files depend on them, so
// a change here means new golden files too.
class InternalFormatDemo : public InternalFormat {
protected:
    void SetUp() override {
        // The base set-up comes first because record() builds on the demo library.
        InternalFormat::SetUp();
        demo_ = {
            record(1, 1,
                   {{"LDR", "00000nam a2200000 a 4500"},
                    {"001", "kv0000001"},
                    {"008", "230101s2021    gw            000 0 ger d"},
                    {"020$a", "9783161484100"},
                    {"100/1$a", "M\xC3\xBCller, Anna"},
                    {"245/10$a", "Die Bibliothek"},
                    {"245/10$c", "Anna M\xC3\xBCller"},
                    {"245/10$L", "ger"},
                    {"650/_0$a", "Libraries"},
                    {"+650/_0$a", "Reading"},
                    {"999$a", "not in the data dictionary"}},
                   false),
            record(1, 2,
                   {{"LDR", "00000cam a2200000 i 4500"},
                    {"001", "kv0000002"},
                    {"245/00$a", "A second title"},
                    {"300$a", "200 pages"},
                    {"500$a", "A note"},
                    {"500$L", "eng"}},
                   false),
        };
    }
    std::vector<Record *> demo_;
};

// Golden files: what each writer makes of the demo records.
TEST_F(InternalFormatDemo, GoldenFiles) {
    struct Case {
        const char *file;
        bool generic;
        const char *flags;
    } cases[] = {
        {"demo_generic.nuv", true, nullptr}, {"demo_plain.nuv", false, nullptr},
        {"demo_I.nuv", false, "I"},          {"demo_S.nuv", false, "S"},
        {"demo_IS.nuv", false, "IS"},
    };
    // Both records go through the same text_ into one file, so a writer that appended to the
    // buffer instead of replacing its content would repeat the first record in the second.
    for (const Case &c : cases) {
        std::string path = dir_ + "/" + c.file;
        BioFile f;
        BIO_Init(&f);
        ASSERT_EQ(BIO_Open(&f, path.c_str(), 'O', 'B'), 0);
        for (Record *r : demo_) {
            int rc = c.generic ? NUV_MakeFromRec(&text_, r) : NUV_CnvFromRec(&text_, r, c.flags);
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(NUV_Write(&f, text_.data, nullptr), 1);
        }
        // Closed before the comparison, so that output still held in a buffer reaches the file
        // first.
        BIO_Close(&f);
        EXPECT_EQ(readFile(path), readFile(kData + c.file)) << c.file;
    }
}

// Every writer and flag read back gives the record it wrote (the id where an id line is written,
// the "L" subfields where they are kept, the dictionary's tags for the dictionary writer).
TEST_F(InternalFormatDemo, ReadBackUnchanged) {
    struct Case {
        bool generic;
        const char *flags;
        bool keepsId, keepsL, keepsUnknown;
    } cases[] = {
        {true, nullptr, true, true, true}, {false, nullptr, false, false, false},
        {false, "", false, false, false},  {false, "I", true, true, false},
        {false, "S", false, true, false},  {false, "IS", true, true, false},
        {false, "SI", true, true, false},
    };
    for (const Case &c : cases) {
        for (Record *r : demo_) {
            // The comma operator runs the writer before text_ is copied. The copy uses the stored
            // length, not the first NUL.
            std::string text =
                c.generic ? (NUV_MakeFromRec(&text_, r), std::string(text_.data, text_.length))
                          : (NUV_CnvFromRec(&text_, r, c.flags), std::string(text_.data, text_.length));
            // Read without flags, so that an id line is taken into the record when the writer made
            // one.
            ASSERT_EQ(NUV_CnvToRec(text.c_str(), &rec_, nullptr), 0);
            std::string want;
            // The expected dump is derived from the source record by removing, line by line, what
            // the writer under test leaves out.
            std::istringstream in(dump(r));
            for (std::string line; std::getline(in, line);) {
                if (!c.keepsUnknown && line.rfind("999", 0) == 0) continue;
                if (!c.keepsL) {
                    size_t at = line.find("$L");
                    // Five characters are "$L" and a three-letter code: "500=$aA note$Leng"
                    // becomes "500=$aA note". A demo record with a longer code, or with two L
                    // subfields in one field, would need more than this.
                    if (at != std::string::npos) line.erase(at, 5);
                }
                want += line + "\n";
            }
            EXPECT_EQ(dump(&rec_), want) << (c.flags ? c.flags : "(none)") << c.generic;
            EXPECT_EQ(rec_.id, c.keepsId ? r->id : 0u);
        }
    }
}

TEST_F(InternalFormatDemo, WriterEdges) {
    // A field whose data holds 0x1E is written up to that byte.
    Record *r = record(1, 3, {{"500$a", "x"}}, false);
    // The field is described by hand to get the byte 0x1E into its data. The descriptor only
    // points at the string, which must therefore live until the insert is done.
    FieldDesc f;
    FLD_Init(&f);
    std::memcpy(f.tag, "008", 3);
    // The literal is split because "a" is a hexadecimal digit and would otherwise be read as part
    // of the escape. The data is 12 bytes long, of which the writer gives the first 6.
    std::string data = "before\x1e" "after";
    f.data = reinterpret_cast<uint8_t *>(data.data());
    f.length = static_cast<uint16_t>(data.size());
    // Inserted after the 500 field already exists, yet the expected text has 008 first: the insert
    // puts the field in tag order.
    ASSERT_EQ(REC_InsertField(r, &f, nullptr), 0);
    ASSERT_EQ(NUV_MakeFromRec(&text_, r), 0);
    EXPECT_EQ(lines(std::string(text_.data, text_.length)),
              "IDN  000000003\n008  before\n500  $$ax\n");
    // A record without fields: the id line alone, or nothing.
    Record *none = record(1, 4, {}, false);
    ASSERT_EQ(NUV_CnvFromRec(&text_, none, "I"), 0);
    EXPECT_EQ(lines(std::string(text_.data, text_.length)), "IDN  000000004\n");
    ASSERT_EQ(NUV_CnvFromRec(&text_, none, nullptr), 0);
    EXPECT_EQ(text_.length, 0u);
    // The generic writer takes no flags and writes the id line whenever there is an id. With id 0
    // and no fields nothing is left to write.
    none->id = 0;
    ASSERT_EQ(NUV_MakeFromRec(&text_, none), 0);
    EXPECT_EQ(text_.length, 0u);
    // An empty text writes nothing.
    std::string path = dir_ + "/empty.nuv";
    BioFile out;
    BIO_Init(&out);
    ASSERT_EQ(BIO_Open(&out, path.c_str(), 'O', 'B'), 0);
    // The result is 0 here and 1 for a text that was written. Not even the blank line that closes
    // a record may reach the file.
    EXPECT_EQ(NUV_Write(&out, "", nullptr), 0);
    BIO_Close(&out);
    EXPECT_EQ(readFile(path), "");
}

// [Convert] ConvTest holds the last record converted, in the internal format.
class ConversionTestFile : public InternalFormat {
protected:
    // dir_ must already be set when the base class asks for the settings, since the path is built
    // from it.
    std::string settings() const override { return "(Convert)\nConvTest = " + dir_ + "/last.nuv\n"; }
};

TEST_F(ConversionTestFile, HoldsTheLastConvertedRecord) {
    NUV_InstallHooks();
    std::string table = std::string(KV_SOURCE_DIR) +
                        "/server/interchange/conversion/tests/data/field_first.tab";
    Record target{};
    // Two conversions with different titles show that the file is replaced each time. If it were
    // appended to, "First" would still be in it.
    for (const char *title : {"First", "Second"}) {
        ASSERT_EQ(convert(std::string("IDN  000000005\n24510$$a") + title + "\n"), 0);
        ASSERT_EQ(CNV_ARecord(&target, &rec_, table.c_str()), 0);
    }
    // The table turns 245 into 246 and the id is kept. The file is compared raw, so it must hold
    // real line feeds and the closing blank line.
    EXPECT_EQ(readFile(dir_ + "/last.nuv"), "IDN  000000005\n24610$$aSecond\n\n");
    // The hook is global and would stay active for later tests. target is freed here because
    // TearDown knows only rec_ and text_.
    CNV_HOOKS.write_test = nullptr;
    REC_Free(&target);
}

} // namespace
