// Shared by the client transport tests.
#include "client/transport/tests/transport_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/core/settings.h"

TempDir::TempDir() {
    // mkdtemp overwrites the six X characters in place, so it is given the string's own writable
    // buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "kv-transport-XXXXXX").string();
    char *made = ::mkdtemp(pattern.data());
    path_ = made != nullptr ? made : pattern;
}

TempDir::~TempDir() {
    // With the error_code overload a failed removal does not throw a filesystem_error, which would
    // end the program if it left a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteText(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void UseRoots(const TempDir &dir, const std::string &commonIni) {
    std::filesystem::create_directories(dir.File("data/vembacom/tab"));
    std::filesystem::create_directories(dir.File("install"));
    SetDataRoot(dir.File("data"));
    SetInstallRoot(dir.File("install"));
    SetProgramNumber(7);
    WriteText(dir.File("data/vembacom/tab/vembacom.ini"), commonIni);
}

void ClearRoots() {
    SetDataRoot("");
    SetInstallRoot("");
}

std::string Quoted(const std::string &text) {
    std::string out = "'";
    // Inside single quotes the shell treats only the quote itself as special, so each one closes
    // the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

int Shell(const std::string &command) {
    int rc = std::system(command.c_str());
    // system returns a wait status, not the exit code. A shell ended by a signal, or one that
    // could not be started, gives -1.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string RunTool(const std::string &command, const std::string &input, int *status) {
    TempDir dir;
    WriteText(dir.File("in"), input);
    // The redirections bind to the last command of the line, so in a pipeline the input would
    // reach only its final stage. Using files on both sides means a large output cannot block
    // against unread input.
    std::string line = command + " < " + Quoted(dir.File("in")) + " > " + Quoted(dir.File("out"));
    int rc = std::system(line.c_str());
    if (status != nullptr) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return ReadText(dir.File("out"));
}

LoopbackPeer::LoopbackPeer(Serve serve, int backlog, bool accepting) : serve_(std::move(serve)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address);
    listen(listener_, backlog);
    // The port was left 0 for bind, which makes the kernel choose a free one; getsockname reads
    // back which.
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &size);
    port_ = ntohs(address.sin_port);
    if (pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
    // The thread starts last because Run uses the listener and the wake pipe at once. Without it
    // the kernel still completes connections into the backlog, but nobody serves them.
    if (accepting) thread_ = std::thread([this] { Run(); });
}

LoopbackPeer::~LoopbackPeer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The socket is shut down, not closed: Run still owns the descriptor and closes it under
        // this same mutex, so the number cannot have been reused here.
        if (current_ >= 0) shutdown(current_, SHUT_RDWR);
        current_ = -2; // no further connection is served
    }
    if (wake_[1] >= 0) {
        char stop = 's';
        (void)!write(wake_[1], &stop, 1);
    }
    if (thread_.joinable()) thread_.join();
    // Descriptors are closed only after the join, since Run polls them until it returns.
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
}

void LoopbackPeer::LimitReceiveBuffer(int bytes) {
    // Accepted sockets inherit the size from the listener, so connections already waiting in the
    // queue keep the earlier one.
    setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

void LoopbackPeer::Run() {
    for (;;) {
        pollfd p[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0) continue;
        // Checked before the listener, so a stop wins over a waiting connection. The stop byte is
        // never read and the pipe stays readable.
        if (p[1].revents != 0) return;
        int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The peer may have ended between poll and this lock. Its destructor then had no
            // connection to shut down, and serving this one could block the join.
            if (current_ == -2) {
                close(fd);
                return;
            }
            current_ = fd;
        }
        // Runs without the mutex, so the destructor can still lock it and interrupt the
        // connection. The serve function must leave fd open, as it is closed below.
        serve_(fd);
        std::lock_guard<std::mutex> lock(mutex_);
        // A -2 set while serving is kept.
        if (current_ == fd) current_ = -1;
        close(fd);
        ++served_;
        changed_.notify_all();
    }
}

int LoopbackPeer::Served() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return served_;
}

bool LoopbackPeer::WaitServed(int count) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is tested before waiting, so a count already reached returns at once.
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return served_ >= count; });
}

std::string ReadBytes(int fd, size_t n) {
    std::string out(n, '\0');
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, out.data() + got, n - got);
        // End of stream and a read error both stop the loop; the caller sees only a shorter
        // string.
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    out.resize(got);
    return out;
}

bool WriteBytes(int fd, const std::string &bytes) {
    size_t put = 0;
    while (put < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the test program. A partial send continues from put.
        ssize_t w = send(fd, bytes.data() + put, bytes.size() - put, MSG_NOSIGNAL);
        if (w <= 0) return false;
        put += static_cast<size_t>(w);
    }
    return true;
}

// Only arms the socket: with linger on and a timeout of 0, the later close drops unsent data and
// sends a reset. A serve function calls this before it returns, and the close in Run does the
// rest.
void ResetConnection(int fd) {
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}
