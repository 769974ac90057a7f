// MARC 21 in ISO 2709: reading records from a byte stream, hostile records refused as damaged,
// the record built from the bytes and the bytes written from a record, checked against
// yaz-marcdump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/conversion/tests/cnv_support.h"
#include "server/interchange/formats/marc.h"
#include "server/interchange/formats/tests/format_support.h"
#include "server/interchange/xml/xmarc.h"
#include "server/records/rec.h"
#include "server/records/tests/demo_lib.h"

using cnvtest::dump;

namespace {

// An ISO 2709 record of the fields ("tag", "data" with \x1F before each code).
std::string iso(const std::string &leader9, const std::vector<std::pair<std::string, std::string>> &fields,
                char indicatorCount = '2') {
    std::string dir, data;
    for (auto &[tag, d] : fields) {
        char e[16];
        std::snprintf(e, sizeof e, "%s%04zu%05zu", tag.c_str(), d.size() + 1, data.size());
        dir += e;
        data += d + "\x1e";
    }
    data += "\x1d";
    size_t base = 24 + dir.size() + 1;
    char head[32];
    std::snprintf(head, sizeof head, "%05zu%s%c2%05zu%s", base + data.size(), leader9.c_str(),
                  indicatorCount, base, " a 4500");
    return std::string(head) + dir + "\x1e" + data;
}

class Marc : public demolib::DemoLib {
protected:
    void TearDown() override {
        REC_Free(&rec_);
        MEM_DataFree(&out_);
        DemoLib::TearDown();
    }
    std::vector<std::pair<int, std::string>> readAll(const std::string &bytes) {
        std::string path = dir_ + "/in.mrc";
        std::ofstream(path, std::ios::binary) << bytes;
        BioFile f;
        BIO_Init(&f);
        EXPECT_EQ(BIO_Open(&f, path.c_str(), 'I', 'B'), 0);
        std::vector<char> text(MARC_MAX_RECORD + 1);
        std::vector<std::pair<int, std::string>> out;
        for (int i = 0; i < 10; ++i) {
            int rc = MARC_Read(&f, text.data());
            out.emplace_back(rc, text.data());
            if (rc != 0) break;
        }
        BIO_Close(&f);
        return out;
    }
    Record rec_{};
    DataBuffer out_{};
};

const std::string kOne = iso("nam a", {{"001", "kv1"}, {"245", "10\x1f" "aTitle\x1f" "cBy"}});
const std::string kTwo = iso("nam a", {{"001", "kv2"}, {"500", "  \x1f" "aNote"}});

TEST_F(Marc, ReadingAStream) {
    struct Case {
        const char *name;
        std::string bytes;
        std::vector<std::pair<int, std::string>> expected;
    } cases[] = {
        {"two records", kOne + kTwo, {{0, kOne}, {0, kTwo}, {1, ""}}},
        {"line ends between records", kOne + "\r\n" + kTwo + "\n", {{0, kOne}, {0, kTwo}, {1, ""}}},
        {"empty input", "", {{1, ""}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readAll(c.bytes), c.expected) << c.name;
}

TEST_F(Marc, HostileRecordsAreDamaged) {
    std::string lying = kOne;
    lying.replace(0, 5, "00999"); // claims more than there is
    std::string base0 = kOne;
    base0.replace(12, 5, "00000");
    std::string basePast = kOne;
    basePast.replace(12, 5, "09999");
    std::string entryPast = kOne;
    entryPast.replace(24 + 12 + 3, 4, "0900"); // the second entry reaches past the record
    std::string startPast = kOne;
    startPast.replace(24 + 12 + 7, 5, "00500");
    std::string notDigits = kOne;
    notDigits.replace(27, 4, "00x1");
    const std::string cases[] = {"00030nam", lying, base0, basePast, entryPast, startPast, notDigits,
                                 "00026" + std::string(21, ' ')};
    for (const std::string &bytes : cases) {
        auto r = readAll(bytes);
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r[0].first, MARC_DAMAGED) << bytes;
        // The converter refuses the same bytes on its own.
        EXPECT_EQ(MARC_CnvToRec(bytes.c_str(), &rec_, nullptr, 0), MARC_DAMAGED) << bytes;
    }
}

TEST_F(Marc, BuildingRecords) {
    struct Case {
        const char *name;
        std::string bytes;
        int noConversion;
        const char *fields;
        uint32_t id;
    } cases[] = {
        {"two indicators", kOne, 0, "001=kv1\n245/10=$aTitle$cBy\nLDR=" , 0},
        {"position 10 is 0: no indicators",
         iso("nam a", {{"245", "10\x1f" "aT"}}, '0'), 0, "245=10\x1f" "aT\nLDR=", 0},
        {"position 10 is 3: two indicators", iso("nam a", {{"245", "10\x1f" "aT"}}, '3'), 0,
         "245/10=$aT\nLDR=", 0},
        {"the dictionary drops an undefined subfield and keeps the next",
         iso("nam a", {{"245", "10\x1f" "aT\x1f" "9x\x1f" "cC"}, {"999", "  \x1f" "ax"}}), 1,
         "245/10=$aT$cC\nLDR=", 0},
        // The demo's titles keep subfields in the order they come (SUBSORT=N).
        {"with a conversion following every field stays",
         iso("nam a", {{"245", "10\x1f" "aT\x1f" "9x"}, {"999", "  \x1f" "ax"}}), 0,
         "245/10=$aT$9x\n999/  =$ax\nLDR=", 0},
        {"IDN is the record id", iso("nam a", {{"IDN", "  000000042"}}), 0, "IDN/  =000000042\nLDR=",
         0},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(MARC_CnvToRec(c.bytes.c_str(), &rec_, nullptr, c.noConversion), 0) << c.name;
        std::string d = dump(&rec_);
        EXPECT_EQ(d.substr(0, d.find("LDR=") + 4), c.fields) << c.name;
    }
}

TEST_F(Marc, WritingRecords) {
    ASSERT_EQ(MARC_CnvToRec(kOne.c_str(), &rec_, nullptr, 0), 0);
    ASSERT_EQ(MARC_CnvFromRec(&out_, &rec_, nullptr), 0);
    EXPECT_EQ(std::string(out_.data, out_.length), kOne);
    // "L" is never written; position 10 is always 2; 11 and 20-23 are fixed without a leader.
    Record *r = record(1, 5, {{"245/10$a", "T"}, {"245/10$L", "eng"}}, false);
    ASSERT_EQ(MARC_CnvFromRec(&out_, r, nullptr), 0);
    std::string bytes(out_.data, out_.length);
    EXPECT_EQ(bytes.substr(5, 19), "    a2200037   4500");
    EXPECT_EQ(bytes.find("eng"), std::string::npos);
    // A record without fields writes nothing.
    Record *none = record(1, 6, {}, false);
    ASSERT_EQ(MARC_CnvFromRec(&out_, none, nullptr), 0);
    EXPECT_EQ(out_.length, 0u);
    EXPECT_EQ(MARC_Write(nullptr, &out_), 0);
}

TEST_F(Marc, DollarDelimiterBothWays) {
    PAR_AddParm(params_, "MARC21", "Subfield", "36");
    std::string dollar = iso("nam a", {{"245", "10$aTitle$cBy"}});
    ASSERT_EQ(MARC_CnvToRec(dollar.c_str(), &rec_, nullptr, 0), 0);
    EXPECT_EQ(dump(&rec_).substr(0, 21), "245/10=$aTitle$cBy\nLD");
    ASSERT_EQ(MARC_CnvFromRec(&out_, &rec_, nullptr), 0);
    EXPECT_EQ(std::string(out_.data, out_.length), dollar);
}

// yaz-marcdump reads what we write without a warning and shows the same fields.
TEST_F(Marc, YazReadsOurRecords) {
    if (std::system("command -v yaz-marcdump >/dev/null") != 0) GTEST_SKIP() << "yaz missing";
    std::string path = dir_ + "/ours.mrc";
    BioFile f;
    BIO_Init(&f);
    ASSERT_EQ(BIO_Open(&f, path.c_str(), 'O', 'B'), 0);
    Record *r = record(1, 7,
                       {{"LDR", "00000nam a2200000 a 4500"},
                        {"001", "kv0000007"},
                        {"020$a", "9783161484100"},
                        {"100/1$a", "M\xC3\xBCller, Anna"},
                        {"245/10$a", "Die Bibliothek"},
                        {"245/10$c", "Anna M\xC3\xBCller"}},
                       false);
    ASSERT_EQ(MARC_CnvFromRec(&out_, r, nullptr), 0);
    EXPECT_EQ(MARC_Write(&f, &out_), 1);
    BIO_Close(&f);
    FILE *p = popen(("yaz-marcdump -o line " + path + " 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string shown;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        shown += buf;
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(shown, "00153nam a2200073 a 4500\n001 kv0000007\n020    $a 9783161484100\n"
                     "100 1  $a M\xC3\xBCller, Anna\n245 10 $a Die Bibliothek $c Anna M\xC3\xBCller\n\n");
}

} // namespace

namespace {

// yaz-marcdump's line form of a file without the leader lines, each record's fields in tag
// order (as records keep them), fields of one tag in their order.
std::string fieldLines(const std::string &command) {
    std::istringstream in(fmttest::run(command));
    std::string out;
    std::vector<std::string> record;
    bool leader = true;
    for (std::string line; std::getline(in, line);) {
        if (!leader && !line.empty()) record.push_back(line);
        if (line.empty()) {
            std::stable_sort(record.begin(), record.end(), [](const std::string &a, const std::string &b) {
                return a.compare(0, 3, b, 0, 3) < 0;
            });
            for (auto &l : record)
                out += l + "\n";
            out += "\n";
            record.clear();
        }
        leader = line.empty();
    }
    return out;
}

// Every record of the package's MARC 21 sample, read with the flag that a conversion follows
// (so every field stays) into a file that keeps subfield order, built and written by us: yaz-marcdump reads our file without a
// warning and shows the fields, indicators and subfields of the source file; a trip through
// MARCXML and back gives exactly our bytes; MARC::Lint finds nothing in our records that it
// does not find in the source's.
TEST_F(Marc, SampleRecordsAgainstYazAndLint) {
    if (std::system("command -v yaz-marcdump >/dev/null") != 0 ||
        std::system(("test -r " + std::string(fmttest::kSample)).c_str()) != 0)
        GTEST_SKIP() << "yaz or idzebra-2.0-examples missing";
    std::string source = dir_ + "/source.mrc", ours = dir_ + "/ours.mrc";
    // As the demo loads them: the one record in Latin-1 made UTF-8 like the others, the leaders
    // saying UTF-8 and holding the fixed entry map.
    ASSERT_EQ(std::system(("gzip -dc " + std::string(fmttest::kSample) + " > " + source +
                           ".latin1 && yaz-marcdump -f ISO-8859-1 -t UTF-8 -l 9=97,20=52,21=53,22=48,23=48 -o marc " + source +
                           ".latin1 > " + source)
                              .c_str()),
              0);
    BioFile in, out;
    BIO_Init(&in);
    BIO_Init(&out);
    ASSERT_EQ(BIO_Open(&in, source.c_str(), 'I', 'B'), 0);
    ASSERT_EQ(BIO_Open(&out, ours.c_str(), 'O', 'B'), 0);
    std::vector<char> text(MARC_MAX_RECORD + 1);
    // Subfields keep their order in a file that does not sort them (SUBSORT not Y, as the
    // demo's titles).
    const char kept = COMM.current_file->subsort;
    COMM.current_file->subsort = 'N';
    int records = 0;
    while (MARC_Read(&in, text.data()) == 0) {
        ASSERT_EQ(MARC_CnvToRec(text.data(), &rec_, nullptr, 0), 0);
        ASSERT_EQ(MARC_CnvFromRec(&out_, &rec_, nullptr), 0);
        EXPECT_EQ(MARC_Write(&out, &out_), 1);
        ++records;
    }
    COMM.current_file->subsort = kept;
    BIO_Close(&in);
    BIO_Close(&out);
    EXPECT_EQ(records, 24);
    std::string warnings = fmttest::run("yaz-marcdump -o line " + ours + " 2>&1 >/dev/null");
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(fieldLines("yaz-marcdump -o line " + ours), fieldLines("yaz-marcdump -o line " + source));
    std::string xml = dir_ + "/ours.xml", back = dir_ + "/back.mrc";
    ASSERT_EQ(std::system(("yaz-marcdump -i marc -o marcxml " + ours + " > " + xml + " 2>/dev/null").c_str()), 0);
    ASSERT_EQ(std::system(("yaz-marcdump -i marcxml -o marc " + xml + " > " + back + " 2>/dev/null").c_str()), 0);
    EXPECT_EQ(fmttest::readFile(back), fmttest::readFile(ours));
    if (std::system("perl -MMARC::Lint -e 1 2>/dev/null") != 0) GTEST_SKIP() << "MARC::Lint missing";
    std::string lint = "perl " + fmttest::data("marc_lint.pl") + " ";
    std::istringstream ourLint(fmttest::run(lint + ours));
    std::string sourceLint = fmttest::run(lint + source);
    for (std::string line; std::getline(ourLint, line);)
        EXPECT_NE(sourceLint.find(line + "\n"), std::string::npos) << line;
}

// Our XML export of the sample's records as the demo loads them (UTF-8, the fields and
// subfields the data dictionary defines), turned into MARCXML by the style sheet of the XML
// tests, gives through yaz-marcdump exactly our ISO 2709 of the same records.
TEST_F(Marc, XmlExportThroughMarcxmlGivesOurBytes) {
    if (std::system("command -v yaz-marcdump >/dev/null && command -v xsltproc >/dev/null") != 0 ||
        std::system(("test -r " + std::string(fmttest::kSample)).c_str()) != 0)
        GTEST_SKIP() << "yaz, xsltproc or idzebra-2.0-examples missing";
    std::string source = dir_ + "/source.mrc";
    ASSERT_EQ(std::system(("gzip -dc " + std::string(fmttest::kSample) + " > " + source +
                           ".latin1 && yaz-marcdump -f ISO-8859-1 -t UTF-8 -l 9=97,20=52,21=53,22=48,23=48 -o marc " + source +
                           ".latin1 > " + source)
                              .c_str()),
              0);
    std::string exported = dir_ + "/export.xml", ours = dir_ + "/ours.mrc";
    BioFile in, xml, iso;
    BIO_Init(&in);
    BIO_Init(&xml);
    BIO_Init(&iso);
    std::snprintf(xml.name, sizeof xml.name, "%s", exported.c_str());
    ASSERT_EQ(BIO_Open(&in, source.c_str(), 'I', 'B'), 0);
    ASSERT_EQ(XMARC_OpenFile(&xml), 0);
    ASSERT_EQ(BIO_Open(&iso, ours.c_str(), 'O', 'B'), 0);
    std::vector<char> text(MARC_MAX_RECORD + 1);
    DataBuffer x;
    MEM_DataInit(&x, 0);
    int records = 0;
    while (MARC_Read(&in, text.data()) == 0) {
        ASSERT_EQ(MARC_CnvToRec(text.data(), &rec_, nullptr, 1), 0);
        // A control field that holds subfield delimiters (the sample's one danMARC record) has
        // no MARCXML form: the XML writer turns control bytes into blanks.
        if (std::string(dump(&rec_)).find('\x1f') != std::string::npos) continue;
        ASSERT_EQ(MARC_CnvFromRec(&out_, &rec_, nullptr), 0);
        MARC_Write(&iso, &out_);
        ASSERT_EQ(XMARC_CnvFromRec(&rec_, &x, "LIB", nullptr), 0);
        XMARC_WriteRecord(&xml, &x);
        ++records;
    }
    MEM_DataFree(&x);
    BIO_Close(&in);
    XMARC_CloseFile(&xml);
    BIO_Close(&iso);
    EXPECT_EQ(records, 23);
    std::string sheet =
        std::string(KV_SOURCE_DIR) + "/server/interchange/xml/tests/data/xsl/to-marcxml.xsl";
    std::string marcxml = dir_ + "/marc.xml", back = dir_ + "/back.mrc";
    ASSERT_EQ(std::system(("xsltproc " + sheet + " " + exported + " > " + marcxml).c_str()), 0);
    ASSERT_EQ(std::system(("yaz-marcdump -i marcxml -o marc " + marcxml + " > " + back).c_str()), 0);
    std::string got = fmttest::readFile(back), want = fmttest::readFile(ours);
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    EXPECT_EQ(got.size(), want.size());
    EXPECT_EQ(at, want.size()) << "first difference: " << got.substr(at > 60 ? at - 60 : 0, 120)
                               << "\n ours: " << want.substr(at > 60 ? at - 60 : 0, 120);
}

// The synthetic records (scripts/synth-records) read and written again by us: yaz-marcdump reads
// them without a warning, a trip through MARCXML gives exactly our bytes, and MARC::Lint finds
// nothing.
TEST_F(Marc, GeneratorRecordsAreCleanMarc) {
    if (std::system("command -v yaz-marcdump >/dev/null") != 0) GTEST_SKIP() << "yaz missing";
    std::string generated = dir_ + "/synthetic.mrc", ours = dir_ + "/generated.mrc";
    ASSERT_EQ(std::system((std::string(KV_SOURCE_DIR) + "/scripts/synth-records --seed 7 --count 200 --marc " +
                           generated).c_str()),
              0);
    BioFile in, f;
    BIO_Init(&in);
    BIO_Init(&f);
    ASSERT_EQ(BIO_Open(&in, generated.c_str(), 'I', 'B'), 0);
    ASSERT_EQ(BIO_Open(&f, ours.c_str(), 'O', 'B'), 0);
    std::vector<char> text(MARC_MAX_RECORD + 1);
    Record r{};
    REC_Init(&r, 60000, REC_EXTERNAL);
    int records = 0;
    while (MARC_Read(&in, text.data()) == 0) {
        ASSERT_EQ(MARC_CnvToRec(text.data(), &r, nullptr, 0), 0);
        ASSERT_EQ(MARC_CnvFromRec(&out_, &r, nullptr), 0);
        MARC_Write(&f, &out_);
        ++records;
    }
    EXPECT_EQ(records, 200);
    REC_Free(&r);
    BIO_Close(&in);
    BIO_Close(&f);
    EXPECT_EQ(fmttest::run("yaz-marcdump -o line " + ours + " 2>&1 >/dev/null"), "");
    if (const char *keep = std::getenv("KV_KEEP_GENERATED"))
        std::system(("cp " + ours + " " + keep).c_str());
    std::string xml = dir_ + "/generated.xml", back = dir_ + "/back.mrc";
    ASSERT_EQ(std::system(("yaz-marcdump -i marc -o marcxml " + ours + " > " + xml).c_str()), 0);
    ASSERT_EQ(std::system(("yaz-marcdump -i marcxml -o marc " + xml + " > " + back).c_str()), 0);
    EXPECT_TRUE(fmttest::readFile(back) == fmttest::readFile(ours));
    if (std::system("perl -MMARC::Lint -e 1 2>/dev/null") != 0) GTEST_SKIP() << "MARC::Lint missing";
    EXPECT_EQ(fmttest::run("perl " + fmttest::data("marc_lint.pl") + " " + ours + " 2>&1"), "");
}

} // namespace
