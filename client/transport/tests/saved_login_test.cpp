// password.dat and stationid.dat: the login sealed under the user's key (a round trip, another
// key opens nothing, the older scrambled form read and then written sealed, modes 0600 and
// 0700), and the station id in its scrambled form.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "client/core/sealed_values.h"
#include "client/core/settings.h"
#include "client/transport/message_coding.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

unsigned Mode(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

class SavedLogin : public testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("kv-saved-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "data");
        SetDataRoot((root / "data").string());
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    }
    void TearDown() override {
        ReleaseLoginState();
        SetDataRoot("");
        fs::remove_all(root);
    }
    void Login(const std::string &user, const std::string &password) {
        LoginState login = CurrentLogin();
        login.userName = user;
        login.password = password;
        SetLoginState(login);
    }
    fs::path root;
};

TEST_F(SavedLogin, RoundTripSealedUnderTheUsersKey) {
    Login("SYS", "DEMO-ADMIN");
    ASSERT_TRUE(SaveLogin());
    std::string file = ReadAll(SavedLoginPath());
    EXPECT_EQ(file.find("DEMO-ADMIN"), std::string::npos);
    EXPECT_EQ(file.substr(3, 4), "KVS1");
    EXPECT_EQ(Mode(SavedLoginPath()), 0600u);
    EXPECT_EQ(Mode(UserSealKeyPath()), 0600u);
    EXPECT_EQ(Mode((root / "config/korvella").string()), 0700u);

    Login("", "");
    LoginState overriding = CurrentLogin();
    overriding.overrideLogin = true;
    SetLoginState(overriding);
    EXPECT_TRUE(LoadSavedLogin());
    EXPECT_EQ(CurrentLogin().userName, "SYS");
    EXPECT_EQ(CurrentLogin().password, "DEMO-ADMIN");
    EXPECT_FALSE(CurrentLogin().overrideLogin);

    // A changed byte of the sealed password: it opens to nothing.
    std::string changed = file;
    changed[changed.size() - 1] ^= 1;
    std::ofstream(SavedLoginPath(), std::ios::binary | std::ios::trunc) << changed;
    LoadSavedLogin();
    EXPECT_EQ(CurrentLogin().userName, "SYS");
    EXPECT_TRUE(CurrentLogin().password.empty());

    // Another user's key (another config folder) opens nothing.
    std::ofstream(SavedLoginPath(), std::ios::binary | std::ios::trunc) << file;
    ::setenv("XDG_CONFIG_HOME", (root / "other").c_str(), 1);
    EXPECT_FALSE(LoadSavedLogin());
    EXPECT_TRUE(CurrentLogin().password.empty());

    fs::remove(SavedLoginPath());
    EXPECT_FALSE(LoadSavedLogin());
}

TEST_F(SavedLogin, OlderScrambledFileIsReadThenWrittenSealed) {
    auto scrambled = [](const std::string &text) {
        char out[64];
        int n = 0;
        ScrambleValue(text.c_str(), out, n);
        char count[4];
        std::snprintf(count, sizeof count, "%03d", n);
        return std::string(count) + std::string(out, static_cast<size_t>(n));
    };
    fs::create_directories(root / "data/vembacom/tab");
    std::ofstream(SavedLoginPath(), std::ios::binary) << scrambled("LIB1") + scrambled("OLDPW");
    ASSERT_TRUE(LoadSavedLogin());
    EXPECT_EQ(CurrentLogin().userName, "LIB1");
    EXPECT_EQ(CurrentLogin().password, "OLDPW");
    ASSERT_TRUE(SaveLogin());
    std::vector<std::string> values;
    ASSERT_TRUE(ReadCountedValues(SavedLoginPath(), values));
    ASSERT_EQ(values.size(), 2u);
    for (const auto &v : values) EXPECT_EQ(v.substr(0, 4), "KVS1");
    Login("", "");
    LoadSavedLogin();
    EXPECT_EQ(CurrentLogin().password, "OLDPW");
}

TEST_F(SavedLogin, StationIdScrambledAndEmptyRemovesTheFile) {
    LoginState login = CurrentLogin();
    login.stationId = "DESK-7";
    SetLoginState(login);
    ASSERT_TRUE(SaveStationId());
    EXPECT_EQ(Mode(StationIdPath()), 0600u);
    EXPECT_EQ(ReadAll(StationIdPath()).find("DESK-7"), std::string::npos);
    login.stationId = "other";
    SetLoginState(login);
    LoadStationId();
    EXPECT_EQ(CurrentLogin().stationId, "DESK-7");

    login.stationId = "";
    SetLoginState(login);
    ASSERT_TRUE(SaveStationId());
    EXPECT_FALSE(fs::exists(StationIdPath()));
    LoadStationId();
    EXPECT_TRUE(CurrentLogin().stationId.empty());
}

TEST(CountedValues, MalformedFilesStopAtTheFault) {
    std::string path = (fs::temp_directory_path() / ("kv-counted-" + std::to_string(::getpid()))).string();
    struct Case { std::string bytes; bool ok; size_t count; };
    const Case cases[] = {
        {"003abc002de", true, 2}, {"", true, 0}, {"003ab", false, 0},
        {"00xabc", false, 0}, {"001a0", false, 1},
    };
    for (const auto &c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        std::vector<std::string> values;
        EXPECT_EQ(ReadCountedValues(path, values), c.ok) << c.bytes;
        EXPECT_EQ(values.size(), c.count) << c.bytes;
    }
    EXPECT_FALSE(WriteCountedValues(path, {std::string(1000, 'x')}));
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
