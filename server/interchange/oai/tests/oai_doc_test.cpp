// The ListRecords documents of the demo pool: headers, deleted records, availability fields,
// the wrapped in-memory form and files, each checked by xmllint.
#include "server/interchange/oai/oai.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "server/dictionary/tab.h"
#include "server/dictionary/usr.h"
#include "server/foundation/bio.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/records/hooks.h"
#include "server/records/rec_store.h"
#include "server/records/tests/demo_lib.h"

namespace {

time_t g_now = 1772359200; // 2026-03-01 10:00:00 UTC
time_t testClock() {
    return g_now;
}

class OaiDoc : public demolib::DemoLib {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        DemoLib::SetUp();
        DAT_SetClock(&testClock);
        USR_SetSystemUser();
        OAI_InstallHooks();
        COMM.sublibrary[0] = '\0';
        std::snprintf(COMM.default_sublibrary, sizeof COMM.default_sublibrary, "ZB");
    }
    void TearDown() override {
        REC_ResetHooks();
        DAT_SetClock(nullptr);
        DemoLib::TearDown();
    }
    void sublibs() {
        ASSERT_EQ(SUP_PutLine(pool_->name, 91, "", "Sublib", "ZW", "ENG=West branch"), 0);
        ASSERT_EQ(SUP_PutLine(pool_->name, 91, "", "Sublib", "ZB", "ENG=Main library"), 0);
    }
    void item(uint32_t id, uint32_t bib, const char *sub, const char *note, const char *call) {
        char b[16];
        std::snprintf(b, sizeof b, "%09u", bib);
        demolib::Fields f = {{"BAR", "B"}, {"BIB", b}, {"SUB", sub}, {"CAL", call}};
        if (note[0]) f.push_back({"A94", note});
        record(3, id, f, true, true);
    }
    std::string convert(Record *rec) {
        DataBuffer b{};
        MEM_DataInit(&b, 0);
        EXPECT_EQ(OAI_CnvFromRec(rec, &b), 0);
        std::string s = str(b);
        MEM_DataFree(&b);
        return s;
    }
    // The document of the records, in memory, as the availability export wraps it.
    std::string document(std::initializer_list<Record *> recs, const char *wrapper = nullptr) {
        DataBuffer b{};
        MEM_DataInit(&b, 0);
        OAI_DocOpen(&b, wrapper);
        for (Record *r : recs)
            EXPECT_EQ(OAI_CnvFromRec(r, &b), 0);
        OAI_DocClose(&b);
        std::string s = str(b);
        MEM_DataFree(&b);
        return s;
    }
    // xmllint's verdict on a text: "" when it is well-formed.
    std::string lint(const std::string &text) {
        std::string path = dir_ + "/lint.xml";
        std::ofstream(path) << text;
        std::string cmd = "xmllint --noout '" + path + "' 2>&1";
        FILE *p = popen(cmd.c_str(), "r");
        std::string out;
        char buf[512];
        while (p && fgets(buf, sizeof buf, p))
            out += buf;
        int st = p ? pclose(p) : -1;
        return st == 0 ? "" : out.empty() ? "xmllint failed" : out;
    }
    static std::string ava(const std::string &doc, const char *sub) {
        std::regex re(std::string("<datafield tag=\"AVA\"[^>]*>\n((<subfield code=\"[a-j]\">[^<]*"
                                  "</subfield>\n)*)</datafield>"));
        for (std::sregex_iterator i(doc.begin(), doc.end(), re), e; i != e; ++i)
            if ((*i)[1].str().find(std::string("<subfield code=\"b\">") + sub + "<") !=
                std::string::npos)
                return (*i)[1].str();
        return "";
    }
};

TEST_F(OaiDoc, DeletedRecordsHaveAHeaderOnly) {
    Record gone{};
    REC_Init(&gone, 100, REC_EXTERNAL);
    gone.id = 1234;
    std::string doc = document({&gone});
    REC_Free(&gone);
    EXPECT_NE(doc.find("<record>\n<header status=\"deleted\">\n"
                       "<identifier>vemba-publish:000001234</identifier>\n"
                       "<datestamp>2026-03-01T10:00:00Z</datestamp>\n</header>\n</record>\n"),
              std::string::npos)
        << doc;
    EXPECT_EQ(doc.find("<metadata"), std::string::npos);
    EXPECT_EQ(lint(doc), "");
}

TEST_F(OaiDoc, RecordsCarryTheirMarkTimeAndAnAvailabilityFieldPerSublibrary) {
    sublibs();
    // The title's mark: changed at 09:58 UTC.
    g_now = 1772359080;
    Record *bib = record(1, 7, {{"245$a", "A <title> & more"}}, false);
    ASSERT_EQ(REC_Insert(pool_, GEN_DDFile(pool_->files, 1), bib), 0);
    g_now = 1772359200;
    // Main library: three items, one without a circulation note. West: two with notes.
    item(11, 7, "ZB", "At the bindery", "QA 1");
    item(12, 7, "ZB", "", "QA 2");
    item(13, 7, "ZB", "Lost", "QA 3");
    item(21, 7, "ZW", "Missing", "QA 4");
    item(22, 7, "ZW", "On display", "QA 5");
    item(31, 8, "ZW", "", "Other title");

    std::string doc = document({bib});
    EXPECT_NE(doc.find("<identifier>vemba-publish:000000007</identifier>\n"
                       "<datestamp>2026-03-01T09:58:00Z</datestamp>"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("<metadata>\n<document xmlns=\"urn:korvella:document\" base=\"L-BIB\""),
              std::string::npos)
        << doc;
    std::string zb = ava(doc, "ZB"), zw = ava(doc, "ZW");
    // e "available" when one item's AVL_e output is empty; d is the form's output for the
    // first item processed (the access list gives the newest item first).
    EXPECT_EQ(zb, "<subfield code=\"a\">L-BIB</subfield>\n<subfield code=\"b\">ZB</subfield>\n"
                  "<subfield code=\"c\"></subfield>\n<subfield code=\"d\">QA 3</subfield>\n"
                  "<subfield code=\"e\">available</subfield>\n<subfield code=\"f\">3</subfield>\n"
                  "<subfield code=\"g\">2</subfield>\n<subfield code=\"h\">N</subfield>\n"
                  "<subfield code=\"i\"></subfield>\n<subfield code=\"j\"></subfield>\n")
        << doc;
    // Without an available item, e is the output for the last item processed.
    EXPECT_NE(zw.find("<subfield code=\"e\">Missing</subfield>\n"
                      "<subfield code=\"f\">2</subfield>\n<subfield code=\"g\">2</subfield>"),
              std::string::npos)
        << doc;
    // In the key order of the table Sublib, after the record's fields.
    size_t t245 = doc.find("tag=\"245\""), pzb = doc.find(">ZB<"), pzw = doc.find(">ZW<");
    EXPECT_LT(t245, pzb);
    EXPECT_LT(pzb, pzw);
    EXPECT_NE(doc.find("A &lt;title&gt; &amp; more"), std::string::npos);
    EXPECT_EQ(lint(doc), "");

    // A title without items gets no availability field.
    Record *lone = record(1, 9, {{"245$a", "Alone"}});
    EXPECT_EQ(convert(lone).find("AVA"), std::string::npos);
}

TEST_F(OaiDoc, TheAvailabilityExportWrapsOneRecord) {
    // Without the table Sublib one field for no particular sublibrary (b: the default).
    Record *bib = record(1, 7, {{"245$a", "Title"}});
    item(11, 7, "", "", "QA 1");
    std::string doc = document({bib}, "publish-avail");
    std::regex order("^<publish-avail><OAI-PMH xmlns=\"http://www.openarchives.org/OAI/2.0/\" "
                     "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                     "xsi:schemaLocation=\"http://www.openarchives.org/OAI/2.0/ "
                     "http://www.openarchives.org/OAI/2.0/OAI-PMH.xsd\">\n"
                     "<responseDate>2026-03-01T10:00:00Z</responseDate>\n"
                     "<request verb=\"ListRecords\" metadataPrefix=\"kv_xmarc\"></request>\n"
                     "<ListRecords>\n<record>\n[^]*</record>\n"
                     "</ListRecords>\n</OAI-PMH>\n</publish-avail>\n$");
    EXPECT_TRUE(std::regex_match(doc, order)) << doc;
    EXPECT_NE(doc.find("<subfield code=\"b\">ZB</subfield>"), std::string::npos) << doc;
    EXPECT_EQ(lint(doc), "");
}

TEST_F(OaiDoc, FilesArePagesEndingWithAResumptionToken) {
    Record *bib = record(1, 7, {{"245$a", "Title"}});
    Record gone{};
    REC_Init(&gone, 100, REC_EXTERNAL);
    gone.id = 8;
    BioFile f{};
    f.descriptor = -1;
    std::string path = dir_ + "/page1.xml";
    std::snprintf(f.name, sizeof f.name, "%s", path.c_str());
    ASSERT_EQ(OAI_OpenFile(&f), 0);
    DataBuffer b{};
    MEM_DataInit(&b, 0);
    EXPECT_EQ(OAI_CnvFromRec(bib, &b), 0);
    EXPECT_EQ(OAI_FlushBuffer(&f, &b), 0);
    EXPECT_EQ(b.length, 0u);
    EXPECT_EQ(OAI_CnvFromRec(&gone, &b), 0);
    OAI_Resumption(&b, "2");
    EXPECT_EQ(OAI_FlushBuffer(&f, &b), 0);
    EXPECT_EQ(OAI_CloseFile(&f), 0);
    // Not open: nothing written, the buffer emptied.
    MEM_DataMove(&b, 3, "abc");
    EXPECT_EQ(OAI_FlushBuffer(&f, &b), 0);
    EXPECT_EQ(b.length, 0u);
    MEM_DataFree(&b);
    REC_Free(&gone);
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    std::string doc = text.str();
    EXPECT_EQ(doc.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<OAI-PMH ", 0), 0u) << doc;
    EXPECT_NE(doc.find("</record>\n<resumptionToken>2</resumptionToken>\n</ListRecords>\n"
                       "</OAI-PMH>\n"),
              std::string::npos)
        << doc;
    EXPECT_EQ(lint(doc), "");

    // The last page's token is empty.
    DataBuffer last{};
    MEM_DataInit(&last, 0);
    OAI_Resumption(&last, "");
    EXPECT_EQ(str(last), "<resumptionToken/>\n");
    MEM_DataFree(&last);

    BioFile bad{};
    bad.descriptor = -1;
    std::snprintf(bad.name, sizeof bad.name, "%s/no/such/dir/x.xml", dir_.c_str());
    EXPECT_EQ(OAI_OpenFile(&bad), OAI_E_CREATE);
}

} // namespace
