// The tab browser in a dialog, headless: sections become tabs and a chosen tab shows only its
// own content; a text without sections is one page; XML goes to an .xml file; a label without
// its closing "##"; the tab strip placed around the view and following it.
#include "client/controls/tab_browser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/controls/tests/controls_support.h"
#include "client/core/settings.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTemplate = 7300, kBrowser = 7301;

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TabBrowserTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        WriteCommonSetting("Main", "TempDir", (root + "/tmp").c_str());
        host = std::make_unique<TableHost>(kTemplate, "RecordDlg");
        auto made = std::make_unique<ATabBrowser>(host.get());
        browser = made.get();
        ASSERT_GE(host->table.AddControl(kBrowser, std::move(made), BDLG_TAB_BROWSER), 0);
        ASSERT_TRUE(driver->Open(*host));
        browser->CreateTabStrip();
    }
    void TearDown() override {
        host->Destroy();
        host.reset();
        ControlsTest::TearDown();
    }
    std::string Shown() const { return ReadAll(browser->ShownFile()); }
    std::unique_ptr<TableHost> host;
    ATabBrowser *browser = nullptr;
};

TEST_F(TabBrowserTest, SectionsBecomeTabsAndATabShowsOnlyItsContent) {
    const std::string brief = "<html><body>Short record</body></html>\n";
    const std::string full = "<html><body>Full record</body></html>\n";
    browser->LoadTabFile("##LABEL Brief##" + brief + "##LABEL Full##" + full);
    EXPECT_EQ(driver->ListLines(ABrowseTabCtrl::kId), (std::vector<std::string>{"Brief", "Full"}));
    EXPECT_EQ(browser->TabCount(), 2);
    EXPECT_FALSE(browser->IsEmpty());
    EXPECT_EQ(Shown(), brief);
    driver->ClickListLine(ABrowseTabCtrl::kId, 1);
    EXPECT_EQ(Shown(), full);
    driver->ClickListLine(ABrowseTabCtrl::kId, 0);
    EXPECT_EQ(Shown(), brief);

    browser->Clear();
    EXPECT_TRUE(browser->IsEmpty());
    EXPECT_EQ(Shown(), "");
}

TEST_F(TabBrowserTest, DocumentsWithoutSectionsAndTheirFiles) {
    struct Case {
        std::string text;
        std::vector<std::string> tabs;
        std::string shown;  // the first tab's content, or the page
        const char *extension;
    } cases[] = {
        {"<html><body>One page</body></html>", {}, "<html><body>One page</body></html>", ".html"},
        {"<?xml version=\"1.0\"?><record/>", {}, "<?xml version=\"1.0\"?><record/>", ".xml"},
        {"##LABEL MARC##<?xml version=\"1.0\"?><r/>", {"MARC"}, "<?xml version=\"1.0\"?><r/>", ".xml"},
        // Text before the first section is left out.
        {"intro##LABEL A##a", {"A"}, "a", ".html"},
        // A label without its closing "##": the rest of the text, no content.
        {"##LABEL Lonely label", {"Lonely label"}, "", ".html"},
        {"##LABEL A##a##LABEL B", {"A", "B"}, "a", ".html"},
        {"##LABEL " + std::string(60, 'x') + "##c", {std::string(51, 'x')}, "c", ".html"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        browser->LoadTabFile(c.text);
        EXPECT_EQ(driver->ListLines(ABrowseTabCtrl::kId), c.tabs);
        EXPECT_EQ(browser->IsEmpty(), c.tabs.empty());
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(fs::path(browser->ShownFile()).extension(), c.extension);
    }
    browser->LoadTabFile("##LABEL A##a##LABEL B");
    driver->ClickListLine(ABrowseTabCtrl::kId, 1);
    EXPECT_EQ(Shown(), "");

    // At most 20 sections.
    std::string many;
    for (int i = 1; i <= 21; ++i) many += "##LABEL T" + std::to_string(i) + "##c" + std::to_string(i);
    browser->LoadTabFile(many);
    ASSERT_EQ(driver->ListLines(ABrowseTabCtrl::kId).size(), 20u);
    EXPECT_EQ(driver->ListLines(ABrowseTabCtrl::kId).back(), "T20");
    driver->ClickListLine(ABrowseTabCtrl::kId, 19);
    EXPECT_EQ(Shown(), "c20");  // the twenty-first section is left out

    // An empty text clears and shows the empty page.
    browser->LoadTabFile("");
    EXPECT_TRUE(browser->IsEmpty());
    EXPECT_EQ(Shown(), "");
}

TEST_F(TabBrowserTest, TheTabStripSitsAroundTheViewAndFollowsIt) {
    ABrowseTabCtrl *strip = browser->TabStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->Id(), ABrowseTabCtrl::kId);
    EXPECT_EQ(strip->Parent(), host.get());
    // The template's rectangle of the view (2 pixels a dialog unit) is the strip's.
    EXPECT_EQ(strip->Rect(), (UiRect{20, 20, 500, 320}));
    EXPECT_EQ(browser->Rect(), (UiRect{29, 49, 491, 311}));
    browser->Move({100, 100, 300, 250});
    EXPECT_EQ(strip->Rect(), (UiRect{91, 71, 309, 259}));
    EXPECT_TRUE(strip->Visible());
    browser->Move({0, 0, 0, 0});
    EXPECT_FALSE(strip->Visible());
    browser->Move({100, 100, 300, 250});
    EXPECT_TRUE(strip->Visible());
}

TEST_F(TabBrowserTest, AServerFileNeedsTheMainWindow) {
    // No main window: nothing is fetched and nothing is shown.
    browser->LoadTabFile("::FILENAME=/srv/record.html");
    EXPECT_TRUE(browser->IsEmpty());
    EXPECT_EQ(Shown(), "");
    EXPECT_TRUE(driver->Boxes().empty());
}

}  // namespace
