// The side panel without Server: the notices and their 500 ms refresh on the virtual clock, the
// help names and the help search with its fallback page, the empty messages page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/registrar/editor/side_panel.h"
#include "apps/registrar/editor/tests/editor_support.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/frame/screen_tabs.h"
#include "client/text/fonts.h"

namespace fs = std::filesystem;

namespace {

class SidePanelTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        settings->currentLibrary = "L-BIB";
        tab = TabFolder("L-BIB");
        ASSERT_TRUE(panel.CreateForm(&frame, {0, 0, 300, 400}));
        panel.SelectTab(RecordEditorSidePanel::kHelpTab);
    }
    void TearDown() override {
        panel.Destroy();
        SetCurrentLanguageTable(nullptr);
        EditorTest::TearDown();
    }
    /// A record of format BK: the leader, a 245 field with the indicators given, an 006 field.
    RecordDocument &Record(const std::u16string &indicators) {
        Open({u"C000  -00000nam", u"C245" + indicators + u"aTitle", u"C" + RecordDocument::kContinuation + u"bRest", u"C006  -a"},
             600, 300);
        doc->formatCode = "BK";
        doc->cursorLine = 1;
        return *doc;
    }
    /// Makes a second language current before English.
    void UseLanguage(const std::string &code) {
        std::ofstream(dir.File("install") + "/vembacom/tab/conv_lng.dat")
            << "ENG L English\n" << code << " L Other\n";
        languages = std::make_unique<LanguageTable>();
        ASSERT_EQ(languages->Count(), 2);
        languages->Select(1);
        SetCurrentLanguageTable(languages.get());
    }

    RecordEditorSidePanel panel;
    std::unique_ptr<LanguageTable> languages;
    std::string tab;
};

TEST(HelpNames, PrefixesSpecificPartsAndTheCharactersAllowed) {
    struct Case {
        std::u16string line;
        std::string format;
        HelpNames want;
    } cases[] = {
        {u"C24510aTitle", "BK", {{"24510_BK", "2451_BK", "245_BK"}, {"24510_XX", "2451_XX", "245_XX"}}},
        // Trailing blanks are cut, so two prefixes may give one name.
        {u"C100  aName", "BK", {{"100_BK", "100_BK", "100_BK"}, {"100_XX", "100_XX", "100_XX"}}},
        {u"C1001 aName", "BK", {{"1001_BK", "1001_BK", "100_BK"}, {"1001_XX", "1001_XX", "100_XX"}}},
        // 006 and 007: the text's first character upper-cased instead of the format.
        {u"C006  -a", "BK", {{"006_A", "006_A", "006_A"}, {"006_XX", "006_XX", "006_XX"}}},
        {u"C007  -cr", "MU", {{"007_C", "007_C", "007_C"}, {"007_XX", "007_XX", "007_XX"}}},
        // A character outside [0-9A-Za-z#] in the indicators, the 006 text or the format: no
        // specific names; a prefix holding it has no general name either.
        {u"C245/0aTitle", "BK", {{"", "", ""}, {"", "", "245_XX"}}},
        {u"C2451.aTitle", "BK", {{"", "", ""}, {"", "2451_XX", "245_XX"}}},
        {u"C006  -/", "BK", {{"", "", ""}, {"006_XX", "006_XX", "006_XX"}}},
        {u"C24510aTitle", "../", {{"", "", ""}, {"24510_XX", "2451_XX", "245_XX"}}},
        // A blank inside the prefix is outside the set too.
        {u"C245 0aTitle", "BK", {{"", "", ""}, {"", "245_XX", "245_XX"}}},
        {u"C24#  aTitle", "BK", {{"24#_BK", "24#_BK", "24#_BK"}, {"24#_XX", "24#_XX", "24#_XX"}}},
    };
    for (const Case &c : cases) {
        const HelpNames got = HelpNamesOf(c.line, c.format);
        EXPECT_EQ(got.specific, c.want.specific) << std::string(c.line.begin(), c.line.end());
        EXPECT_EQ(got.general, c.want.general) << std::string(c.line.begin(), c.line.end());
    }
}

TEST_F(SidePanelTest, TenCaretMovesWithinTheDelayCauseOneHelpLookup) {
    RecordDocument &record = Record(u"10");
    for (int i = 0; i < 10; ++i) {
        record.cursorLine = 1 + i % 2;  // the field's first and second line
        panel.Notify('T', &record, 0);
        app->AdvanceClock(45);
    }
    EXPECT_EQ(panel.HelpSearches(), 0);
    app->AdvanceClock(RecordEditorSidePanel::kRefreshMs);
    EXPECT_EQ(panel.HelpSearches(), 1);
    EXPECT_EQ(panel.HelpBrowser().Navigations().size(), 1u);
    // A move within the same field finds the same names: no search, no navigation.
    record.cursorLine = 2;
    panel.Notify('T', &record, 0);
    app->AdvanceClock(RecordEditorSidePanel::kRefreshMs);
    EXPECT_EQ(panel.HelpSearches(), 1);
    EXPECT_EQ(panel.HelpBrowser().Navigations().size(), 1u);
    // Another field looks again.
    record.cursorLine = 3;
    panel.Notify('T', &record, 0);
    app->AdvanceClock(RecordEditorSidePanel::kRefreshMs - 1);
    EXPECT_EQ(panel.HelpSearches(), 1);
    app->AdvanceClock(1);
    EXPECT_EQ(panel.HelpSearches(), 2);
}

TEST_F(SidePanelTest, HelpSearchProbesTheNamesInOrderThenCreatesTheFallback) {
    UseLanguage("GER");
    panel.Notify('T', &Record(u"10"), 0);
    app->AdvanceClock(RecordEditorSidePanel::kRefreshMs);
    std::vector<std::string> want;
    for (const char *lang : {"GER", "ENG"})
        for (const char *name : {"24510_BK", "2451_BK", "245_BK", "24510_XX", "2451_XX", "245_XX"})
            want.push_back(tab + name + "_" + lang + ".html");
    want.push_back(tab + "NoInformation.html");
    EXPECT_EQ(panel.HelpProbes(), want);
    std::ifstream in(tab + "NoInformation.html");
    std::stringstream body;
    body << in.rdbuf();
    EXPECT_EQ(body.str(), " ");
    EXPECT_EQ(panel.ShownHelpPath(), tab + "NoInformation.html");
    ASSERT_EQ(panel.HelpBrowser().Navigations().size(), 1u);
    EXPECT_EQ(panel.HelpBrowser().Navigations()[0], tab + "NoInformation.html");
}

TEST_F(SidePanelTest, HelpSearchStopsAtTheFirstFileThere) {
    UseLanguage("GER");
    std::ofstream(tab + "245_XX_GER.html") << "<p>general</p>";
    std::ofstream(tab + "2451_BK_ENG.html") << "<p>english</p>";
    panel.Notify('T', &Record(u"10"), 0);
    app->AdvanceClock(RecordEditorSidePanel::kRefreshMs);
    ASSERT_EQ(panel.HelpProbes().size(), 6u);
    EXPECT_EQ(panel.ShownHelpPath(), tab + "245_XX_GER.html");
    EXPECT_FALSE(fs::exists(tab + "NoInformation.html"));
}

TEST_F(SidePanelTest, AnIndicatorOutsideTheNameCharactersSkipsTheSpecificNames) {
    // The specific file is there, yet the "/" indicator never builds its name.
    std::ofstream(tab + "245_BK_ENG.html") << "<p>specific</p>";
    std::ofstream(tab + "245_XX_ENG.html") << "<p>general</p>";
    panel.Notify('T', &Record(u"/0"), 0);
    app->AdvanceClock(RecordEditorSidePanel::kRefreshMs);
    ASSERT_EQ(panel.HelpProbes().size(), 1u);
    EXPECT_EQ(panel.ShownHelpPath(), tab + "245_XX_ENG.html");
}

TEST_F(SidePanelTest, AHelpFileLinkedOutOfTheTabFolderIsNotShown) {
    const std::string outside = dir.File("outside.html");
    std::ofstream(outside) << "<p>elsewhere</p>";
    fs::create_symlink(outside, tab + "24510_BK_ENG.html");
    panel.Notify('T', &Record(u"10"), 0);
    app->AdvanceClock(RecordEditorSidePanel::kRefreshMs);
    EXPECT_EQ(panel.ShownHelpPath(), tab + "NoInformation.html");
}

TEST_F(SidePanelTest, NoticesWithoutARecordOrForTheSameRecord) {
    RecordDocument &record = Record(u"10");
    record.documentNumber = 12;
    record.libraryCode = "L-BIB";
    panel.Notify('A', &record, 1);
    app->AdvanceClock(RecordEditorSidePanel::kRefreshMs);
    EXPECT_EQ(panel.HelpSearches(), 1);
    // 'A' with sameCheck for the record shown: nothing marked, no timer.
    record.cursorLine = 3;
    panel.Notify('A', &record, 1);
    app->AdvanceClock(RecordEditorSidePanel::kRefreshMs);
    EXPECT_EQ(panel.HelpSearches(), 1);
    EXPECT_EQ(panel.PanelRecord().cursorLine, 1);
    // Without a record every page is emptied and the help forgotten.
    panel.Notify('M', nullptr, 0);
    app->AdvanceClock(RecordEditorSidePanel::kRefreshMs);
    EXPECT_TRUE(panel.NoRecord());
    EXPECT_TRUE(panel.ShownHelpPath().empty());
    EXPECT_FALSE(panel.ViewEnabled());
}

TEST_F(SidePanelTest, AnEmptyCheckShowsTheEmptyMessageLineWithViewDisabled) {
    panel.SelectTab(RecordEditorSidePanel::kMessagesTab);
    panel.Notify('M', &Record(u"10"), 0);
    app->AdvanceClock(RecordEditorSidePanel::kRefreshMs);
    ASSERT_EQ(panel.MessageLines().size(), 1u);
    EXPECT_EQ(ScreenLineSegmentText(panel.MessageLines()[0].c_str(), 0), "No check messages");
    EXPECT_FALSE(panel.ViewEnabled());
    panel.SelectMessage(0);
    EXPECT_FALSE(panel.ViewMessageRecord());
}

TEST_F(SidePanelTest, TheFormShowsThePageOfTheChosenTabWithWhatThePanelHolds) {
    using P = RecordEditorSidePanel;
    AScreenTabCtrl *tabs = panel.ScreenTabs();
    ASSERT_TRUE(tabs && tabs->Exists());
    EXPECT_EQ(tabs->TabCount(), 4);
    AListBox *messages = panel.GetAListBox(P::kMessageList);
    AListBox *holdings = panel.GetAListBox(P::kHoldingsList);
    ASSERT_TRUE(messages && messages->Exists() && holdings && holdings->Exists());
    panel.SelectTab(P::kMessagesTab);
    panel.Notify('A', &Record(u"10"), 0);
    app->AdvanceClock(P::kRefreshMs);
    EXPECT_EQ(tabs->CurrentTab(), P::kMessagesTab);
    EXPECT_TRUE(messages->Visible());
    EXPECT_FALSE(holdings->Visible());
    EXPECT_TRUE(panel.HelpBrowser().Rect() == UiRect{});
    ASSERT_EQ(messages->Count(), 1);
    std::string line;
    messages->GetLine(&line, 0);
    EXPECT_EQ(line, panel.MessageLines()[0]);
    EXPECT_FALSE(panel.GetButton(P::kView)->Enabled());
    // The person's tab: its page shows and refreshes; a record without library has no holdings.
    tabs->SelectTab(P::kHoldingsTab);
    EXPECT_EQ(panel.SelectedTab(), P::kHoldingsTab);
    EXPECT_TRUE(holdings->Visible());
    EXPECT_FALSE(messages->Visible());
    EXPECT_FALSE(panel.GetButton(P::kAddHol)->Enabled());
    EXPECT_FALSE(panel.GetButton(P::kEditHol)->Enabled());
    tabs->SelectTab(P::kHelpTab);
    EXPECT_EQ(panel.SelectedTab(), P::kHelpTab);
    EXPECT_FALSE(holdings->Visible());
    EXPECT_GT(panel.HelpBrowser().Rect().Height(), 0);
    EXPECT_EQ(panel.HelpSearches(), 1);
}

TEST_F(SidePanelTest, TheMarkMessageMarksTheFieldAtItsPosition) {
    Record(u"10");
    RecordEditor &view = *editor;
    // The format entry first, then leader, 245, 006.
    app->Send(&view, RecordEditor::kMarkFieldMessage, 2, 4);
    EXPECT_EQ(doc->markedLine, 3);
    EXPECT_EQ(doc->markKind, 2);
    app->Send(&view, RecordEditor::kMarkFieldMessage, 0, 0);
    EXPECT_EQ(doc->markedLine, -1);
}

} // namespace
