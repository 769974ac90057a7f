// The library directory and the server connection against scripted loopback peers: library.ini
// and per_lib.ini, the transaction log, the reply cache, the busy refusal, and the retry rule
// (a request is sent again only when the server cannot have served it).
#include "client/transport/library_directory.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/tests/transport_support.h"
#include "server/foundation/compress.h"

namespace {

// A request record: a header-like start (code and action) and a body.
std::string Request(const std::string &code, size_t size = 2300) {
    std::string record = code + "     GET       ";
    record.resize(size, ' ');
    return record;
}

// Reads one request frame; its body, or false when the connection ended first.
bool ReadRequest(int fd, std::string &body) {
    std::string head = ReadBytes(fd, 12);
    if (head.size() < 12) return false;
    body = ReadBytes(fd, static_cast<size_t>(std::atoi(head.substr(6).c_str())));
    return true;
}

// A reply frame of the record as Server sends it: envelope with module and description, method
// 3, no encryption, under the given version text.
std::string ReplyFrame(const std::string &record, const std::string &version = "5.0   ") {
    std::string envelope(100, ' ');
    std::memcpy(&envelope[30], "Common", 6);
    std::memcpy(&envelope[50], "Session start", 13);
    std::string payload = envelope + record;
    std::vector<char> packed(payload.size() + CPR_ROOM);
    int32_t n = CPR_Compress(payload.data(), static_cast<int32_t>(payload.size()), packed.data(), 3);
    char head[13];
    std::snprintf(head, sizeof head, "%-6.6s%06d", version.c_str(), n);
    return std::string(head, 12) + std::string(packed.data(), static_cast<size_t>(n));
}

// The decoded payload of a request frame's body (method 3, no encryption).
std::string Payload(const std::string &body) {
    std::vector<char> out(CPR_BUFSIZE);
    int32_t n = CPR_Decompress(body.data(), static_cast<int32_t>(body.size()), out.data(), 3);
    return n < 0 ? "" : std::string(out.data(), static_cast<size_t>(n));
}

class ServerCall : public testing::Test {
protected:
    void SetUp() override { SocketCleanup(); }
    void TearDown() override {
        DestroyServerConnection();
        SetSocketPump(nullptr);
        ClearRecordedMessageBoxes();
        ClearRoots();
    }
    // The client's files: the common ini, library.ini naming the peer as "L-BIB".
    void Client(const std::string &mainSettings, int port) {
        UseRoots(dir, "[Main]\n" + mainSettings);
        std::filesystem::create_directories(dir.File("install/vembacom/tab"));
        std::string line = "Demo library";
        line.resize(31, ' ');
        line += "L-BIB 127.0.0.1:" + std::to_string(port) + "\n";
        WriteText(dir.File("install/vembacom/tab/library.ini"), line);
        LoginState login;
        login.stationId = "STATION1";
        SetLoginState(login);
        SocketCleanup();
        CreateServerConnection();
    }
    TempDir dir;
};

TEST_F(ServerCall, LibraryIniColumnsCommentsShortLinesAndPorts) {
    UseRoots(dir);
    std::filesystem::create_directories(dir.File("install/vembacom/tab"));
    std::filesystem::create_directories(dir.File("install/vembacom/tab"));
    auto row = [](const std::string &name, const std::string &code, const std::string &rest) {
        std::string line = name;
        line.resize(30, ' ');
        line += "|" + code;
        line.resize(36, ' ');
        return line + "|" + rest + "\n";
    };
    std::string ini = row("Main Library", "L-BIB", "lib.example.org:6500") +
                      "!" + row("Commented", "L-XXX", "x:1").substr(1) +
                      std::string(37, 'x') + "\n" + // 37 characters: skipped
                      row("Branch \xE9tage", "L-BR", "branch.example.org  \t") +
                      row("Colon only", "L-CO", "host.example.org:");
    WriteText(dir.File("install/vembacom/tab/library.ini"), ini);
    std::filesystem::create_directories(dir.File("install/vembacom/tab"));
    WriteText(dir.File("install/vembacom/tab/per_lib.ini"), "L-BIB   first\n\n!L-XXX\nL-BR\n");
    LibraryDirectory directory;
    ASSERT_EQ(directory.Libraries().size(), 3u);
    std::string address, name;
    ASSERT_TRUE(directory.GetServerAddress("L-BIB", address));
    EXPECT_EQ(address, "lib.example.org:6500");
    ASSERT_TRUE(directory.GetServerAddress("L-BR", address));
    EXPECT_EQ(address, "branch.example.org:0");
    ASSERT_TRUE(directory.GetServerAddress("L-CO", address));
    EXPECT_EQ(address, "host.example.org:0");
    ASSERT_TRUE(directory.GetLibraryName("L-BR", name));
    EXPECT_EQ(name, "Branch \xC3\xA9tage");
    EXPECT_FALSE(directory.GetServerAddress("L-XXX", address));
    EXPECT_FALSE(directory.GetServerAddress("l-bib", address)); // codes compare exactly
    EXPECT_EQ(address, "");
    EXPECT_EQ(directory.FindLibrary("L-CO"), 2);
    EXPECT_EQ(directory.FindLibrary("none"), -1);
    // per_lib.ini of program 7 lies in the common folder (Spooler and Updater's).
    EXPECT_EQ(directory.ProgramLibraries(), (std::vector<std::string>{"L-BIB", "L-BR"}));
}

TEST_F(ServerCall, TransactionLogKeepsTheNewestFiftyAndSkipsMalformedLines) {
    TempDir files;
    std::string text;
    for (int i = 0; i < 60; ++i) {
        char entry[8];
        std::snprintf(entry, sizeof entry, "E%02d", i);
        text += "0003" + std::string(entry) + "\n";
    }
    text += "0100" + std::string(40, 's') + "\n"; // short: padded with blanks
    text += "0000\n0997" + std::string(997, 'x') + "\nabcdrest\n000\n";
    WriteText(files.File("t.log"), text);
    TransactionLog log(50);
    ASSERT_EQ(log.Load(files.File("t.log")), 0);
    ASSERT_EQ(log.Count(), 50u);
    EXPECT_EQ(*log.GetLine(0), "E11");
    EXPECT_EQ(*log.GetLine(48), "E59");
    EXPECT_EQ(*log.GetLine(49), std::string(40, 's') + std::string(60, ' '));
    EXPECT_EQ(log.GetLine(50), nullptr);
    log.RemoveAt(0);
    EXPECT_EQ(*log.GetLine(0), "E12");

    ASSERT_EQ(log.Save(files.File("saved.log")), 0);
    TransactionLog again(50);
    ASSERT_EQ(again.Load(files.File("saved.log")), 0);
    ASSERT_EQ(again.Count(), 49u);
    EXPECT_EQ(*again.GetLine(48), *log.GetLine(48));
    EXPECT_EQ(again.Load(files.File("missing.log")), -1);
    EXPECT_EQ(again.Count(), 0u);
}

TEST_F(ServerCall, UnknownLibraryGivesMinusElevenWithoutSocketActivity) {
    std::atomic<int> accepted{0};
    LoopbackPeer peer([&](int) { ++accepted; });
    Client("", peer.port());
    {
        LibraryDirectory directory;
        std::string record = Request("C0101");
        std::vector<char> buffer(record.begin(), record.end());
        int32_t length = static_cast<int32_t>(record.size());
        EXPECT_EQ(directory.ServerCall("L-NONE", buffer.data(), length,
                                       static_cast<int32_t>(buffer.size()), false),
                  kCallNoLibrary);
        EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(length)), record);
        ASSERT_EQ(directory.Transactions().Count(), 1u);
        const std::string &line = *directory.Transactions().GetLine(0);
        EXPECT_EQ(line.size(), 100u);
        EXPECT_EQ(line.substr(0, 5), "L-NON");
        EXPECT_EQ(line.substr(17, 13), "C0101     -11");
        EXPECT_EQ(line.substr(30), std::string(70, ' '));
        EXPECT_EQ(LastRequestText(), "C0101     GET");
    }
    EXPECT_EQ(accepted.load(), 0);

    // Encryption 2 without des_key.dat: the call fails and nothing is sent.
    DestroyServerConnection();
    Client("Encryption = 2\n", peer.port());
    {
        LibraryDirectory directory;
        std::string record = Request("C0111");
        std::vector<char> buffer(record.begin(), record.end());
        int32_t length = static_cast<int32_t>(record.size());
        EXPECT_EQ(directory.ServerCall("L-BIB", buffer.data(), length,
                                       static_cast<int32_t>(buffer.size()), false),
                  kSocketSendFailed);
        EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(length)), record);
    }
    EXPECT_EQ(accepted.load(), 0);
    // The log was saved at the end and comes back at the next start.
    LibraryDirectory next;
    ASSERT_EQ(next.Transactions().Count(), 2u);
    EXPECT_EQ(next.Transactions().GetLine(0)->substr(27, 3), "-11");
    EXPECT_EQ(next.Transactions().GetLine(1)->substr(27, 3), "-06");
}

TEST_F(ServerCall, ScriptedPeersAndTheRetryRule) {
    const std::string reply(5000, 'r');
    struct Row {
        const char *name;
        int retry;
        // What the peer does with the n-th request frame (0 first) it reads.
        std::function<void(int fd, int frame)> respond;
        bool warmUp;        // a first call served normally, so the tested one finds a kept connection
        int result;
        int frames;         // request frames the peer read for the tested call
        int32_t size;       // the caller's buffer
    };
    auto answer = [&](int fd, int) { WriteBytes(fd, ReplyFrame(reply)); };
    Row rows[] = {
        {"another version", 2, [&](int fd, int) { WriteBytes(fd, ReplyFrame(reply, "4.0   ")); },
         false, kCallNoVersion, 1, 8000},
        {"5.0 with other bytes 3 to 5", 2,
         [&](int fd, int) { WriteBytes(fd, ReplyFrame(reply, "5.0abc")); }, false, kCallReplied, 1,
         8000},
        {"close during the reply", 2,
         [&](int fd, int) {
             WriteBytes(fd, ReplyFrame(reply).substr(0, 20));
             shutdown(fd, SHUT_RDWR);
         },
         false,
         kSocketReceiveFailed, 1, 8000},
        {"kept connection closed at the request", 2,
         [&](int fd, int frame) {
             if (frame != 1) answer(fd, frame); // the tested call's first frame gets no reply
             else shutdown(fd, SHUT_RDWR);
         },
         true, kCallReplied, 2, 8000},
        {"kept connection closed at every request", 2,
         [&](int fd, int frame) {
             if (frame == 0) answer(fd, frame);
             else shutdown(fd, SHUT_RDWR);
         },
         true, kSocketReceiveFailed, 2, 8000},
        {"frame of 100,013 bytes announced", 2,
         [&](int fd, int) {
             WriteBytes(fd, "5.0   100013" + std::string(100, 'z'));
             shutdown(fd, SHUT_RDWR);
         },
         false,
         kSocketReceiveFailed, 1, 8000},
        {"reply longer than the record", 2, answer, false, kCallReplied, 1, 3000},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        std::atomic<int> frames{0};
        LoopbackPeer peer([&](int fd) {
            std::string body;
            while (ReadRequest(fd, body)) {
                int n = frames++;
                r.respond(fd, n);
            }
        });
        Client("Retry = " + std::to_string(r.retry) + "\n", peer.port());
        LibraryDirectory directory;
        if (r.warmUp) {
            std::string first = Request("C0101");
            std::vector<char> b(8000);
            std::memcpy(b.data(), first.data(), first.size());
            int32_t n = static_cast<int32_t>(first.size());
            ASSERT_EQ(directory.ServerCall("L-BIB", b.data(), n, 8000, false), kCallReplied);
        }
        int before = frames.load();
        std::string record = Request("C0102");
        // Room beyond the size the caller names shows that nothing is written past it.
        std::vector<char> buffer(std::max<size_t>(static_cast<size_t>(r.size), record.size()) + 100,
                                 '#');
        std::memcpy(buffer.data(), record.data(), record.size());
        int32_t length = static_cast<int32_t>(record.size());
        long pausesBefore = ServerConnection::PausesBegun();
        auto started = std::chrono::steady_clock::now();
        int rc = directory.ServerCall("L-BIB", buffer.data(), length, r.size, false);
        long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - started)
                                        .count());
        EXPECT_EQ(rc, r.result);
        EXPECT_EQ(frames.load() - before, r.frames);
        // One pause before each attempt after the first, and attempts are at least 300 ms
        // apart; a call sent once does not pause (counted, since a loaded machine can make a
        // call without a pause take longer than one).
        EXPECT_EQ(ServerConnection::PausesBegun() - pausesBefore, r.frames - 1);
        if (r.frames > 1) {
            EXPECT_GE(ms, 300);
        }
        if (rc == kCallReplied) {
            int32_t expected = std::min<int32_t>(5000, r.size);
            ASSERT_EQ(length, expected);
            EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(length)),
                      reply.substr(0, static_cast<size_t>(expected)));
            EXPECT_EQ(buffer[static_cast<size_t>(expected)], '#');
        } else {
            ASSERT_EQ(length, static_cast<int32_t>(record.size()));
            EXPECT_EQ(std::string(buffer.data(), record.size()), record);
        }
        const std::string &line = *directory.Transactions().GetLine(
            directory.Transactions().Count() - 1);
        char result[16];
        std::snprintf(result, sizeof result, "%c%02d", rc < 0 ? '-' : ' ', rc < 0 ? -rc : rc);
        EXPECT_EQ(line.substr(17, 13), "C0102     " + std::string(result));
        if (rc == kCallReplied) {
            EXPECT_EQ(line.substr(30, 20), "Common" + std::string(14, ' '));
        }
        DestroyServerConnection();
    }
}

// A failed send is sent again as the retry allows: the peer resets each connection once the
// client is sending on it (the pump, called before every round, arranges that), so every send
// fails. Retry 2 makes three attempts; CloseConnection "Y" and Retry 0 make one.
TEST_F(ServerCall, FailingSendIsRepeatedAsTheRetryAllows) {
    struct Row {
        const char *settings;
        int connections;
    } rows[] = {{"Retry = 2\n", 3}, {"Retry = 2\nCloseConnection = Y\n", 1}, {"Retry = 0\n", 1}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.settings);
        std::mutex mutex;
        std::condition_variable changed;
        int accepted = 0, resetOrdered = 0, resetDone = 0;
        LoopbackPeer peer([&](int fd) {
            std::unique_lock<std::mutex> lock(mutex);
            int mine = ++accepted;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return resetOrdered >= mine; });
            ResetConnection(fd);
            shutdown(fd, SHUT_RDWR);
            ++resetDone;
            changed.notify_all();
        });
        // The first pump call of a connection waits for the peer to accept it; the next one has
        // it reset, once the client is connected and sending.
        bool armed = false;
        SetSocketPump([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!armed) {
                armed = changed.wait_for(lock, std::chrono::milliseconds(200),
                                         [&] { return accepted > resetOrdered; });
                return;
            }
            int target = ++resetOrdered;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return resetDone >= target; });
            armed = false;
        });
        Client(r.settings, peer.port());
        LibraryDirectory directory;
        std::string record = Request("C0102", 99000);
        for (size_t i = 40; i < record.size(); ++i) // letters the run-length coder cannot shrink
            record[i] = static_cast<char>('a' + (i * 7919 + i / 13) % 26);
        std::vector<char> buffer(record.begin(), record.end());
        int32_t length = static_cast<int32_t>(record.size());
        EXPECT_EQ(directory.ServerCall("L-BIB", buffer.data(), length,
                                       static_cast<int32_t>(buffer.size()), false),
                  kSocketSendFailed);
        SetSocketPump(nullptr);
        {
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_EQ(accepted, r.connections);
            resetOrdered = 1000; // a peer still waiting lets go
            changed.notify_all();
        }
        EXPECT_TRUE(std::string(buffer.data(), buffer.size()) == record);
        DestroyServerConnection();
    }
}

TEST_F(ServerCall, EnvelopeCachedCallsAndTheBusyRefusal) {
    std::atomic<int> frames{0};
    std::string lastPayload;
    std::string reply = "C0101 reply";
    LoopbackPeer peer([&](int fd) {
        std::string body;
        while (ReadRequest(fd, body)) {
            ++frames;
            lastPayload = Payload(body);
            WriteBytes(fd, ReplyFrame(reply));
        }
    });
    Client("", peer.port());
    WriteText(dir.File("data/vembacom/tab/vembacom.ini"), "[Main]\n[General]\nRawLog = Y\n");
    LoginState login;
    login.program = 1;
    login.stationId = std::string(30, 's');
    login.profile = std::string(40, 'p');
    SetLoginState(login);
    LibraryDirectory directory;
    std::string record = Request("C0101");
    std::vector<char> buffer(4000);
    auto call = [&](bool cache) {
        std::memcpy(buffer.data(), record.data(), record.size());
        int32_t length = static_cast<int32_t>(record.size());
        return directory.ServerCall("L-BIB", buffer.data(), length, 4000, cache);
    };
    ASSERT_EQ(call(true), kCallReplied);
    EXPECT_EQ(frames.load(), 1);
    // The envelope: the program code and its ";" end within byte 99, as Server reads them.
    ASSERT_GE(lastPayload.size(), 100u);
    std::string envelope = lastPayload.substr(0, 100);
    size_t end = envelope.find_last_not_of(' ');
    EXPECT_EQ(envelope.substr(end - 9, 10), ";PURVEYOR;");
    EXPECT_EQ(lastPayload.substr(100), record);

    // The same request again comes from the cache: no round trip, no line in either log.
    size_t lines = directory.Transactions().Count();
    std::string traffic = ReadText(directory.RawLogPath());
    EXPECT_EQ(std::count(traffic.begin(), traffic.end(), '\n'), 2);
    ASSERT_EQ(call(true), kCallReplied);
    EXPECT_EQ(std::string(buffer.data(), reply.size()), reply);
    EXPECT_EQ(frames.load(), 1);
    EXPECT_EQ(directory.Transactions().Count(), lines);
    EXPECT_EQ(ReadText(directory.RawLogPath()), traffic);
    ASSERT_EQ(call(false), kCallReplied);
    EXPECT_EQ(frames.load(), 2);

    // A call started from the pump while one runs is refused and recorded; nothing is sent.
    int inner = 0;
    SetSocketPump([&] {
        if (inner != 0) return;
        std::vector<char> other(record.begin(), record.end());
        int32_t n = static_cast<int32_t>(other.size());
        inner = directory.ServerCall("L-BIB", other.data(), n, n, false);
    });
    ASSERT_EQ(call(false), kCallReplied);
    EXPECT_EQ(inner, kCallBusy);
    EXPECT_EQ(RecordedMessageBoxes(), "Single Thread only\n");
    EXPECT_EQ(frames.load(), 3);
    EXPECT_FALSE(TheServerConnection()->Busy());
}

TEST_F(ServerCall, CancelDuringThePauseBeforeARetryEndsTheCall) {
    std::atomic<int> frames{0};
    LoopbackPeer peer([&](int fd) {
        std::string body;
        while (ReadRequest(fd, body)) {
            if (frames++ == 0) WriteBytes(fd, ReplyFrame("ok"));
            else shutdown(fd, SHUT_RDWR);
        }
    });
    Client("Retry = 3\n", peer.port());
    LibraryDirectory directory;
    std::string record = Request("C0101");
    std::vector<char> buffer(4000);
    std::memcpy(buffer.data(), record.data(), record.size());
    int32_t length = static_cast<int32_t>(record.size());
    ASSERT_EQ(directory.ServerCall("L-BIB", buffer.data(), length, 4000, false), kCallReplied);
    // The kept connection ends at the next request; the pump cancels in the pause that follows.
    int pumps = 0;
    SetSocketPump([&] {
        if (frames.load() >= 2 && ++pumps == 2) CancelServerCall();
    });
    record = Request("C0102");
    std::memcpy(buffer.data(), record.data(), record.size());
    length = static_cast<int32_t>(record.size());
    EXPECT_EQ(directory.ServerCall("L-BIB", buffer.data(), length, 4000, false), kSocketCancelled);
    EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(length)), record);
    EXPECT_EQ(frames.load(), 2);
    EXPECT_EQ(directory.Transactions().GetLine(1)->substr(17, 13), "C0102     -22");
    EXPECT_FALSE(TheServerConnection()->Busy());
}

} // namespace
