#include "programs/web/catalogue/testing/web_harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "server/foundation/compress.h"

namespace webharness {

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

namespace {

// A listening socket on a free loopback port; its port in port.
int listenLoopback(int &port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which makes bind() pick a free one.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 64) != 0) {
        close(fd);
        return -1;
    }
    // The port that bind() chose is known to the kernel alone until it is asked for here. On
    // failure port keeps its old value and the result is -1. The socket already listens on return,
    // so a client may connect before the first accept().
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

int connectLoopback(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Feeds the whole input first, then collects the output to its end, then reaps the child. Standard
// error is dropped. The status is the program's exit code, 127 when it cannot be executed, and -1
// when a pipe could not be made or a signal ended the program.
Outcome run(const std::vector<std::string> &argv, const std::string &input,
            const std::vector<std::string> &env) {
    Outcome result;
    int outPipe[2], inPipe[2];
    if (pipe(outPipe) != 0) return result;
    if (pipe(inPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        // A child that kept the write end of its own input pipe would never see the end of its
        // input.
        close(inPipe[1]);
        close(outPipe[0]);
        // putenv() keeps the pointer and copies nothing; the strings of env last until execvp()
        // replaces the process.
        for (const std::string &e : env) putenv(const_cast<char *>(e.c_str()));
        std::vector<char *> args;
        for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        // execvp() finds the end of the arguments by this null pointer.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(inPipe[0]);
    // While the parent held this write end, the read loop below would wait for ever, since a pipe
    // ends when its last writer closes.
    close(outPipe[1]);
    // A program that exits without reading its input then makes write() fail, which ends the loop,
    // instead of killing the test. The setting holds for the whole process from here on.
    signal(SIGPIPE, SIG_IGN);
    size_t sent = 0;
    while (sent < input.size()) {
        ssize_t w = write(inPipe[1], input.data() + sent, input.size() - sent);
        if (w <= 0) break;
        sent += static_cast<size_t>(w);
    }
    // Closing the pipe is the end of input for programs that read up to it, as xmllint does with
    // "-".
    close(inPipe[1]);
    char buf[8192];
    ssize_t n;
    while ((n = read(outPipe[0], buf, sizeof buf)) > 0) result.out.append(buf, static_cast<size_t>(n));
    close(outPipe[0]);
    int status = 0;
    // The child is reaped after its output has ended; waiting earlier would hang on a child
    // blocked on a full pipe.
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// ---- Relay ----

Relay::~Relay() { stop(); }

bool Relay::start(int upstream) {
    upstream_ = upstream;
    listener_ = listenLoopback(port_);
    if (listener_ < 0 || pipe(wake_) != 0) return false;
    thread_ = std::thread([this] { loop(); });
    return true;
}

// Wakes the thread out of poll() with one byte, joins it, and closes the descriptors after that,
// so the loop never polls a closed one. A relay not started, or stopped before, has no joinable
// thread and returns at once; the destructor can therefore follow an explicit stop().
void Relay::stop() {
    if (!thread_.joinable()) return;
    char c = 'x';
    ssize_t w = write(wake_[1], &c, 1);
    (void)w;
    thread_.join();
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
    listener_ = wake_[0] = wake_[1] = -1;
}

std::vector<Relay::Connection> Relay::connections() {
    // A connection's bytes are kept as they pass, so a test may look while the last one is
    // still open; the thread holds the lock only while it appends.
    std::lock_guard<std::mutex> lock(mutex_);
    // The copy is made under the lock, so the caller can read it while the relay goes on
    // appending.
    return done_;
}

void Relay::clear() {
    // A connection still open keeps relaying; what it carries from now on counts as a
    // connection of the list after the clear (a run's one connection goes on over clears).
    std::lock_guard<std::mutex> lock(mutex_);
    done_.clear();
    // Indexes held by open pairs point into the old list; the new number tells the loop that they
    // are stale.
    ++generation_;
}

// One thread serves all connections: it polls, accepts at most one client a round, then moves at
// most one chunk per side of each pair.
void Relay::loop() {
    struct Pair {
        int client;
        int server;
        size_t index;      // into done_
        size_t generation; // of done_ when accepted
    };
    std::vector<Pair> pairs;
    for (;;) {
        // The order of this list is relied on below: 0 is the wake pipe, 1 the listener, then
        // client and server of each pair. The server of pair 1 is at 2 + 2 * 1 + 1 = 5.
        std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Pair &p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), 1000) < 0) continue;
        if (fds[0].revents != 0) break;
        const size_t polled = pairs.size(); // a connection accepted now is polled next time
        if (fds[1].revents & POLLIN) {
            int client = accept(listener_, nullptr, nullptr);
            if (client >= 0) {
                int server = connectLoopback(upstream_);
                // When upstream refuses, the client is closed too and no entry appears in done_.
                if (server < 0) {
                    close(client);
                } else {
                    // done_ and generation_ are shared with the test and need the lock; pairs
                    // belongs to this thread.
                    std::lock_guard<std::mutex> lock(mutex_);
                    done_.push_back({});
                    pairs.push_back({client, server, done_.size() - 1, generation_});
                }
            }
        }
        std::vector<Pair> open;
        for (size_t i = 0; i < pairs.size(); ++i) {
            Pair &p = pairs[i];
            bool closed = false;
            for (int side = 0; side < 2 && !closed && i < polled; ++side) {
                // The test on polled keeps this index inside fds: a pair accepted in this round
                // has no entries there yet.
                const pollfd &f = fds[2 + 2 * i + static_cast<size_t>(side)];
                // Hang-ups and errors count as well as data; read() then returns 0 or less and the
                // pair is closed.
                if (f.revents == 0) continue;
                int from = side == 0 ? p.client : p.server;
                int to = side == 0 ? p.server : p.client;
                char buf[65536];
                ssize_t n = read(from, buf, sizeof buf);
                // The end of one side ends both: a half-closed connection is not kept up for the
                // other direction.
                if (n <= 0) {
                    closed = true;
                    break;
                }
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    // Example: a pair has index 2 and generation 0 when clear() empties done_ and
                    // raises generation_ to 1. Its next chunk gets a fresh entry at index 0, or
                    // after those added since. A pair that carries nothing more leaves no entry.
                    if (p.generation != generation_) {
                        done_.push_back({});
                        p.index = done_.size() - 1;
                        p.generation = generation_;
                    }
                    (side == 0 ? done_[p.index].request : done_[p.index].reply).append(buf, static_cast<size_t>(n));
                }
                size_t sent = 0;
                while (sent < static_cast<size_t>(n)) {
                    // MSG_NOSIGNAL turns a vanished receiver into an error here, which closes the
                    // pair, instead of a signal. The chunk is recorded before it is sent, so bytes
                    // that could not be delivered are in the record too.
                    ssize_t w = send(to, buf + sent, static_cast<size_t>(n) - sent, MSG_NOSIGNAL);
                    if (w <= 0) {
                        closed = true;
                        break;
                    }
                    sent += static_cast<size_t>(w);
                }
            }
            if (closed) {
                close(p.client);
                close(p.server);
            } else {
                open.push_back(p);
            }
        }
        pairs = open;
    }
    // Connections still open at the wake-up are closed here, before stop() returns from its join.
    for (const Pair &p : pairs) {
        close(p.client);
        close(p.server);
    }
}

// ---- Stand-in and frames ----

StandIn::StandIn(Script script) : script_(std::move(script)) {
    fd_ = listenLoopback(port);
    thread_ = std::thread([this] {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The short wait lets the loop notice stop_ within about 50 ms when no client comes.
            if (poll(&p, 1, 50) <= 0) continue;
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            ++accepted;
            // The script must leave c open, as it is closed right after. A script that does not
            // return holds up later clients and the destructor's join.
            script_(c);
            close(c);
        }
    });
}

StandIn::~StandIn() {
    stop_ = true;
    thread_.join();
    close(fd_);
}

// The head gives the length of the compressed body, not of the payload: version "5.0" with a body
// of 57 bytes makes "5.0   000057". The field has room for six digits.
std::string framed(const std::string &payload, int method, const char *version) {
    std::vector<char> body(payload.size() + CPR_ROOM + 16);
    int32_t n = CPR_Compress(payload.data(), static_cast<int32_t>(payload.size()), body.data(), method);
    char head[13];
    std::snprintf(head, sizeof head, "%-6.6s%06d", version, n);
    return std::string(head, 12) + std::string(body.data(), static_cast<size_t>(n));
}

namespace {

// n is the size out shall reach, counting what it already holds, not the number of bytes to add.
// No read asks for more than is lacking, so bytes of a following frame stay in the socket.
bool recvExact(int fd, std::string &out, size_t n) {
    while (out.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) return false;
        char buf[65536];
        ssize_t got = read(fd, buf, std::min(sizeof buf, n - out.size()));
        if (got <= 0) return false;
        out.append(buf, static_cast<size_t>(got));
    }
    return true;
}

} // namespace

bool readFrame(int fd, std::string &frame) {
    frame.clear();
    if (!recvExact(fd, frame, 12)) return false;
    // With the head "5.0   000057" the target is 12 + 57 = 69 bytes, of which 12 are already in
    // frame.
    return recvExact(fd, frame, 12 + static_cast<size_t>(std::atol(frame.substr(6, 6).c_str())));
}

void sendAll(int fd, const std::string &bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t w = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (w <= 0) return;
        sent += static_cast<size_t>(w);
    }
}

std::vector<std::string> frames(const std::string &stream) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at + 12 <= stream.size()) {
        size_t n = static_cast<size_t>(std::atol(stream.substr(at + 6, 6).c_str()));
        // A stream of 74 bytes whose first frame takes 69 yields that frame; the 5 bytes left are
        // too short for a head and end the loop.
        if (at + 12 + n > stream.size()) break;
        out.push_back(stream.substr(at, 12 + n));
        at += 12 + n;
    }
    return out;
}

std::string payload(const std::string &frame, int method) {
    if (frame.size() < 12) return "";
    std::vector<char> plain(CPR_BUFSIZE + 1000);
    int32_t n = CPR_Decompress(frame.data() + 12, static_cast<int32_t>(frame.size() - 12), plain.data(), 0,
                               method, static_cast<int32_t>(plain.size()));
    // A failed decompression and an empty payload both give "".
    return n < 0 ? "" : std::string(plain.data(), static_cast<size_t>(n));
}

// ---- WebRuntime ----

WebRuntime::~WebRuntime() { stop(); }

bool WebRuntime::start(const std::string &prefix, const std::function<void(DemoRuntime &)> &prepare) {
    if (!demo.make(KV_SOURCE_DIR, prefix) || !demo.setPort()) return false;
    // The patrons' pictures of the demo (run/pictures, a path without "..", which the file
    // transfer refuses), unless the test set a folder of its own.
    std::string serverConfig = demo.config();
    size_t directories = serverConfig.find("(Directories)\n");
    if (directories != std::string::npos && serverConfig.find("\nBorPict") == std::string::npos) {
        // 14 is the length of "(Directories)" and its newline, so the entry becomes the first line
        // of the section.
        serverConfig.insert(directories + 14, "BorPict = pictures\n");
        if (!demo.writeConfig(serverConfig)) return false;
    }
    if (prepare) prepare(demo);
    if (!demo.load()) return false;
    if (!demo.start(KV_SERVER_PROGRAM)) return false;
    // The probe goes straight to Server, before the relay runs, so it leaves no entry in the
    // relay's record.
    WireClient probe;
    if (!probe.open(demo.port)) return false;
    probe.close();
    if (!relay.start(demo.port)) return false;
    dir_ = demo.dir() + "/www";
    namespace fs = std::filesystem;
    fs::create_directories(dir_ + "/bin");
    fs::create_directories(dir_ + "/etc");
    std::error_code ec;
    fs::copy(demo.dir() + "/web", dir_ + "/web", fs::copy_options::recursive, ec);
    // The programs get a copy of the configuration; the two changes after it send them to the
    // relay while Server's own file keeps its port.
    writeFile(config(), demo.config());
    set("Communication", "Port", std::to_string(relay.port()));
    set("Communication", "Host", "127.0.0.1");
    return true;
}

// Copies the file line by line and puts the new line in one of four places: over the first line of
// the key in its section, before the heading that follows the section, at the end of the file when
// the section is the last, or under a new heading there when the section does not exist. Further
// lines of the same key are kept.
void WebRuntime::set(const std::string &section, const std::string &key, const std::string &value) {
    std::istringstream in(readFile(config()));
    std::string line, out, current;
    bool done = false;
    // The name before "=" without trailing spaces: "Port = 80" gives "Port". A line without "="
    // gives "", and leading spaces are kept, so an indented key does not match.
    auto keyOf = [](const std::string &l) {
        size_t eq = l.find('=');
        std::string k = eq == std::string::npos ? "" : l.substr(0, eq);
        while (!k.empty() && k.back() == ' ') k.pop_back();
        return k;
    };
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string &l = lines[i];
        if (!l.empty() && l[0] == '(') {
            // Leaving the section without having met the key: add it at the section's end.
            if (!done && current == section) {
                out += key + " = " + value + "\n";
                done = true;
            }
            // For "(Communication)" the bracket is at 14, so the 13 letters from position 1 are
            // taken.
            current = l.substr(1, l.find(')') - 1);
        }
        if (!done && current == section && keyOf(l) == key) {
            out += key + " = " + value + "\n";
            done = true;
            continue;
        }
        out += l + "\n";
    }
    if (!done) {
        if (current != section) out += "(" + section + ")\n";
        out += key + " = " + value + "\n";
    }
    writeFile(config(), out);
}

void WebRuntime::addProgram(const std::string &name, const std::string &path) {
    std::error_code ec;
    // create_symlink() throws when the name exists, so an earlier link goes first; with ec a
    // removal that fails does not throw.
    std::filesystem::remove(dir_ + "/bin/" + name, ec);
    std::filesystem::create_symlink(path, dir_ + "/bin/" + name);
}

bool WebRuntime::startWeb(const std::vector<std::string> &modules, const std::string &extra) {
    // The test makes the listening socket and hands it over (as a service manager would), so
    // the server is ready the moment it runs and stays a child that the test can stop.
    int listener = listenLoopback(webPort);
    if (listener < 0) return false;
    std::string loaded = "\"mod_access\", \"mod_alias\"";
    for (const std::string &m : modules) loaded += ", \"" + m + "\"";
    std::string conf = "server.document-root = \"" + dir_ + "/bin\"\n" +
                       "server.bind = \"127.0.0.1\"\n" +
                       "server.port = " + std::to_string(webPort) + "\n" +
                       "server.systemd-socket-activation = \"enable\"\n" +
                       "server.errorlog = \"" + dir_ + "/error.log\"\n" +
                       "server.breakagelog = \"" + dir_ + "/cgi-stderr.log\"\n" +
                       "server.modules = (" + loaded + ", \"mod_cgi\")\n" +
                       "server.dir-listing = \"disable\"\n" +
                       // The downloads of the web catalogue from its temporary folder, never its
                       // session files (".TMP"); every other file of bin/ runs as a CGI program:
                       // the programs have no extension.
                       "alias.url = (\"/downloads/\" => \"" + dir_ + "/run/tmp/\")\n" +
                       "$HTTP[\"url\"] =~ \"^/downloads/\" { url.access-deny = (\".TMP\") }\n" +
                       "else { cgi.assign = (\"\" => \"\") }\n" + extra;
    writeFile(dir_ + "/lighttpd.conf", conf);
    pid_t child = fork();
    if (child == 0) {
        // A test that dies takes its web server with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // Socket activation expects the handed-over sockets from descriptor 3 on. If listener
        // already is 3, dup2() changes nothing and closing it would lose the socket.
        dup2(listener, 3);
        if (listener != 3) close(listener);
        setenv("LISTEN_FDS", "1", 1);
        // The variable must name the process that takes the socket; exec keeps the process number,
        // so the child's own is right.
        setenv("LISTEN_PID", std::to_string(getpid()).c_str(), 1);
        std::string confPath = dir_ + "/lighttpd.conf";
        // -D keeps lighttpd in the foreground, so web_ is its own process number and stop() can
        // signal it and wait for it.
        execl("/usr/sbin/lighttpd", "lighttpd", "-D", "-f", confPath.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(listener);
    web_ = child;
    return web_ > 0;
}

// Goes from the front to the back: lighttpd first, as its files lie below the demo's folder, then
// the relay, then the demo. web_ returns to -1, so a second call, as from the destructor, signals
// no process.
void WebRuntime::stop() {
    if (web_ > 0) {
        kill(web_, SIGTERM);
        waitpid(web_, nullptr, 0);
        web_ = -1;
    }
    relay.stop();
    demo.remove();
}

std::string WebRuntime::url(const std::string &path) const {
    return "http://127.0.0.1:" + std::to_string(webPort) + path;
}

std::string curl(const std::vector<std::string> &args) {
    std::vector<std::string> argv = {"curl", "-s", "--max-time", "30"};
    // Like the browser that holds the session: the session of an address goes along as the
    // session cookie, unless the caller sends cookies of its own.
    bool ownCookie = false;
    std::string session;
    // An address with "/ABCDEFGHIJKLMNOPQRST-00002/" gives the cookie
    // KVSESSION=ABCDEFGHIJKLMNOPQRST. The first address with such a part decides.
    static const std::regex address("/([A-Z]{20})-[0-9]{5}");
    for (const std::string &a : args) {
        // Cookies of the caller are recognised as arguments of their own: a header text starting
        // with "Cookie:" in this spelling, "-b" or "--cookie".
        if (a.rfind("Cookie:", 0) == 0 || a == "-b" || a == "--cookie") ownCookie = true;
        std::smatch m;
        if (session.empty() && a.rfind("http", 0) == 0 && std::regex_search(a, m, address)) session = m[1].str();
    }
    if (!ownCookie && !session.empty()) {
        argv.push_back("-H");
        argv.push_back("Cookie: KVSESSION=" + session);
    }
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv).out;
}

bool wellFormed(const std::string &xml) {
    // --nonet keeps xmllint from fetching anything over the network. Where xmllint is not
    // installed the status is 127 and the answer false.
    return run({"xmllint", "--noout", "--nonet", "-"}, xml).status == 0;
}

} // namespace webharness
