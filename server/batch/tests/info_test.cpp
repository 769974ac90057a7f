// GET_INFO, VIEWLOG, DOWN and SETSHUT run through the executor on the demo runtime.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/job.h"
#include "server/dictionary/tab.h"
#include "server/foundation/par.h"
#include "server/records/result_sets.h"
#include "server/services/sys.h"

namespace {

using battest::DemoRuntime;

// Runs one command line as SYS, the user for whom the guarded commands below succeed. desk runs
// the same lines as DESK, so a test can show that only the user decides whether a command is
// refused.
battest::BatchRun admin(const std::string &line) {
    return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
}
battest::BatchRun desk(const std::string &line) {
    return DemoRuntime::get().run("DESK", "DEMO-DESK", line);
}

// Keeps what stands before the first '=' of each line, in the same order: "01=Regular loan"
// becomes "01". A line without '=' is kept whole, because find then returns npos and substr takes
// everything.
std::vector<std::string> keys(const std::vector<std::string> &lines) {
    std::vector<std::string> k;
    for (const auto &l : lines)
        k.push_back(l.substr(0, l.find('=')));
    return k;
}

TEST(GetInfo, WithoutWhatListsPoolsSublibraryAndTheFirstPoolsFiles) {
    battest::BatchRun r = admin("GET_INFO");
    ASSERT_EQ(r.result, 0);
    // The expected keys are built from the live dictionary rather than written out, so the test
    // follows the demo's pools and files if they change. Order matters: every pool, then one
    // SUBLIB, then the files.
    std::vector<std::string> want;
    ApplDictPool *first = COMM.appl_dict.pools;
    ASSERT_NE(first, nullptr);
    for (ApplDictPool *p = first; p != nullptr; p = p->next)
        want.push_back("POOL");
    want.push_back("SUBLIB");
    for (ApplDictFile *f = first->files; f != nullptr; f = f->next)
        want.push_back("FILE");
    EXPECT_EQ(keys(r.lines), want);
    // name[0] is a single character, so only the first letter of the pool name is compared.
    EXPECT_EQ(r.lines[0].substr(0, 6), std::string("POOL=") + first->name[0]);
    size_t pools = want.size() - 1;
    for (ApplDictFile *f = first->files; f != nullptr; f = f->next)
        --pools;
    ASSERT_GT(r.lines.size(), pools + 1);
    // Reads three characters of the first file's name, so that name must be at least three long.
    // "FILE=" plus these makes the eight characters compared.
    EXPECT_EQ(r.lines[pools + 1].substr(0, 8),
              std::string("FILE=") + std::string(first->files->name, 3));
    EXPECT_EQ(COMM.current_pool, first);
    EXPECT_EQ(r.job, 0);
}

TEST(GetInfo, WithASecondPoolListsBothPoolsButOnlyTheFirstPoolsFiles) {
    DemoRuntime::get();
    ApplDictPool *first = COMM.appl_dict.pools;
    ASSERT_NE(first, nullptr);
    size_t defined = 0; // the demo's own pools
    for (ApplDictPool *p = first; p != nullptr; p = p->next)
        ++defined;
    ApplDictFile otherFile{};
    otherFile.name = const_cast<char *>("ZZZ");
    ApplDictPool second{};
    second.name = const_cast<char *>("B");
    second.files = &otherFile;
    second.next = first->next;
    // The extra pool lives on this function's stack and is hooked in right behind the first one,
    // ahead of any pools the demo has there. It is also made the current pool, so the check at the
    // end proves that the command itself goes back to the first.
    first->next = &second;
    COMM.current_pool = &second;
    battest::BatchRun r = admin("GET_INFO");
    // Unhook before the first ASSERT after the run: a failing ASSERT returns from the test, and
    // the shared list would keep pointing at a dead stack object.
    first->next = second.next;
    ASSERT_EQ(r.result, 0);
    size_t pools = 0, files = 0;
    for (const std::string &l : r.lines) {
        if (l.rfind("POOL=", 0) == 0) ++pools;
        if (l.rfind("FILE=", 0) == 0) ++files;
        EXPECT_EQ(l.find("ZZZ"), std::string::npos) << l;
    }
    size_t firstFiles = 0;
    for (ApplDictFile *f = first->files; f != nullptr; f = f->next)
        ++firstFiles;
    EXPECT_EQ(pools, defined + 1);
    EXPECT_EQ(files, firstFiles);
    EXPECT_EQ(COMM.current_pool, first);
}

// Writes lines into the current pool's sublibrary and code-table files.
void putParameters(const std::vector<std::vector<std::string>> &sublibLines,
                   const std::vector<std::vector<std::string>> &tableLines) {
    // Each sublibrary line needs four strings and each table line five, the first of them a number
    // since stoi throws otherwise. The ASSERT on opening leaves only this helper, so a caller
    // carries on after a failure. The lines are put between opening and closing the pool.
    COMM.current_pool = COMM.appl_dict.pools;
    ASSERT_GE(BAT_PoolOpen('U', 'N'), 0);
    DataDictPool *dd = COMM.current_pool->dd_pool;
    for (const auto &l : sublibLines)
        SUP_PutLine(dd->name, dd->setup_file, l[0].c_str(), l[1].c_str(), l[2].c_str(),
                    l[3].c_str());
    for (const auto &l : tableLines)
        TAB_PutLine(dd->name, dd->table_file, static_cast<uint16_t>(std::stoi(l[0])),
                    l[1].c_str(), l[2].c_str(), l[3].c_str(), l[4].c_str());
    BAT_PoolClose();
}

TEST(GetInfo, SublibrariesTableTitlesAndTableForms) {
    // Called first because putParameters reads COMM directly, and this test may be the first or
    // only one to run.
    DemoRuntime::get();
    // The demo's sublibrary table names ZB; XY gets a name in German only.
    putParameters({{"", "SUBLIB", "XY", "GER=Zweigstelle"},
                   {"ZB", "Address", "LINE9", "not a sublibrary"}},
                  {{"1", "ENG", "", "", "Item statuses"},
                   {"1", "GER", "", "", "Exemplarstatus"},
                   {"2", "ENG", "", "no title", ""}});
    struct Case {
        const char *line;
        std::vector<std::string> lines;
    } cases[] = {
        {"GET_INFO WHAT=TABHEADER", {"001=Item statuses"}},
        // A table form whose first step reads parameter table 1 of the table file.
        {"GET_INFO WHAT=MATERIAL-TYPE",
         {"01=Regular loan", "02=Short loan", "03=Reference only"}},
        {"GET_INFO WHAT=NO-SUCH-FORM", {}},
    };
    // Table 2 has an empty title and is left out of TABHEADER, while table 1 shows its English
    // title with the number padded to 001. An unknown form name is no error: result 0 and no
    // lines.
    for (const Case &c : cases) {
        battest::BatchRun r = admin(c.line);
        EXPECT_EQ(r.result, 0) << c.line;
        EXPECT_EQ(r.lines, c.lines) << c.line;
        EXPECT_EQ(r.job, 0) << c.line;
    }
    battest::BatchRun sublibs = admin("GET_INFO WHAT=SUB-LIBRARY");
    EXPECT_EQ(sublibs.result, 0);
    EXPECT_EQ(sublibs.lines.at(0), "XY=XY") << "a sublibrary without a name shows its code";
    EXPECT_NE(std::find(sublibs.lines.begin(), sublibs.lines.end(), "ZB=Main library"),
              sublibs.lines.end());
    for (const std::string &l : sublibs.lines)
        EXPECT_EQ(l.find("LINE9"), std::string::npos) << "another block's entry: " << l;
    // A form of named steps lists the names.
    battest::BatchRun steps = admin("GET_INFO WHAT=ITEM-STATUS");
    EXPECT_EQ(keys(steps.lines), (std::vector<std::string>{"01", "02", "03", "04", "05"}));
    EXPECT_EQ(admin("GET_INFO WHAT=TABHEADER FILE=0").lines,
              (std::vector<std::string>{"001=Item statuses"}));
}

TEST(GetInfo, RecordLinksCountTheLinkedRecordsOfASetsRecord) {
    DemoRuntime::get();
    ASSERT_EQ(SYS_GEN("L-BIB", "ENG", 7), 0);
    SET_Open();
    ResultSet set{};
    ASSERT_EQ(SET_Init(&set, COMM.current_pool->dd_pool->name, 1, 10), 0);
    // The set is filled by hand, so count must match the ids stored. NUMBER counts from 1:
    // NUMBER=1 is ids[0], and NUMBER=2 lies past the count and yields BAT_E_NO_RECORD.
    set.ids.ids[0] = 1; // the demo title with one holding
    set.ids.count = 1;
    ASSERT_EQ(SET_Put(&set), 0);
    // The number is copied out before the set is freed, as the command lines below name the set by
    // it.
    std::string number = std::to_string(set.number);
    SET_Free(&set);
    battest::BatchRun r = admin("GET_INFO WHAT=RECLINKS SET=" + number + " NUMBER=1");
    ASSERT_EQ(r.result, 0);
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "HOLDINGS=Holdings (1)"), r.lines.end());
    // Links that lead to no record must be left out rather than shown with a count of zero.
    for (const std::string &l : r.lines)
        EXPECT_EQ(l.find("(0)"), std::string::npos) << l;
    battest::BatchRun beyond = admin("GET_INFO WHAT=RECLINKS SET=" + number + " NUMBER=2");
    EXPECT_EQ(beyond.result, BAT_E_NO_RECORD);
    EXPECT_TRUE(beyond.lines.empty());
}

TEST(GetInfo, FormListsStopAfterOneThousandAndOneLines) {
    DemoRuntime::get();
    std::vector<ApplDictFormat> extra(1200); // forms of any file
    // Holds the characters that the name pointers refer to. It gets its full size at once, since
    // growing it later would move the strings and leave those pointers dangling.
    std::vector<std::string> names(extra.size());
    ApplDictFormat *saved = COMM.appl_dict.formats;
    for (size_t i = 0; i < extra.size(); ++i) {
        names[i] = "F" + std::to_string(i);
        extra[i].name = names[i].data();
        extra[i].kind = AD_FORM_DISPLAY;
        extra[i].rec_form = 'F';
        extra[i].column_count = 2;
        // The last added form leads on to the real list, so the demo's own forms stay reachable.
        // The 1200 added ones alone already exceed the limit of 1001 lines.
        extra[i].next = i + 1 < extra.size() ? &extra[i + 1] : saved;
    }
    COMM.appl_dict.formats = extra.data();
    battest::BatchRun r = admin("GET_INFO WHAT=FORM");
    // Put the real list back before the vectors go out of scope; the dictionary is shared with the
    // other tests.
    COMM.appl_dict.formats = saved;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.lines.size(), 1001u);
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
    // An index may be both a find and a scan index and then counts in both, so the two numbers
    // need not add up to the total.
    for (ApplDictIndex *ix = file->indexes; ix != nullptr; ix = ix->next, ++total) {
        if (ix->find) ++finds;
        if (ix->scan) ++scans;
    }
    EXPECT_EQ(all.lines.size(), total);
    // TYPE=find in lower case is not refused; it lists the same indexes as a command without TYPE.
    EXPECT_EQ(lower.lines, all.lines);
    EXPECT_EQ(find.lines.size(), finds);
    EXPECT_EQ(scan.lines.size(), scans);
    EXPECT_LT(scans, total) << "the demo file should have indexes that are not scan indexes";
}

TEST(ViewLog, NewestFirstAndTheOldestShownIsTheJobNumber) {
    // APPEAL has a job entry even though its service answers "not there".
    DemoRuntime::get();
    // With the log emptied, the five commands get the numbers 1 to 5, which the expected values
    // rely on.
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
    // Each log line starts with a job number in its first six characters. The last line may lack a
    // newline, in which case the position jumps to the end and the loop stops.
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        numbers.push_back(std::stoi(log.substr(at, 6)));
        EXPECT_NE(log.find("APPEAL", at), std::string::npos);
        at = end == std::string::npos ? log.size() : end + 1;
    }
    EXPECT_EQ(numbers, (std::vector<int>{5, 4, 3, 2, 1}));
}

// The check of a user's rights that the web administration sends on every page view changes
// nothing and takes no job entry: 200 of them leave the real jobs in the log.
TEST(ViewLog, InformationCommandsLeaveTheJobsInPlace) {
    DemoRuntime::get();
    ASSERT_EQ(JOB_Clear(), 0);
    for (int i = 0; i < 3; ++i)
        admin("APPEAL");
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(admin("USER_INFO NAME=SYS POOL=").result, 0);
    battest::BatchRun r = admin("VIEWLOG");
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0], "JOBNO=1");
    std::string log = r.lines[1];
    EXPECT_EQ(log.find("USER_"), std::string::npos) << log;
    size_t appeals = 0;
    // Starting one past the last match keeps find from returning the same place forever.
    for (size_t at = log.find("APPEAL"); at != std::string::npos; at = log.find("APPEAL", at + 1)) ++appeals;
    EXPECT_EQ(appeals, 3u) << log;
    JOB_Clear();
}

TEST(ViewLog, PagesStepAcrossTheWrapOfTheJobNumbers) {
    DemoRuntime::get();
    // Ten job numbers make the numbering wrap quickly, so 25 jobs go round it two and a half
    // times.
    ASSERT_EQ(PAR_PutParm(COMM.config_set, "Limits", "MaxJobNo", "10"), 0);
    ASSERT_EQ(JOB_Clear(), 0);
    for (int i = 0; i < 25; ++i)
        admin("APPEAL"); // jobs 1..10, 1..10, 1..5: the newest is 5, the oldest kept 6
    auto numbers = [](const battest::BatchRun &r) {
        std::vector<int> n;
        // Returns an empty list, which fails the later comparison, because ASSERT cannot be used
        // in a function that returns a value.
        if (r.lines.size() != 2) return n;
        std::string log = r.lines[1].substr(7);
        for (size_t at = 0; at + 6 <= log.size(); at = log.find('\n', at) + 1) {
            n.push_back(std::stoi(log.substr(at, 6)));
            // Without this break the last line would loop forever: npos + 1 wraps to 0 and reading
            // would begin again at the top.
            if (log.find('\n', at) == std::string::npos) break;
        }
        return n;
    };
    // JOBNO always equals the last number of the page. For PAGE=B, 59 steps in a ring of ten are
    // five full rounds and nine more, so 2 + 9 = 11 wraps to 1.
    struct Case {
        const char *line;
        std::string jobno;
        std::vector<int> jobs;
    } cases[] = {
        {"VIEWLOG", "JOBNO=6", {5, 4, 3, 2, 1, 10, 9, 8, 7, 6}},
        // One step newer than 8 is 9: the page starts with the job before it.
        {"VIEWLOG JOBNO=8 PAGE=F", "JOBNO=9", {8, 7, 6, 5, 4, 3, 2, 1, 10, 9}},
        // Back: 59 steps newer from 2 go round the full ring to 1; the page starts before it.
        {"VIEWLOG JOBNO=2 PAGE=B", "JOBNO=1", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const Case &c : cases) {
        battest::BatchRun r = admin(c.line);
        ASSERT_EQ(r.result, 0) << c.line;
        ASSERT_EQ(r.lines.size(), 2u) << c.line;
        EXPECT_EQ(r.lines[0], c.jobno) << c.line;
        EXPECT_EQ(numbers(r), c.jobs) << c.line;
    }
    // The limit and the log are shared by the tests, so the small ring is not left behind for the
    // next one.
    PAR_PutParm(COMM.config_set, "Limits", "MaxJobNo", "100");
    JOB_Clear();
}

// Global because the setter is a plain function pointer with no room for a context argument.
struct ShutdownCall {
    int calls = 0;
    std::string time, days;
} shutdownCall;

// Stands in for the program's setter. It copies both texts, so they need not outlive the call, and
// neither may be null; a missing parameter arrives as an empty string.
const char *recordShutdown(const char *time, const char *days) {
    ++shutdownCall.calls;
    shutdownCall.time = time;
    shutdownCall.days = days;
    return time;
}

TEST(Shutdown, DownAndSetShutReachTheProgramsSetterOnlyForAnAdministrator) {
    // The whole service table is saved and put back at the end. The loop uses only EXPECT, so a
    // failed check does not skip the restore.
    BatchServices saved = BAT_Services;
    BAT_Services.set_shutdown = recordShutdown;
    // DOWN passes its own word as the time. A time is cut to hours and minutes, so 22:30:59
    // arrives as 22:30, while the weekday text passes unchanged. For a refused user the setter is
    // not called at all.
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
        // Cleared per case, so calls counts this command only and a refused one leaves the texts
        // empty.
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
