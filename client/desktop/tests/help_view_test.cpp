// The help of the installation in the HTML view: for each staff program its contents page, help
// on help from the common tree, a topic of the program's map, and a topic no map holds named in
// words. The installation is the source tree's (the files `make run` ships).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "client/core/settings.h"
#include "client/desktop/help_view.h"
#include "client/frame/browser_dialogs.h"
#include "client/frame/help.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"
#include "client/ui/html_view.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

namespace fs = std::filesystem;

namespace {

class DesktopHelp : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kv-desktop-help-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        tmp = pattern;
        SetDataRoot(tmp);
        SetInstallRoot(std::string(KV_SOURCE_DIR) + "/client/resources/install");
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        SetHelpViewer(&DesktopHelpViewer());
    }
    void TearDown() override {
        for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver->Unmet()) ADD_FAILURE() << "box not shown: " << text;
        SetHelpViewer(nullptr);
        driver.reset();
        app.reset();
        SetResourceFolder("");
        SetDataRoot("");
        SetInstallRoot("");
        SetProgramNumber(0);
        std::error_code ignored;
        fs::remove_all(tmp, ignored);
    }
    // The page the next help request shows in the browser dialog, and its text; the dialog is
    // closed again.
    std::string Shown(const std::function<void()> &request, std::string *text = nullptr) {
        std::string location;
        driver->OnNextModal([&](UiTestDriver &d) {
            if (auto *browser = dynamic_cast<AWebBrowser2 *>(d.Control(ABrowserDlg::kBrowser))) {
                location = browser->LocationURL();
                if (text) {
                    std::ifstream in(location.rfind("file://", 0) == 0 ? location.substr(7) : location);
                    std::stringstream s;
                    s << in.rdbuf();
                    *text = s.str();
                }
            }
            d.PressKey(VK_ESCAPE);
        });
        request();
        app->RunUntilIdle();
        return location;
    }
    std::string tmp;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
};

TEST_F(DesktopHelp, EachProgramsContentsAndHelpOnHelpOpenInTheHtmlView) {
    const struct {
        int program;
        const char *tree, *title;
    } programs[] = {{1, "PurveyorHlp", "Purveyor help"}, {2, "CatHlp", "Registrar help"}, {3, "LenderHlp", "Lender help"}};
    for (const auto &p : programs) {
        SCOPED_TRACE(p.tree);
        SetProgramNumber(p.program);
        std::string text;
        std::string page = Shown([] { OpenHelpContents(nullptr); }, &text);
        EXPECT_NE(page.find(std::string(p.tree) + "/index.html"), std::string::npos) << page;
        EXPECT_NE(text.find(p.title), std::string::npos) << text;
        // Using help: the common tree's page.
        page = Shown([] { OpenHelpOnHelp(nullptr); }, &text);
        EXPECT_NE(page.find("ComHlp/1.html"), std::string::npos) << page;
        EXPECT_NE(text.find("Using help"), std::string::npos);
        // The main window's topic of the program's own map.
        page = Shown([] { ShowHelp(nullptr, "Main"); }, &text);
        EXPECT_NE(page.find(std::string(p.tree) + "/1.html"), std::string::npos) << page;
    }
    EXPECT_TRUE(driver->Boxes().empty());
}

TEST_F(DesktopHelp, AMissingTopicIsNamedInWords) {
    SetProgramNumber(2);
    driver->ExpectBox("There is no help page on \"Record editor\"", IDOK);
    ShowHelp(nullptr, "RECORD_EDITOR");
    driver->ExpectBox("There is no help page on \"Item tree\"", IDOK);
    ShowHelp(nullptr, "ItemTree");
    EXPECT_EQ(HelpTopicWords("HelpOnHelp"), "Help on help");
    EXPECT_EQ(HelpTopicWords("F"), "F");
}

}  // namespace
