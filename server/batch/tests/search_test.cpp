// SEARCH, DISPLAY, FILTER, SCAN, LIST_SET, GET and XGET through the executor on the demo pool:
// the reply fields a caller pages with, and the list right on files outside the catalogue.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/tab.h"
#include "server/foundation/dat.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"

namespace {

using battest::BatchRun;
using battest::DemoRuntime;
using battest::ReplyIn;

// Runs one command line without input text. The values of ReplyIn are, in order, the set number,
// the number of lines wanted, the total of lines and, where given, the current pool and file such
// as "L-BIB".
BatchRun as(const char *user, const char *password, const std::string &line,
            const ReplyIn &in = ReplyIn{}) {
    return DemoRuntime::get().run(user, password, line, "", in);
}
BatchRun admin(const std::string &line, const ReplyIn &in = ReplyIn{}) {
    return as("SYS", "DEMO-ADMIN", line, in);
}
// The user for the refusals: he may search the catalogue, but lacks the list right on patrons and
// holds.
BatchRun cataloguer(const std::string &line, const ReplyIn &in = ReplyIn{}) {
    return as("CATALOGUER", "DEMO-CAT", line, in);
}

// An open range from record 1 upwards, which finds every title; the tests use its set as their
// common starting point.
const char *ALL_BIB = "SEARCH POOL=L FILE=BIB QUERY=\"IDN=1 < *\"";

TEST(Search, RepliesHitsPlusOneAndTheHeadLineWithTheFirstLines) {
    BatchRun all = admin(ALL_BIB);
    ASSERT_EQ(all.result, 0) << all.console;
    ASSERT_GT(all.setno, 0);
    // The total counts the head line too: 25 hits are reported as 26 lines.
    int hits = all.totalLines - 1;
    ASSERT_GT(hits, 20) << "the demo catalogue pages past two windows of ten";
    // With no window asked for, at most 40 hits come with the search, plus the head line: 25 hits
    // give 26 lines, 60 hits give 41.
    EXPECT_EQ(all.numberLines, std::min(hits, 40) + 1);
    EXPECT_EQ(all.job, 0);

    // A window of ten limits the lines sent but not the total, and the same query run again gets a
    // set of its own.
    BatchRun ten = admin(ALL_BIB, ReplyIn{0, 10, 0});
    ASSERT_EQ(ten.result, 0);
    EXPECT_EQ(ten.numberLines, 11);
    EXPECT_EQ(ten.totalLines, hits + 1);
    EXPECT_NE(ten.setno, all.setno);

    // A search without hits still succeeds and makes a set. Its head line is counted in the total
    // but not sent, so the total is 1 while the number of lines is 0.
    BatchRun none = admin("SEARCH POOL=L FILE=BIB QUERY=\"WTI=qqqzzzxx\"");
    ASSERT_EQ(none.result, 0);
    EXPECT_GT(none.setno, 0);
    EXPECT_EQ(none.totalLines, 1);
    EXPECT_EQ(none.numberLines, 0);
    EXPECT_TRUE(none.data.empty()) << none.data;

    BatchRun one = admin("SEARCH POOL=L FILE=BIB QUERY=\"IDN=1\"");
    ASSERT_EQ(one.result, 0);
    EXPECT_EQ(one.totalLines, 2);
    EXPECT_EQ(one.numberLines, 2);
}

TEST(Search, AspectAndFailures) {
    // The code may stand in ASPECT instead of the query: this finds the one record that IDN=1
    // finds, so the total is again one hit plus the head line.
    BatchRun joined = admin("SEARCH POOL=L FILE=BIB QUERY=1 ASPECT=IDNX");
    ASSERT_EQ(joined.result, 0);
    EXPECT_EQ(joined.totalLines, 2);

    // Set 77 goes in with the request; a failed search must answer 0 and not hand the old number
    // back as if it were its result.
    BatchRun bad = admin("SEARCH POOL=L FILE=BIB QUERY=\"(((\"", ReplyIn{77, 0, 0});
    EXPECT_LT(bad.result, 0);
    EXPECT_EQ(bad.setno, 0);
    EXPECT_TRUE(bad.data.empty());

    // Each line breaks one thing: no FILE at all, a file the pool does not have, and a pool that
    // does not exist. Each has its own error code.
    EXPECT_EQ(admin("SEARCH POOL=L QUERY=\"IDN=1\"").result, BAT_E_MISSING); // FILE
    EXPECT_EQ(admin("SEARCH POOL=L FILE=XYZ QUERY=\"IDN=1\"").result, BAT_E_NO_FILE);
    EXPECT_EQ(admin("SEARCH POOL=Q FILE=BIB QUERY=\"IDN=1\"").result, BAT_E_NO_POOL);
}

TEST(ListSet, PagesFromStartAndKeepsTheTotalOfAnEmptySet) {
    BatchRun all = admin(ALL_BIB);
    ASSERT_EQ(all.result, 0);
    int hits = all.totalLines - 1;
    for (int start : {11, 21}) {
        // START counts hits from 1, and each page carries the head line again. With 25 hits,
        // START=11 gives 10 + 1 = 11 lines and START=21 gives the last 5 + 1 = 6; the total stays
        // 26 on both pages.
        BatchRun page = admin("LIST_SET SETNO=" + std::to_string(all.setno) +
                                  " START=" + std::to_string(start),
                              ReplyIn{0, 10, 0});
        ASSERT_EQ(page.result, 0);
        EXPECT_EQ(page.setno, all.setno);
        EXPECT_EQ(page.start, start);
        EXPECT_EQ(page.totalLines, hits + 1);
        EXPECT_EQ(page.numberLines, std::min(hits - start + 1, 10) + 1) << start;
    }

    BatchRun none = admin("SEARCH POOL=L FILE=BIB QUERY=\"WTI=qqqzzzxx\"");
    // For an empty set LIST_SET counts nothing itself: the total that came in, here 17, goes back
    // unchanged, although the search had reported 1.
    BatchRun empty = admin("LIST_SET SETNO=" + std::to_string(none.setno), ReplyIn{0, 0, 17});
    EXPECT_EQ(empty.result, 0);
    EXPECT_EQ(empty.numberLines, 0);
    EXPECT_EQ(empty.totalLines, 17);

    // FILTER takes its set from the request's set number, not from a parameter. On an empty set it
    // also keeps the incoming total and still answers with a valid set number.
    BatchRun filtered = admin("FILTER QUERY=\"001=x\"", ReplyIn{none.setno, 0, 17});
    EXPECT_EQ(filtered.result, 0) << filtered.console;
    EXPECT_EQ(filtered.numberLines, 0);
    EXPECT_EQ(filtered.totalLines, 17);
    EXPECT_GT(filtered.setno, 0);
}

TEST(Display, FirstEntryForNoBelowOneNothingBeyondTheSet) {
    BatchRun all = admin(ALL_BIB);
    ASSERT_EQ(all.result, 0);
    // DISPLAY likewise works on the set number passed in with the request; this reply is the
    // measure for the calls below.
    BatchRun first = admin("DISPLAY NO=1", ReplyIn{all.setno, 0, 0});
    ASSERT_EQ(first.result, 0);
    EXPECT_GT(first.numberLines, 1);
    EXPECT_FALSE(first.data.empty());
    // Zero and negative numbers are no error: they show the first entry.
    for (const char *no : {"0", "-2"}) {
        BatchRun r = admin(std::string("DISPLAY NO=") + no, ReplyIn{all.setno, 0, 0});
        EXPECT_EQ(r.result, 0);
        // the link numbers of a display count on from call to call; the lines are the same
        EXPECT_EQ(r.data.size(), first.data.size()) << no;
        EXPECT_EQ(r.numberLines, first.numberLines) << no;
    }
    // The total is hits + 1, so adding 5 lies past the end for a set of any size. The answer is a
    // success without data.
    BatchRun beyond = admin("DISPLAY NO=" + std::to_string(all.totalLines + 5),
                            ReplyIn{all.setno, 0, 0});
    EXPECT_EQ(beyond.result, 0);
    EXPECT_TRUE(beyond.data.empty());
}

TEST(Scan, CodeInTheQueryEqualsAspect) {
    // The index code before the "=" and the same code in ASPECT must lead to the same place in the
    // index, so both replies have equal size and line count.
    BatchRun inQuery = admin("SCAN POOL=L FILE=BIB QUERY=\"TIT=ab\"");
    ASSERT_EQ(inQuery.result, 0) << inQuery.console;
    EXPECT_GT(inQuery.numberLines, 0);
    // No window is asked for, so this is the limit that applies by default.
    EXPECT_LE(inQuery.numberLines, 30);
    BatchRun aspect = admin("SCAN POOL=L FILE=BIB ASPECT=TIT QUERY=ab");
    ASSERT_EQ(aspect.result, 0);
    EXPECT_EQ(aspect.data.size(), inQuery.data.size());
    EXPECT_NE(inQuery.data.find("CHECK THIS OUT"), std::string::npos);
    EXPECT_EQ(aspect.numberLines, inQuery.numberLines);
}

TEST(LinkedSet, GetXgetAndAnUnknownLink) {
    BatchRun all = admin(ALL_BIB);
    ASSERT_EQ(all.result, 0);
    // The leading blank lets the text be appended directly to a command. SET and NUMBER together
    // pick one title: here the first entry of the set.
    std::string first = " SET=" + std::to_string(all.setno) + " NUMBER=1";
    EXPECT_EQ(admin("GET LINK=NOSUCH" + first).result, -142);
    // Holds are no catalogue file: listing them through a title needs the list right.
    EXPECT_EQ(cataloguer("GET LINK=HOLDS" + first).result, BAT_E_PERMISSION);
    EXPECT_EQ(admin("GET LINK=HOLDS" + first).result, 0);

    // The first title has no host. An empty link is still a success: it makes a new set, reports a
    // total of 1 for the head line, sends no lines and names the linked file.
    BatchRun host = admin("GET LINK=HOST" + first);
    ASSERT_EQ(host.result, 0) << host.console;
    EXPECT_GT(host.setno, all.setno);
    EXPECT_EQ(host.totalLines, 1);
    EXPECT_EQ(host.numberLines, 0);
    EXPECT_EQ(host.filename, "BIB");

    BatchRun items;
    // Looks for the first title that has items. The total is hits + 1, so "no < totalLines" visits
    // entries 1 to the last hit, and a total above 1 means at least one item. The variable first
    // keeps the title found, for the XGET calls below.
    for (int no = 1; no < all.totalLines && items.totalLines <= 1; ++no) {
        first = " SET=" + std::to_string(all.setno) + " NUMBER=" + std::to_string(no);
        items = admin("GET LINK=ITEMS" + first);
        ASSERT_EQ(items.result, 0) << items.console;
    }
    EXPECT_EQ(items.filename, "ITM");
    // Stops the test when no title has items, since the comparisons below would then show nothing.
    ASSERT_GT(items.totalLines, 1);
    EXPECT_EQ(items.numberLines, items.totalLines);

    // XGET counts records without a head line: for a title with three items GET reports 4 lines
    // and XGET reports 3. Without COUNT it sends no data, just the set number.
    BatchRun x = admin("XGET LINK=ITEMS" + first);
    ASSERT_EQ(x.result, 0);
    EXPECT_NE(x.setno, all.setno);
    EXPECT_EQ(x.numberLines, items.totalLines - 1);
    EXPECT_EQ(x.totalLines, items.totalLines - 1);
    EXPECT_TRUE(x.data.empty());
    // Listing the set made by XGET brings the head line back, so the count equals that of GET
    // again.
    BatchRun listed = admin("LIST_SET SETNO=" + std::to_string(x.setno));
    EXPECT_EQ(listed.result, 0);
    EXPECT_EQ(listed.numberLines, items.numberLines);
    // With COUNT the linked records come along in the XML record form of their file.
    BatchRun withRecords = admin("XGET LINK=ITEMS COUNT=20" + first);
    ASSERT_EQ(withRecords.result, 0) << withRecords.console;
    // Counts the opening tags by searching on from one character past each find; there must be one
    // document for each linked record.
    size_t documents = 0;
    for (size_t at = withRecords.data.find("<document base=\"L-ITM\""); at != std::string::npos;
         at = withRecords.data.find("<document base=\"L-ITM\"", at + 1))
        ++documents;
    EXPECT_EQ(documents, static_cast<size_t>(x.totalLines)) << withRecords.data;
}

TEST(ListRight, PatronsNeedPositionNineTheCatalogueDoesNot) {
    // The same user and the same kind of query give two answers: refused on the patron file,
    // accepted on the catalogue at the end of the test. The administrator's search between them
    // shows that the patron file does have records to find.
    EXPECT_EQ(cataloguer("SEARCH POOL=L FILE=PAT QUERY=\"IDN=1 < *\"").result, BAT_E_PERMISSION);
    BatchRun served = admin("SEARCH POOL=L FILE=PAT QUERY=\"IDN=1 < *\"");
    EXPECT_EQ(served.result, 0);
    EXPECT_GT(served.totalLines, 1);
    EXPECT_EQ(cataloguer(ALL_BIB).result, 0);
}

} // namespace

namespace {

TEST(XInfo, FormatsAndIndexesOfTheCurrentFile) {
    DemoRuntime::get();
    // XINFO gets its pool and file from the request's current file, not from POOL and FILE
    // parameters.
    ReplyIn bib{0, 0, 0, "L-BIB"};
    BatchRun forms = admin("XINFO WHAT=FORMATS", bib);
    ASSERT_EQ(forms.result, 0) << forms.console;
    // rfind with position 0 tests the beginning of the text alone, so the answer must start with
    // this tag.
    EXPECT_EQ(forms.data.rfind("<info what=\"FORMATS\"", 0), 0u) << forms.data;
    EXPECT_NE(forms.data.find("<list name=\"BRIEF\""), std::string::npos) << forms.data;
    EXPECT_EQ(forms.data.back(), '\n');
    BatchRun all = admin("XINFO WHAT=INDEXES", bib);
    // TYPE=SCAN narrows the list to part of the indexes: the title index stays, the ISB index
    // drops out, and so fewer lines come than without it.
    BatchRun scan = admin("XINFO WHAT=INDEXES TYPE=SCAN", bib);
    ASSERT_EQ(scan.result, 0);
    EXPECT_NE(scan.data.find("<TIT>"), std::string::npos) << scan.data;
    EXPECT_EQ(scan.data.find("<ISB>"), std::string::npos) << scan.data;
    EXPECT_LT(scan.numberLines, all.numberLines);
}

} // namespace

namespace {

// True when xmllint finds the text a well-formed document.
bool wellFormed(const std::string &xml) {
    // Every call overwrites the same file in the runtime's folder. The shell returns a non-zero
    // status when xmllint is not installed, so the check then answers false instead of passing
    // unnoticed.
    std::string path = DemoRuntime::get().write("xinfo-check.xml", xml);
    return std::system(("xmllint --noout " + path + " 2>/dev/null").c_str()) == 0;
}

TEST(XInfo, EveryKindOfAnswerIsWellFormed) {
    ReplyIn bib{0, 0, 0, "L-BIB"};
    struct Case {
        const char *line;
        const char *head;
    };
    // The heads are compared up to the closing bracket, so they also fix which attributes appear:
    // none for the basics, the pool alone for its tables, the file as well for formats and
    // indexes, and the record number for links. The last row is a kind that XINFO does not know.
    const Case cases[] = {
        {"XINFO", "<info what=\"BASICS\">"},
        {"XINFO WHAT=SUB-LIBRARY", "<info what=\"SUB-LIBRARY\" base=\"L\">"},
        {"XINFO WHAT=FORMATS", "<info what=\"FORMATS\" base=\"L\" file=\"BIB\">"},
        {"XINFO WHAT=INDEXES", "<info what=\"INDEXES\" base=\"L\" file=\"BIB\">"},
        {"XINFO WHAT=RECLINKS IDN=1", "<info what=\"RECLINKS\" base=\"L\" file=\"BIB\" idn=\"1\">"},
        {"XINFO WHAT=PATRON-TYPE", "<info what=\"PATRON-TYPE\" base=\"L\">"},
        {"XINFO WHAT=MATERIAL-TYPE", "<info what=\"MATERIAL-TYPE\" base=\"L\">"},
        {"XINFO WHAT=formats", "<info what=\"formats\" base=\"L\">"},
    };
    for (const Case &c : cases) {
        BatchRun r = admin(c.line, bib);
        ASSERT_EQ(r.result, 0) << c.line << r.console;
        EXPECT_EQ(r.data.rfind(c.head, 0), 0u) << c.line << "\n" << r.data;
        EXPECT_TRUE(wellFormed(r.data)) << c.line << "\n" << r.data;
        // The answer starts with the info element itself, without an XML declaration.
        EXPECT_NE(r.data.rfind("<?xml", 0), 0u);
        EXPECT_EQ(r.data.back(), '\n') << c.line;
    }
    // Kinds are case-sensitive. An unknown one is no error: its name is echoed in an empty element
    // and the result is 0.
    EXPECT_EQ(admin("XINFO WHAT=formats", bib).data, "<info what=\"formats\" base=\"L\"></info>\n");
    BatchRun patrons = admin("XINFO WHAT=PATRON-TYPE", bib);
    EXPECT_NE(patrons.data.find("<entry key=\"AD\">"), std::string::npos) << patrons.data;
    // One line is counted for each entry, without a head line.
    EXPECT_EQ(patrons.numberLines, 4);
    BatchRun material = admin("XINFO WHAT=MATERIAL-TYPE", bib);
    EXPECT_NE(material.data.find("<entry key="), std::string::npos) << material.data;
    BatchRun basics = admin("XINFO", bib);
    EXPECT_NE(basics.data.find("<sublib name="), std::string::npos) << basics.data;
    EXPECT_NE(basics.data.find("<file name=\"BIB\">"), std::string::npos) << basics.data;
}

TEST(XInfo, FormatsLeaveOutDisplayFormsOfLayoutOne) {
    BatchRun forms = admin("XINFO WHAT=FORMATS", ReplyIn{0, 0, 0, "L-BIB"});
    ASSERT_EQ(forms.result, 0);
    // The names come from the loaded dictionary, so the check follows it when display forms are
    // added or changed: each BIB form of kind D with layout 1 or below must be missing from the
    // answer.
    for (ApplDictFormat *f = COMM.appl_dict.formats; f != nullptr; f = f->next)
        if (f->kind == 'D' && f->layout <= 1 && f->name != nullptr && f->file != nullptr &&
            std::string(f->file) == "BIB")
            EXPECT_EQ(forms.data.find(std::string("<display name=\"") + f->name + "\""),
                      std::string::npos)
                << f->name;
    // Without a current file in the request there is nothing to list formats for.
    EXPECT_EQ(admin("XINFO WHAT=FORMATS").result, -453);
}

} // namespace

namespace {

TEST(List, WritesTheReportFileOfTheWholeFileAndReplacesAnOldOne) {
    DemoRuntime::get();
    // FORMAT has no default, and the error text names the missing parameter.
    BatchRun noForm = admin("LIST POOL=L FILE=BIB");
    EXPECT_EQ(noForm.result, BAT_E_MISSING);
    EXPECT_EQ(noForm.errorText, "The required parameter FORMAT is missing");

    BatchRun first = admin("LIST POOL=L FILE=BIB FORMAT=CARD OUTPUT=cards");
    ASSERT_EQ(first.result, 0) << first.console << first.protocol;
    ASSERT_FALSE(first.filename.empty());
    EXPECT_NE(first.filename.find("/cards"), std::string::npos) << first.filename;
    std::string all = DemoRuntime::read(first.filename);
    EXPECT_NE(all.find("## - "), std::string::npos) << all.substr(0, 200);
    // No SELECT was given; the protocol shows the range over the whole file that the job used in
    // its place.
    EXPECT_NE(first.protocol.find("SELECT=IDN=1 < *"), std::string::npos) << first.protocol;

    // An old file of the name the job gets is replaced; a selection lists less.
    char next[8];
    // The report's name ends in the job number with at least four digits. After job 12 the next
    // file ends in ".0013", so the old file can be planted before the job runs; no other job may
    // run between the two.
    std::snprintf(next, sizeof next, ".%04d", first.job + 1);
    std::string stale = first.filename.substr(0, first.filename.rfind('.')) + next;
    { std::FILE *f = std::fopen(stale.c_str(), "w"); ASSERT_NE(f, nullptr); std::fputs("OLD-CONTENT", f); std::fclose(f); }
    BatchRun one = admin("LIST POOL=L FILE=BIB FORMAT=CARD OUTPUT=cards SELECT=\"IDN=1\"");
    ASSERT_EQ(one.result, 0) << one.console;
    // Confirms the predicted name. Without it the search for the old content could look into a
    // different file and prove nothing.
    ASSERT_EQ(one.filename, stale);
    std::string single = DemoRuntime::read(one.filename);
    EXPECT_EQ(single.find("OLD-CONTENT"), std::string::npos);
    EXPECT_LT(single.size(), all.size());

    // The on-loan filter leaves a set of another file as it is.
    BatchRun onloan = admin("LIST POOL=L FILE=BIB FORMAT=CARD OUTPUT=cards ONLOAN=Y");
    ASSERT_EQ(onloan.result, 0);
    EXPECT_EQ(DemoRuntime::read(onloan.filename).size(), all.size());
    EXPECT_NE(onloan.protocol.find("ONLOAN=Y SINCE="), std::string::npos) << onloan.protocol;

    // The cataloguer may SEARCH this file, but the LIST job over the same titles is refused to
    // him.
    EXPECT_EQ(cataloguer("LIST POOL=L FILE=BIB FORMAT=CARD OUTPUT=cards").result,
              BAT_E_PERMISSION);
}

} // namespace

namespace {

// Stores one record of a demo file (fields as reference=value pairs) under id.
void store(const char *fileName, uint32_t id, const std::vector<std::pair<std::string, std::string>> &fields) {
    // The pool has to be open for writing when this is called. A failed ASSERT returns from this
    // function alone, and the caller goes on with its next record.
    ApplDictPool *pool = GEN_ADPool(COMM.appl_dict.pools, "L");
    ASSERT_NE(pool, nullptr);
    ApplDictFile *file = GEN_ADFile(pool->files, fileName);
    ASSERT_NE(file, nullptr);
    OwnedRecord r;
    ASSERT_EQ(REC_Init(&r.rec, 4000, REC_EXTERNAL), 0);
    // The caller chooses the number. It is set before the insert so that the record is stored
    // under it, which lets an item and its loan share one number.
    r.rec.id = id;
    for (const auto &f : fields)
        ASSERT_EQ(RCS_Put(&r.rec, f.first.c_str(), f.second.c_str()), 0) << f.first;
    ASSERT_EQ(REC_Insert(pool->dd_pool, file->dd_file, &r.rec), 0) << fileName << id;
}

TEST(List, OnLoanFiltersTheItemFile) {
    DemoRuntime::get();
    // Each item's call number names its case; the clock is today, SINCE=2 cuts two years back.
    time_t now = DAT_Now();
    // tm_year counts from 1900 and tm_mon from 0, hence the additions below. In March 2026 the old
    // date becomes 20210101 and the recent one is the current day, so the limit of two years falls
    // between them whenever the test runs.
    struct tm t{};
    localtime_r(&now, &t);
    char old[9], recent[9];
    std::snprintf(old, sizeof old, "%04d0101", t.tm_year + 1900 - 5);
    std::snprintf(recent, sizeof recent, "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    // The two flags are the expected answers: onLoan for ONLOAN=Y and freeSince for ONLOAN=N
    // SINCE=2. Both can be false, as for an item that is in the house but was lent recently.
    struct Item {
        uint32_t id;
        const char *name;
        const char *status;
        const char *a97;
        const char *a02;
        const char *loanState; // null: no loan record
        const char *loanDate;
        bool onLoan, freeSince;
    };
    // Loan state A counts as on loan, C does not. With a C loan the loan date decides: 900003 has
    // an old A02 and is still left out for its recent loan. Without a loan the date in A02
    // decides, as 900006 and 900007 show. A filled A97 or status 03 keeps an item out however old
    // it is.
    const Item items[] = {
        {900001, "CASE-ONLOAN", "01", "", old, "A", old, true, false},
        {900002, "CASE-OLDLOAN", "01", "", old, "C", old, false, true},
        {900003, "CASE-RECENTLOAN", "01", "", old, "C", recent, false, false},
        {900004, "CASE-A97", "01", "X", old, nullptr, nullptr, false, false},
        {900005, "CASE-NOTLOANABLE", "03", "", old, nullptr, nullptr, false, false},
        {900006, "CASE-NOLOAN-OLD", "01", "", old, nullptr, nullptr, false, true},
        {900007, "CASE-NOLOAN-NEW", "01", "", recent, nullptr, nullptr, false, false},
    };
    // The items are stored straight into the demo pool, which this test opens itself as the
    // system user.
    USR_SetSystemUser();
    // BAT_PoolOpen takes no pool name, so the current pool has to be set before it.
    COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
    ASSERT_NE(COMM.current_pool, nullptr);
    ASSERT_GE(BAT_PoolOpen('R', 'N'), 0);
    for (const Item &i : items) {
        // Item 900001 gets barcode 3999900001 and volume V1, item 900007 volume V7, which gives
        // SORT=3 a known order.
        std::vector<std::pair<std::string, std::string>> f = {
            {"BAR", std::string("3999") + std::to_string(i.id)}, {"SUB", "ZB"}, {"CAL", i.name},
            {"A95", i.status}, {"A02$a", i.a02},
            {"ENU", "V" + std::to_string(i.id - 900000)}}; // volumes ascend with the ids
        // An empty A97 is not stored at all, so these items lack the field instead of having an
        // empty one.
        if (i.a97[0] != '\0') f.push_back({"A97", i.a97});
        store("ITM", i.id, f);
        // The loan is stored under its item's number; items without a loan state get no loan
        // record.
        if (i.loanState != nullptr) store("LOA", i.id, {{"100", i.loanState}, {"101", i.loanDate}});
    }
    BAT_PoolClose();
    // An item without loan, holds or title has no record links.
    BatchRun links = admin("XINFO WHAT=RECLINKS IDN=900004", ReplyIn{0, 0, 0, "L-ITM"});
    ASSERT_EQ(links.result, 0);
    EXPECT_EQ(links.data, "<info what=\"RECLINKS\" base=\"L\" file=\"ITM\" idn=\"900004\"></info>\n");
    // XINFO checks the list right too: record links of a patron are refused to the cataloguer.
    EXPECT_EQ(cataloguer("XINFO WHAT=RECLINKS IDN=1", ReplyIn{0, 0, 0, "L-PAT"}).result,
              BAT_E_PERMISSION);
    // The range covers exactly the seven items stored above, so the reports are free of other demo
    // items; the filters and the sort are appended to this line.
    const std::string base =
        "LIST POOL=L FILE=ITM FORMAT=SPINE-LABEL SUBLIB=ZB OUTPUT=onloan SELECT=\"IDN=900001 < 900007\"";
    // A range search lists the highest id first; SORT=3 (volume, then barcode) turns it round.
    BatchRun byId = admin(base);
    ASSERT_EQ(byId.result, 0) << byId.console;
    std::string plain = DemoRuntime::read(byId.filename);
    // Unsorted, 900007 is printed first and 900001 last, so the item on loan stands after the new
    // one.
    EXPECT_GT(plain.find("CASE-ONLOAN"), plain.find("CASE-NOLOAN-NEW")) << plain;
    BatchRun sorted = admin(base + " SORT=3");
    ASSERT_EQ(sorted.result, 0) << sorted.console;
    std::string byVolume = DemoRuntime::read(sorted.filename);
    ASSERT_NE(byVolume.find("CASE-ONLOAN"), std::string::npos) << byVolume;
    // By volume V1 comes before V7, the reverse of the unsorted report.
    EXPECT_LT(byVolume.find("CASE-ONLOAN"), byVolume.find("CASE-NOLOAN-NEW")) << byVolume;

    for (const char *filter : {"ONLOAN=Y", "ONLOAN=N SINCE=2"}) {
        BatchRun r = admin(base + " " + filter);
        ASSERT_EQ(r.result, 0) << filter << r.console;
        std::string out = DemoRuntime::read(r.filename);
        for (const Item &i : items) {
            // Picks the expected column for the filter that is running.
            bool want = std::string(filter) == "ONLOAN=Y" ? i.onLoan : i.freeSince;
            // No case name is part of another, so finding the name anywhere in the report
            // identifies its item.
            EXPECT_EQ(out.find(std::string(i.name) + "\n") != std::string::npos ||
                          out.find(std::string(i.name) + " ") != std::string::npos ||
                          out.find(i.name) != std::string::npos,
                      want)
                << filter << " " << i.name << "\n" << out;
        }
    }
}

} // namespace

namespace {

TEST(XInfo, ALongListStopsAfterTheEntryThatPassesAThousand) {
    DemoRuntime::get();
    ApplDictPool *pool = GEN_ADPool(COMM.appl_dict.pools, "L");
    ASSERT_NE(pool, nullptr);
    // The lines are written straight into the table in this process, so the pool is made current
    // and opened here, and closed again before the XINFO job runs.
    COMM.current_pool = pool;
    ASSERT_GE(BAT_PoolOpen('R', 'N'), 0);
    char key[16];
    for (int i = 0; i < 1200; ++i) {
        // Keys run from Z0000 to Z1199: 1200 lines, which passes the limit whatever the table held
        // before.
        std::snprintf(key, sizeof key, "Z%04d", i);
        ASSERT_EQ(TAB_PutLine(pool->dd_pool->name, 93, 1, "ENG", key, "many", key), 0) << i;
    }
    BAT_PoolClose();
    BatchRun r = admin("XINFO WHAT=MATERIAL-TYPE", ReplyIn{0, 0, 0, "L-BIB"});
    ASSERT_EQ(r.result, 0) << r.console;
    size_t entries = 0;
    for (size_t at = r.data.find("<entry "); at != std::string::npos; at = r.data.find("<entry ", at + 1))
        ++entries;
    // The limit is tested after an entry is written: the thousandth does not yet pass it, the next
    // one does and is the last, so 1001 come back.
    EXPECT_EQ(entries, 1001u);
    EXPECT_EQ(r.numberLines, 1001);
    // A list that is cut off must still close its elements.
    EXPECT_TRUE(wellFormed(r.data));
    // A job has run since the pool was last made current, so it is set again before opening.
    COMM.current_pool = pool;
    ASSERT_GE(BAT_PoolOpen('R', 'N'), 0);
    // Takes the 1200 lines out again, so that other tests meet the demo table as it was.
    for (int i = 0; i < 1200; ++i) {
        std::snprintf(key, sizeof key, "Z%04d", i);
        TAB_DelLine(pool->dd_pool->name, 93, 1, "ENG", key);
    }
    BAT_PoolClose();
}

} // namespace
