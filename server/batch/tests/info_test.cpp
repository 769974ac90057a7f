// GET_INFO, VIEWLOG, DOWN and SETSHUT run through the executor on the demo runtime.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/job.h"

namespace {

using battest::DemoRuntime;

battest::BatchRun admin(const std::string &line) {
    return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
}
battest::BatchRun desk(const std::string &line) {
    return DemoRuntime::get().run("DESK", "DEMO-DESK", line);
}

std::vector<std::string> keys(const std::vector<std::string> &lines) {
    std::vector<std::string> k;
    for (const auto &l : lines)
        k.push_back(l.substr(0, l.find('=')));
    return k;
}

TEST(GetInfo, WithoutWhatListsPoolsSublibraryAndTheFirstPoolsFiles) {
    battest::BatchRun r = admin("GET_INFO");
    ASSERT_EQ(r.result, 0);
    std::vector<std::string> want;
    ApplDictPool *first = COMM.appl_dict.pools;
    ASSERT_NE(first, nullptr);
    for (ApplDictPool *p = first; p != nullptr; p = p->next)
        want.push_back("POOL");
    want.push_back("SUBLIB");
    for (ApplDictFile *f = first->files; f != nullptr; f = f->next)
        want.push_back("FILE");
    EXPECT_EQ(keys(r.lines), want);
    EXPECT_EQ(r.lines[0].substr(0, 6), std::string("POOL=") + first->name[0]);
    size_t pools = want.size() - 1;
    for (ApplDictFile *f = first->files; f != nullptr; f = f->next)
        --pools;
    ASSERT_GT(r.lines.size(), pools + 1);
    EXPECT_EQ(r.lines[pools + 1].substr(0, 8),
              std::string("FILE=") + std::string(first->files->name, 3));
    EXPECT_EQ(COMM.current_pool, first);
    EXPECT_EQ(r.job, 0);
}

TEST(GetInfo, UserNamesAndTheJobLogAnswerOnlyAnAdministrator) {
    struct Case {
        const char *line;
    } cases[] = {{"GET_INFO WHAT=USER-NAME"}, {"VIEWLOG"}};
    for (const Case &c : cases) {
        battest::BatchRun refused = desk(c.line);
        EXPECT_EQ(refused.result, -129) << c.line;
        EXPECT_TRUE(refused.lines.empty()) << c.line;
        EXPECT_EQ(admin(c.line).result, 0) << c.line;
    }
    battest::BatchRun users = admin("GET_INFO WHAT=USER-NAME");
    EXPECT_NE(std::find(users.lines.begin(), users.lines.end(), "SYS=SYS"), users.lines.end());
    EXPECT_NE(std::find(users.lines.begin(), users.lines.end(), "DESK=DESK"), users.lines.end());
}

TEST(GetInfo, IndexKindIsChosenOnlyByTheUpperCaseWord) {
    battest::BatchRun all = admin("GET_INFO WHAT=INDEXES");
    battest::BatchRun lower = admin("GET_INFO WHAT=INDEXES TYPE=find");
    battest::BatchRun find = admin("GET_INFO WHAT=INDEXES TYPE=FIND");
    battest::BatchRun scan = admin("GET_INFO WHAT=INDEXES TYPE=SCAN");
    ASSERT_EQ(all.result, 0);
    ApplDictFile *file = COMM.current_file;
    ASSERT_NE(file, nullptr);
    size_t finds = 0, scans = 0, total = 0;
    for (ApplDictIndex *ix = file->indexes; ix != nullptr; ix = ix->next, ++total) {
        if (ix->find) ++finds;
        if (ix->scan) ++scans;
    }
    EXPECT_EQ(all.lines.size(), total);
    EXPECT_EQ(lower.lines, all.lines);
    EXPECT_EQ(find.lines.size(), finds);
    EXPECT_EQ(scan.lines.size(), scans);
    EXPECT_LT(scans, total) << "the demo file should have indexes that are not scan indexes";
}

TEST(ViewLog, NewestFirstAndTheOldestShownIsTheJobNumber) {
    // APPEAL has a job entry even though its service answers "not there".
    DemoRuntime::get();
    ASSERT_EQ(JOB_Clear(), 0);
    for (int i = 0; i < 5; ++i)
        admin("APPEAL");
    battest::BatchRun r = admin("VIEWLOG");
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0], "JOBNO=1");
    ASSERT_EQ(r.lines[1].substr(0, 7), "JOBLOG=");
    std::vector<int> numbers;
    std::string log = r.lines[1].substr(7);
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        numbers.push_back(std::stoi(log.substr(at, 6)));
        EXPECT_NE(log.find("APPEAL", at), std::string::npos);
        at = end == std::string::npos ? log.size() : end + 1;
    }
    EXPECT_EQ(numbers, (std::vector<int>{5, 4, 3, 2, 1}));
}

struct ShutdownCall {
    int calls = 0;
    std::string time, days;
} shutdownCall;

const char *recordShutdown(const char *time, const char *days) {
    ++shutdownCall.calls;
    shutdownCall.time = time;
    shutdownCall.days = days;
    return time;
}

TEST(Shutdown, DownAndSetShutReachTheProgramsSetterOnlyForAnAdministrator) {
    BatchServices saved = BAT_Services;
    BAT_Services.set_shutdown = recordShutdown;
    struct Case {
        bool asAdmin;
        const char *line;
        int result;
        int calls;
        const char *time;
        const char *days;
    } cases[] = {
        {true, "DOWN", 0, 1, "DOWN", ""},
        {true, "SETSHUT", 0, 1, "", ""},
        {true, "SETSHUT TIME=22:30:59 WEEKDAY=Mon-Fri", 0, 1, "22:30", "Mon-Fri"},
        {false, "DOWN", -129, 0, "", ""},
        {false, "SETSHUT TIME=01:00", -129, 0, "", ""},
    };
    for (const Case &c : cases) {
        shutdownCall = ShutdownCall{};
        battest::BatchRun r = c.asAdmin ? admin(c.line) : desk(c.line);
        EXPECT_EQ(r.result, c.result) << c.line;
        EXPECT_EQ(shutdownCall.calls, c.calls) << c.line;
        EXPECT_EQ(shutdownCall.time, c.time) << c.line;
        EXPECT_EQ(shutdownCall.days, c.days) << c.line;
        EXPECT_EQ(r.job, 0) << c.line;
    }
    BAT_Services = saved;
}

} // namespace
