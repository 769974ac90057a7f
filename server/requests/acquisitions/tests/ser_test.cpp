// The serials library on the demo pool: the serial title with its pattern for two copies,
// its three subscriptions (2004 at ZB, open-ended at ZB, 2004-2005 at ZW), the routing lists
// of the first subscription (active, closed, active) and the members of the first list.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/gen/pattern.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/usp.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_f853.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/requests/acquisitions/tests/acq_support.h"
#include "server/circulation/ciu.h"
#include "server/services/util/dsp.h"
#include "server/services/utl.h"

namespace {

// Writes the fields into rec: a reference whose field came before starts a new occurrence
// of it ("A50$c" twice gives A50.1$c and A50.2$c), other subfields join their field.
void fill(Record *rec, const AcqFields &fields) {
    // Holds the references as written, subfield included. After "A50$c" a second "A50$c" is a
    // repeat and goes through RCS_Add, while "A50$r" is new and goes through RCS_Put. Two entries
    // "150" with 14 and 10 thus become 150.1 and 150.2.
    std::vector<std::string> seen;
    for (auto &f : fields) {
        std::string ref = f.first;
        bool again = false;
        for (auto &s : seen)
            again = again || s == ref;
        seen.push_back(ref);
        int rc = again ? RCS_Add(rec, ref.c_str(), f.second.c_str())
                       : RCS_Put(rec, ref.c_str(), f.second.c_str());
        EXPECT_EQ(rc, 0) << ref;
    }
}

// Stores a record of file name made by fill; its id.
int32_t storeFilled(const char *name, const AcqFields &fields) {
    // The record is stored empty first, then read, filled and updated, because repeated fields
    // need fill, which works on a record in memory. Reading and updating use the current file,
    // hence UTL_SetFile before them.
    int32_t id = AcqStore(name, {});
    UTL_SetFile(name);
    Record rec{};
    EXPECT_EQ(UTL_ReadRecord(static_cast<uint32_t>(id), &rec), 0);
    fill(&rec, fields);
    EXPECT_EQ(UTL_UpdateRecord(&rec), 0);
    REC_Free(&rec);
    return id;
}

// A record in memory that lives as long as its scope. Pass it by reference, as issue does: the
// destructor frees r, and a copy would free the same contents a second time.
struct Mem {
    Record r{};
    explicit Mem(const AcqFields &fields = {}) {
        EXPECT_EQ(REC_Init(&r, REC_MaxRecLen(), REC_EXTERNAL), 0);
        fill(&r, fields);
    }
    ~Mem() { REC_Free(&r); }
    std::string get(const char *ref) {
        char buf[512];
        return RCS_Get(&r, ref, buf, 511) == 0 ? std::string(buf) : std::string("<none>");
    }
};

class Serials : public AcqPool {
protected:
    // The base set-up has to run first, since the title is read from the pool: it is the one that
    // subscription 1 belongs to. std::stol drops the leading zeros of the stored id and throws if
    // the field holds no number.
    void SetUp() override {
        AcqPool::SetUp();
        std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "ZB");
        title = std::stol(AcqStored("ABONN", 1, "BIB"));
    }
    void TearDown() override {
        // A test may have signed on as DESK. The system user is put back before the base class
        // tears down.
        USR_SetSystemUser();
        AcqPool::TearDown();
    }
    long title = 0;
};

// An issue record of the title: volume, number, date.
void issue(Mem &m, long title, const char *volume, const char *no, const char *date) {
    // The year in 102 is cut from the date, so the date needs at least four characters. "90", "1"
    // and "20040101" give the description "v.90 no.1" and the year 2004.
    RCS_Put(&m.r, "BIB$L", AcqId(static_cast<int32_t>(title)).c_str());
    RCS_Put(&m.r, "101", (std::string("v.") + volume + " no." + no).c_str());
    RCS_Put(&m.r, "103", volume);
    RCS_Put(&m.r, "105", no);
    RCS_Put(&m.r, "106", date);
    RCS_Put(&m.r, "102", std::string(date).substr(0, 4).c_str());
}

// The items of subscription as "A82/A70/A72".
std::vector<std::string> issues(int32_t subscription, const char *volume) {
    // Goes through the items linked to the subscription and keeps those of one volume. Tests give
    // their issues volume numbers of their own, such as 90 and 91, so that items from other steps
    // do not get into the result.
    std::vector<std::string> out;
    for (int32_t id : AcqLinked("ABONN", subscription, "MEX"))
        if (AcqStored("ITEMS", id, "A82") == volume)
            out.push_back(AcqStored("ITEMS", id, "A70") + "/" + AcqStored("ITEMS", id, "A72"));
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(Serials, CreateItemsKeepsTheDateWindowOnceAndTheSublibrary) {
    // DESK, for this test, may work for its own sublibrary ZB only: the ZW subscription is
    // someone else's.
    char sublibrary[16] = {}, modules[USP_MODULE_LEN + 1] = {}, batch[USP_BATCH_LEN + 1] = {};
    ASSERT_EQ(USP_Get("DESK", sublibrary, modules, batch), 0);
    // Copies are needed because the USP_Set calls below change both buffers in place.
    std::string savedModules = modules, savedBatch = batch;
    USP_Set(modules, USP_MOD_ADMIN, 0);
    USP_Set(batch, USP_BAT_FOREIGN_SUBLIB, 0);
    ASSERT_EQ(USP_Put("DESK", "ZB", modules, batch), 0);
    // Signs on as DESK once the reduced rights are stored, so that the items below are created
    // under them.
    ASSERT_EQ(USR_Check("DESK", "DEMO-DESK"), 0);
    // Makes sure that ZW is really refused. Otherwise the empty result for subscription 3 would
    // prove nothing about permissions.
    ASSERT_NE(UTL_CheckSubPerm("ZW"), 0);
    // Puts the rights of DESK back when the test body ends, also when an ASSERT leaves it early.
    // That happens before TearDown, so the stored user is in order again by then.
    struct Restore {
        std::string m, b;
        ~Restore() { USP_Put("DESK", "ZB", m.c_str(), b.c_str()); }
    } restore{savedModules, savedBatch};
    // The first and the last day of 2004 and the day after. They test both ends of the window of
    // subscription 1, which includes its end dates.
    const char *dates[][2] = {{"1", "20040101"}, {"2", "20041231"}, {"3", "20050101"}};
    // The second round repeats the same three issues. It must answer 0 again and add no items, as
    // the lists below hold each issue once.
    for (int round = 0; round < 2; ++round)
        for (auto &d : dates) {
            Mem m;
            issue(m, title, "90", d[0], d[1]);
            EXPECT_EQ(SER_CreateItems(&m.r, 0), 0) << d[1];
        }
    // Subscription 1 stops at 20041231, the open-ended subscription 2 takes all three dates, and
    // subscription 3 gets none: its years 2004-2005 would fit, but its sublibrary is refused.
    EXPECT_EQ(issues(1, "90"), (std::vector<std::string>{"1/20040101", "2/20041231"}));
    EXPECT_EQ(issues(2, "90"),
              (std::vector<std::string>{"1/20040101", "2/20041231", "3/20050101"}));
    EXPECT_TRUE(issues(3, "90").empty());

    // One copy only.
    Mem m;
    issue(m, title, "91", "1", "20040601");
    // The second argument picks the copy: 0 above served all copies, 2 reaches just subscription
    // 2, and 9, which no subscription has, answers SER_NO_SUBSCRIPTION.
    EXPECT_EQ(SER_CreateItems(&m.r, 2), 0);
    EXPECT_TRUE(issues(1, "91").empty());
    EXPECT_EQ(issues(2, "91"), (std::vector<std::string>{"1/20040601"}));
    EXPECT_EQ(SER_CreateItems(&m.r, 9), SER_NO_SUBSCRIPTION);

    // What a new item carries.
    std::vector<int32_t> made;
    for (int32_t id : AcqLinked("ABONN", 1, "MEX"))
        if (AcqStored("ITEMS", id, "A82") == "90" && AcqStored("ITEMS", id, "A70") == "1")
            made.push_back(id);
    // The values are read from made[0], so exactly one item must match; this also shows again that
    // the second round added no double.
    ASSERT_EQ(made.size(), 1u);
    struct Row {
        const char *ref;
        std::string value;
    } rows[] = {{"BIB", AcqId(static_cast<int32_t>(title))},
                {"ABO$L", "000000001"},
                {"SUB", "ZB"},
                {"125", "v.90 no.1"},
                {"A85", "2004"},
                {"A72", "20040101"},
                {"A73", "20040101"},
                {"A97", "02"},
                {"A95", "02"},
                {"A83", "1"},
                {"A27", "20040115"}, // 150.1 of the subscription: 14 days
                {"COL", "SERIA"}};   // the serial item defaults of ZB
    for (const Row &r : rows)
        EXPECT_EQ(AcqStored("ITEMS", made[0], r.ref), r.value) << r.ref;

    // Two different answers: a record without BIB$L names no title and gives UTL_E_NOT_STORED,
    // while an existing title without subscriptions gives SER_NO_SUBSCRIPTION.
    Mem none;
    RCS_Put(&none.r, "106", "20040101");
    EXPECT_EQ(SER_CreateItems(&none.r, 0), UTL_E_NOT_STORED);
    int32_t other = AcqStore("BIBLS", {{"245/00$a", "A title without subscriptions"}});
    Mem lone;
    issue(lone, other, "1", "1", "20040101");
    EXPECT_EQ(SER_CreateItems(&lone.r, 0), SER_NO_SUBSCRIPTION);
}

TEST_F(Serials, ClaimDatesFallBackToLowerLevels) {
    // The intervals behind the rows: this subscription waits 14 days at first and 10 after one
    // claim, the next one has a single interval of 5 days.
    int32_t two = storeFilled("ABONN", {{"SUB", "ZB"}, {"150", "14"}, {"150", "10"}});
    int32_t one = storeFilled("ABONN", {{"SUB", "ZB"}, {"150", "05"}});
    // A39 is the number of claims made. The base date is A73 at level 0 or without a level,
    // otherwise the A50$c with that number; the interval is the 150 one higher, or the nearest
    // lower one present. Level 2 takes 20040401 from A50.2 and, without a 150.3, the 10 days of
    // 150.2: 20040411. Level 7 takes 20040501 and falls back to 5 days: 20040506.
    struct Row {
        const char *name;
        int32_t subscription;
        AcqFields fields;
        const char *a27;
    } rows[] = {
        {"level 0 from the expected date", two, {{"A39", "0"}, {"A73", "20040301"}}, "20040315"},
        {"no level", two, {{"A73", "20040301"}}, "20040315"},
        {"level 2, 150.3 empty, 150.2",
         two,
         {{"A39", "2"}, {"A50$c", "20040315"}, {"A50$c", "20040401"}},
         "20040411"},
        {"level 7 down to 150.1",
         one,
         {{"A39", "7"},
          {"A50$c", "1"},
          {"A50$c", "2"},
          {"A50$c", "3"},
          {"A50$c", "4"},
          {"A50$c", "5"},
          {"A50$c", "6"},
          {"A50$c", "20040501"}},
         "20040506"},
        {"across a year end", one, {{"A73", "20041229"}}, "20050103"},
        {"no base date", two, {{"A39", "1"}}, "<none>"},
        {"arrived",
         two,
         {{"A73", "20040301"}, {"A02$b", "20040305"}, {"A27", "20040315"}},
         "<none>"},
        {"no subscription", 0, {{"A73", "20040301"}, {"A27", "20990101"}}, "20990101"},
    };
    for (Row &row : rows) {
        Mem item(row.fields);
        // ABO$L is left out for subscription 0. Without it the claim date stays as it was, unlike
        // for an arrived item, whose A27 is removed.
        if (row.subscription != 0) RCS_Put(&item.r, "ABO$L", AcqId(row.subscription).c_str());
        EXPECT_EQ(SER_SetNewEda(&item.r), 0);
        EXPECT_EQ(item.get("A27"), row.a27) << row.name;
    }
}

TEST_F(Serials, ClaimCounter) {
    Mem gap;
    // Builds three occurrences of A50, the second with a reply but no claim date. The count stops
    // at this gap and gives 1, although A50.3 has a date again.
    RCS_Insert(&gap.r, "A50$c", "20040101");
    RCS_Add(&gap.r, "A50$r", "reply");
    RCS_Add(&gap.r, "A50$c", "20040301");
    EXPECT_EQ(gap.get("A50.3$c"), "20040301");
    EXPECT_EQ(SER_GetCounter(&gap.r), 1);
    Mem many;
    for (int i = 0; i < 12; ++i)
        RCS_Add(&many.r, "A50$c", "20040101");
    // Twelve claims are stored but the counter does not go beyond 10.
    EXPECT_EQ(SER_GetCounter(&many.r), 10);
    Mem none;
    EXPECT_EQ(SER_GetCounter(&none.r), 0);
    // Zero is written as "0" and does not leave the field out.
    EXPECT_EQ(SER_SetCounter(&none.r, 0), 0);
    EXPECT_EQ(none.get("A39"), "0");
    EXPECT_EQ(SER_SetCounter(&none.r, 3), 0);
    EXPECT_EQ(none.get("A39"), "3");
}

TEST_F(Serials, RoutingSkipsListsThatAreNotActive) {
    int32_t item = AcqStore(
        "ITEMS",
        {{"BIB", AcqId(static_cast<int32_t>(title))}, {"ABO$L", "000000001"}, {"SUB", "ZB"}});
    long list = 0, borrower = 0, days = 0;
    // The second argument is the list the item comes from, 0 meaning none yet. After list 1 comes
    // list 3, because list 2 is closed; after list 3 there is nothing left. An unknown list such
    // as 77 also gives SER_NO_ROUTE.
    EXPECT_EQ(SER_RouteInfo(item, 0, &list, &borrower, &days), 0);
    EXPECT_EQ(list, 1);
    EXPECT_EQ(borrower, 1);
    EXPECT_EQ(days, 21); // 7 days for each of three members
    EXPECT_EQ(SER_RouteInfo(item, 1, &list, &borrower, &days), 0);
    EXPECT_EQ(list, 3);
    EXPECT_EQ(borrower, 3);
    EXPECT_EQ(days, 0); // no days: the item goes on the list without a loan
    EXPECT_EQ(SER_RouteInfo(item, 3, &list, &borrower, &days), SER_NO_ROUTE);
    EXPECT_EQ(SER_RouteInfo(item, 77, &list, &borrower, &days), SER_NO_ROUTE);
    // An item without a subscription has no routing lists to look through.
    int32_t loose = AcqStore("ITEMS", {{"BIB", AcqId(static_cast<int32_t>(title))}});
    EXPECT_EQ(SER_RouteInfo(loose, 0, &list, &borrower, &days), SER_NO_ROUTE);

    long sub = 0, rtl = 0;
    // Turns the number of a subscription and of a list within the title into record ids. List 0
    // asks for the subscription alone, so rtl is not checked there; a list number that does not
    // exist answers UTL_E_NOT_STORED.
    EXPECT_EQ(SER_AboRtlId(title, 1, 3, &sub, &rtl), 0);
    EXPECT_EQ(sub, 1);
    EXPECT_EQ(rtl, 3);
    EXPECT_EQ(SER_AboRtlId(title, 2, 0, &sub, &rtl), 0);
    EXPECT_EQ(sub, 2);
    EXPECT_EQ(SER_AboRtlId(title, 1, 9, &sub, &rtl), UTL_E_NOT_STORED);

    // Records on the list which item was routed last and when: 106 gets today's date and ITM$L the
    // item.
    EXPECT_EQ(SER_UpdateRoute(3, item), 0);
    EXPECT_EQ(AcqStored("ROUTL", 3, "106"), "20260310");
    EXPECT_EQ(AcqStored("ROUTL", 3, "ITM$L"), AcqId(item));

    IdList members{};
    LST_Alloc(&members, 0);
    for (int32_t id : AcqLinked("ROUTL", 1, "RTM"))
        LST_Put(&members, id);
    EXPECT_EQ(members.count, 3u);
    Record rec{};
    // Looks for the member with number 2 among the listed ids and takes its entry out of use.
    // Asking for 2 again therefore fails, while 3 is still found under its own number. The record
    // has to be freed after each successful lookup.
    EXPECT_EQ(SER_MemberRecordLookup(&members, &rec, 2), 0);
    REC_Free(&rec);
    EXPECT_EQ(SER_MemberRecordLookup(&members, &rec, 2), UTL_E_NOT_STORED); // taken already
    EXPECT_EQ(SER_MemberRecordLookup(&members, &rec, 3), 0);
    REC_Free(&rec);
    LST_Free(&members);
}

TEST_F(Serials, UnarrivingARoutedItemDeletesItsLoanFirst) {
    int32_t item = AcqStore("ITEMS", {{"BIB", AcqId(static_cast<int32_t>(title))},
                                      {"ABO$L", "000000001"},
                                      {"SUB", "ZB"},
                                      {"120", "SER-0001"},
                                      {"A73", "20040301"},
                                      {"A02$a", "20040305"},
                                      {"A02$b", "20040305"}});
    ASSERT_GT(item, 0);
    UTL_SetFile("ITEMS");
    long bib = 0, sequence = 0;
    // ACC_GetSeq gives the title and sequence that SER_UnarriveItem works with, while the other
    // calls here use the item id. It reads COMM.current_file, so ITEMS must be set first.
    ASSERT_EQ(ACC_GetSeq(COMM.current_file, "BIBLS", nullptr, static_cast<uint32_t>(item), &bib,
                         &sequence),
              0);
    ASSERT_EQ(bib, title);
    ASSERT_GT(sequence, 0);

    // The last argument 1 puts the item on list 1: its process status A97 becomes 05 and a loan
    // record with the item's own id is made, which names the list.
    EXPECT_EQ(SER_SetItemCirculate(item, 1, 1), 0);
    EXPECT_EQ(AcqStored("ITEMS", item, "A97"), "05");
    EXPECT_EQ(AcqStored("LOANS", item, "RTL$L"), "000000001");
    EXPECT_EQ(AcqStored("LOANS", item, "ITM$L"), AcqId(item));
    long loans = 0;
    // Counts by way of the link from the item, so the loan must be reachable from there and not
    // just exist under its id.
    EXPECT_EQ(CIU_CountLinked("ITEMS", "VBU", item, nullptr, &loans), 0);
    EXPECT_EQ(loans, 1);

    // Takes back the whole arrival: the loan is gone, the status is 02 again, arrival date and 120
    // are removed. The claim date is worked out anew from the expected date, 20040301 plus 14 days
    // giving 20040315.
    EXPECT_EQ(SER_UnarriveItem(bib, sequence), 0);
    EXPECT_EQ(AcqStored("LOANS", item, "ITM$L"), "<gone>");
    EXPECT_EQ(AcqStored("ITEMS", item, "A97"), "02");
    EXPECT_EQ(AcqStored("ITEMS", item, "A02$b"), "<none>");
    EXPECT_EQ(AcqStored("ITEMS", item, "120"), "<none>");
    EXPECT_EQ(AcqStored("ITEMS", item, "A27"), "20040315");
    // The arrival date is gone, so a second call is refused with an answer of its own, distinct
    // from that for a sequence that does not exist.
    EXPECT_EQ(SER_UnarriveItem(bib, sequence), SER_NOT_ARRIVED);
    EXPECT_EQ(SER_UnarriveItem(bib, 999), UTL_E_NOT_STORED);

    // Off the list again without a loan record.
    EXPECT_EQ(SER_SetItemCirculate(item, 1, 1), 0);
    EXPECT_EQ(SER_SetItemCirculate(item, 1, 0), 0);
    EXPECT_EQ(AcqStored("ITEMS", item, "A97"), "<none>");
}

TEST_F(Serials, RunLogCountsOnlyChangedSubscriptions) {
    IdList counts{};
    LST_Alloc(&counts, 0);
    // Must be taken before any item is created: the log call below compares these counts, one for
    // each of the three subscriptions, with the state it finds then.
    ASSERT_EQ(SER_GetItemCount(title, &counts), 0);
    ASSERT_EQ(counts.count, 3u);
    auto logs = [](int32_t sub) {
        std::vector<std::string> out;
        for (int32_t id : AcqLinked("ABONN", sub, "ORL"))
            out.push_back(AcqStored("ORDLG", id, "302") + " " + AcqStored("ORDLG", id, "304"));
        return out;
    };
    // The demo pool may already hold log entries, so the checks compare with the state before the
    // run.
    auto before1 = logs(1), before2 = logs(2);
    for (const char *no : {"1", "2"}) {
        Mem m;
        issue(m, title, "92", no, "20040701");
        // Copy 2 is asked for, so both issues go to subscription 2, and subscriptions 1 and 3 stay
        // unchanged.
        EXPECT_EQ(SER_CreateItems(&m.r, 2), 0);
    }
    EXPECT_EQ(SER_LogItemsCreated(title, &counts), 0);
    EXPECT_EQ(logs(1), before1);
    auto after2 = logs(2);
    // One entry covers the whole run, with the number of items in its text, and not one entry for
    // each item.
    ASSERT_EQ(after2.size(), before2.size() + 1);
    EXPECT_EQ(after2.back(), "04 2 items created");
    int32_t other = AcqStore("BIBLS", {{"245/00$a", "Another title"}});
    // The list still holds the three counts from before. It must come back empty even though the
    // call answers with an error.
    EXPECT_EQ(SER_GetItemCount(other, &counts), SER_NO_SUBSCRIPTION);
    EXPECT_EQ(counts.count, 0u);
    EXPECT_EQ(SER_LogItemsCreated(other, &counts), SER_NO_SUBSCRIPTION);
    LST_Free(&counts);
}

TEST_F(Serials, OneCopysPatternBecomesAnIssueRecord) {
    UTL_SetFile("BIBLS");
    Record stored{};
    ASSERT_EQ(UTL_ReadRecord(static_cast<uint32_t>(title), &stored), 0);
    // Gives the position of the 863 field that belongs to a copy, counted from 1, so 0 can stand
    // for a copy without one.
    EXPECT_EQ(SER_Get863xRept(&stored, 1), 1);
    EXPECT_EQ(SER_Get863xRept(&stored, 2), 2);
    EXPECT_EQ(SER_Get863xRept(&stored, 7), 0);
    Mem copy;
    // Keeps the pattern of one copy: its 863 becomes the first and sole occurrence, whatever its
    // position in the title, and the 853 with the frequency comes along.
    ASSERT_EQ(SER_Cut863x(&stored, &copy.r, 2), 0);
    EXPECT_EQ(copy.get("863$9"), "2");
    EXPECT_EQ(copy.get("863.2$9"), "<none>");
    EXPECT_EQ(copy.get("853$w"), "m");
    EXPECT_EQ(F853_Exist(&copy.r), 1);

    // Three issues on: volume 5 number 4 of April 2004, described in the title's language.
    PatternLevel levels[F853_LEVELS];
    F853_GetLevels(&copy.r, levels);
    // Each call moves the pattern in copy one issue on, in place, with the levels read once before
    // the loop. The steps build on each other, so the calls must all use the same record.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(F853_NextIssue(&copy.r, levels), 0);
    Mem issueRec;
    // Starts from an empty record and takes the state that the pattern has reached. The text in
    // 101 ends in a blank, as the month name brings one along; 104 stays absent.
    ASSERT_EQ(SER_BuildIssue863X(&issueRec.r, &copy.r), 0);
    struct Row {
        const char *ref;
        std::string value;
    } rows[] = {{"BIB$L", AcqId(static_cast<int32_t>(title))},
                {"101", "v.5 no.4 2004 April "},
                {"102", "2004"},
                {"103", "5"},
                {"105", "4"},
                {"106", "20040401"},
                {"130", "04"},
                {"104", "<none>"}};
    for (const Row &r : rows)
        EXPECT_EQ(issueRec.get(r.ref), r.value) << r.ref;

    // Unlike the Mem records, this one has no destructor to free it.
    REC_Free(&stored);
}

TEST_F(Serials, MonthAndSeasonNamesInTheDocumentsLanguage) {
    // A record without 041, or in a language without names of its own here such as "fre", gets the
    // English name. The value 13 is no month and comes out as "M13", in German too. Each text ends
    // in a blank.
    struct Row {
        const char *language, *caption, *value, *expected;
    } rows[] = {
        {"eng", "(month)", "03", "March "},   {"ger", "(month)", "05", "Mai "},
        {"ger", "(season)", "22", "Sommer "}, {"eng", "(season)", "24", "Winter "},
        {"", "(month)", "12", "December "},   {"fre", "(month)", "05", "May "},
        {"ger", "(month)", "13", "M13 "},
    };
    // Noted before the loop, because the function switches to the language of the document while
    // it looks up a name; each row checks that this switch was undone.
    char before[8] = {};
    GTX_GetLanguage(before);
    for (const Row &row : rows) {
        Mem m(AcqFields{{"853$j", row.caption}, {"863$j", row.value}});
        if (row.language[0] != 0) RCS_Insert(&m.r, "041$a", row.language);
        // One byte more than the limit passed on, for the closing zero byte.
        char text[101];
        ASSERT_EQ(F853_GetNumber(&m.r, text, 100), 0);
        std::string want = row.expected;
        EXPECT_EQ(std::string(text), want) << row.language << " " << row.value;
        char after[8] = {};
        GTX_GetLanguage(after);
        EXPECT_STREQ(after, before) << "the GUI language is put back";
    }
    // A file is made current on purpose, so that the check below can tell whether the call put it
    // back.
    UTL_SetFile("ITEMS");
    Mem m(AcqFields{{"853$j", "(month)"}, {"863$j", "01"}});
    char text[101];
    F853_GetNumber(&m.r, text, 100);
    EXPECT_EQ(COMM.current_file, UTL_FindFile("ITEMS")) << "the current file is put back";
}

TEST_F(Serials, PublicationScheduleOfATitle) {
    Record rec{};
    ASSERT_EQ(SER_ReadPubl(title, &rec), 0);
    char buf[64];
    EXPECT_EQ(RCS_Get(&rec, "200", buf, 10), 0);
    EXPECT_STREQ(buf, "V");
    // Unlike F853_GetNumber, this call leaves its own file current. Callers that go on with
    // another file have to set it again.
    EXPECT_EQ(COMM.current_file, UTL_FindFile("PUBLI"));
    REC_Free(&rec);
    int32_t other = AcqStore("BIBLS", {{"245/00$a", "No schedule"}});
    EXPECT_EQ(SER_ReadPubl(other, &rec), UTL_E_NOT_STORED);
}

// Descriptions of schedule issues: number 3 of volume 12 of 2004 on 1 March 2004.
TEST(ScheduleDescription, TemplatePlaceholders) {
    // The fields feed the placeholders: f102 is $Y, f103 $V, f104 $P, and f120_3 the name $N for
    // number 3.
    C0325Message s{};
    std::snprintf(s.f102, sizeof s.f102, "2004");
    std::snprintf(s.f103, sizeof s.f103, "12");
    std::snprintf(s.f104, sizeof s.f104, "Suppl.");
    std::snprintf(s.f120_3, sizeof s.f120_3, "March");
    // A width may follow $I: 3 with %02d gives "03", with %5d four blanks and a 3, and %03 works
    // without its d. Unknown capitals such as $X and $Q vanish, while $v, $i and a lone $ stay as
    // they are. Numbers 25 and 0 have no name, so $N leaves the brackets empty.
    struct Row {
        const char *tmpl;
        long number;
        const char *expected;
    } rows[] = {
        {"v.$V no.$I%02d ($N)", 3, "v.12 no.03 (March)"},
        {"$I%5d|$I%05d|$I", 3, "    3|00003|3"},
        {"$Y $P $X$Q", 3, "2004 Suppl. "},
        {"$v $i 10$ $", 3, "$v $i 10$ $"},
        {"($N)", 25, "()"},
        {"($N)", 0, "()"},
        {"$I%03", 7, "007"},
    };
    for (const Row &r : rows) {
        std::snprintf(s.f100, sizeof s.f100, "%s", r.tmpl);
        EXPECT_EQ(SERR_Describe(&s, r.number, "20040301"), r.expected) << r.tmpl;
    }
    // The date in the configured date template.
    std::snprintf(s.f100, sizeof s.f100, "$D");
    // The expected text comes from DAT_Format itself, so the check holds for any configured date
    // template.
    std::string formatted = DAT_Format("20040301", "");
    EXPECT_EQ(SERR_Describe(&s, 3, "20040301"), formatted);
    // A value that is exactly "-" inserts nothing.
    std::snprintf(s.f104, sizeof s.f104, "-");
    std::snprintf(s.f100, sizeof s.f100, "v.$V$P no.$I");
    EXPECT_EQ(SERR_Describe(&s, 3, "20040301"), "v.12 no.3");
    // Cut at 119 characters.
    std::snprintf(s.f103, sizeof s.f103, "%s", std::string(15, 'x').c_str());
    // Ten times the 15 characters of f103 would be 150, well beyond the limit.
    std::snprintf(s.f100, sizeof s.f100, "$V$V$V$V$V$V$V$V$V$V");
    EXPECT_EQ(SERR_Describe(&s, 3, "20040301").size(), 119u);
}

TEST(ScheduleDescription, StepsByUnit) {
    // Months and years keep the day where they can and otherwise take the last one: 31 January
    // plus one month is 29 February 2004, plus two months 31 March, as the step starts from the
    // original day. A week is seven days. A blank unit counts days: 31 December plus 3 gives 3
    // January.
    struct Row {
        const char *date;
        int amount;
        char unit;
        const char *expected;
    } rows[] = {{"20040131", 1, 'M', "20040229"}, {"20040131", 2, 'M', "20040331"},
                {"20040229", 1, 'Y', "20050228"}, {"20041231", 1, 'W', "20050107"},
                {"20041231", 1, 'D', "20050101"}, {"20041231", 3, ' ', "20050103"},
                {"20040101", 0, 'M', "20040101"}};
    for (const Row &r : rows) {
        // Eight digits and the closing zero byte.
        char out[9];
        ASSERT_EQ(SERR_Step(r.date, r.amount, r.unit, out), 0) << r.date;
        EXPECT_STREQ(out, r.expected) << r.date << " " << r.amount << r.unit;
    }
    char out[9] = "same";
    // A date of seven digits and an empty one are both refused with -1 and not completed.
    EXPECT_EQ(SERR_Step("2004013", 1, 'M', out), -1);
    EXPECT_EQ(SERR_Step("", 1, 'D', out), -1);
}

} // namespace
