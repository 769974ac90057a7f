// The login dialog without a server: the server list read from library.ini (short and "!"
// lines skipped, each address once in file order with its first code, cut to 60 characters),
// OK enabled only while both edits hold more than blanks, and capitals unless the connection's
// encryption type is 4.
#include <gtest/gtest.h>

#include "client/frame/login.h"
#include "client/frame/tests/frame_support.h"
#include "client/transport/server_connection.h"

namespace {

using LoginDialogTest = FrameTest;

std::string Line(const std::string &code, const std::string &address) {
    std::string line = "Some library";
    line.resize(31, ' ');
    std::string c = code;
    c.resize(6, ' ');
    return line + c + address + "\n";
}

TEST_F(LoginDialogTest, ServerListFromLibraryIni) {
    std::string long_address = "host-" + std::string(70, 'h') + ":4711";
    Write("install/vembacom/tab/library.ini",
          "! a comment line of some length that would otherwise count as a server\n" +
              Line("L-AAA", "one.example:1") + "short line\n" + Line("L-BBB", "two.example:2") +
              Line("L-CCC", "one.example:1") + Line("L-DDD", long_address) + Line("L-EEE", "  \t"));
    auto servers = ReadLoginServers();
    ASSERT_EQ(servers.size(), 3u);
    EXPECT_EQ(servers[0].library, "L-AAA");
    EXPECT_EQ(servers[0].address, "one.example:1");
    EXPECT_EQ(servers[1].library, "L-BBB");
    EXPECT_EQ(servers[2].address, long_address.substr(0, 60));

    std::string many;
    for (int i = 0; i < 250; ++i) many += Line("L-" + std::to_string(i), "h" + std::to_string(i) + ":1");
    Write("install/vembacom/tab/library.ini", many);
    EXPECT_EQ(ReadLoginServers().size(), 200u);
}

TEST_F(LoginDialogTest, OkNeedsBothEditsAndCapitalsFollowTheEncryption) {
    for (int encryption : {0, 4}) {
        SCOPED_TRACE(encryption);
        Write("data/vembacom/tab/vembacom.ini", "[Main]\nEncryption=" + std::to_string(encryption) + "\n");
        CreateServerConnection();
        ASSERT_EQ(GetEncryptionType(), encryption);
        LoginDialog dialog(nullptr);
        driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
            d.TypeInto(LoginDialog::kUser, "   ");
            d.TypeInto(LoginDialog::kPassword, "Secret");
            EXPECT_FALSE(d.Enabled(IDOK));
            d.Press(IDOK);  // does nothing while disabled
            EXPECT_FALSE(dialog.Ended());
            d.TypeInto(LoginDialog::kUser, "desk");
            EXPECT_TRUE(d.Enabled(IDOK));
            EXPECT_EQ(d.Text(LoginDialog::kUser), encryption == 4 ? "   desk" : "   DESK");
            EXPECT_EQ(d.Text(LoginDialog::kPassword), encryption == 4 ? "Secret" : "SECRET");
            d.Press(IDCANCEL);
        });
        DestroyServerConnection();
    }
}

// Upper-casing leaves the caret and the selection where the user had them: a letter typed in
// the middle lands there, and the next one after it.
TEST_F(LoginDialogTest, CapitalsKeepTheCaretAndTheSelection) {
    Write("data/vembacom/tab/vembacom.ini", "[Main]\nEncryption=0\n");
    CreateServerConnection();
    LoginDialog dialog(nullptr);
    driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        UiWindow *user = d.Control(LoginDialog::kUser);
        ASSERT_NE(user, nullptr);
        d.TypeInto(LoginDialog::kUser, "desk");
        EXPECT_EQ(d.Text(LoginDialog::kUser), "DESK");
        EXPECT_EQ(user->SelStart(), 4);
        d.SelectText(LoginDialog::kUser, 1, 1);
        d.TypeInto(LoginDialog::kUser, "ab");  // typed at the caret, not appended
        EXPECT_EQ(d.Text(LoginDialog::kUser), "DABESK");
        EXPECT_EQ(user->SelStart(), 3);
        EXPECT_EQ(user->SelEnd(), 3);
        d.SelectText(LoginDialog::kUser, 1, 3);
        d.TypeInto(LoginDialog::kUser, "x");  // replaces the selection
        EXPECT_EQ(d.Text(LoginDialog::kUser), "DXESK");
        EXPECT_EQ(user->SelStart(), 2);
        d.Press(IDCANCEL);
    });
    DestroyServerConnection();
}

} // namespace
