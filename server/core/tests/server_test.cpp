// Server as a program: started from a configuration in a temporary directory on a free
// loopback port and driven by a small client that speaks the frame, envelope, compression
// and encryption of the request protocol.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "server/foundation/compress.h"
#include "server/foundation/crypt.h"
#include "server/foundation/ifc.h"
#include "server/foundation/testing/free_port.h"
#include "server/frame/svc.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *DES_KEY = "k3yFile";

// The codecs keep process-wide buffers: client threads take turns building and decoding.
std::mutex codecTurn;

// A port below the ephemeral range, reserved for this process: one bind(0) hands out could be
// taken by another test's client before Server binds it.
int freePort() { return TEST_FreePort(); }

std::string readFile(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One Server process with its own runtime directory: etc/korvella.cfg, run/ (working
// directory), out.log and err.log.
class ServerProcess {
public:
    ~ServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (!dir_.empty()) {
            std::string cmd = "rm -rf '" + dir_ + "'";
            if (std::system(cmd.c_str()) != 0) {
            }
        }
    }

    // Writes the configuration (the text may hold "@PORT@" and "@DIR@") and starts Server.
    // prepare, when given, writes into the runtime directory before Server starts.
    void start(const std::string &config,
               const std::function<void(const std::string &)> &prepare = nullptr) {
        char tmpl[] = "/tmp/kv_server_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // The demo library's tables and dictionaries beside etc/ (its configuration replaced).
        std::string copy = std::string("cp -R '") + KV_SOURCE_DIR + "/demo/.' '" + dir_ + "/'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
        mkdir((dir_ + "/etc").c_str(), 0755);
        mkdir((dir_ + "/run").c_str(), 0755);
        std::ofstream(dir_ + "/des_key.dat") << DES_KEY << "\n";
        std::ofstream(dir_ + "/empty_key.dat") << "\n";
        port_ = freePort();
        std::string text = config;
        for (auto [from, to] :
             {std::pair<std::string, std::string>{"@PORT@", std::to_string(port_)},
              {"@DIR@", dir_}}) {
            for (size_t at; (at = text.find(from)) != std::string::npos;)
                text.replace(at, from.size(), to);
        }
        std::ofstream(dir_ + "/etc/korvella.cfg") << text;
        if (prepare) prepare(dir_);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            if (chdir((dir_ + "/run").c_str()) != 0) _exit(120);
            int out = open((dir_ + "/out.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open((dir_ + "/err.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            execl(KV_SERVER_PROGRAM, "Server", static_cast<char *>(nullptr));
            _exit(121);
        }
    }

    // Exit status of the process, waiting at most ms; -1 when it is still running.
    int waitExit(int ms) {
        auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    std::string out() const { return readFile(dir_ + "/out.log"); }
    std::string err() const { return readFile(dir_ + "/err.log"); }

    // Whether the log (out or err) shows text within ms.
    bool logShows(bool errLog, const std::string &text, int ms) const {
        auto until = Clock::now() + std::chrono::milliseconds(ms);
        do {
            if ((errLog ? err() : out()).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (Clock::now() < until);
        return false;
    }

    pid_t pid() const { return pid_; }
    int port() const { return port_; }
    const std::string &dir() const { return dir_; }

private:
    std::string dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// Client connection from a loopback source address; retries while Server is starting. Its
// start opens and checks its pool, whose syncs may wait seconds while the whole suite writes
// beside it, so the wait for the listener is generous; a connection normally comes at once.
int connectFrom(const char *source, int port) {
    auto until = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < until) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in src{};
        src.sin_family = AF_INET;
        inet_pton(AF_INET, source, &src.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr *>(&src), sizeof src) != 0) {
            close(fd);
            return -1;
        }
        sockaddr_in dst{};
        dst.sin_family = AF_INET;
        dst.sin_port = htons(static_cast<uint16_t>(port));
        dst.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr *>(&dst), sizeof dst) == 0) return fd;
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// Payload of a request: a Windows client's envelope naming the application, then the header.
// The default code has no row in the dispatch table.
std::string requestPayload(const std::string &application, const char *code = "C0166",
                           const char *user = "ADMIN", const char *password = "secret",
                           const char *library = "L") {
    std::lock_guard<std::mutex> turn(codecTurn);
    std::string envelope =
        "127000000001user;station1;default;0f8fad5b-d9cb-469f-a165-70867728950e;" + application +
        ";";
    envelope.resize(100, ' ');
    MessageHeader header;
    IFC_IniHdr(&header);
    std::strcpy(header.service, code);
    std::strcpy(header.action, "CHECK");
    std::snprintf(header.library, sizeof header.library, "%s", library);
    std::strcpy(header.con_lng, "ENG");
    std::snprintf(header.user_name, sizeof header.user_name, "%s", user);
    std::snprintf(header.user_password, sizeof header.user_password, "%s", password);
    char record[IFC_HDR_LEN];
    char *cursor = record;
    int32_t written = 0;
    IFC_PutHdr(written, cursor, &header);
    return envelope + std::string(record, static_cast<size_t>(written));
}

std::string frameOf(const std::string &version, const std::string &payload, int mode) {
    std::lock_guard<std::mutex> turn(codecTurn);
    std::vector<char> packed(payload.size() + CPR_ROOM);
    int32_t n =
        CPR_Compress(payload.data(), static_cast<int32_t>(payload.size()), packed.data(), 3);
    std::vector<char> body(static_cast<size_t>(n) + 200);
    int32_t len = 0;
    ENC_Encrypt(packed.data(), n, body.data(), len, mode, DES_KEY,
                static_cast<int32_t>(body.size()));
    char head[13];
    std::snprintf(head, sizeof head, "%-6.6s%06d", version.c_str(), static_cast<int>(len));
    return std::string(head, 12) + std::string(body.data(), static_cast<size_t>(len));
}

bool sendAll(int fd, const std::string &data) {
    return send(fd, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
}

// Receives exactly n bytes within ms.
bool recvExact(int fd, char *buffer, size_t n, int ms) {
    size_t got = 0;
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (got < n) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0) return false;
        ssize_t r = recv(fd, buffer + got, n - got, 0);
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

struct Reply {
    std::string head;    // 12 bytes
    std::string payload; // decoded
    MessageHeader header;
};

bool readReply(int fd, int mode, Reply &reply, int ms = 5000) {
    char head[12];
    if (!recvExact(fd, head, 12, ms)) return false;
    reply.head.assign(head, 12);
    int len = std::atoi(std::string(head + 6, 6).c_str());
    std::vector<char> body(static_cast<size_t>(len) + 1);
    if (!recvExact(fd, body.data(), static_cast<size_t>(len), ms)) return false;
    std::lock_guard<std::mutex> turn(codecTurn);
    std::vector<char> plain(CPR_BUFSIZE + 200), payload(CPR_BUFSIZE);
    int32_t plainLen = 0;
    if (ENC_Decrypt(body.data(), len, plain.data(), plainLen, mode, DES_KEY) != 0) return false;
    int32_t n = CPR_Decompress(plain.data(), plainLen, payload.data(), 3);
    if (n < 0) return false;
    reply.payload.assign(payload.data(), static_cast<size_t>(n));
    IFC_IniHdr(&reply.header);
    int32_t unread = n > 100 ? n - 100 : 0;
    const char *cursor = payload.data() + 100;
    IFC_ClientGetHdr(unread, cursor, &reply.header);
    return true;
}

// Whether the peer closes the connection within ms (end of stream or reset).
bool closedWithin(int fd, int ms) {
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    char scrap[256];
    while (Clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            ssize_t r = recv(fd, scrap, sizeof scrap, 0);
            if (r <= 0) return true;
        }
    }
    return false;
}

// Closes a connection once Server has closed its end: what Server does when a connection
// closes (writing its request log lines) is done then. false when Server did not close it.
bool closeAfterServer(int fd) {
    bool closed = shutdown(fd, SHUT_WR) == 0 && closedWithin(fd, 30000);
    close(fd);
    return closed;
}

// The demo library's tables and dictionaries, as the runtime directory holds them.
const char *DEMO_FILES =
    "(Files)\nUserTab = ../tables/users.tab\nDataDict = ../dict/data.dd\n"
    "DataDict = ../dict/data_cat.dd\nDataDict = ../dict/data_circ.dd\n"
    "DataDict = ../dict/data_acq.dd\nApplDict = ../dict/appl.ad\nApplDict = ../dict/appl_form.ad\n"
    "JobLog = ../run/job.log\nJobSeq = ../run/job.seq\n"
    "(Messages)\nENG = ../tables/messages_eng.cfg\n(Texts)\nENG = ../tables/texts_eng.cfg\n";

// Tests whose many clients all come from the loopback address and never log in.
const char *ONE_ADDRESS = "MaxPerAddress = 1000\nLoginTime = 600\n";

// The trace lines of every request, which are off unless asked for.
const char *TRACE_ON = "(Trace)\nRequests = Y\n";

std::string baseConfig(const std::string &extra = "") {
    return std::string(DEMO_FILES) +
           "(Communication)\nPort = @PORT@\nListen = 127.0.0.1\nVersionId = 5.0\nVersionId = 5.1\n"
           "Wait = 1\n" +
           extra;
}

TEST(Server, StartupRefusesInvalidSettings) {
    struct Row {
        const char *config;
        const char *message;
    } rows[] = {
        {"(Communication)\nVersionId = 5.0\n", "Invalid configuration parameter: Port\n"},
        {"(Communication)\nPort = 0\n", "Invalid configuration parameter: Port\n"},
        {"(Communication)\nPort = @PORT@\nEncryption = 2\n", "needs the key file"},
        {"(Communication)\nPort = @PORT@\nEncryption = 2\nDESKey = @DIR@/empty_key.dat\n",
         "needs the key file"},
        {"(Communication)\nPort = @PORT@\nEncryption = 2\nDESKey = @DIR@/missing.dat\n",
         "needs the key file"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.config);
        ServerProcess server;
        server.start(row.config);
        EXPECT_EQ(server.waitExit(5000), 1);
        EXPECT_NE(server.err().find(row.message), std::string::npos) << server.err();
    }
}

TEST(Server, ServesRequestsInEachEncryptionMode) {
    struct Row {
        const char *settings;
        int clientMode;
        const char *modeName;
    } rows[] = {
        {"Encryption = 0\n", 0, "Server ["},
        {"Encryption = 1\n", 1, "ServerCRY ["},
        {"Encryption = 2\nDESKey = @DIR@/des_key.dat\n", 2, "ServerDES ["},
        {"Encryption = 5\n", 0, "Server ["}, // out of range: none
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.settings);
        ServerProcess server;
        // The mode is named in the traffic lines of the request trace.
        server.start(baseConfig(std::string(row.settings) + TRACE_ON));
        int fd = connectFrom("127.0.0.1", server.port());
        ASSERT_GE(fd, 0);
        std::string payload = requestPayload("CAT");
        ASSERT_TRUE(sendAll(fd, frameOf("5.0", payload, row.clientMode)));
        Reply reply;
        ASSERT_TRUE(readReply(fd, row.clientMode, reply));
        EXPECT_EQ(reply.head.substr(0, 6), "5.0   ");
        EXPECT_EQ(reply.payload.size(), 2355u);
        EXPECT_EQ(reply.header.error_code, 99);
        EXPECT_STREQ(reply.header.service, "C0166");
        EXPECT_TRUE(server.logShows(false, row.modeName, 30000));

        // Two frames in one send: each gets its reply (nothing after a body is thrown away).
        ASSERT_TRUE(
            sendAll(fd, frameOf("5.1", payload, row.clientMode) +
                            frameOf("5.0", requestPayload("CAT", "C0168"), row.clientMode)));
        ASSERT_TRUE(readReply(fd, row.clientMode, reply));
        EXPECT_EQ(reply.head.substr(0, 6), "5.1   ");
        ASSERT_TRUE(readReply(fd, row.clientMode, reply));
        EXPECT_STREQ(reply.header.service, "C0168");

        // A frame head that arrives in pieces is gathered.
        std::string frame = frameOf("5.0", payload, row.clientMode);
        ASSERT_TRUE(sendAll(fd, frame.substr(0, 5)));
        ASSERT_TRUE(sendAll(fd, frame.substr(5)));
        ASSERT_TRUE(readReply(fd, row.clientMode, reply));
        EXPECT_EQ(reply.header.error_code, 99);
        close(fd);
    }
}

TEST(Server, FailureTable) {
    ServerProcess server;
    server.start(baseConfig("(Ipfilter)\nAllowed = 127.0.0.1\n"));
    std::string payload = requestPayload("CAT");

    // Unsupported version: error reply with code 9, the connection stays open.
    int fd = connectFrom("127.0.0.1", server.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, frameOf("4.9", payload, 0)));
    Reply reply;
    ASSERT_TRUE(readReply(fd, 0, reply));
    EXPECT_EQ(reply.head.substr(0, 6), "4.9   ");
    EXPECT_EQ(reply.payload.size(), 2355u);
    EXPECT_EQ(reply.header.error_code, 9);
    EXPECT_NE(std::string(reply.header.error_text).find("does not support client version '4.9'"),
              std::string::npos);
    EXPECT_EQ(reply.payload.substr(0, 100), payload.substr(0, 100));
    ASSERT_TRUE(sendAll(fd, frameOf("5.0", payload, 0)));
    ASSERT_TRUE(readReply(fd, 0, reply));
    EXPECT_EQ(reply.header.error_code, 99);
    // "no_ver" passes the version check; a body that is no transfer command is a request.
    ASSERT_TRUE(sendAll(fd, frameOf("no_ver", payload, 0)));
    ASSERT_TRUE(readReply(fd, 0, reply));
    EXPECT_EQ(reply.head.substr(0, 6), "no_ver");
    EXPECT_EQ(reply.header.error_code, 99);
    // A transfer command on a connection without a passed user check is refused with its
    // status token; the connection stays.
    char token[10];
    // Transfer frames are served under "no_ver" and under a protocol version alike.
    for (const char *frame : {"no_ver000015FTP../etc/x.cfg", "5.0   000015FTP../etc/x.cfg"}) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(sendAll(fd, frame));
        ASSERT_TRUE(recvExact(fd, token, 10, 3000));
        EXPECT_EQ(std::string(token, 10), "PATH      ");
    }
    ASSERT_TRUE(sendAll(fd, frameOf("5.0", payload, 0)));
    ASSERT_TRUE(readReply(fd, 0, reply));
    close(fd);

    // A refused address gets the error reply and keeps its connection.
    fd = connectFrom("127.0.0.2", server.port());
    ASSERT_GE(fd, 0);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(sendAll(fd, frameOf("5.0", payload, 0)));
        ASSERT_TRUE(readReply(fd, 0, reply));
        EXPECT_EQ(reply.header.error_code, 9);
        EXPECT_NE(std::string(reply.header.error_text)
                      .find("Denying Access to Client Address 127.0.0.2 - rejecting"),
                  std::string::npos);
    }
    close(fd);

    struct Row {
        const char *what;
        std::string bytes; // sent on a new connection; empty: nothing
        const char *line;  // expected on standard error
    } rows[] = {
        {"length above the buffer", "5.0   999999" + std::string(100, 'x'), "Socket read error"},
        {"length not decimal", "5.0   00x012abcdefghijkl", "Socket read error"},
        {"body of 9 bytes", "5.0   000009123456789", "Received Error in Protocol"},
        {"body of 0 bytes", "5.0   000000", "Received Error in Protocol"},
        {"silence", "", "No Data on new Connection"},
        {"body cut short", "5.0   000500" + std::string(100, ' '), "Socket read error"},
        {"head cut short", "5.0   0", "Socket read error"},
        {"body not decodable", "5.0   000012abcdefghijkl", "can not decrypt message"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        fd = connectFrom("127.0.0.1", server.port());
        ASSERT_GE(fd, 0);
        if (!row.bytes.empty()) {
            ASSERT_TRUE(sendAll(fd, row.bytes));
        }
        EXPECT_TRUE(closedWithin(fd, 4000));
        close(fd);
    }
    std::string err = server.err();
    for (const Row &row : rows)
        EXPECT_NE(err.find(row.line), std::string::npos) << row.what;

    // The server is still there for the next client.
    fd = connectFrom("127.0.0.1", server.port());
    ASSERT_TRUE(sendAll(fd, frameOf("5.0", payload, 0)));
    ASSERT_TRUE(readReply(fd, 0, reply));
    close(fd);
}

// A table full of connections that logged in rejects the next one.
TEST(Server, RejectsConnectionsBeyondTheTable) {
    ServerProcess server;
    server.start(baseConfig("MaxConns = 2\n"));
    std::string payload = requestPayload("LENDER", "C0111", "SYS", "DEMO-ADMIN");
    int fds[2];
    for (int &fd : fds) {
        fd = connectFrom("127.0.0.1", server.port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(sendAll(fd, frameOf("5.0", payload, 0)));
        Reply reply;
        ASSERT_TRUE(readReply(fd, 0, reply));
    }
    int third = connectFrom("127.0.0.1", server.port());
    ASSERT_GE(third, 0);
    EXPECT_TRUE(closedWithin(third, 3000));
    EXPECT_TRUE(server.logShows(true, "Connection table full - rejecting", 30000));
    close(third);
    // The two in the table are untouched.
    for (int fd : fds) {
        ASSERT_TRUE(sendAll(fd, frameOf("5.0", payload, 0)));
        Reply reply;
        EXPECT_TRUE(readReply(fd, 0, reply));
        close(fd);
    }
}

TEST(Server, ClosesIdleConnections) {
    ServerProcess server;
    server.start(baseConfig("MaxIdle = 1\n"));
    int fd = connectFrom("127.0.0.1", server.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, frameOf("5.0", requestPayload("PURVEYOR"), 0)));
    Reply reply;
    ASSERT_TRUE(readReply(fd, 0, reply));
    // Closed at all (30 s is "never", as for an answer): how soon after the idle second is
    // the machine's load, not the rule.
    EXPECT_TRUE(closedWithin(fd, 30000));
    EXPECT_TRUE(
        server.logShows(false, "Timed out [Address=127.0.0.1 / Application=PURVEYOR]", 30000));
    close(fd);
}

// A connection whose request is still under way is not idle: a reply held back longer than
// MaxIdle (a fifth wrong password in a row, 2 s) arrives, and the idle time starts only once
// it has left, so that a request sent right after it is answered on the same connection.
TEST(Server, IdleTimeStartsWhenTheReplyHasLeft) {
    ServerProcess server;
    server.start(baseConfig("MaxIdle = 1\n"));
    Reply reply;
    for (int guess = 1; guess <= 5; ++guess) {
        SCOPED_TRACE(guess);
        int fd = connectFrom("127.0.0.6", server.port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(
            sendAll(fd, frameOf("5.0", requestPayload("CAT", "C0111", "DESK", "GUESS", ""), 0)));
        ASSERT_TRUE(readReply(fd, 0, reply, 30000)) << server.err();
        EXPECT_EQ(reply.header.error_control_id, 125);
        if (guess == 5) {
            ASSERT_TRUE(server.logShows(true, "5 in a row for the user", 30000)) << server.err();
            ASSERT_TRUE(sendAll(fd, frameOf("5.0", requestPayload("CAT"), 0)));
            EXPECT_TRUE(readReply(fd, 0, reply, 30000)) << server.out();
        }
        close(fd);
    }
}

// Idle time is not read off the date: a clock that jumps days ahead closes no connection.
TEST(Server, AClockThatJumpsAheadClosesNoConnection) {
    ServerProcess server;
    // Server starts on a day of the test's own, so that the day it reads first is known
    // whenever it reads it; the next day then replaces the clock file whole. The connection
    // passes no user check (an echo): its idle and login limits are ten minutes, far below the
    // day the clock jumps and far above what the test takes on a loaded machine (with the 30 s
    // of LoginTime's default the connection was closed for its missing login when the steps
    // below took that long).
    server.start(baseConfig("MaxIdle = 600\nLoginTime = 600\n(Test)\nClock = @DIR@/clock\n"),
                 [](const std::string &dir) { std::ofstream(dir + "/clock") << "20291231 1000\n"; });
    int fd = connectFrom("127.0.0.1", server.port());
    ASSERT_GE(fd, 0);
    Reply reply;
    // The first request reads the settings and tables, which on a loaded machine takes longer
    // than the 5 s a reply is waited for by default: both replies get the 30 s of the other
    // tests' first requests.
    ASSERT_TRUE(sendAll(fd, frameOf("5.0", requestPayload("PURVEYOR"), 0)));
    ASSERT_TRUE(readReply(fd, 0, reply, 30000));
    ASSERT_TRUE(server.logShows(false, "31.12.2029", 30000)) << server.out();
    std::ofstream(server.dir() + "/clock.new") << "20300101 1000\n";
    ASSERT_EQ(std::rename((server.dir() + "/clock.new").c_str(), (server.dir() + "/clock").c_str()), 0);
    // The new day is seen by a pass that found nothing to read, the pass that looks for idle
    // connections.
    ASSERT_TRUE(server.logShows(false, "01.01.2030 10:00:00 Good morning", 30000)) << server.out();
    EXPECT_FALSE(server.logShows(false, "Timed out", 1500)) << server.out();
    EXPECT_EQ(server.err().find("No user check passed"), std::string::npos) << server.err();
    ASSERT_TRUE(sendAll(fd, frameOf("5.0", requestPayload("PURVEYOR"), 0)));
    EXPECT_TRUE(readReply(fd, 0, reply, 30000)) << server.out();
    close(fd);
}

// A connection without a passed user check is closed LoginTime seconds after it came, echoes
// and refused logins notwithstanding; one that passed stays.
TEST(Server, ConnectionsWithoutAUserCheckAreClosed) {
    ServerProcess server;
    server.start(baseConfig("LoginTime = 4\n"));
    // The first request reads the settings and tables, which on a loaded machine may take
    // longer than LoginTime: it is served before the two connections are timed.
    int first = connectFrom("127.0.0.1", server.port());
    ASSERT_GE(first, 0);
    Reply warm;
    ASSERT_TRUE(sendAll(first, frameOf("5.0", requestPayload("UTIL"), 0)));
    ASSERT_TRUE(readReply(first, 0, warm, 30000));
    close(first);
    int anonymous = connectFrom("127.0.0.1", server.port());
    int user = connectFrom("127.0.0.1", server.port());
    ASSERT_GE(anonymous, 0);
    ASSERT_GE(user, 0);
    // Both send at once: a connection that sent nothing while the other's login is checked
    // would be closed for its silence instead.
    ASSERT_TRUE(sendAll(user, frameOf("5.0", requestPayload("UTIL", "C0111", "SYS", "DEMO-ADMIN"), 0)));
    Reply echo;
    ASSERT_TRUE(sendAll(anonymous, frameOf("5.0", requestPayload("UTIL"), 0)));
    ASSERT_TRUE(readReply(anonymous, 0, echo, 20000));
    Reply login;
    ASSERT_TRUE(readReply(user, 0, login, 20000));
    EXPECT_EQ(login.header.error_code, 0) << login.header.error_text;
    // An echo of an unknown code and a refused login keep nothing open.
    Reply refused;
    if (sendAll(anonymous, frameOf("5.0", requestPayload("UTIL", "C0111", "SYS", "WRONG"), 0)))
        readReply(anonymous, 0, refused, 20000);
    EXPECT_TRUE(closedWithin(anonymous, 10000));
    EXPECT_TRUE(server.logShows(true, "No user check passed within 4 s", 30000)) << server.err();
    ASSERT_TRUE(sendAll(user, frameOf("5.0", requestPayload("UTIL", "C0111", "SYS", "DEMO-ADMIN"), 0)));
    EXPECT_TRUE(readReply(user, 0, login, 20000)) << "the connection that logged in stays";
    close(anonymous);
    close(user);
}

// One address holds at most MaxPerAddress slots; another address is still served.
TEST(Server, OneAddressHoldsAtMostItsSlots) {
    ServerProcess server;
    server.start(baseConfig("MaxPerAddress = 2\n"));
    std::vector<int> held;
    for (int i = 0; i < 2; ++i) {
        int fd = connectFrom("127.0.0.1", server.port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(sendAll(fd, frameOf("5.0", requestPayload("UTIL"), 0)));
        Reply reply;
        ASSERT_TRUE(readReply(fd, 0, reply));
        held.push_back(fd);
    }
    int third = connectFrom("127.0.0.1", server.port());
    ASSERT_GE(third, 0);
    EXPECT_TRUE(closedWithin(third, 3000));
    EXPECT_TRUE(server.logShows(true, "Address 127.0.0.1 holds 2 connections already", 30000));
    int elsewhere = connectFrom("127.0.0.2", server.port());
    ASSERT_GE(elsewhere, 0);
    ASSERT_TRUE(sendAll(elsewhere, frameOf("5.0", requestPayload("UTIL"), 0)));
    Reply served;
    EXPECT_TRUE(readReply(elsewhere, 0, served)) << "another address";
    for (int fd : held) {
        ASSERT_TRUE(sendAll(fd, frameOf("5.0", requestPayload("UTIL"), 0)));
        Reply reply;
        EXPECT_TRUE(readReply(fd, 0, reply)) << "the slots held are untouched";
        close(fd);
    }
    close(third);
    close(elsewhere);
}

TEST(Server, TerminationSignalShutsDownAfterTheRequestsServed) {
    ServerProcess server;
    server.start(baseConfig("Wait = 5\n" + std::string(TRACE_ON)));
    int fd = connectFrom("127.0.0.1", server.port());
    ASSERT_GE(fd, 0);
    std::string frame = frameOf("5.0", requestPayload("CAT"), 0);
    Reply reply;
    ASSERT_TRUE(sendAll(fd, frame));
    ASSERT_TRUE(readReply(fd, 0, reply));
    // Half the next frame: no request yet, the signal ends the server and its connections.
    ASSERT_TRUE(sendAll(fd, frame.substr(0, frame.size() / 2)));
    kill(server.pid(), SIGTERM);
    EXPECT_EQ(server.waitExit(5000), 0);
    std::string out = server.out();
    size_t signal = out.find("Signal 15 received...");
    ASSERT_NE(signal, std::string::npos) << out;
    EXPECT_GT(signal, out.rfind("Wrote")); // the request served before is finished
    EXPECT_NE(out.find("Closed Connection", signal), std::string::npos);
    EXPECT_TRUE(closedWithin(fd, 1000));
    close(fd);
}

// The lines every request writes on standard output with the request trace on: the traffic
// lines with their running totals and, for a header-only reply, the display of its header,
// each in its fixed form.
TEST(Server, TrafficLinesAndTheHeaderDisplayKeepTheirForm) {
    ServerProcess server;
    server.start(baseConfig("Wait = 5\n" + std::string(TRACE_ON)));
    int fd = connectFrom("127.0.0.1", server.port());
    ASSERT_GE(fd, 0);
    std::string frame = frameOf("5.0", requestPayload("CAT"), 0);
    for (int i = 0; i < 2; ++i) {
        Reply reply;
        ASSERT_TRUE(sendAll(fd, frame));
        ASSERT_TRUE(readReply(fd, 0, reply));
    }
    close(fd);
    kill(server.pid(), SIGTERM);
    ASSERT_EQ(server.waitExit(5000), 0);
    std::string out = server.out();

    const std::regex traffic("\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d Server \\[1\\] "
                             "(Read|Wrote) (\\d+) \\((\\d+)\\) Bytes, Total (\\d+) Bytes \\((\\d+)\\)\n");
    std::vector<std::smatch> lines;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), traffic);
         it != std::sregex_iterator(); ++it)
        lines.push_back(*it);
    ASSERT_EQ(lines.size(), 4u) << out;
    const char *order[] = {"Read", "Wrote", "Read", "Wrote"};
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].str());
        EXPECT_EQ(lines[i][1], order[i]);
        EXPECT_EQ(lines[i][3], "2355"); // the payload expanded, request and reply alike
        long raw = std::stol(lines[i][2]), expanded = std::stol(lines[i][3]);
        long times = i < 2 ? 1 : 2; // the totals of the connection so far
        EXPECT_EQ(std::stol(lines[i][4]), raw * times);
        EXPECT_EQ(std::stol(lines[i][5]), expanded * times);
    }

    const std::regex display("\nservice \\.{12}C0166\naction \\.{13}CHECK\nlibrary \\.{12}L\n"
                             "con_lng \\.{12}ENG\nuser_name \\.{10}ADMIN\n"
                             "user_password \\.{6}\\*{10}\nerror_code \\.{9}99\n"
                             "error_control_id \\.{3}0099\nerror_alpha \\.{8}L\n"
                             "error_text \\.{9}[^\n]+\nmessage_text \\.{7}\n");
    auto shown = std::distance(std::sregex_iterator(out.begin(), out.end(), display),
                               std::sregex_iterator());
    EXPECT_EQ(shown, 2) << out;
    EXPECT_EQ(out.find("secret"), std::string::npos); // never the password
}

// With the default settings what Server writes on standard output stays bounded however many
// requests it serves: no trace of each request, and the connection lines stop at their bound
// with one line that says so. 10^4 connections of 10 requests each.
TEST(Server, StandardOutputStaysBoundedOverManyRequests) {
    ServerProcess server;
    server.start(baseConfig(ONE_ADDRESS));
    const std::string frame = frameOf("5.0", requestPayload("CAT"), 0);
    for (int c = 0; c < 10000; ++c) {
        int fd = connectFrom("127.0.0.1", server.port());
        ASSERT_GE(fd, 0);
        for (int r = 0; r < 10; ++r) {
            Reply reply;
            ASSERT_TRUE(sendAll(fd, frame));
            ASSERT_TRUE(readReply(fd, 0, reply)) << "connection " << c << ", request " << r;
        }
        close(fd);
    }
    kill(server.pid(), SIGTERM);
    ASSERT_EQ(server.waitExit(30000), 0);
    std::string out = server.out();
    EXPECT_LT(out.size(), 1024u * 1024u);
    EXPECT_EQ(out.find("SERVICE    :"), std::string::npos);
    EXPECT_EQ(out.find("Bytes, Total"), std::string::npos);
    EXPECT_NE(out.find("[Trace] MaxSize reached"), std::string::npos);
    EXPECT_NE(out.find("Signal 15 received..."), std::string::npos); // notices still come
}

// What Server writes stays readable: a refusal whose message number has three digits keeps
// its number whole (error_control_id) and an error_code that no other message has, with no
// line about a cut field; the echo of a malformed code ends its line; a flood of rejected
// connections writes SVC_KIND_LINES lines and then one line that counts the rest.
TEST(Server, RefusalNumbersFitAndEveryLineEndsAndFloodsAreCounted) {
    ServerProcess server;
    server.start(baseConfig("MaxPerAddress = 1\nLoginTime = 600\n"));
    int fd = connectFrom("127.0.0.1", server.port());
    ASSERT_GE(fd, 0);
    Reply reply;
    ASSERT_TRUE(sendAll(fd, frameOf("5.0", requestPayload("LENDER", "C0111", "NOBODY", "x"), 0)));
    ASSERT_TRUE(readReply(fd, 0, reply));
    EXPECT_EQ(reply.header.error_code, IFC_ERROR_CODE_LONG) << reply.header.error_text;
    // An unknown user is answered as a wrong password (125), naming no user that exists.
    EXPECT_EQ(reply.header.error_control_id, 125) << reply.header.error_text;
    EXPECT_STREQ(reply.header.error_text, "Wrong password");
    ASSERT_TRUE(sendAll(fd, frameOf("5.0", requestPayload("CAT", "C01A1"), 0)));
    ASSERT_TRUE(readReply(fd, 0, reply));
    EXPECT_STREQ(reply.header.service, "C01A1"); // echoed
    for (int i = 0; i < 40; ++i) {
        int extra = connectFrom("127.0.0.1", server.port());
        ASSERT_GE(extra, 0);
        EXPECT_TRUE(closedWithin(extra, 3000)) << i;
        close(extra);
    }
    close(fd);
    kill(server.pid(), SIGTERM);
    ASSERT_EQ(server.waitExit(30000), 0);
    std::string out = server.out(), err = server.err();
    EXPECT_EQ(out.find("IFC: number"), std::string::npos) << out;
    EXPECT_NE(out.find("Unknown service format: C01A1\n"), std::string::npos) << out;
    size_t rejected = 0;
    for (size_t at = err.find("holds 1 connections already"); at != std::string::npos;
         at = err.find("holds 1 connections already", at + 1))
        ++rejected;
    EXPECT_EQ(rejected, static_cast<size_t>(SVC_KIND_LINES) + 1) << err; // the count line too
    EXPECT_NE(err.find("30 more lines of this kind in 60 s, the last: "), std::string::npos) << err;
}

// SIGHUP after an outside rotation moved the request log away: the lines of the next request
// go to a new log of the configured name, made 0600; Server goes on.
TEST(Server, HangUpSignalReopensTheRequestLog) {
    ServerProcess server;
    server.start(baseConfig("Logfile = @DIR@/request.log\n"));
    int fd = connectFrom("127.0.0.1", server.port());
    ASSERT_GE(fd, 0);
    Reply reply;
    ASSERT_TRUE(sendAll(fd, frameOf("5.0", requestPayload("CAT", "C0166"), 0)));
    ASSERT_TRUE(readReply(fd, 0, reply));
    const std::string log = server.dir() + "/request.log";
    ASSERT_EQ(std::rename(log.c_str(), (log + ".1").c_str()), 0);
    ASSERT_EQ(kill(server.pid(), SIGHUP), 0);
    // The signal may reach another thread of the process first: its line says it was taken.
    ASSERT_TRUE(server.logShows(false, "SIGHUP: request log closed", 30000)) << server.out();
    ASSERT_TRUE(sendAll(fd, frameOf("5.0", requestPayload("CAT", "C0168"), 0)));
    ASSERT_TRUE(readReply(fd, 0, reply));
    EXPECT_STREQ(reply.header.service, "C0168");
    // A connection's log lines are written before Server closes it.
    ASSERT_TRUE(closeAfterServer(fd));
    std::string moved = readFile(log + ".1"), fresh = readFile(log);
    EXPECT_EQ(std::count(moved.begin(), moved.end(), '\n'), 2);
    EXPECT_NE(moved.find("C0166"), std::string::npos);
    EXPECT_EQ(std::count(fresh.begin(), fresh.end(), '\n'), 2);
    EXPECT_NE(fresh.find("C0168"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Server, UnencryptedOnlyForItsOwnSection) {
    ServerProcess server;
    server.start(baseConfig("Encryption = 1\n"
                            "(Ipfilter)\nAllowed = 127.0.0.\\*\n"
                            "(IpfilterUNENCRYPTED)\nAllowed = 127.0.0.3\n"));
    std::string payload = requestPayload("CAT");
    struct Row {
        const char *source;
        int mode;
    } rows[] = {{"127.0.0.3", 0}, {"127.0.0.1", 1}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.source);
        int fd = connectFrom(row.source, server.port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(sendAll(fd, frameOf("5.0", payload, row.mode)));
        Reply reply;
        ASSERT_TRUE(readReply(fd, row.mode, reply));
        EXPECT_EQ(reply.header.error_code, 99);
        close(fd);
    }
    // A general permission does not let a client talk in the clear.
    int fd = connectFrom("127.0.0.1", server.port());
    ASSERT_TRUE(sendAll(fd, frameOf("5.0", payload, 0)));
    EXPECT_TRUE(closedWithin(fd, 3000));
    close(fd);
}

// The dispatch rows over the wire, against the demo library's users (SYS / DEMO-ADMIN with
// every permission, DESK / DEMO-DESK with search, circulation and jobs).
TEST(Server, DispatchRowsAnswerThroughTheRequestService) {
    ServerProcess server;
    server.start(baseConfig("Logfile = @DIR@/request.log\nInfo = @DIR@/services.txt\n"));
    std::ofstream(server.dir() + "/services.txt") << "0104 Login information\n0111 Login\n";
    struct Row {
        const char *application;
        const char *code;
        const char *user;
        const char *password;
        int error; // message number; the wire's two-digit error code holds its first digits
        const char *text;
        const char *group; // reply envelope bytes 30-49
    } rows[] = {
        {"CAT", "C0166", "SYS", "DEMO-ADMIN", 99, "Unknown request code", "Common"},
        {"CAT", "C0111", "SYS", "WRONG", 125, "Wrong password", "Common"},
        {"CAT", "C0111", "NOBODY", "X", 125, "Wrong password", "Common"}, // the same answer
        {"PURVEYOR", "C0104", "DESK", "DEMO-DESK", 129, "Permission denied", "Common"},
        {"UTIL", "C0321", "SYS", "DEMO-ADMIN", 99, nullptr, "Serials"},
        {"LENDER", "C1306", "DESK", "DEMO-DESK", 99, nullptr, "SIP2 Server"},
        {"CAT", "C0201", "DESK", "DEMO-DESK", 129, nullptr, "Catalog"},
        {"NOSUCH", "C0104", "SYS", "DEMO-ADMIN", 150, "The requesting application is not known",
         "Common"},
        {"CAT", "C1203", "DESK", "DEMO-DESK", 99, nullptr, "Task Manager"},
        {"CAT", "C1101", "SYS", "DEMO-ADMIN", 99, nullptr, ""},
    };
    int fd = connectFrom("127.0.0.1", server.port());
    ASSERT_GE(fd, 0);
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.application) + " " + r.code + " " + r.user);
        ASSERT_TRUE(sendAll(
            fd, frameOf("5.0", requestPayload(r.application, r.code, r.user, r.password, ""), 0)));
        Reply reply;
        ASSERT_TRUE(readReply(fd, 0, reply, 30000)); // password checks are slow by design
        EXPECT_EQ(reply.payload.size(), 2355u);      // the header alone
        // A number of three digits does not fit error_code: it is in error_control_id whole.
        EXPECT_EQ(reply.header.error_code, r.error <= 99 ? r.error : IFC_ERROR_CODE_LONG);
        EXPECT_EQ(reply.header.error_control_id, r.error);
        EXPECT_STREQ(reply.header.error_alpha, "L");
        if (r.text != nullptr) {
            EXPECT_STREQ(reply.header.error_text, r.text);
        }
        std::string group = r.group;
        group.resize(20, ' ');
        EXPECT_EQ(reply.payload.substr(30, 20), group);
        EXPECT_EQ(reply.payload.substr(0, 30), std::string(30, ' '));
        std::string description = std::strcmp(r.code, "C0104") == 0   ? " Login information"
                                  : std::strcmp(r.code, "C0111") == 0 ? " Login"
                                                                      : "";
        description.resize(50, ' ');
        EXPECT_EQ(reply.payload.substr(50, 50), description);
    }
    // C1205 (print files of a target, polled by the print spooler) is answered by its handler.
    {
        ASSERT_TRUE(sendAll(
            fd, frameOf("5.0", requestPayload("CAT", "C1205", "DESK", "DEMO-DESK", ""), 0)));
        Reply listed;
        ASSERT_TRUE(readReply(fd, 0, listed, 30000));
        EXPECT_EQ(listed.header.error_code, 0);
        EXPECT_GT(listed.payload.size(), 2355u);
    }
    // A malformed request code comes back as it was sent.
    std::string malformed = requestPayload("CAT", "C01X1", "SYS", "DEMO-ADMIN", "");
    ASSERT_TRUE(sendAll(fd, frameOf("5.0", malformed, 0)));
    Reply reply;
    ASSERT_TRUE(readReply(fd, 0, reply));
    EXPECT_EQ(reply.payload, malformed);
    // A connection's log lines are written before Server closes it.
    ASSERT_TRUE(closeAfterServer(fd));

    // The request log: an IN and an OUT line per logged request, passwords masked, nothing
    // for C1205.
    std::string log = readFile(server.dir() + "/request.log");
    size_t lines = 0, ins = 0;
    for (size_t p = 0; (p = log.find('\n', p)) != std::string::npos; ++p)
        ++lines;
    for (size_t p = 0; (p = log.find("\nIN ", p)) != std::string::npos; ++p)
        ++ins;
    if (log.rfind("IN ", 0) == 0) ++ins;
    EXPECT_EQ(lines, 2u * std::size(rows) + 1); // the malformed code: its IN line only
    EXPECT_EQ(ins, std::size(rows) + 1);
    EXPECT_EQ(log.find("DEMO-ADMIN"), std::string::npos);
    EXPECT_EQ(log.find("DEMO-DESK"), std::string::npos);
    EXPECT_EQ(log.find("WRONG"), std::string::npos);
    EXPECT_EQ(log.find("C1205"), std::string::npos);
    EXPECT_NE(log.find("127.0.0.1"), std::string::npos);
}

// ---- No client stalls another ----

// One round trip of the well-behaved client; true when its reply came within ms.
bool answeredWithin(int fd, int ms) {
    if (!sendAll(fd, frameOf("5.0", requestPayload("CAT"), 0))) return false;
    Reply reply;
    return readReply(fd, 0, reply, ms) && reply.header.error_code == 99;
}

// One round trip of the well-behaved client, however long the machine takes (up to the time
// that means no answer).
bool goodAnswered(int fd) {
    return answeredWithin(fd, 30000);
}

// Whether the peer has sent something (or closed) by now, without waiting.
bool readableNow(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// A request that Server echoes unchanged (its code is malformed), of about size bytes that do
// not compress.
std::string largeEchoFrame(size_t size) {
    std::string payload = requestPayload("CAT", "C01X1");
    uint32_t x = 12345;
    while (payload.size() < size) {
        x = x * 1103515245u + 12345u;
        char c = static_cast<char>('A' + (x >> 16) % 26);
        payload.push_back(c);
    }
    return frameOf("5.0", payload, 0);
}

// A client that stalls its connection (a frame never ended, silence, a held reply, a reply
// never read) holds up no other: the well-behaved client is answered while the stalled
// connection still waits for its end (Wait, the first-byte time, the hold), whatever the
// machine's load. A loop that waited for the stalled one would answer only after its end.
TEST(Server, NoClientStallsAnother) {
    ServerProcess server;
    // Wait = 2: a frame or reply stalls its connection for two seconds before it is closed.
    std::string config = baseConfig("MaxConns = 60\n" + std::string(ONE_ADDRESS));
    config.replace(config.find("Wait = 1\n"), 9, "Wait = 2\n");
    server.start(config);
    const std::string frame = frameOf("5.0", requestPayload("CAT"), 0);
    const std::string login = frameOf("5.0", requestPayload("CAT", "C0111", "SYS", "WRONG"), 0);
    struct Row {
        const char *what;
        bool closed; // the bad connection ends after Wait; else it gets a held reply
    } rows[] = {
        {"half a head", true},
        {"a head and half a body", true},
        {"a byte every 200 ms", true},
        {"40 silent connections", true},
        {"a held failed-login reply", false},
        {"a large reply never read", true},
    };
    int good = connectFrom("127.0.0.2", server.port());
    ASSERT_GE(good, 0);
    ASSERT_TRUE(goodAnswered(good));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        std::string what = row.what;
        std::vector<int> bad;
        bad.push_back(connectFrom("127.0.0.1", server.port()));
        ASSERT_GE(bad[0], 0);
        if (what == "half a head") {
            ASSERT_TRUE(sendAll(bad[0], frame.substr(0, 6)));
        } else if (what == "a head and half a body") {
            ASSERT_TRUE(sendAll(bad[0], frame.substr(0, 12 + (frame.size() - 12) / 2)));
        } else if (what == "a byte every 200 ms") {
            // Each byte is followed by a round trip of the good client; the 200 ms between
            // bytes are waited for on the bad connection, which Server closes after Wait.
            bool closed = false;
            int whileOpen = 0; // round trips answered while the frame was still coming
            for (size_t i = 0; i < frame.size() && !closed; ++i) {
                ASSERT_TRUE(sendAll(bad[0], frame.substr(i, 1)));
                EXPECT_TRUE(goodAnswered(good)) << "byte " << i;
                if (!readableNow(bad[0])) ++whileOpen;
                closed = closedWithin(bad[0], 200);
            }
            EXPECT_TRUE(closed);
            EXPECT_GT(whileOpen, 0);
        } else if (what == "40 silent connections") {
            for (int i = 1; i < 40; ++i) {
                bad.push_back(connectFrom("127.0.0.1", server.port()));
                ASSERT_GE(bad.back(), 0);
            }
        } else if (what == "a held failed-login reply") {
            // The first failure is answered at once, the second 250 ms late, the third 500 ms
            // late. The good client asks once the third one is held (its password check, a
            // slow hash by design, is over by then).
            Reply reply;
            for (int i = 0; i < 2; ++i) {
                ASSERT_TRUE(sendAll(bad[0], login));
                ASSERT_TRUE(readReply(bad[0], 0, reply, 30000));
            }
            ASSERT_TRUE(sendAll(bad[0], login));
            ASSERT_TRUE(server.logShows(true, "3 for the address, 3 for the user - paused 500 ms", 30000));
        } else if (what == "a large reply never read") {
            int small = 4096;
            close(bad[0]);
            bad[0] = socket(AF_INET, SOCK_STREAM, 0);
            setsockopt(bad[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            sockaddr_in dst{};
            dst.sin_family = AF_INET;
            dst.sin_port = htons(static_cast<uint16_t>(server.port()));
            dst.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ASSERT_EQ(connect(bad[0], reinterpret_cast<sockaddr *>(&dst), sizeof dst), 0);
            // Requests whose echoes fill what the kernel buffers hold, sent until the
            // connection takes no more for 500 ms: Server has
            // stopped reading behind its untaken replies (and is idle for the good client).
            const std::string echo = largeEchoFrame(190000);
            size_t offered = 0;
            const size_t most = 80 * echo.size();
            while (offered < most) {
                pollfd p{bad[0], POLLOUT, 0};
                if (poll(&p, 1, 500) <= 0) break;
                size_t at = offered % echo.size();
                ssize_t n =
                    send(bad[0], echo.data() + at, echo.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n <= 0) break;
                offered += static_cast<size_t>(n);
            }
            ASSERT_LT(offered, most);
        }
        EXPECT_TRUE(goodAnswered(good));
        // Answered while the bad connection still stalls: not yet closed, its reply still
        // held, its untaken reply not yet given up.
        if (what == "a large reply never read")
            EXPECT_EQ(server.err().find("Socket write error"), std::string::npos);
        else if (what != "a byte every 200 ms")
            for (int fd : bad)
                EXPECT_FALSE(readableNow(fd));
        if (what == "a large reply never read") {
            // Reading would be progress: the client reads only once Server has given up.
            EXPECT_TRUE(server.logShows(true, "Socket write error: ( errno=110 )", 30000));
        }
        if (row.closed) {
            for (int fd : bad)
                EXPECT_TRUE(closedWithin(fd, 4000));
        } else {
            Reply reply;
            ASSERT_TRUE(readReply(bad[0], 0, reply, 30000));
            EXPECT_EQ(reply.header.error_control_id, 125);
        }
        for (int fd : bad)
            close(fd);
        EXPECT_TRUE(goodAnswered(good)); // and the server goes on
    }
    close(good);
    std::string err = server.err();
    EXPECT_NE(err.find("Socket read error: ( errno=110 )"), std::string::npos) << err;
    EXPECT_NE(err.find("No Data on new Connection"), std::string::npos);
    EXPECT_NE(err.find("Socket write error: ( errno=110 )"), std::string::npos);
    EXPECT_NE(err.find("2 for the address, 2 for the user - paused 250 ms"), std::string::npos);
    EXPECT_EQ(err.find("4 for the address"), std::string::npos);
}

// Connections that passed no user check hold at most half the table, and a login always finds
// a slot: five addresses with ten such connections each leave room, the oldest of them closed
// for the newer ones, and a login from another address is served.
TEST(Server, UncheckedConnectionsLeaveASlotForALogin) {
    ServerProcess server;
    server.start(baseConfig("MaxConns = 50\n"));
    const std::string echo = frameOf("5.0", requestPayload("UTIL"), 0);
    std::vector<int> held;
    for (int a = 1; a <= 5; ++a)
        for (int i = 0; i < 10; ++i) {
            int fd = connectFrom(("127.0.1." + std::to_string(a)).c_str(), server.port());
            ASSERT_GE(fd, 0);
            ASSERT_TRUE(sendAll(fd, echo));
            Reply reply;
            ASSERT_TRUE(readReply(fd, 0, reply, 10000)) << a << " " << i;
            held.push_back(fd);
        }
    int login = connectFrom("127.0.2.1", server.port());
    ASSERT_GE(login, 0);
    ASSERT_TRUE(sendAll(login, frameOf("5.0", requestPayload("LENDER", "C0111", "SYS", "DEMO-ADMIN"), 0)));
    Reply reply;
    ASSERT_TRUE(readReply(login, 0, reply, 30000)) << server.err();
    EXPECT_EQ(reply.header.error_code, 0) << reply.header.error_text;
    int closed = 0;
    for (int fd : held) {
        if (closedWithin(fd, 1)) ++closed;
        close(fd);
    }
    // At most 25 unchecked ones stay: 25 of the 50 went, and one more for the login.
    EXPECT_EQ(closed, 26);
    EXPECT_TRUE(server.logShows(true, "No user check passed [Address=127.0.1.1] - closed for a new connection", 10000));
    close(login);
}

// A front end's connections count by its marked user, not by its address: DESK (marked) holds
// more connections from 127.0.0.1 than MaxPerAddress lets an address hold. Its host may still
// open a connection past the limit, but one that logs in as anybody else is refused and
// closed; an address that is no front end's host is refused at the accept as before.
TEST(Server, AFrontEndsConnectionsCountByItsMarkedUser) {
    ServerProcess server;
    server.start(baseConfig("MaxPerAddress = 2\nLoginTime = 600\n"));
    auto login = [&](int fd, const char *user, const char *password) {
        Reply reply;
        EXPECT_TRUE(sendAll(fd, frameOf("5.0", requestPayload("LENDER", "C0111", user, password, ""), 0)));
        EXPECT_TRUE(readReply(fd, 0, reply, 30000));
        return reply;
    };
    std::vector<int> held;
    for (int i = 0; i < 4; ++i) {
        int fd = connectFrom("127.0.0.1", server.port());
        ASSERT_GE(fd, 0);
        Reply reply = login(fd, "DESK", "DEMO-DESK");
        EXPECT_EQ(reply.header.error_code, 0) << i << " " << reply.header.error_text;
        held.push_back(fd);
    }
    for (const char *address : {"127.0.0.1", "127.0.0.2"})
        for (int i = 0; i < 2; ++i) {
            int fd = connectFrom(address, server.port());
            ASSERT_GE(fd, 0);
            ASSERT_TRUE(sendAll(fd, frameOf("5.0", requestPayload("UTIL"), 0)));
            Reply reply;
            ASSERT_TRUE(readReply(fd, 0, reply)) << address << " " << i;
            held.push_back(fd);
        }
    int past = connectFrom("127.0.0.1", server.port());
    ASSERT_GE(past, 0);
    Reply refused = login(past, "ACQ", "DEMO-ACQ");
    EXPECT_NE(refused.header.error_code, 0);
    EXPECT_STREQ(refused.header.error_text, "This address holds its connections already");
    EXPECT_TRUE(closedWithin(past, 3000));
    EXPECT_TRUE(server.logShows(true, "Address 127.0.0.1 holds its connections already, 'ACQ' is no front end - closed", 30000));
    int frontEnd = connectFrom("127.0.0.1", server.port());
    ASSERT_GE(frontEnd, 0);
    EXPECT_EQ(login(frontEnd, "DESK", "DEMO-DESK").header.error_code, 0);
    int other = connectFrom("127.0.0.2", server.port());
    ASSERT_GE(other, 0);
    EXPECT_TRUE(closedWithin(other, 3000));
    EXPECT_TRUE(server.logShows(true, "Address 127.0.0.2 holds 2 connections already", 30000));
    for (int fd : held)
        close(fd);
    for (int fd : {past, frontEnd, other})
        close(fd);
}

// A front end's first calls after a start come together, before any of them passed the check
// that makes its host known: a connection past the address's limit waits for that check (on a
// connection already in) and is then served as a front end's; one from an address where no
// front end logs in is still rejected, after its short wait.
TEST(Server, AFrontEndsFirstCallsPastTheLimitWaitForItsFirstCheck) {
    ServerProcess server;
    server.start(baseConfig("MaxPerAddress = 2\nLoginTime = 600\n"));
    auto login = [&](int fd) {
        Reply reply;
        EXPECT_TRUE(sendAll(fd, frameOf("5.0", requestPayload("LENDER", "C0111", "DESK", "DEMO-DESK", ""), 0)));
        EXPECT_TRUE(readReply(fd, 0, reply, 30000));
        return reply;
    };
    // Two connections in, a third past the limit, before any check.
    int first = connectFrom("127.0.0.3", server.port());
    int second = connectFrom("127.0.0.3", server.port());
    int third = connectFrom("127.0.0.3", server.port());
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_GE(third, 0);
    ASSERT_TRUE(sendAll(third, frameOf("5.0", requestPayload("LENDER", "C0111", "DESK", "DEMO-DESK", ""), 0)));
    EXPECT_EQ(login(first).header.error_code, 0);
    Reply late;
    ASSERT_TRUE(readReply(third, 0, late, 30000)) << "the third connection was rejected";
    EXPECT_EQ(late.header.error_code, 0) << late.header.error_text;
    EXPECT_EQ(login(second).header.error_code, 0);
    // No front end at 127.0.0.4: its third connection waits, then goes as over the limit.
    std::vector<int> plain;
    for (int i = 0; i < 2; ++i) {
        int fd = connectFrom("127.0.0.4", server.port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(sendAll(fd, frameOf("5.0", requestPayload("UTIL"), 0)));
        Reply reply;
        ASSERT_TRUE(readReply(fd, 0, reply));
        plain.push_back(fd);
    }
    int over = connectFrom("127.0.0.4", server.port());
    ASSERT_GE(over, 0);
    EXPECT_TRUE(closedWithin(over, 5000));
    EXPECT_TRUE(server.logShows(true, "Address 127.0.0.4 holds 2 connections already - rejecting", 30000));
    for (int fd : plain)
        close(fd);
    for (int fd : {first, second, third, over})
        close(fd);
}

// Clients that connect at once are all answered, past the half of the table that connections
// without a user check may hold (two of four): a connection is not closed for a newer one
// while its request waits unread in its socket (Server is stopped while the clients connect
// and send, so that it accepts all three in one pass), nor while it is new and the table has
// room (the clients send once Server has accepted all three). The idle one goes instead.
TEST(Server, ConnectionsThatComeTogetherAreAllAnswered) {
    for (bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "sent while Server was stopped" : "silent until all were accepted");
        ServerProcess server;
        server.start(baseConfig("MaxConns = 4\n" + std::string(TRACE_ON)));
        const std::string echo = frameOf("5.0", requestPayload("UTIL"), 0);
        int idle = connectFrom("127.0.0.1", server.port());
        ASSERT_GE(idle, 0);
        Reply reply;
        ASSERT_TRUE(sendAll(idle, echo));
        ASSERT_TRUE(readReply(idle, 0, reply, 10000));
        if (stopped) ASSERT_EQ(kill(server.pid(), SIGSTOP), 0);
        int fds[3];
        for (int &fd : fds) {
            fd = connectFrom("127.0.0.1", server.port());
            ASSERT_GE(fd, 0);
            if (stopped) ASSERT_TRUE(sendAll(fd, echo));
        }
        if (stopped) {
            ASSERT_EQ(kill(server.pid(), SIGCONT), 0);
        } else {
            sockaddr_in last{};
            socklen_t size = sizeof last;
            ASSERT_EQ(getsockname(fds[2], reinterpret_cast<sockaddr *>(&last), &size), 0);
            const std::string accepted =
                "Initialized from Address 127.0.0.1:" + std::to_string(ntohs(last.sin_port));
            ASSERT_TRUE(server.logShows(false, accepted, 10000)) << server.out();
            for (int fd : fds)
                ASSERT_TRUE(sendAll(fd, echo));
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(readReply(fds[k], 0, reply, 10000)) << "connection " << k;
            close(fds[k]);
        }
        EXPECT_TRUE(closedWithin(idle, 10000));
        close(idle);
    }
}

// One wrong password from an address of its own; its reply's header, false when none came.
bool guessFrom(const std::string &address, int port, const std::string &user, Reply &reply) {
    int fd = connectFrom(address.c_str(), port);
    if (fd < 0) return false;
    bool ok = sendAll(fd, frameOf("5.0", requestPayload("CAT", "C0111", user.c_str(), "WRONG"), 0)) &&
              readReply(fd, 0, reply, 30000);
    close(fd);
    return ok;
}

// Four clients guess passwords without a pause while a fifth sends plain requests. A guess
// costs one salted hash (about 150 ms at the demo's cost), which is verified off the loop: the
// plain requests never wait for it. Every guess comes from an address and a name of its own,
// so that no throttle answers early and the hashes really run all the time.
//
// No clock bound: a hash verified in the loop would let at most one plain request through per
// hash (each waits for the guesses ahead of it), so the plain requests answered while the
// guesses are refused tell the fault apart at any machine load. The plain connection never
// logs in: LoginTime is set past the test's own length, since slow hashes make the test
// outlast the default 30 s.
TEST(Server, WrongPasswordsStallNoOtherClient) {
    ServerProcess server;
    server.start(baseConfig("MaxConns = 60\nLoginTime = 600\n"));
    int good = connectFrom("127.0.0.2", server.port());
    ASSERT_GE(good, 0);
    ASSERT_TRUE(answeredWithin(good, 5000));

    std::atomic<bool> stop{false};
    std::atomic<int> refused{0}, failed{0};
    std::vector<std::thread> guessers;
    for (int g = 0; g < 4; ++g)
        guessers.emplace_back([&, g] {
            for (int n = 0; !stop; ++n) {
                Reply r;
                std::string address = "127.0." + std::to_string(10 + g) + "." +
                                      std::to_string(1 + n % 250);
                std::string user = "G" + std::to_string(g) + "X" + std::to_string(n);
                if (guessFrom(address, server.port(), user, r) &&
                    r.header.error_control_id == 125)
                    ++refused;
                else
                    ++failed;
            }
        });
    int plain = 0;
    auto until = Clock::now() + std::chrono::seconds(120);
    bool answered = true;
    while (answered && refused < 12 && Clock::now() < until) {
        answered = answeredWithin(good, 30000);
        if (answered) ++plain;
    }
    const int hashes = refused.load();
    stop = true;
    for (std::thread &t : guessers)
        t.join();
    close(good);
    EXPECT_TRUE(answered) << server.err();
    EXPECT_GE(hashes, 12); // the hashes ran while the plain requests were sent
    EXPECT_EQ(failed.load(), 0);
    EXPECT_GE(plain, 3 * hashes) << plain << " plain requests answered during " << hashes
                                 << " refused guesses";
}

// The failed-login throttle over the wire. Guesses of DESK from one address pause that address
// and DESK from there: the right password from another address is verified and answered,
// a correct login of another user from the guessing address clears the address's count, and
// a login verified before is answered even from the paused address.
TEST(Server, FailedLoginsPauseOnlyTheGuessingAddress) {
    ServerProcess server;
    server.start(baseConfig());
    auto call = [&](const char *address, const char *user, const char *password) {
        int fd = connectFrom(address, server.port());
        EXPECT_GE(fd, 0);
        Reply reply;
        EXPECT_TRUE(
            sendAll(fd, frameOf("5.0", requestPayload("LENDER", "C0111", user, password, ""), 0)));
        EXPECT_TRUE(readReply(fd, 0, reply, 30000));
        close(fd);
        return reply.header.error_control_id;
    };
    EXPECT_EQ(call("127.0.0.5", "DESK", "DEMO-DESK"), 0); // verified, remembered
    EXPECT_EQ(call("127.0.0.1", "DESK", "GUESS"), 125);
    EXPECT_EQ(call("127.0.0.1", "DESK", "GUESS"), 125);
    EXPECT_EQ(call("127.0.0.1", "SYS", "DEMO-ADMIN"), 0); // another user, the same address
    EXPECT_EQ(call("127.0.0.3", "DESK", "GUESS"), 125);
    EXPECT_TRUE(server.logShows(
        true, "'DESK' from 127.0.0.3 failed (125), 1 in a row for the user from the address, 1 for the address, 3 for the user - paused 0 ms",
        30000))
        << server.err();
    EXPECT_EQ(call("127.0.0.3", "DESK", "GUESS"), 125); // 250 ms
    EXPECT_EQ(call("127.0.0.3", "DESK", "GUESS"), 125); // 500 ms
    EXPECT_EQ(call("127.0.0.3", "DESK", "GUESS"), 125); // 1 s
    // The fifth failure holds 127.0.0.3 for 2 s: meanwhile DESK's right password from another
    // address is verified and answered, and from 127.0.0.3 itself refused unverified (no hash).
    int fifth = connectFrom("127.0.0.3", server.port());
    ASSERT_GE(fifth, 0);
    ASSERT_TRUE(sendAll(fifth, frameOf("5.0", requestPayload("CAT", "C0111", "DESK", "GUESS", ""), 0)));
    ASSERT_TRUE(server.logShows(true, "5 in a row for the user from the address", 30000));
    int other = connectFrom("127.0.0.3", server.port());
    ASSERT_GE(other, 0);
    ASSERT_TRUE(sendAll(other, frameOf("5.0", requestPayload("CAT", "C0111", "ACQ", "DEMO-ACQ", ""), 0)));
    ASSERT_TRUE(server.logShows(true, "'ACQ' from 127.0.0.3 refused unverified: too many failed checks from the address", 30000));
    EXPECT_EQ(call("127.0.0.6", "DESK", "DEMO-DESK"), 0);
    EXPECT_EQ(server.err().find("'DESK' from 127.0.0.6"), std::string::npos) << server.err();
    // DESK's remembered password is answered from the paused address too.
    EXPECT_EQ(call("127.0.0.3", "DESK", "DEMO-DESK"), 0);
    Reply reply;
    ASSERT_TRUE(readReply(fifth, 0, reply, 30000));
    EXPECT_EQ(reply.header.error_control_id, 125);
    ASSERT_TRUE(readReply(other, 0, reply, 30000));
    EXPECT_EQ(reply.header.error_control_id, 125);
    close(fifth);
    close(other);
    EXPECT_EQ(server.err().find("'DESK' from 127.0.0.3 refused"), std::string::npos) << server.err();
}

// Ten connections that always have a request outstanding. A connection's wait is counted in
// the replies Server sends to the others meanwhile: served in turn, each waits for about nine.
TEST(Server, BusyConnectionsAreServedInTurn) {
    ServerProcess server;
    server.start(baseConfig(ONE_ADDRESS));
    const std::string frame = frameOf("5.0", requestPayload("CAT"), 0);
    constexpr int CONNS = 10;
    constexpr int ROUNDS = 300;
    std::vector<int> fds;
    for (int i = 0; i < CONNS; ++i) {
        fds.push_back(connectFrom("127.0.0.1", server.port()));
        ASSERT_GE(fds.back(), 0);
        ASSERT_TRUE(answeredWithin(fds.back(), 5000));
    }
    std::vector<std::vector<long>> waits(CONNS);
    std::vector<long> sentAt(CONNS);
    long replies = 0;
    for (int i = 0; i < CONNS; ++i) {
        ASSERT_TRUE(sendAll(fds[i], frame));
        sentAt[i] = replies;
    }
    auto until = Clock::now() + std::chrono::seconds(60);
    bool done = false;
    while (!done && Clock::now() < until) {
        std::vector<pollfd> p;
        for (int fd : fds)
            p.push_back(pollfd{fd, POLLIN, 0});
        ASSERT_GT(poll(p.data(), p.size(), 5000), 0);
        done = true;
        for (int i = 0; i < CONNS; ++i) {
            if ((p[i].revents & POLLIN) != 0) {
                Reply reply;
                ASSERT_TRUE(readReply(fds[i], 0, reply));
                waits[i].push_back(replies - sentAt[i]);
                ++replies;
                if (waits[i].size() < ROUNDS) {
                    ASSERT_TRUE(sendAll(fds[i], frame));
                    sentAt[i] = replies;
                }
            }
            if (waits[i].size() < ROUNDS) done = false;
        }
    }
    ASSERT_TRUE(done);
    for (int i = 0; i < CONNS; ++i) {
        std::vector<long> w = waits[i];
        std::sort(w.begin(), w.end());
        long median = std::max(1L, w[w.size() / 2]);
        long p99 = w[w.size() * 99 / 100];
        EXPECT_LE(p99, 5 * median) << "connection " << i << " median " << median;
        close(fds[i]);
    }
}

// The log lines of a kept connection's requests wait in memory and go out together: with
// the log a pipe, the lines of every request answered come without a further request, close
// or signal (the loop's timer writes them), in the order of the requests; and those of a
// connection that closes are in the pipe before Server has closed it.
TEST(Server, LogLinesOfAKeptConnectionComeByTheTimerAndBeforeItsClose) {
    ServerProcess server;
    server.start(baseConfig("Logfile = @DIR@/request.fifo\n" + std::string(ONE_ADDRESS)));
    const std::string fifo = server.dir() + "/request.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int pipe = open(fifo.c_str(), O_RDONLY | O_NONBLOCK); // so that Server's open does not wait
    ASSERT_GE(pipe, 0);
    fcntl(pipe, F_SETPIPE_SZ, 1 << 20); // room for every line: Server never waits for the test
    // The user field tells the request.
    auto frame = [](int number) {
        char user[16];
        std::snprintf(user, sizeof user, "KEPT%04d", number);
        return frameOf("5.0", requestPayload("CAT", "C0166", user), 0);
    };
    int fd = connectFrom("127.0.0.1", server.port());
    ASSERT_GE(fd, 0);
    constexpr int REQUESTS = 40;
    for (int n = 0; n < REQUESTS; ++n) {
        ASSERT_TRUE(sendAll(fd, frame(n)));
        Reply reply;
        ASSERT_TRUE(readReply(fd, 0, reply, 30000)) << n;
    }
    // Reads what the pipe holds; with wait set, waits (30 s at most) until it holds lines up
    // to those of request "KEPT<last>".
    std::string log;
    auto drain = [&](bool wait, int last) {
        char want[16];
        std::snprintf(want, sizeof want, "KEPT%04d ", last);
        for (;;) {
            char piece[65536];
            ssize_t n;
            while ((n = read(pipe, piece, sizeof piece)) > 0)
                log.append(piece, static_cast<size_t>(n));
            size_t out = log.rfind("\nOUT ");
            if (!wait || (out != std::string::npos && log.find(want, out) != std::string::npos &&
                          log.back() == '\n'))
                return;
            pollfd p{pipe, POLLIN, 0};
            if (poll(&p, 1, 30000) <= 0) return;
        }
    };
    drain(true, REQUESTS - 1);
    // A few more requests sent together (their lines wait behind the write just made), then
    // the close: their lines are there once Server has closed the connection.
    constexpr int MORE = 5;
    std::string more;
    for (int n = REQUESTS; n < REQUESTS + MORE; ++n)
        more += frame(n);
    ASSERT_TRUE(sendAll(fd, more));
    for (int n = 0; n < MORE; ++n) {
        Reply reply;
        ASSERT_TRUE(readReply(fd, 0, reply, 30000)) << n;
    }
    ASSERT_TRUE(closeAfterServer(fd));
    drain(false, REQUESTS + MORE - 1);
    close(pipe);
    std::vector<std::string> expected, seen;
    for (int n = 0; n < REQUESTS + MORE; ++n) {
        char text[16];
        std::snprintf(text, sizeof text, "KEPT%04d", n);
        expected.push_back(std::string("IN ") + text);
        expected.push_back(std::string("OUT ") + text);
    }
    static const std::regex who("KEPT[0-9]{4}");
    for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = log.substr(at, end - at);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(line, m, who)) << line;
        seen.push_back(line.substr(0, 3) == "OUT" ? "OUT " + m.str() : "IN " + m.str());
    }
    EXPECT_EQ(seen, expected);
}

// Each connection's requests are in the request log in the order it sent them, each with its
// IN line before its OUT line, and a termination signal that comes while requests are being
// answered loses none of the lines of those answered: the replies a client received are
// exactly the OUT lines of its requests.
TEST(Server, EveryRequestIsLoggedInOrderAndNoneLostWhenServerStops) {
    ServerProcess server;
    server.start(baseConfig("MaxConns = 40\nLogfile = @DIR@/request.log\n" + std::string(ONE_ADDRESS)));
    constexpr int CONNS = 8;
    constexpr int ROUNDS = 40;
    std::vector<int> fds;
    for (int i = 0; i < CONNS; ++i) {
        fds.push_back(connectFrom("127.0.0.1", server.port()));
        ASSERT_GE(fds.back(), 0);
    }
    // The user field tells the request: connection and number.
    auto user = [](int conn, int number) {
        char text[16];
        std::snprintf(text, sizeof text, "C%02dN%04d", conn, number);
        return std::string(text);
    };
    auto frame = [&](int conn, int number) {
        return frameOf("5.0", requestPayload("CAT", "C0166", user(conn, number).c_str()), 0);
    };
    std::vector<int> answered(CONNS, 0);
    for (int round = 0; round < ROUNDS; ++round) {
        for (int i = 0; i < CONNS; ++i)
            ASSERT_TRUE(sendAll(fds[i], frame(i, round)));
        for (int i = 0; i < CONNS; ++i) {
            Reply reply;
            ASSERT_TRUE(readReply(fds[i], 0, reply, 30000));
            ++answered[i];
        }
    }
    // The last requests, two on each connection at once, and the signal behind them: what
    // Server served before it took the signal is answered and logged, the rest is not.
    for (int i = 0; i < CONNS; ++i)
        ASSERT_TRUE(sendAll(fds[i], frame(i, ROUNDS) + frame(i, ROUNDS + 1)));
    kill(server.pid(), SIGTERM);
    for (int i = 0; i < CONNS; ++i) {
        Reply reply;
        while (readReply(fds[i], 0, reply, 30000))
            ++answered[i];
    }
    ASSERT_EQ(server.waitExit(30000), 0);
    const std::string log = readFile(server.dir() + "/request.log");
    std::vector<std::vector<std::string>> lines(CONNS); // "IN n" and "OUT n" per connection
    for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = log.substr(at, end - at);
        std::smatch m;
        static const std::regex who("C([0-9]{2})N([0-9]{4}) ");
        ASSERT_TRUE(std::regex_search(line, m, who)) << line;
        const int conn = std::stoi(m[1]);
        ASSERT_LT(conn, CONNS);
        lines[static_cast<size_t>(conn)].push_back(line.substr(0, 3) + " " + m[2].str());
    }
    for (int i = 0; i < CONNS; ++i) {
        std::vector<std::string> want;
        for (int number = 0; number < answered[i]; ++number) {
            char n[16];
            std::snprintf(n, sizeof n, "%04d", number);
            want.push_back(std::string("IN  ") + n);
            want.push_back(std::string("OUT ") + n);
        }
        EXPECT_EQ(lines[static_cast<size_t>(i)], want) << "connection " << i;
    }
    for (int fd : fds)
        close(fd);
}

TEST(Server, AcceptsABurstOfConnections) {
    ServerProcess server;
    // Connections without a user check hold at most half the table.
    server.start(baseConfig("MaxConns = 420\n" + std::string(ONE_ADDRESS)));
    constexpr int BURST = 200;
    const std::string frame = frameOf("5.0", requestPayload("CAT"), 0);
    ASSERT_GE(connectFrom("127.0.0.1", server.port()), 0); // up and listening (kept open)
    // All connect before any is served: the listen queue holds them.
    std::vector<int> fds;
    sockaddr_in dst{};
    dst.sin_family = AF_INET;
    dst.sin_port = htons(static_cast<uint16_t>(server.port()));
    dst.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < BURST; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        int rc = connect(fd, reinterpret_cast<sockaddr *>(&dst), sizeof dst);
        ASSERT_TRUE(rc == 0 || errno == EINPROGRESS);
        fds.push_back(fd);
    }
    for (int fd : fds) {
        pollfd p{fd, POLLOUT, 0};
        ASSERT_EQ(poll(&p, 1, 3000), 1);
        int pending = 0;
        socklen_t len = sizeof pending;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &len);
        ASSERT_EQ(pending, 0);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        ASSERT_TRUE(sendAll(fd, frame));
    }
    int answered = 0;
    for (int fd : fds) {
        Reply reply;
        if (readReply(fd, 0, reply, 10000) && reply.header.error_code == 99) ++answered;
        close(fd);
    }
    EXPECT_EQ(answered, BURST);
    EXPECT_EQ(server.err().find("Connection table full"), std::string::npos);
}

TEST(Server, ListensOnTheConfiguredAddressOnly) {
    ServerProcess server;
    server.start(baseConfig());
    int fd = connectFrom("127.0.0.1", server.port());
    ASSERT_GE(fd, 0);
    close(fd);
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in dst{};
    dst.sin_family = AF_INET;
    dst.sin_port = htons(static_cast<uint16_t>(server.port()));
    inet_pton(AF_INET, "127.0.0.2", &dst.sin_addr);
    EXPECT_NE(connect(fd, reinterpret_cast<sockaddr *>(&dst), sizeof dst), 0);
    EXPECT_EQ(errno, ECONNREFUSED);
    close(fd);
}

} // namespace
