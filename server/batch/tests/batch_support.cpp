/*
 * Sets up one demo runtime per test program and runs batch lines in it. The first call of get()
 * copies the demo files to a temporary folder, has a forked child load the pool through the
 * executor, and then moves this process into the folder's "run" and starts the services there.
 * Each later run logs a user in, parses the line, executes it with standard output captured, and
 * copies reply, protocol and job entry into a BatchRun. COMM, the working directory and the clock
 * belong to the whole process, so runs follow one another and must not overlap.
 */
#include "server/batch/tests/batch_support.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "server/dictionary/ctx.h"
#include "server/dictionary/job.h"
#include "server/dictionary/usr.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/mem.h"
#include "server/services/sys.h"

namespace battest {

namespace {

int shell(const std::string &command) { return std::system(command.c_str()); }

// A copy of the folder's name outside the object, because a handler given to atexit takes no
// argument. It stays empty until the constructor has made the folder.
std::string runtimeDir;

// Runs at a normal exit only. abort() skips exit handlers, so a runtime that could not be built
// stays on disk with its demo_pool.log.
void removeRuntime() {
    if (!runtimeDir.empty()) shell("rm -rf '" + runtimeDir + "'");
}

// The demo command file run through the executor as the demo administrator, in a child set
// up in the runtime as Console is (output in demo_pool.log); 0 when every line ended well.
int demoPool(const std::string &dir) {
    // Text still buffered at the fork would exist in both processes, and the child's own flush
    // would write it a second time.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The log is opened by its full path before the change of directory, and takes both
        // standard output and standard error.
        int log = ::open((dir + "/demo_pool.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log < 0 || dup2(log, 1) < 0 || dup2(log, 2) < 0) _exit(1);
        if (chdir((dir + "/run").c_str()) != 0) _exit(1);
        CTX_Clear(&COMM);
        // The test program has Console's services (its main runs the start-up), so the
        // imports store what they store in Console.
        if (SYS_INI("") != 0) _exit(1);
        SYS_GEN("", "", 0);
        if (USR_Check("SYS", "DEMO-ADMIN") != 0) _exit(1);
        BatchParm entries[BAT_MAX_PARMS];
        BatchParmList list{};
        list.entries = entries;
        if (BAT_Parmlist(&list, "EXECUTE POOL=L COMMAND=demo_pool.cmd") != 0) _exit(1);
        BatchReply reply{};
        MEM_DataInit(&reply.reply, 10000);
        BAT_MsgOpen(nullptr);
        int rc = BAT_Exec(&list, &reply);
        BAT_MsgClose();
        MEM_DataFree(&reply.reply);
        DBM_CloseAll();
        // _exit does not flush stdio, so without this the end of the log would be lost.
        std::fflush(stdout);
        // _exit instead of exit: the child inherits the exit handlers, and removeRuntime would
        // delete the folder the parent is about to use.
        _exit(rc == 0 ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A child ended by a signal has no exit status and counts as failed too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

} // namespace

DemoRuntime &DemoRuntime::get() {
    // Built once, at the first call, and never deleted; the folder goes through the exit handler
    // instead.
    static DemoRuntime *runtime = new DemoRuntime;
    return *runtime;
}

DemoRuntime::DemoRuntime() {
    char t[] = "/tmp/kv_batch_XXXXXX";
    if (mkdtemp(t) == nullptr) std::abort();
    dir_ = t;
    runtimeDir = dir_;
    std::atexit(removeRuntime);
    std::string src = KV_SOURCE_DIR;
    std::string d = dir_;
    std::string folders;
    for (const char *f : {"run/tmp", "run/print", "run/backup", "data", "scripts"})
        folders += " '" + d + "/" + f + "'";
    // The "/." copies the contents of demo, not the folder itself. The && chain stops at the first
    // step that fails, so rc is 0 only when all three worked.
    int rc = shell("cp -R '" + src + "/demo/.' '" + d + "/' && mkdir -p" + folders + " && '" +
                   src + "/scripts/demo-records' '" + d + "/data'");
    if (rc == 0) rc = demoPool(d);
    if (rc != 0) {
        std::fprintf(stderr, "demo runtime in %s could not be built\n", d.c_str());
        std::abort();
    }
    if (chdir((d + "/run").c_str()) != 0) std::abort();
    // The child filled only its own copy of COMM, so this process clears and sets up its own,
    // after the change to "run" as in the child.
    CTX_Clear(&COMM);
    rc = SYS_INI("");
    if (rc != 0) {
        std::fprintf(stderr, "set-up of the demo runtime failed: %d\n", rc);
        std::abort();
    }
}

std::string DemoRuntime::write(const std::string &path, const std::string &text) const {
    std::string full = dir_ + "/" + path;
    std::ofstream(full, std::ios::binary) << text;
    return full;
}

// A missing file and an empty one give the same result; a test that must tell them apart has to
// check that the file exists.
std::string DemoRuntime::read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string windowLines(const std::vector<std::string> &texts) {
    DataBuffer b{};
    MEM_DataInit(&b, 1000);
    for (const std::string &t : texts)
        BAT_FrmLine(t.c_str(), &b);
    std::string out(b.data != nullptr ? b.data : "", b.length);
    MEM_DataFree(&b);
    return out;
}

BatchRun DemoRuntime::run(const char *user, const char *password, const std::string &line,
                          const std::string &data, const ReplyIn &in) {
    BatchRun out;
    SYS_GEN("", "ENG", 0);
    int login = USR_Check(user, password);
    EXPECT_EQ(login, 0) << "login of " << user;
    // "L-BIB" gives pool "L" and file "BIB": one character, a separator, the rest. An unknown pool
    // leaves the file null, too.
    if (in.library.size() > 2) { // what the request's library code makes current
        COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, in.library.substr(0, 1).c_str());
        COMM.current_file = COMM.current_pool != nullptr
                                ? GEN_ADFile(COMM.current_pool->files, in.library.substr(2).c_str())
                                : nullptr;
    }
    COMM.end_user_id = in.endUser;
    BatchParm entries[BAT_MAX_PARMS];
    BatchParmList list{};
    list.entries = entries;
    // A refused line returns before anything is captured or executed, so the job number stays 0
    // and the texts stay empty.
    if (BAT_Parmlist(&list, line.c_str()) != 0) {
        out.result = BAT_E_PARAM;
        return out;
    }
    BatchReply reply{};
    MEM_DataInit(&reply.reply, 50000);
    reply.setno = in.setno;
    reply.number_lines = in.numberLines;
    reply.total_number_lines = in.totalLines;
    if (!data.empty()) MEM_DataMove(&reply.reply, static_cast<uint32_t>(data.size()), data.data());
    // The capture encloses the opening and closing of the batch log, so what these print is part
    // of console as well.
    testing::internal::CaptureStdout();
    BAT_MsgOpen(nullptr);
    out.result = BAT_Exec(&list, &reply);
    BAT_MsgClose();
    out.console = testing::internal::GetCapturedStdout();
    out.job = list.job_number;
    out.filename = reply.filename;
    out.errorText = reply.error_text;
    out.setno = reply.setno;
    out.start = reply.start;
    out.numberLines = reply.number_lines;
    out.totalLines = reply.total_number_lines;
    out.data.assign(reply.reply.data != nullptr ? reply.reply.data : "", reply.reply.length);
    int index = 0;
    char *key = nullptr;
    char *value = nullptr;
    while (BAT_GetNextReply(&reply.reply, &key, &value, &index) == 0)
        out.lines.push_back(std::string(key) + (value != nullptr ? "=" + std::string(value) : ""));
    MEM_DataFree(&reply.reply);
    // Without a job number there is neither protocol nor entry to fetch, and both stay empty.
    if (out.job > 0) {
        char path[BAT_PATH_MAX];
        if (BAT_ProtPath(out.job, path, sizeof path) == 0) out.protocol = read(path);
        char text[JOB_TEXT_SIZE];
        if (JOB_Get(out.job, text) == 0) out.jobEntry = text;
    }
    return out;
}

namespace {
// DAT_SetClock takes a plain function, so the chosen day reaches dayClock through this variable.
time_t gDay = 0;
time_t dayClock() { return gDay; }
} // namespace

// tm counts years from 1900 and months from 0, so 12 March 2026 becomes 126, 2, 12. timegm reads
// the fields as UTC, which keeps the result independent of the machine's time zone.
void SetDay(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 10;
    gDay = timegm(&t);
    DAT_SetClock(dayClock);
}

} // namespace battest
