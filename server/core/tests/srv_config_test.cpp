// Start-up settings: section Communication, the DES key file and the supported versions.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "server/core/srv.h"
#include "server/foundation/par.h"

namespace {

// Loads a configuration as the main set from a runtime directory of its own.
class MainConfig {
public:
    // The directories, the file and the change into run all come before PAR_Config(nullptr),
    // because that call is handed no path. Its result is only stored: gtest's ASSERT macros cannot
    // be used in a constructor, so the test checks rc() itself.
    explicit MainConfig(const std::string &text) {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/kv_srvcfg_XXXXXX";
        dir_ = mkdtemp(tmpl);
        mkdir((dir_ + "/etc").c_str(), 0755);
        mkdir((dir_ + "/run").c_str(), 0755);
        std::string t = text;
        // 5 is the length of the marker. The search restarts from the front after each replacement
        // and ends because the directory name holds no marker itself.
        for (size_t at; (at = t.find("@DIR@")) != std::string::npos;)
            t.replace(at, 5, dir_);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before PAR_Config runs.
        std::ofstream(dir_ + "/etc/korvella.cfg") << t;
        char here[4096];
        old_ = getcwd(here, sizeof here);
        EXPECT_EQ(chdir((dir_ + "/run").c_str()), 0);
        rc_ = PAR_Config(nullptr);
    }
    // The working directory belongs to the whole process, so it is put back for the next row or
    // test, and before the directory it points into is removed.
    ~MainConfig() {
        PAR_FreeCfg();
        EXPECT_EQ(chdir(old_.c_str()), 0);
        std::string cmd = "rm -rf '" + dir_ + "'";
        // The result is looked at but a failed removal does not fail the test.
        if (std::system(cmd.c_str()) != 0) {
        }
    }
    int rc() const { return rc_; }
    // The name is relative to the runtime directory, the same place that @DIR@ stands for in the
    // configuration text.
    void file(const std::string &name, const std::string &content) const {
        std::ofstream(dir_ + "/" + name) << content;
    }

private:
    std::string dir_, old_;
    int rc_ = -1;
};

TEST(SrvConfig, CommunicationSettings) {
    // Queue missing or 0: the system's largest listen backlog.
    const int backlog = SRV_SystemBacklog();
    // The helper supplies the expected queue in several rows, so it gets a check of its own first.
    EXPECT_GT(backlog, 5);
    struct Row {
        const char *text;
        const char *invalid;
        // Filled by position in the member order of CommSettings, so a member added in the middle
        // shifts the values in each filled row. Rows that name an invalid parameter leave it
        // empty, as it is not compared for them.
        CommSettings expected;
    } rows[] = {
        {"(Communication)\nPort = 2068\n", nullptr, {2068, backlog, 50, 300, 0, 0, 0, 10, "", 30, 10}},
        {"(Communication)\nPort = 3000\nQueue = 9\nMaxConns = 2\nMaxIdle = 7\n"
         "CloseAfterFtpRecv = Yes\nCloseAfterFtpSend = y\nLoginTime = 5\nMaxPerAddress = 3\n",
         nullptr,
         {3000, 9, 2, 7, 1, 1, 0, 10, "", 5, 3}},
        {"(Communication)\nPort = 3000\nQueue = -4\nMaxConns = 0\nCloseAfterFtpSend = no\n",
         nullptr,
         {3000, backlog, 50, 300, 0, 0, 0, 10, "", 30, 10}},
        {"(Communication)\nPort = 3000\nQueue = 0\nWait = 2\nListen = 127.0.0.1\n",
         nullptr,
         {3000, backlog, 50, 300, 0, 0, 0, 2, "127.0.0.1", 30, 10}},
        {"(Communication)\nPort = 3000\nListen = localhost\n", "Listen", {}},
        {"(Communication)\nPort = 3000\nListen = 10.0.0.300\n", "Listen", {}},
        {"(Communication)\nQueue = 3\n", "Port", {}},
        {"(Communication)\nPort = 0\n", "Port", {}},
        {"(Communication)\nPort = -1\n", "Port", {}},
        {"(Communication)\nPort = 70000\n", "Port", {}}, // no such TCP port
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        MainConfig config(row.text);
        // Loading succeeds even for the rows with a bad port or address; those are only reported
        // by SRV_ReadCommParams, which returns the name of the parameter, or null when all is
        // accepted.
        ASSERT_EQ(config.rc(), 0);
        CommSettings got{};
        const char *invalid = SRV_ReadCommParams(got);
        if (row.invalid != nullptr) {
            ASSERT_NE(invalid, nullptr);
            EXPECT_STREQ(invalid, row.invalid);
            continue;
        }
        ASSERT_EQ(invalid, nullptr);
        EXPECT_EQ(got.port, row.expected.port);
        EXPECT_EQ(got.queue, row.expected.queue);
        EXPECT_EQ(got.max_conns, row.expected.max_conns);
        EXPECT_EQ(got.max_idle, row.expected.max_idle);
        EXPECT_EQ(got.close_after_ftp_recv, row.expected.close_after_ftp_recv);
        EXPECT_EQ(got.close_after_ftp_send, row.expected.close_after_ftp_send);
        EXPECT_EQ(got.wait, row.expected.wait);
        EXPECT_STREQ(got.listen, row.expected.listen);
        EXPECT_EQ(got.login_time, row.expected.login_time);
        EXPECT_EQ(got.max_per_address, row.expected.max_per_address);
    }
}

TEST(SrvConfig, DesKeyFile) {
    struct Row {
        const char *content; // null: no file
        int read;
        // Compared as 8 raw bytes, so the padding counts too. At most 7 characters of the first
        // line are taken: "abcdefghij" gives a to g and a closing zero.
        const char key[8];
    } rows[] = {
        {"abc\n", 1, {'a', 'b', 'c', 0, 0, 0, 0, 0}},
        {"abcdefghij\nsecond\n", 1, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 0}},
        {"k\r\n", 1, {'k', 0, 0, 0, 0, 0, 0, 0}},
        {"\n", 0, {}},
        {"", 0, {}},
        {nullptr, 0, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.content ? row.content : "(no file)");
        MainConfig config("(Communication)\nPort = 1\nDESKey = @DIR@/key.dat\n");
        // Written after the configuration was loaded, so a row that expects 1 also needs the key
        // file to be opened by SRV_ReadDesKey and not earlier.
        if (row.content != nullptr) config.file("key.dat", row.content);
        char key[8];
        // No expected key contains 'X', so a byte that the call leaves unwritten shows up in the
        // comparison.
        std::memset(key, 'X', sizeof key);
        EXPECT_EQ(SRV_ReadDesKey(key), row.read);
        EXPECT_EQ(std::memcmp(key, row.key, 8), 0);
    }
}

TEST(SrvConfig, SupportedVersions) {
    struct Row {
        const char *text;
        const char *version;
        // 1 means refused. VersionId may be repeated and a version has to match one entry in full:
        // 5.0.1 is refused although 5.0 is listed. no_ver passes with or without a list.
        int unsupported;
    } rows[] = {
        {"(Communication)\nVersionId = 5.0\nVersionId = 5.1\n", "5.0", 0},
        {"(Communication)\nVersionId = 5.0\nVersionId = 5.1\n", "5.1", 0},
        {"(Communication)\nVersionId = 5.0\nVersionId = 5.1\n", "5.2", 1},
        {"(Communication)\nVersionId = 5.0\nVersionId = 5.1\n", "no_ver", 0},
        {"(Communication)\nPort = 1\n", "5.0", 1},
        {"(Communication)\nPort = 1\n", "no_ver", 0},
        {"(Communication)\nVersionId = 5.0\n", "5.0.1", 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.text) + row.version);
        MainConfig config(row.text);
        ConnectionSlot slot;
        std::memset(&slot, 0, sizeof slot);
        std::strcpy(slot.client_version, row.version);
        EXPECT_EQ(SRV_CheckVersion(&slot), row.unsupported);
    }
}

} // namespace
