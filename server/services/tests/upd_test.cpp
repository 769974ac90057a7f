// Update rules on a small pool: choosing the rule, reading flat text, storing new records with
// their statistics, refusing stale updates, and replication of new, changed and deleted records.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_parse.h"
#include "server/dictionary/pool.h"
#include "server/services/upd.h"
#include "server/services/upd_svc.h"
#include "server/services/tests/upd_support.h"
#include "server/dictionary/usr.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"

namespace {

// Data dictionary of the pool UP that the tests run on. File 1 holds the titles and file 2 the
// items; an item's TIT field is a link to a title, indexed through list file 130, which is how the
// fusing test finds the items of a duplicate. File 90 receives the statistics counts. Tags marked
// (*) may occur more than once, which lets a title carry two 245 fields and a CAT stamp for more
// than one change.
const char *const kDict = R"(POOL=UP,FILE=UFILES
(UFILES)
FILE=1,TYPE=RECORD,TAG=TTAGS
FILE=2,TYPE=RECORD,TAG=ITAGS,LINK=ILNK
FILE=90,TYPE=RECORD,TAG=STAGS
FILE=130,TYPE=LIST,INDEXLEN=8
(TTAGS)
TAG=001,SUB=S001
TAG=026
TAG=245(*),SUB=S245,INDIC=Y
TAG=CAT(*),SUB=SCAT
TAG=DEL,SUB=SDEL
(S001)
TAG=a
(S245)
TAG=a
TAG=b
(SCAT)
TAG=a
TAG=c
TAG=h
(SDEL)
TAG=a
(ITAGS)
TAG=TIT,TYPE=LINK
TAG=NOT
(ILNK)
LINK=1,FILE=1,LIST=130,LINKTAG=IBACK
(IBACK)
LINKTAG=TIT
(STAGS)
TAG=100
TAG=101
TAG=102
)";

using updtest::get;
using updtest::line;

// Needs no pool, because the rule depends on the action text alone. Short and long spellings share
// a rule (UPD and UPDATE both give 6), and FIX may be followed by further letters. A suffix has to
// match, however: NEW-CHK gives 4, while NEW-CHECK is refused.
TEST(UpdRules, ChoosingTheRule) {
    struct Row {
        const char *action;
        int rule;
    } rows[] = {{"NEW", 3},
                {"NEW-CHK", 4},
                {"UPD", 6},
                {"UPDATE-CHK", 7},
                {"UPDATE", 6},
                {"D", 1},
                {"C", 0},
                {"SORT", 5},
                {"FIX", 8},
                {"FIXNEWABC", 8},
                {"REPLACE", UPD_E_NO_RULE},
                {"", UPD_E_NO_RULE},
                {"NEW-CHECK", UPD_E_NO_RULE}};
    for (const Row &r : rows)
        EXPECT_EQ(UPD_Rule(r.action), r.rule) << r.action;
}

// Gives each test a fresh pool and an application dictionary wired by hand instead of read from a
// file. The application entries are members because COMM and the entries themselves hold plain
// pointers to them, so they must stay in place until TearDown has cleared COMM.
class UpdPool : public testing::Test {
protected:
    std::string dir_;
    DataDictPool *pool_ = nullptr;
    ApplDictPool apool_{};
    ApplDictFile titles_{}, items_{};
    ApplDictLink itemLink_{};
    ApplDictName names_[2]{};
    ApplDictCount counter_{};

    void SetUp() override {
        updtest::openPool("dict_upd_", kDict, &dir_, &pool_);
        // A failed ASSERT inside openPool only leaves that helper. Without this check the set-up
        // would go on and dereference a pool_ that may still be null.
        if (HasFatalFailure()) return;
        titles_.name = const_cast<char *>("BIBLS");
        titles_.dd_file = GEN_DDFile(pool_->files, 1);
        // With 'Y' the record read from flat text comes out ordered; ReadingFlatText switches this
        // to 'N' to see the unordered marker.
        titles_.subsort = 'Y';
        // Counts the action NEW on file 1 into file 90. The key NEWTIT is what the test later
        // finds in field 100 of the statistics record.
        counter_.number = 1;
        counter_.key = const_cast<char *>("NEWTIT");
        counter_.action = const_cast<char *>("NEW");
        counter_.stat_file = 90;
        counter_.source_file = 1;
        apool_.name = const_cast<char *>("U");
        apool_.dd_pool = pool_;
        apool_.files = &titles_;
        items_.name = const_cast<char *>("ITEMS");
        items_.dd_file = GEN_DDFile(pool_->files, 2);
        titles_.next = &items_;
        // The titles' view of the items that point to them.
        itemLink_.name = const_cast<char *>("ITM");
        // File 2 and its link 1 are the items' own TIT link, seen here from the title's side;
        // direct 'B' marks that backward view.
        itemLink_.dd_file_no = 2;
        itemLink_.dd_link = GEN_DDLink(items_.dd_file->links, 1);
        itemLink_.direct = 'B';
        titles_.links = &itemLink_;
        names_[0].name = names_[0].value = const_cast<char *>("BIBLS");
        names_[0].next = &names_[1];
        names_[1].name = names_[1].value = const_cast<char *>("ITEMS");
        apool_.names = &names_[0];
        apool_.counts = &counter_;
        // The update functions take no pool or file argument from run(), so they work on whatever
        // COMM names. The titles are the current file for every test unless it changes this
        // itself.
        COMM.current_pool = &apool_;
        COMM.current_file = &titles_;
        USR_SetSystemUser();
        CTX_LimitDefaults(&COMM); // work buffers of the link lists
    }
    // closePool resets the COMM pointers into this fixture before the members they point to are
    // destroyed.
    void TearDown() override {
        updtest::closePool(dir_);
    }
    // Returns the read's own code: 0 when the record is there, 1 when no record is stored under
    // that number. The caller frees rec.
    int stored(DataDictFile *f, uint32_t id, Record *rec) {
        return REC_Read(pool_, f, id, rec, REC_MaxRecLen(), REC_EXTERNAL);
    }
    // Runs an action on a flat text; the record number handed back.
    int run(const char *action, int32_t *id, std::string flat, int *lines = nullptr,
            std::string *out = nullptr) {
        DataBuffer buf{};
        MEM_DataInit(&buf, 0);
        MEM_DataMove(&buf, static_cast<uint32_t>(flat.size()), flat.data());
        DataBuffer n{}, p{}, l{};
        // Only the addresses of the three buffers are kept here, so the buffers must outlive the
        // call; run() frees them afterwards without looking at their contents.
        UpdErrors errors{&n, &p, &l};
        int dummy = 0;
        int rc = UPD_Execute(action, id, &buf, lines ? lines : &dummy, 0, &errors);
        // Copied before the buffer is freed, since the action hands its resulting text back in the
        // same buffer it was given. A null data pointer becomes an empty string.
        if (out) out->assign(buf.data ? buf.data : "", buf.length);
        MEM_DataFree(&buf);
        MEM_DataFree(&n);
        MEM_DataFree(&p);
        MEM_DataFree(&l);
        return rc;
    }
};

TEST_F(UpdPool, ReadingFlatText) {
    std::string flat = line("245", "10", "$$aX$$bY") + line("245", "  ", "$$aZ") +
                       line("026", "  ", "   ") + line("001", "  ", "$$a  K1  ") +
                       line("900", "  ", "");
    // The length counts what follows the four digits: 3 for the tag, 2 for the indicators, 1 for
    // the "L" and 8 for "$$aX$$bY" make 14.
    ASSERT_EQ(flat.substr(0, 4), "0014");
    Record rec{};
    ASSERT_EQ(UPD_Z00ToInt(5, flat.data(), static_cast<int32_t>(flat.size()), &rec, &titles_, 0),
              0);
    EXPECT_EQ(rec.id, 5u);
    EXPECT_EQ(get(&rec, "245$a"), "X");
    EXPECT_EQ(get(&rec, "245$b"), "Y");
    // The second 245 line becomes a second occurrence and is not merged into the first, whose $a
    // is still X.
    EXPECT_EQ(get(&rec, "245.2$a"), "Z");
    // Blanks around a subfield value are cut in this mode: "  K1  " is stored as "K1".
    EXPECT_EQ(get(&rec, "001$a"), "K1");
    EXPECT_NE(RCS_Get(&rec, "026", nullptr, 0), 0); // only blanks: no field
    FieldDesc f;
    FLD_Init(&f);
    std::memcpy(f.tag, "245", 3);
    ASSERT_EQ(REC_GetField(&rec, &f, nullptr), 0);
    EXPECT_STREQ(f.indicators, "10");
    EXPECT_NE(rec.marker, REC_UNORDERED);
    REC_Free(&rec);

    // With the keep-blanks flag (SORT) the blank field stays as one blank.
    titles_.subsort = 'N';
    // Same text, last argument 1: the three blanks of 026 and the blanks around K1 now survive,
    // and the empty 900 is kept as well.
    ASSERT_EQ(UPD_Z00ToInt(0, flat.data(), static_cast<int32_t>(flat.size()), &rec, &titles_, 1),
              0);
    EXPECT_EQ(get(&rec, "026"), "   ");
    EXPECT_EQ(get(&rec, "001$a"), "  K1  ");
    EXPECT_EQ(get(&rec, "900"), " "); // empty data becomes one blank
    EXPECT_EQ(rec.marker, REC_UNORDERED);
    REC_Free(&rec);
}

TEST_F(UpdPool, NewStoresAndCountsUpdateRefusesStaleStamps) {
    // Zero asks for a new number; the action writes the one it assigned back through the pointer.
    int32_t id = 0;
    int lines = 0;
    std::string out;
    ASSERT_EQ(
        run("NEW", &id, line("245", "10", "$$aFirst") + line("001", "  ", "$$aK1"), &lines, &out),
        0);
    EXPECT_GT(id, 0);
    EXPECT_GT(lines, 0);
    EXPECT_NE(out.find("First"), std::string::npos) << out;
    Record rec{};
    ASSERT_EQ(stored(titles_.dd_file, static_cast<uint32_t>(id), &rec), 0);
    EXPECT_EQ(get(&rec, "245$a"), "First");
    EXPECT_FALSE(get(&rec, "CAT$a").empty()); // stamped
    std::string stamp = get(&rec, "CAT$c") + get(&rec, "CAT$h");
    REC_Free(&rec);
    // The statistics event NEW was counted into file 90.
    ASSERT_EQ(stored(GEN_DDFile(pool_->files, 90), 1, &rec), 0);
    EXPECT_EQ(get(&rec, "100"), "NEWTIT");
    REC_Free(&rec);

    // An update that carries an older stamp than the stored one is refused.
    std::string stale =
        line("245", "10", "$$aChanged") + line("CAT", "  ", "$$aOLD$$c20000101$$h000000");
    // A copy, because the action may write to the number it is given and id is still needed to
    // read the stored title.
    int32_t same = id;
    // The stamp in the text, 20000101 at 000000, is older than the one NEW has just written, so
    // someone working from an old copy cannot overwrite the title. The read below confirms that it
    // still says First.
    EXPECT_EQ(run("UPDATE", &same, stale), UPD_E_CHANGED);
    ASSERT_EQ(stored(titles_.dd_file, static_cast<uint32_t>(id), &rec), 0);
    EXPECT_EQ(get(&rec, "245$a"), "First");
    REC_Free(&rec);

    // An unknown rule and a missing context.
    EXPECT_EQ(run("REPLACE", &same, stale), UPD_E_NO_RULE);
    // Not restored afterwards: this is the last step, and closePool clears the field anyway.
    COMM.current_file = nullptr;
    EXPECT_EQ(run("NEW", &same, stale), UPD_E_NO_CONTEXT);
}

TEST_F(UpdPool, DeleteAndSortStoreNothingElse) {
    int32_t id = 0;
    ASSERT_EQ(run("NEW", &id, line("245", "10", "$$aGone")), 0);
    // The pool is new and holds one title, so a number five higher cannot exist.
    int32_t missing = id + 5;
    EXPECT_EQ(run("DELETE", &missing, ""), UPD_E_NOT_STORED);
    int32_t del = id;
    EXPECT_EQ(run("DELETE", &del, ""), 0);
    Record rec{};
    EXPECT_EQ(stored(titles_.dd_file, static_cast<uint32_t>(id), &rec), 1);
    REC_Free(&rec);

    int32_t none = 0;
    std::string out;
    int lines = 0;
    ASSERT_EQ(
        run("SORT", &none, line("245", "10", "$$bB$$aA") + line("026", "  ", ""), &lines, &out), 0);
    // Both lines are counted, the empty 026 included, because SORT keeps blank fields.
    EXPECT_EQ(lines, 2);
    // The number after the deleted title is still free, so SORT only reworked the text and stored
    // no record.
    EXPECT_EQ(stored(titles_.dd_file, static_cast<uint32_t>(id + 1), &rec), 1);
    REC_Free(&rec);
}

TEST_F(UpdPool, Replication) {
    int lines = 0, parents = 0, created = 0, updated = 0, deleted = 0;
    DataBuffer errors{};
    // Returns the buffer by value together with its memory, so each call needs its own
    // MEM_DataFree.
    auto buffer = [](const std::string &s) {
        DataBuffer b{};
        MEM_DataInit(&b, 0);
        MEM_DataMove(&b, static_cast<uint32_t>(s.size()), s.data());
        return b;
    };
    // A new record without 001 $a is ignored.
    DataBuffer flat = buffer(line("245", "10", "$$aNo id"));
    EXPECT_EQ(UPD_NewRepl(&flat, &lines, &errors, &parents, nullptr, &created), 0);
    EXPECT_EQ(created, 0);
    MEM_DataFree(&flat);

    flat = buffer(line("001", "  ", "$$aP1") + line("245", "10", "$$aPartner"));
    EXPECT_EQ(UPD_NewRepl(&flat, &lines, &errors, &parents, nullptr, &created), 0);
    EXPECT_EQ(created, 1);
    MEM_DataFree(&flat);
    Record rec{};
    // The partner's record got number 1, so the ignored text before it used up no number.
    ASSERT_EQ(stored(titles_.dd_file, 1, &rec), 0);
    EXPECT_EQ(get(&rec, "245$a"), "Partner");
    REC_Free(&rec);

    // A changed record with a new VID.
    flat = buffer(line("001", "  ", "$$aP1") + line("245", "10", "$$aRevised"));
    ASSERT_EQ(
        UPD_Replic(1, &flat, "VID-9", 0, &lines, &errors, &parents, nullptr, &updated, &deleted),
        0);
    EXPECT_EQ(updated, 1);
    MEM_DataFree(&flat);
    ASSERT_EQ(stored(titles_.dd_file, 1, &rec), 0);
    EXPECT_EQ(get(&rec, "245$a"), "Revised");
    EXPECT_EQ(get(&rec, "026"), "VID-9");
    REC_Free(&rec);

    // Without 001 $a nothing changes.
    flat = buffer(line("245", "10", "$$aIgnored"));
    ASSERT_EQ(
        UPD_Replic(1, &flat, nullptr, 0, &lines, &errors, &parents, nullptr, &updated, &deleted),
        0);
    // The previous call left updated at 1; reading 0 here shows that the call sets its counters
    // afresh instead of adding to them.
    EXPECT_EQ(updated, 0);
    MEM_DataFree(&flat);

    // A deletion.
    flat = buffer(line("DEL", "  ", "$$aY"));
    ASSERT_EQ(
        UPD_Replic(1, &flat, nullptr, 0, &lines, &errors, &parents, nullptr, &updated, &deleted),
        0);
    EXPECT_EQ(deleted, 1);
    MEM_DataFree(&flat);
    EXPECT_EQ(stored(titles_.dd_file, 1, &rec), 1);
    REC_Free(&rec);
    // The same deletion again: the title is already gone, and this is reported as an error instead
    // of passing silently.
    flat = buffer(line("DEL", "  ", "$$aY"));
    EXPECT_EQ(
        UPD_Replic(1, &flat, nullptr, 0, &lines, &errors, &parents, nullptr, &updated, &deleted),
        UPD_E_NOT_STORED);
    MEM_DataFree(&flat);
    MEM_DataFree(&errors);
}

// With a merge configured and no merge engine, a replicated record is refused with one line
// and the stored record stays as it was (it is not replaced unmerged).
TEST_F(UpdPool, ConfiguredMergeIsRefusedNotSkipped) {
    int lines = 0, parents = 0, created = 0, updated = 0, deleted = 0;
    DataBuffer errors{}, flat{};
    MEM_DataInit(&flat, 0);
    std::string first = line("001", "  ", "$$aP1") + line("245", "10", "$$aStored");
    MEM_DataMove(&flat, static_cast<uint32_t>(first.size()), first.data());
    ASSERT_EQ(UPD_NewRepl(&flat, &lines, &errors, &parents, nullptr, &created), 0);
    ASSERT_EQ(created, 1);

    std::string cfg = dir_ + "/merge.cfg";
    std::ofstream(cfg) << "(Consort)\nMerge=partner\n";
    int set = PAR_ReadFile(cfg.c_str(), 0);
    ASSERT_GT(set, 0);
    // The merge setting must be visible to this one call only. The old set is put back before the
    // first check on the result, and before the set that COMM named is freed.
    int savedSet = COMM.config_set;
    COMM.config_set = set;
    std::string arrived = line("001", "  ", "$$aP1") + line("245", "10", "$$aArrived");
    MEM_DataClear(&flat);
    MEM_DataMove(&flat, static_cast<uint32_t>(arrived.size()), arrived.data());
    testing::internal::CaptureStdout();
    int rc = UPD_Replic(1, &flat, nullptr, 0, &lines, &errors, &parents, nullptr, &updated,
                        &deleted);
    std::string out = testing::internal::GetCapturedStdout();
    COMM.config_set = savedSet;
    PAR_FreeMem(set);

    EXPECT_EQ(rc, UPD_E_NO_CONVERSION);
    EXPECT_EQ(updated, 0);
    size_t at = out.find("Record merge not there");
    EXPECT_NE(at, std::string::npos) << out;
    // Searching again from just past the first hit proves that the message was printed once and
    // not repeated.
    EXPECT_EQ(out.find("Record merge not there", at + 1), std::string::npos) << out;
    Record rec{};
    ASSERT_EQ(stored(titles_.dd_file, 1, &rec), 0);
    EXPECT_EQ(get(&rec, "245$a"), "Stored");
    REC_Free(&rec);
    MEM_DataFree(&flat);
    MEM_DataFree(&errors);
}

TEST_F(UpdPool, FusingADuplicate) {
    // Titles 1 (survivor) and 2 (duplicate); three items point to the duplicate, one to 1.
    int32_t t1 = 0, t2 = 0;
    ASSERT_EQ(run("NEW", &t1, line("001", "  ", "$$aS1") + line("245", "10", "$$aKeep")), 0);
    ASSERT_EQ(run("NEW", &t2, line("001", "  ", "$$aS2") + line("245", "10", "$$aDrop")), 0);
    // Stores an item directly through the record layer, without the update rules, so that its
    // number can be chosen. TIT holds the title number as decimal text. A failed ASSERT leaves
    // only this lambda, not the test.
    auto item = [&](uint32_t id, int32_t title) {
        Record r{};
        ASSERT_EQ(REC_Init(&r, 2000, REC_EXTERNAL), 0);
        r.id = id;
        ASSERT_EQ(RCS_Add(&r, "TIT", std::to_string(title).c_str()), 0);
        REC_PutHead(&r);
        ASSERT_EQ(REC_Insert(pool_, items_.dd_file, &r), 0);
        REC_Free(&r);
    };
    for (uint32_t id : {10u, 11u, 12u})
        item(id, t2);
    item(13, t1);

    DataBuffer flat{};
    std::string text = line("001", "  ", "$$aS1") + line("245", "10", "$$aKept");
    MEM_DataMove(&flat, static_cast<uint32_t>(text.size()), text.data());
    DataBuffer errors{};
    int lines = 0, parents = 0, updated = 0, deleted = 0;
    ASSERT_EQ(
        UPD_Replic(t1, &flat, nullptr, t2, &lines, &errors, &parents, nullptr, &updated, &deleted),
        0);
    // The surviving title plus items 10, 11 and 12, which move over from the duplicate, make 4.
    // Item 13 already pointed to the survivor and is not counted.
    EXPECT_EQ(updated, 4);
    EXPECT_EQ(deleted, 1);
    Record rec{};
    EXPECT_EQ(stored(titles_.dd_file, static_cast<uint32_t>(t2), &rec), 1);
    REC_Free(&rec);
    for (uint32_t id : {10u, 11u, 12u, 13u}) {
        ASSERT_EQ(stored(items_.dd_file, id, &rec), 0);
        // Compared as a number, so any padding in the stored link value does not matter.
        EXPECT_EQ(std::strtol(get(&rec, "TIT").c_str(), nullptr, 10), t1) << id;
        REC_Free(&rec);
    }
    MEM_DataFree(&flat);
    MEM_DataFree(&errors);
}

} // namespace
