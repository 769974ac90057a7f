// The client's framing parts against the real Server: a request compressed, encrypted in each
// mode, sent and received on the socket channel, and Server's reply decoded by the client's own
// coders. Byte-for-byte agreement is what lets Server read the request and the client the reply.
#include <gtest/gtest.h>

#include <poll.h>

#include <csignal>

#include <cstdio>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/transport/testing/client_fixture.h"
#include "client/transport/identity.h"
#include "client/transport/message_coding.h"
#include "client/transport/socket_channel.h"
#include "server/foundation/crypt.h"
#include "server/foundation/ifc.h"
#include "server/requests/wire/wire.h"

namespace {

// Runs requests from the client's own coders against a started Server and checks what comes back.
// Start launches Server with one setup and then loads the matching keys into this process; Call
// takes a record through compression, encryption and framing, sends it, and undoes the same steps
// on the reply. The fixture, the connection kept by the socket channel and the scrambler key are
// shared by the whole process. A test that runs several setups therefore ends each with
// SocketCleanup and Stop before the next Start.
ClientServerFixture fixture;

// The server's key comes before the client's in both pairs, and unequal values give a setup whose
// two ends disagree. DES keys follow the scrambler keys, so a mode 2 row passes two empty strings
// first.
ClientServerSetup Mode(int mode, const std::string &serverScramble = "",
                       const std::string &clientScramble = "", const std::string &serverDes = "",
                       const std::string &clientDes = "") {
    ClientServerSetup e;
    e.mode = mode;
    e.serverScrambleKey = serverScramble;
    e.clientScrambleKey = clientScramble;
    e.serverDesKey = serverDes;
    e.clientDesKey = clientDes;
    return e;
}

// A reply as the client reads it.
struct Reply {
    // header and record are filled only after every step has succeeded; with a nonzero rc both
    // keep their empty defaults.
    int rc = 0; // 0, or the failing step's code
    MessageHeader header{};
    std::string record;
};

class ServerWire : public testing::Test {
public:
    static void SetUpTestSuite() { ASSERT_TRUE(fixture.Make("kv_transport_")); }
    static void TearDownTestSuite() { fixture.Remove(); }

protected:
    void SetUp() override {
        SocketCleanup();
        SetSocketPump(nullptr);
    }
    // A failed ASSERT leaves a test body before its own SocketCleanup and Stop, so both are done
    // here too. The key and the roots are process-wide and would otherwise carry over into the
    // next test.
    void TearDown() override {
        SocketCleanup();
        Stop();
        CRY_SetKey("");
        SetDataRoot("");
        SetInstallRoot("");
    }

    void Start(const ClientServerSetup &s) {
        ASSERT_TRUE(fixture.Start(s)) << fixture.Errors();
        ASSERT_EQ(ApplyScrambleKeySetting(), 0);
        // The result is not checked, since only mode 2 needs a DES key.
        key.Load();
        mode = s.mode;
    }
    static void Stop() { fixture.Stop(); }

    std::string Address() const { return fixture.Address(); }

    // One request as the client frames it: envelope, compression (method 3), encryption,
    // "5.0" frame; the reply read and decoded the same way.
    Reply Call(const std::string &record) {
        Reply reply;
        std::string envelope = GetWorkstationAddress();
        // The address is twelve digits, or empty when the host name does not resolve; padding
        // keeps the following fields in place either way.
        envelope.resize(12, ' ');
        envelope += GetWindowsUserName() + ";STATION1;default;" + NewRequestUuid() + ";UTIL;";
        // The record has to begin at offset 100. The fixed parts take 12 + 18 + 36 + 6 = 72 bytes,
        // which leaves 28 for the user name before resize would cut the text.
        envelope.resize(100, ' ');
        std::string payload = envelope + record;
        RunLengthCoder coder;
        // Method 3 can put two six-digit lengths in front of the data, hence 12 spare bytes. The
        // 200 cover those and the growth by encryption: a prefix plus rounding up to whole blocks,
        // as when 51 bytes scramble to 106.
        std::vector<char> packed(payload.size() + 12), body(payload.size() + 200);
        int32_t packedLength = coder.CompressMessage(
            payload.data(), static_cast<int32_t>(payload.size()), packed.data(), 0, 3);
        int32_t bodyLength = 0;
        reply.rc = EncryptMessage(key.Text(), packed.data(), packedLength, body.data(), bodyLength,
                                  static_cast<int32_t>(body.size()), mode);
        if (reply.rc != 0) return reply;
        char head[13];
        // A body of 1234 bytes gives "5.0   001234". The thirteenth byte of head holds snprintf's
        // terminator and is not sent.
        std::snprintf(head, sizeof head, "%-6.6s%06d", "5.0", bodyLength);
        std::string frame = std::string(head, 12) + std::string(body.data(), bodyLength);

        int fd = SocketConnect(Address().c_str());
        if (fd < 0) {
            reply.rc = fd;
            return reply;
        }
        if ((reply.rc = SocketSend(true, fd, frame.data(), static_cast<int32_t>(frame.size()))) != 0)
            return reply;
        char replyHead[12];
        // The head is read alone first, because its last six digits tell how many bytes of body to
        // wait for.
        if ((reply.rc = SocketReceive(true, fd, replyHead, 12)) != 0) return reply;
        EXPECT_EQ(std::string(replyHead, 6), "5.0   ");
        int size = std::atoi(std::string(replyHead + 6, 6).c_str());
        std::vector<char> received(static_cast<size_t>(size));
        if ((reply.rc = SocketReceive(true, fd, received.data(), size)) != 0) return reply;
        std::vector<char> plain(kMessageBufferSize + 200), decoded(kMessageBufferSize);
        int32_t plainLength = 0;
        if ((reply.rc = DecryptMessage(key.Text(), received.data(), size, plain.data(), plainLength,
                                       static_cast<int32_t>(plain.size()), mode)) != 0)
            return reply;
        int32_t n = coder.DecompressMessage(plain.data(), plainLength, decoded.data(), 0, 3);
        // A reply has the same 100 bytes in front as a request, then the header. A negative n is
        // passed on as the coder's code; a length too short for both, such as 100, becomes -1, so
        // that rc cannot read as success.
        if (n < 100 + IFC_OLDHDR_LEN) {
            reply.rc = n < 0 ? n : -1;
            return reply;
        }
        int32_t unread = n - 100;
        const char *cursor = decoded.data() + 100;
        IFC_ClientGetHdr(unread, cursor, &reply.header);
        // Taken from offset 100 again and not from cursor, so the record includes the header's
        // bytes.
        reply.record.assign(decoded.data() + 100, static_cast<size_t>(n - 100));
        return reply;
    }

    static std::string SessionStart(const std::string &password) {
        WireLogin login;
        login.user = "SYS";
        login.password = password;
        return WIRE_Header(login, "C0101", "");
    }

    DesKeyHolder key;
    int mode = 0;
};

TEST_F(ServerWire, EveryModeIsReadByServerAndItsReplyDecodes) {
    struct Row {
        const char *name;
        ClientServerSetup setup;
    } rows[] = {
        {"no encryption", Mode(0)},
        {"built-in scrambler", Mode(1)},
        {"configured scrambler key on both ends", Mode(1, TestScrambleKey(3), TestScrambleKey(3))},
        {"DES with key files on both ends", Mode(2, "", "", "Kv-Des-Key", "Kv-Des-Key")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Start(r.setup);
        Reply start = Call(SessionStart("DEMO-ADMIN"));
        ASSERT_EQ(start.rc, 0) << fixture.Errors();
        EXPECT_EQ(start.header.error_code, 0) << start.header.error_text;
        EXPECT_EQ(std::string(start.header.service, 5), "C0101");
        EXPECT_NE(start.record.find("January"), std::string::npos);

        // The kept connection serves the next call; a wrong password comes back as a reply.
        int kept = SocketConnect(Address().c_str());
        Reply wrong = Call(SessionStart("WRONG"));
        // rc tells only whether the reply travelled and decoded; a refused login shows in the
        // header's error_code.
        ASSERT_EQ(wrong.rc, 0);
        EXPECT_NE(wrong.header.error_code, 0);
        EXPECT_EQ(wrong.record.find("January"), std::string::npos);
        EXPECT_EQ(SocketConnect(Address().c_str()), kept) << "one connection for both calls";
        // The next row's Server has other keys, so the connection to this one must not be kept for
        // it.
        SocketCleanup();
        Stop();
    }
}

TEST_F(ServerWire, MismatchedKeysAreNotReadAndServerEndsTheConnection) {
    struct Row {
        const char *name;
        ClientServerSetup setup;
    } rows[] = {
        {"scrambler keys differ", Mode(1, TestScrambleKey(3), TestScrambleKey(9))},
        {"DES keys differ", Mode(2, "", "", "Kv-Des-Key", "Other-Key")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Start(r.setup);
        Reply reply = Call(SessionStart("DEMO-ADMIN"));
        // Encrypting and sending succeed on the client's side. The mismatch shows only when Server
        // closes the connection in place of a reply.
        EXPECT_EQ(reply.rc, kSocketPeerClosed);
        EXPECT_NE(fixture.Errors().find("can not decrypt message"), std::string::npos);
        SocketCleanup();
        Stop();
    }
}

TEST_F(ServerWire, KeptConnectionClosedByServersIdleTimeIsMadeAgain) {
    ClientServerSetup s;
    s.maxIdle = 1;
    Start(s);
    ASSERT_EQ(Call(SessionStart("DEMO-ADMIN")).rc, 0);
    // With a connection kept, SocketConnect hands back its descriptor, which is what poll needs to
    // watch.
    int first = SocketConnect(Address().c_str());
    ASSERT_GE(first, 0);
    // Server closes the idle connection on a later pass of its loop.
    pollfd p{first, POLLIN, 0};
    // No request is outstanding, so the descriptor turns readable through the end of the stream.
    // Without this wait, of ten seconds at most, the next Call could still use the open connection
    // and prove nothing.
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    Reply again = Call(SessionStart("DEMO-ADMIN"));
    ASSERT_EQ(again.rc, 0);
    EXPECT_EQ(again.header.error_code, 0) << again.header.error_text;
    EXPECT_FALSE(HasSocketError());
}

} // namespace
