// Catalogue file conversion on the demo library: the entry lines, the title and framing lines
// against the flat layout, the byte-order mark, the MARC 21 sample through a table, an XML
// input through the transliteration, and the results that keep a cataloguer's file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server/foundation/bio.h"
#include "server/interchange/catalogue/catconv.h"
#include "server/interchange/conversion/cnv.h"
#include "server/interchange/exchange/imex.h"
#include "server/interchange/formats/marc.h"
#include "server/interchange/xml/xmarc.h"
#include "server/interchange/xml/xslt.h"
#include "server/dictionary/gen_ad.h"
#include "server/records/flat_layout.h"
#include "server/records/tests/demo_lib.h"

namespace {

// Drives CNV_Cat and CNV_CatEntry against an entry file and table that the fixture writes into a
// fresh temporary directory. Input files are made from two demo records through the export
// writers, and the expected output is built separately from the same records, so most results are
// compared byte for byte as whole files. The transliteration is a process-wide function pointer: a
// test that needs one sets it before converting, and the fixture clears it afterwards.
constexpr const char *kSample = "/usr/share/doc/idzebra-2.0/examples/marc21/sample-marc.gz";

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts the calls of copyFile. It is a global because CatTranslator is a plain function pointer
// with no room for context, so a test sets it to 0 before counting.
int gTranslations = 0;
// Stands in for a transliteration by copying the bytes unchanged and ignoring the table name, so
// an XML input must give the same output as the other formats.
int copyFile(const char *in, const char *out, const char *) {
    ++gTranslations;
    std::ofstream(out, std::ios::binary) << slurp(in);
    return 0;
}

class CatConv : public demolib::DemoLib {
protected:
    // The "%s" stays in the text as the place of the style sheet's name: the entry setting
    // XSLT=zed belongs to the file zed.xsl written in SetUp.
    std::string settings() const override {
        return "XStyle=" + tmp_ + "/%s.xsl\n(Convert)\nCatConv=" + tmp_ + "/catconv.txt\n";
    }
    void SetUp() override {
        // mkdtemp overwrites the six X in place, so this has to be a writable array and not a
        // pointer to a literal.
        char t[] = "/tmp/catconv_XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        // settings() builds its paths from tmp_, so the directory is stored before the base SetUp
        // runs.
        tmp_ = t;
        DemoLib::SetUp();
        // Maps 001 and 245 onto themselves. With no line for 650 and no DEFAULT line, 650 does not
        // reach the output of the entries that use this table.
        std::ofstream(tmp_ + "/table.BIB") << "001\t001\n245\t245\n";
        // The names mab2 and mab share their beginning to show that names are compared whole. The
        // entry comma has a comma inside its HEAD value, which ends the value there. TAB gives the
        // table's path without ".BIB".
        std::ofstream(tmp_ + "/catconv.txt")
            << "* entries\n"
            << "mab2,TYPE=MAB2,HEAD=331\n"
            << "mab,TYPE=MAB2X,HEAD=100\n"
            << "nuv,TYPE=KORVELLA,HEAD=245$a\n"
            << "xyz,TYPE=XYZ\n"
            << "comma,TYPE=MARC21,HEAD=245$a,b,TAB=" << tmp_ << "/table\n"
            << "marc,TYPE=MARC21,TAB=" << tmp_ << "/table,HEAD=245$a\n"
            << "xml,TYPE=XMARC21,TRANS=copy,HEAD=245$a\n"
            << "xslt,TYPE=XMARC21,TRANS=copy,XSLT=zed,HEAD=245$a\n";
        // A copy of the document with the text X made Z.
        std::ofstream(tmp_ + "/zed.xsl")
            << "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
               "<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates "
               "select=\"@*|node()\"/></xsl:copy></xsl:template>"
               "<xsl:template match=\"text()[.='X']\">Z</xsl:template></xsl:stylesheet>\n";
        // The one-letter title X is shorter than the five characters a title line is filled up to.
        // The second record has neither a leader nor a 650.
        demo_ = {record(1, 1, {{"LDR", "00000nam a2200000 a 4500"}, {"001", "kv0000001"},
                               {"245/10$a", "X"}, {"650/_0$a", "Libraries"}},
                        false),
                 record(1, 2, {{"001", "kv0000002"}, {"245/00$a", "A second title"}}, false)};
    }
    void TearDown() override {
        // The pointer outlives the fixture. Left set, it would defeat a later check that a TRANS
        // setting without a transliteration answers -13.
        CNV_SetCatTranslator(nullptr);
        DemoLib::TearDown();
        std::system(("rm -rf '" + tmp_ + "'").c_str());
    }
    // Writes the records in the format through the export pipeline.
    void writeFile(const std::string &path, ImexFormat format, const std::string &prefix = "") {
        // A prefix is written first and the export then opens the file with 'A' to add the records
        // behind it; without a prefix it opens with 'O'.
        if (!prefix.empty()) std::ofstream(path, std::ios::binary) << prefix;
        BioFile f;
        BIO_Init(&f);
        // Format 5 is XML and has its own open and close calls. XMARC_OpenFile takes only the
        // BioFile, so the path goes into f.name beforehand.
        if (format == 5) {
            std::snprintf(f.name, sizeof f.name, "%s", path.c_str());
            ASSERT_EQ(XMARC_OpenFile(&f), 0);
        } else {
            ASSERT_EQ(BIO_Open(&f, path.c_str(), prefix.empty() ? 'O' : 'A', 'B'), 0);
        }
        Record work{};
        REC_Init(&work, 60000, REC_EXTERNAL);
        DataBuffer out;
        MEM_DataInit(&out, 120000);
        for (Record *r : demo_)
            EXPECT_EQ(IMEX_WriteRecord(&f, &work, r, &out, format, nullptr, nullptr, nullptr,
                                       nullptr, 0, nullptr, 0),
                      1);
        // The closing call has to match the way the file was opened above.
        if (format == 5) XMARC_CloseFile(&f);
        else BIO_Close(&f);
        REC_Free(&work);
        MEM_DataFree(&out);
    }
    // The flat form of rec after its three head lines.
    std::string framed(Record *rec, const std::string &title) {
        // The pool and file names come from COMM at the time of the call, so the expected "DB"
        // line follows whatever file is current then. The buffer starts without room and is freed
        // after its text has been copied into s.
        DataBuffer b;
        MEM_DataInit(&b, 0);
        int count = 0;
        EXPECT_GE(FRU_IntToZ00(&b, rec, &count), 0);
        std::string s = "### " + title + "\nDB    L " + COMM.current_pool->name + "-" +
                        COMM.current_file->name + "\nSYSID L 0\n" + str(b);
        MEM_DataFree(&b);
        return s;
    }
    std::string tmp_;
    std::vector<Record *> demo_;
};

TEST_F(CatConv, EntryLines) {
    struct Case {
        const char *name;
        const char *type, *head, *tab;
        int found;
    } cases[] = {
        {"mab2", "MAB2", "331", "", 0},
        {"mab", "MAB2X", "100", "", 0}, // its own line, not mab2's
        {"comma", "MARC21", "245$a", "", 0},
        {"ma", "", "", "", 1},
        {"none", "", "", "", 1},
    };
    for (const Case &c : cases) {
        // The entry is left unset, so the empty strings expected for the names ma and none have to
        // come from the call itself.
        CatConvEntry e;
        EXPECT_EQ(CNV_CatEntry(c.name, &e), c.found) << c.name;
        EXPECT_STREQ(e.type, c.type) << c.name;
        EXPECT_STREQ(e.head, c.head) << c.name;
        if (std::string(c.name) == "comma")
            EXPECT_EQ(std::string(e.tab), tmp_ + "/table"); // the rest after the comma is read on
    }
    EXPECT_EQ(IMEX_Type("MAB2X"), 1);
}

TEST_F(CatConv, InternalFormatWithAndWithoutByteOrderMark) {
    // Both passes expect the same output, so a byte-order mark must neither reach the first record
    // nor shift it.
    for (const std::string &bom : {std::string(), std::string("\xEF\xBB\xBF")}) {
        std::string in = tmp_ + "/in.nuv", out = tmp_ + "/out.txt";
        std::remove(in.c_str());
        writeFile(in, 0, bom);
        ASSERT_EQ(CNV_Cat(in.c_str(), out.c_str(), "nuv"), 0);
        std::string expect = framed(demo_[0], "X....") + framed(demo_[1], "A second title");
        EXPECT_EQ(slurp(out), expect);
    }
}

TEST_F(CatConv, ResultsThatKeepTheInput) {
    std::string in = tmp_ + "/in.nuv", out = tmp_ + "/out.txt";
    writeFile(in, 0);
    // The input is good here, so the result can only come from the entry's TYPE.
    EXPECT_EQ(CNV_Cat(in.c_str(), out.c_str(), "xyz"), CNV_E_CAT_FORMAT);
    EXPECT_EQ(CNV_Cat((tmp_ + "/missing").c_str(), out.c_str(), "nuv"), CNV_E_CAT_OPEN);
    std::ofstream(tmp_ + "/empty").close();
    EXPECT_EQ(CNV_Cat((tmp_ + "/empty").c_str(), out.c_str(), "nuv"), CNV_E_CAT_EMPTY);
    // A damaged MARC record after a good one: the run ends with the reader's code, the good
    // record written.
    std::string marc = tmp_ + "/in.mrc";
    writeFile(marc, 2);
    // The leader announces 99 bytes in its first five digits, but only 26 are there, so the record
    // breaks off at the end of the file.
    std::ofstream(marc, std::ios::app | std::ios::binary) << "00099nam  2200025   4500xx";
    EXPECT_EQ(CNV_Cat(marc.c_str(), out.c_str(), "marc"), -1);
    // rfind with position 0 tests whether the output starts with that text, without searching
    // further.
    EXPECT_EQ(slurp(out).rfind("### X....\n", 0), 0u);
    EXPECT_NE(slurp(out).find("### A second title\n"), std::string::npos);
    // XML that does not parse.
    std::ofstream(tmp_ + "/bad.xml") << "<collection><record>";
    // With a transliteration in place, the -13 below comes from the XML parser and not from the
    // missing hook, which answers with the same code.
    CNV_SetCatTranslator(copyFile);
    EXPECT_EQ(CNV_Cat((tmp_ + "/bad.xml").c_str(), out.c_str(), "xml"), CNV_E_CAT_OPEN);
}

TEST_F(CatConv, MarcSampleThroughTable) {
    // The sample and yaz-marcdump belong to separate packages, so the test is skipped and does not
    // fail where either is absent.
    if (std::system("command -v yaz-marcdump >/dev/null") != 0 ||
        std::system(("test -r " + std::string(kSample)).c_str()) != 0)
        GTEST_SKIP() << "yaz or idzebra-2.0-examples missing";
    std::string in = tmp_ + "/sample.mrc", out = tmp_ + "/out.txt";
    // As the demo loads it: the one Latin-1 record made UTF-8 like the others, the leaders
    // holding the fixed entry map.
    ASSERT_EQ(std::system(("gzip -dc " + std::string(kSample) + " > " + in +
                           ".latin1 && yaz-marcdump -f ISO-8859-1 -t UTF-8 -l "
                           "9=97,20=52,21=53,22=48,23=48 -o marc " + in + ".latin1 > " + in)
                              .c_str()),
              0);
    ASSERT_EQ(CNV_Cat(in.c_str(), out.c_str(), "marc"), 0);
    // The same records read, converted and laid out one by one.
    std::string expect;
    BioFile f;
    BIO_Init(&f);
    ASSERT_EQ(BIO_Open(&f, in.c_str(), 'I', 'B'), 0);
    std::vector<char> text(2 * 60000 + 1);
    Record src{}, dst{};
    REC_Init(&src, 60000, REC_EXTERNAL);
    REC_Init(&dst, 60000, REC_EXTERNAL);
    std::string table = tmp_ + "/table.BIB";
    int n = 0;
    char kind;
    while (IMEX_ReadRecord(&f, text.data(), 2, &src, nullptr, 0, &kind, "", 0) == 0) {
        REC_Init(&dst, 0, REC_EXTERNAL);
        ASSERT_EQ(CNV_ARecord(&dst, &src, table.c_str()), 0);
        char title[240] = "";
        // Room for 239 bytes leaves one for the terminator in title.
        RCS_Get(&dst, "245$a", title, 239);
        std::string t = title[0] ? title : "no title";
        // Short titles are filled with dots to five characters: "X" becomes "X....", while "no
        // title" with its eight stays as it is.
        while (t.size() < 5)
            t += '.';
        expect += framed(&dst, t);
        ++n;
    }
    BIO_Close(&f);
    REC_Free(&src);
    REC_Free(&dst);
    // Guards against a loop that ended early and left little to compare.
    EXPECT_GT(n, 5);
    std::string got = slurp(out);
    EXPECT_EQ(got, expect);
    EXPECT_EQ(got.find("\n650"), std::string::npos); // only what the table maps
}

TEST_F(CatConv, XmlInputThroughTransliteration) {
    std::string in = tmp_ + "/in.xml", out = tmp_ + "/out.txt";
    writeFile(in, 5);
    gTranslations = 0;
    EXPECT_EQ(CNV_Cat(in.c_str(), out.c_str(), "xml"), CNV_E_CAT_OPEN); // no transliteration yet
    CNV_SetCatTranslator(copyFile);
    ASSERT_EQ(CNV_Cat(in.c_str(), out.c_str(), "xml"), 0);
    // Exactly one call: the refused conversion above did not reach the transliteration.
    EXPECT_EQ(gTranslations, 1);
    EXPECT_EQ(slurp(out), framed(demo_[0], "X....") + framed(demo_[1], "A second title"));
    EXPECT_NE(std::system(("test -e '" + in + "_'").c_str()), 0); // the copy is deleted
    // Then through the style sheet as well: both copies deleted.
    XML_InstallHooks();
    ASSERT_EQ(XML_Init(), 0);
    ASSERT_EQ(CNV_Cat(in.c_str(), out.c_str(), "xslt"), 0);
    XML_End(0);
    // The style sheet changes only text nodes that are exactly X, so 245$a becomes Z and
    // "Libraries" stays; the title line must follow the changed value.
    Record *zed = record(1, 1, {{"LDR", "00000nam a2200000 a 4500"}, {"001", "kv0000001"},
                                {"245/10$a", "Z"}, {"650/_0$a", "Libraries"}},
                         false);
    EXPECT_EQ(slurp(out), framed(zed, "Z....") + framed(demo_[1], "A second title"));
    // The shell test succeeds if either copy exists, so a nonzero status shows that both are gone:
    // the one ending in "_" and the one ending in "__".
    EXPECT_NE(std::system(("test -e '" + in + "_' -o -e '" + in + "__'").c_str()), 0);
}

} // namespace
