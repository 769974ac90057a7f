// Help over HTML trees: the viewer is a script that records its argument.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "client/core/settings.h"
#include "client/startup/help.h"
#include "client/text/fonts.h"
#include "client/ui/backend.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

namespace fs = std::filesystem;

namespace {

std::string Padded(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
}

// Each test gets its own data root, install root and viewer below tmp. TearDown checks the boxes
// while the driver still exists, then takes driver and app down in the reverse of their making.
class ClientHelp : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kv-help-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        tmp = pattern;
        fs::create_directories(tmp + "/data");
        SetDataRoot(tmp + "/data");
        SetInstallRoot(tmp + "/install");
        SetProgramNumber(3);
        // Message lines have fixed columns: the id fills 30, the family 20, and the text starts at
        // column 60 counted from 0. The box text in the topic test comes from here, with %s filled
        // by the topic.
        Write("install/vembacom/tab/eng/message.dat",
              Padded("HelpTopicError", 30) + " " + Padded("Help", 20) + " O     I No topic %s\n" +
                  Padded("HelpError", 30) + " " + Padded("Help", 20) + " O     I Help failed\n");
        // The count before the colon shows that the path arrived as one argument.
        Write("viewer", "#!/bin/sh\necho \"$#:$1\" >> " + tmp + "/opened\n");
        chmod((tmp + "/viewer").c_str(), 0755);
        ASSERT_EQ(WriteCommonSetting("Main", "HelpViewer", (tmp + "/viewer").c_str()), 1);
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
    }
    void TearDown() override {
        for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver->Unmet()) ADD_FAILURE() << "box not shown: " << text;
        // The table set by the language test is a local of that test, so the pointer must not stay
        // set for the next one.
        SetCurrentLanguageTable(nullptr);
        driver.reset();
        app.reset();
        SetDataRoot("");
        SetInstallRoot("");
        std::error_code ignored;
        fs::remove_all(tmp, ignored);
    }
    void Write(const std::string &relative, const std::string &text) {
        fs::path p(tmp + "/" + relative);
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // Reads and deletes the record, so each call gives the pages opened since the last one, and an
    // empty string when the viewer did not run.
    std::string Opened() {
        std::ifstream in(tmp + "/opened");
        std::stringstream s;
        s << in.rdbuf();
        fs::remove(tmp + "/opened");
        return s.str();
    }
    std::string tmp;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
};

TEST_F(ClientHelp, TopicsFromTheProgramMapThenTheCommonOne) {
    std::string help = tmp + "/install/vembacom/help/eng/";
    // Only folders are made, no pages: the expected 12.html follows from the number in the map
    // alone.
    fs::create_directories(help + "LenderHlp");
    fs::create_directories(help + "ComHlp");
    Write("install/vembacom/help/eng/LenderHlp.h", "#define IDH_Loans\t12\n");
    Write("install/vembacom/help/eng/ComHlp.h",
          "#define IDH_Printing 40\nIDH_Fonts 41\n#define IDH_Fontsize 42\n");
    // The same topic has 12 in the .h map and 13 in the .hh map, so the page opened tells which
    // one was read.
    Write("install/vembacom/help/eng/LenderHlp.hh", "#define IDH_Loans 13\n");
    HtmlHelpTopic("Loans");
    EXPECT_EQ(Opened(), "1:" + help + "LenderHlp/12.html\n");
    HtmlHelpTopic("Printing");  // only in the common map
    EXPECT_EQ(Opened(), "1:" + help + "ComHlp/40.html\n");
    WinHelpTopic("IDH_Loans");  // WinHelp names are looked up as given
    EXPECT_EQ(Opened(), "1:" + help + "LenderHlp/13.html\n");
    // A line without its leading word is never matched; a longer name does not match.
    driver->ExpectBox("No topic Fonts", IDOK);
    // The box has to be announced before the call that shows it; no viewer starts for a topic
    // without a number.
    HtmlHelpTopic("Fonts");
    EXPECT_EQ(Opened(), "");
    HtmlHelpContents();
    EXPECT_EQ(Opened(), "1:" + help + "LenderHlp/index.html\n");
}

TEST_F(ClientHelp, LanguageFolderFallsBackToEnglish) {
    Write("install/vembacom/tab/conv_lng.dat", "GER L Deutsch\n");
    // German gets its own message file but no help yet, so the first lookup has to fall back to
    // eng.
    fs::copy(tmp + "/install/vembacom/tab/eng", tmp + "/install/vembacom/tab/ger");
    LanguageTable languages;
    SetCurrentLanguageTable(&languages);
    Write("data/vembacom/help/eng/LenderHlp.h", "#define IDH_Loans 7\n");
    fs::create_directories(tmp + "/data/vembacom/help/eng/LenderHlp");
    HtmlHelpTopic("Loans");
    EXPECT_EQ(Opened(), "1:" + tmp + "/data/vembacom/help/eng/LenderHlp/7.html\n");
    // The language's own folder comes first.
    Write("data/vembacom/help/ger/LenderHlp.h", "#define IDH_Loans 8\n");
    fs::create_directories(tmp + "/data/vembacom/help/ger/LenderHlp");
    HtmlHelpTopic("Loans");
    EXPECT_EQ(Opened(), "1:" + tmp + "/data/vembacom/help/ger/LenderHlp/8.html\n");
}

TEST(ClientHelpMap, LookUp) {
    std::string map = (fs::temp_directory_path() / ("kv-help-map-" + std::to_string(getpid()))).string();
    // IDH_AB checks that a prefix does not match, x that a value must be a number; IDH_D comes
    // twice, first with a number too large to hold.
    std::ofstream(map) << "  #define  IDH_A\t 5 \n#define IDH_AB 6\n#define IDH_C x\n"
                          "#define IDH_D 99999999999999999999\n#define IDH_D 4\n";
    EXPECT_EQ(LookUpHelpTopic(map, "IDH_A"), 5);
    EXPECT_EQ(LookUpHelpTopic(map, "IDH_AB"), 6);
    EXPECT_EQ(LookUpHelpTopic(map, "IDH_C"), -1);
    EXPECT_EQ(LookUpHelpTopic(map, "idh_a"), -1);
    // The search goes on past the unusable first line to the second, which gives 4.
    EXPECT_EQ(LookUpHelpTopic(map, "IDH_D"), 4);  // a number too large is no number
    EXPECT_EQ(LookUpHelpTopic(map + ".none", "IDH_A"), -1);
    fs::remove(map);
}

}  // namespace
