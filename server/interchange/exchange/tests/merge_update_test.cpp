// A replicated record merged with the stored one by the demo's rule file through the update
// rules, once the merge rules are installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_parse.h"
#include "server/dictionary/pool.h"
#include "server/dictionary/usr.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/interchange/exchange/imex.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/services/upd.h"
#include "server/services/upd_svc.h"
#include "server/services/tests/upd_support.h"

namespace {

const char *const kDict = R"(POOL=UP,FILE=UFILES
(UFILES)
FILE=1,TYPE=RECORD,TAG=TTAGS
FILE=90,TYPE=RECORD,TAG=STAGS
(TTAGS)
TAG=001,SUB=S001
TAG=026
TAG=245(*),SUB=SA,INDIC=Y
TAG=500(*),SUB=SA,INDIC=Y
TAG=650(*),SUB=SA,INDIC=Y
TAG=CAT(*),SUB=SCAT
TAG=DEL,SUB=SDEL
(S001)
TAG=a
(SA)
TAG=a
(SCAT)
TAG=a
TAG=c
TAG=h
(SDEL)
TAG=a
(STAGS)
TAG=100
)";

using updtest::get;
using updtest::line;

// Holds the pool, file and name structures as members because COMM keeps raw pointers to them for
// the length of a test.
class ReplicationMerge : public testing::Test {
protected:
    void SetUp() override {
        updtest::openPool("imex_repl_", kDict, &dir_, &pool_);
        // A fatal failure inside openPool returns only from that helper, so it is tested here
        // before pool_ is dereferenced.
        if (HasFatalFailure()) return;
        titles_.name = const_cast<char *>("BIB");
        titles_.dd_file = GEN_DDFile(pool_->files, 1);
        titles_.subsort = 'Y';
        apool_.name = const_cast<char *>("U");
        apool_.dd_pool = pool_;
        apool_.files = &titles_;
        names_.name = names_.value = const_cast<char *>("BIB");
        apool_.names = &names_;
        COMM.current_pool = &apool_;
        COMM.current_file = &titles_;
        USR_SetSystemUser();
        CTX_LimitDefaults(&COMM);
        // Saved before a test can change it; both the tests and TearDown restore this value.
        savedSet_ = COMM.config_set;
        IMEX_InstallHooks();
    }
    void TearDown() override {
        // The hooks and the configuration set are process-wide, so they are reset here, or tests
        // that run later in the same program would still merge by them.
        UPD_SetMergeHooks(nullptr);
        COMM.config_set = savedSet_;
        updtest::closePool(dir_);
    }
    // Sends the text through the path for new records or the one that updates record 1. It returns
    // the result code instead of asserting, because ASSERT macros cannot be used in a function
    // that returns a value.
    int replicate(bool isNew, const std::string &text) {
        int lines = 0, parents = 0, created = 0, updated = 0, deleted = 0;
        DataBuffer errors{}, flat{};
        MEM_DataInit(&flat, 0);
        MEM_DataMove(&flat, static_cast<uint32_t>(text.size()), text.data());
        int rc = isNew ? UPD_NewRepl(&flat, &lines, &errors, &parents, nullptr, &created)
                       : UPD_Replic(1, &flat, nullptr, 0, &lines, &errors, &parents, nullptr,
                                    &updated, &deleted);
        // Both buffers are released before the check, whatever the result code was.
        MEM_DataFree(&flat);
        MEM_DataFree(&errors);
        // On success exactly one record must have been created or updated, so a call that returns
        // 0 without doing anything is reported as well.
        if (rc == 0) EXPECT_EQ(isNew ? created : updated, 1);
        return rc;
    }
    std::string dir_;
    DataDictPool *pool_ = nullptr;
    ApplDictPool apool_{};
    ApplDictFile titles_{};
    ApplDictName names_{};
    int savedSet_ = 0;
};

// The demo's partner rules: our fields stay, the partner's title replaces ours, its subject
// headings join ours, its note comes in only where we have none.
TEST_F(ReplicationMerge, DemoRuleFile) {
    ASSERT_EQ(replicate(true, line("001", "  ", "$$aP1") + line("245", "10", "$$aStored") +
                                  line("500", "  ", "$$aOur note") +
                                  line("650", " 0", "$$aOur subject")),
              0);
    std::string cfg = dir_ + "/merge.cfg";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // when PAR_ReadFile opens it.
    std::ofstream(cfg) << "(Consort)\nMerge=" << KV_SOURCE_DIR << "/demo/tables/partner\n";
    int set = PAR_ReadFile(cfg.c_str(), 0);
    ASSERT_GT(set, 0);
    COMM.config_set = set;
    int rc = replicate(false, line("001", "  ", "$$aP1") + line("245", "10", "$$aArrived") +
                                  line("500", "  ", "$$aTheir note") +
                                  line("650", " 0", "$$aTheir subject"));
    // The set is taken out of COMM before it is freed, and both happen before the assertion on rc,
    // which would leave the test on failure.
    COMM.config_set = savedSet_;
    PAR_FreeMem(set);
    ASSERT_EQ(rc, 0);

    Record rec{};
    ASSERT_EQ(REC_Read(pool_, titles_.dd_file, 1, &rec, REC_MaxRecLen(), REC_EXTERNAL), 0);
    EXPECT_EQ(get(&rec, "001$a"), "P1");
    EXPECT_EQ(get(&rec, "245$a"), "Arrived");
    // An empty second 245 shows that the arriving title replaced the stored one and was not added
    // beside it.
    EXPECT_EQ(get(&rec, "245.2$a"), "");
    EXPECT_EQ(get(&rec, "500$a"), "Our note");
    EXPECT_EQ(get(&rec, "500.2$a"), "");
    EXPECT_EQ(get(&rec, "650$a"), "Our subject");
    // The order counts too: the stored heading stays first and the arriving one becomes the second
    // occurrence.
    EXPECT_EQ(get(&rec, "650.2$a"), "Their subject");
    REC_Free(&rec);
}

// The same replication three times leaves the record as the first one left it: the partner's
// subject heading is taken once, and our own fields stay.
TEST_F(ReplicationMerge, RepeatedReplicationLeavesTheFirstResult) {
    ASSERT_EQ(replicate(true, line("001", "  ", "$$aP1") + line("245", "10", "$$aStored") +
                                  line("650", " 0", "$$aOur subject")),
              0);
    std::string cfg = dir_ + "/merge.cfg";
    std::ofstream(cfg) << "(Consort)\nMerge=" << KV_SOURCE_DIR << "/demo/tables/partner\n";
    int set = PAR_ReadFile(cfg.c_str(), 0);
    ASSERT_GT(set, 0);
    // The arriving text also carries the heading already stored, so a merge that simply appended
    // would end up with it twice.
    const std::string arrived = line("001", "  ", "$$aP1") + line("245", "10", "$$aArrived") +
                                line("650", " 0", "$$aTheir subject") +
                                line("650", " 0", "$$aOur subject");
    // Flattens the stored record to one "tag|data" line a field, so that whole results can be
    // compared as strings. CAT fields are left out, so a change in them between runs does not
    // count as a difference.
    auto fields = [&] {
        Record rec{};
        std::string out;
        EXPECT_EQ(REC_Read(pool_, titles_.dd_file, 1, &rec, REC_MaxRecLen(), REC_EXTERNAL), 0);
        FieldDesc f;
        for (int rc = REC_GetFirstField(&rec, &f); rc == 0; rc = REC_GetNextField(&rec, &f))
            if (std::string(f.tag, 3) != "CAT")
                out += std::string(f.tag, 3) + "|" +
                       std::string(reinterpret_cast<const char *>(f.data), f.length) + "\n";
        REC_Free(&rec);
        return out;
    };
    std::string first;
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        COMM.config_set = set;
        int rc = replicate(false, arrived);
        COMM.config_set = savedSet_;
        ASSERT_EQ(rc, 0);
        if (run == 1) {
            first = fields();
            EXPECT_NE(first.find("Their subject"), std::string::npos) << first;
            EXPECT_NE(first.find("Our subject"), std::string::npos) << first;
            // The first and last positions are equal only when the heading occurs once; "Their
            // subject" does not contain this text and cannot disturb the search.
            EXPECT_EQ(first.find("Our subject"), first.rfind("Our subject")) << first;
        } else {
            EXPECT_EQ(fields(), first);
        }
    }
    PAR_FreeMem(set);
}

} // namespace
