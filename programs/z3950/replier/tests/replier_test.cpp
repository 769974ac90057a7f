// The real Replier with yaz-client and zoomsh, against the real Server on the demo pool: the
// init and its authentication, searches with Bib-1 attributes, records in MARC 21 read with
// yaz-marcdump, scan, sort, delete and the diagnostics as yaz-client prints them; as a daemon
// the stop signal, clients that send half a request and vanish, the association limit. Each
// Replier runs on the demo's replier.cfg with the keys a test changes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <yaz/proto.h>

#include "server/codecs/gen/genio.h"
#include "server/codecs/gen/search.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/requests/wire/demo_runtime.h"

namespace {

DemoRuntime *demo = nullptr;
int replierNumber = 0;

// The value of key in section of a configuration text replaced (or added at the section's end).
std::string setKey(std::string text, const std::string &section, const std::string &key,
                   const std::string &value) {
    size_t at = text.find("(" + section + ")");
    if (at == std::string::npos) return text + "\n(" + section + ")\n" + key + " = " + value + "\n";
    size_t end = text.find("\n(", at);
    if (end == std::string::npos) end = text.size();
    for (size_t line = text.find('\n', at) + 1; line < end; line = text.find('\n', line) + 1) {
        size_t stop = text.find('\n', line);
        if (text.compare(line, key.size(), key) == 0 &&
            (text[line + key.size()] == ' ' || text[line + key.size()] == '=')) {
            text.replace(line, stop - line, key + " = " + value);
            return text;
        }
        if (stop == std::string::npos) break;
    }
    return text.insert(end, "\n" + key + " = " + value);
}

// A command's standard output and error, and its exit status.
struct Ran {
    std::string out;
    int status = -1;
};
Ran run(const std::string &command) {
    Ran r;
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return r;
    char chunk[4096];
    size_t n = 0;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        r.out.append(chunk, n);
    int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

int count(const std::string &text, const std::string &part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Whether a TCP connection to the loopback port opens within ms.
bool connects(int port, int ms = 10000) {
    for (int waited = 0; waited <= ms; waited += 20) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        close(fd);
        if (ok) return true;
        poll(nullptr, 0, 20);
    }
    return false;
}

// Whether the loopback port can be bound (no one listens on it).
bool bindable(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

using Settings = std::map<std::pair<std::string, std::string>, std::string>;

// A Replier on its own folder (etc/replier.cfg from the demo's with its rules file, run/), on a
// free port, calling the demo's Server, its log in replier.log of the folder.
struct Replier {
    std::string dir;
    int port = 0;
    WireServer process;

    explicit Replier(const Settings &settings = {}) {
        dir = demo->dir() + "/replier" + std::to_string(++replierNumber);
        mkdir(dir.c_str(), 0755);
        mkdir((dir + "/etc").c_str(), 0755);
        mkdir((dir + "/run").c_str(), 0755);
        std::string source = std::string(KV_SOURCE_DIR) + "/demo/etc/";
        std::ofstream(dir + "/etc/replier_rules.cfg") << WIRE_ReadFile(source + "replier_rules.cfg");
        port = WIRE_FreePort();
        std::string cfg = WIRE_ReadFile(source + "replier.cfg");
        cfg = setKey(cfg, "Communication", "Port", std::to_string(port));
        cfg = setKey(cfg, "L-BIB", "Port", std::to_string(demo->port));
        cfg = setKey(cfg, "YazLog", "File", dir + "/replier.log");
        for (const auto &[where, value] : settings)
            cfg = setKey(cfg, where.first, where.second, value);
        std::ofstream(dir + "/etc/replier.cfg") << cfg;
        process.start(KV_REPLIER_PROGRAM, dir);
        EXPECT_TRUE(connects(port)) << process.err();
    }
    ~Replier() { stop(SIGKILL); }
    /// Sends the signal and waits for the end: the exit status, -1 without one.
    int stop(int signal = SIGTERM) {
        if (process.pid() <= 0) return -1;
        kill(process.pid(), signal);
        return process.wait();
    }
    std::string log() const { return WIRE_ReadFile(dir + "/replier.log"); }

    /// yaz-client with the commands (lines) after opening the association; before goes
    /// before the open (auth).
    std::string client(const std::string &commands, const std::string &before = "") const {
        std::string file = dir + "/commands" + std::to_string(++runs) + ".txt";
        std::ofstream(file) << before << "open tcp:127.0.0.1:" << port << "\n"
                            << commands << "quit\n";
        return run("timeout 60 yaz-client -f " + file).out;
    }
    mutable int runs = 0;
};

// The hit counts yaz-client printed, in order.
std::vector<long> hits(const std::string &out) {
    std::vector<long> counts;
    std::regex hit("Number of hits: ([0-9]+)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), hit); it != std::sregex_iterator();
         ++it)
        counts.push_back(std::stol((*it)[1]));
    return counts;
}

// The bytes of an init request, encoded by the toolkit.
std::string initRequest() {
    ODR out = odr_createmem(ODR_ENCODE);
    Z_APDU *apdu = zget_APDU(out, Z_APDU_initRequest);
    std::string bytes;
    if (z_APDU(out, &apdu, 0, nullptr)) {
        int length = 0;
        char *buffer = odr_getbuf(out, &length, nullptr);
        bytes.assign(buffer, static_cast<size_t>(length));
    }
    odr_destroy(out);
    return bytes;
}

// A raw TCP client of Replier.
struct Raw {
    int fd = -1;
    explicit Raw(int port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~Raw() {
        if (fd >= 0) close(fd);
    }
    bool send(const std::string &bytes) const {
        return fd >= 0 && ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                              static_cast<ssize_t>(bytes.size());
    }
    /// Whether bytes come back within ms.
    bool answered(int ms = 10000) const {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) != 1) return false;
        char chunk[4096];
        return recv(fd, chunk, sizeof chunk, 0) > 0;
    }
    /// Closes with a reset instead of the orderly end.
    void reset() {
        linger l{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        close(fd);
        fd = -1;
    }
};

class ReplierWire : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_replier_"));
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->load());
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
        ASSERT_TRUE(connects(demo->port));
    }
    static void TearDownTestSuite() {
        if (getenv("KV_KEEP") == nullptr) demo->remove();
        delete demo;
        demo = nullptr;
    }
};

TEST_F(ReplierWire, AnInitPresentsTheUserAndPasswordWhileUserIsSet) {
    Replier replier({{{"Communication", "User"}, "Z39USER"}, {{"Communication", "Pass"}, "SECRETPW"}});
    struct Case {
        std::string auth; // yaz-client's auth line: two words idPass, one open
        bool accepted;
        std::string code;
    };
    const std::vector<Case> cases = {
        {"auth Z39USER SECRETPW\n", true, ""},
        {"auth Z39USER WRONGPW\n", false, "code=1011"},
        {"auth z39user SECRETPW\n", false, "code=1010"},
        {"auth Z39USER/SECRETPW\n", true, ""},
        {"auth Z39USER/WRONGPW\n", false, "code=1011"},
        {"", false, "code=1011"},
    };
    for (const Case &c : cases) {
        std::string out = replier.client("", c.auth);
        EXPECT_EQ(count(out, "Connection accepted by v3 target."), c.accepted ? 1 : 0)
            << c.auth << out;
        if (!c.accepted) EXPECT_NE(out.find(c.code), std::string::npos) << c.auth << out;
        EXPECT_NE(out.find("Name   : Korvella Z39.50 Server"), std::string::npos) << out;
        EXPECT_NE(out.find("Version: 5.0"), std::string::npos) << out;
    }
    std::string log = replier.log();
    EXPECT_EQ(count(log, "Authentication failed"), 4) << log;
    EXPECT_EQ(count(log, "Authentication required"), 1) << log;
    EXPECT_EQ(count(log, "user id 'Z39USER'"), 2) << log;
    // Neither password nor open text reaches the log.
    for (const char *secret : {"SECRETPW", "WRONGPW", "Z39USER/"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in " << log;
}

TEST_F(ReplierWire, WithUserEmptyAnyInitIsAcceptedAndWithPassEmptyAnyPasswordOfUser) {
    {
        Replier open;
        EXPECT_EQ(count(open.client(""), "Connection accepted"), 1);
        EXPECT_EQ(count(open.client("", "auth someone something\n"), "Connection accepted"), 1);
    }
    Replier anyPassword({{{"Communication", "User"}, "Z39USER"}});
    EXPECT_EQ(count(anyPassword.client("", "auth Z39USER whatever\n"), "Connection accepted"), 1);
    std::string out = anyPassword.client("", "auth Z39user whatever\n");
    EXPECT_NE(out.find("code=1010"), std::string::npos) << out;
}

TEST_F(ReplierWire, SearchesWithBib1AttributesFindTheDemosRecords) {
    Replier replier;
    std::string out = replier.client(
        "base L-BIB\n"
        "find @attr 1=4 computer\n"
        "find @attr 1=1003 @attr 2=3 @attr 3=1 @attr 4=1 @attr 5=1 @attr 6=1 \"Adam, James\"\n"
        "find @attr 1=7 0839108826\n"
        "find @attr 1=31 @attr 2=104 @attr 3=3 @attr 4=4 @attr 5=100 @attr 6=1 \"2000-2030\"\n"
        "find @attr 1=4 plan\n"
        "find @and @attr 1=4 computer @attr 1=4 plan\n"
        "find @or @attr 1=4 computer @attr 1=4 plan\n"
        "find @attr 1=1003 @attr 4=1 \"Washington (State)\"\n");
    std::vector<long> n = hits(out);
    ASSERT_EQ(n.size(), 8u) << out;
    EXPECT_GT(n[0], 1) << out;
    EXPECT_EQ(n[1], 1) << out;
    EXPECT_EQ(n[2], 1) << out;
    EXPECT_GE(n[3], 1) << out;
    EXPECT_GE(n[4], 1) << out;
    // AND finds those of both, OR those of either.
    EXPECT_GE(n[5], 1);
    EXPECT_LE(n[5], std::min(n[0], n[4]));
    EXPECT_GE(n[6], std::max(n[0], n[4]));
    EXPECT_LE(n[6], n[0] + n[4]);
    // A term with parentheses is searched for, never read as find syntax.
    EXPECT_EQ(count(out, "Search was a success."), 8) << out;
    EXPECT_NE(replier.log().find("find_request=AUT=(\"Washington (State)\")"), std::string::npos)
        << replier.log();
}

// The samples' record of an ISBN as yaz-marcdump prints it.
std::string sampleRecord(const std::string &isbn) {
    Ran dump = run("yaz-marcdump " + demo->dir() + "/data/records/samples.mrc");
    size_t at = dump.out.find("$a " + isbn);
    if (at == std::string::npos) return "";
    size_t begin = dump.out.rfind("\n\n", at);
    begin = begin == std::string::npos ? 0 : begin + 2;
    return dump.out.substr(begin, dump.out.find("\n\n", at) - begin);
}

// The value of a field's line ("245 10 $a ...") in a yaz-marcdump text.
std::string fieldLine(const std::string &record, const std::string &tag) {
    size_t at = record.find("\n" + tag + " ");
    if (at == std::string::npos) return "";
    return record.substr(at + 1, record.find('\n', at + 1) - at - 1);
}

// The first record of an ISBN search as Server itself gives it in MARC 21 (C1011, C3008).
std::string serverRecord(const std::string &isbn) {
    WireLogin desk;
    desk.application = "Z39";
    desk.user = "DESK";
    desk.password = "DEMO-DESK";
    WireClient client;
    if (!client.open(demo->port)) return "";
    static C1011Message find{};
    IFC_IniC1011(&find);
    std::snprintf(find.query, sizeof find.query, "ISB=(%s)", isbn.c_str());
    std::snprintf(find.query_alpha, sizeof find.query_alpha, "L");
    std::snprintf(find.adjacent, sizeof find.adjacent, "N");
    std::string body = WIRE_Pack(find, [](int32_t &l, char *&c, C1011Message *m) { return IFC_PutC1011(l, c, m, 1); });
    WireReply r;
    if (!client.call(desk, WIRE_Header(desk, "C1011", "") + body.substr(IFC_HDR_LEN), r) || r.header.error_code != 0)
        return "";
    std::string back = r.record();
    IFC_IniC1011(&find);
    int32_t left = static_cast<int32_t>(back.size());
    char *cursor = back.data();
    IFC_GetC1011(left, cursor, &find, 1);
    static C3008Message fetch{};
    IFC_IniC3008(&fetch);
    fetch.set_number = find.set_number;
    fetch.set_entry = 1;
    std::snprintf(fetch.format, sizeof fetch.format, "MARC21");
    body = WIRE_Pack(fetch, [](int32_t &l, char *&c, C3008Message *m) { return IFC_PutC3008(l, c, m, 1); });
    if (!client.call(desk, WIRE_Header(desk, "C3008", "") + body.substr(IFC_HDR_LEN), r) || r.header.error_code != 0)
        return "";
    back = r.record();
    IFC_IniC3008(&fetch);
    left = static_cast<int32_t>(back.size());
    cursor = back.data();
    IFC_GetC3008(left, cursor, &fetch, 1);
    return fetch.reply.data != nullptr ? std::string(fetch.reply.data, fetch.reply.length) : "";
}

TEST_F(ReplierWire, RecordsComeInMarc21AndReadAsMarcxml) {
    Replier replier;
    std::string dump = replier.dir + "/dump.mrc";
    std::string out = replier.client("base L-BIB\n"
                                     "find @attr 1=7 0839108826\n"
                                     "set_marcdump " + dump + "\n"
                                     "format usmarc\n"
                                     "show 1\n"
                                     "format xml\n"
                                     "show 1\n");
    EXPECT_NE(out.find("Record type: USmarc"), std::string::npos) << out;
    EXPECT_NE(out.find("[239] Record syntax not supported"), std::string::npos) << out;
    Ran fetched = run("yaz-marcdump " + dump);
    ASSERT_EQ(fetched.status, 0) << fetched.out;
    std::string sample = sampleRecord("0839108826");
    ASSERT_FALSE(sample.empty());
    // The ISBN as stored, without the blanks that fill its room in the dictionary.
    for (const char *tag : {"001", "008", "020", "245", "260", "300", "650"})
        EXPECT_EQ(fieldLine(fetched.out, tag), fieldLine(sample, tag)) << tag << "\n" << fetched.out;
    // Byte for byte the record Server gives for the same search.
    std::string own = serverRecord("0839108826");
    ASSERT_GT(own.size(), 24u);
    EXPECT_EQ(WIRE_ReadFile(dump), own);
    Ran xml = run("yaz-marcdump -o marcxml " + dump + " > " + replier.dir + "/dump.xml && xmllint --noout " +
                  replier.dir + "/dump.xml");
    EXPECT_EQ(xml.status, 0) << xml.out;
    EXPECT_NE(WIRE_ReadFile(replier.dir + "/dump.xml").find("<controlfield tag=\"001\">"),
              std::string::npos);
}

TEST_F(ReplierWire, APresentOfFiveRecordsGivesThemAsFivePresentsOfOneDo) {
    Replier replier;
    std::string together = replier.dir + "/together.mrc", single = replier.dir + "/single.mrc";
    std::string out = replier.client("base L-BIB\n"
                                     "format usmarc\n"
                                     "find @or @attr 1=4 computer @attr 1=4 plan\n"
                                     "set_marcdump " + together + "\n"
                                     "show 1+5\n"
                                     "set_marcdump " + single + "\n"
                                     "show 1\nshow 2\nshow 3\nshow 4\nshow 5\n");
    std::vector<long> n = hits(out);
    ASSERT_EQ(n.size(), 1u) << out;
    ASSERT_GE(n[0], 5) << out;
    Ran dump = run("yaz-marcdump " + together);
    ASSERT_EQ(dump.status, 0) << dump.out;
    EXPECT_EQ(count(dump.out, "\n001 "), 5) << dump.out;
    EXPECT_EQ(WIRE_ReadFile(together), WIRE_ReadFile(single)) << out;
}

TEST_F(ReplierWire, ScanSortDeleteAndTheDiagnosticsAsTheClientPrintsThem) {
    Replier replier;
    std::string out = replier.client("base L-BIB\n"
                                     "scan @attr 1=4 computer\n"
                                     "find @attr 1=4 computer\n"
                                     "sort 1=4 <\n"
                                     "show 1\n"
                                     "delete 1\n"
                                     "show 1\n"
                                     "find @attr 1=4 @attr 2=3 @attr 3=1 @attr 4=1 @attr 5=100 @attr 6=1 \"a b\"\n"
                                     "scansize 201\n"
                                     "scan @attr 1=4 a\n"
                                     "querytype ccl\n"
                                     "find SET=1\n"
                                     "find WTI=(computer)\n"
                                     "querytype prefix\n"
                                     "base L-BIB OTHER\n"
                                     "find @attr 1=4 computer\n");
    // The scan lists terms with their counts: yaz-client asks for 20 and gets all 20 (Server's
    // caption line is no term).
    EXPECT_NE(out.find("Received ScanResponse\n20 entries, position=1\n"), std::string::npos) << out;
    std::regex entry("\n[* ] COMPUTER[^\n]* \\(([0-9]+)\\)");
    EXPECT_TRUE(std::regex_search(out, entry)) << out;
    EXPECT_NE(out.find("Received SortResponse: status=success"), std::string::npos) << out;
    EXPECT_NE(out.find("[30] Specified result set does not exist"), std::string::npos) << out;
    EXPECT_NE(out.find("[123] Unsupported attribute combination"), std::string::npos) << out;
    // A type-2 query is Server's find text; its set references must be the association's.
    EXPECT_EQ(count(out, "[30] Specified result set does not exist"), 2) << out;
    std::vector<long> n = hits(out);
    ASSERT_GE(n.size(), 3u);
    EXPECT_EQ(n[0], n[n.size() - 2]) << out;
    EXPECT_NE(out.find("[31]"), std::string::npos) << out;
    // yaz-client prints its own text of 23 and Replier's as the additional information.
    EXPECT_NE(out.find("[23] "), std::string::npos) << out;
    EXPECT_NE(out.find("Specified combination of databases not supported"), std::string::npos);
}

TEST_F(ReplierWire, ZoomshRunsTheSameSearchAndShow) {
    Replier replier;
    std::string z = "zoomsh \"connect tcp:127.0.0.1:" + std::to_string(replier.port) +
                    "/L-BIB\" \"set preferredRecordSyntax usmarc\" \"search @attr 1=7 0839108826\" "
                    "\"show 0 1\" \"quit\"";
    Ran out = run("timeout 60 " + z);
    EXPECT_NE(out.out.find(": 1 hits"), std::string::npos) << out.out;
    EXPECT_NE(out.out.find(fieldLine(sampleRecord("0839108826"), "245")), std::string::npos) << out.out;
}

TEST_F(ReplierWire, TheStopSignalEndsWithZeroIdleAndWithAnAssociationOpen) {
    for (bool associated : {false, true}) {
        Replier replier;
        std::unique_ptr<Raw> client;
        if (associated) {
            client = std::make_unique<Raw>(replier.port);
            ASSERT_TRUE(client->send(initRequest()));
            ASSERT_TRUE(client->answered());
        }
        EXPECT_EQ(replier.stop(SIGTERM), 0) << associated;
        EXPECT_NE(replier.process.out().find("Signal 15 received..."), std::string::npos)
            << replier.process.out();
        EXPECT_NE(replier.log().find("Signal 15 received..."), std::string::npos) << replier.log();
        EXPECT_TRUE(bindable(replier.port));
        EXPECT_NE(replier.process.out().find(" Korvella 5.0 Z39.50 server"), std::string::npos);
    }
}

// A whole frame of the request protocol from a socket (12-byte head, then the body its
// length announces); empty when the peer closed or nothing came within 30 seconds.
std::string readFrame(int s) {
    std::string frame;
    size_t want = 12;
    while (frame.size() < want) {
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, 30000) != 1) return "";
        char piece[65536];
        ssize_t n = recv(s, piece, std::min(sizeof piece, want - frame.size()), 0);
        if (n <= 0) return "";
        frame.append(piece, static_cast<size_t>(n));
        if (want == 12 && frame.size() == 12) want += std::stoul(frame.substr(6, 6));
    }
    return frame;
}

bool sendAll(int s, const std::string &bytes) {
    return send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// A Server between Replier and the real one: the requests of the first connection Replier
// opens are parked until the test lets them go, every other connection's pass at once.
class ParkingServer {
public:
    ParkingServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
            getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len) == 0 &&
            listen(listener_, 16) == 0)
            port = ntohs(a.sin_port);
        accepting_ = std::thread([this] { acceptAll(); });
    }
    ~ParkingServer() {
        release();
        shutdown(listener_, SHUT_RDWR);
        accepting_.join();
        for (std::thread &t : links_)
            t.join();
        close(listener_);
    }
    ParkingServer(const ParkingServer &) = delete;
    ParkingServer &operator=(const ParkingServer &) = delete;

    int port = 0;

    /// Whether a request of the first connection is parked within ms.
    bool parked(int ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return parked_; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    void acceptAll() {
        for (bool first = true;; first = false) {
            int link = accept(listener_, nullptr, nullptr);
            if (link < 0) return;
            links_.emplace_back([this, link, first] { pass(link, first); });
        }
    }
    void pass(int link, bool park) {
        WireClient server;
        if (server.open(demo->port))
            for (;;) {
                std::string request = readFrame(link);
                if (request.empty()) break;
                if (park) {
                    std::unique_lock<std::mutex> lock(mutex_);
                    parked_ = true;
                    changed_.notify_all();
                    changed_.wait(lock, [this] { return released_; });
                }
                std::string reply;
                if (sendAll(server.fd(), request)) reply = readFrame(server.fd());
                if (reply.empty() || !sendAll(link, reply)) break;
            }
        close(link);
    }

    int listener_ = -1;
    std::thread accepting_;
    std::vector<std::thread> links_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool parked_ = false;
    bool released_ = false;
};

// Two associations at once: while one waits for its Server, which holds its search, the
// other searches and is answered; the first is answered once its reply is let go.
TEST_F(ReplierWire, AnAssociationWaitingForServerHoldsUpNoOther) {
    ParkingServer parking;
    ASSERT_NE(parking.port, 0);
    Replier replier(Settings{{{"L-BIB", "Port"}, std::to_string(parking.port)}});
    std::string commands = replier.dir + "/parked.txt";
    std::ofstream(commands) << "open tcp:127.0.0.1:" << replier.port
                            << "\nbase L-BIB\nfind @attr 1=4 computer\nquit\n";
    std::string first;
    std::thread waiting([&] { first = run("timeout 60 yaz-client -f " + commands).out; });
    EXPECT_TRUE(parking.parked(30000));
    std::string second = replier.client("base L-BIB\nfind @attr 1=4 plan\n");
    EXPECT_NE(second.find("Search was a success."), std::string::npos) << second;
    parking.release();
    waiting.join();
    EXPECT_NE(first.find("Search was a success."), std::string::npos) << first;
}

TEST_F(ReplierWire, WithoutItsConfigurationReplierEndsWithOneBeforeListening) {
    std::string dir = demo->dir() + "/replier_no_config";
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/run").c_str(), 0755);
    WireServer process;
    ASSERT_TRUE(process.start(KV_REPLIER_PROGRAM, dir));
    EXPECT_EQ(process.wait(), 1);
    EXPECT_NE((process.out() + process.err()).find("Error reading configuration"), std::string::npos)
        << process.out() << process.err();
}

// Whether a connect to address and port succeeds at once.
bool connectsTo(const char *address, int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &a.sin_addr);
    bool ok = connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// The demo is closed to the network: Replier and Server, on the demo's configurations, listen
// on 127.0.0.1 alone (another loopback address finds nobody); a Listen that is no address
// stops Replier before it listens.
TEST_F(ReplierWire, TheDemoListensOnLoopbackOnly) {
    {
        Replier replier;
        EXPECT_TRUE(connectsTo("127.0.0.1", replier.port));
        EXPECT_FALSE(connectsTo("127.0.0.2", replier.port));
    }
    EXPECT_TRUE(connectsTo("127.0.0.1", demo->port));
    EXPECT_FALSE(connectsTo("127.0.0.2", demo->port));
    std::string dir = demo->dir() + "/replier_bad_listen";
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/etc").c_str(), 0755);
    mkdir((dir + "/run").c_str(), 0755);
    std::string cfg = WIRE_ReadFile(std::string(KV_SOURCE_DIR) + "/demo/etc/replier.cfg");
    cfg = setKey(cfg, "Communication", "Listen", "127.0.0.300");
    std::ofstream(dir + "/etc/replier.cfg") << cfg;
    WireServer process;
    ASSERT_TRUE(process.start(KV_REPLIER_PROGRAM, dir));
    EXPECT_EQ(process.wait(), 1);
    EXPECT_NE((process.out() + process.err()).find("Invalid configuration parameter: Listen"), std::string::npos)
        << process.out() << process.err();
}

TEST_F(ReplierWire, AClientThatSendsHalfARequestAndVanishesStopsNoOther) {
    Replier replier;
    std::string half = initRequest().substr(0, 6);
    Raw closing(replier.port), resetting(replier.port), silent(replier.port);
    ASSERT_TRUE(closing.send(half));
    ASSERT_TRUE(resetting.send(half));
    ASSERT_TRUE(silent.send(half));
    close(closing.fd);
    closing.fd = -1;
    resetting.reset();
    // A request whose empty constructed string the toolkit's decoder cannot take alone.
    Raw empty(replier.port);
    ASSERT_TRUE(empty.send(WIRE_ReadFile(std::string(KV_SOURCE_DIR) +
                                         "/fuzz/corpus/z3950_apdu_fuzz/empty_constructed_string")));
    std::string out = replier.client("base L-BIB\nfind @attr 1=4 computer\n");
    EXPECT_NE(out.find("Search was a success."), std::string::npos) << out;
    // The silent one is still held, and served once it sends the rest.
    ASSERT_TRUE(silent.send(initRequest().substr(6)));
    EXPECT_TRUE(silent.answered());
}

TEST_F(ReplierWire, TheAssociationBeyondMaxConnsIsRefusedWith1018) {
    Replier replier;
    std::vector<std::unique_ptr<Raw>> open;
    for (int i = 0; i < 50; ++i) {
        open.push_back(std::make_unique<Raw>(replier.port));
        ASSERT_TRUE(open.back()->send(initRequest())) << i;
        ASSERT_TRUE(open.back()->answered()) << i;
    }
    std::string out = replier.client("");
    EXPECT_NE(out.find("code=1018"), std::string::npos) << out;
    EXPECT_NE(replier.log().find("Association limit 50 reached - rejecting"), std::string::npos)
        << replier.log();
    // One association ends: the next is served again, and searches.
    open.pop_back();
    std::string again;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (count(again, "Search was a success.") == 0 && std::chrono::steady_clock::now() < until) {
        poll(nullptr, 0, 20);
        again = replier.client("base L-BIB\nfind @attr 1=4 computer\n");
    }
    EXPECT_NE(again.find("Search was a success."), std::string::npos) << again;
}

} // namespace
