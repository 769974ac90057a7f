// The routing list jobs on fixture borrowers, routing lists, memberships and loans of the demo
// pool: ROUT_MEMB's moves and the lists it names, ROUT_USER and ROUT_ITEM's printouts. Each
// test works with borrowers and a sublibrary of its own.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/services/utl.h"

namespace {

using battest::DemoRuntime;

// Opens the pool for direct access for as long as the object lives. The helpers below each create
// their own and close it on return, before a test starts a job. Two must not be nested: the inner
// one closes the pool the outer one still needs.
struct InPool {
    InPool() {
        // A pool that is already open is closed first, so that it is opened here in the mode this
        // code asks for.
        if (DBM_FindPool("LIB") != nullptr) DBM_ClosePool("LIB");
        ok = DBM_OpenPool("LIB", PAR_GetString(COMM.config_set, "LIB", "Path"), 'U', ' ') == 0;
        // store() takes its pool from COMM.current_pool, so this must be set before a record is
        // written.
        COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
        USR_SetSystemUser();
    }
    ~InPool() { DBM_ClosePool("LIB"); }
    bool ok = false;
};

using Fields = std::vector<std::pair<std::string, std::string>>;

// Needs an InPool alive in the caller. Fields with an empty value are left out, which lets callers
// pass an optional link as an empty string. Returns the number the record has after the insert.
uint32_t store(const char *file, const Fields &fields, uint32_t number = 0) {
    EXPECT_EQ(UTL_SetFile(file), 0);
    Record r{};
    REC_Init(&r, 32000, REC_EXTERNAL);
    // With a number given, the record asks for that number instead of 0. lentItem() uses this to
    // store a loan under the number of its item.
    r.id = number;
    for (const auto &f : fields)
        if (!f.second.empty()) EXPECT_EQ(RCS_Add(&r, f.first.c_str(), f.second.c_str()), 0) << f.first;
    REC_PutHead(&r);
    EXPECT_EQ(REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &r), 0) << file;
    // The number is copied before the record is freed.
    uint32_t id = r.id;
    REC_Free(&r);
    return id;
}

// Reads one field back through a pool opened for this call, so it sees what a job has stored. A
// record that cannot be read gives an empty string, just as an empty field does.
std::string get(const char *file, uint32_t id, const char *ref) {
    InPool pool;
    EXPECT_EQ(UTL_SetFile(file), 0);
    OwnedRecord r;
    std::string out;
    if (UTL_ReadRecord(id, &r.rec) == 0) {
        char buf[256] = "";
        RCS_Get(&r.rec, ref, buf, sizeof buf - 1);
        out = buf;
    }
    return out;
}

// The plain form in which links are written. They read back with leading zeros, so comparisons use
// id9() instead.
std::string n(uint32_t id) { return std::to_string(id); }

uint32_t borrower(const std::string &barcode, const std::string &name, const std::string &sub) {
    InPool pool;
    return store("USERS", {{"ID", barcode}, {"NAM$a", name}, {"SUB", sub}});
}

// The sublibrary of a membership is fixed, whatever the borrower's own is. The tests for RUL thus
// have memberships outside the sublibrary they print.
uint32_t member(uint32_t bor, uint32_t list) {
    InPool pool;
    return store("RMEMB", {{"BOR$L", n(bor)}, {"RTL$L", n(list)}, {"SUB", "ZB"}, {"100", "1"}});
}

uint32_t routingList(uint32_t bor, uint32_t item) {
    InPool pool;
    // Item 0 stands for a list without an item: the empty value makes store() leave the link out.
    return store("ROUTL", {{"BEN$L", n(bor)}, {"ITM$L", item != 0 ? n(item) : ""}, {"100", "List"}});
}

// An item of the sublibrary with its loan (status A on loan, R returned) to the borrower.
uint32_t lentItem(const std::string &sub, uint32_t bor, const std::string &status) {
    InPool pool;
    // The bar code is put together from sublibrary, borrower and status: "RMV", 12 and "A" give
    // "RRMV12A". Items that agree in all three get the same one.
    uint32_t item = store("ITEMS", {{"SUB", sub}, {"BAR", "R" + sub + n(bor) + status}});
    store("LOANS", {{"SUB", sub}, {"BOR$L", n(bor)}, {"ITM$L", n(item)}, {"100", status}}, item);
    return item;
}

size_t count(const std::string &text, const std::string &what) {
    size_t k = 0;
    // The search goes on one character after each hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++k;
    return k;
}

std::string id9(uint32_t id) {
    char t[16];
    // Pads to nine digits, the form in which links read back and printouts show numbers: 42
    // becomes "000000042".
    std::snprintf(t, sizeof t, "%09u", id);
    return t;
}

// The demo runtime is started once before the first test, since the helpers rely on the
// configuration and dictionary in COMM.
class Routing : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DemoRuntime::get(); }
    static battest::BatchRun admin(const std::string &line) {
        return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
    }
};

// The mover has four lists and two memberships of his own, so six records are to be moved. The
// lists differ in their item: on loan to him, on loan to another, returned, and none at all.
TEST_F(Routing, MoveTakesMembershipsAndListsAndNamesTheListsWhoseItemHeStillHas) {
    uint32_t from = borrower("RM-FROM", "Mover", "ZB");
    uint32_t to = borrower("RM-TO", "Taker", "ZB");
    uint32_t other = borrower("RM-OTHER", "Other", "ZB");
    uint32_t kept = lentItem("RMV", from, "A");     // still on loan to him
    uint32_t lentOut = lentItem("RMV", other, "A"); // on loan to someone else
    uint32_t back = lentItem("RMV", from, "R");     // returned
    std::vector<uint32_t> lists = {routingList(from, kept), routingList(from, lentOut),
                                   routingList(from, back), routingList(from, 0)};
    std::vector<uint32_t> members = {member(from, lists[0]), member(from, lists[1])};
    // A membership listed under him whose borrower link names someone else.
    uint32_t foreign = member(other, lists[0]);
    {
        InPool pool;
        ASSERT_EQ(UTL_SetFile("RMEMB"), 0);
        // The entry is written straight into the list, with the borrower's number as key and the
        // membership's number as value, four bytes each. The record itself still links to the
        // other borrower, so index and record disagree, which member() alone would not produce.
        uint8_t key[4], value[4];
        MEM_PutFW(key, static_cast<int32_t>(from));
        MEM_PutFW(value, static_cast<int32_t>(foreign));
        DbmDatum k{4, key}, v{4, value};
        ASSERT_EQ(DBM_ListIns("LIB", 175, &k, &v), 0);
    }
    battest::BatchRun run = admin("ROUT_MEMB POOL=L FROM=RM-FROM TO=RM-TO");
    ASSERT_EQ(run.result, 0) << run.console << run.protocol;
    for (uint32_t m : members) EXPECT_EQ(get("RMEMB", m, "BOR$L"), id9(to));
    // The job must go by the link in the record and not by the list entry alone, or it would take
    // a membership from someone else.
    EXPECT_EQ(get("RMEMB", foreign, "BOR$L"), id9(other));
    for (uint32_t l : lists) EXPECT_EQ(get("ROUTL", l, "BEN$L"), id9(to));
    // Just the list for the item he still has is named. The other three have an item lent to
    // someone else, a returned item or no item.
    EXPECT_EQ(count(run.protocol, "ID=[" + id9(from) + "]"), 1u) << run.protocol;
    // The loan stays with the old borrower; the move concerns memberships and lists.
    EXPECT_EQ(get("LOANS", kept, "BOR$L"), id9(from));
    // Two memberships and four lists make 6; the foreign membership is not counted.
    EXPECT_NE(run.console.find("6 records done"), std::string::npos) << run.console;
    EXPECT_NE(run.console.find("FROM=RM-FROM TO=RM-TO INDEX=BAR"), std::string::npos) << run.console;

    // Moved once, he has nothing left to move.
    run = admin("ROUT_MEMB POOL=L FROM=RM-FROM TO=RM-TO");
    ASSERT_EQ(run.result, 0) << run.console;
    EXPECT_NE(run.console.find("0 records done"), std::string::npos) << run.console;
    EXPECT_EQ(run.protocol.find("ID=["), std::string::npos) << run.protocol;
}

// Source and target are the same borrower, so a moved record is still found under the one it came
// from. A job that walked the lists while changing them could meet it again; the count of 5, from
// two lists and three memberships, shows that each is stored once.
TEST_F(Routing, MoveToHimselfStoresEachRecordOnce) {
    uint32_t self = borrower("RM-SELF", "Selfmove", "ZB");
    std::vector<uint32_t> lists = {routingList(self, 0), routingList(self, 0)};
    std::vector<uint32_t> members = {member(self, lists[0]), member(self, lists[1]),
                                     member(self, lists[1])};
    // The index name in lower case is accepted as well.
    battest::BatchRun run = admin("ROUT_MEMB POOL=L INDEX=bar FROM=RM-SELF TO=RM-SELF");
    ASSERT_EQ(run.result, 0) << run.console;
    EXPECT_NE(run.console.find("5 records done"), std::string::npos) << run.console;
    for (uint32_t m : members) EXPECT_EQ(get("RMEMB", m, "BOR$L"), id9(self));
    for (uint32_t l : lists) EXPECT_EQ(get("ROUTL", l, "BEN$L"), id9(self));
}

// Two borrowers share a name, which makes it ambiguous as source and as target (-458). A bar code
// that nobody has gives -457 on either side, and an unknown pool -151.
TEST_F(Routing, MoveRefusesWhatDoesNotNameOneBorrower) {
    borrower("RM-TWIN1", "Twinmove", "ZB");
    borrower("RM-TWIN2", "Twinmove", "ZB");
    uint32_t single = borrower("RM-SINGLE", "Singlemove", "ZB");
    uint32_t list = routingList(single, 0);
    struct Case {
        const char *line;
        int result;
    } cases[] = {
        {"ROUT_MEMB POOL=L INDEX=NAM FROM=Twinmove TO=Singlemove", -458},
        {"ROUT_MEMB POOL=L INDEX=NAM FROM=Singlemove TO=Twinmove", -458},
        {"ROUT_MEMB POOL=L FROM=RM-NOBODY TO=RM-SINGLE", -457},
        {"ROUT_MEMB POOL=L FROM=RM-SINGLE TO=RM-NOBODY", -457},
        {"ROUT_MEMB POOL=Q FROM=RM-SINGLE TO=RM-SINGLE", -151},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(admin(c.line).result, c.result);
    }
    // Several of the refused lines name this borrower as the source, so his list shows that a
    // refusal comes before the first change.
    EXPECT_EQ(get("ROUTL", list, "BEN$L"), id9(single));
}

// The borrowers cover three situations: one with two memberships, one with none, and one in
// another sublibrary.
TEST_F(Routing, UserListPrintsHisMembershipsOrTheHeadAlone) {
    uint32_t reader = borrower("RU-READER", "Routereader", "RUL");
    borrower("RU-NONE", "Routenone", "RUL");
    borrower("RU-ELSE", "Routeelse", "RUX");
    uint32_t l1 = routingList(reader, 0), l2 = routingList(reader, 0);
    uint32_t m1 = member(reader, l1), m2 = member(reader, l2);
    battest::BatchRun run = admin("ROUT_USER POOL=L SUBLIB=RUL SELECT=Routereader HEADER=Readers");
    ASSERT_EQ(run.result, 0) << run.console;
    EXPECT_NE(run.filename.find("rtmlist."), std::string::npos) << run.filename;
    std::string out = DemoRuntime::read(run.filename);
    // rfind with position 0 looks at the start of the text alone, so the mark has to be the first
    // line of the printout.
    EXPECT_EQ(out.rfind("## - PLAIN\n", 0), 0u) << out;
    EXPECT_NE(out.find("Readers"), std::string::npos) << out;
    EXPECT_NE(out.find("Membership " + id9(m1) + " list " + id9(l1)), std::string::npos) << out;
    EXPECT_NE(out.find("Membership " + id9(m2) + " list " + id9(l2)), std::string::npos) << out;

    // Selects by bar code, where the run above found the reader by name. A borrower without
    // memberships is no error: the printout is made with its head and no membership line.
    run = admin("ROUT_USER POOL=L SUBLIB=RUL INDEX=BAR SELECT=RU-NONE HEADER=Nobody");
    ASSERT_EQ(run.result, 0) << run.console;
    out = DemoRuntime::read(run.filename);
    EXPECT_NE(out.find("Nobody"), std::string::npos) << out;
    EXPECT_EQ(out.find("Membership"), std::string::npos) << out << run.console << run.protocol;

    // A borrower of another sublibrary is treated like one that does not exist. Without SELECT the
    // command is refused with -11.
    struct Case {
        const char *line;
        int result;
    } refused[] = {
        {"ROUT_USER POOL=L SUBLIB=RUL SELECT=Routeelse", -457}, // outside the sublibrary
        {"ROUT_USER POOL=L SUBLIB=RUL SELECT=Routenobody", -457},
        {"ROUT_USER POOL=L SUBLIB=RUL", -11},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(admin(c.line).result, c.result);
    }
}

TEST_F(Routing, UserListWithoutTheMembershipLinkWritesNothing) {
    borrower("RU-NOLINK", "Routenolink", "RUN");
    ApplDictPool *pool = GEN_ADPool(COMM.appl_dict.pools, "L");
    ApplDictFile *pat = pool != nullptr ? GEN_ADFile(pool->files, "PAT") : nullptr;
    ASSERT_NE(pat, nullptr);
    // The link RTM taken out of the loaded dictionary for this run.
    ApplDictLink **at = &pat->links;
    while (*at != nullptr && std::strcmp((*at)->name, "RTM") != 0) at = &(*at)->next;
    // Here at points to the pointer that leads to the link, be it the head of the chain or the
    // next field of the entry before. Taking the link out and putting it back is therefore one
    // assignment through at, with no special case for the first entry.
    ASSERT_NE(*at, nullptr);
    ApplDictLink *rtm = *at;
    *at = rtm->next;
    // No assertion may stand between the removal and the restoring below. A fatal one would return
    // from the test and leave the dictionary without the link for the tests that follow.
    battest::BatchRun run = admin("ROUT_USER POOL=L SUBLIB=RUN SELECT=Routenolink OUTPUT=rtm_nolink");
    // At this moment *at is the successor of the removed link, so these two assignments restore
    // the chain in its old order.
    rtm->next = *at;
    *at = rtm;
    // The missing link is not treated as a failure: the job ends with 0 but names no file, and
    // nothing is found under the name the printout would have had.
    EXPECT_EQ(run.result, 0) << run.console;
    EXPECT_TRUE(run.filename.empty()) << run.filename;
    EXPECT_EQ(DemoRuntime::read(DemoRuntime::get().dir() + "/run/print/rtm_nolink." +
                                std::to_string(run.job)),
              "");
}

// An item is printed when it belongs to the sublibrary, is on loan and has a routing list, once
// for each such list. The returned item fails on the status, the RIX item on the sublibrary, and
// the list without an item adds nothing.
TEST_F(Routing, ItemListTakesTheRoutedItemsOnLoanOncePerList) {
    uint32_t bor = borrower("RI-BOR", "Routeitem", "ZB");
    uint32_t twice = lentItem("RIT", bor, "A");
    uint32_t once = lentItem("RIT", bor, "A");
    uint32_t returned = lentItem("RIT", bor, "R");
    uint32_t elsewhere = lentItem("RIX", bor, "A");
    for (uint32_t item : {twice, once, twice, returned, elsewhere}) routingList(bor, item);
    routingList(bor, 0);
    battest::BatchRun run = admin("ROUT_ITEM POOL=L SUBLIB=RIT HEADER=Routed");
    ASSERT_EQ(run.result, 0) << run.console;
    std::string out = DemoRuntime::read(run.filename);
    EXPECT_NE(run.filename.find("rtllist."), std::string::npos) << run.filename;
    EXPECT_NE(out.find("Routed"), std::string::npos) << out;
    // Two lists were stored for this item, hence two lines.
    EXPECT_EQ(count(out, "Item " + id9(twice)), 2u) << out;
    EXPECT_EQ(count(out, "Item " + id9(once)), 1u) << out;
    EXPECT_EQ(count(out, "Item " + id9(returned)), 0u) << out;
    EXPECT_EQ(count(out, "Item " + id9(elsewhere)), 0u) << out;

    // No item was stored for this sublibrary, so the printout has its head but no item line, and
    // the job still ends with 0.
    run = admin("ROUT_ITEM POOL=L SUBLIB=RIN HEADER=Nothing");
    ASSERT_EQ(run.result, 0) << run.console;
    out = DemoRuntime::read(run.filename);
    EXPECT_NE(out.find("Nothing"), std::string::npos) << out;
    EXPECT_EQ(out.find("Item "), std::string::npos) << out;
}

} // namespace
