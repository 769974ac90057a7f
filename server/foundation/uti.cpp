// Small process services (see uti.h).
#include "server/foundation/uti.h"

#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/foundation/bio.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"

extern char **environ;

namespace {

bool g_watchRunning = false;
time_t g_watchStart = 0;

char g_stripExt[UTI_STRIPEXT_SIZE];

constexpr size_t kErrorMessageMax = 200;

// Starts a program with an argument vector and waits for it; the wait status or -1. The
// program starts with no signal blocked and SIGPIPE at its default: the Server's loop keeps
// its termination and hang-up signals blocked and ignores SIGPIPE, and a program that
// inherited that could not be stopped with SIGTERM.
int spawnAndWait(const char *path, const char *const argv[], bool searchPath) {
    pid_t pid = 0;
    char *const *args = const_cast<char *const *>(argv);
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return UTI_SYS_FAILED;
    sigset_t none, pipe;
    sigemptyset(&none);
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    int rc = posix_spawnattr_setsigmask(&attr, &none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr, &pipe);
    if (rc == 0)
        rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (rc == 0)
        rc = searchPath ? posix_spawnp(&pid, path, nullptr, &attr, args, environ)
                        : posix_spawn(&pid, path, nullptr, &attr, args, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return UTI_SYS_FAILED;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return UTI_SYS_FAILED;
    }
    return status;
}

// A substituted value may hold only characters that no shell reads as syntax.
bool safeForShell(const char *value) {
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(value); *p; ++p) {
        unsigned char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c >= 0x80 || strchr("_-.,/:=@+%", c) != nullptr;
        if (!ok) return false;
    }
    return true;
}

int runShell(std::string &command) {
    for (char &c : command) {
        if (c == '\\') c = '/';
    }
    const char *argv[] = {"sh", "-c", command.c_str(), nullptr};
    return spawnAndWait("/bin/sh", argv, false);
}

} // namespace

// ---- Time ----

int UTI_Sleep(int seconds) {
    if (seconds > 0) sleep(static_cast<unsigned>(seconds));
    return seconds;
}

UtiTimeKey UTI_TimeKey() {
    return static_cast<UtiTimeKey>(DAT_Now());
}

time_t UTI_GetTime(UtiTimeKey key) {
    return static_cast<time_t>(key);
}

int UTI_TimeOut(int operation, int seconds) {
    switch (operation) {
    case UTI_TIMEOUT_START:
        g_watchRunning = seconds > 0;
        g_watchStart = g_watchRunning ? DAT_Now() : 0;
        return 0;
    case UTI_TIMEOUT_STOP:
        g_watchRunning = false;
        g_watchStart = 0;
        return 0;
    case UTI_TIMEOUT_CHECK:
        return g_watchRunning && seconds > 0 && DAT_Now() - g_watchStart > seconds ? 1 : 0;
    default:
        return 0;
    }
}

// ---- Commands ----

int UTI_System(char *command) {
    if (command == nullptr) return UTI_SYS_FAILED;
    for (char *p = command; *p; ++p) {
        if (*p == '\\') *p = '/';
    }
    std::string line(command);
    return runShell(line);
}

int UTI_SystemSubst(const char *command, const char *const values[], int count) {
    if (command == nullptr || count < 0 || (count > 0 && values == nullptr)) return UTI_SYS_FAILED;
    for (int i = 0; i < count; ++i) {
        if (values[i] != nullptr && !safeForShell(values[i])) return UTI_SYS_REFUSED;
    }
    // The configured line's own '\' become '/'; the values hold none.
    std::string line;
    for (const char *p = command; *p; ++p) {
        if (p[0] == '&' && p[1] >= '1' && p[1] <= '9' && p[1] - '1' < count) {
            const char *value = values[p[1] - '1'];
            line += value ? value : "";
            ++p;
        } else {
            line += *p;
        }
    }
    return runShell(line);
}

int UTI_SystemArgv(const char *const argv[]) {
    if (argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0') return UTI_SYS_FAILED;
    return spawnAndWait(argv[0], argv, true);
}

// ---- Error lines ----

void UTI_Error(const char *message, const char *file) {
    if (message == nullptr) return;
    if (file == nullptr) {
        printf("%s\n", message);
        fflush(stdout);
        return;
    }
    // One write of the whole line, so that lines of several processes do not interleave.
    // The message is taken before the date: it may lie in the date's own result buffer.
    std::string text(message, strnlen(message, kErrorMessageMax));
    std::string line = DAT_Sysdate("DD.MM.YYYY - HH.MI.SS");
    line += " : ";
    line += text;
    line += '\n';
    BioFile out;
    BIO_Init(&out);
    if (BIO_OpenMode(&out, file, 'E', 'T', BIO_PRIVATE) != 0) return;
    BIO_PutLine(&out, line.c_str());
    BIO_Close(&out);
}

// ---- File names ----

const char *UTI_Basename(const char *path) {
    const char *base = path;
    for (const char *p = path; *p; ++p) {
        if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
    }
    return base;
}

const char *UTI_StripExt(const char *name) {
    snprintf(g_stripExt, sizeof g_stripExt, "%s", name);
    char *dot = strrchr(g_stripExt, '.');
    if (dot != nullptr && dot != g_stripExt) *dot = '\0';
    return g_stripExt;
}

const char *UTI_Extension(const char *name) {
    const char *dot = strrchr(name, '.');
    if (dot == nullptr) return nullptr;
    size_t n = strlen(dot + 1);
    return n >= 1 && n <= 4 ? dot + 1 : nullptr;
}

// ---- System and consortium names ----

int REG_UnixVersion(char *destination) {
    struct utsname names {};
    if (uname(&names) != 0) return -1;
    snprintf(destination, 257, "%.256s", names.sysname);
    return 0;
}

namespace {
// Copies source to target with the source's permission bits: the target is made 0600 and
// takes the source's bits before a byte is written, so a copy of a file only its owner may
// read is never readable by others, not even for a moment. 0, or BIO_Copy's results.
int copyKeepingMode(const char *source, const char *target) {
    int in = open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) return -1;
    struct stat st{};
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return -1;
    }
    int out = open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        close(in);
        return -2;
    }
    int rc = fchmod(out, st.st_mode & 0777) == 0 ? 0 : -4;
    char chunk[65536];
    while (rc == 0) {
        ssize_t got = read(in, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) rc = -3;
        if (got <= 0) break;
        for (ssize_t at = 0; at < got && rc == 0;) {
            ssize_t n = write(out, chunk + at, static_cast<size_t>(got - at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) rc = -4;
            else at += n;
        }
    }
    if (close(in) != 0 && rc == 0) rc = -5;
    if (close(out) != 0 && rc == 0) rc = -6;
    return rc;
}
} // namespace

int UTI_FileBackup(const char *path, const char *directory) {
    std::string dir = directory != nullptr ? directory : "";
    if (dir.empty()) return 0;
    if (dir.back() != '/') dir += '/';
    std::string target = dir + UTI_Basename(path);
    int rc = copyKeepingMode(path, target.c_str());
    if (rc != 0) return rc;
    std::string dated = target + DAT_Sysdate("YYMMDD");
    if (access(dated.c_str(), F_OK) != 0) rc = copyKeepingMode(path, dated.c_str());
    return rc;
}

std::string UTI_FetchablePath(const std::string &path, size_t width) {
    char real[PATH_MAX];
    std::string out;
    if (realpath(path.c_str(), real) != nullptr) {
        out = real;
    } else if (errno == ENOENT) {
        // Not made yet: its folder's real path and its own name.
        size_t slash = path.rfind('/');
        std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (dir.empty()) dir = "/";
        if (name.empty() || name == "." || name == ".." || realpath(dir.c_str(), real) == nullptr)
            return "";
        out = std::string(real) + (std::strcmp(real, "/") == 0 ? "" : "/") + name;
    }
    return out.size() > width ? std::string() : out;
}

void UTI_AnswerFetchable(char *out, size_t size, const char *name) {
    if (size == 0) return;
    const std::string fetchable = UTI_FetchablePath(name != nullptr ? name : "", size - 1);
    std::snprintf(out, size, "%s", fetchable.empty() ? (name != nullptr ? name : "") : fetchable.c_str());
}
