// Helpers of the mail tests.
#include "client/mail/tests/mail_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "client/core/settings.h"

// Gives the mail tests a temporary folder, the client's roots inside it, shell helpers and two
// kinds of loopback SMTP peer. SmtpPeer runs a Python program as a child process tied to two
// pipes: the first line the child prints is its port, and closing its input ends it. ScriptedPeer
// plays a list of steps in a thread of its own. That thread fills received_ without a lock, so the
// lines may be read only after it has been joined, which Received() does.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kv-mail-XXXXXX").string();
    char *made = ::mkdtemp(pattern.data());
    path_ = made != nullptr ? made : pattern;
}

TempDir::~TempDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteBytes(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool HaveTool(const char *tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

std::string RunTool(const std::string &command, int *status) {
    std::string out;
    FILE *p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose waits for the shell and returns its wait status, so the exit code has to be unpacked.
    // A shell ended by a signal has no exit code and is given as -1.
    int rc = ::pclose(p);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

std::string Quoted(const std::string &text) {
    std::string q = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: a'b becomes 'a'\''b'.
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

void UseRoots(const TempDir &dir) {
    std::filesystem::create_directories(dir.File("data"));
    std::filesystem::create_directories(dir.File("install"));
    SetProgramNumber(7);
    SetDataRoot(dir.File("data"));
    SetInstallRoot(dir.File("install"));
}

void ClearRoots() {
    SetDataRoot("");
    SetInstallRoot("");
}

SmtpPeer::SmtpPeer(const std::string &folder, const std::string &options) : folder_(folder) {
    // Close-on-exec: a second peer started meanwhile must not hold this one's input open.
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    // dup2 leaves descriptors 0 and 1 without the close-on-exec flag, so these two survive the
    // exec while the original pipe ends disappear with it.
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::close(in[1]);
        ::close(out[0]);
        // The exec in the command lets Python take over the shell's process, so pid_ is Python
        // itself. The options are left unquoted because one string may carry several arguments.
        std::string cmd = "exec /usr/bin/python3 " + Quoted(std::string(KV_SOURCE_DIR) + "/client/mail/tests/smtp_peer.py") +
                          " " + Quoted(folder) + " " + options;
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    // A child that ends without printing a port leaves line empty; atoi then gives 0 and ok() is
    // false.
    port_ = std::atoi(line.c_str());
}

SmtpPeer::~SmtpPeer() {
    if (input_ >= 0) ::close(input_); // the peer stops when its input ends
    if (pid_ > 0) {
        int status;
        ::waitpid(pid_, &status, 0);
    }
}

ScriptedPeer::ScriptedPeer(std::vector<PeerStep> script) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(listener_, 1);
    // The port in the address was left at 0, so the system picked a free one at bind, and
    // getsockname has to read it back.
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, script = std::move(script)] {
        pollfd p{listener_, POLLIN, 0};
        // Waiting in slices of 50 ms lets the thread notice stop_ when no client ever connects; a
        // plain accept would block the join for good.
        while (!stop_ && ::poll(&p, 1, 50) == 0) {
        }
        if (stop_) return;
        int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        std::string pending;
        auto readLine = [&]() -> bool {
            for (;;) {
                size_t lf = pending.find('\n');
                if (lf != std::string::npos) {
                    received_.push_back(pending.substr(0, lf + 1));
                    pending.erase(0, lf + 1);
                    return true;
                }
                pollfd q{fd, POLLIN, 0};
                if (::poll(&q, 1, 50) <= 0) {
                    // stop_ counts only once 50 ms have passed without input, so lines the client
                    // had already sent are still recorded.
                    if (stop_) return false;
                    continue;
                }
                char buf[4096];
                ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) return false;
                pending.append(buf, static_cast<size_t>(n));
            }
        };
        for (const PeerStep &step : script) {
            if (step.readData) {
                bool ok;
                // back() needs a line to be there, and a true answer from readLine has just added
                // one. A stuffed line "..\r\n" does not end the text.
                while ((ok = readLine()) && received_.back() != ".\r\n") {
                }
                if (!ok) break;
            } else if (step.readLine && !readLine()) {
                break;
            }
            for (const std::string &piece : step.pieces) {
                // The delay comes before each piece, the first included: three pieces at 30 ms
                // take 90 ms.
                if (step.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(step.delayMs));
                ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
            }
        }
        // Then keep reading (a peer that never answers) until the client closes.
        while (readLine()) {
        }
        ::close(fd);
    });
}

ScriptedPeer::~ScriptedPeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
}

std::vector<std::string> ScriptedPeer::Received() {
    stop_ = true; // the client is done: what it sent is read, then the peer ends
    if (thread_.joinable()) thread_.join();
    return received_;
}
