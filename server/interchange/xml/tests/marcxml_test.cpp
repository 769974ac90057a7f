// MARCXML both ways through style sheets: an export of demo records turned into MARCXML
// validates against the MARC 21 schema and shows our fields in yaz-marcdump; the sample
// collections of the search engine's examples come back unchanged after a trip through our
// record form.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "server/foundation/bio.h"
#include "server/interchange/xml/tests/xml_support.h"
#include "server/interchange/xml/xmarc.h"
#include "server/interchange/xml/xmlp.h"
#include "server/interchange/xml/xslt.h"
#include "server/records/hooks.h"
#include "server/records/rec.h"
#include "server/records/tests/demo_lib.h"

using namespace xmltest;

namespace {

// Compares records as plain text before and after the style sheets. One test builds records,
// exports and transforms them, then sets lineDump of the result against lineForm of the records.
// The other takes MARCXML files into our form, through the parser and back, and sets lineDump of
// the result against lineDump of the source. Both sides must reach the same blank and order rules,
// so a change to lineDump usually needs one in squeeze or lineForm.
const std::string kSheets = sourceDir() + "/server/interchange/xml/tests/data/xsl";
const std::string kSchema = sourceDir() + "/../shared/data/MARC21slim.xsd";
const std::string kCollections = "/usr/share/doc/idzebra-2.0/examples/marcxml";

// yaz-marcdump's line form of a MARCXML file, each record's lines with runs of blanks made one
// (the record reader normalises the blanks of values) and in the order of their tags (the
// record keeps its fields in tag order); records are separated by an empty line.
std::vector<std::string> lineDump(const std::string &file) {
    Outcome r = run("yaz-marcdump -i marcxml -o line " + file);
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<std::string> records;
    std::vector<std::string> lines;
    auto finish = [&] {
        // Nothing is collected after a second empty line or at the end of the output; the sort
        // below needs at least the leader line.
        if (lines.empty()) return;
        // The leader stays first. The sort is stable because repeated tags, such as two 650 lines,
        // must keep their own order.
        std::stable_sort(lines.begin() + 1, lines.end(),
                         [](const std::string &a, const std::string &b) {
                             return a.substr(0, 3) < b.substr(0, 3);
                         });
        std::string joined;
        for (const std::string &l : lines)
            joined += l + "\n";
        records.push_back(joined);
        lines.clear();
    };
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) {
            finish();
            continue;
        }
        std::string squeezed;
        // Drops leading blanks and all but the first of a run: "245    $a Title" becomes "245 $a
        // Title".
        for (char c : line)
            if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed.push_back(c);
        while (!squeezed.empty() && squeezed.back() == ' ')
            squeezed.pop_back();
        lines.push_back(squeezed);
    }
    // The last record may not be followed by an empty line.
    finish();
    return records;
}

// Our records in the same line form.
std::string lineForm(Record *rec) {
    std::string leader;
    std::vector<std::string> lines;
    FieldDesc f;
    for (int rc = REC_GetFirstField(rec, &f); rc == 0; rc = REC_GetNextField(rec, &f)) {
        // The tag is cut at three characters, or earlier at a terminating null.
        std::string tag(f.tag, strnlen(f.tag, 3));
        std::string data(reinterpret_cast<char *>(f.data), f.length);
        if (tag == "LDR") {
            leader = data;
            continue;
        }
        // Data that doesn't start with a subfield mark, as in 001 or 008, is written whole,
        // without indicators.
        if (data.empty() || data[0] != REC_SUBFIELD_MARK) {
            lines.push_back(tag + " " + data);
            continue;
        }
        std::string line = tag + " ";
        // Unset indicators count as blanks, and the second is looked at only when the first is
        // set. A 245 without indicators starts "245", four blanks, "$a"; squeeze later leaves one
        // blank.
        line += f.indicators[0] ? f.indicators[0] : ' ';
        line += f.indicators[0] && f.indicators[1] ? f.indicators[1] : ' ';
        FieldDesc s;
        FLD_Init(&s);
        for (int r = FLD_GetFirstSubfield(rec, &f, &s); r == 0;
             r = FLD_GetNextSubfield(rec, &f, &s))
            line += std::string(" $") + s.tag[0] + " " +
                    std::string(reinterpret_cast<char *>(s.data), s.length);
        lines.push_back(line);
    }
    std::string out = leader + "\n";
    for (const std::string &l : lines)
        out += l + "\n";
    return out;
}

// Applies lineDump's blank rules to a text of several lines, so that lineForm's output can be
// compared with it. Blanks at the start of a line go in the first pass, those before a line break
// in the second.
std::string squeeze(const std::string &text) {
    std::string out;
    for (char c : text)
        if (c != ' ' || (!out.empty() && out.back() != ' ' && out.back() != '\n')) out.push_back(c);
    std::string trimmed;
    // Runs are already down to one blank, so looking one character ahead is enough.
    for (size_t i = 0; i < out.size(); ++i)
        if (!(out[i] == ' ' && i + 1 < out.size() && out[i + 1] == '\n')) trimmed.push_back(out[i]);
    return trimmed;
}

class MarcxmlTest : public demolib::DemoLib {
protected:
    // The tests pass bare sheet names such as "to-marcxml"; this setting supplies folder and
    // extension.
    std::string settings() const override { return "XStyle = " + kSheets + "/%s.xsl\n"; }
    void SetUp() override {
        DemoLib::SetUp();
        XML_InstallHooks();
        ASSERT_EQ(XML_Init(), 0);
        // A skip here bypasses the test body, but TearDown still runs and undoes the set-up above.
        for (const char *p : {"xmllint", "yaz-marcdump"})
            if (!have(p)) GTEST_SKIP() << p << " not installed";
    }
    void TearDown() override {
        XML_End(0);
        REC_ResetHooks();
        DemoLib::TearDown();
    }
    // Writes the records as an export file of our form.
    static void exportFile(const std::string &path, std::vector<Record *> recs, bool byDictionary) {
        BioFile file;
        BIO_Init(&file);
        std::snprintf(file.name, sizeof file.name, "%s", path.c_str());
        ASSERT_EQ(XMARC_OpenFile(&file), 0);
        Buf b;
        for (Record *r : recs) {
            // The two converters give each test its own export path: the demo records use the
            // first, the records read back by the parser the second.
            int rc = byDictionary ? XMARC_CnvFromRec(r, b.p(), "LIB", nullptr)
                                  : XMARC_MakeFromRec(r, b.p(), nullptr, nullptr);
            ASSERT_EQ(rc, 0);
            XMARC_WriteRecord(&file, b.p());
        }
        XMARC_CloseFile(&file);
    }
    ScratchDir scratch_;
};

// The "&" and "<Leser>" in the title check that markup characters survive both the export and the
// transformation; the "+650$a" row checks a repeated field.
TEST_F(MarcxmlTest, DemoExportBecomesValidMarcxml) {
    std::vector<Record *> recs = {
        record(1, 1,
               {{"LDR", "00000nam a2200000 a 4500"},
                {"001", "kv0000001"},
                {"008", "230101s2021    gw            000 0 ger d"},
                {"020$a", "9783161484100"},
                {"100$a", "M\xC3\xBCller, Anna"},
                {"245$a", "Die Bibliothek & ihre <Leser>"},
                {"245$c", "Anna M\xC3\xBCller"},
                {"264$a", "Berlin"},
                {"264$b", "Verlag"},
                {"264$c", "2021"},
                {"650$a", "Libraries"},
                {"+650$a", "Reading"}},
               false),
        record(1, 2,
               {{"LDR", "00000cam a2200000 i 4500"},
                {"001", "kv0000002"},
                {"245$a", "A second title"},
                {"300$a", "200 pages"},
                {"500$a", "A note"}},
               false),
    };
    std::string ours = scratch_ / "export.xml";
    exportFile(ours, recs, true);
    Buf in(readFile(ours)), out;
    ASSERT_EQ(XML_Transform(in.p(), "to-marcxml", out.p()), 0) << out.s();
    std::string marc = scratch_ / "marc.xml";
    writeFile(marc, out.s());
    // Without the schema file only the validation is left out; the comparison of fields still
    // runs.
    if (std::filesystem::exists(kSchema)) {
        Outcome lint = run("xmllint --noout --schema " + kSchema + " " + marc);
        EXPECT_EQ(lint.status, 0) << lint.out << out.s();
    }
    std::vector<std::string> want;
    for (Record *r : recs)
        want.push_back(squeeze(lineForm(r)));
    // Comparing whole vectors also checks the number and order of the records.
    EXPECT_EQ(lineDump(marc), want);
}

TEST_F(MarcxmlTest, SampleCollectionsSurviveOurRecordForm) {
    if (!std::filesystem::exists(kCollections)) GTEST_SKIP() << "search engine examples missing";
    std::vector<std::string> sources;
    for (const auto &e : std::filesystem::directory_iterator(kCollections))
        if (e.path().filename().string().rfind("collection-", 0) == 0)
            sources.push_back(e.path().string());
    // Directory iteration has no defined order; sorting makes runs repeatable.
    std::sort(sources.begin(), sources.end());
    // A folder without matching files must fail, as the loop below would otherwise check nothing.
    ASSERT_FALSE(sources.empty());
    XmlParser *parser = XMLP_Create();
    size_t total = 0;
    for (const std::string &source : sources) {
        SCOPED_TRACE(source);
        std::string plain = scratch_ / "source.xml";
        // With -f, zcat also passes through files that aren't compressed.
        ASSERT_EQ(run("zcat -f " + source + " > " + plain).status, 0);
        std::string ours = scratch_ / "ours.xml";
        ASSERT_EQ(XML_FileTransform(plain.c_str(), "from-marcxml", ours.c_str()), 0);
        ASSERT_EQ(XMLP_ParseFile(ours.c_str(), parser), 0);
        // A deque keeps its elements in place as it grows, so the pointers collected in recs stay
        // valid.
        std::deque<Record> read;
        int rc;
        for (;;) {
            // The record is added before the read, so the read that ends the loop leaves one spare
            // at the back.
            Record &r = read.emplace_back();
            REC_Init(&r, 60000, REC_EXTERNAL);
            rc = XMLP_GetNextRecord(&r, nullptr);
            if (rc != 0) break;
        }
        // 1 marks the end of the document; any other value that stopped the loop is an error.
        EXPECT_EQ(rc, 1);
        std::vector<Record *> recs;
        // Leaves out the spare: with three records read holds four entries, and indexes 0 to 2 are
        // taken.
        for (size_t i = 0; i + 1 < read.size(); ++i)
            recs.push_back(&read[i]);
        std::string again = scratch_ / "again.xml";
        exportFile(again, recs, false);
        std::string back = scratch_ / "back.xml";
        ASSERT_EQ(XML_FileTransform(again.c_str(), "to-marcxml", back.c_str()), 0);
        std::vector<std::string> want = lineDump(plain);
        // Both sides went through lineDump, so differences in runs of blanks or in the order of
        // tags don't count.
        EXPECT_EQ(lineDump(back), want);
        EXPECT_EQ(recs.size(), want.size());
        total += recs.size();
        // The spare was initialised too, so it is freed with the rest, after the last use of recs.
        for (Record &r : read)
            REC_Free(&r);
    }
    XMLP_Delete(parser);
    // Keeps the test from passing on collections that yield hardly any records.
    EXPECT_GE(total, 100u);
}

} // namespace
