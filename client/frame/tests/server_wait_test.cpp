// The wait display around a server call (the cursor, a main window's indicator, one end for
// any number of begins) and the server's messages shown one box each, in order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "client/controls/frame_services.h"
#include "client/frame/server_wait.h"
#include "client/frame/tests/frame_support.h"

namespace fs = std::filesystem;

namespace {

class ServerWait : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        CopySourceInstall();
    }
    void TearDown() override {
        SetServerWaitIndicator(nullptr);
        EndServerWait();
        FrameTest::TearDown();
    }
    // Shows the text's messages, expecting exactly the boxes given, in order.
    void ExpectShown(const std::string &message_text, const std::vector<std::string> &boxes) {
        SCOPED_TRACE(message_text);
        RequestResult r;
        std::snprintf(r.message_text, sizeof r.message_text, "%s", message_text.c_str());
        size_t before = driver->Boxes().size();
        for (const auto &text : boxes) driver->ExpectBox(text, IDOK);
        ShowServerMessages(nullptr, r);
        ASSERT_EQ(driver->Boxes().size() - before, boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(driver->Boxes()[before + i].title, "Server message");
            EXPECT_EQ(driver->Boxes()[before + i].text, boxes[i]);
        }
    }
};

struct Recorder : ServerWaitIndicator {
    std::vector<std::string> calls;
    void Start(const std::string &text, char direction, int mode) override {
        calls.push_back("start " + text + " " + direction + std::to_string(mode));
    }
    void Stop() override { calls.push_back("stop"); }
};

TEST_F(ServerWait, MessagesOneBoxEachInListOrder) {
    ExpectShown("020005HELLO0003BYE", {"HELLO", "BYE"});
    ExpectShown("00", {});
    ExpectShown("", {});
    ExpectShown("010007TRAIL \t ", {"TRAIL"});
    // A length past the text ends the list; so does one that is no number.
    ExpectShown("020002OK0009SHORT", {"OK"});
    ExpectShown("0200x2OK", {});
    std::string long_text(600, 'x');
    auto shown = SplitServerMessages("010600" + long_text);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].size(), 507u);
}

TEST_F(ServerWait, CursorAndIndicatorLastUntilOneEnd) {
    EXPECT_FALSE(app->Busy());
    BeginServerWait();  // only the cursor: no indicator
    EXPECT_TRUE(app->Busy());
    EndServerWait();
    EXPECT_FALSE(app->Busy());

    Recorder indicator;
    SetServerWaitIndicator(&indicator);
    BeginServerWaitText("Fetching", 'R', 2);
    BeginServerWait();
    EXPECT_TRUE(app->Busy());
    EXPECT_EQ(EndServerWait(), 0);
    EXPECT_FALSE(app->Busy());
    EXPECT_FALSE(InServerWait());
    ASSERT_EQ(indicator.calls.size(), 3u);
    EXPECT_EQ(indicator.calls[0], "start Fetching R2");
    EXPECT_EQ(indicator.calls[1].substr(0, 6), "start ");
    EXPECT_EQ(indicator.calls[2], "stop");

    BeginServerWait();
    RequestResult none;
    ShowServerMessages(nullptr, none);  // ends the wait, shows nothing
    EXPECT_FALSE(app->Busy());
    EXPECT_EQ(indicator.calls.back(), "stop");
}

// A screen's call that gives up half-way: refused before the request, or thrown out of it.
int RefusedCall(bool refuse) {
    ServerWaitScope wait;
    if (refuse) return 2;
    wait.End();
    return 0;
}

void ThrowingCall() {
    ServerWaitScope wait("Fetching", 'L', 1);
    throw std::runtime_error("lost");
}

TEST_F(ServerWait, TheScopeEndsTheWaitOnEveryWayOut) {
    Recorder indicator;
    SetServerWaitIndicator(&indicator);
    EXPECT_EQ(RefusedCall(true), 2);
    EXPECT_FALSE(app->Busy());
    EXPECT_FALSE(InServerWait());
    EXPECT_EQ(RefusedCall(false), 0);
    EXPECT_FALSE(app->Busy());
    EXPECT_THROW(ThrowingCall(), std::runtime_error);
    EXPECT_FALSE(app->Busy());
    EXPECT_FALSE(InServerWait());
    // Each wait stopped the indicator once: the early End leaves the scope's end nothing to do.
    ASSERT_EQ(indicator.calls.size(), 6u);
    for (size_t i : {1u, 3u, 5u}) EXPECT_EQ(indicator.calls[i], "stop");
    EXPECT_EQ(indicator.calls[4], "start Fetching L1");
}

TEST_F(ServerWait, AScopeEndedEarlyLeavesALaterWaitOn) {
    Recorder indicator;
    SetServerWaitIndicator(&indicator);
    {
        ServerWaitScope wait;
        wait.End();
        BeginServerWait();  // a wait the scope does not own
    }
    EXPECT_TRUE(app->Busy());
    EndServerWait();
    {
        // The messages end the wait; the scope's end then stops nothing a second time.
        ServerWaitScope wait;
        ShowServerMessages(nullptr, RequestResult());
    }
    EXPECT_FALSE(app->Busy());
    ASSERT_EQ(indicator.calls.size(), 6u);
    EXPECT_EQ(indicator.calls[5], "stop");
    EXPECT_EQ(indicator.calls[4].substr(0, 6), "start ");
}

TEST_F(ServerWait, TheControlsScopeEndsTheFrameServicesWait) {
    struct Counting : FrameServices {
        int begun = 0, ended = 0;
        void BeginServerWait() override { ++begun; }
        void EndServerWait() override { ++ended; }
    } services;
    SetFrameServices(&services);
    auto refused = [] {
        FrameServerWait wait;
        throw std::runtime_error("lost");
    };
    EXPECT_THROW(refused(), std::runtime_error);
    {
        FrameServerWait wait;
        wait.End();
    }
    SetFrameServices(nullptr);
    EXPECT_EQ(services.begun, 2);
    EXPECT_EQ(services.ended, 2);
}

} // namespace
