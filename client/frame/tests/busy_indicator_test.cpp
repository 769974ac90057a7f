// The busy indicator on the virtual clock, its two modes, its cursor, and a click that cancels
// a real call to a loopback peer that never answers; the wait message window.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <functional>

#include "client/frame/busy_indicator.h"
#include "client/frame/server_wait.h"
#include "client/frame/status_bar.h"
#include "client/frame/tests/main_frame_support.h"
#include "client/frame/wait_message.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "client/transport/socket_channel.h"
#include "client/ui/backend.h"
#include "client/ui/painter.h"
#include "client/ui/test_driver.h"

namespace {

// The picture the indicator drew last (its image's pixel at the spot the frame k fills).
int PaintedPicture(UiApp &app, BusyIndicator &indicator) {
    app.Paint(&indicator);
    const auto &ops = PainterOf(indicator).Ops();
    if (ops.empty() || !ops.back().image) return -1;
    const UiImage &image = *ops.back().image;
    for (int k = 1; k <= 4; ++k)
        if (image.Pixel((k - 1) * 12 + 5, 6) == 0xC06515) return k;  // the blue block of picture k
    return 0;
}

// A loopback listener that takes connections and never answers; its port.
class SilentPeer {
public:
    SilentPeer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(fd_, 4);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &n);
        port_ = ntohs(a.sin_port);
    }
    ~SilentPeer() { ::close(fd_); }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A headless back end with events of its own: what the test queues runs when the back end is
// asked for its events, as a user's click arrives while a call waits.
class NativeEvents : public HeadlessBackend {
public:
    std::deque<std::function<void()>> events;
    bool ProcessNative() override {
        if (events.empty()) return false;
        std::function<void()> next = std::move(events.front());
        events.pop_front();
        next();
        return true;
    }
};

} // namespace

TEST_F(ShellTest, ThePicturesRunOnTheClock) {
    auto frame = Make();
    BusyIndicator &indicator = *frame->StatusBar()->Indicator();
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(indicator.PictureLoaded(k)) << k;
    EXPECT_EQ(indicator.Frame(), 0);
    EXPECT_EQ(PaintedPicture(*app, indicator), 0);
    BeginServerWait();
    EXPECT_TRUE(indicator.Running());
    EXPECT_EQ(frame->StatusBar()->MessageText(), "Ready");  // STANDARD_MESSAGE in mode 1
    std::vector<int> frames{indicator.Frame()};
    std::vector<int> painted{PaintedPicture(*app, indicator)};
    for (int tick = 0; tick < 4; ++tick) {
        app->AdvanceClock(199);
        EXPECT_EQ(indicator.Frame(), frames.back());
        app->AdvanceClock(1);
        frames.push_back(indicator.Frame());
        painted.push_back(PaintedPicture(*app, indicator));
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4, 1}));
    EXPECT_EQ(painted, frames);
    EXPECT_TRUE(app->Busy());
    EndServerWait();
    EXPECT_EQ(indicator.Frame(), 0);
    EXPECT_FALSE(indicator.Running());
    EXPECT_EQ(frame->StatusBar()->MessageText(), "");  // Stop without a wait window empties it
    EXPECT_FALSE(app->Busy());
    app->AdvanceClock(1000);
    EXPECT_EQ(indicator.Frame(), 0);
}

TEST_F(ShellTest, TheArrowOverTheIndicatorAndTheWaitCursorElsewhere) {
    auto frame = Make();
    BusyIndicator &indicator = *frame->StatusBar()->Indicator();
    BeginServerWait();
    app->Send(&indicator, UI_MOUSEMOVE, 0, MakePointParam(10, 5));
    EXPECT_TRUE(indicator.ArrowShown());
    EXPECT_FALSE(app->Busy());
    app->Send(&indicator, UI_MOUSEMOVE, 0, MakePointParam(-30, 5));
    EXPECT_FALSE(indicator.ArrowShown());
    EXPECT_TRUE(app->Busy());
    app->Send(&indicator, UI_MOUSEMOVE, 0, MakePointParam(47, 13));
    EXPECT_TRUE(indicator.ArrowShown());
    EndServerWait();  // the cursor count comes out even
    EXPECT_FALSE(app->Busy());
    app->Send(&indicator, UI_MOUSEMOVE, 0, MakePointParam(-30, 5));
    EXPECT_FALSE(app->Busy());  // at rest the indicator leaves the cursor alone
}

TEST_F(ShellTest, TheWaitWindowStandsCentredIgnoresEscapeAndGivesTheCursorBack) {
    auto frame = Make();
    BusyIndicator &indicator = *frame->StatusBar()->Indicator();
    EXPECT_FALSE(app->Busy());
    indicator.Start("Exporting \xC3\xBC" "ber alles", 'L', 2);
    WaitMessageDlg *wait = indicator.WaitWindow();
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->Item(WaitMessageDlg::kMessage)->Text(), "Exporting \xC3\xBC" "ber alles");
    EXPECT_EQ(frame->StatusBar()->MessageText(), "");  // not in the pane
    UiRect r = wait->Rect(), desktop = app->Backend().Desktop();
    EXPECT_EQ(r.left + r.Width() / 2, desktop.Width() / 2);
    EXPECT_EQ(r.top + r.Height() / 2, desktop.Height() / 2);
    EXPECT_EQ(wait->Text(), "");  // no caption
    EXPECT_TRUE(app->Busy());
    app->SetFocus(wait);
    app->KeyDown({VK_ESCAPE, 0, 0, 0});
    app->RunUntilIdle();
    EXPECT_TRUE(wait->Exists());
    EXPECT_FALSE(wait->Ended());
    indicator.Stop();
    EXPECT_EQ(indicator.WaitWindow(), nullptr);
    EXPECT_FALSE(app->Busy());

    // A cursor that was busy before stays busy after the window went.
    app->BeginBusy();
    {
        WaitMessageDlg own(frame->StatusBar(), "x");
        ASSERT_TRUE(own.Create());
    }
    EXPECT_TRUE(app->Busy());
    app->EndBusy();
    EXPECT_FALSE(app->Busy());
}

TEST_F(ShellTest, AClickCancelsARealCallBeforeItReturns) {
    SilentPeer peer;
    std::string name = "Silent library";
    name.resize(31, ' ');
    Write("install/vembacom/tab/library.ini", name + "L-SIL " + "127.0.0.1:" + std::to_string(peer.Port()) + "\n");
    auto owned = std::make_unique<NativeEvents>();
    NativeEvents &native = *owned;
    driver.reset();
    app.reset();
    app = std::make_unique<UiApp>(std::move(owned));
    driver = std::make_unique<UiTestDriver>(*app);
    auto frame = Make();
    BusyIndicator &indicator = *frame->StatusBar()->Indicator();
    ASSERT_NE(RequestDirectory(), nullptr);

    // The user clicks while the call waits: the click and a probe of what follows are the back
    // end's own events, which the connection's pump serves; a message posted meanwhile waits
    // until the call has returned.
    bool probed = false, posted = false, posted_in_call = false;
    int frame_after = -1;
    bool cancelled_after = false, running_after = true;
    UiWindow probe;
    ASSERT_TRUE(probe.Create(frame.get(), 77, {}));
    bool in_call = false;
    probe.On(5001, [&](const UiEvent &) {
        posted = true;
        posted_in_call = in_call;
        return int64_t(0);
    });
    BeginServerWait();
    native.events.push_back([&] { app->MouseUp(&indicator, 20, 7); });
    native.events.push_back([&] {
        probed = true;
        frame_after = indicator.Frame();
        running_after = indicator.Running();
        cancelled_after = IsSocketCancelled();
    });
    app->Post(&probe, 5001);
    char buffer[4096];
    std::memset(buffer, ' ', sizeof buffer);
    std::memcpy(buffer, "C0111", 5);
    int32_t length = 200;
    in_call = true;
    int result = RequestDirectory()->ServerCall("L-SIL", buffer, length, int32_t(sizeof buffer), false);
    in_call = false;
    EXPECT_TRUE(probed);
    EXPECT_EQ(frame_after, 0);
    EXPECT_FALSE(running_after);
    EXPECT_TRUE(cancelled_after);
    EXPECT_EQ(result, kSocketCancelled);
    EXPECT_TRUE(app->Busy());  // the wait itself ends only with the server wait
    EndServerWait();
    EXPECT_FALSE(app->Busy());
    EXPECT_FALSE(IsSocketCancelled());
    EXPECT_FALSE(posted);
    app->RunUntilIdle();
    EXPECT_TRUE(posted);
    EXPECT_FALSE(posted_in_call);
}
