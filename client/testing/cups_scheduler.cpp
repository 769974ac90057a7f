/*
 * Runs a private CUPS scheduler for tests, with its configuration, spool, logs and backends in one
 * temporary folder and its port on the loopback address. Start builds the folder, launches cupsd
 * and points CUPS_SERVER at it, so the queue calls reach this scheduler; they need a Start that
 * succeeded. A file queue leaves its job in the out folder, while a PDF queue writes to the user's
 * shared PDF folder and therefore takes a lock between processes. Stop, also called by the
 * destructor, ends the scheduler first, then clears the folder and releases the lock.
 */
#include "client/testing/cups_scheduler.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;

namespace {

// A loopback port that is free now.
int FreeLoopbackPort() {
    // Binding to port 0 lets the kernel pick a free one, which getsockname then tells. 0 comes
    // back if either call fails, and Start gives up on it.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int port = 0;
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

bool Answers(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

const char *const kPdfBackend = "/usr/lib/cups/backend/cups-pdf";
const char *const kPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

// The output of a tool run without a shell, read from its log.
std::string ToolOutput(const std::vector<std::string> &argv, const std::string &log) {
    fs::remove(log);
    RunTool(argv, log);
    return ReadText(log);
}

} // namespace

TestCupsScheduler::~TestCupsScheduler() { Stop(); }

bool TestCupsScheduler::Start() {
    std::string tmpl = (fs::temp_directory_path() / "kvcups-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        return false;
    // Kept as soon as the folder exists, so that Stop can remove it after an early return below.
    folder_ = tmpl;
    for (const char *sub : {"spool", "cache", "state", "log", "out", "bin/backend"})
        fs::create_directories(folder_ + "/" + sub);
    // The filters of a PDF queue run as the scheduler's own user: the folders stand open to it.
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    for (const char *sub : {"spool", "cache", "state", "log"})
        fs::permissions(folder_ + "/" + sub, fs::perms::all | fs::perms::sticky_bit);
    if (PdfPrinterInstalled())
        fs::create_symlink(kPdfBackend, folder_ + "/bin/backend/cups-pdf");
    // The system's helper programs, and a backend of the test's own: "kvfile:<path>" puts
    // each job whole into the file (moved into place once written).
    for (const char *sub : {"filter", "daemon", "notifier", "monitor", "driver", "cgi-bin"})
        fs::create_directory_symlink(std::string("/usr/lib/cups/") + sub,
                                     folder_ + "/bin/" + sub);
    // Called without arguments, a backend lists its devices. For a job the sixth argument names
    // the file, or the data comes on standard input; kvfile:/a/q.out is written as /a/q.out.part
    // and then renamed to /a/q.out.
    WriteText(folder_ + "/bin/backend/kvfile",
              "#!/bin/sh\n[ $# -eq 0 ] && { echo 'direct kvfile \"Unknown\" \"Test file\"'; "
              "exit 0; }\ntarget=\"${DEVICE_URI#kvfile:}\"\n"
              "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$target.part\" || exit 1\n"
              "mv \"$target.part\" \"$target\"\n");
    // CUPS under root runs a backend as root when group and others have no rights on it, and as
    // its unprivileged user otherwise.
    fs::permissions(folder_ + "/bin/backend/kvfile", fs::perms::owner_all);
    fs::permissions(folder_ + "/out", fs::perms::all);
    port_ = FreeLoopbackPort();
    if (port_ == 0)
        return false;
    WriteText(folder_ + "/cupsd.conf",
              "Listen 127.0.0.1:" + std::to_string(port_) +
                  "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                  "<Location />\n  Order allow,deny\n  Allow from 127.0.0.1\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                  "</Policy>\n");
    WriteText(folder_ + "/cups-files.conf",
              "FileDevice Yes\nServerRoot " + folder_ + "\nRequestRoot " + folder_ +
                  "/spool\nCacheDir " + folder_ + "/cache\nStateDir " + folder_ +
                  "/state\nTempDir " + folder_ + "/spool\nErrorLog " + folder_ +
                  "/log/error_log\nAccessLog " + folder_ + "/log/access_log\nPageLog " +
                  folder_ + "/log/page_log\nPrintcap " + folder_ + "/printcap\nServerBin " +
                  folder_ + "/bin\nSandboxing Relaxed\n");
    std::string conf = folder_ + "/cupsd.conf", files = folder_ + "/cups-files.conf";
    // -f keeps cupsd in the foreground; otherwise it would fork away and pid_ would name a process
    // that has ended.
    const char *argv[] = {"cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
    std::string out = folder_ + "/log/cupsd.out";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Standard output is opened first and standard error then copied from it; the other way round
    // errors would miss the file.
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid;
    int rc = posix_spawnp(&pid, "cupsd", &fa, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return false;
    pid_ = pid;
    const char *old = std::getenv("CUPS_SERVER");
    hadServer_ = old != nullptr;
    oldServer_ = old ? old : "";
    setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(port_)).c_str(), 1);
    // The scheduler is ready once it accepts a connection; it may also have ended.
    for (int i = 0; i < 500; ++i) {
        if (Answers(port_))
            return true;
        int status;
        // WNOHANG answers 0 while cupsd still runs. Once it is reaped, pid_ is cleared so Stop
        // cannot signal a number the system may have given away again.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        poll(nullptr, 0, 20);
    }
    // After 500 tries 20 ms apart, about ten seconds, the scheduler may still be running; pid_
    // stays set for Stop.
    return false;
}

void TestCupsScheduler::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status;
        // Waits for the real end, as a scheduler still running could write into the folder while
        // it is removed.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        if (hadServer_)
            setenv("CUPS_SERVER", oldServer_.c_str(), 1);
        else
            unsetenv("CUPS_SERVER");
    }
    if (!folder_.empty()) {
        std::error_code ec;
        fs::remove_all(folder_, ec);
        folder_.clear();
    }
    // Closing drops the lock. It comes last, when this scheduler no longer hands out PDF jobs.
    if (pdfLock_ >= 0) {
        ::close(pdfLock_);
        pdfLock_ = -1;
    }
}

bool TestCupsScheduler::AddQueue(const std::string &queue) {
    // Queue q1 gets a kvfile device that points to out/q1.out in the folder. Here -E, coming after
    // -p, enables the queue and lets it accept jobs.
    return RunTool({"lpadmin", "-p", queue, "-E", "-v", "kvfile:" + QueueOutput(queue)},
                   folder_ + "/log/lpadmin.out") == 0;
}

std::string TestCupsScheduler::QueueOutput(const std::string &queue) const {
    return folder_ + "/out/" + queue + ".out";
}

bool TestCupsScheduler::PdfPrinterInstalled() {
    return fs::exists(kPdfBackend) && fs::exists(kPdfPpd);
}

bool TestCupsScheduler::AddPdfQueue(const std::string &queue, bool makeDefault) {
    if (!PdfPrinterInstalled()) return false;
    // Taken once for the first PDF queue and held until Stop; the wait for another process has no
    // time limit.
    if (pdfLock_ < 0) {
        std::string lock = (fs::temp_directory_path() / "kv-cups-pdf.lock").string();
        // O_CLOEXEC matters: a child that inherited the descriptor would hold the lock after Stop
        // closed it.
        pdfLock_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (pdfLock_ < 0) return false;
        while (::flock(pdfLock_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    std::string log = folder_ + "/log/lpadmin.out";
    if (RunTool({"lpadmin", "-p", queue, "-E", "-v", "cups-pdf:/", "-P", kPdfPpd}, log) != 0)
        return false;
    return !makeDefault || MakeDefault(queue);
}

bool TestCupsScheduler::MakeDefault(const std::string &queue) {
    return RunTool({"lpadmin", "-d", queue}, folder_ + "/log/lpadmin.out") == 0;
}

std::string TestCupsScheduler::PdfFolder() {
    const passwd *user = getpwuid(geteuid());
    return user ? std::string(user->pw_dir) + "/PDF" : std::string();
}

std::set<std::string> TestCupsScheduler::PdfFiles() {
    std::set<std::string> files;
    std::error_code ec;
    // A folder that does not exist sets ec and yields no entries, so the set is empty.
    for (const auto &entry : fs::directory_iterator(PdfFolder(), ec))
        files.insert(entry.path().string());
    return files;
}

std::string TestCupsScheduler::WaitForPdf(const std::string &queue,
                                          const std::set<std::string> &before) const {
    std::string log = folder_ + "/log/lpstat.out";
    for (int i = 0; i < 3000; ++i) {
        // Waits for a completed job of the queue, listed as q1-12 for example, before it looks for
        // a file not in before. That set must be taken ahead of printing, or the new file counts
        // as old.
        if (ToolOutput({"lpstat", "-W", "completed", "-o", queue}, log).find(queue + "-") !=
            std::string::npos)
            for (const std::string &file : PdfFiles())
                if (!before.count(file)) return file;
        poll(nullptr, 0, 20);
    }
    return "";
}

std::string TestCupsScheduler::Errors() const {
    return ReadText(folder_ + "/log/cupsd.out") + ReadText(folder_ + "/log/error_log") +
           ReadText(folder_ + "/log/lpadmin.out");
}
