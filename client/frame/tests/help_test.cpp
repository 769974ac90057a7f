// Help dispatch: [Main] HtmlHelp read at every call, and the F1 routine's [Main] F1Help.
#include <gtest/gtest.h>

#include "client/core/settings.h"
#include "client/frame/help.h"
#include "client/frame/tests/frame_support.h"
#include "client/frame/tests/recording_help.h"

namespace {

class HelpTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        SetHelpViewer(&viewer);
    }
    void TearDown() override {
        SetHelpViewer(nullptr);
        FrameTest::TearDown();
    }
    RecordingHelp viewer;
};

TEST_F(HelpTest, EachCallReadsHtmlHelpAgain) {
    ShowHelp(nullptr, "Loans");  // absent: HTML help
    OpenHelpOnHelp(nullptr);
    WriteCommonSetting("Main", "HtmlHelp", "N");
    ShowHelp(nullptr, "Loans");
    OpenHelpSearch(nullptr, "fine");
    OpenHelpIndex(nullptr);
    OpenHelpContents(nullptr);
    OpenHelpOnHelp(nullptr);
    CloseHelp();
    WriteCommonSetting("Main", "HtmlHelp", "Y");
    OpenHelpSearch(nullptr, "fine");
    OpenHelpIndex(nullptr);
    OpenHelpContents(nullptr);
    CloseHelp();
    std::vector<std::string> want = {
        "html-topic:Loans", "html-topic:HelpOnHelp", "win-topic:Loans", "win-search:fine",
        "win-index", "win-contents", "win-helponhelp", "win-quit", "html-index:fine",
        "html-index", "html-contents", "html-close"};
    EXPECT_EQ(viewer.calls, want);
}

TEST_F(HelpTest, F1HelpShowsTheTopicOrNamesIt) {
    EXPECT_TRUE(HandleF1Help(nullptr, "NavigationTree"));
    EXPECT_FALSE(HandleF1Help(nullptr, "NavigationTree", true));  // a menu item's own handling
    WriteProgramZadIviSetting("Main", "F1Help", "N");
    driver->ExpectBox("NavigationTree", IDOK);
    EXPECT_TRUE(HandleF1Help(nullptr, "NavigationTree"));
    EXPECT_EQ(viewer.calls, std::vector<std::string>{"html-topic:NavigationTree"});
    ASSERT_EQ(app->ShownBoxes().size(), 1u);
    EXPECT_EQ(app->ShownBoxes()[0].text, "NavigationTree");
}

}  // namespace
