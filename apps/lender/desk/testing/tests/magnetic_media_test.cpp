// The magnetic-media device over a pty pair made by socat: the desk's device writes on one end,
// the test or a small pyserial peer (media_peer.py) is the device on the other. The settings
// come from lender.ini of an installation of the test's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/lender/desk/magnetic_media.h"
#include "client/core/settings.h"
#include "client/ui/backend.h"
#include "client/ui/ui.h"

// Drives MagneticMediaDevice from the far end of a serial line and checks the bytes sent, the
// answer read, the line settings, the error boxes and the release of the port. Child starts and
// stops the helper processes, and the fixture keeps one of them, socat, running to join the device
// path to the peer path. Each test writes its section of lender.ini before it constructs the
// device, then sends a sequence and looks at the peer and at the boxes that UiApp recorded.
extern char **environ;

namespace fs = std::filesystem;

namespace {

constexpr int kWaitMs = 20000;  // a bound for what must come, never reached when it works

// A child process with its stdin and stdout on pipes.
struct Child {
    pid_t pid = -1;
    int in = -1, out = -1;
    // Only one output stream of the child goes to the pipe: stderr when stderrToOut is true, as
    // for socat, whose log is read, otherwise stdout. The other stays that of the test.
    bool Start(const std::vector<std::string> &args, bool stderrToOut) {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], stderrToOut ? 2 : 1);
        // The child must not keep the parent's ends: with its own copy of the write end open it
        // would never see the end of its stdin.
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        std::vector<char *> argv;
        std::vector<std::string> copies = args;
        // argv points into copies, which must therefore outlive the spawn call; the null pointer
        // ends the list.
        for (std::string &a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        in = toChild[1];
        out = fromChild[0];
        return rc == 0;
    }
    // Output up to and with the line that holds what; empty when the output ended first.
    std::string ReadUntil(const std::string &what) {
        // Reads one byte at a time, so whatever follows the line stays in the pipe for the next
        // call. The time limit applies to each byte, not to the whole wait.
        std::string text;
        char c;
        while (text.find(what) == std::string::npos) {
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, kWaitMs) <= 0 || ::read(out, &c, 1) != 1) return "";
            text += c;
        }
        // back() needs a text that is not empty, so what must not be empty. A timeout or end of
        // output here still returns the partial line.
        while (text.back() != '\n') {
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, kWaitMs) <= 0 || ::read(out, &c, 1) != 1) break;
            text += c;
        }
        return text;
    }
    // Waiting after the signal reaps the child, so it is gone on return. The reset to -1 makes a
    // second call harmless, as when the destructor follows an explicit Stop.
    void Stop() {
        if (in >= 0) ::close(in);
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0) ::close(out);
        pid = in = out = -1;
    }
    ~Child() { Stop(); }
};

// Whether the shell command succeeds (a tool or module the test needs is there).
bool Have(const char *command) { return std::system(command) == 0; }
const char *const kHaveSocat = "command -v socat >/dev/null 2>&1";
// Asks the same interpreter path that later runs media_peer.py, since another Python could have
// other modules.
const char *const kHavePySerial = "/usr/bin/python3 -c 'import serial' >/dev/null 2>&1";

class MagneticMedia : public testing::Test {
protected:
    void SetUp() override {
        if (!Have(kHaveSocat)) GTEST_SKIP() << "socat is not installed (scripts/install-deps)";
        // The process id keeps test programs running at the same time apart; a leftover folder of
        // the same name is emptied first.
        root = fs::temp_directory_path() / ("kv-lender-media-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root + "/install/lender/tab");
        SetProgramNumber(3);
        SetInstallRoot(root + "/install");
        SetDataRoot(root + "/data");
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        // Every box is answered with OK, so an error box cannot hold up the test.
        app->SetBoxAnswerer([](const UiShownBox &) { return IDOK; });
        device = root + "/device";
        peer = root + "/peer";
        ASSERT_TRUE(socat.Start({"socat", "-d", "-d", "pty,raw,echo=0,link=" + device,
                                 "pty,raw,echo=0,link=" + peer},
                                true));
        // socat logs this line once both ends are open, so the two links exist from here on.
        ASSERT_NE(socat.ReadUntil("starting data transfer loop"), "") << "socat made no pty pair";
    }
    void TearDown() override {
        if (root.empty()) return;  // skipped before the set-up
        socat.Stop();
        app.reset();
        SetDataRoot("");
        SetInstallRoot("");
        fs::remove_all(root);
    }
    void Ini(const std::string &section) {
        // The temporary stream replaces the whole file and closes it at the end of the statement,
        // so a device constructed next finds it complete.
        std::ofstream(root + "/install/lender/tab/lender.ini") << "[MagneticMedia966]\n" << section;
    }
    std::string Settings(const std::string &more) { return "Port=1\nDevice=" + device + "\n" + more; }
    // What the device's end received: exactly count bytes, then whatever is there at once.
    std::string PeerReads(int fd, size_t count) {
        std::string got;
        char buffer[64];
        // One read may bring more than is missing, so got can be longer than count, and surplus
        // bytes then fail the comparison. A timeout gives a shorter text.
        while (got.size() < count) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, kWaitMs) <= 0) break;
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, size_t(n));
        }
        return got;
    }
    std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        for (const UiShownBox &box : app->ShownBoxes()) texts.push_back(box.title + "|" + box.text);
        return texts;
    }
    // Whether the device's port is free: no one holds its lock.
    bool PortFree() {
        int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return false;
        // flock locks belong to the open file, not to the process, so this also notices a lock
        // that the device under test still holds in this same process.
        bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    }

    std::string root, device, peer;
    std::unique_ptr<UiApp> app;
    Child socat;
};

TEST_F(MagneticMedia, TheSequenceGoesOutAtNineThousandSixHundredEightNOneWithoutALineEnd) {
    Ini(Settings("MagnetizeSequence=DDD\nDemagnetizeSequence=ABCDEFGHIJKL\n"));
    int fd = ::open(peer.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    MagneticMediaDevice media;
    ASSERT_TRUE(media.HasPort());
    EXPECT_EQ(media.DemagnetizeSequence(), "ABCDEFGHIJ");  // 12 characters: the first 10
    media.Magnetize();
    media.Demagnetize();
    media.SendMediaSequence();  // the default
    // 3 + 10 + 3 = 16 bytes: DDD, the shortened sequence, and SSS, which the ini does not set.
    EXPECT_EQ(PeerReads(fd, 16), "DDDABCDEFGHIJSSS");
    ::close(fd);
    // The streamed message is evaluated only on failure, so front() is never called on an empty
    // list.
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    EXPECT_EQ(media.Answer(), "");
    // The port's line settings as the device left them.
    int port = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(port, 0);
    termios state{};
    ASSERT_EQ(::tcgetattr(port, &state), 0);
    ::close(port);
    EXPECT_EQ(::cfgetospeed(&state), speed_t(B9600));
    EXPECT_EQ(::cfgetispeed(&state), speed_t(B9600));
    EXPECT_EQ(state.c_cflag & CSIZE, tcflag_t(CS8));
    // Both bits clear means no parity and one stop bit.
    EXPECT_EQ(state.c_cflag & (PARENB | CSTOPB), tcflag_t(0));
    EXPECT_EQ(state.c_lflag & (ICANON | ECHO), tcflag_t(0));  // raw
    // Without output processing a newline byte would go out unchanged.
    EXPECT_EQ(state.c_oflag & OPOST, tcflag_t(0));
}

TEST_F(MagneticMedia, TheAnswerIsReadWhenOneIsWanted) {
    if (!Have(kHavePySerial)) GTEST_SKIP() << "python3-serial is not installed (scripts/install-deps)";
    struct {
        const char *needResponse;
        std::string answer;
    } cases[] = {{"yes", "ACK01"}, {"no", ""}, {"", ""}};
    for (const auto &c : cases) {
        Ini(Settings(std::string("NeedResponse=") + c.needResponse + "\n"));
        Child device;
        ASSERT_TRUE(device.Start({"/usr/bin/python3", std::string(KV_SOURCE_DIR) +
                                  "/apps/lender/desk/testing/tests/media_peer.py", "answer", peer, "3", "ACK01"},
                                 false));
        // The peer must be ready before Magnetize sends, or the answer could come too late.
        ASSERT_NE(device.ReadUntil("ready"), "");
        MagneticMediaDevice media;
        EXPECT_EQ(media.NeedResponse(), c.answer != "") << c.needResponse;
        media.Magnetize();
        // The peer prints what it received in hex: D is 0x44, so three of them give 444444.
        EXPECT_EQ(device.ReadUntil("\n"), "444444\n") << c.needResponse;  // "DDD"
        EXPECT_EQ(media.Answer(), c.answer) << c.needResponse;
        EXPECT_TRUE(Boxes().empty()) << Boxes().front();
        // media still exists here, so the port is released after each command and not only by the
        // destructor.
        EXPECT_TRUE(PortFree()) << c.needResponse;
        device.Stop();
    }
}

TEST_F(MagneticMedia, NoPortOpensNothing) {
    // Device is set in all three cases, so the port number alone decides: zero, negative or left
    // out.
    for (const char *port : {"Port=0\n", "Port=-1\n", ""}) {
        Ini(std::string(port) + "Device=" + device + "\n");
        int fd = ::open(peer.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        MagneticMediaDevice media;
        EXPECT_FALSE(media.HasPort()) << port;
        media.Magnetize();
        media.Demagnetize();
        char c;
        pollfd p{fd, POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 0), 0) << port;
        // The descriptor is non-blocking, so with nothing to read the call returns -1 instead of
        // waiting.
        EXPECT_EQ(::read(fd, &c, 1), -1);
        ::close(fd);
    }
    EXPECT_TRUE(Boxes().empty());
    // Without Device the port number names the serial device.
    Ini("Port=3\n");
    // Port numbers count from 1 and the ttyS names from 0, so 3 gives ttyS2.
    EXPECT_EQ(MagneticMediaDevice().DevicePath(), "/dev/ttyS2");
}

TEST_F(MagneticMedia, APortAnotherProgramHoldsFailsToOpen) {
    if (!Have(kHavePySerial)) GTEST_SKIP() << "python3-serial is not installed (scripts/install-deps)";
    Ini(Settings(""));
    Child holder;
    ASSERT_TRUE(holder.Start({"/usr/bin/python3", std::string(KV_SOURCE_DIR) +
                              "/apps/lender/desk/testing/tests/media_peer.py", "lock", device},
                             false));
    ASSERT_NE(holder.ReadUntil("ready"), "");
    int fd = ::open(peer.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    MagneticMediaDevice media;
    media.Magnetize();
    ASSERT_EQ(Boxes().size(), 1u);
    // Error 11 is EAGAIN on Linux, which a non-blocking flock gives when the lock is held
    // elsewhere. The box has no title, hence nothing before the bar.
    EXPECT_EQ(Boxes()[0], "|CreateFile failed with error 11 (Resource temporarily unavailable).");
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "nothing was sent";
    ::close(fd);
    holder.Stop();
    // A device that is not there.
    Ini("Port=1\nDevice=" + root + "/none\n");
    MagneticMediaDevice().Magnetize();
    ASSERT_EQ(Boxes().size(), 2u);
    // Recorded boxes add up within a test, so this one is the second.
    EXPECT_EQ(Boxes()[1], "|CreateFile failed with error 2 (No such file or directory).");
}

TEST_F(MagneticMedia, ASilentDeviceEndsTheWaitAndThePortIsClosed) {
    Ini(Settings("NeedResponse=Y\nTimeout=1\n"));
    int fd = ::open(peer.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    MagneticMediaDevice media;
    EXPECT_EQ(media.TimeoutSeconds(), 1);
    media.Magnetize();
    // The sequence has gone out although no answer follows: the wait starts only after the write.
    EXPECT_EQ(PeerReads(fd, 3), "DDD");
    ::close(fd);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "|WaitCommEvent failed with error 110 (timeout).");
    EXPECT_EQ(media.Answer(), "");
    // The failed wait must release the port too, or the next command could not open it.
    EXPECT_TRUE(PortFree());
}

}  // namespace
