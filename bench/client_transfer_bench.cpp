// A desktop client's file transfer of 20 MB over loopback, by phase: the whole get
// (TransferFile: login check, token, data into a private temporary file, unpack, copy to the
// target) of raw and of gzip-compressed data from a loopback peer that serves them as Server
// does, then the phases alone: receiving (the raw get's share), unpacking (GunzipFile beside
// `gzip -dc` of the same file) and the final copy (CopyFileData). scripts/bench-client-transfer
// runs it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "client/core/files.h"
#include "client/core/settings.h"
#include "client/requests/file_transfer.h"
#include "client/transport/gunzip.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "server/foundation/compress.h"

namespace {

constexpr size_t kSize = 20u * 1000u * 1000u;

std::string readExactly(int fd, size_t n) {
    std::string out;
    std::vector<char> chunk(65536);
    while (out.size() < n) {
        ssize_t got = read(fd, chunk.data(), std::min(chunk.size(), n - out.size()));
        if (got <= 0) break;
        out.append(chunk.data(), static_cast<size_t>(got));
    }
    return out;
}

bool writeAll(int fd, const std::string &bytes) {
    for (size_t put = 0; put < bytes.size();) {
        ssize_t n = send(fd, bytes.data() + put, bytes.size() - put, MSG_NOSIGNAL);
        if (n <= 0) return false;
        put += static_cast<size_t>(n);
    }
    return true;
}

// The loopback peer: the login check answered as passed, a get answered with the raw data
// ("-") or the gzip data ("+") by the path's last letter.
struct Peer {
    int listener = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
    std::string raw, gzip;

    void Serve(int fd) {
        for (;;) {
            std::string head = readExactly(fd, 12);
            if (head.size() < 12) return;
            std::string body = readExactly(fd, static_cast<size_t>(std::atoi(head.substr(6).c_str())));
            if (body.compare(0, 3, "FTP") == 0) {
                bool packed = body.back() == 'z';
                const std::string &data = packed ? gzip : raw;
                char token[11];
                std::snprintf(token, sizeof token, "%c%09zu", packed ? '+' : '-', data.size());
                if (!writeAll(fd, std::string(token, 10)) || !writeAll(fd, data)) return;
                continue;
            }
            std::string record(2301, ' ');
            std::memcpy(record.data(), "C0111", 5);
            std::memcpy(record.data() + 48, "000000", 6);
            std::string payload = std::string(100, ' ') + record;
            std::vector<char> out(payload.size() + CPR_ROOM);
            int32_t n = CPR_Compress(payload.data(), static_cast<int32_t>(payload.size()), out.data(), 3);
            char frame[13];
            std::snprintf(frame, sizeof frame, "%-6.6s%06d", "5.0", n);
            if (!writeAll(fd, std::string(frame, 12) + std::string(out.data(), static_cast<size_t>(n))))
                return;
        }
    }
    bool Start() {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(listener, 4) != 0)
            return false;
        socklen_t size = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr *>(&a), &size);
        port = ntohs(a.sin_port);
        thread = std::thread([this] {
            while (!stop) {
                pollfd p{listener, POLLIN, 0};
                if (poll(&p, 1, 20) <= 0) continue;
                int fd = accept(listener, nullptr, nullptr);
                if (fd < 0) continue;
                Serve(fd);
                close(fd);
            }
        });
        return true;
    }
    ~Peer() {
        stop = true;
        if (thread.joinable()) thread.join();
        if (listener >= 0) close(listener);
    }
};

// The data (text that compresses about as print files do), its gzip form, the client's roots.
struct Setup {
    std::string root, address, gzPath, rawPath;
    Peer peer;
    bool ok = false;

    Setup() {
        char pattern[] = "/tmp/kv_transfer_bench_XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        root = pattern;
        std::string &raw = peer.raw;
        raw.reserve(kSize);
        for (unsigned line = 0; raw.size() < kSize; ++line)
            raw += "Line " + std::to_string(line) + " of a print file, column " +
                   std::to_string(line % 97) + "\n";
        raw.resize(kSize);
        rawPath = root + "/data.raw";
        gzPath = rawPath + ".gz";
        std::ofstream(rawPath, std::ios::binary) << raw;
        if (std::system(("gzip -c '" + rawPath + "' > '" + gzPath + "'").c_str()) != 0) return;
        std::ifstream in(gzPath, std::ios::binary);
        peer.gzip.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::filesystem::create_directories(root + "/data/vembacom/tab");
        std::filesystem::create_directories(root + "/install/vembacom/tab");
        std::filesystem::create_directories(root + "/temp");
        std::filesystem::permissions(root + "/temp", std::filesystem::perms::owner_all);
        std::ofstream(root + "/data/vembacom/tab/vembacom.ini") << "[Main]\nTempDir=" << root << "/temp\n";
        SetDataRoot(root + "/data");
        SetInstallRoot(root + "/install");
        SetProgramNumber(5);
        LoginState login;
        login.userName = "SYS";
        login.password = "BENCH";
        SetLoginState(login);
        CreateServerConnection();
        if (!peer.Start()) return;
        address = "127.0.0.1:" + std::to_string(peer.port);
        ok = true;
    }
    ~Setup() {
        DestroyServerConnection();
        std::filesystem::remove_all(root);
    }
};

Setup &setup() {
    static Setup s;
    return s;
}

void BM_TransferGet(benchmark::State &state) {
    Setup &s = setup();
    if (!s.ok) return state.SkipWithError("no set-up");
    bool packed = state.range(0) == 1;
    for (auto _ : state) {
        RequestResult out;
        TransferFile(out, s.address, s.root + "/target", packed ? "/print/data.gz" : "/print/data",
                     true, false, SilentFileTransfer::kGet);
        if (out.error_code != 0) return state.SkipWithError("transfer failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_TransferGet)->ArgName("compressed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Unpack(benchmark::State &state) {
    Setup &s = setup();
    if (!s.ok) return state.SkipWithError("no set-up");
    std::string target = s.root + "/unpacked";
    for (auto _ : state)
        if (GunzipFile(s.gzPath.c_str(), target.c_str(), true) != 0)
            return state.SkipWithError("unpack failed");
}
BENCHMARK(BM_Unpack)->Unit(benchmark::kMillisecond);

void BM_GzipDc(benchmark::State &state) {
    Setup &s = setup();
    if (!s.ok) return state.SkipWithError("no set-up");
    std::string command = "gzip -dc '" + s.gzPath + "' > '" + s.root + "/by-gzip'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) return state.SkipWithError("gzip failed");
}
BENCHMARK(BM_GzipDc)->Unit(benchmark::kMillisecond);

void BM_Copy(benchmark::State &state) {
    Setup &s = setup();
    if (!s.ok) return state.SkipWithError("no set-up");
    std::string target = s.root + "/copied";
    for (auto _ : state)
        if (CopyFileData(s.rawPath.c_str(), target.c_str()) != 1)
            return state.SkipWithError("copy failed");
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);

} // namespace
