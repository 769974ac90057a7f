// The process's login in memory marked don't-dump: its password (short, kept inside the
// object, or long, on the heap) lies in pages the kernel leaves out of a core file, and the
// old bytes are wiped when the login is replaced or released.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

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
    // Memory of an ordinary mapping is dumped as usual: the probe tells the two apart. A page
    // of the test's own, since the allocator may put any heap block beside the password's.
    const size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    void *ordinary = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(ordinary, MAP_FAILED);
    static_cast<char *>(ordinary)[0] = 'x';
    EXPECT_FALSE(IsDontDumpMemory(ordinary));
    ::munmap(ordinary, size);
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
