// Start-up: the profile table, the default profile's data root and a login taken over from a
// sibling (receivers in this process stand for the siblings).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "client/core/settings.h"
#include "client/startup/application.h"
#include "client/transport/server_connection.h"
#include "client/ui/backend.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

namespace fs = std::filesystem;

namespace {

class ClientStartup : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kv-startup-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        tmp = pattern;
        setenv("XDG_RUNTIME_DIR", tmp.c_str(), 1);
        fs::create_directories(tmp + "/install/apps/lender/bin");
        SetInstallRoot(tmp + "/install");
        SetDataRoot("");
        SetProgramNumber(3);
        SetLoginState(LoginState{});
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
    }
    void TearDown() override {
        for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver->Unmet()) ADD_FAILURE() << "box not shown: " << text;
        driver.reset();
        app.reset();
        SetInstallRoot("");
        SetDataRoot("");
        std::error_code ignored;
        fs::remove_all(tmp, ignored);
    }
    void Write(const std::string &relative, const std::string &text) {
        fs::path p(tmp + "/" + relative);
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    void Profile(const std::string &name) {
        LoginState login = CurrentLogin();
        login.profile = name;
        SetLoginState(login);
    }
    std::string tmp;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
};

TEST_F(ClientStartup, ProfileTable) {
    std::string forty(40, 'P');
    std::string other = "Other" + std::string(35, ' ');
    Write("install/vembacom/tab/profile.dat",
          "! comment\n" + other + "\n" + other + " " + tmp + "/wrong\n" + forty + " " + tmp +
              "/forty\n" + other + " " + tmp + "/other\n");
    Profile(std::string(40, 'p'));
    EXPECT_TRUE(LoadProfile());
    EXPECT_EQ(CurrentLogin().profile, forty);  // as written in the file
    EXPECT_EQ(DataRoot(), tmp + "/forty");      // made
    EXPECT_TRUE(fs::is_directory(tmp + "/forty"));
    Profile("other");
    EXPECT_TRUE(LoadProfile());
    EXPECT_EQ(DataRoot(), tmp + "/wrong");  // the first line with a data root

    // Not listed: the box, then the input box proposes the same name.
    SetDataRoot("");
    Profile("NOPE");
    driver->ExpectBox("Profile NOPE does not exist.", IDOK);
    driver->OnNextModal([](UiTestDriver &d) {
        EXPECT_EQ(d.Text(6099), "NOPE");
        d.PressKey(VK_ESCAPE);
    });
    EXPECT_FALSE(ChooseProfile());
}

TEST_F(ClientStartup, DefaultProfileFallsBackToTheInstallationRoot) {
    Write("install/vembacom/tab/profile.dat", "");  // present; "default" is asked for by name
    std::ofstream(GetSettingsFilePath(3, 4), std::ios::app) << "[General]\nDataRoot=/proc/none\n";
    Profile("DEFAULT");
    driver->ExpectBox("Path /proc/none for default profile does not exist.", IDOK);
    EXPECT_TRUE(ChooseProfile());
    EXPECT_EQ(CurrentLogin().profile, "default");
    EXPECT_EQ(DataRoot(), tmp + "/install");
}

TEST_F(ClientStartup, LoginFromSiblings) {
    SiblingReceiver purveyor(1), registrar(2);
    ASSERT_TRUE(purveyor.Listening());
    ASSERT_TRUE(registrar.Listening());
    int asked = 0;
    purveyor.SetHandler(5, [&](int, const std::string &, std::string *answer) {
        *answer = "prof//pw";
        return 0;
    });
    std::string second = "other/USER/PW";
    int second_answer = 0;
    registrar.SetHandler(5, [&](int, const std::string &, std::string *answer) {
        ++asked;
        *answer = second;
        return second_answer;
    });
    std::string lender = tmp + "/install/apps/lender/bin/lender";
    ASSERT_TRUE(InitSession(3, lender));
    EXPECT_EQ(InstallRoot(), fs::canonical(tmp + "/install").string());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(CurrentLogin().profile, "default");  // no profile.dat
    EXPECT_EQ(CurrentLogin().userName, "USER");
    EXPECT_EQ(CurrentLogin().version, "??.?");

    // An incomplete answer leaves what it gave; the next program is asked, and when none
    // answers the start goes on with it.
    second_answer = -3;
    SetLoginState(LoginState{});
    Write("install/vembacom/tab/profile.dat", "prof" + std::string(37, ' ') + tmp + "/p\n");
    fs::create_directories(tmp + "/install/vembacom/tab");
    ASSERT_TRUE(InitSession(3, lender));
    EXPECT_EQ(CurrentLogin().profile, "prof");
    EXPECT_EQ(CurrentLogin().userName, "");
    EXPECT_EQ(CurrentLogin().password, "");
    EXPECT_EQ(DataRoot(), tmp + "/p");
    EXPECT_EQ(asked, 2);
}

}  // namespace
