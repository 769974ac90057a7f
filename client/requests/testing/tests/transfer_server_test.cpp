// File transfer against the real Server on the demo runtime: gets of every size class (raw,
// and sent compressed and unpacked), a path Server refuses, folders created for the target,
// puts of an empty, a CR LF text and a binary file, a fetched file taken away to Scratch, the
// login check before the first transfer of a connection, a put that returns only once Server
// has the whole file in place, and no temporary file left after any of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "client/core/settings.h"
#include "client/requests/file_transfer.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture fixture;
ClientServerSetup suiteSetup;
std::string tempDir, local;

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void writeFile(const std::string &path, const std::string &data) {
    std::ofstream(path, std::ios::binary) << data;
}

// Bytes that compress but are not all alike.
std::string bytes(size_t n) {
    std::string out(n, '\0');
    unsigned value = 7;
    for (size_t i = 0; i < n; ++i) {
        value = value * 1103515245u + 12345u;
        out[i] = static_cast<char>((value >> 16) % 64 + (i % 3 == 0 ? 0 : 32));
    }
    return out;
}

size_t tempFiles() {
    size_t n = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(tempDir))
        ++n;
    return n;
}

LoginState Admin(const std::string &password = "DEMO-ADMIN") {
    LoginState login;
    login.program = 5;
    login.userName = "SYS";
    login.password = password;
    return login;
}


// A relay between one client connection and Server on loopback that holds back the last byte
// of a store's data, and whatever the client sends after it, until it is released: the moment
// at which the client has sent everything but Server has not yet read the end of the file.
class StoreHold {
public:
    explicit StoreHold(const std::string &server) : server_(server) {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(listen_, 1) == 0 &&
            getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &n) == 0)
            port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~StoreHold() {
        Release();
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        thread_.join();
        close(listen_);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    // Waits until the client sent bytes behind the held one, or until done() is true.
    bool AwaitPastData(const std::function<bool()> &done) {
        std::unique_lock<std::mutex> lock(m_);
        return changed_.wait_for(lock, std::chrono::seconds(60),
                                 [&] { return past_ || done(); }) && past_;
    }
    bool Holding() {
        std::lock_guard<std::mutex> lock(m_);
        return holdAt_ != std::string::npos && !released_;
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_);
        released_ = true;
    }
    void Notify() { changed_.notify_all(); }

private:
    static int connectTo(const std::string &address) {
        size_t colon = address.rfind(':');
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(std::stoi(address.substr(colon + 1))));
        inet_pton(AF_INET, address.substr(0, colon).c_str(), &a.sin_addr);
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    // The end of the store's data in what the client sent, once its header is whole.
    void findStore() {
        if (holdAt_ != std::string::npos) return;
        for (size_t at = fromClient_.find("no_ver"); at != std::string::npos;
             at = fromClient_.find("no_ver", at + 1)) {
            if (fromClient_.size() < at + 25 || fromClient_.compare(at + 12, 3, "FTZ") != 0) continue;
            size_t frame = std::stoul(fromClient_.substr(at + 6, 6));
            size_t size = std::stoul(fromClient_.substr(at + 16, 9));
            holdAt_ = at + 12 + frame + size - 1;
            return;
        }
    }
    void Run() {
        pollfd p{listen_, POLLIN, 0};
        while (poll(&p, 1, 50) == 0)
            if (stopped()) return;
        int client = accept(listen_, nullptr, nullptr);
        int server = connectTo(server_);
        size_t sent = 0; // bytes of fromClient_ passed to Server
        char buf[65536];
        bool clientOpen = true;
        while (!stopped() && server >= 0) {
            pollfd fds[2] = {{clientOpen ? client : -1, POLLIN, 0}, {server, POLLIN, 0}};
            poll(fds, 2, 20);
            if (clientOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
                ssize_t n = recv(client, buf, sizeof buf, 0);
                if (n <= 0) clientOpen = false;
                std::lock_guard<std::mutex> lock(m_);
                if (n > 0) fromClient_.append(buf, static_cast<size_t>(n));
                findStore();
                if (holdAt_ != std::string::npos && fromClient_.size() > holdAt_ + 1) past_ = true;
            }
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                ssize_t n = recv(server, buf, sizeof buf, 0);
                if (n <= 0) break;
                if (clientOpen) send(client, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
            }
            size_t until;
            {
                std::lock_guard<std::mutex> lock(m_);
                until = holdAt_ == std::string::npos || released_ ? fromClient_.size()
                                                                 : std::min(holdAt_, fromClient_.size());
                if (until > sent) {
                    send(server, fromClient_.data() + sent, until - sent, MSG_NOSIGNAL);
                    sent = until;
                }
            }
            changed_.notify_all();
            if (!clientOpen && sent == fromClient_.size()) break;
        }
        if (server >= 0) close(server);
        close(client);
    }
    bool stopped() {
        std::lock_guard<std::mutex> lock(m_);
        return stop_;
    }

    std::string server_;
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex m_;
    std::condition_variable changed_;
    std::string fromClient_;
    size_t holdAt_ = std::string::npos;
    bool past_ = false, released_ = false, stop_ = false;
};

class Transfer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_transfer_"));
        tempDir = fixture.Runtime().dir() + "/client-temp";
        local = fixture.Runtime().dir() + "/local";
        fs::create_directories(tempDir);
        fs::permissions(tempDir, fs::perms::owner_all);
        fs::create_directories(local);
        suiteSetup.clientMain = "TempDir=" + tempDir + "\n";
        // A fetched file taken away goes to Scratch (the line added after Print's).
        fs::create_directories(fixture.Runtime().dir() + "/run/scratch");
        suiteSetup.serverKeys = {{"Print", "../run/print\nScratch           = ../run/scratch"}};
        ASSERT_TRUE(fixture.Start(suiteSetup, 5)) << fixture.Errors();
        SetLoginState(Admin());
        SocketCleanup();
        CreateServerConnection();
    }
    static void TearDownTestSuite() {
        DestroyServerConnection();
        fixture.Stop();
        fixture.Remove();
        SetDataRoot("");
        SetInstallRoot("");
    }

protected:
    void TearDown() override { SetLoginState(Admin()); }
    std::string print() const { return fixture.Runtime().dir() + "/run/print"; }
    int Get(const std::string &server, const std::string &target, bool binary = true) {
        RequestResult out;
        return TransferFile(out, fixture.Address(), target, server, binary, false,
                            SilentFileTransfer::kGet)
            .error_code;
    }
    int Put(const std::string &source, const std::string &server, bool binary = true) {
        RequestResult out;
        return TransferFile(out, fixture.Address(), source, server, binary, false,
                            SilentFileTransfer::kPut)
            .error_code;
    }
};

TEST_F(Transfer, GetsOfEverySize) {
    fs::create_directories(print());
    struct Row {
        const char *name;
        size_t size;
        int rc;
    } rows[] = {
        {"empty", 0, kTransferSize},
        {"50000, raw", 50000, 0},
        {"50001, sent compressed", 50001, 0},
        {"200000", 200000, 0},
        {"400000", 400000, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        std::string data = bytes(r.size);
        writeFile(print() + "/get.prt", data);
        std::string target = local + "/got";
        fs::remove(target);
        EXPECT_EQ(Get(print() + "/get.prt", target), r.rc);
        if (r.rc == 0) {
            EXPECT_EQ(readFile(target), data);
        } else {
            EXPECT_FALSE(fs::exists(target));
        }
        EXPECT_EQ(tempFiles(), 0u);
    }
}

TEST_F(Transfer, RefusedPathFoldersAndTextMode) {
    std::string target = local + "/refused";
    EXPECT_EQ(Get("/etc/passwd", target), kTransferPath);
    EXPECT_FALSE(fs::exists(target));

    writeFile(print() + "/deep.prt", "deep file");
    EXPECT_EQ(Get(print() + "/deep.prt", local + "/a/b/c/file"), 0);
    EXPECT_EQ(readFile(local + "/a/b/c/file"), "deep file");

    // Text mode: LF from the wire becomes CR LF here.
    writeFile(print() + "/lines.prt", "one\ntwo\n");
    EXPECT_EQ(Get(print() + "/lines.prt", local + "/lines", false), 0);
    EXPECT_EQ(readFile(local + "/lines"), "one\r\ntwo\r\n");
    EXPECT_EQ(tempFiles(), 0u);
}

TEST_F(Transfer, PutsOfEmptyTextAndBinaryFiles) {
    writeFile(local + "/empty", "");
    EXPECT_EQ(Put(local + "/empty", print() + "/empty.prt"), kTransferSize);
    EXPECT_FALSE(fs::exists(print() + "/empty.prt"));

    writeFile(local + "/crlf", "line one\r\nline two\r\n");
    EXPECT_EQ(Put(local + "/crlf", print() + "/text.prt", false), 0);
    std::string binary = bytes(250000);
    writeFile(local + "/binary", binary);
    EXPECT_EQ(Put(local + "/binary", print() + "/binary.prt"), 0);
    // Server answers nothing after the data: a get after each put shows what it stored.
    EXPECT_EQ(Get(print() + "/text.prt", local + "/text-back"), 0);
    EXPECT_EQ(readFile(local + "/text-back"), "line one\nline two\n");
    EXPECT_EQ(readFile(print() + "/text.prt"), "line one\nline two\n");
    EXPECT_EQ(readFile(print() + "/binary.prt"), binary);
}

TEST_F(Transfer, TakenAwayFileGoesToScratch) {
    fs::create_directories(print());
    writeFile(print() + "/away.prt", "taken away");
    RequestResult out;
    TransferFile(out, fixture.Address(), local + "/away", print() + "/away.prt", true, true,
                 SilentFileTransfer::kGet);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(readFile(local + "/away"), "taken away");
    // Server moves the file once the data is sent, which may be after the client has it all:
    // its move is awaited (five seconds at most).
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (fs::exists(print() + "/away.prt") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(fs::exists(print() + "/away.prt"));
    EXPECT_EQ(readFile(fixture.Runtime().dir() + "/run/scratch/away.prt"), "taken away");
}

TEST_F(Transfer, LoginCheckOnANewConnection) {
    writeFile(print() + "/check.prt", "checked");
    SocketClose(); // the next transfer starts on a new connection
    EXPECT_EQ(Get(print() + "/check.prt", local + "/check"), 0);
    EXPECT_EQ(readFile(local + "/check"), "checked");

    // A new connection that another call opened (likely with the same socket number) is
    // checked again before the transfer runs on it.
    SocketClose();
    ASSERT_GE(SocketConnect(fixture.Address().c_str()), 0);
    EXPECT_EQ(Get(print() + "/check.prt", local + "/check-again"), 0);
    EXPECT_EQ(readFile(local + "/check-again"), "checked");

    SocketClose();
    SetLoginState(Admin("WRONG"));
    int rc = Get(print() + "/check.prt", local + "/check-wrong");
    EXPECT_GT(rc, 0); // Server's answer to the login check
    EXPECT_FALSE(fs::exists(local + "/check-wrong"));
    EXPECT_EQ(tempFiles(), 0u);
}

// [Main] CloseConnection "Y": every call opens a connection of its own, so a transfer must run
// on the one its login check passed on (Server refuses a transfer on an unchecked one).
TEST_F(Transfer, CloseConnectionYesChecksTheTransfersOwnConnection) {
    std::string ini = fixture.Runtime().dir() + "/client/data/vembacom/tab/vembacom.ini";
    std::string saved = readFile(ini);
    std::string changed = saved;
    changed.insert(changed.find("[Main]\n") + 7, "CloseConnection = Y\n");
    writeFile(ini, changed);
    SocketCleanup();
    ASSERT_FALSE(KeepsConnection());

    writeFile(print() + "/closing.prt", bytes(120000));
    EXPECT_EQ(Get(print() + "/closing.prt", local + "/closing"), 0);
    EXPECT_EQ(readFile(local + "/closing"), bytes(120000));
    writeFile(local + "/closing-put", "stored under Y\n");
    EXPECT_EQ(Put(local + "/closing-put", print() + "/closing-put.prt"), 0);
    EXPECT_EQ(Get(print() + "/closing-put.prt", local + "/closing-back"), 0);
    EXPECT_EQ(readFile(local + "/closing-back"), "stored under Y\n");

    SetLoginState(Admin("WRONG"));
    EXPECT_GT(Get(print() + "/closing.prt", local + "/closing-wrong"), 0);
    EXPECT_FALSE(fs::exists(local + "/closing-wrong"));
    EXPECT_EQ(tempFiles(), 0u);

    writeFile(ini, saved);
    SocketCleanup();
    EXPECT_TRUE(KeepsConnection());
}

// A put returns only once Server has read the last byte and put the whole file in place: a use
// of the file on another connection right after the put sees the new file, never the old one or
// a part. A relay holds the data's last byte: the put has not returned while it is held.
TEST_F(Transfer, APutReturnsOnceTheWholeFileIsInPlace) {
    std::string target = print() + "/raced.prt";
    writeFile(local + "/raced-old", "the old file\n");
    ASSERT_EQ(Put(local + "/raced-old", target), 0);
    std::string data = bytes(250000);
    writeFile(local + "/raced", data);
    SocketClose();
    StoreHold hold(fixture.Address());
    std::atomic<bool> returned{false};
    int rc = -1;
    std::thread put([&] {
        RequestResult out;
        rc = TransferFile(out, hold.Address(), local + "/raced", target, true, false,
                          SilentFileTransfer::kPut)
                 .error_code;
        returned = true;
        hold.Notify();
    });
    bool past = hold.AwaitPastData([&] { return returned.load(); });
    bool early = returned.load();
    if (early) {
        // The use on another connection, while Server still waits for the last byte.
        EXPECT_EQ(Get(target, local + "/raced-early"), 0);
        EXPECT_TRUE(readFile(local + "/raced-early") == data)
            << "the put returned before the file was in place";
    }
    EXPECT_TRUE(past);
    EXPECT_TRUE(hold.Holding());
    EXPECT_FALSE(early) << "the put returned with its last byte still held";
    hold.Release();
    put.join();
    EXPECT_EQ(rc, 0);
    SocketClose();
    EXPECT_EQ(Get(target, local + "/raced-back"), 0);
    EXPECT_TRUE(readFile(local + "/raced-back") == data);
    EXPECT_EQ(tempFiles(), 0u);
}

// Server closing the connection after each store (CloseAfterFtpRecv): the put's login check
// behind the data goes on a new connection, and the file is in place when the put returns.
TEST_F(Transfer, APutUnderCloseAfterFtpRecvReturnsWithTheFileInPlace) {
    fixture.Stop();
    ClientServerSetup closing = suiteSetup;
    closing.serverKeys.push_back({"CloseAfterFtpRecv", "Y"});
    ASSERT_TRUE(fixture.Start(closing, 5)) << fixture.Errors();
    SocketCleanup();
    std::string data = bytes(150000);
    writeFile(local + "/closing-store", data);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        std::string target = print() + "/closing-store-" + std::to_string(i) + ".prt";
        EXPECT_EQ(Put(local + "/closing-store", target), 0);
        EXPECT_TRUE(readFile(target) == data);
    }
    EXPECT_EQ(tempFiles(), 0u);
    fixture.Stop();
    ASSERT_TRUE(fixture.Start(suiteSetup, 5)) << fixture.Errors();
    SocketCleanup();
}

// gzip's own tools check a gzip file stored on Server and fetched back: the bytes survive both
// ways whole (gzip -t), and zcat gives the original text.
TEST_F(Transfer, GzipFileStoredAndFetchedPassesGzipTools) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + " of the packed file\n";
    writeFile(local + "/packed.txt", text);
    std::string gz = local + "/packed.txt.gz";
    ASSERT_EQ(std::system(("gzip -c '" + local + "/packed.txt' > '" + gz + "'").c_str()), 0);
    EXPECT_EQ(Put(gz, print() + "/packed.gz"), 0);
    EXPECT_EQ(std::system(("gzip -t '" + print() + "/packed.gz'").c_str()), 0);
    std::string back = local + "/fetched/packed.gz";
    EXPECT_EQ(Get(print() + "/packed.gz", back), 0);
    EXPECT_EQ(std::system(("gzip -t '" + back + "'").c_str()), 0);
    ASSERT_EQ(std::system(("zcat '" + back + "' > '" + local + "/unpacked.txt'").c_str()), 0);
    EXPECT_EQ(readFile(local + "/unpacked.txt"), text);

    // A plain text that Server sends compressed (above 50,000 bytes) lands unpacked: the
    // fetched file is the text itself, no gzip file.
    writeFile(print() + "/plain.prt", text);
    EXPECT_EQ(Get(print() + "/plain.prt", local + "/plain"), 0);
    EXPECT_EQ(readFile(local + "/plain"), text);
    EXPECT_NE(std::system(("gzip -t '" + local + "/plain' 2>/dev/null").c_str()), 0);
    EXPECT_EQ(tempFiles(), 0u);
}

} // namespace
