// The sequential format: records read by their line numbers with the look-ahead line, built
// into records, written (golden file) and read back unchanged.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/interchange/conversion/tests/cnv_support.h"
#include "server/interchange/formats/asf.h"
#include "server/interchange/formats/tests/format_support.h"
#include "server/records/rec.h"
#include "server/records/tests/demo_lib.h"

using cnvtest::dump;

namespace {

// Tests the sequential format in three steps: raw lines are read into record texts, texts are
// built into records, and records are written, compared with a stored file and read back. readAll
// puts content into a file and collects each result with its text, and the last test feeds it what
// the converter wrote. In the expected texts 0x1E is shown as a line feed, so it has to be changed
// back before a text goes to ASF_CnvToRec.
std::string lines(std::string text) {
    for (char &c : text)
        if (c == 0x1E) c = '\n';
    return text;
}

// A dump as the format's indicator columns give it back: a blank second indicator is none, and
// so are two blank ones.
std::string blankIndicatorsDropped(const std::string &dump) {
    // "245/  =" becomes "245=" and "245/1 =" becomes "245/1=", while "245/ 0=" stays, because
    // there the blank is the first indicator.
    std::string out;
    size_t at = 0;
    while (at < dump.size()) {
        // Every line of the dump must end with a line feed: otherwise e is npos, e + 1 wraps to 0
        // and the loop starts over.
        size_t e = dump.find('\n', at);
        std::string line = dump.substr(at, e - at);
        if (line.compare(3, 4, "/  =") == 0) line.erase(3, 3);
        else if (line.size() > 6 && line[3] == '/' && line[5] == ' ' && line[6] == '=') line.erase(5, 1);
        out += line + "\n";
        at = e + 1;
    }
    return out;
}

class Sequential : public demolib::DemoLib {
protected:
    void TearDown() override {
        // Both members start zeroed, so freeing them also works after a test that did not fill
        // them.
        REC_Free(&rec_);
        MEM_DataFree(&out_);
        DemoLib::TearDown();
    }
    std::vector<std::pair<int, std::string>> readAll(const std::string &content) {
        std::string path = dir_ + "/in.asf";
        std::ofstream(path, std::ios::binary) << content;
        BioFile f;
        BIO_Init(&f);
        EXPECT_EQ(BIO_Open(&f, path.c_str(), 'I', 'B'), 0);
        EXPECT_EQ(ASF_Init(5), 5);
        std::vector<char> text(ASF_MAX_TEXT + 1);
        std::vector<std::pair<int, std::string>> out;
        // Only a positive result ends the loop. A record that is too long is noted as -1 and
        // reading goes on, which the 50,000-byte case needs to see the end of input after it. The
        // limit of 100 calls stops a reader that does not come to an end.
        for (int i = 0; i < 100; ++i) {
            int rc = ASF_Read(&f, text.data(), nullptr);
            out.emplace_back(rc, lines(text.data()));
            if (rc > 0) break;
        }
        BIO_Close(&f);
        return out;
    }
    Record rec_{};
    DataBuffer out_{};
};

// The first line is 23 bytes long with its line feed; the case with empty lines splits kA at that
// place.
const std::string kA = "000000001 245 0 L $$aA\n000000001 500   L Note\n000000001 700   L $$aX\n";
const std::string kB = "000000002 245 0 L $$aB\n000000002 650 0 L $$aS\n000000002 700   L $$aY\n";

// In the case of too many bytes each line of about 30,000 fits by itself; only the two together
// pass the limit.
TEST_F(Sequential, Reading) {
    struct Case {
        const char *name;
        std::string content;
        std::vector<std::pair<int, std::string>> expected;
    } cases[] = {
        // The first line of the second record is read once, as the look-ahead line.
        {"two records of three lines", kA + kB, {{0, kA}, {0, kB}, {1, ""}}},
        {"a record of one line is a record",
         "000000001 245 0 L $$aA\n" + kB, {{0, "000000001 245 0 L $$aA\n"}, {0, kB}, {1, ""}}},
        {"empty lines are passed over", "\n" + kA.substr(0, 23) + "\n\n" + kA.substr(23) + "\n",
         {{0, kA}, {1, ""}}},
        {"empty input", "", {{1, ""}}},
        {"more than 50,000 bytes",
         "000000001 500   L " + std::string(30000, 'x') + "\n000000001 500   L " +
             std::string(30000, 'y') + "\n",
         {{-1, ""}, {1, ""}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readAll(c.content), c.expected) << c.name;
}

TEST_F(Sequential, BuildingRecords) {
    // The literals are split after \x1e because a hex escape takes in all hex digits that follow,
    // and the next line starts with zeros.
    std::string text = "000000042 24510 L $$aTitle  $$cBy\x1e" "000000042 245 0 L $$aSecond\x1e"
                       "000000042 2451  L $$aFirst only\x1e" "000000042 008   L 850101s  \x1e";
    struct Case {
        const char *flags;
        uint32_t id;
    } cases[] = {{nullptr, 42}, {"I", 0}, {"XI", 42}};
    // One record serves all rounds, so the conversion has to empty it: fields would pile up
    // otherwise, and the id 42 of the first round would show in the second. "XI" still sets the
    // id, as only a leading "I" skips it.
    for (const Case &c : cases) {
        ASSERT_EQ(ASF_CnvToRec(text.c_str(), &rec_, c.flags), 0);
        EXPECT_EQ(rec_.id, c.id) << (c.flags ? c.flags : "");
        // Trailing blanks of values stay.
        EXPECT_EQ(dump(&rec_), "008=850101s  \n245/10=$aTitle  $cBy\n245/ 0=$aSecond\n"
                               "245/1=$aFirst only\n");
    }
}

TEST_F(Sequential, WritingAndReadingBack) {
    Record *r = record(1, 42,
                       {{"LDR", "00000nam a2200000 a 4500"},
                        {"008", "850101s2021  "},
                        {"245/10$a", "Die Bibliothek "},
                        {"245/10$c", "Anna M\xC3\xBCller"},
                        {"245/10$L", "ger"},
                        {"650/_0$a", "Libraries"},
                        {"+650/_0$a", "Reading"}},
                       false);
    ASSERT_EQ(ASF_CnvFromRec(&out_, r), 0);
    std::string path = dir_ + "/out.asf";
    BioFile f;
    BIO_Init(&f);
    ASSERT_EQ(BIO_Open(&f, path.c_str(), 'O', 'B'), 0);
    EXPECT_EQ(ASF_Write(&f, out_.data, nullptr), 1);
    // A record without fields gives an empty text and writes nothing, so the stored file has to
    // match the first record alone.
    Record *none = record(1, 43, {}, false);
    ASSERT_EQ(ASF_CnvFromRec(&out_, none), 0);
    EXPECT_EQ(out_.length, 0u);
    EXPECT_EQ(ASF_Write(&f, out_.data, nullptr), 0);
    BIO_Close(&f);
    EXPECT_EQ(fmttest::readFile(path), fmttest::readFile(fmttest::data("demo.asf")));
    // Every field and subfield comes back, the id from the record number; the sample's records
    // too, one file after the other.
    std::vector<Record *> records = {r};
    for (Record *s : fmttest::sampleRecords(records_))
        records.push_back(s);
    std::string all;
    uint32_t id = 0;
    for (Record *s : records) {
        // The reader separates records by their number, so neighbours need different ids; the
        // first record changes from 42 to 1 here.
        s->id = ++id;
        ASSERT_EQ(ASF_CnvFromRec(&out_, s), 0);
        all += lines(std::string(out_.data, out_.length));
    }
    auto read = readAll(all);
    // One entry more than the records, for the end of the input.
    ASSERT_EQ(read.size(), records.size() + 1);
    for (size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(read[i].first, 0);
        std::string text = read[i].second;
        for (char &c : text)
            if (c == '\n') c = 0x1E;
        ASSERT_EQ(ASF_CnvToRec(text.c_str(), &rec_, nullptr), 0);
        EXPECT_EQ(rec_.id, records[i]->id);
        EXPECT_EQ(dump(&rec_), blankIndicatorsDropped(fmttest::cutAtControlBytes(dump(records[i])))) << i;
    }
}

} // namespace
