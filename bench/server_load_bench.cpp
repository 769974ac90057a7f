// Load on Server over loopback: requests per second and latency percentiles for 1, 8 and 50
// kept connections sending the session start C0101 (user SYS, library L-BIB, method-3
// compression, no encryption), with the request log off and on. Server runs on a demo-pool
// runtime made by the demo loader (scripts/demo-records for the bibliographic records); the
// programs are taken from KV_SERVER and KV_LOADER, else ../server/requests/common/ beside this
// program's folder. Each run is bounded by a request count and by time.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "server/foundation/compress.h"
#include "server/foundation/ifc.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int TOTAL_REQUESTS = 20000;  // per run, shared by the clients
constexpr int TIME_LIMIT_SECONDS = 15; // per run

std::string programPath(const char *env, const char *name) {
    if (const char *value = std::getenv(env)) return value;
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return name;
    self[n] = 0;
    std::string dir(self);
    dir = dir.substr(0, dir.rfind('/'));
    return dir.substr(0, dir.rfind('/')) + "/server/requests/common/" + name;
}

int run(const std::string &command) {
    return std::system(command.c_str());
}

int freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// The Server process of all runs.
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
                "/run/tmp' && '" + source + "/scripts/demo-records' '" + dir +
                "/records/bib.txt'") != 0)
            return false;
        port = freePort();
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
        set("MaxConns", "64");
        set("Queue", "64");
        set("Logfile", requestLog ? "../run/request.log" : "");
        std::ofstream(cfg) << text;
        if (run("cd '" + dir + "/run' && '" + programPath("KV_LOADER", "kv_demo_loader") +
                "' > /dev/null 2>&1") != 0)
            return false;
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

Server &server(bool requestLog) {
    static Server withLog, withoutLog;
    static bool startedWith = false, startedWithout = false;
    Server &s = requestLog ? withLog : withoutLog;
    bool &started = requestLog ? startedWith : startedWithout;
    if (!started) started = s.start(requestLog);
    return s;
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

std::string requestFrame() {
    std::string envelope = "127000000001bench;ST01;default;bench-request-id;UTIL;";
    envelope.resize(100, ' ');
    MessageHeader header;
    IFC_IniHdr(&header);
    std::strcpy(header.service, "C0101");
    std::strcpy(header.library, "L-BIB");
    std::strcpy(header.con_lng, "ENG");
    std::strcpy(header.user_name, "SYS");
    std::strcpy(header.user_password, "DEMO-ADMIN");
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

// One request and its reply; false on any failure.
bool roundTrip(int fd, const std::string &frame) {
    if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size()))
        return false;
    char head[12];
    if (!recvExact(fd, head, 12)) return false;
    int len = std::atoi(std::string(head + 6, 6).c_str());
    std::vector<char> body(static_cast<size_t>(len));
    return recvExact(fd, body.data(), body.size());
}

void BM_ServerLoad(benchmark::State &state) {
    const int clients = static_cast<int>(state.range(0));
    Server &srv = server(state.range(1) != 0);
    const std::string frame = requestFrame();
    std::vector<int> fds(static_cast<size_t>(clients));
    for (int &fd : fds) {
        fd = connectLoopback(srv.port);
        if (fd < 0 || !roundTrip(fd, frame)) {
            state.SkipWithError("Server not reachable");
            return;
        }
    }
    std::vector<double> latencies;
    long failures = 0;
    double seconds = 0;
    for (auto _ : state) {
        std::atomic<int> left{TOTAL_REQUESTS};
        std::atomic<long> failed{0};
        std::vector<std::vector<double>> perClient(static_cast<size_t>(clients));
        auto deadline = Clock::now() + std::chrono::seconds(TIME_LIMIT_SECONDS);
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
    auto pct = [&](double p) {
        return latencies[std::min(latencies.size() - 1,
                                  static_cast<size_t>(p * static_cast<double>(latencies.size())))];
    };
    state.counters["requests"] = static_cast<double>(latencies.size());
    state.counters["req_per_s"] = static_cast<double>(latencies.size()) / seconds;
    state.counters["p50_us"] = pct(0.50);
    state.counters["p99_us"] = pct(0.99);
    state.counters["failures"] = static_cast<double>(failures);
}

BENCHMARK(BM_ServerLoad)
    ->ArgNames({"clients", "log"})
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({50, 0})
    ->Args({1, 1})
    ->Args({8, 1})
    ->Args({50, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
