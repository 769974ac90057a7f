// Sibling programs over per-user Unix-domain sockets.
#include "client/startup/siblings.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "client/core/settings.h"
#include "client/text/messages.h"
#include "client/transport/server_connection.h"

extern char **environ;

namespace {

SiblingPump g_pump = nullptr;
std::map<int, SiblingReceiver *> g_receivers;  // the receivers of this process

struct ProgramRow {
    const char *name;    // socket name
    const char *folder;  // folder below apps
    const char *file;    // executable in <folder>/bin
};
const ProgramRow kPrograms[6] = {
    {"AcquisitionNuv.50", "purveyor", "purveyor"}, {"CatalogNuv.50", "registrar", "registrar"},
    {"CirculationNuv.50", "lender", "lender"},     {"FarlendNuv.50", "farlend", "farlend"},
    {"PrintDaemonNuv.50", "vembacom", "spooler"},  {"VembaAdmNuv.50", "overseer", "overseer"},
};

void Pump() {
    if (g_pump) g_pump();
}

// Waits for fd to be ready, pumping every 100 ms; false when the peer is gone or failed.
bool WaitReady(int fd, short events) {
    for (;;) {
        pollfd p{fd, events, 0};
        int n = poll(&p, 1, 100);
        if (n > 0) return (p.revents & (events | POLLHUP)) != 0;
        if (n < 0 && errno != EINTR) return false;
        Pump();
    }
}

bool WriteAll(int fd, const void *data, size_t n) {
    const char *p = static_cast<const char *>(data);
    while (n > 0) {
        ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Reads exactly n bytes; with pump the wait pumps, else it gives up after timeout_ms.
bool ReadAll(int fd, void *data, size_t n, bool pump, int timeout_ms) {
    char *p = static_cast<char *>(data);
    while (n > 0) {
        if (pump) {
            if (!WaitReady(fd, POLLIN)) return false;
        } else {
            pollfd q{fd, POLLIN, 0};
            if (poll(&q, 1, timeout_ms) <= 0) return false;
        }
        ssize_t r = recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// One frame: a number, a length and that many bytes (at most 999 are sent).
bool WriteFrame(int fd, int32_t number, const std::string &text) {
    uint32_t length = static_cast<uint32_t>(std::min(text.size(), kSiblingTextMax));
    return WriteAll(fd, &number, sizeof number) && WriteAll(fd, &length, sizeof length) &&
           WriteAll(fd, text.data(), length);
}

bool ReadFrame(int fd, int32_t *number, std::string *text, bool pump, int timeout_ms) {
    uint32_t length = 0;
    if (!ReadAll(fd, number, sizeof *number, pump, timeout_ms) ||
        !ReadAll(fd, &length, sizeof length, pump, timeout_ms) || length > kSiblingTextMax)
        return false;
    text->assign(length, '\0');
    return length == 0 || ReadAll(fd, text->data(), length, pump, timeout_ms);
}

bool FillAddress(const std::string &path, sockaddr_un *address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size());
    return true;
}

// A connected socket to the program, or -1 when nothing answers there.
int Connect(int program) {
    sockaddr_un address;
    if (!FillAddress(SiblingSocketPath(program), &address)) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string RealPath(const std::string &path) {
    char buffer[PATH_MAX];
    if (!realpath(path.c_str(), buffer)) return "";
    return buffer;
}

// A peer of this user whose executable lies in this installation's apps folder.
bool PeerAllowed(int client) {
    ucred cred{};
    socklen_t size = sizeof cred;
    if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || cred.uid != getuid())
        return false;
    std::string apps = RealPath(InstallRoot() + "/apps");
    std::string exe = RealPath("/proc/" + std::to_string(cred.pid) + "/exe");
    return !apps.empty() && exe.size() > apps.size() + 1 && exe.compare(0, apps.size(), apps) == 0 &&
           exe[apps.size()] == '/';
}

int AnswerTo(int program, int command, std::string *text) {
    auto own = g_receivers.find(program);
    if (own != g_receivers.end()) {
        std::string answer;
        int result = own->second->Handle(command, text ? *text : std::string(), &answer);
        if (text) *text = answer;
        return result;
    }
    int fd = Connect(program);
    if (fd < 0) return kSiblingNotRunning;
    int32_t answer = kSiblingFailed;
    std::string reply;
    bool ok = WriteFrame(fd, command, text ? *text : std::string()) &&
              ReadFrame(fd, &answer, &reply, true, 0);
    close(fd);
    if (!ok) return kSiblingFailed;
    if (text) *text = reply;
    return answer;
}

// Waits the given time, pumping every 100 ms.
void WaitPumping(int milliseconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        poll(nullptr, 0, 100);
        Pump();
    }
}

}  // namespace

std::string SiblingSocketFolder() {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder;
    if (runtime && *runtime) {
        folder = std::string(runtime) + "/korvella";
    } else {
        const char *tmp = std::getenv("TMPDIR");
        folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvella-" + std::to_string(getuid());
    }
    mkdir(folder.c_str(), 0700);
    struct stat st;
    // A folder someone else made or opened up is not used: it could hold another user's socket.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 0077) != 0)
        return "";
    return folder;
}

std::string SiblingSocketPath(int program) {
    if (program < 1 || program > 6) return "";
    std::string folder = SiblingSocketFolder();
    if (folder.empty()) return "";
    return folder + "/" + kPrograms[program - 1].name;
}

std::string SiblingProgramPath(int program) {
    if (program < 1 || program > 6) return "";
    const ProgramRow &row = kPrograms[program - 1];
    return InstallRoot() + "/apps/" + row.folder + "/bin/" + row.file;
}

bool FindProgramWindow(int program) {
    if (g_receivers.count(program)) return true;
    int fd = Connect(program);
    if (fd < 0) return false;
    close(fd);
    return true;
}

void SetSiblingPump(SiblingPump pump) { g_pump = pump; }

int SendToSibling(int program, int command, std::string *text) {
    if (text && text->size() > kSiblingTextMax) text->resize(kSiblingTextMax);
    bool running = FindProgramWindow(program);
    if (!running && (command < 0 || command > 6)) {
        if (StartSiblingProgram(nullptr, program) == 2) {
            WaitPumping(3000);
            for (int i = 0; i < 15; ++i) {
                WaitPumping(1000);
                if (SendToSibling(program, 2) == kSiblingDone) break;
            }
        }
        running = FindProgramWindow(program);
    }
    if (!running) return kSiblingNotRunning;
    if (command == 1) return kSiblingDone;
    return AnswerTo(program, command, text);
}

int StartSiblingProgram(UiWindow *parent, int program, const std::string &arguments) {
    if (program < 1 || program > 6) return 0;
    std::string path = SiblingProgramPath(program);
    if (SendToSibling(program, 0) == kSiblingDone) return 1;
    std::vector<std::string> words{path};
    std::istringstream split(arguments);
    for (std::string word; split >> word;) words.push_back(word);
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int error = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error == 0) return 2;
    const char *id = error == ENOMEM                      ? "WinExecOutOfMemory"
                     : error == ENOENT                    ? "WinExecFileNotFound"
                     : error == ENOTDIR                   ? "WinExecPathNotFound"
                     : error == ENOEXEC                   ? "WinExecBadFormat"
                                                          : "WinExecGeneral";
    ShowMessage(parent, id, "s", {path});
    return 0;
}

void CloseAllClients(int last_program) {
    for (int p = 1; p <= 6; ++p)
        if (p != last_program) SendToSibling(p, 3);
    SendToSibling(last_program, 3);
}

void BroadcastLogin() {
    const LoginState &login = CurrentLogin();
    for (int p = 1; p <= 6; ++p) {
        std::string text = login.userName + "/" + login.password;
        SendToSibling(p, 4, &text);
        std::fill(text.begin(), text.end(), '\0');
    }
}

void BroadcastStationId() {
    for (int p = 1; p <= 6; ++p) SendToSibling(p, 6);
}

SiblingReceiver::SiblingReceiver(int program) : program_(program) {
    path_ = SiblingSocketPath(program);
    sockaddr_un address;
    if (!FillAddress(path_, &address) || FindProgramWindow(program)) return;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    unlink(path_.c_str());  // a socket left behind by a copy that ended (nothing answered there)
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(fd, 8) != 0) {
        close(fd);
        return;
    }
    fd_ = fd;
    g_receivers[program] = this;
}

SiblingReceiver::~SiblingReceiver() {
    if (fd_ < 0) return;
    g_receivers.erase(program_);
    close(fd_);
    unlink(path_.c_str());
}

int SiblingReceiver::Serve(int timeout_ms) {
    if (fd_ < 0) return 0;
    int served = 0;
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, served ? 0 : timeout_ms) <= 0) return served;
        int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return served;
        ServeOne(client);
        close(client);
        ++served;
    }
}

void SiblingReceiver::ServeOne(int client) {
    if (!PeerAllowed(client)) return;  // closed without an answer
    int32_t command = 0;
    std::string text;
    if (!ReadFrame(client, &command, &text, false, 2000)) return;
    std::string answer;
    int result = Handle(command, text, &answer);
    WriteFrame(client, result, answer);
    std::fill(text.begin(), text.end(), '\0');
    std::fill(answer.begin(), answer.end(), '\0');
}

int SiblingReceiver::Handle(int command, const std::string &text, std::string *answer) {
    answer->clear();
    if (command == 4 && text.find('/') == std::string::npos) return kSiblingFailed;
    auto h = handlers_.find(command);
    int result;
    if (h == handlers_.end()) {
        result = command == 2 ? kSiblingDone : kSiblingFailed;
    } else {
        result = h->second(command, text, answer);
    }
    if (answer->size() > kSiblingTextMax) answer->resize(kSiblingTextMax);
    return result;
}
