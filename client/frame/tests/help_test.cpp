// Help dispatch: [Main] HtmlHelp read at every call, and the F1 routine's [Main] F1Help.
#include <gtest/gtest.h>

#include <sys/stat.h>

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

// Without a viewer set, a topic opens its page of the help tree in [Main] HelpViewer, and a
// topic that is not there says so in a box.
TEST_F(HelpTest, TopicsOpenInTheViewerOrAreNamedAsMissing) {
    SetHelpViewer(nullptr);
    CopySourceInstall();  // the shipped message texts
    Write("install/vembacom/help/eng/LenderHlp/12.html", "<p>Loans</p>");
    Write("install/vembacom/help/eng/LenderHlp.h", "#define IDH_Loans\t12\n");
    std::string opened = root + "/opened";
    Write("viewer", "#!/bin/sh\necho \"$1\" >> " + opened + "\n");
    ASSERT_EQ(chmod((root + "/viewer").c_str(), 0755), 0);
    ASSERT_EQ(WriteCommonSetting("Main", "HelpViewer", (root + "/viewer").c_str()), 1);
    ShowHelp(nullptr, "Loans");
    EXPECT_EQ(ReadAll(opened), root + "/install/vembacom/help/eng/LenderHlp/12.html\n");
    driver->ExpectBox("There is no help page on \"Returns\".", IDOK);
    ShowHelp(nullptr, "Returns");
    ASSERT_FALSE(driver->Boxes().empty());
    EXPECT_EQ(driver->Boxes().back().title, "Help");
    EXPECT_EQ(ReadAll(opened), root + "/install/vembacom/help/eng/LenderHlp/12.html\n");  // nothing more opened
}

}  // namespace
