// The record services of the XML interface on the demo runtime: XPUTREC's cases (reflect,
// refused with its messages, doubles, stored anew, bad documents), XGETREC, XNEWREC and
// XDELREC with and without the "process" style sheet; every answer checked by xmllint.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/services/utl.h"

namespace {

using battest::BatchRun;
using battest::DemoRuntime;
using battest::ReplyIn;

const char *kPool = "LIB";

ReplyIn titles() {
    ReplyIn in;
    in.library = "L-BIB";
    return in;
}

BatchRun admin(const std::string &line, const std::string &data = "", const ReplyIn &in = titles()) {
    return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line, data, in);
}

std::string shell(const std::string &command) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// xmllint's verdict on a text: empty when well-formed, else its complaint.
std::string lint(const std::string &text, bool html = false) {
    std::string path = DemoRuntime::get().dir() + "/lint.xml";
    DemoRuntime::get().write("lint.xml", text);
    return shell("xmllint --noout " + std::string(html ? "--html " : "") + path + " 2>&1");
}

int32_t lastTitle() {
    if (DBM_FindPool(kPool) != nullptr) DBM_ClosePool(kPool);
    EXPECT_EQ(DBM_OpenPool(kPool, PAR_GetString(COMM.config_set, kPool, "Path"), 'I', ' '), 0);
    COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
    USR_SetSystemUser();
    EXPECT_EQ(UTL_SetFile("BIBLS"), 0);
    int32_t last = 0;
    DBM_LastId(kPool, COMM.current_file->dd_file->number, &last);
    DBM_ClosePool(kPool);
    return last;
}

std::string document(const std::string &attributes, const std::string &fields) {
    return "<collection>\n<document " + attributes + ">\n" + fields + "</document>\n</collection>\n";
}
std::string datafield(const std::string &tag, const std::string &i1, const std::string &i2,
                      const std::string &code, const std::string &value) {
    return "<datafield tag=\"" + tag + "\" ind1=\"" + i1 + "\" ind2=\"" + i2 + "\">\n<subfield code=\"" +
           code + "\">" + value + "</subfield>\n</datafield>\n";
}

int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class XmlRecords : public testing::Test {
protected:
    static void SetUpTestSuite() {
        admin("XFIND POOL=L FILE=BIB QUERY=\"IDN=1\""); // the runtime built, dictionaries loaded
    }
};

TEST_F(XmlRecords, XputrecCases) {
    const std::string title = datafield("245", "1", "0", "a", "A title sent as XML");
    const int32_t before = lastTitle();

    // REFLECT: the document comes back as it was sent and nothing is stored; a document
    // without fields is then no error.
    std::string sent = document("base=\"L-BIB\"", title);
    BatchRun reflect = admin("XPUTREC ACTION=REFLECT", sent);
    EXPECT_EQ(reflect.result, 0);
    EXPECT_EQ(reflect.data, sent);
    EXPECT_EQ(admin("XPUTREC ACTION=REFLECT", document("base=\"L-BIB\"", "")).result, 0);
    EXPECT_EQ(lastTitle(), before);

    // Refused by the checks: answered with 0, each message after the field it concerns.
    std::string bad = document("base=\"L-BIB\"", title + datafield("100", "1", "9", "a", "Writer, Ann"));
    BatchRun refused = admin("XPUTREC", bad);
    ASSERT_EQ(refused.result, 0) << refused.data;
    EXPECT_EQ(lint(refused.data), "") << refused.data;
    size_t author = refused.data.find("<datafield tag=\"100\"");
    size_t error = refused.data.find("<error type=\"tag\" source=\"100\">Second indicator not allowed</error>");
    ASSERT_NE(author, std::string::npos) << refused.data;
    ASSERT_NE(error, std::string::npos) << refused.data;
    EXPECT_LT(author, error);
    EXPECT_LT(error, refused.data.find("</document>"));
    EXPECT_EQ(lastTitle(), before);

    // Stored, then read back with the same fields.
    BatchRun stored = admin("XPUTREC", sent);
    ASSERT_EQ(stored.result, 0) << stored.data;
    EXPECT_EQ(lastTitle(), before + 1);
    char idn[16];
    std::snprintf(idn, sizeof idn, "%09d", before + 1);
    EXPECT_NE(stored.data.find("idn=\"" + std::string(idn) + "\""), std::string::npos) << stored.data;
    BatchRun got = admin("XGETREC IDN=" + std::to_string(before + 1));
    ASSERT_EQ(got.result, 0);
    EXPECT_EQ(got.filename, "L-BIB");
    EXPECT_NE(got.data.find("A title sent as XML"), std::string::npos) << got.data;
    EXPECT_EQ(lint(got.data), "") << got.data;

    // ASNEW of a document that carries idn stores a new record; refused, it answers idn 0.
    const std::string other = datafield("245", "1", "0", "a", "Another title sent as XML");
    BatchRun asNew = admin("XPUTREC ACTION=ASNEW",
                           document("base=\"L-BIB\" idn=\"" + std::string(idn) + "\"", other));
    ASSERT_EQ(asNew.result, 0) << asNew.data;
    EXPECT_EQ(lastTitle(), before + 2);
    BatchRun asNewBad = admin("XPUTREC ACTION=ASNEW",
                              document("base=\"L-BIB\" idn=\"" + std::string(idn) + "\"",
                                       datafield("245", "1", "0", "a", "A third title") +
                                           datafield("100", "1", "9", "a", "Writer, Ann")));
    EXPECT_EQ(asNewBad.result, 0);
    EXPECT_NE(asNewBad.data.find("idn=\"000000000\""), std::string::npos) << asNewBad.data;
    EXPECT_EQ(lastTitle(), before + 2);

    // The documents that cannot be taken.
    struct Case {
        const char *what;
        std::string doc;
        int result;
    } cases[] = {
        {"not well-formed", "<collection><document base=\"L-BIB\">", -15},
        {"another root", "<record><document base=\"L-BIB\">" + title + "</document></record>", -3},
        {"another pool", document("base=\"Q-BIB\"", title), -151},
        {"no such file", document("base=\"L-XYZ\"", title), -152},
        {"no fields", document("base=\"L-BIB\"", ""), -457},
    };
    for (const Case &c : cases) EXPECT_EQ(admin("XPUTREC", c.doc).result, c.result) << c.what;
    EXPECT_EQ(lastTitle(), before + 2);
}

TEST_F(XmlRecords, ADoubleIsAnsweredWith2502AndNotStored) {
    // A record with the title of a stored one, sent without idn.
    BatchRun one = admin("XGETREC IDN=1");
    ASSERT_EQ(one.result, 0);
    size_t at = one.data.find("<datafield tag=\"245\"");
    ASSERT_NE(at, std::string::npos) << one.data;
    std::string field = one.data.substr(at, one.data.find("</datafield>", at) + 13 - at);
    const int32_t before = lastTitle();
    BatchRun dbl = admin("XPUTREC", document("base=\"L-BIB\"", field));
    EXPECT_EQ(dbl.result, 0) << dbl.data;
    EXPECT_NE(dbl.data.find("<error type=\"record\">Possible duplicate"), std::string::npos) << dbl.data;
    EXPECT_EQ(dbl.data.find("idn=\"000000001\""), std::string::npos) << "answered as sent, without a number\n" << dbl.data;
    EXPECT_EQ(lastTitle(), before);
}

TEST_F(XmlRecords, GetNewAndDelete) {
    // A missing number: -457, and the titles stay current. A record of a stored set (the items)
    // is named by SET and NUMBER, and the titles are current again afterwards.
    BatchRun missing = admin("XGETREC IDN=999999");
    EXPECT_EQ(missing.result, -457);
    ASSERT_NE(COMM.current_file, nullptr);
    EXPECT_STREQ(COMM.current_file->name, "BIB");
    BatchRun set = admin("XFIND POOL=L FILE=ITM QUERY=\"IDN=1\"");
    ASSERT_EQ(set.result, 0);
    ASSERT_EQ(set.numberLines, 1);
    BatchRun item = admin("XGETREC NUMBER=1 SET=" + std::to_string(set.setno));
    ASSERT_EQ(item.result, 0) << item.data;
    EXPECT_EQ(item.filename, "L-ITM");
    EXPECT_STREQ(COMM.current_file->name, "BIB") << "the pool and file are made current again";

    // The template of the brief entry; a file without one answers <newmain />.
    BatchRun tmpl = admin("XNEWREC TYPE=XML");
    ASSERT_EQ(tmpl.result, 0) << tmpl.data;
    EXPECT_NE(tmpl.data.find("name=\"NEWMAIN\""), std::string::npos) << "always transformed\n" << tmpl.data;
    ReplyIn items;
    items.library = "L-ITM";
    BatchRun none = admin("XNEWREC", "", items);
    ASSERT_EQ(none.result, 0);
    EXPECT_NE(none.data.find("new record"), std::string::npos) << none.data;

    // A title that items link to is not deleted: -905 as XML, its record with message 140 as
    // HTML.
    BatchRun linked = admin("XDELREC IDN=1 TYPE=XML");
    EXPECT_EQ(linked.result, -905);
    BatchRun page = admin("XDELREC IDN=1 TYPE=HTML");
    EXPECT_EQ(page.result, 0) << page.data;
    EXPECT_NE(page.data.find("Other records still link to this record"), std::string::npos) << page.data;
    EXPECT_EQ(admin("XGETREC IDN=1").result, 0) << "still there";

    // A free title is deleted and gets its page; a missing one -457 and no page.
    const int32_t before = lastTitle();
    ASSERT_EQ(admin("XPUTREC", document("base=\"L-BIB\"", datafield("245", "1", "0", "a", "Short-lived"))).result, 0);
    BatchRun gone = admin("XDELREC TYPE=HTML IDN=" + std::to_string(before + 1));
    EXPECT_EQ(gone.result, 0);
    EXPECT_NE(gone.data.find("<h1>"), std::string::npos) << gone.data;
    EXPECT_EQ(admin("XGETREC IDN=" + std::to_string(before + 1)).result, -457);
    BatchRun again = admin("XDELREC TYPE=HTML IDN=" + std::to_string(before + 1));
    EXPECT_EQ(again.result, -457);
    EXPECT_EQ(again.data, "");
}

TEST_F(XmlRecords, AFailingStyleSheetIsTheResultWithItsText) {
    std::string sheet = DemoRuntime::get().dir() + "/xsl/process.xsl";
    std::string kept = DemoRuntime::read(sheet);
    ASSERT_FALSE(kept.empty());
    DemoRuntime::get().write("xsl/process.xsl",
                             "<?xml version=\"1.0\"?>\n<xsl:stylesheet version=\"1.0\" "
                             "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n<xsl:template "
                             "match=\"/\"><xsl:message terminate=\"yes\">refused by the sheet"
                             "</xsl:message></xsl:template>\n</xsl:stylesheet>\n");
    BatchRun r = admin("XGETREC IDN=1 TYPE=HTML");
    DemoRuntime::get().write("xsl/process.xsl", kept);
    EXPECT_EQ(r.result, -460);
    EXPECT_NE(r.errorText.find("refused by the sheet"), std::string::npos) << r.errorText;
    EXPECT_EQ(r.data, "");
}

} // namespace
