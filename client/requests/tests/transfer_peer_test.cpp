// File transfer against scripted loopback peers: the "no_ver" of the transfer frame, Server's
// refusal tokens, a get cut off (tried
// twice, or once when the file is to be taken away), and a cancel from the pump in the middle
// of a large get, with no file left behind.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/requests/file_transfer.h"
#include "client/requests/tests/request_support.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"

namespace fs = std::filesystem;

namespace {

// The peer changes these four while the test is waiting in its transfer, so each is either atomic
// or guarded by versionsLock.
std::atomic<int> transferMessages{0};
std::atomic<bool> streaming{false};
std::mutex versionsLock;
std::vector<std::string> versions; // of each frame, "C0111 5.0   " or "FT no_ver"

// Serves one connection: the login check answered as passed, then the transfer by the script.
ScriptedPeer::Serve Serving(std::function<void(int fd, const std::string &message)> script) {
    // The script is captured by value because the returned function outlives this call.
    return [script](int fd, int) {
        // Answers any number of login checks, but the first "FT" message ends the connection once
        // its script has run. An empty payload ends it too.
        for (;;) {
            std::string version;
            std::string payload = ReadRequestPayload(fd, &version);
            if (payload.empty()) return;
            {
                // The lock covers only the push and is released before the script, which may go on
                // writing for a long time.
                std::lock_guard<std::mutex> hold(versionsLock);
                versions.push_back((payload.compare(0, 2, "FT") == 0 ? "FT " : "C0111 ") + version);
            }
            if (payload.compare(0, 2, "FT") == 0) {
                // Counted before the script runs, so an attempt that is cut off counts as well.
                ++transferMessages;
                script(fd, payload);
                return;
            }
            HeaderBytes h;
            h.service = "C0111";
            if (!WriteAll(fd, ReplyFrame(h.Bytes() + std::string(46, ' ')))) return;
        }
    };
}

class TransferPeer : public testing::Test {
protected:
    // Sets up the roots and the login before the connection is created, then resets the file-wide
    // counters, which would otherwise carry over from an earlier peer.
    void Start(ScriptedPeer &peer) {
        root = UseClientRoots(peer.Address(), "");
        ASSERT_FALSE(root.empty());
        LoginState login;
        login.userName = "SYS";
        login.password = "DEMO-ADMIN";
        SetLoginState(login);
        SocketCleanup();
        CreateServerConnection();
        transferMessages = 0;
        streaming = false;
        std::lock_guard<std::mutex> hold(versionsLock);
        versions.clear();
        address = peer.Address();
    }
    // Also called by hand between peers, so it runs a second time at the end of such a test. It
    // has to bear that: remove_all on a folder already gone does nothing.
    void TearDown() override {
        DestroyServerConnection();
        SetSocketPump(nullptr);
        SetDataRoot("");
        SetInstallRoot("");
        if (!root.empty()) fs::remove_all(root);
    }
    int Get(bool deleteFlag = false) {
        RequestResult out;
        return TransferFile(out, address, root + "/target", "/print/file.prt", true, deleteFlag,
                            SilentFileTransfer::kGet)
            .error_code;
    }
    // An empty temp folder shows that no partly received file was left there.
    bool TempEmpty() const { return fs::is_empty(root + "/temp"); }
    std::string root, address;
};

// The tokens are ten characters, as long as the size that opens a successful answer, so both are
// read the same way. A size of zero, "-000000000", is refused with the same code as "SIZE".
TEST_F(TransferPeer, RefusalTokens) {
    struct Row {
        const char *token;
        int rc;
    } rows[] = {{"OPEN      ", kTransferOpen},
                {"PATH      ", kTransferPath},
                {"SIZE      ", kTransferSize},
                {"-000000000", kTransferSize}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.token);
        std::string token = r.token;
        ScriptedPeer peer(Serving([token](int fd, const std::string &) { WriteAll(fd, token); }));
        Start(peer);
        EXPECT_EQ(Get(), r.rc);
        EXPECT_FALSE(fs::exists(root + "/target"));
        EXPECT_TRUE(TempEmpty());
        TearDown();
    }
}

// The login check carries the protocol version, the transfer frame "no_ver" in its place.
TEST_F(TransferPeer, TransferFramesCarryNoVer) {
    ScriptedPeer peer(Serving([](int fd, const std::string &) { WriteAll(fd, "PATH      "); }));
    Start(peer);
    EXPECT_EQ(Get(), kTransferPath);
    std::lock_guard<std::mutex> hold(versionsLock);
    // Exactly two frames also means that a refusal isn't tried again.
    EXPECT_EQ(versions, (std::vector<std::string>{"C0111 5.0   ", "FT no_ver"}));
}

TEST_F(TransferPeer, GetCutOffIsTriedTwiceUnlessTheFileIsTakenAway) {
    // Announces 1000 bytes, sends 500 and returns, which ends the connection halfway through the
    // file.
    auto cut = [](int fd, const std::string &) {
        WriteAll(fd, "-000001000" + std::string(500, 'x'));
    };
    {
        ScriptedPeer peer(Serving(cut));
        Start(peer);
        EXPECT_EQ(Get(), kTransferReceive);
        EXPECT_EQ(transferMessages.load(), 2);
        EXPECT_FALSE(fs::exists(root + "/target"));
        EXPECT_TRUE(TempEmpty());
        TearDown();
    }
    {
        ScriptedPeer peer(Serving([&](int fd, const std::string &message) {
            // With the delete flag the message starts with "FTX".
            EXPECT_EQ(message.substr(0, 3), "FTX");
            cut(fd, message);
        }));
        Start(peer);
        EXPECT_EQ(Get(true), kTransferReceive);
        EXPECT_EQ(transferMessages.load(), 1);
        EXPECT_TRUE(TempEmpty());
    }
}

TEST_F(TransferPeer, CancelFromThePumpDuringALargeGet) {
    // Announces 20,000,000 bytes and has 20 pieces of 1,048,576 ready, 20,971,520 in all, so the
    // peer can't run dry before the cancel. The write that fails after it ends the script.
    ScriptedPeer peer(Serving([](int fd, const std::string &) {
        if (!WriteAll(fd, "-020000000")) return;
        // Set only once the size is sent. Until then the pump does nothing, so the cancel can't
        // strike the login check instead of the transfer.
        streaming = true;
        std::string piece(1 << 20, 'd');
        for (int i = 0; i < 20; ++i)
            if (!WriteAll(fd, piece)) return;
    }));
    Start(peer);
    SetSocketPump([] {
        if (streaming) SetSocketCancel(true);
    });
    EXPECT_EQ(Get(), kSocketCancelled);
    EXPECT_FALSE(fs::exists(root + "/target"));
    EXPECT_TRUE(TempEmpty());
}

} // namespace
