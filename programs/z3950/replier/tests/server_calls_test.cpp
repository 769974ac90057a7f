// Replier's requests to Server against a scripted peer on loopback: what goes out for a
// search, a fetch and a sort, how the replies come back (hit counts and set names, records of
// five characters or fewer, error replies as 109 with their log line, scan lists), and the
// sort keys of a sort sequence.
#include "programs/z3950/replier/server_calls.h"
#include "programs/z3950/replier/diagnostics.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <yaz/oid_db.h>
#include <yaz/pquery.h>
#include <yaz/sortspec.h>

#include "programs/z3950/database_profiles.h"
#include "programs/z3950/replier/association.h"
#include "programs/z3950/z_log.h"
#include "server/codecs/gen/genio.h"
#include "server/codecs/gen/search.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/startup/startup.h"

namespace fs = std::filesystem;

namespace {

// A listening socket on a free loopback port.
int loopbackListener(int &port, int backlog) {
    // The port field stays zero, so bind takes a free port and getsockname reads back which one.
    // The socket listens before the function returns, so a client may connect before a worker has
    // reached accept; the connection waits in the backlog.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr *>(&a), &n);
    port = ntohs(a.sin_port);
    listen(listener, backlog);
    return listener;
}

// A peer that takes one request frame and answers it with one reply (envelope and body).
struct ScriptedServer {
    int listener = -1;
    int port = 0;
    // Written by the worker thread without a lock, so it may be read only after the join that
    // request() does.
    std::string received; // the request's frame
    std::thread worker;

    // A frame is a head of 12 bytes, whose last six are the decimal length of what follows, then
    // 100 bytes of envelope, then the body.
    explicit ScriptedServer(const std::string &body) {
        listener = loopbackListener(port, 1);
        worker = std::thread([this, body] {
            int fd = accept(listener, nullptr, nullptr);
            if (fd < 0) return;
            char chunk[65536];
            // Until the head is in, only its 12 bytes are wanted. After that the length field sets
            // the goal: a head ending in 000250 makes it 262, however recv splits the bytes.
            size_t want = 12;
            while (received.size() < want) {
                pollfd p{fd, POLLIN, 0};
                // A client that stays silent for five seconds ends the reading, and the reply is
                // sent all the same, so a test fails on its expectations instead of hanging.
                if (poll(&p, 1, 5000) != 1) break;
                ssize_t got = recv(fd, chunk, sizeof chunk, 0);
                if (got <= 0) break;
                received.append(chunk, static_cast<size_t>(got));
                if (received.size() >= 12) want = 12 + std::stoul(received.substr(6, 6));
            }
            // The envelope is sent as blanks. A body of 50 bytes gives a payload of 150 and the
            // head "REPLY 000150", 12 characters, with the thirteenth place of the buffer for the
            // terminating null.
            std::string payload = std::string(100, ' ') + body;
            char head[13];
            std::snprintf(head, sizeof head, "REPLY %06zu", payload.size());
            std::string frame = head + payload;
            // MSG_NOSIGNAL turns a write to a connection the client has closed into an error
            // return; the SIGPIPE it would otherwise raise ends the whole test process by default.
            send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
            close(fd);
        });
    }
    ~ScriptedServer() {
        // The worker sits in accept until a client connects, so a test that makes no connection
        // has to shut the listener down itself or this join does not return.
        if (worker.joinable()) worker.join();
        close(listener);
    }
    /// The request body after the frame head and the envelope.
    std::string request() {
        // Joining first makes sure that the frame is complete and no longer being written. The
        // body starts at 112, 12 for the head and 100 for the envelope; a frame with nothing
        // behind that gives an empty string. Later calls find the thread already joined.
        if (worker.joinable()) worker.join();
        return received.size() > 112 ? received.substr(112) : "";
    }
};

// A peer that serves every request frame of every connection it accepts with the same reply,
// closing a connection itself after closeAfter of its requests (0: never): counts the
// connections, the requests and the connections its clients closed, and keeps the requests.
struct KeepingServer {
    int listener = -1;
    int port = 0;
    // A pipe polled along with the sockets: a byte written to it by the destructor ends the
    // worker's loop.
    int wake[2] = {-1, -1};
    int closeAfter = 0;
    // These counts and the bodies are changed by the worker under the lock, so a test has to hold
    // it as well to read them.
    int accepted = 0, requests = 0, closedByClient = 0;
    std::vector<std::string> bodies; // each request after its frame head and envelope
    std::mutex lock;
    std::thread worker;

    KeepingServer(const std::string &body, int closeAfterRequests) : closeAfter(closeAfterRequests) {
        listener = loopbackListener(port, 8);
        if (pipe(wake) != 0) return;
        std::string payload = std::string(100, ' ') + body;
        char head[13];
        std::snprintf(head, sizeof head, "REPLY %06zu", payload.size());
        std::string reply = head + payload;
        worker = std::thread([this, reply] {
            // The bytes received so far stay with their connection, since a frame may arrive in
            // pieces and the connections interleave; served is compared with closeAfter.
            struct Peer { int fd; std::string in; int served; };
            std::vector<Peer> peers;
            for (;;) {
                // The list is rebuilt each round: slot 0 is the wake pipe, slot 1 the listener,
                // and the connection at index i has slot i + 2.
                std::vector<pollfd> polled{{wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
                for (Peer &p : peers)
                    polled.push_back({p.fd, POLLIN, 0});
                // Five seconds without any event also end the worker, so a test must not pause
                // that long between two calls.
                if (poll(polled.data(), polled.size(), 5000) <= 0 || polled[0].revents != 0) break;
                // Taken after poll returns and held for the rest of the round: waiting blocks
                // nobody, and a test sees the counts and the bodies of a round together.
                std::lock_guard<std::mutex> hold(lock);
                if (polled[1].revents != 0) {
                    peers.push_back({accept(listener, nullptr, nullptr), "", 0});
                    ++accepted;
                }
                for (size_t i = 0; i < peers.size(); ++i) {
                    Peer &p = peers[i];
                    // A connection accepted in this same round has no slot in the polled list yet.
                    // With one older peer the list has three slots, so the new peer at index 1
                    // would need slot 3 and waits for the next round.
                    if (polled.size() <= i + 2 || polled[i + 2].revents == 0) continue;
                    char chunk[65536];
                    ssize_t got = recv(p.fd, chunk, sizeof chunk, 0);
                    // Only an end found while reading counts as closed by the client; the close
                    // after closeAfter requests further down is not counted.
                    if (got <= 0) {
                        ++closedByClient;
                        close(p.fd);
                        // The peer is only marked here and erased after the loop. Erasing it at
                        // once would shift the later peers away from their slots in the polled
                        // list.
                        p.fd = -1;
                        continue;
                    }
                    p.in.append(chunk, static_cast<size_t>(got));
                    // One recv may bring several frames or part of one, so whole frames are taken
                    // off the front and the rest stays for the next round.
                    while (p.in.size() >= 12 && p.in.size() >= 12 + std::stoul(p.in.substr(6, 6))) {
                        size_t size = 12 + std::stoul(p.in.substr(6, 6));
                        // The minimum keeps the start within a frame shorter than 112 bytes, which
                        // then yields an empty body, where a start beyond the end would make
                        // substr throw.
                        bodies.push_back(p.in.substr(std::min<size_t>(112, size), size - std::min<size_t>(112, size)));
                        p.in.erase(0, size);
                        ++requests;
                        send(p.fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                        // The count is raised before the comparison and so is at least 1; a
                        // closeAfter of 0 is therefore never met.
                        if (++p.served == closeAfter) {
                            close(p.fd);
                            p.fd = -1;
                            break;
                        }
                    }
                }
                std::erase_if(peers, [](const Peer &p) { return p.fd < 0; });
            }
            for (Peer &p : peers)
                close(p.fd);
        });
    }
    ~KeepingServer() {
        // The order matters: wake the worker, join it, and only then close the listener and the
        // pipe it polls. The empty branch merely consumes the result of write.
        if (wake[1] >= 0 && write(wake[1], "x", 1) != 1) {}
        if (worker.joinable()) worker.join();
        close(listener);
        close(wake[0]);
        close(wake[1]);
    }
    // accepted, requests and closedByClient once the peer has seen them (bounded wait).
    bool reached(int connections, int served, int closed) {
        // The worker counts in its own thread, so the expected numbers may appear a moment after
        // the client's call has returned. Up to 5000 tries with a pause of about a millisecond
        // bound the wait.
        for (int i = 0; i < 5000; ++i) {
            {
                std::lock_guard<std::mutex> hold(lock);
                if (accepted == connections && requests == served && closedByClient == closed) return true;
            }
            // poll ignores a negative descriptor, so this is a plain sleep of one millisecond,
            // taken outside the lock so that the worker can get on.
            pollfd none{-1, 0, 0};
            poll(&none, 1, 1);
        }
        std::lock_guard<std::mutex> hold(lock);
        // The numbers last seen go into the failure, since the ASSERT_TRUE around the call could
        // only say that the result was false.
        ADD_FAILURE() << "connections " << accepted << ", requests " << requests << ", closed "
                      << closedByClient;
        return false;
    }
};

// The codec records of the tests are static, as the program's are: each clearing releases what
// the record's last use held.

// A reply body written by the codec's server side.
template <class Message, class Put> std::string replyOf(Message &m, Put put) {
    // The writer reports through length how much it produced, and only that part of the buffer is
    // returned, so text that a test appends follows the message directly.
    std::vector<char> buffer(200000);
    char *cursor = buffer.data();
    int32_t length = 0;
    put(length, cursor, &m, 0);
    return std::string(buffer.data(), static_cast<size_t>(length));
}

// Server's reply to a search: its hit count and set number.
std::string searchReply(int32_t hits, int32_t set) {
    static C1011Message found{};
    IFC_IniC1011(&found);
    std::snprintf(found.header.service, sizeof found.header.service, "C1011");
    found.no_results = hits;
    found.set_number = set;
    return replyOf(found, IFC_PutC1011);
}

// A request body read back by the codec's server side.
template <class Message, class Get, class Ini>
void readRequest(const std::string &body, Message *m, Get get, Ini ini) {
    // The record is static in the callers, so it is initialised before each reading; otherwise
    // fields of an earlier request could pass for this one's.
    ini(m);
    std::vector<char> buffer(body.begin(), body.end());
    // The added null lies behind the body and is not counted in remaining, which comes from the
    // body's own size.
    buffer.push_back(0);
    char *cursor = buffer.data();
    int32_t remaining = static_cast<int32_t>(body.size());
    get(remaining, cursor, m, 0);
}

// Configuration and log file are set up once and shared by the whole suite, while profile and odr
// are new for each test. A change to PAR_MAINSET, such as a port, therefore outlasts its test, and
// log() also shows the lines of earlier tests.
class ServerCalls : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process number in the name keeps test programs running at the same time out of each
        // other's directory.
        dir = (fs::temp_directory_path() / ("replier_calls_" + std::to_string(getpid()))).string();
        fs::create_directories(fs::path(dir) / "etc");
        fs::create_directories(fs::path(dir) / "run");
        std::string rules = std::string(KV_SOURCE_DIR) + "/demo/etc/replier_rules.cfg";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before PAR_Config reads it. LIBM keeps MARC21 and LIBB keeps MAB2, which the
        // 239 cases depend on; the ports are replaced through serverAt.
        std::ofstream(fs::path(dir) / "etc" / "replier.cfg")
            << "(Communication)\nCompress = 0\n"
            << "(YazLog)\nLevel = 127\n"
            << "(Libraries)\nMARCDB = LIBM\nMABDB = LIBB\n"
            << "(LIBM)\nHost = 127.0.0.1\nPort = 1\nVersionId = 5.0\nWait = 5\nLang = ENG\n"
            << "User = DESK\nPass = DEMO-DESK\nRPNRules = " << rules
            << "\nRecordSyntax = MARC21\nTranslOut = utf8\n"
            << "(LIBB)\nHost = 127.0.0.1\nPort = 1\nRPNRules = " << rules
            << "\nRecordSyntax = MAB2\n";
        fs::path cwd = fs::current_path();
        // The configuration is named without a path and lies in etc beside run, so run is made the
        // working directory for the call and the former one is put back after it.
        fs::current_path(fs::path(dir) / "run");
        ASSERT_EQ(PAR_Config("replier.cfg"), 0);
        fs::current_path(cwd);
        COMM.config_set = PAR_MAINSET;
        STARTUP_Replier();
        ZLOG_Init(127, (dir + "/z.log").c_str());
    }
    static void TearDownTestSuite() {
        // The log is set up again without the file's name before the directory that holds the file
        // is removed.
        ZLOG_Init(0x1d, nullptr);
        PAR_FreeCfg();
        fs::remove_all(dir);
    }
    void SetUp() override {
        ASSERT_EQ(ZPROF_Init(&profile), 0);
        ASSERT_EQ(ZPROF_SetBase(profile, "MARCDB"), 0);
        // Memory for what YAZ builds in a test, such as sort sequences and scan terms: these are
        // not freed one by one but go with odr_destroy in TearDown.
        odr = odr_createmem(ODR_ENCODE);
    }
    void TearDown() override {
        // The connection belongs to the association, so it is closed while the profile is still
        // there to name it.
        DBA_CloseConnection(profile);
        ZPROF_Free(profile);
        odr_destroy(odr);
    }
    static void serverAt(const char *library, int port) {
        // To be called once the peer exists, as its port is not known earlier, and before the
        // request that should reach it.
        PAR_PutParm(PAR_MAINSET, library, "Port", std::to_string(port).c_str());
    }
    static std::string log() {
        // The file is read anew each time and holds everything logged since the suite began, so a
        // check that some text is absent covers the earlier tests too.
        std::ifstream in(dir + "/z.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static std::string dir;
    AssociationProfile *profile = nullptr;
    ODR odr = nullptr;
};
std::string ServerCalls::dir;

TEST_F(ServerCalls, ASearchRemembersItsSetAndAFetchAsksForThatSetsEntry) {
    {
        ScriptedServer peer(searchReply(12, 417));
        serverAt("LIBM", peer.port);
        long hits = 0;
        ASSERT_EQ(ZSEAR_Send(profile, "WTI=(rome)", 'N', &hits, "s1"), 0);
        EXPECT_EQ(hits, 12);
        static C1011Message sent{};
        readRequest(peer.request(), &sent, IFC_GetC1011, IFC_IniC1011);
        EXPECT_STREQ(sent.header.service, "C1011");
        // The library follows from the base, as the configuration maps MARCDB to LIBM, and the
        // user name comes from that library's section.
        EXPECT_STREQ(sent.header.library, "LIBM");
        EXPECT_STREQ(sent.header.user_name, "DESK");
        EXPECT_STREQ(sent.query, "WTI=(rome)");
        EXPECT_STREQ(sent.query_alpha, "L");
    }
    long number = 0;
    // The number from Server's reply is now kept under the name the search gave, and the fetches
    // below rely on it.
    ASSERT_EQ(ZPROF_GetSet(profile, "s1", &number, nullptr), 0);
    EXPECT_EQ(number, 417);

    // Records of five characters or fewer are delivered empty, without an error.
    for (const std::string text : {std::string("12345"), std::string("123456")}) {
        static C3008Message record{};
        IFC_IniC3008(&record);
        std::snprintf(record.header.service, sizeof record.header.service, "C3008");
        record.last_in_set = 1;
        // The record's text follows the encoded message without a length of its own.
        std::string reply = replyOf(record, IFC_PutC3008) + text;
        ScriptedServer peer(reply);
        serverAt("LIBM", peer.port);
        std::vector<char> buffer(ZFETCH_RECORD_MAX + 1);
        const char *database = nullptr;
        // Length starts at -1, a value no case expects, so the 0 for the five-character text shows
        // that the call has set it.
        int last = 0, length = -1;
        ASSERT_EQ(ZFETCH_Get(profile, &database, "s1", 3, yaz_oid_recsyn_usmarc, &last,
                             buffer.data(), &length),
                  0);
        EXPECT_STREQ(database, "MARCDB");
        EXPECT_EQ(last, 1);
        EXPECT_EQ(length, text.size() > 5 ? 6 : 0) << text;
        static C3008Message sent{};
        readRequest(peer.request(), &sent, IFC_GetC3008, IFC_IniC3008);
        // The set goes out by Server's number, 417, and not by the client's name s1.
        EXPECT_EQ(sent.set_number, 417);
        EXPECT_EQ(sent.set_entry, 3);
        EXPECT_STREQ(sent.format, "MARC21");
        // The library's TranslOut, written utf8 in the configuration, is sent in capitals.
        EXPECT_STREQ(sent.translate, "UTF8");
    }
}

TEST_F(ServerCalls, AnAssociationKeepsOneConnectionUntilItEndsOrServerClosesIt) {
    // Server closes each connection after its fourth request.
    KeepingServer peer(searchReply(3, 9), 4);
    serverAt("LIBM", peer.port);
    long hits = 0;
    for (const char *name : {"a", "b", "c"})
        ASSERT_EQ(ZSEAR_Send(profile, "WTI=(rome)", 'N', &hits, name), 0) << name;
    // Three searches under three names, yet one connection: it was kept open between the calls.
    ASSERT_TRUE(peer.reached(1, 3, 0));

    // Another association has a connection of its own.
    AssociationProfile *other = nullptr;
    ASSERT_EQ(ZPROF_Init(&other), 0);
    ASSERT_EQ(ZPROF_SetBase(other, "MARCDB"), 0);
    ASSERT_EQ(ZSEAR_Send(other, "WTI=(rome)", 'N', &hits, "a"), 0);
    // The counts are totals over all connections: the other association adds the second connection
    // and the fourth request.
    ASSERT_TRUE(peer.reached(2, 4, 0));

    // The fourth request ends the first connection on Server's side: the next call opens a
    // new one and is answered.
    ASSERT_EQ(ZSEAR_Send(profile, "WTI=(rome)", 'N', &hits, "d"), 0);
    // This is the fifth request in all but the fourth on the first connection, so the peer closes
    // that one after replying. The closed count stays 0 because it records closing by clients.
    ASSERT_TRUE(peer.reached(2, 5, 0));
    ASSERT_EQ(ZSEAR_Send(profile, "WTI=(rome)", 'N', &hits, "e"), 0);
    EXPECT_EQ(hits, 3);
    ASSERT_TRUE(peer.reached(3, 6, 0));

    // The end of an association closes its connection; the other's stays.
    DBA_CloseConnection(other);
    ZPROF_Free(other);
    ASSERT_TRUE(peer.reached(3, 6, 1));
    ASSERT_EQ(ZSEAR_Send(profile, "WTI=(rome)", 'N', &hits, "f"), 0);
    ASSERT_TRUE(peer.reached(3, 7, 1));
}

TEST_F(ServerCalls, APresentsRecordsComeInOneRequestAndEachFetchTakesItsOwnOnce) {
    static C3008Message record{};
    IFC_IniC3008(&record);
    std::snprintf(record.header.service, sizeof record.header.service, "C3008");
    // Server's reply to a range of four: the second entry was not converted (length 0).
    KeepingServer peer(replyOf(record, IFC_PutC3008) + "00008RECORD-A0000000008RECORD-C00008RECORD-D", 0);
    // In the scripted reply each entry has a length of five digits before its text: 00008 and
    // RECORD-A, then 00000 with no text, then RECORD-C and RECORD-D. They stand for entries 3 to 6
    // when the range starts at 3.
    serverAt("LIBM", peer.port);
    ASSERT_EQ(ZPROF_AddSet(profile, "s", 417), 0);
    std::vector<char> buffer(ZFETCH_RECORD_MAX + 1);
    const char *database = nullptr;
    int last = 0, length = 0;
    auto fetch = [&](int position) {
        // Length is cleared before each call, so a fetch that leaves it alone cannot return the
        // size of the record before it.
        length = 0;
        int rc = ZFETCH_Get(profile, &database, "s", position, yaz_oid_recsyn_usmarc, &last,
                            buffer.data(), &length);
        return rc == 0 ? std::string(buffer.data(), static_cast<size_t>(length)) : "refused";
    };

    // Nothing is asked for one record, an unknown set or a syntax the library does not keep.
    ZFETCH_Present(profile, "s", 1, 1, yaz_oid_recsyn_usmarc);
    ZFETCH_Present(profile, "none", 1, 5, yaz_oid_recsyn_usmarc);
    ZFETCH_Present(profile, "s", 1, 5, yaz_oid_recsyn_mab);
    // Four records from the third: one request for all four, before any fetch.
    ZFETCH_Present(profile, "s", 3, 4, yaz_oid_recsyn_usmarc);
    // Exactly one request so far also proves that the three calls above sent nothing.
    ASSERT_TRUE(peer.reached(1, 1, 0));
    {
        std::lock_guard<std::mutex> hold(peer.lock);
        static C3008Message sent{};
        readRequest(peer.bodies[0], &sent, IFC_GetC3008, IFC_IniC3008);
        EXPECT_STREQ(sent.header.action, "RANGE");
        EXPECT_STREQ(sent.header.message_text, "COUNT=4");
        EXPECT_EQ(sent.set_number, 417);
        EXPECT_EQ(sent.set_entry, 3);
        EXPECT_STREQ(sent.format, "MARC21");
        EXPECT_STREQ(sent.translate, "UTF8");
    }
    // The fetches take their records, in any order, without a call; a record serves once, and
    // the entry that did not come is fetched on its own.
    EXPECT_EQ(fetch(5), "RECORD-C");
    EXPECT_EQ(fetch(3), "RECORD-A");
    EXPECT_EQ(fetch(6), "RECORD-D");
    ASSERT_TRUE(peer.reached(1, 1, 0));
    {
        std::lock_guard<std::mutex> hold(peer.lock);
        // Emptied so that index 0 is the next request, the one for entry 4.
        peer.bodies.clear();
    }
    // The result is left unchecked, as the peer sends the same range reply to whatever it is
    // asked; what matters is that a request went out. Entry 3 then shows the same for a record
    // already handed over once.
    fetch(4);
    ASSERT_TRUE(peer.reached(1, 2, 0));
    fetch(3);
    ASSERT_TRUE(peer.reached(1, 3, 0));
    {
        std::lock_guard<std::mutex> hold(peer.lock);
        ASSERT_EQ(peer.bodies.size(), 2u);
        static C3008Message sent{};
        readRequest(peer.bodies[0], &sent, IFC_GetC3008, IFC_IniC3008);
        // A request for one entry carries no action, in contrast to the RANGE above.
        EXPECT_STREQ(sent.header.action, "");
        EXPECT_EQ(sent.set_entry, 4);
    }

    // Any other call forgets what came ahead: a sort may have reordered the set.
    ZFETCH_Present(profile, "s", 1, 3, yaz_oid_recsyn_usmarc);
    ASSERT_TRUE(peer.reached(1, 4, 0));
    EXPECT_EQ(fetch(1), "RECORD-A");
    ASSERT_TRUE(peer.reached(1, 4, 0));
    long hits = 0;
    // The peer answers even this search with its record reply, so the outcome is ignored; the call
    // only has to take place between the range and the next fetch.
    ZSEAR_Send(profile, "WTI=(rome)", 'N', &hits, "t");
    ASSERT_TRUE(peer.reached(1, 5, 0));
    // Entry 3 lay within the range of 1 to 3 and had not been taken, so without the search it
    // would have been served without a sixth request.
    fetch(3);
    ASSERT_TRUE(peer.reached(1, 6, 0));
}

TEST_F(ServerCalls, AFetchInASyntaxTheLibraryDoesNotKeepIs239AndAnUnknownSetIs30) {
    // The set is known here, so 239 can only be due to the syntax, while the unknown name below
    // gives 30. No peer is set up for these calls.
    ASSERT_EQ(ZPROF_AddSet(profile, "s", 5), 0);
    std::vector<char> buffer(ZFETCH_RECORD_MAX + 1);
    const char *database = nullptr;
    int last = 0, length = 0;
    EXPECT_EQ(ZFETCH_Get(profile, &database, "s", 1, yaz_oid_recsyn_mab, &last, buffer.data(), &length), 239);
    EXPECT_EQ(ZFETCH_Get(profile, &database, "s", 1, yaz_oid_recsyn_xml, &last, buffer.data(), &length), 239);
    EXPECT_EQ(ZFETCH_Get(profile, &database, "none", 1, yaz_oid_recsyn_usmarc, &last, buffer.data(), &length), 30);
    ASSERT_EQ(ZPROF_SetBase(profile, "MABDB"), 0);
    // The set is added under the new base as well, so that the refusal below concerns the syntax
    // and not a missing set.
    ASSERT_EQ(ZPROF_AddSet(profile, "s", 5), 0);
    EXPECT_EQ(ZFETCH_Get(profile, &database, "s", 1, yaz_oid_recsyn_usmarc, &last, buffer.data(), &length), 239);
}

TEST_F(ServerCalls, AnErrorReplyOrNoServerIs109AndTheErrorIsLogged) {
    static C1011Message failed{};
    IFC_IniC1011(&failed);
    std::snprintf(failed.header.service, sizeof failed.header.service, "C1011");
    failed.header.error_code = 4;
    std::snprintf(failed.header.error_text, sizeof failed.header.error_text, "No such file");
    {
        ScriptedServer peer(replyOf(failed, IFC_PutC1011));
        serverAt("LIBM", peer.port);
        // Starting from 5 shows that a failed search sets the hit count to 0 and does not just
        // leave it alone.
        long hits = 5;
        EXPECT_EQ(ZSEAR_Send(profile, "WTI=(rome)", 'N', &hits, "s2"), 109);
        EXPECT_EQ(hits, 0);
    }
    EXPECT_NE(log().find("C1011: No such file [4]"), std::string::npos) << log();
    long number = 0;
    // The failed search must not leave its name behind, or a later fetch would ask for a set that
    // does not exist.
    EXPECT_EQ(ZPROF_GetSet(profile, "s2", &number, nullptr), 30);
    // Nobody listening.
    ScriptedServer closed("");
    int port = closed.port;
    // Shutting the listener down makes the worker's accept fail, so the thread ends and the
    // destructor's join returns.
    shutdown(closed.listener, SHUT_RDWR);
    close(closed.listener);
    // The destructor closes whatever listener holds. A new socket, not listening, gives it a
    // descriptor of its own; the old number might by then belong to another open file.
    closed.listener = socket(AF_INET, SOCK_STREAM, 0);
    serverAt("LIBM", port);
    long hits = 0;
    EXPECT_EQ(ZSEAR_Send(profile, "WTI=(rome)", 'N', &hits, "s3"), 109);
}

TEST_F(ServerCalls, AScanReportsNoAccEntriesAndPartialWhenFewerThanAsked) {
    // Server's list: a header line, then one line per term (count column, term column).
    auto line = [](const std::string &count, const std::string &term) {
        // A column's size counts its own four digits, nine blanks and the text: OCC gives 3 + 13,
        // written 0016.
        auto column = [](const std::string &text) {
            char size[5];
            std::snprintf(size, sizeof size, "%04zu", text.size() + 13);
            return std::string(size) + std::string(9, ' ') + text;
        };
        std::string body = "002L" + column(count) + column(term);
        char size[5];
        // The line's size includes its own four digits too. For the header line, 002L and columns
        // of 16 and 17 make 37, so the line starts with 0041.
        std::snprintf(size, sizeof size, "%04zu", body.size() + 4);
        return std::string(size) + body;
    };
    struct Case {
        int asked, noAcc, entries;
        bend_scan_status status;
    };
    for (const Case &c : {Case{10, 10, 10, BEND_SCAN_SUCCESS}, Case{10, 6, 6, BEND_SCAN_PARTIAL},
                          Case{10, 1, 1, BEND_SCAN_PARTIAL}}) {
        static C1020Message scan{};
        IFC_IniC1020(&scan);
        std::snprintf(scan.header.service, sizeof scan.header.service, "C1020");
        // The count in the message and the number of term lines appended below agree; the header
        // line is not part of the count.
        scan.no_acc = c.noAcc;
        std::string list = line("OCC", "TERM");
        for (int i = 1; i <= c.noAcc; ++i)
            list += line(std::to_string(i), "term " + std::to_string(i));
        ScriptedServer peer(replyOf(scan, IFC_PutC1020) + list);
        serverAt("LIBM", peer.port);
        ScanEntry *table = ZPROF_ScanEntries(profile);
        // Goes in as the number of entries asked for and comes back as the number delivered: 10
        // becomes 6 in the second case, and the status becomes partial.
        int entries = c.asked;
        bend_scan_status status = BEND_SCAN_SUCCESS;
        ASSERT_EQ(ZSCAN_Send(profile, "tit", "rome", table, &entries, &status), 0);
        EXPECT_EQ(entries, c.entries) << c.noAcc;
        EXPECT_EQ(status, c.status) << c.noAcc;
        EXPECT_STREQ(table[0].term, "term 1");
        EXPECT_EQ(table[0].occurrences, 1);
        EXPECT_EQ(std::string(table[c.entries - 1].term), "term " + std::to_string(c.entries));
        static C1020Message sent{};
        readRequest(peer.request(), &sent, IFC_GetC1020, IFC_IniC1020);
        // The index name goes out in capitals, while the term keeps its case.
        EXPECT_STREQ(sent.req_code, "TIT");
        EXPECT_STREQ(sent.req_text, "rome");
        EXPECT_STREQ(sent.header.action, "TEXT");
        EXPECT_EQ(sent.no_next_acc, c.asked);
    }
}

TEST_F(ServerCalls, SortKeysTakeTheFirstThreeAndRefuseWhatServerCannotSortBy) {
    struct Case {
        const char *spec;
        int code;
        const char *codes; // the three codes sent, joined
        // The letter follows the first key's direction, A for < and D for >. The third case stays
        // A although its second key is descending.
        char letter;
    };
    // Attribute 4 and the word title, in either case, give code 01, and 31 gives 02. The third
    // case has four keys, of which the last is dropped, leaving 01, 02 and 01.
    const std::vector<Case> cases = {
        {"1=4 <", 0, "01", 'A'},
        {"title >", 0, "01", 'D'},
        {"1=4 < 1=31 > TITLE < 1=31 <", 0, "010201", 'A'},
        {"1=1003 <", 207, "", 0},
        {"author <", 207, "", 0},
    };
    for (const Case &c : cases) {
        Z_SortKeySpecList *list = yaz_sort_spec(odr, c.spec);
        ASSERT_NE(list, nullptr) << c.spec;
        char codes[3][6] = {"", "", ""};
        char letter = 0;
        EXPECT_EQ(ZSORT_Keys(profile, list, codes, &letter), c.code) << c.spec;
        // After a refusal the codes and the letter are not looked at; callers should go by the
        // return value first.
        if (c.code != 0) continue;
        EXPECT_EQ(std::string(codes[0]) + codes[1] + codes[2], c.codes) << c.spec;
        EXPECT_EQ(letter, c.letter) << c.spec;
    }
    // An element-set key alone, a database-specific one, none at all.
    Z_SortKeySpecList *list = yaz_sort_spec(odr, "1=4 <");
    char codes[3][6] = {"", "", ""};
    char letter = 0;
    // Only the tag is changed and the union still holds the attribute key, so this works as long
    // as ZSORT_Keys decides by the tag before it touches the contents.
    list->specs[0]->sortElement->u.generic->which = Z_SortKey_elementSpec;
    EXPECT_EQ(ZSORT_Keys(profile, list, codes, &letter), 207);
    list->specs[0]->sortElement->which = Z_SortElement_databaseSpecific;
    EXPECT_EQ(ZSORT_Keys(profile, list, codes, &letter), 210);
    list->num_specs = 0;
    EXPECT_EQ(ZSORT_Keys(profile, list, codes, &letter), 237);
    EXPECT_NE(log().find("Sort: key 1 is of type elementSpec"), std::string::npos);
}

TEST_F(ServerCalls, ASortOfFourKeysSendsThreeForTheSetOfItsName) {
    ASSERT_EQ(ZPROF_AddSet(profile, "s", 77), 0);
    static C1021Message sorted{};
    IFC_IniC1021(&sorted);
    std::snprintf(sorted.header.service, sizeof sorted.header.service, "C1021");
    ScriptedServer peer(replyOf(sorted, IFC_PutC1021));
    serverAt("LIBM", peer.port);
    ASSERT_EQ(ZSORT_Run(profile, "s", yaz_sort_spec(odr, "1=31 > 1=4 > 1=31 > 1=4 <")), 0);
    std::string body = peer.request();
    // Past the header: the set number, three codes of five places and the sequence letter.
    std::string tail = body.substr(body.size() - 22);
    EXPECT_EQ(tail.substr(0, 6), "000077") << body;
    EXPECT_EQ(tail.substr(6, 15), "02   01   02   ") << body;
    EXPECT_EQ(tail.substr(21, 1), "D") << body;
    EXPECT_EQ(ZSORT_Run(profile, "unknown", yaz_sort_spec(odr, "1=4 <")), 30);
    // The fourth key is dropped without a log line, in contrast to a key that is refused for its
    // type.
    EXPECT_EQ(log().find("Sort: key 4"), std::string::npos);
}

} // namespace

namespace {

TEST(Diagnostics, TheBib1SetHoldsItsCodesWithThePublishedTexts) {
    // Adding a row to the table or removing one means changing this number as well.
    EXPECT_EQ(DIAG_Count(), 174);
    const std::vector<std::pair<int, const char *>> rows = {
        {11, "Too many characters in search statement"},
        {23, "Specified combination of databases not supported"},
        {30, "Specified result set does not exist"},
        {31, "Resources exhausted - no results available"},
        {107, "Query type not supported"},
        {109, "Database unavailable"},
        {123, "Unsupported attribute combination"},
        {205, "Only zero step size supported for Scan"},
        {207, "Cannot sort according to sequence"},
        {208, "No result set name supplied on Sort"},
        {210, "Database specific sort not supported"},
        {214, "Illegal sort relation"},
        {229, "Term type not supported"},
        {230, "Sort: too many input results"},
        {235, "Database does not exist"},
        {237, "Sort: illegal sort"},
        {239, "Record syntax not supported"},
        {1010, "Init/AC: Bad Userid"},
        {1011, "Init/AC: Bad Userid and/or Password"},
        {1018, "Init/AC: System temporarily out of resources"},
    };
    for (const auto &[code, text] : rows)
        EXPECT_STREQ(DIAG_Text(code), text) << code;
    // A code the table does not hold gives a null pointer, so a caller has to test the result
    // before printing it.
    for (int code : {0, 34, 204, 1030, 1074})
        EXPECT_EQ(DIAG_Text(code), nullptr) << code;
}

} // namespace

namespace {

TEST_F(ServerCalls, ASortSortsItsOneInputSetWhichTheOutputNameThenNamesToo) {
    ASSERT_EQ(ZPROF_AddSet(profile, "in", 77), 0);
    static C1021Message sorted{};
    IFC_IniC1021(&sorted);
    std::snprintf(sorted.header.service, sizeof sorted.header.service, "C1021");
    char in[] = "in", other[] = "other";
    char *one[] = {in}, *two[] = {in, other};
    struct Case {
        int inputs;
        char **names;
        int code;
    };
    // One input set is sorted, two are refused with 230 and none with 208. Only the first case
    // gets a peer, because ScriptedServer's destructor waits for a connection that a refused sort
    // does not make.
    for (const Case &c : {Case{1, one, 0}, Case{2, two, 230}, Case{0, nullptr, 208}}) {
        std::unique_ptr<ScriptedServer> peer;
        if (c.code == 0) {
            peer = std::make_unique<ScriptedServer>(replyOf(sorted, IFC_PutC1021));
            serverAt("LIBM", peer->port);
        }
        bend_sort_rr request{};
        request.num_input_setnames = c.inputs;
        request.input_setnames = c.names;
        request.output_setname = const_cast<char *>("out");
        request.sort_sequence = yaz_sort_spec(odr, "1=4 <");
        request.stream = odr;
        // The handler returns 0 even when it refuses; the outcome is in errcode and sort_status.
        EXPECT_EQ(ZASSOC_Sort(profile, &request), 0);
        EXPECT_EQ(request.errcode, c.code) << c.inputs;
        EXPECT_EQ(request.sort_status, c.code == 0 ? Z_SortResponse_success : Z_SortResponse_failure);
    }
    long number = 0;
    // The output name refers to Server's set 77, the same as the input: the set was sorted in
    // place and not copied.
    ASSERT_EQ(ZPROF_GetSet(profile, "out", &number, nullptr), 0);
    EXPECT_EQ(number, 77);
}

TEST_F(ServerCalls, ATypeTwoQueryOf500BytesOrOneNamingAnotherAssociationsSetIsRefused) {
    long hits = 0;
    std::string query(500, 'a');
    EXPECT_EQ(ZSEAR_CCLQuery(profile, query.data(), 500, "MARCDB", &hits, "s"), 11);
    // The association owns set 12 only. Set 13 is refused in several spellings, with blanks, in
    // brackets and in lower case, and the last query fails on its 14 although its first reference
    // is the association's own.
    ASSERT_EQ(ZPROF_AddSet(profile, "mine", 12), 0);
    for (const char *text : {"SET=13", "WTI=(a) AND SET = 13", "set=(13)", "SET=12 OR SET=14"})
        EXPECT_EQ(ZSEAR_CCLQuery(profile, text, static_cast<int>(std::strlen(text)), "MARCDB", &hits, "s"), 30)
            << text;
    // A word that merely ends in SET is no reference: the search goes to Server.
    ScriptedServer peer(searchReply(0, 3));
    serverAt("LIBM", peer.port);
    const char *word = "WRD=(offset=5)";
    EXPECT_EQ(ZSEAR_CCLQuery(profile, word, static_cast<int>(std::strlen(word)), "MARCDB", &hits, "s"), 0);
}

} // namespace

namespace {

// A scan term with its attributes parsed from PQF.
Z_AttributesPlusTerm *scanTerm(ODR odr, const char *pqf) {
    YAZ_PQF_Parser parser = yaz_pqf_create();
    Odr_oid *set = nullptr;
    // The term is allocated from odr and so outlives the parser destroyed on the next line. Text
    // that does not parse gives a null pointer, which the caller checks.
    Z_AttributesPlusTerm *term = yaz_pqf_scan(parser, odr, &set, pqf);
    yaz_pqf_destroy(parser);
    return term;
}

// Each row breaks one condition and keeps the others valid, so the code shows which check refused
// it. No peer is set up, as nothing should be sent.
TEST_F(ServerCalls, AScanIsRefusedBeforeServerForWhatItCannotAsk) {
    char marc[] = "MARCDB", other[] = "MABDB", none[] = "NOWHERE";
    char *one[] = {marc}, *two[] = {marc, other}, *unknown[] = {none};
    std::string longTerm = "@attr 1=4 " + std::string(100, 'a');
    int step = 1;
    struct Case {
        int bases;
        char **names;
        std::string pqf;
        int *step;
        int entries;
        bool octets; // a general (octet) term
        int code;
        // This is the diagnostic's own text except for 235, where it is the name of the database
        // that was not found.
        const char *text;
    };
    const std::vector<Case> cases = {
        {2, two, "@attr 1=4 rome", nullptr, 10, true, 23, "Specified combination of databases not supported"},
        {1, unknown, "@attr 1=4 rome", nullptr, 10, true, 235, "NOWHERE"},
        {1, one, "@attr 1=4 rome", nullptr, 10, false, 229, "Term type not supported"},
        {1, one, "@attr 1=4 rome", &step, 10, true, 205, "Only zero step size supported for Scan"},
        {1, one, longTerm, nullptr, 10, true, 11, "Too many characters in search statement"},
        {1, one, "@attr 1=4 rome", nullptr, 201, true, 31, "Resources exhausted - no results available"},
    };
    for (const Case &c : cases) {
        bend_scan_rr request{};
        request.num_bases = c.bases;
        request.basenames = c.names;
        request.term = scanTerm(odr, c.pqf.c_str());
        ASSERT_NE(request.term, nullptr) << c.pqf;
        // Only the tag is switched; the term's data stays as the parser left it, since the type
        // alone must lead to the refusal.
        if (!c.octets) request.term->term->which = Z_Term_characterString;
        request.step_size = c.step;
        request.num_entries = c.entries;
        request.stream = odr;
        EXPECT_EQ(ZASSOC_Scan(profile, &request), 0);
        EXPECT_EQ(request.errcode, c.code) << c.pqf;
        EXPECT_STREQ(request.errstring, c.text) << c.code;
        // A refused scan reports no entries, so the number asked for cannot be mistaken for a
        // number of entries filled in.
        EXPECT_EQ(request.num_entries, 0) << c.code;
    }
}

TEST_F(ServerCalls, ASearchOfAnUnknownDatabaseOrAnotherQueryTypeIsRefused) {
    char none[] = "NOWHERE", marc[] = "MARCDB";
    char *unknown[] = {none}, *one[] = {marc};
    Z_Query query{};
    // The same query serves both searches. With the unknown database the answer is 235, so the
    // database is checked before the query type, which gives 107 once the database is known.
    query.which = Z_Query_type_101 + 100; // no type Replier knows
    bend_search_rr request{};
    request.num_bases = 1;
    request.basenames = unknown;
    request.query = &query;
    request.setname = const_cast<char *>("default");
    request.stream = odr;
    EXPECT_EQ(ZASSOC_Search(profile, &request), 0);
    EXPECT_EQ(request.errcode, 235);
    EXPECT_STREQ(request.errstring, "NOWHERE");
    request.basenames = one;
    EXPECT_EQ(ZASSOC_Search(profile, &request), 0);
    EXPECT_EQ(request.errcode, 107);
    EXPECT_STREQ(request.errstring, "Query type not supported");
}

} // namespace

namespace {

TEST_F(ServerCalls, TheInitsAuthenticationIsCheckedAgainstUserAndPass) {
    char user[] = "Z39USER", password[] = "SECRETPW", wrong[] = "WRONG", lower[] = "z39user";
    char open[] = "Z39USER/SECRETPW", openWrong[] = "Z39USER/WRONG";
    Z_IdPass right{nullptr, user, password}, badPassword{nullptr, user, wrong},
        otherCase{nullptr, lower, password};
    // The structure keeps the pointer and copies nothing, so the Z_IdPass and the strings behind
    // it must live until the last check below.
    auto idPass = [](Z_IdPass *p) {
        Z_IdAuthentication a{};
        a.which = Z_IdAuthentication_idPass;
        a.u.idPass = p;
        return a;
    };
    auto openForm = [](char *text) {
        Z_IdAuthentication a{};
        a.which = Z_IdAuthentication_open;
        a.u.open = text;
        return a;
    };
    Z_IdAuthentication anonymous{};
    anonymous.which = Z_IdAuthentication_anonymous;
    Z_IdAuthentication a1 = idPass(&right), a2 = idPass(&badPassword), a3 = idPass(&otherCase),
                       a4 = openForm(open), a5 = openForm(openWrong);
    struct Case {
        const char *what;
        const Z_IdAuthentication *auth;
        // The expected codes for User and Pass both set, for Pass empty, and for both empty.
        int withPass, withoutPass, withoutUser;
    };
    // 1010 stands for a user name that differs, including by case, and 1011 for a wrong password
    // or none given. With Pass empty the idPass form is judged by its user alone, while the open
    // form with a password gets 1011. With User empty as well, each case returns 0, even a null
    // authentication.
    const std::vector<Case> cases = {
        {"idPass", &a1, 0, 0, 0},          {"idPass, wrong password", &a2, 1011, 0, 0},
        {"idPass, user in lower case", &a3, 1010, 1010, 0},
        {"open", &a4, 0, 1011, 0},         {"open, wrong password", &a5, 1011, 1011, 0},
        {"anonymous", &anonymous, 1011, 1011, 0}, {"none", nullptr, 1011, 1011, 0},
    };
    auto settings = [](const char *u, const char *p) {
        PAR_PutParm(PAR_MAINSET, "Communication", "User", u);
        PAR_PutParm(PAR_MAINSET, "Communication", "Pass", p);
    };
    for (const Case &c : cases) {
        // The settings are written before each check, so ZASSOC_CheckAuth has to read them at the
        // time of the call and not keep values from an earlier one.
        settings("Z39USER", "SECRETPW");
        EXPECT_EQ(ZASSOC_CheckAuth(c.auth), c.withPass) << c.what;
        settings("Z39USER", "");
        EXPECT_EQ(ZASSOC_CheckAuth(c.auth), c.withoutPass) << c.what;
        settings("", "");
        EXPECT_EQ(ZASSOC_CheckAuth(c.auth), c.withoutUser) << c.what;
    }
    // The configured password must not show up in the log, not even after the refused attempts
    // above.
    EXPECT_EQ(log().find("SECRETPW"), std::string::npos);
}

} // namespace
