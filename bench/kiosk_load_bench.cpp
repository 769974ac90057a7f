// Fifty self-check machines at once against one Kiosk (MaxConns 60, error detection on) and
// the real Server on a demo-pool runtime, over loopback: each machine cycles login, patron
// information and check-out with its patron's PIN, and check-in of its own item, for KV_BENCH_SECONDS (default 60) or
// KV_BENCH_CYCLES cycles (default 100,000), whichever ends first. Reports messages per second,
// p50 and p99 per message type, and the failed, malformed and mis-checksummed answers (all
// must be 0). A second run of KV_BENCH_INFLIGHT_SECONDS (default 10) on a fresh runtime goes
// through a relay between Kiosk and Server that counts Kiosk's calls under way: their average
// while more than 8 machines wait for an answer (sampled every millisecond). Kiosk and Server
// are taken from KV_KIOSK and KV_SERVER, else the build's programs/sip2 and programs/server
// folders. scripts/bench-kiosk runs it.
//
// BM_KioskLoginFlood: 50 machines, each from an address of its own, send wrong logins of DESK
// without a pause while one machine logged in before the flood asks for an item's information
// every 100 ms for KV_BENCH_SECONDS (default 10): how many of its messages were answered with
// Server's data (goal: all) and how long each waited (goal: within 1 s); and once a second a
// new machine's right login of DESK: how many got in and the longest wait.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "programs/sip2/tests/kiosk_load_support.h"
#include "programs/sip2/tests/kiosk_support.h"
#include "programs/sip2/tests/sip2_support.h"
#include "server/requests/wire/demo_runtime.h"

namespace {

int envInt(const char *name, int fallback) {
    const char *v = std::getenv(name);
    int n = v != nullptr ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

// Frames of the request protocol in one direction of a connection (12-byte head, the body
// its length announces): how many have passed whole.
struct FrameCount {
    std::string head;
    size_t left = 0;
    int whole(const char *data, size_t n) {
        int done = 0;
        for (size_t at = 0; at < n;) {
            if (left == 0) {
                size_t take = std::min(n - at, 12 - head.size());
                head.append(data + at, take);
                at += take;
                if (head.size() < 12) break;
                left = std::strtoul(head.substr(6, 6).c_str(), nullptr, 10);
                head.clear();
                if (left == 0) ++done;
                continue;
            }
            size_t take = std::min(n - at, left);
            at += take;
            left -= take;
            if (left == 0) ++done;
        }
        return done;
    }
};

// A relay on loopback between Kiosk and Server that passes every byte on and counts the
// calls under way: request frames passed to Server whose reply frames have not come back.
class CallCounter {
public:
    explicit CallCounter(int serverPort) : server_(serverPort) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
            getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len) == 0 &&
            listen(listener_, 64) == 0)
            port = ntohs(a.sin_port);
        worker_ = std::thread([this] { run(); });
    }
    ~CallCounter() {
        stop_ = true;
        worker_.join();
        for (Link &l : links_) {
            close(l.kiosk);
            close(l.server);
        }
        close(listener_);
    }
    int port = 0;
    int inFlight() const { return inFlight_.load(); }

private:
    struct Link {
        int kiosk, server;
        FrameCount requests, replies;
    };
    int connectServer() const {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(server_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            close(s);
            return -1;
        }
        return s;
    }
    static bool pass(int from, int to, FrameCount &frames, int &whole) {
        char data[65536];
        ssize_t n = recv(from, data, sizeof data, 0);
        if (n <= 0) return false;
        for (ssize_t at = 0; at < n;) {
            ssize_t sent = send(to, data + at, static_cast<size_t>(n - at), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            at += sent;
        }
        whole = frames.whole(data, static_cast<size_t>(n));
        return true;
    }
    void run() {
        while (!stop_) {
            std::vector<pollfd> p{{listener_, POLLIN, 0}};
            for (Link &l : links_) {
                p.push_back({l.kiosk, POLLIN, 0});
                p.push_back({l.server, POLLIN, 0});
            }
            if (poll(p.data(), p.size(), 50) <= 0) continue;
            if ((p[0].revents & POLLIN) != 0) {
                int k = accept(listener_, nullptr, nullptr);
                int s = k >= 0 ? connectServer() : -1;
                if (s >= 0) links_.push_back({k, s, {}, {}});
                else if (k >= 0) close(k);
            }
            for (size_t i = 0; i + 1 < p.size() && i / 2 < links_.size(); i += 2) {
                Link &l = links_[i / 2];
                int whole = 0;
                bool open = true;
                if (p[i + 1].revents != 0) {
                    open = pass(l.kiosk, l.server, l.requests, whole);
                    inFlight_ += whole;
                }
                if (open && p[i + 2].revents != 0) {
                    open = pass(l.server, l.kiosk, l.replies, whole);
                    inFlight_ -= whole;
                }
                if (!open) {
                    close(l.kiosk);
                    close(l.server);
                    l.kiosk = l.server = -1;
                }
            }
            std::erase_if(links_, [](const Link &l) { return l.kiosk < 0; });
        }
    }

    int server_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> inFlight_{0};
    std::vector<Link> links_;
    std::thread worker_;
};

struct Run {
    sip2test::LoadFigures figures;
    double callsInFlight = -1; // average while more than 8 machines waited; -1: not counted
    bool started = false;
};

// One run of the machines on a fresh runtime; with counting, through the relay.
Run runOnce(int machines, int seconds, bool counting) {
    Run run;
    DemoRuntime demo;
    if (!demo.make(KV_BENCH_SOURCE_DIR, "kv_kiosk_bench_")) return run;
    sip2test::AddLoadRecords(demo, machines);
    WireClient server;
    if (!demo.setPort() || !demo.load() || !demo.start(programPath("KV_SERVER", "Server")) ||
        !server.open(demo.port)) {
        demo.remove();
        return run;
    }
    run.started = true;
    {
        std::unique_ptr<CallCounter> counter;
        sip2test::KioskSettings settings{{{"SelfCheck", "MaxConns"}, "60"},
                                         {{"SelfCheck", "Queue"}, "60"},
                                         {{"SelfCheck", "ErrorDetection"}, "Y"}};
        if (counting) {
            counter = std::make_unique<CallCounter>(demo.port);
            settings[{"Communication", "Port"}] = std::to_string(counter->port);
        }
        sip2test::KioskRun kiosk(demo, settings);
        std::atomic<bool> done{false};
        double sum = 0;
        long samples = 0;
        std::thread sampler;
        if (counting)
            sampler = std::thread([&] {
                while (!done) {
                    if (sip2test::MachinesWaiting() > 8) {
                        sum += counter->inFlight();
                        ++samples;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
        run.figures = sip2test::RunKioskLoad(kiosk.port, machines, seconds, envInt("KV_BENCH_CYCLES", 100000));
        done = true;
        if (sampler.joinable()) sampler.join();
        if (counting) run.callsInFlight = samples > 0 ? sum / static_cast<double>(samples) : 0;
        kiosk.process.stop();
    }
    demo.remove();
    return run;
}

void BM_KioskLoad(benchmark::State &state) {
    const int machines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Run timed = runOnce(machines, envInt("KV_BENCH_SECONDS", 60), false);
        Run counted = runOnce(machines, envInt("KV_BENCH_INFLIGHT_SECONDS", 10), true);
        if (!timed.started || !counted.started) {
            state.SkipWithError("Server did not start");
            return;
        }
        const sip2test::LoadFigures &f = timed.figures;
        state.counters["msgs_per_s"] = f.seconds > 0 ? f.messages / f.seconds : 0;
        state.counters["messages"] = static_cast<double>(f.messages);
        state.counters["failed"] = static_cast<double>(f.failed + counted.figures.failed);
        state.counters["malformed"] = static_cast<double>(f.malformed + counted.figures.malformed);
        state.counters["bad_checksum"] = static_cast<double>(f.checksum + counted.figures.checksum);
        state.counters["calls_in_flight"] = counted.callsInFlight;
        for (auto &[id, values] : f.latency_us) {
            state.counters["p50_us_" + id] = percentile(values, 0.50);
            state.counters["p99_us_" + id] = percentile(values, 0.99);
        }
        if (!f.first_problem.empty()) std::fprintf(stderr, "first problem: %s\n", f.first_problem.c_str());
        if (!counted.figures.first_problem.empty())
            std::fprintf(stderr, "first problem (counted run): %s\n", counted.figures.first_problem.c_str());
    }
}
BENCHMARK(BM_KioskLoad)->ArgName("machines")->Arg(50)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_KioskLoginFlood(benchmark::State &state) {
    constexpr int kFlooders = 50;
    for (auto _ : state) {
        DemoRuntime demo;
        if (!demo.make(KV_BENCH_SOURCE_DIR, "kv_kiosk_flood_")) {
            state.SkipWithError("no runtime");
            return;
        }
        WireClient server;
        if (!demo.setPort() || !demo.load() || !demo.start(programPath("KV_SERVER", "Server")) ||
            !server.open(demo.port)) {
            demo.remove();
            state.SkipWithError("Server did not start");
            return;
        }
        std::vector<double> waits, loginWaits;
        long answered = 0, asked = 0, logins = 0, loggedIn = 0;
        std::atomic<long> flooded{0};
        double seconds = 0;
        {
            sip2test::KioskRun kiosk(demo, {{{"SelfCheck", "MaxConns"}, "60"},
                                            {{"SelfCheck", "Queue"}, "60"},
                                            {{"IpfilterSIP", "Allowed"}, "127.0.\\*.\\*"}});
            sip2test::Sip2Client machine;
            std::string answer;
            if (!machine.open(kiosk.port, 10000, "127.0.0.1", "127.0.2.1") ||
                !machine.Exchange(sip2test::LoginMessage("DESK", "DEMO-DESK"), answer) ||
                answer.compare(0, 3, "941") != 0) {
                state.SkipWithError("the machine's login failed");
                return;
            }
            std::atomic<bool> stop{false};
            std::vector<std::thread> flood;
            for (int a = 0; a < kFlooders; ++a)
                flood.emplace_back([&, a] {
                    sip2test::Sip2Client c;
                    if (!c.open(kiosk.port, 10000, "127.0.0.1", "127.0.1." + std::to_string(a + 2))) return;
                    std::string got;
                    while (!stop && c.Exchange(sip2test::LoginMessage("DESK", "WRONG"), got))
                        ++flooded;
                });
            std::this_thread::sleep_for(std::chrono::milliseconds(1000)); // the flood gets going
            auto start = std::chrono::steady_clock::now();
            auto until = start + std::chrono::seconds(envInt("KV_BENCH_SECONDS", 10));
            while (std::chrono::steady_clock::now() < until) {
                auto t0 = std::chrono::steady_clock::now();
                ++asked;
                bool ok = machine.Exchange("1720260315    100000AOMAIN|AB30001000000001|ACt|", answer);
                waits.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
                // Server's data: the item's title; a failed call answers with the Common text.
                if (ok && answer.compare(0, 2, "18") == 0 && answer.find("|AJ") != std::string::npos &&
                    answer.find("|AJ|") == std::string::npos)
                    ++answered;
                // Once a second a new machine logs in with DESK's right password.
                if (asked % 10 == 0) {
                    sip2test::Sip2Client fresh;
                    auto l0 = std::chrono::steady_clock::now();
                    ++logins;
                    if (fresh.open(kiosk.port, 10000, "127.0.0.1", "127.0.3." + std::to_string(logins)) &&
                        fresh.Exchange(sip2test::LoginMessage("DESK", "DEMO-DESK"), answer) &&
                        answer.compare(0, 3, "941") == 0)
                        ++loggedIn;
                    loginWaits.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - l0).count());
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            stop = true;
            for (auto &t : flood)
                t.join();
            kiosk.process.stop();
        }
        demo.remove();
        std::sort(waits.begin(), waits.end());
        state.counters["asked"] = static_cast<double>(asked);
        state.counters["answered"] = static_cast<double>(answered);
        state.counters["p50_ms"] = waits.empty() ? 0 : percentile(waits, 0.50);
        state.counters["max_ms"] = waits.empty() ? 0 : waits.back();
        std::sort(loginWaits.begin(), loginWaits.end());
        state.counters["right_logins"] = static_cast<double>(logins);
        state.counters["right_logins_in"] = static_cast<double>(loggedIn);
        state.counters["login_max_ms"] = loginWaits.empty() ? 0 : loginWaits.back();
        state.counters["wrong_logins_per_s"] = seconds > 0 ? static_cast<double>(flooded.load()) / seconds : 0;
    }
}
BENCHMARK(BM_KioskLoginFlood)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
