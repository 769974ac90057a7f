// The wait display around a server call (the cursor, a main window's indicator, one end for
// any number of begins) and the server's messages shown one box each, in order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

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

} // namespace
