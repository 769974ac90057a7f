// The command table, the executor and EXECUTE on the demo runtime.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/storage/dbm.h"

namespace {

using battest::BatchRun;
using battest::DemoRuntime;

// Each newline ends a line, so a final newline adds no empty element: "a\nb\n" gives "a" and "b",
// while "a\n\nb" keeps the empty line in the middle. Empty text gives an empty vector.
std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without a newline runs to the end of the text. The step past it then puts
        // the position one beyond the size, which ends the loop before another substr.
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// Probes each number from 0 to 1023 with F_GETFD, which fails on a descriptor that is not open.
// The probe opens nothing itself, so two counts can be compared to find a descriptor left open in
// between.
int openDescriptors() {
    int n = 0;
    for (int fd = 0; fd < 1024; ++fd)
        if (fcntl(fd, F_GETFD) != -1) ++n;
    return n;
}

// Fixture for tests that send command lines through the demo runtime. It only borrows the runtime,
// and what a command leaves in the global COMM can be read after run() returns.
class Exec : public testing::Test {
protected:
    void SetUp() override {
        rt_ = &DemoRuntime::get();
        BAT_MsgQuiet(this);
    }
    // Runs the line as SYS, who holds the administration right, so that a refusal seen in a test
    // comes from the line itself and not from a lacking permission.
    BatchRun run(const std::string &line) { return rt_->run("SYS", "DEMO-ADMIN", line); }
    DemoRuntime *rt_ = nullptr;
};

// A job that changes its pool and closes it makes the change durable first ([Storage] Sync
// is on in the demo): the journal and the pool files are synced before the close, which
// writes without a sync, and after which the job's end finds no pool left to sync.
TEST_F(Exec, AJobsChangesAreSyncedBeforeItClosesItsPool) {
    std::vector<DbmIoEvent> io;
    DBM_TestRecordIo(&io);
    BatchRun added = run("NUMB_ADD POOL=L FILE=PAT GROUP=2 NAME=DURABLE PATTERN=DDD");
    // Recording ends before the first ASSERT. A failing ASSERT returns from the test at once, and
    // a recorder still attached would point at the destroyed local vector.
    DBM_TestRecordIo(nullptr);
    ASSERT_EQ(added.result, 0) << added.protocol;
    // The command names the pool by its dictionary letter L, but the storage layer knows it as
    // LIB.
    ASSERT_EQ(DBM_FindPool("LIB"), nullptr) << "the job closed its pool";
    bool wrote = false, journalSynced = false, poolSynced = false;
    for (const DbmIoEvent &e : io) {
        // The journal is known by the last eight characters of its path. The size is checked first
        // because size() - 8 is unsigned and would wrap on a shorter path.
        const bool journal =
            e.path.size() >= 8 && e.path.compare(e.path.size() - 8, 8, "/lib.jnl") == 0;
        wrote = wrote || e.kind == 'W';
        // The conditional picks which of the two flags is set: a sync of the journal sets one, a
        // sync of any other path counts as a pool file.
        if (e.kind == 'S') (journal ? journalSynced : poolSynced) = true;
    }
    // Without a write there would have been no change to make durable, and the two sync checks
    // would prove little.
    ASSERT_TRUE(wrote);
    EXPECT_TRUE(journalSynced);
    EXPECT_TRUE(poolSynced);
}

// Walks the table up to its end row, whose name is empty. Looking up each name must lead back to
// the very same row: if two rows shared a name, the lookup could return only one of them and the
// comparison would fail for the other.
TEST_F(Exec, TableHoldsEveryCommandOnceInHelpOrder) {
    const BatchCommandEntry *t = BAT_Table();
    int rows = 0;
    for (; t[rows].name[0] != '\0'; ++rows) {
        EXPECT_EQ(t[rows].job, t[rows].message) << t[rows].name;
        EXPECT_EQ(BAT_Lookup(t[rows].name), &t[rows]) << t[rows].name;
    }
    EXPECT_EQ(rows, BAT_COMMANDS);
    EXPECT_STREQ(t[0].name, "APPEAL");
    EXPECT_STREQ(t[rows - 1].name, "RFID");
    EXPECT_EQ(BAT_Lookup("LIST")->handler, BAT_Lookup("XLIST")->handler);
    // These three have a row, so HELP lists them, but no handler. Code that walks the table must
    // test the handler before using it.
    for (const char *none : {"END", "HELP", "LOGIN"})
        EXPECT_EQ(BAT_Lookup(none)->handler, nullptr) << none;
    // Exact lookup: a prefix or a lower-case name is not a command.
    EXPECT_EQ(BAT_Lookup("LIS")->name[0], '\0');
    // A miss returns a row with an empty name and not a null pointer, which is why the result can
    // be read here without a check.
    EXPECT_EQ(BAT_Lookup("list")->name[0], '\0');
}

// The console must match the table name for name and in the same order, rows without a handler
// included. HELP opens no job, so its job number stays 0.
TEST_F(Exec, HelpInAnyCaseListsTheNames) {
    std::vector<std::string> names;
    for (const BatchCommandEntry *t = BAT_Table(); t->name[0] != '\0'; ++t)
        names.push_back(t->name);
    for (const char *line : {"HELP", "help", "Help"}) {
        SCOPED_TRACE(line);
        BatchRun r = run(line);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.job, 0);
        EXPECT_EQ(splitLines(r.console), names);
        EXPECT_TRUE(r.lines.empty());
    }
}

// A name that cannot be run is reported on the console only: the result stays 0 and no job is
// opened. The message shows the name in upper case, so "nosuch" appears as "NOSUCH". A line that
// starts with a blank is treated like an empty one and prints nothing.
TEST_F(Exec, NamesWithoutHandlerOrRow) {
    struct Row {
        const char *line;
        const char *console;
    } rows[] = {
        {"LOGIN USER=SYS", "Invalid command \"LOGIN\" - type \"help\" for list of services\n"},
        {"END", "Invalid command \"END\" - type \"help\" for list of services\n"},
        {"nosuch A=1", "Invalid command \"NOSUCH\" - type \"help\" for list of services\n"},
        {" HELP", ""},
        {"", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        BatchRun r = run(row.line);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.job, 0);
        EXPECT_EQ(r.console, row.console);
    }
}

TEST_F(Exec, JobRowWritesEntryProtocolAndLinesAndForgetsTheList) {
    // A job row whose handler fails: pool B is not defined.
    BatchRun r = run("LIST POOL=B FILE=BIB FORMAT=BRIEF");
    EXPECT_EQ(r.result, BAT_E_NO_POOL);
    ASSERT_GT(r.job, 0);
    std::vector<std::string> p = splitLines(r.protocol);
    ASSERT_GE(p.size(), 3u) << r.protocol;
    char head[32];
    // The job number is padded to six digits, so job 42 gives "JOB 000042 LIST ". The first and
    // the last protocol line must both begin with this text.
    std::snprintf(head, sizeof head, "JOB %06d LIST ", r.job);
    EXPECT_EQ(p.front().rfind(head, 0), 0u) << r.protocol;
    EXPECT_TRUE(has(p.front(), " START"));
    EXPECT_TRUE(has(r.protocol, "\nLIST : 151 - ")) << r.protocol;
    EXPECT_EQ(p.back().rfind(head, 0), 0u) << r.protocol;
    // The same error takes three forms: 151 in the error line, 0151 in the closing line and -151
    // in the job entry.
    EXPECT_TRUE(has(p.back(), " CANCELLED: 0151"));
    EXPECT_TRUE(has(r.jobEntry, "LIST")) << r.jobEntry;
    EXPECT_TRUE(has(r.jobEntry, "SYS")) << r.jobEntry;
    EXPECT_TRUE(has(r.jobEntry, "-151")) << r.jobEntry;
    // The parameter entries may live on a caller's stack, so the global must not go on pointing at
    // the list when the command is over.
    EXPECT_EQ(COMM.batch_params, nullptr);
    // A second job gets the next number and a protocol of its own.
    BatchRun again = run("LIST POOL=B FILE=BIB FORMAT=BRIEF");
    EXPECT_EQ(again.job, r.job + 1);
}

// The 15 letters given are cut to the first 11, "abcdefghijk", and keep their case. An empty
// SUBLIB does not blank the sublibrary.
TEST_F(Exec, SublibStaysForGoodAndIsCut) {
    BatchRun r = run("DISPLAY SUBLIB=abcdefghijklmno");
    EXPECT_EQ(r.job, 0);
    EXPECT_STREQ(COMM.sublibrary, "abcdefghijk");
    r = run("DISPLAY SUBLIB=\"\"");
    EXPECT_STRNE(COMM.sublibrary, "");
}

TEST_F(Exec, ParametersOfTheLine) {
    auto parse = [](const std::string &line, BatchParmList &list) {
        return BAT_Parmlist(&list, line.c_str());
    };
    // The caller supplies the slots and the parser fills them. One list serves all the lines here,
    // as each parse starts its count again.
    BatchParm entries[BAT_MAX_PARMS];
    BatchParmList list{};
    list.entries = entries;
    EXPECT_EQ(parse("EXPORT POOL=L\tFILE=BIB", list), 0);
    // Only one parameter is found because a tab does not separate parameters as a blank does.
    EXPECT_EQ(list.count, 1);
    // One value has exactly the longest length kept, 200 characters, and one is 50 over it. The
    // first must come back whole, the second cut to 200.
    std::string v200(200, 'a'), v250(250, 'b');
    EXPECT_EQ(parse("EXPORT OUTPUT=" + v200 + " FILE=BIB", list), 0);
    EXPECT_EQ(std::string(BAT_Param(&list, "OUTPUT")), v200);
    EXPECT_STREQ(BAT_Param(&list, "FILE"), "BIB");
    EXPECT_EQ(parse("EXPORT OUTPUT=" + v250 + "=x FILE=BIB", list), 0);
    EXPECT_EQ(std::string(BAT_Param(&list, "OUTPUT")), v250.substr(0, 200));
    EXPECT_EQ(list.count, 2); // the rest of the long value is skipped, never a parameter
    std::string many = "EXPORT";
    for (int i = 1; i <= 64; ++i)
        many += " P" + std::to_string(i) + "=" + std::to_string(i);
    EXPECT_EQ(parse(many, list), 0);
    EXPECT_EQ(list.count, 64);
    EXPECT_EQ(parse(many + " P65=65", list), BAT_E_PARAM);
    // The executor passes the parser's refusal on, so a line with 65 parameters is not run with
    // the first 64.
    EXPECT_EQ(run(many + " P65=65").result, BAT_E_PARAM);
}

TEST_F(Exec, CarriedValuesFillWhatALineLacks) {
    BatchParm e1[BAT_MAX_PARMS];
    BatchParmList first{};
    first.entries = e1;
    BAT_Parmlist(&first, "EXECUTE COMMAND=x pool=a SUBLIB=main");
    BatchCarried carried{};
    // Pool and sublibrary are stored in upper case, and a parameter the line lacks, here LANGUAGE,
    // leaves its carried value empty.
    BAT_CarryTake(&first, &carried);
    EXPECT_STREQ(carried.pool, "A");
    EXPECT_STREQ(carried.sublib, "MAIN");
    EXPECT_STREQ(carried.language, "");

    // The rows build on each other, so their order matters. In the second, "ger" shows as written
    // because it stands on the line itself; the third receives it as "GER" because it was stored
    // in upper case. The fourth replaces pool and sublibrary and still inherits the language.
    struct Row {
        const char *line;
        const char *pool, *sublib, *language;
    } rows[] = {
        {"LIST FILE=BIB", "A", "MAIN", ""},
        {"LIST POOL=B LANGUAGE=ger", "B", "MAIN", "ger"},
        {"LIST FILE=BIB", "B", "MAIN", "GER"},
        {"LIST SUBLIB=EAST POOL=C", "C", "EAST", "GER"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        BatchParm e[BAT_MAX_PARMS];
        BatchParmList line{};
        line.entries = e;
        BAT_Parmlist(&line, row.line);
        // Carried values are filled in first and the line's own are taken at the end of the pass,
        // so each row sees what the rows before it left.
        ASSERT_EQ(BAT_CarryParms(&line, &carried), 0);
        EXPECT_STREQ(BAT_Param(&line, "POOL"), row.pool);
        EXPECT_STREQ(BAT_Param(&line, "SUBLIB"), row.sublib);
        EXPECT_STREQ(BAT_Param(&line, "LANGUAGE"), row.language);
        BAT_CarryTake(&line, &carried);
    }
    // A full line has no slot for a carried value: refused, not dropped.
    std::string many = "LIST";
    for (int i = 1; i <= BAT_MAX_PARMS; ++i)
        many += " P" + std::to_string(i) + "=1";
    BatchParm e[BAT_MAX_PARMS];
    BatchParmList full{};
    full.entries = e;
    BAT_Parmlist(&full, many.c_str());
    EXPECT_EQ(BAT_CarryParms(&full, &carried), BAT_E_PARAM);
}

TEST_F(Exec, CommandFileRunsInTheExecuteJob) {
    rt_->write("scripts/job.cmd", "* a comment\n"
                                  "! another\n"
                                  "\n"
                                  "EXECUTE\n"
                                  "NOSUCH A=1\n"
                                  "LIST POOL=B FILE=BIB FORMAT=BRIEF\n"
                                  "PUBLISH POOL=L\n");
    BatchRun r = run("EXECUTE COMMAND=job.cmd SUBLIB=WEST");
    // Later lines fail too, with 151 and 14, but do not replace this result. The file is still
    // worked through to its last line.
    EXPECT_EQ(r.result, BAT_E_MISSING); // the first failure: EXECUTE without COMMAND
    std::vector<std::string> p = splitLines(r.protocol);
    ASSERT_GE(p.size(), 8u) << r.protocol;
    EXPECT_TRUE(has(p[0], " START"));
    EXPECT_TRUE(has(p[1], " COMMAND=job.cmd"));
    EXPECT_TRUE(has(r.protocol, "\nEXECUTE : 14 - The required parameter COMMAND is missing"))
        << r.protocol;
    EXPECT_TRUE(has(r.protocol, "LIST POOL=B FILE=BIB FORMAT=BRIEF : 151 - ")) << r.protocol; // no pool B
    EXPECT_TRUE(has(r.protocol, "\nPUBLISH POOL=L : 14 - The required parameter DATA is missing"))
        << r.protocol;
    // An unknown name counts as no failure, so it gets no error line in the protocol.
    EXPECT_FALSE(has(r.protocol, "NOSUCH :"));
    EXPECT_FALSE(has(r.protocol, "comment"));
    // The first failure's text is repeated directly before the closing JOB line. The check above
    // would also be met by the error line written when the bare EXECUTE failed.
    EXPECT_TRUE(has(r.protocol, "\nEXECUTE : 14 - The required parameter COMMAND is missing\nJOB "))
        << r.protocol;
    EXPECT_TRUE(has(p.back(), " CANCELLED: 0014"));
    // One job entry only: the lines have none of their own.
    int jobLines = 0;
    for (const std::string &l : p)
        if (l.rfind("JOB ", 0) == 0) ++jobLines;
    // The two are the START line and the closing line of the one EXECUTE job.
    EXPECT_EQ(jobLines, 2);
    EXPECT_TRUE(has(r.jobEntry, "EXECUTE")) << r.jobEntry;
    EXPECT_TRUE(has(r.jobEntry, "SYS")) << r.jobEntry;
    EXPECT_TRUE(has(r.jobEntry, "-014")) << r.jobEntry;
    // Start and end time, both filled in.
    std::regex times(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d \d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)");
    EXPECT_TRUE(std::regex_search(r.jobEntry, times)) << r.jobEntry;
    // The sublibrary given on the EXECUTE line stays set after the file has ended.
    EXPECT_STREQ(COMM.sublibrary, "WEST");
}

TEST_F(Exec, EveryCommandHasItsParameterList) {
    for (const BatchCommandEntry *t = BAT_Table(); t->name[0] != '\0'; ++t) {
        SCOPED_TRACE(t->name);
        // Rows without a handler need a list as well, though it may be empty. Null is the answer
        // for an unknown command only.
        const std::vector<BatchParamInfo> *params = BAT_CommandParams(t->name);
        ASSERT_NE(params, nullptr);
        std::vector<std::string> names;
        for (const BatchParamInfo &p : *params) {
            SCOPED_TRACE(p.name);
            names.push_back(p.name);
            // A name the parser can give: upper case, at most 14 characters.
            EXPECT_TRUE(std::regex_match(p.name, std::regex("[A-Z][A-Z0-9_]{0,13}")));
            EXPECT_NE(p.text[0], '\0');
            // A required parameter has no default, and a default is fixed or worked out.
            if (p.required) {
                EXPECT_TRUE(p.fallback[0] == '\0' && p.derived[0] == '\0');
            }
            EXPECT_FALSE(p.fallback[0] != '\0' && p.derived[0] != '\0');
        }
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end());
        // Sorting puts equal names side by side, so finding no equal neighbours means that no name
        // is declared twice.
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a name twice";
    }
    EXPECT_EQ(BAT_CommandParams("NOSUCH"), nullptr);
}

TEST_F(Exec, AMissingRequiredParameterIsNamedForEveryCommand) {
    int commands = 0;
    for (const BatchCommandEntry *t = BAT_Table(); t->name[0] != '\0'; ++t) {
        if (t->handler == nullptr) continue;
        std::vector<std::string> required;
        for (const BatchParamInfo &p : *BAT_CommandParams(t->name))
            if (p.required) required.push_back(p.name);
        if (!required.empty()) ++commands;
        // Each required parameter left out (or given empty) in turn, the others given.
        for (size_t left = 0; left < required.size(); ++left) {
            std::string line = t->name;
            // With POOL and DATA required, the first pass sends POOL="" DATA=1 and the second
            // POOL=1 DATA="". An empty value must count as missing. The value 1 is often no valid
            // one, so the missing parameter has to be reported before the others are judged.
            for (size_t i = 0; i < required.size(); ++i)
                line += " " + required[i] + (i == left ? "=\"\"" : "=1");
            SCOPED_TRACE(line);
            BatchRun r = run(line);
            EXPECT_EQ(r.result, BAT_E_MISSING);
            EXPECT_EQ(r.errorText, "The required parameter " + required[left] + " is missing");
            // Only commands run as a job have a protocol with a closing line to look at.
            if (t->job == 'Y') {
                EXPECT_TRUE(has(r.protocol, "CANCELLED: 0014"));
            }
        }
    }
    // Guards against an empty pass: if the lists lost their required marks, the loops above would
    // check nothing and still succeed.
    EXPECT_GT(commands, 60);
}

TEST_F(Exec, HandlersTakeTheirDefaultsFromTheParameterList) {
    // Four slots are enough, since the lines parsed here carry one parameter at most. Parsing also
    // records the command name, by which the default is then looked up.
    BatchParm entries[4];
    BatchParmList list{};
    list.entries = entries;
    ASSERT_EQ(BAT_Parmlist(&list, "IMPORT POOL=L"), 0);
    EXPECT_STREQ(BAT_ParmDefault(&list, "DOUBLE"), "R");
    EXPECT_STREQ(BAT_ParmDefault(&list, "KEY"), "020/c");
    EXPECT_STREQ(BAT_ParmDefault(&list, "MODE"), ""); // declared, no default
    ASSERT_EQ(BAT_Parmlist(&list, "PAY_LIST"), 0);
    EXPECT_STREQ(BAT_ParmDefault(&list, "OUTPUT"), "paylist");
    ASSERT_EQ(BAT_Parmlist(&list, "CASH_LIST"), 0);
    EXPECT_STREQ(BAT_ParmDefault(&list, "OUTPUT"), "cashlist");
    // A handler asking for a parameter its command does not declare stops a debug build.
    ASSERT_EQ(BAT_Parmlist(&list, "SEARCH"), 0);
    // The death test runs the call in a child process, so the test itself goes on after the abort.
    EXPECT_DEATH(BAT_ParmDefault(&list, "OUTPUT"), "SEARCH: parameter OUTPUT is not in");

    // What the handler applies is what HELP shows: LIST without OUTPUT writes "batchlist".
    BatchRun r = run("LIST POOL=L FILE=BIB FORMAT=CARD SELECT=\"IDN=1\"");
    ASSERT_EQ(r.result, 0) << r.console;
    EXPECT_TRUE(std::regex_search(r.filename, std::regex("/batchlist\\.[0-9]{4}$"))) << r.filename;
}

// PURGE keeps its defaults in its own file: what it applies must be what its list says.
TEST_F(Exec, PurgeAppliesTheDefaultsItsListNames) {
    BatchParm entries[4];
    BatchParmList list{};
    list.entries = entries;
    ASSERT_EQ(BAT_Parmlist(&list, "PURGE"), 0);
    // The expected names are read from the parameter list and not written out here, so a default
    // changed in only one of the two places makes the test fail.
    const std::string data = BAT_ParmDefault(&list, "DATA");
    const std::string output = BAT_ParmDefault(&list, "OUTPUT");
    ASSERT_EQ(std::string(BAT_ParmDefault(&list, "FUNC")), "DIRECT");
    const std::string listPath = std::string(BAT_Folder(BAT_PATH_DATA)) + "/" + data;
    // A list left by an earlier run is removed, so the file read below can only come from this
    // one.
    unlink(listPath.c_str());

    // TEST without DATA writes the default list file; the reply names the default output.
    BatchRun test = run("PURGE POOL=L FILE=ORD FUNC=TEST"); // no MODE: nothing selected
    ASSERT_EQ(test.result, 0) << test.protocol;
    EXPECT_EQ(DemoRuntime::read(listPath).rfind("FILE=ORD\n", 0), 0u) << listPath;
    EXPECT_TRUE(std::regex_search(test.filename, std::regex("/" + output + "\\.[0-9]{4}$")))
        << test.filename;
    // Without FUNC the run is the default one, DIRECT: it deletes (here nothing) and says so.
    BatchRun direct = run("PURGE POOL=L FILE=ORD");
    ASSERT_EQ(direct.result, 0) << direct.protocol;
    EXPECT_TRUE(has(direct.protocol, "records deleted")) << direct.protocol;
    EXPECT_TRUE(has(test.protocol, "records selected")) << test.protocol;
    EXPECT_FALSE(has(test.protocol, "records deleted")) << test.protocol;
}

TEST_F(Exec, ExecuteRefusals) {
    // The script calls itself, so only the limit on nesting ends it. The second file really
    // exists, which shows that its row is refused for leading out of the scripts folder and not
    // for want of a file.
    rt_->write("scripts/self.cmd", "EXECUTE COMMAND=self.cmd\n");
    rt_->write("run/print/outside.cmd", "HELP\n");
    struct Row {
        const char *line;
        int result;
    } rows[] = {
        {"EXECUTE", BAT_E_MISSING},
        {"EXECUTE COMMAND=\"\"", BAT_E_MISSING},
        {"EXECUTE COMMAND=missing.cmd", BAT_E_PARAM},
        {"EXECUTE COMMAND=../run/print/outside.cmd", BAT_E_PARAM},
        {"EXECUTE COMMAND=/etc/hostname", BAT_E_PARAM},
        {"EXECUTE COMMAND=self.cmd", BAT_E_PARAM},
    };
    // The count is taken around all the refusals, the nested one included, where a script is
    // opened at each level. Every level has to close its own again.
    int before = openDescriptors();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        BatchRun r = run(row.line);
        EXPECT_EQ(r.result, row.result);
        EXPECT_TRUE(has(r.protocol, row.result == BAT_E_MISSING ? "CANCELLED: 0014"
                                                                : "CANCELLED: 0011"));
    }
    EXPECT_EQ(openDescriptors(), before);
    BatchRun nested = run("EXECUTE COMMAND=self.cmd");
    EXPECT_TRUE(has(nested.protocol, "nested too deep"));
    // Besides the reason, the protocol names the line in the script that failed, with the code 11.
    EXPECT_TRUE(has(nested.protocol, "EXECUTE COMMAND=self.cmd : 11 - "));
}

} // namespace
