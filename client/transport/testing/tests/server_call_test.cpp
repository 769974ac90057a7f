// LibraryDirectory::ServerCall against the real Server: every encryption mode answered, a wrong
// password answered with Server's message, the application id of each program read by Server
// (its IP filter of that id applies), an idle-closed connection made again, CloseConnection
// "Y" one connection per call.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "server/foundation/crypt.h"
#include "server/foundation/ifc.h"
#include "server/requests/wire/named_fields.h"
#include "server/requests/wire/wire.h"

namespace {

// Sends requests through LibraryDirectory::ServerCall to a running Server and checks the reply,
// the state of the connection and the logs of both ends. The tests share this one runtime, made
// once for the suite, but start Server anew with the settings of their case. A test calls Start,
// which sets up both ends, and then SessionStart or ServerCall with a packed record; TearDown
// dismantles the client before Server stops. Roots, login and connection belong to the whole
// process, so the order of these steps matters.
ClientServerFixture fixture;

// The outcome of one call. header is filled only when the call was replied to; otherwise it stays
// zeroed, so result has to be checked before error_code means anything.
struct Answer {
    int result = 0;
    MessageHeader header{};
    std::string record;
};

class ServerCallReal : public testing::Test {
public:
    static void SetUpTestSuite() { ASSERT_TRUE(fixture.Make("kv_server_call_")); }
    static void TearDownTestSuite() { fixture.Remove(); }

protected:
    void TearDown() override {
        // The client side goes first, while Server still runs; the roots are cleared last, when
        // nothing of the client is left to use them.
        directory.reset();
        DestroyServerConnection();
        fixture.Stop();
        CRY_SetKey("");
        SetDataRoot("");
        SetInstallRoot("");
    }
    // May be called several times within a test, as the loops over rows do: it first takes down
    // what the previous call set up, and Server restarts with the new configuration.
    void Start(const ClientServerSetup &setup, const LoginState &login = LoginState()) {
        directory.reset();
        DestroyServerConnection();
        fixture.Stop();
        ASSERT_TRUE(fixture.Start(setup, login.program)) << fixture.Errors();
        SetLoginState(login);
        // Needed on every start: the socket settings are read once and then kept, so without this
        // the CloseConnection line of a new case would go unnoticed.
        SocketCleanup();
        CreateServerConnection();
        directory = std::make_unique<LibraryDirectory>();
    }
    // Packs a C0101 request whose header carries the login, sends it and unpacks the reply's
    // header. The password travels in the record itself, so a wrong one is found out by Server and
    // not by the client.
    Answer SessionStart(const std::string &password) {
        WireLogin login;
        login.user = "SYS";
        login.password = password;
        std::string record = WIRE_Header(login, "C0101", "");
        // The buffer has the full message size although the request is short, because the reply
        // comes back in the same memory; length goes in as the size of the request and comes out
        // as that of the reply.
        std::vector<char> buffer(kMessageBufferSize);
        std::memcpy(buffer.data(), record.data(), record.size());
        int32_t length = static_cast<int32_t>(record.size());
        Answer answer;
        answer.result = directory->ServerCall("L-BIB", buffer.data(), length,
                                              static_cast<int32_t>(buffer.size()), false);
        answer.record.assign(buffer.data(), static_cast<size_t>(length));
        if (answer.result == kCallReplied) {
            int32_t unread = length;
            const char *cursor = buffer.data();
            IFC_ClientGetHdr(unread, cursor, &answer.header);
        }
        return answer;
    }
    std::unique_ptr<LibraryDirectory> directory;
};

// Gives both ends the same keys, so that a row differs from the others only in what it names. An
// empty text leaves the key out of both configurations.
ClientServerSetup Mode(int mode, const std::string &scramble = "", const std::string &des = "") {
    ClientServerSetup s;
    s.mode = mode;
    s.serverScrambleKey = s.clientScrambleKey = scramble;
    s.serverDesKey = s.clientDesKey = des;
    return s;
}

TEST_F(ServerCallReal, EveryModeIsAnsweredAndAWrongPasswordComesBackAsAReply) {
    struct Row {
        const char *name;
        ClientServerSetup setup;
    } rows[] = {
        {"no encryption", Mode(0)},
        {"built-in scrambler", Mode(1)},
        {"configured scrambler key on both ends", Mode(1, TestScrambleKey(5))},
        {"DES with key files on both ends", Mode(2, "", "Kv-Des-Key")},
    };
    // Every row restarts Server and client, since the mode and the keys stand in files written by
    // Start.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Start(r.setup);
        Answer start = SessionStart("DEMO-ADMIN");
        ASSERT_EQ(start.result, kCallReplied) << fixture.Errors();
        EXPECT_EQ(start.header.error_code, 0) << start.header.error_text;
        // The month name occurs in the body of a granted reply. Finding it shows that the text
        // after the header was decrypted as well, and its absence below shows that a refusal does
        // not carry that body.
        EXPECT_NE(start.record.find("January"), std::string::npos);
        std::string module, service;
        GetReplyModuleAndService(module, service);
        EXPECT_FALSE(module.empty());

        Answer wrong = SessionStart("WRONG");
        // A refused login is still an answered call: the transport reports success, and the
        // refusal stands in the header's error code and text.
        ASSERT_EQ(wrong.result, kCallReplied);
        EXPECT_NE(wrong.header.error_code, 0);
        EXPECT_NE(std::string(wrong.header.error_text), "");
        EXPECT_EQ(wrong.record.find("January"), std::string::npos);
        EXPECT_TRUE(SocketConnectionWasKept()); // the second call went on the first connection
        const std::string &line = *directory->Transactions().GetLine(1);
        EXPECT_EQ(line.substr(0, 5), "L-BIB");
        EXPECT_EQ(line.substr(17, 13), "C0101      01");
        EXPECT_EQ(line.substr(30, 20).find_first_not_of(' ') != std::string::npos, true);
    }
}

TEST_F(ServerCallReal, ServerReadsTheApplicationIdOfEveryProgramEvenWithLongTexts) {
    // Each program's own IP filter admits another address only: Server refuses the call when,
    // and only when, it read that program's id from the envelope.
    ClientServerSetup setup;
    // One filter section for each id, none of which admits the loopback address the client calls
    // from.
    for (const char *id : {"PURVEYOR", "CAT", "LENDER", "FARLEND", "UTIL"})
        setup.serverConfig += std::string("(Ipfilter") + id + ")\nAllowed = 10.9.9.9\n\n";
    struct Row {
        int program;
        size_t station, profile;
    } rows[] = {{1, 8, 0}, {2, 8, 7}, {3, 8, 0}, {4, 8, 0}, {5, 8, 0}, {6, 8, 0},
                {1, 51, 40}, {2, 51, 40}, {5, 51, 40}};
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.program) + " " + std::to_string(r.station));
        LoginState login;
        login.program = r.program;
        // station and profile are lengths, not texts: the rows with 51 and 40 send long values, to
        // show that these do not disturb the place where Server reads the id.
        login.stationId = std::string(r.station, 'S');
        login.profile = std::string(r.profile, 'P');
        // The program number takes effect in Start, which passes it to the fixture and sets the
        // login, so every row needs a start of its own.
        Start(setup, login);
        Answer answer = SessionStart("DEMO-ADMIN");
        ASSERT_EQ(answer.result, kCallReplied);
        // The password is right here, so code 9 together with the text pins the refusal on the
        // filter and not on the login.
        EXPECT_EQ(answer.header.error_code, 9);
        EXPECT_NE(std::string(answer.header.error_text).find("Denying Access"), std::string::npos)
            << answer.header.error_text;
    }
    // Without the filters the same calls are served.
    LoginState login;
    // The cross-check uses the long texts again: if they alone caused a refusal, this call would
    // fail too.
    login.program = 1;
    login.stationId = std::string(51, 'S');
    login.profile = std::string(40, 'P');
    Start(ClientServerSetup(), login);
    EXPECT_EQ(SessionStart("DEMO-ADMIN").header.error_code, 0);
}

TEST_F(ServerCallReal, IdleCloseIsMadeGoodAndCloseConnectionOpensOnePerCall) {
    ClientServerSetup idle;
    idle.maxIdle = 1;
    Start(idle);
    ASSERT_EQ(SessionStart("DEMO-ADMIN").result, kCallReplied);
    // Called with the same address, this returns the socket of the kept connection and so gives
    // the test a number to watch without sending anything.
    int kept = SocketConnect(fixture.Address().c_str());
    ASSERT_GE(kept, 0);
    // No request is under way, so the socket turns readable only when the other end closes. The
    // wait ends after ten seconds at the latest.
    pollfd p{kept, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1); // Server's idle close
    // The closed connection looks readable to the probe in SocketConnect, which therefore makes a
    // new one. The caller sees an ordinary reply and no error.
    Answer again = SessionStart("DEMO-ADMIN");
    ASSERT_EQ(again.result, kCallReplied);
    EXPECT_EQ(again.header.error_code, 0);
    EXPECT_FALSE(SocketConnectionWasKept());
    // These are the columns of the two digits checked in the first test: the call after the idle
    // close shows 01 like an undisturbed one.
    EXPECT_EQ(directory->Transactions().GetLine(1)->substr(27, 3), " 01");

    ClientServerSetup single;
    // The line break at the end is required, because the fixture may put a further line of [Main]
    // right behind this text.
    single.clientMain = "CloseConnection = Y\n";
    Start(single);
    // The first call has a new connection in any case; it is the second and third that show the
    // setting at work.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Answer answer = SessionStart("DEMO-ADMIN");
        ASSERT_EQ(answer.result, kCallReplied);
        EXPECT_EQ(answer.header.error_code, 0);
        EXPECT_FALSE(SocketConnectionWasKept());
    }
}

// The traffic log masks what Server's request log masks, request and reply alike: the line of
// each record ends as Server's line of the same payload ends, and no secret is in either.
TEST_F(ServerCallReal, TrafficLogMasksWhatServersRequestLogMasks) {
    ClientServerSetup setup;
    setup.clientIni = "[General]\nRawLog = Yes\n";
    setup.serverKeys = {{"Bodies", "Y"}};
    Start(setup);
    // A wrong header password: Server refuses them all, so nothing changes in the pool.
    WireLogin login;
    login.user = "SYS";
    login.password = "SECRETPW1";
    // fields are name=value pairs packed into the request. secrets are the parts of them, and of
    // the header, that must not appear in either log.
    struct Row {
        const char *code;
        std::vector<std::string> fields;
        std::vector<std::string> secrets;
    } rows[] = {
        {"C0111", {}, {"SECRETPW1"}},
        {"C0150", {"new_password=SECRETPW2"}, {"SECRETPW1", "SECRETPW2"}},
        {"C0106", {"key=SECRETKEY3", "verification=SECRETVER4"},
         {"SECRETPW1", "SECRETKEY3", "SECRETVER4"}},
        {"C0121", {"f108=SECRETPAT5", "f100=reader@example.org"},
         {"SECRETPW1", "SECRETPAT5", "reader@example.org"}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.code);
        std::string record;
        ASSERT_EQ(WIRE_PackNamed(login, r.code, "", r.fields, record), "");
        // Makes sure the secret really is in the record as sent; otherwise its absence from the
        // logs would prove nothing.
        for (const std::string &secret : r.secrets) ASSERT_NE(record.find(secret), std::string::npos);
        std::vector<char> buffer(kMessageBufferSize);
        std::memcpy(buffer.data(), record.data(), record.size());
        int32_t length = static_cast<int32_t>(record.size());
        // Server refuses these requests because of the password, yet a refusal is a reply, so a
        // request and a reply are logged for each row.
        ASSERT_EQ(directory->ServerCall("L-BIB", buffer.data(), length,
                                        static_cast<int32_t>(buffer.size()), false),
                  kCallReplied);
    }
    fixture.Stop(); // Server writes what its log holds
    std::string ours = WIRE_ReadFile(directory->RawLogPath());
    std::string theirs = WIRE_ReadFile(fixture.Runtime().dir() + "/run/request.log");
    std::vector<std::string> ourLines, theirLines;
    // Takes complete lines only: text after the last line break is left out. The same loop follows
    // for Server's log.
    for (size_t at = 0, end; (end = ours.find('\n', at)) != std::string::npos; at = end + 1)
        ourLines.push_back(ours.substr(at, end - at));
    for (size_t at = 0, end; (end = theirs.find('\n', at)) != std::string::npos; at = end + 1)
        theirLines.push_back(theirs.substr(at, end - at));
    // Four calls with one line for the request and one for the reply make eight.
    ASSERT_EQ(ourLines.size(), 8u) << ours;
    for (const Row &r : rows)
        for (const std::string &secret : r.secrets) {
            EXPECT_EQ(ours.find(secret), std::string::npos) << secret;
            EXPECT_EQ(theirs.find(secret), std::string::npos) << secret;
        }
    // Each of our lines: its direction, the time, then the record; Server's line of the same
    // payload ends with the same masked record (its envelope before it).
    for (size_t i = 0; i < ourLines.size(); ++i) {
        SCOPED_TRACE(ourLines[i].substr(0, 40));
        const std::string &line = ourLines[i];
        ASSERT_GT(line.size(), 27u);
        // Requests and replies alternate, so an even index is a request and an odd one its reply.
        EXPECT_EQ(line.substr(0, 6), i % 2 == 0 ? "OUT  [" : "IN   [");
        EXPECT_EQ(line[8], '.');
        EXPECT_EQ(line.substr(25, 2), "] ");
        // The prefix has 27 characters: 6 for the direction and the bracket, 19 for the time and 2
        // for the closing bracket and blank. The rest is the masked record.
        std::string data = line.substr(27);
        bool found = false;
        // Directions are mirrored: what the client logs as OUT, Server logs as IN. The match is
        // made at the end of Server's line, which must be at least 100 characters longer to leave
        // room for the envelope before the record.
        for (const std::string &their : theirLines)
            if (their.size() >= data.size() + 100 &&
                their.compare(their.size() - data.size(), data.size(), data) == 0 &&
                their.substr(0, 3) == (i % 2 == 0 ? "IN " : "OUT"))
                found = true;
        EXPECT_TRUE(found) << data.substr(0, 60);
    }
    struct stat st {};
    ASSERT_EQ(stat(directory->RawLogPath().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: the log may be read and
    // written by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

} // namespace
