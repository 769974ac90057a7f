// The exchange frame: format names, reading and writing through the pipeline in every format,
// round trips, the id flags, empty conversions, the MAB2 completion, the ZIZ step and the
// output area.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/foundation/bio.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/interchange/conversion/cnv.h"
#include "server/interchange/conversion/tests/cnv_support.h"
#include "server/interchange/exchange/imex.h"
#include "server/interchange/formats/asf.h"
#include "server/interchange/xml/xmarc.h"
#include "server/interchange/xml/xmlp.h"
#include "server/dictionary/gen_parse.h"
#include "server/records/rec.h"
#include "server/records/tests/demo_lib.h"

using cnvtest::dump;

namespace {

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string run(const std::string &command) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// A dump as a format keeps it: MARC 21 pads indicators to two and computes the leader's
// lengths; CSV columns have no indicators.
std::string kept(const std::string &dump, ImexFormat format) {
    if (format != 2 && format != 7) return dump;
    std::istringstream in(dump);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        size_t eq = line.find('=');
        std::string head = line.substr(0, eq), rest = line.substr(eq);
        std::string tag = head.substr(0, 3);
        std::string ind = head.size() > 4 ? head.substr(4) : "";
        if (format == 7) ind.clear();
        if (format == 2 && tag == "LDR") rest.replace(1, 5, "#####").replace(13, 5, "#####");
        if (format == 2 && tag >= "010" && tag != "LDR") ind.resize(2, ' ');
        while (!ind.empty() && ind.back() == ' ')
            ind.pop_back();
        out += tag + (ind.empty() ? "" : "/" + ind) + rest + "\n";
    }
    return out;
}

TEST(ImexType, NamesByPrefix) {
    struct Case {
        const char *name;
        ImexFormat format;
    } cases[] = {
        {nullptr, 0},  {"", 0},       {"KORVELLA", 0}, {"KORVELLAX", 0}, {"MAB2", 1},
        {"MAB2X", 1},  {"MARC21", 2}, {"MARC21X", 2},  {"marc21", 8},    {"MARC", 8},
        {"VEMBA", 3},  {"MABI", 4},   {"XMARC21", 5},  {"XMAB2", 6},     {"CSV", 7},
        {"CSVX", 7},   {"csv", 8},    {"XML", 8},      {" MARC21", 8},   {"MAB", 8},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IMEX_Type(c.name), c.format) << (c.name ? c.name : "(none)");
}

class Exchange : public demolib::DemoLib {
protected:
    void SetUp() override {
        DemoLib::SetUp();
        ASF_Init(0);
        REC_Init(&work_, 60000, REC_EXTERNAL);
        REC_Init(&in_, 60000, REC_EXTERNAL);
        MEM_DataInit(&out_, 2 * 60000);
        text_.assign(2 * 60000, '\0');
        demo_ = {
            record(1, 1,
                   {{"LDR", "00000nam a2200000 a 4500"},
                    {"001", "kv0000001"},
                    {"008", "230101s2021    gw            000 0 ger d"},
                    {"020$a", "9783161484100"},
                    {"100/1$a", "M\xC3\xBCller, Anna"},
                    {"245/10$a", "Die Bibliothek"},
                    {"245/10$c", "Anna M\xC3\xBCller"},
                    {"650/_0$a", "Libraries"},
                    {"+650/_0$a", "Reading"}},
                   false),
            record(1, 2,
                   {{"LDR", "00000cam a2200000 i 4500"},
                    {"001", "kv0000002"},
                    {"245/00$a", "A second title"},
                    {"300$a", "200 pages"},
                    {"500$a", "A note"}},
                   false),
        };
    }
    void TearDown() override {
        IMEX_SetZizRunner(nullptr);
        REC_Free(&work_);
        REC_Free(&in_);
        MEM_DataFree(&out_);
        DemoLib::TearDown();
    }
    // Writes the records through the frame into a file; the results of each write.
    std::vector<int> writeAll(const std::string &path, ImexFormat format,
                              const std::vector<Record *> &records, const char *flags = nullptr,
                              int generic = 0, const char *table = nullptr,
                              const char *script = nullptr) {
        BioFile f;
        BIO_Init(&f);
        std::vector<int> results;
        bool xml = format == 5 || format == 6;
        if (xml) {
            std::snprintf(f.name, sizeof f.name, "%s", path.c_str());
            EXPECT_EQ(XMARC_OpenFile(&f), 0);
        } else {
            EXPECT_EQ(BIO_Open(&f, path.c_str(), 'O', 'B'), 0);
        }
        long written = 0;
        for (Record *r : records) {
            int rc = IMEX_WriteRecord(&f, &work_, r, &out_, format, nullptr, table, nullptr,
                                      script, written, flags, generic);
            if (rc == 1) ++written;
            results.push_back(rc);
        }
        if (xml) XMARC_CloseFile(&f);
        else BIO_Close(&f);
        return results;
    }
    // Reads every record of a file through the frame: the dumps and ids, and the last result.
    std::vector<std::pair<std::string, uint32_t>> readAll(const std::string &path,
                                                          ImexFormat format, int *last,
                                                          const char *flags = nullptr) {
        std::vector<std::pair<std::string, uint32_t>> out;
        XmlParser *parser = nullptr;
        BioFile f;
        BIO_Init(&f);
        if (format == 5 || format == 6) {
            parser = XMLP_Create();
            EXPECT_EQ(XMLP_ParseFile(path.c_str(), parser), 0);
        } else {
            EXPECT_EQ(BIO_Open(&f, path.c_str(), 'I', 'B'), 0);
        }
        int rc = 0;
        for (int i = 0; i < 10; ++i) {
            char kind = '?';
            rc = IMEX_ReadRecord(&f, text_.data(), format, &in_, nullptr, 0, &kind, flags, 0);
            if (rc != 0) break;
            out.emplace_back(dump(&in_), in_.id);
        }
        *last = rc;
        if (parser != nullptr) XMLP_Delete(parser);
        else BIO_Close(&f);
        return out;
    }
    Record work_{}, in_{};
    DataBuffer out_{};
    std::string text_;
    std::vector<Record *> demo_;
};

// Every format written and read back through the frame gives the fields as the writer built
// them and the ids where the format carries them; the end of the input is a positive result.
TEST_F(Exchange, RoundTripInEveryFormat) {
    std::string csvTable = dir_ + "/csv.tab";
    std::ofstream(csvTable) << "245$a\t001\n100$a\t002\n020$a\t003\n";
    struct Case {
        ImexFormat format;
        const char *flags;
        int generic;
        const char *table;
        bool keepsId;
    } cases[] = {
        {0, "I", 0, nullptr, true},   {0, nullptr, 1, nullptr, true},
        {0, nullptr, 0, nullptr, false}, {2, nullptr, 0, nullptr, false},
        {3, nullptr, 0, nullptr, true},  {5, nullptr, 0, nullptr, true},
        {6, nullptr, 1, nullptr, true},  {7, nullptr, 0, csvTable.c_str(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " generic " << c.generic);
        std::string path = dir_ + "/out" + std::to_string(c.format);
        // What the pipeline hands the writer: the conversion of each record.
        std::vector<std::string> want;
        for (Record *r : demo_) {
            ASSERT_EQ(CNV_ARecord(&work_, r, c.table), 0);
            want.push_back(dump(&work_));
        }
        EXPECT_EQ(writeAll(path, c.format, demo_, c.flags, c.generic, c.table),
                  std::vector<int>({1, 1}));
        int last = 0;
        auto got = readAll(path, c.format, &last);
        EXPECT_GT(last, 0);
        ASSERT_EQ(got.size(), 2u);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(kept(got[i].first, c.format), kept(want[i], c.format));
            EXPECT_EQ(got[i].second, c.keepsId ? demo_[i]->id : 0u);
        }
        // Flags beginning with "I" give id 0 whatever the input carries.
        if (c.format == 7) continue; // CSV reads its flags as options
        auto fresh = readAll(path, c.format, &last, "I");
        ASSERT_EQ(fresh.size(), 2u);
        for (auto &[d, id] : fresh)
            EXPECT_EQ(id, 0u);
    }
}

// MAB2 and MAB-I carry one indicator; MAB2 gains 027 with the source id and 004 with today
// beside the converted ones.
TEST_F(Exchange, MabFormats) {
    Record *mab = record(1, 42,
                         {{"LDR", "00000nM2.01200024      h"},
                          {"027", "from the source"},
                          {"100/1", "Author"},
                          {"331", "Title"}},
                         false);
    std::string path = dir_ + "/out.mab2";
    EXPECT_EQ(writeAll(path, 1, {mab}), std::vector<int>({1}));
    int last = 0;
    auto got = readAll(path, 1, &last);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_GT(last, 0);
    char today[16];
    std::time_t now = std::time(nullptr);
    std::strftime(today, sizeof today, "%Y%m%d", std::localtime(&now));
    EXPECT_NE(got[0].first.find("004=" + std::string(today) + "\n"), std::string::npos)
        << got[0].first;
    EXPECT_NE(got[0].first.find("027=from the source\n027=000000042\n"), std::string::npos)
        << got[0].first;
    EXPECT_NE(got[0].first.find("331=Title"), std::string::npos);

    path = dir_ + "/out.mabi";
    EXPECT_EQ(writeAll(path, 4, {mab}), std::vector<int>({1}));
    got = readAll(path, 4, &last);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(last, 1);
    std::string want = dump(mab);
    want.replace(want.find("LDR=") + 4, 5, "00066"); // the record length
    EXPECT_EQ(got[0].first, want);
}

// The record kind letter of the MAB converters reaches the caller; other formats give 0.
TEST_F(Exchange, KindLetter) {
    Record *mab = record(1, 5, {{"LDR", "00000nM2.01200024      u"}, {"331", "Part"}}, false);
    std::string path = dir_ + "/kind.mab2";
    writeAll(path, 1, {mab});
    BioFile f;
    BIO_Init(&f);
    ASSERT_EQ(BIO_Open(&f, path.c_str(), 'I', 'B'), 0);
    char kind = '?';
    EXPECT_EQ(IMEX_ReadRecord(&f, text_.data(), 1, &in_, nullptr, 0, &kind, nullptr, 0), 0);
    EXPECT_EQ(kind, 'u');
    // The end of the input leaves the letter untouched.
    EXPECT_EQ(IMEX_ReadRecord(&f, text_.data(), 1, &in_, nullptr, 0, &kind, nullptr, 0), 1);
    EXPECT_EQ(kind, 'u');
    BIO_Close(&f);
}

// yaz-marcdump reads what the MARC 21 export writes, with the fields of the records.
TEST_F(Exchange, MarcExportReadByYaz) {
    if (std::system("command -v yaz-marcdump >/dev/null") != 0) GTEST_SKIP() << "yaz missing";
    std::string path = dir_ + "/out.mrc";
    EXPECT_EQ(writeAll(path, 2, demo_), std::vector<int>({1, 1}));
    std::string out = run("yaz-marcdump -o line " + path + " 2>&1");
    EXPECT_EQ(out.find("arning"), std::string::npos) << out;
    EXPECT_NE(out.find("245 10 $a Die Bibliothek $c Anna M\xC3\xBCller"), std::string::npos) << out;
    EXPECT_NE(out.find("650  0 $a Libraries"), std::string::npos) << out;
    EXPECT_NE(out.find("245 00 $a A second title"), std::string::npos) << out;
}

// A conversion that yields no fields writes nothing, except the internal format's id line
// (flags with "I", or the generic writer with an id) and CSV's line of empty columns.
TEST_F(Exchange, EmptyConversion) {
    std::string none = dir_ + "/none.tab";
    std::ofstream(none) << "999\t998\n";
    std::string csvTable = dir_ + "/csv.tab";
    std::ofstream(csvTable) << "999\t001\n998\t002\n";
    struct Case {
        ImexFormat format;
        const char *flags;
        int generic;
        const char *table;
        int result;
        const char *file;
    } cases[] = {
        {0, nullptr, 0, none.c_str(), 0, ""},
        {0, "I", 0, none.c_str(), 1, "IDN  000000001\n\n"},
        {0, nullptr, 1, none.c_str(), 1, "IDN  000000001\n\n"},
        {1, nullptr, 0, none.c_str(), 1, nullptr}, // 027 and 004 are always there
        {2, nullptr, 0, none.c_str(), 0, ""},
        {3, nullptr, 0, none.c_str(), 0, ""},
        {4, nullptr, 0, none.c_str(), 0, ""},
        {5, nullptr, 0, none.c_str(), 0, nullptr},
        {7, nullptr, 0, csvTable.c_str(), 1, "\t\n"},
        {8, nullptr, 0, nullptr, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " flags "
                                        << (c.flags ? c.flags : "-") << " generic " << c.generic);
        std::string path = dir_ + "/empty" + std::to_string(c.format);
        EXPECT_EQ(writeAll(path, c.format, {demo_[0]}, c.flags, c.generic, c.table),
                  std::vector<int>({c.result}));
        if (c.file != nullptr) {
            EXPECT_EQ(readFile(path), c.file);
        }
    }
}

// Formats above 7 read 8 and write 0; flags beginning with "I" clear the id after a failed
// read too; a damaged record is -1, apart from the end of the input.
TEST_F(Exchange, ReadResults) {
    BioFile f;
    BIO_Init(&f);
    char kind = 0;
    EXPECT_EQ(IMEX_ReadRecord(&f, text_.data(), 8, &in_, nullptr, 0, &kind, nullptr, 0), 8);
    EXPECT_EQ(IMEX_ReadRecord(&f, text_.data(), IMEX_Type("marc21"), &in_, nullptr, 0, &kind,
                              nullptr, 0),
              8);
    std::string path = dir_ + "/bad.mrc";
    std::ofstream(path, std::ios::binary) << "00099nam  2200025   4500xx";
    ASSERT_EQ(BIO_Open(&f, path.c_str(), 'I', 'B'), 0);
    in_.id = 77;
    REC_PutHead(&in_);
    EXPECT_EQ(IMEX_ReadRecord(&f, text_.data(), 2, &in_, nullptr, 0, &kind, "I", 0), -1);
    EXPECT_EQ(in_.id, 0u);
    BIO_Close(&f);
    std::ofstream(path, std::ios::binary).close();
    ASSERT_EQ(BIO_Open(&f, path.c_str(), 'I', 'B'), 0);
    EXPECT_EQ(IMEX_ReadRecord(&f, text_.data(), 2, &in_, nullptr, 0, &kind, nullptr, 0), 1);
    BIO_Close(&f);
}

int gZizCalls = 0;
char gZizSave = 0;
std::string gZizScript;

// Stands in for the batch framework's runner: changes the step record.
int changingRunner(const char *script, char save) {
    ++gZizCalls;
    gZizSave = save;
    gZizScript = script;
    return COMM.current_record != nullptr ? RCS_Put(COMM.current_record, "500$a", "By ZIZ") : -1;
}

// Stands in for a runner whose script ended with the status gStatus.
int gStatus = 0;
int failingRunner(const char *, char) { return gStatus; }

// The ZIZ step runs on the work record with save mode "N"; without a runner, or when the
// script fails, the record is refused and nothing is written.
TEST_F(Exchange, ZizStep) {
    std::string path = dir_ + "/ziz.nuv";
    EXPECT_EQ(writeAll(path, 0, {demo_[1]}, nullptr, 1, nullptr, "export.ziz"),
              std::vector<int>({IMEX_E_NO_ZIZ}));
    EXPECT_EQ(readFile(path), "");

    IMEX_SetZizRunner(changingRunner);
    COMM.current_record = nullptr;
    EXPECT_EQ(writeAll(path, 0, {demo_[1]}, nullptr, 1, nullptr, "export.ziz"),
              std::vector<int>({1}));
    EXPECT_EQ(gZizCalls, 1);
    EXPECT_EQ(gZizSave, 'N');
    EXPECT_EQ(gZizScript, "export.ziz");
    EXPECT_EQ(COMM.current_record, nullptr); // given back
    EXPECT_NE(readFile(path).find("500  $$aBy ZIZ\n"), std::string::npos) << readFile(path);
    char note[40] = {};
    RCS_Get(demo_[1], "500$a", note, 39);
    EXPECT_STREQ(note, "A note"); // the source stays as it was

    // A script that ends with a status other than 0 (exit 1 too, which once read as "one
    // record written") or with an error is a failed step; the runner's own failures pass up.
    IMEX_SetZizRunner(failingRunner);
    const struct {
        int status;
        int want;
    } statuses[] = {{1, IMEX_E_STEP}, {7, IMEX_E_STEP}, {122, IMEX_E_STEP}, {-183, -183}};
    for (const auto &c : statuses) {
        gStatus = c.status;
        EXPECT_EQ(writeAll(path, 0, {demo_[1]}, nullptr, 1, nullptr, "export.ziz"),
                  std::vector<int>({c.want}))
            << c.status;
        EXPECT_EQ(readFile(path), "") << c.status;
        EXPECT_EQ(IMEX_RunZiz("export.ziz", 'N'), c.want) << c.status;
    }
}

// A text that does not fit the caller's output area is refused with -401 and not written;
// a failing record script procedure is passed up the same way.
TEST_F(Exchange, OutputAreaAndFailedSteps) {
    for (ImexFormat format : {0, 1, 2, 3, 4}) {
        MEM_DataFree(&out_);
        MEM_DataInit(&out_, 40);
        std::string path = dir_ + "/small" + std::to_string(format);
        EXPECT_EQ(writeAll(path, format, {demo_[0]}, nullptr, 1),
                  std::vector<int>({IMEX_E_TOO_LONG}))
            << format;
        EXPECT_EQ(readFile(path), "") << format;
    }
    MEM_DataFree(&out_);
    MEM_DataInit(&out_, 2 * 60000);
    std::string path = dir_ + "/bad.nuv";
    BioFile f;
    BIO_Init(&f);
    ASSERT_EQ(BIO_Open(&f, path.c_str(), 'O', 'B'), 0);
    EXPECT_LT(IMEX_WriteRecord(&f, &work_, demo_[0], &out_, 0, nullptr, nullptr, "NOSUCH",
                               nullptr, 0, nullptr, 1),
              0);
    BIO_Close(&f);
    EXPECT_EQ(readFile(path), "");
}

// With "D" in the flags the subfields that came from the linked record are dropped from the
// source record before its links are expanded again, so stale copies give way to the linked
// record's data; without it they stay.
TEST_F(Exchange, LinkedDataDroppedBeforeExpansion) {
    // The host link (773 $w) copies the host's 773 subfields into the part's note field.
    DataDictFile *bib = GEN_DDFile(pool_->files, 1);
    DataDictLink *link = GEN_DDLink(bib->links, 1);
    DataDictTag *t773 = GEN_DDTag(bib->tags, "773");
    DataDictTag *t500 = GEN_DDTag(bib->tags, "500");
    ASSERT_NE(link, nullptr);
    ASSERT_NE(t500, nullptr);
    DataDictTag marker{};
    marker.tag[0] = '9';
    marker.max_occurrences = 1;
    link->link_tags->dest_tag = FieldSource{};
    link->link_tags->dest_tag.tag_entry = t500;
    link->link_tags->dest_tag.subfield_entry = &marker;
    link->with_subfields = true;
    link->ref_tag = FieldSource{};
    link->ref_tag.tag_entry = t773;
    record(1, 1, {{"245/10$a", "Chronicles"}, {"773/0_$t", "Series"}, {"773/0_$g", "vol. 3"}});
    for (const char *flags : {"D", ""}) {
        Record *part = record(1, 2,
                              {{"245/10$a", "The warden"},
                               {"500/__$a", "Note"},
                               {"500/__$g", "vol. 2"},
                               {"773/0_$w", "000000001"}},
                              false);
        std::string path = dir_ + "/linked.nuv";
        EXPECT_EQ(writeAll(path, 0, {part}, flags, 1), std::vector<int>({1}));
        std::string text = readFile(path);
        if (flags[0] == 'D') {
            EXPECT_NE(text.find("$$gvol. 3"), std::string::npos) << text;
            EXPECT_EQ(text.find("vol. 2"), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find("vol. 2"), std::string::npos) << text;
        }
    }
}

} // namespace
