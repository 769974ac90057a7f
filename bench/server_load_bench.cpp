// Load on Server over loopback: requests per second and latency percentiles for 1, 8 and 50
// kept connections, with the request log off and on, sending either the cheapest request (a
// code without a dispatch row, answered by the header alone) or the session start C0101 (user
// SYS, library L-BIB); method-3 compression, no encryption. The cheap request also runs
// against a minimal single-threaded echo server over the same frames, the floor of what the
// loop could reach. Latencies are given pooled and per connection (the worst connection's
// p99), with the share of the connection served least and the peer's CPU time per request.
// Server runs on a demo-pool runtime built by the demo command file (scripts/demo-records for
// the bibliographic samples); the program is taken from KV_SERVER, else
// ../server/requests/common/ beside this program's folder. Each run is bounded by a request
// count (KV_BENCH_REQUESTS, default 20,000) and by time. scripts/bench-server sets the ratios
// to the echo server against their goals. BM_LoginFlood times new users' logins while 50
// other addresses flood Server with wrong ones (scripts/bench-login-flood).
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <barrier>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <limits.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

#include "server/foundation/compress.h"
#include "server/foundation/ifc.h"

namespace {

using Clock = std::chrono::steady_clock;

// Requests per run, shared by the clients.
int totalRequests() {
    const char *env = std::getenv("KV_BENCH_REQUESTS");
    int n = env != nullptr ? std::atoi(env) : 0;
    return n > 0 ? n : 20000;
}
constexpr int TIME_LIMIT_SECONDS = 15; // per run

int run(const std::string &command) {
    return std::system(command.c_str());
}

// CPU seconds (user and system) the process has used so far.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i)
        fields >> skip;
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The echo server: one thread, non-blocking sockets, each whole frame sent back as it came.
[[noreturn]] void runEcho(int listener) {
    struct Conn {
        std::string in;
        std::string out;
    };
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    std::vector<Conn> conns(1);
    std::vector<char> piece(256 * 1024);
    for (;;) {
        for (size_t i = 1; i < fds.size(); ++i)
            fds[i].events = conns[i].out.empty() ? POLLIN : POLLOUT;
        if (poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents != 0) {
            int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
            if (fd >= 0) {
                int on = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                fds.push_back({fd, POLLIN, 0});
                conns.emplace_back();
            }
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            Conn &c = conns[i];
            if (!c.out.empty()) {
                ssize_t n = send(fds[i].fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
                if (n > 0) c.out.erase(0, static_cast<size_t>(n));
                continue;
            }
            ssize_t n = recv(fds[i].fd, piece.data(), piece.size(), 0);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1; // poll skips it
                continue;
            }
            c.in.append(piece.data(), static_cast<size_t>(n));
            while (c.in.size() >= 12) {
                size_t whole = 12 + static_cast<size_t>(std::atoi(c.in.substr(6, 6).c_str()));
                if (c.in.size() < whole) break;
                c.out.append(c.in, 0, whole);
                c.in.erase(0, whole);
            }
            if (!c.out.empty()) {
                ssize_t m = send(fds[i].fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
                if (m > 0) c.out.erase(0, static_cast<size_t>(m));
            }
        }
    }
}

// A peer process of the runs: Server with or without the request log, or the echo server.
struct Server {
    pid_t pid = -1;
    int port = 0;
    std::string dir;

    // A demo runtime with the pool loaded; the request log on or off.
    bool start(bool requestLog) {
        char tmpl[] = "/tmp/kv_bench_XXXXXX";
        if (mkdtemp(tmpl) == nullptr) return false;
        dir = tmpl;
        std::string source = KV_BENCH_SOURCE_DIR;
        if (run("cp -R '" + source + "/demo/.' '" + dir + "/' && mkdir -p '" + dir +
                "/run/tmp' && '" + source + "/scripts/demo-records' '" + dir + "/data'") != 0)
            return false;
        port = WIRE_FreePort();
        std::string cfg = dir + "/etc/korvella.cfg";
        std::ifstream in(cfg);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto set = [&](const std::string &key, const std::string &value) {
            size_t at = text.find("\n" + key);
            if (at == std::string::npos) return;
            size_t end = text.find('\n', at + 1);
            text.replace(at + 1, end - at - 1, key + " = " + value);
        };
        set("Port", std::to_string(port));
        // Connections without a login hold at most half the table: 128 slots keep the 50
        // clients of a run, which never log in, from closing one another.
        set("MaxConns", "128");
        set("MaxPerAddress", "128"); // every client of a run comes from the loopback address
        set("Listen", "127.0.0.1");
        set("Logfile", requestLog ? "../run/request.log" : "");
        // The alternating runs keep their connections for the whole run, without a login.
        set("LoginTime", "3600");
        std::ofstream(cfg) << text;
        if (WIRE_DemoPool(dir) != 0) return false;
        std::string run = dir + "/run";
        std::string program = programPath("KV_SERVER", "Server");
        pid = fork();
        if (pid == 0) {
            if (chdir(run.c_str()) != 0) _exit(120);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(program.c_str(), "Server", static_cast<char *>(nullptr));
            _exit(121);
        }
        return pid > 0;
    }

    bool startEcho() {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 128) != 0)
            return false;
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        pid = fork();
        if (pid == 0) runEcho(fd);
        close(fd);
        return pid > 0;
    }

    ~Server() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (!dir.empty()) {
            std::string cmd = "rm -rf '" + dir + "'";
            if (std::system(cmd.c_str()) != 0) {
            }
        }
    }
};

// Peers by kind: 0 Server without the request log, 1 Server with it, 2 the echo server.
Server &peer(int kind) {
    static Server peers[3];
    static bool started[3] = {};
    if (!started[kind]) {
        started[kind] = true;
        if (kind == 2)
            peers[kind].startEcho();
        else
            peers[kind].start(kind == 1);
    }
    return peers[kind];
}

int connectLoopback(int port) {
    auto until = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < until) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
            int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            return fd;
        }
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// The request: 0 the cheap one (no dispatch row: the header alone answers), 1 the session
// start of user (SYS unless named) with password.
std::string requestFrame(int request, const char *user = "SYS", const char *password = "DEMO-ADMIN") {
    std::string envelope = "127000000001bench;ST01;default;bench-request-id;UTIL;";
    envelope.resize(100, ' ');
    MessageHeader header;
    IFC_IniHdr(&header);
    std::strcpy(header.service, request == 0 ? "C0166" : "C0101");
    std::strcpy(header.library, "L-BIB");
    std::strcpy(header.con_lng, "ENG");
    std::snprintf(header.user_name, sizeof header.user_name, "%s", user);
    std::snprintf(header.user_password, sizeof header.user_password, "%s", password);
    char record[IFC_HDR_LEN];
    char *cursor = record;
    int32_t written = 0;
    IFC_PutHdr(written, cursor, &header);
    std::string payload = envelope + std::string(record, static_cast<size_t>(written));
    std::vector<char> packed(payload.size() + CPR_ROOM);
    int32_t n =
        CPR_Compress(payload.data(), static_cast<int32_t>(payload.size()), packed.data(), 3);
    char head[13];
    std::snprintf(head, sizeof head, "%-6.6s%06d", "5.0", static_cast<int>(n));
    return std::string(head, 12) + std::string(packed.data(), static_cast<size_t>(n));
}

bool recvExact(int fd, char *buffer, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = recv(fd, buffer + got, n - got, 0);
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

// One request and its reply (its body in *reply when asked); false on any failure.
bool roundTrip(int fd, const std::string &frame, std::vector<char> *reply = nullptr) {
    if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size()))
        return false;
    char head[12];
    if (!recvExact(fd, head, 12)) return false;
    int len = std::atoi(std::string(head + 6, 6).c_str());
    std::vector<char> body(static_cast<size_t>(len));
    if (!recvExact(fd, body.data(), body.size())) return false;
    if (reply != nullptr) reply->swap(body);
    return true;
}

// The error code of a reply's header (method-3 body: the envelope, then the header), or its
// control id when the code is 0; -1 when the body cannot be read.
int replyError(const std::vector<char> &body) {
    std::vector<char> plain(256 * 1024);
    int32_t n = CPR_Decompress(body.data(), static_cast<int32_t>(body.size()), plain.data(), 0, 3,
                               static_cast<int32_t>(plain.size()));
    if (n < 100 + IFC_HDR_LEN) return -1;
    MessageHeader header;
    IFC_IniHdr(&header);
    int32_t unread = n - 100;
    const char *cursor = plain.data() + 100;
    // The client's reader: the server's skips the error fields. The two-digit code cannot hold
    // a message number of three digits (125, a wrong password): the control id carries it.
    IFC_ClientGetHdr(unread, cursor, &header);
    return header.error_code != 0 ? static_cast<int>(header.error_code)
                                  : static_cast<int>(header.error_control_id);
}

// A connection from source (an address of 127.0.0.0/8) to the loopback listener; -1 if none.
int connectFrom(const std::string &source, int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

double percentile(std::vector<double> &sorted, double p) {
    return sorted[std::min(sorted.size() - 1,
                           static_cast<size_t>(p * static_cast<double>(sorted.size())))];
}

// Arguments: kept connections; peer kind (0 Server, log off; 1 Server, log on; 2 echo);
// request (0 cheap, 1 session start).
void BM_ServerLoad(benchmark::State &state) {
    const int clients = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    const int request = static_cast<int>(state.range(2));
    Server &srv = peer(kind);
    const std::string frame = requestFrame(request);
    std::vector<int> fds(static_cast<size_t>(clients));
    for (int &fd : fds) {
        fd = connectLoopback(srv.port);
        if (fd < 0 || !roundTrip(fd, frame)) {
            state.SkipWithError("peer not reachable");
            return;
        }
    }
    std::vector<double> latencies;
    std::vector<std::vector<double>> perClient(static_cast<size_t>(clients));
    long failures = 0;
    double seconds = 0;
    double cpu = 0;
    for (auto _ : state) {
        std::atomic<int> left{totalRequests()};
        std::atomic<long> failed{0};
        auto deadline = Clock::now() + std::chrono::seconds(TIME_LIMIT_SECONDS);
        double cpuBefore = cpuSeconds(srv.pid);
        auto start = Clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                auto &mine = perClient[static_cast<size_t>(c)];
                while (left.fetch_sub(1) > 0 && Clock::now() < deadline) {
                    auto t0 = Clock::now();
                    if (!roundTrip(fds[static_cast<size_t>(c)], frame)) {
                        ++failed;
                        return;
                    }
                    mine.push_back(
                        std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
                }
            });
        }
        for (auto &t : threads)
            t.join();
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        cpu = cpuSeconds(srv.pid) - cpuBefore;
        for (auto &v : perClient)
            latencies.insert(latencies.end(), v.begin(), v.end());
        failures = failed.load();
    }
    for (int fd : fds)
        close(fd);
    if (latencies.empty()) {
        state.SkipWithError("no request answered");
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    double worstP99 = 0, worstRatio = 0;
    size_t fewest = latencies.size();
    for (auto &v : perClient)
        fewest = std::min(fewest, v.size());
    for (auto &v : perClient) {
        if (v.empty()) continue;
        std::sort(v.begin(), v.end());
        double p99 = percentile(v, 0.99);
        worstP99 = std::max(worstP99, p99);
        worstRatio = std::max(worstRatio, p99 / percentile(v, 0.50));
    }
    const double count = static_cast<double>(latencies.size());
    state.counters["requests"] = count;
    state.counters["req_per_s"] = count / seconds;
    state.counters["p50_us"] = percentile(latencies, 0.50);
    state.counters["p99_us"] = percentile(latencies, 0.99);
    state.counters["conn_p99_us"] = worstP99;       // the worst connection's p99
    state.counters["conn_p99_to_p50"] = worstRatio; // and the largest p99 / median of one
    state.counters["cpu_us_per_req"] = cpu * 1e6 / count;
    // The requests of the connection served least, against an even share (1: even; 0: a
    // connection starved).
    state.counters["conn_min_share"] = static_cast<double>(fewest) * clients / count;
    state.counters["failures"] = static_cast<double>(failures);
    state.SetLabel(kind == 2   ? "echo floor"
                   : kind == 1 ? "Server, request log on"
                               : "Server, request log off");
}

// The cheap request against the three peers in turn: slices of a few thousand requests, each
// triple of slices in a random order, so that the machine's load in each moment falls on the
// echo server and on Server with and without the log alike. Each peer gets the same requests
// in all; its latencies are pooled over its slices, its rate is its requests over the time of
// its slices. Counters per peer: suffix _off, _on and _echo.
void BM_ServerAlternating(benchmark::State &state) {
    const int clients = static_cast<int>(state.range(0));
    // Long enough that the start and the end of a slice (all clients at once, the last few
    // alone) are a small part of it, short enough to follow the changes of the load.
    const int slice = clients == 1 ? 2000 : 10000;
    const int slicesPerPeer = std::max(1, totalRequests() / slice);
    const std::string frame = requestFrame(0);
    // fds[peer][client]
    std::vector<std::vector<int>> fds(3, std::vector<int>(static_cast<size_t>(clients), -1));
    for (int kind = 0; kind < 3; ++kind) {
        Server &srv = peer(kind);
        for (int &fd : fds[static_cast<size_t>(kind)]) {
            fd = connectLoopback(srv.port);
            if (fd < 0 || !roundTrip(fd, frame)) {
                state.SkipWithError("peer not reachable");
                return;
            }
        }
    }
    std::vector<int> order;
    std::mt19937 random(20261230);
    for (int s = 0; s < slicesPerPeer; ++s) {
        int triple[3] = {0, 1, 2};
        std::shuffle(triple, triple + 3, random);
        order.insert(order.end(), triple, triple + 3);
    }
    struct Tally {
        std::vector<std::vector<double>> perClient;
        double seconds = 0;
        double cpu = 0;
    };
    std::vector<Tally> tally(3);
    for (Tally &t : tally)
        t.perClient.resize(static_cast<size_t>(clients));
    std::atomic<bool> failed{false};
    for (auto _ : state) {
        std::atomic<int> left{0};
        size_t next = 0; // slice being run; set by the barrier's completion
        int kind = 0;
        Clock::time_point sliceStart;
        double cpuBefore = 0;
        auto deadline = Clock::now() + std::chrono::seconds(4 * TIME_LIMIT_SECONDS);
        bool stop = false;
        // Runs between slices, on one thread while the others wait: closes the slice just
        // run and opens the next.
        auto between = [&]() noexcept {
            if (next > 0) {
                Tally &t = tally[static_cast<size_t>(kind)];
                t.seconds += std::chrono::duration<double>(Clock::now() - sliceStart).count();
                t.cpu += cpuSeconds(peer(kind).pid) - cpuBefore;
            }
            if (next == order.size() || failed.load() || Clock::now() > deadline) {
                stop = true;
                return;
            }
            kind = order[next++];
            left.store(slice);
            cpuBefore = cpuSeconds(peer(kind).pid);
            sliceStart = Clock::now();
        };
        std::barrier sync(clients, between);
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                sync.arrive_and_wait(); // the first slice
                while (!stop) {
                    int fd = fds[static_cast<size_t>(kind)][static_cast<size_t>(c)];
                    auto &mine = tally[static_cast<size_t>(kind)].perClient[static_cast<size_t>(c)];
                    while (left.fetch_sub(1) > 0) {
                        auto t0 = Clock::now();
                        if (!roundTrip(fd, frame)) {
                            failed = true;
                            break;
                        }
                        mine.push_back(
                            std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
                    }
                    sync.arrive_and_wait();
                }
            });
        }
        for (auto &t : threads)
            t.join();
    }
    for (auto &peerFds : fds)
        for (int fd : peerFds)
            close(fd);
    if (failed) {
        state.SkipWithError("a request failed");
        return;
    }
    const char *suffix[3] = {"_off", "_on", "_echo"};
    for (int kind = 0; kind < 3; ++kind) {
        Tally &t = tally[static_cast<size_t>(kind)];
        std::vector<double> all;
        size_t fewest = SIZE_MAX;
        for (auto &v : t.perClient) {
            all.insert(all.end(), v.begin(), v.end());
            fewest = std::min(fewest, v.size());
        }
        if (all.empty() || t.seconds <= 0) {
            state.SkipWithError("no request answered");
            return;
        }
        std::sort(all.begin(), all.end());
        const double count = static_cast<double>(all.size());
        std::string s = suffix[kind];
        state.counters["requests" + s] = count;
        state.counters["req_per_s" + s] = count / t.seconds;
        state.counters["p50_us" + s] = percentile(all, 0.50);
        state.counters["p99_us" + s] = percentile(all, 0.99);
        state.counters["cpu_us_per_req" + s] = t.cpu * 1e6 / count;
        state.counters["conn_min_share" + s] = static_cast<double>(fewest) * clients / count;
    }
    state.SetLabel("echo, Server log off and on, in alternating slices");
}

// A flood of wrong logins (user DESK) from 50 addresses, each reconnecting as Server closes
// it; meanwhile new users' right logins (SYS), each from an address of its own, one every
// 300 ms: how long each waits for its answer (goal: within 1 s), and whether it passed.
void BM_LoginFlood(benchmark::State &state) {
    Server &srv = peer(0);
    const std::string wrong = requestFrame(1, "DESK", "WRONG-PASSWORD");
    const std::string right = requestFrame(1);
    constexpr int kFloodAddresses = 50, kLogins = 20;
    std::vector<double> waits;
    long refused = 0;
    std::atomic<long> flooded{0};
    double seconds = 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::vector<std::thread> flood;
        for (int a = 0; a < kFloodAddresses; ++a)
            flood.emplace_back([&, a] {
                std::string source = "127.0.0." + std::to_string(a + 2);
                while (!stop) {
                    int fd = connectFrom(source, srv.port);
                    if (fd < 0) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        continue;
                    }
                    while (!stop && roundTrip(fd, wrong))
                        ++flooded;
                    close(fd);
                }
            });
        auto start = Clock::now();
        // The flood fills the verifier's queue first.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (int i = 0; i < kLogins; ++i) {
            auto t0 = Clock::now();
            int fd = connectFrom("127.0.1." + std::to_string(i + 1), srv.port);
            std::vector<char> reply;
            bool ok = fd >= 0 && roundTrip(fd, right, &reply) && replyError(reply) == 0;
            waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            if (!ok) ++refused;
            if (fd >= 0) close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        stop = true;
        for (auto &t : flood)
            t.join();
    }
    std::sort(waits.begin(), waits.end());
    state.counters["logins"] = static_cast<double>(waits.size());
    state.counters["refused"] = static_cast<double>(refused);
    state.counters["p50_ms"] = percentile(waits, 0.50);
    state.counters["max_ms"] = waits.back();
    state.counters["flood_per_s"] = static_cast<double>(flooded.load()) / seconds;
    state.SetLabel("wrong logins from 50 addresses, right logins from new ones");
}

// Guesses of one user's password from 1, 4 or 50 addresses (each guesser reconnecting as
// Server closes it) while the user's own right logins come from addresses that have not
// failed, one every 300 ms: how many passed, how long each waited, and the wait of the first
// one (a salted hash verified; the later ones are logins verified before). Each run guesses
// a user of its own, so that its first right login is never one verified before.
void BM_GuessedUser(benchmark::State &state) {
    Server &srv = peer(0);
    const int guessers = static_cast<int>(state.range(0));
    const char *user = guessers == 1 ? "CATALOGUER" : guessers == 4 ? "ACQ" : "SYS";
    const char *password = guessers == 1 ? "DEMO-CAT" : guessers == 4 ? "DEMO-ACQ" : "DEMO-ADMIN";
    const std::string wrong = requestFrame(1, user, "GUESS");
    const std::string right = requestFrame(1, user, password);
    constexpr int kLogins = 10;
    std::vector<double> waits;
    double first = 0;
    long refused = 0;
    std::atomic<long> guessed{0};
    double seconds = 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::vector<std::thread> guessing;
        for (int a = 0; a < guessers; ++a)
            guessing.emplace_back([&, a] {
                std::string source = "127.0." + std::to_string(3 + guessers / 10) + "." + std::to_string(a + 2);
                while (!stop) {
                    int fd = connectFrom(source, srv.port);
                    if (fd < 0) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        continue;
                    }
                    while (!stop && roundTrip(fd, wrong))
                        ++guessed;
                    close(fd);
                }
            });
        auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(1000)); // the guessers get going
        for (int i = 0; i < kLogins; ++i) {
            auto t0 = Clock::now();
            int fd = connectFrom("127.0." + std::to_string(20 + guessers / 10) + "." + std::to_string(i + 1), srv.port);
            std::vector<char> reply;
            bool ok = fd >= 0 && roundTrip(fd, right, &reply) && replyError(reply) == 0;
            waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            if (i == 0) first = waits.back();
            if (!ok) ++refused;
            if (fd >= 0) close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        stop = true;
        for (auto &t : guessing)
            t.join();
    }
    std::sort(waits.begin(), waits.end());
    state.counters["logins"] = static_cast<double>(waits.size());
    state.counters["passed"] = static_cast<double>(waits.size()) - static_cast<double>(refused);
    state.counters["first_ms"] = first;
    state.counters["p50_ms"] = percentile(waits, 0.50);
    state.counters["max_ms"] = waits.back();
    state.counters["guesses_per_s"] = static_cast<double>(guessed.load()) / seconds;
    state.SetLabel(std::string("guesses of ") + user + ", right logins from clean addresses");
}

BENCHMARK(BM_LoginFlood)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuessedUser)->Arg(1)->Arg(4)->Arg(50)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ServerAlternating)
    ->ArgNames({"conns"})
    ->Arg(1)
    ->Arg(50)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ServerLoad)
    ->ArgNames({"conns", "peer", "request"})
    ->ArgsProduct({{1, 8, 50}, {0, 1, 2}, {0}})
    ->ArgsProduct({{1, 8, 50}, {0, 1}, {1}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
