// The process's login in memory marked don't-dump: its password (short, kept inside the
// object, or long, on the heap) lies in pages the kernel leaves out of a core file, and the
// old bytes are wiped when the login is replaced or released.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/transport/server_connection.h"

namespace {

LoginState WithPassword(const std::string &password) {
    LoginState login;
    login.userName = "SYS";
    login.password = password;
    login.savedPassword = password;
    return login;
}

TEST(LoginMemory, PasswordsLieInDontDumpPages) {
    const char *cases[] = {"DEMO-ADMIN", "A-PASSWORD-OF-FORTY-CHARACTERS-IN-ALL-12"};
    for (const char *password : cases) {
        SCOPED_TRACE(password);
        SetLoginState(WithPassword(password));
        EXPECT_EQ(CurrentLogin().password, password);
        EXPECT_TRUE(IsDontDumpMemory(CurrentLogin().password.data()));
        EXPECT_TRUE(IsDontDumpMemory(CurrentLogin().savedPassword.data()));
    }
    // An ordinary heap string is dumped as usual: the probe tells the two apart.
    std::string ordinary(4000, 'x');
    EXPECT_FALSE(IsDontDumpMemory(ordinary.data()));
    ReleaseLoginState();
}

TEST(LoginMemory, ReplacedAndReleasedPasswordsAreWiped) {
    SetLoginState(WithPassword("SECRET-ONE"));
    const char *held = CurrentLogin().password.data();  // inside the page
    SetLoginState(WithPassword("B"));
    EXPECT_EQ(std::memcmp(held, "B\0\0\0\0\0\0\0\0\0", 10), 0);

    SetLoginState(WithPassword("SECRET-TWO"));
    held = CurrentLogin().password.data();
    ReleaseLoginState();
    EXPECT_EQ(std::memcmp(held, "\0\0\0\0\0\0\0\0\0\0", 10), 0);
    EXPECT_TRUE(CurrentLogin().password.empty());
    EXPECT_TRUE(CurrentLogin().userName.empty());
}

} // namespace
