// The patron list against the real Server and a password prompt on the wx back end under Xvfb;
// a screenshot of each is kept among the build's test artifacts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/dialogs/input_dialogs.h"
#include "client/dialogs/user_list.h"
#include "client/requests/patron_requests.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

std::string Artifact(const std::string &name) {
    const char *dir = std::getenv("KV_ARTIFACT_DIR");
    std::string png = std::string(dir ? dir : KV_BINARY_DIR "/test-artifacts") + "/" + name;
    fs::create_directories(fs::path(png).parent_path());
    fs::remove(png);
    return png;
}

std::string IdLine(const std::string &id, const std::string &text) {
    std::string s = id;
    s.resize(40, ' ');
    return s + " " + text + "\n";
}

bool Kept(const std::string &png) { return fs::exists(png) && fs::file_size(png) > 500; }

TEST(SharedDialogsWxSmoke, PatronListAndAPasswordPrompt) {
    ClientServerFixture fixture;
    ASSERT_TRUE(fixture.Make("kv_dialogs_wx_shared_"));
    ClientServerSetup setup;
    ASSERT_TRUE(fixture.Start(setup, 3)) << fixture.Errors();
    LoginState login;
    login.program = 3;
    login.userName = "SYS";
    login.password = "DEMO-ADMIN";
    SetLoginState(login);
    SocketCleanup();
    CreateServerConnection();
    auto directory = std::make_unique<LibraryDirectory>();
    SetRequestDirectory(directory.get());
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    RegisterListBoxKind();
    std::ofstream(BuildInstallProgramPath({"tab", "eng", "window.dat"}))
        << IdLine("UserList.Title", "Patrons") + IdLine("UserList.Group.SortFrame", "Order") +
               IdLine("UserList.Radio.Name", "Name") + IdLine("UserList.Radio.ID", "Id") +
               IdLine("UserList.Radio.Barcode", "Barcode") + IdLine("UserList.Check.Filter", "Borrowers only") +
               IdLine("UserList.Static.StartPoint", "Start at") + IdLine("UserList.Btn.KeyWords", "Words") +
               IdLine("UserList.Btn.NewPatron", "New") + IdLine("UserList.Btn.DelPatron", "Delete") +
               IdLine("SetPassword.Title", "Password") + IdLine("SetPassword.Static.Title", "The password") +
               IdLine("global.Btn.Ok", "OK") + IdLine("global.Btn.Cancel", "Cancel") +
               IdLine("global.Btn.Help", "Help");
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);

        std::string list_png = Artifact("dialogs_wx_patron_list.png");
        char id[13] = "", barcode[21] = "", name[101] = "";
        driver.OnNextModal([&](UiTestDriver &d) {
            auto *list = dynamic_cast<AListBox *>(d.Control(UserList::kList));
            ASSERT_NE(list, nullptr);
            EXPECT_GE(list->Count(), 3);
            EXPECT_EQ(d.Checked(UserList::kName), 1);
            d.ClickListLine(UserList::kList, 0);
            EXPECT_TRUE(app.Backend().Capture(*list->TopLevel(), list_png));
            d.Press(IDOK);
        });
        EXPECT_EQ(ShowUserList(nullptr, "L-BIB", true, false, 0, 0, id, barcode, name, nullptr, "", "", "", false),
                  IDOK);
        EXPECT_STREQ(id, "000000000001");
        EXPECT_STREQ(barcode, "20001000000001");
        EXPECT_TRUE(Kept(list_png));

        std::string prompt_png = Artifact("dialogs_wx_password_prompt.png");
        char text[21] = "";
        driver.OnNextModal([&](UiTestDriver &d) {
            EXPECT_FALSE(d.Enabled(IDOK));
            d.TypeInto(6036, "Secret7");
            EXPECT_TRUE(d.Enabled(IDOK));
            EXPECT_TRUE(d.Control(6036)->Style() & UI_PASSWORD);
            EXPECT_TRUE(app.Backend().Capture(*d.Control(6036)->TopLevel(), prompt_png));
            d.Press(IDOK);
        });
        EXPECT_EQ(AskText(nullptr, "SetPassword", text, 20, true, false), IDOK);
        EXPECT_STREQ(text, "Secret7");
        EXPECT_TRUE(Kept(prompt_png));
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    }
    RequestRegistry::DeleteAll();
    SetRequestDirectory(nullptr);
    directory.reset();
    DestroyServerConnection();
    fixture.Stop();
    fixture.Remove();
    SetDataRoot("");
    SetInstallRoot("");
}

}  // namespace
