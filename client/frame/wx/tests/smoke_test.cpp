// The base dialog on the wx back end under Xvfb: the caption-kinds dialog opened in a
// right-to-left language with captions from window.dat, its controls mirrored, and the login
// dialog with typed capitals; a screenshot of each kept among the build's test artifacts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/core/settings.h"
#include "client/frame/base_dialog.h"
#include "client/frame/login.h"
#include "client/text/fonts.h"
#include "client/text/text_resources.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

void Write(const std::string &path, const std::string &text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string IdLine(const std::string &id, const std::string &text) {
    std::string s = id;
    s.resize(40, ' ');
    return s + " " + text + "\n";
}

TEST(FrameWxSmoke, RightToLeftDialogWithCaptions) {
    std::string pattern = (fs::temp_directory_path() / "kv-frame-wx-XXXXXX").string();
    std::string root = ::mkdtemp(pattern.data());
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    SetProgramNumber(3);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    Write(root + "/install/vembacom/tab/conv_lng.dat", "HEB R Hebrew\n");
    Write(root + "/install/lender/tab/heb/window.dat",
          IdLine("TestDlg.Title", "Right to left") + IdLine("TestDlg.Static.Name", "Borrower") +
              IdLine("global.Btn.Go", "Go on") + IdLine("TestDlg.Radio.One", "First") +
              IdLine("TestDlg.Group.Box", "Options") + IdLine("global.Btn.OK", "OK") +
              IdLine("global.Btn.Cancel", "Cancel") + IdLine("global.Btn.Help", "Help"));
    LanguageTable languages;
    SetCurrentLanguageTable(&languages);
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        ABaseDialog dlg(nullptr, "TestDlg", 7152);
        dlg.Controls().AddStatic(101, 0);
        dlg.Controls().AddCheck(102);
        dlg.Controls().AddButton(103);
        dlg.Controls().AddRadio(104);
        dlg.Controls().AddGroup(105);
        for (int id : {1, 2, 9}) dlg.Controls().AddButton(id);
        const char *dir = std::getenv("KV_ARTIFACT_DIR");
        std::string png = std::string(dir ? dir : KV_BINARY_DIR "/test-artifacts") +
                          "/frame_wx_rtl_dialog.png";
        fs::create_directories(fs::path(png).parent_path());
        fs::remove(png);
        bool captured = false;
        int code = driver.RunModal(dlg, nullptr, [&](UiTestDriver &d) {
            EXPECT_EQ(d.Text(101), "Borrower");
            EXPECT_EQ(d.Text(103), "Go on");
            UiRect r = d.Control(101)->Rect();
            EXPECT_GT(r.left, dlg.ClientRect().Width() / 2 - r.Width());  // moved to the right
            captured = app.Backend().Capture(dlg, png);
            d.Press(IDOK);
        });
        EXPECT_EQ(code, IDOK);
        EXPECT_TRUE(captured);
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 500u);
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    }
    SetCurrentLanguageTable(nullptr);
    SetDataRoot("");
    SetInstallRoot("");
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

TEST(FrameWxSmoke, LoginDialog) {
    std::string pattern = (fs::temp_directory_path() / "kv-frame-wx-XXXXXX").string();
    std::string root = ::mkdtemp(pattern.data());
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    SetProgramNumber(3);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", root + "/install",
             fs::copy_options::recursive);
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        LoginDialog dlg(nullptr);
        const char *dir = std::getenv("KV_ARTIFACT_DIR");
        std::string png = std::string(dir ? dir : KV_BINARY_DIR "/test-artifacts") +
                          "/frame_wx_login_dialog.png";
        fs::create_directories(fs::path(png).parent_path());
        fs::remove(png);
        bool captured = false;
        int code = driver.RunModal(dlg, nullptr, [&](UiTestDriver &d) {
            EXPECT_EQ(dlg.Text(), "Login");
            EXPECT_FALSE(d.Enabled(IDOK));
            EXPECT_EQ(d.Checked(LoginDialog::kSave), 1);
            d.TypeInto(LoginDialog::kUser, "desk");
            d.TypeInto(LoginDialog::kPassword, "secret");
            EXPECT_EQ(d.Text(LoginDialog::kUser), "DESK");
            EXPECT_TRUE(d.Enabled(IDOK));
            captured = app.Backend().Capture(dlg, png);
            d.Press(IDCANCEL);
        });
        EXPECT_EQ(code, IDCANCEL);
        EXPECT_TRUE(captured);
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 500u);
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    }
    SetDataRoot("");
    SetInstallRoot("");
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

}  // namespace
