// Client mail over loopback: a 1 MB text body and a 10 MB attachment formatted and sent through
// the mail queue to aiosmtpd, beside swaks sending the same files to the same peer in the same
// run. Counters: MB/s of the file and the process's peak resident memory (MB).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "client/mail/mail_queue.h"

namespace {

constexpr size_t TEXT_SIZE = 1u << 20;
constexpr size_t ATTACH_SIZE = 10u << 20;

// The constructor writes both input files, starts the peer and waits for its port. If the
// directory cannot be made or no port arrives, port stays 0, which both benchmark bodies test
// before they send.
struct Peer {
    std::string dir;
    FILE *pipe = nullptr;
    int port = 0;
    std::string text, attach;
    Peer() {
        char tmpl[] = "/tmp/kv-mail-bench-XXXXXX";
        if (!::mkdtemp(tmpl)) return;
        dir = tmpl;
        std::string body;
        std::mt19937 gen(5);
        // Each pass adds a word of 1 to 9 equal letters and one separator, so the body ends at
        // most 9 bytes over TEXT_SIZE. About one separator in twelve is a line break, which keeps
        // the lines short.
        while (body.size() < TEXT_SIZE) {
            std::string word(1 + gen() % 9, static_cast<char>('a' + gen() % 26));
            body += word + (gen() % 12 == 0 ? "\n" : " ");
        }
        text = dir + "/body.txt";
        attach = dir + "/data.bin";
        FILE *f = std::fopen(text.c_str(), "wb");
        std::fwrite(body.data(), 1, body.size(), f);
        std::fclose(f);
        std::string bytes(ATTACH_SIZE, 0);
        for (char &c : bytes) c = static_cast<char>(gen());
        f = std::fopen(attach.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        ::mkdir((dir + "/peer").c_str(), 0700);
        // The peer runs until its input ends: the pipe stays open for the whole run.
        std::string cmd = "/usr/bin/python3 '" + std::string(KV_BENCH_SOURCE_DIR) +
                          "/client/mail/tests/smtp_peer.py' '" + dir + "/peer' > '" + dir + "/port'";
        // Mode "w" ties the pipe to the peer's standard input, while its standard output goes to
        // the port file.
        pipe = ::popen(cmd.c_str(), "w");
        // Up to 100 tries 0.1 s apart, so about 10 s at most. The shell creates the port file
        // before the peer has written to it, so an empty file only means another try.
        for (int i = 0; i < 100 && port == 0; ++i) {
            ::usleep(100000);
            FILE *p = std::fopen((dir + "/port").c_str(), "r");
            if (p) {
                if (std::fscanf(p, "%d", &port) != 1) port = 0;
                std::fclose(p);
            }
        }
    }
    ~Peer() {
        // pclose ends the peer's input and then waits for the command to exit, so the directory is
        // removed only after that.
        if (pipe) ::pclose(pipe);
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
};

Peer &peer() {
    // Built on first use and shared by all four benchmarks, so the start-up wait is paid once,
    // outside the timed loops.
    static Peer p;
    return p;
}

std::string readAll(const std::string &path) {
    std::string s;
    FILE *f = std::fopen(path.c_str(), "rb");
    char buf[65536];
    size_t n;
    while (f && (n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    if (f) std::fclose(f);
    return s;
}

// Linux gives ru_maxrss in kilobytes. It is a high-water mark that never falls, so it also holds
// the 10 MB buffer the Peer constructor filled in this process, and whatever earlier benchmarks
// used. Child processes are not counted.
double peakMb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void sendOne(benchmark::State &state, bool attachment) {
    Peer &p = peer();
    if (p.port == 0) return state.SkipWithError("aiosmtpd did not start");
    // Read before the loop, so loading the file is not timed.
    std::string body = attachment ? "See the attached file." : readAll(p.text);
    for (auto _ : state) {
        int job = MailQueueNewJob();
        MailQueueSetServer(job, "127.0.0.1");
        MailQueueSetPort(job, std::to_string(p.port));
        MailQueueSetSenderAddress(job, "desk@library.example");
        MailQueueSetTo(job, "reader@x.example");
        MailQueueSetSubject(job, "bench");
        MailQueueSetBody(job, body);
        if (attachment) MailQueueAddAttachment(job, p.attach);
        std::string error;
        int ok = MailQueueSend(job, &error);
        // Released before the result is tested, so the early return on failure leaves no job
        // behind.
        MailQueueRelease(job);
        if (!ok) return state.SkipWithError(error.c_str());
    }
    double size = attachment ? ATTACH_SIZE : TEXT_SIZE;
    // The size is that of the raw file, without any growth from mail encoding: three runs of the
    // attachment count as 30 MB, divided by the elapsed time.
    state.counters["MB_per_s"] = benchmark::Counter(size / (1 << 20) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    state.counters["peak_rss_MB"] = peakMb();
}

void swaks(benchmark::State &state, bool attachment) {
    Peer &p = peer();
    if (p.port == 0) return state.SkipWithError("aiosmtpd did not start");
    if (std::system("command -v swaks >/dev/null 2>&1") != 0) return state.SkipWithError("swaks missing");
    std::string cmd = "swaks --silent 2 --server 127.0.0.1:" + std::to_string(p.port) +
                      " --from desk@library.example --to reader@x.example --header 'Subject: bench' " +
                      (attachment ? "--body 'See the attached file.' --attach-type application/octet-stream --attach @'" + p.attach + "'"
                                  : "--body @'" + p.text + "'") +
                      " >/dev/null 2>&1";
    // Each pass starts a shell and a new swaks process, so their start-up is part of the measured
    // time.
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) return state.SkipWithError("swaks failed");
    double size = attachment ? ATTACH_SIZE : TEXT_SIZE;
    state.counters["MB_per_s"] = benchmark::Counter(size / (1 << 20) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

void BM_MailText1MB(benchmark::State &s) { sendOne(s, false); }
void BM_MailAttachment10MB(benchmark::State &s) { sendOne(s, true); }
void BM_SwaksText1MB(benchmark::State &s) { swaks(s, false); }
void BM_SwaksAttachment10MB(benchmark::State &s) { swaks(s, true); }

// Real time is needed because the work of swaks and the peer happens in other processes, whose CPU
// time this one's clock does not see.
BENCHMARK(BM_MailText1MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SwaksText1MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MailAttachment10MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SwaksAttachment10MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
