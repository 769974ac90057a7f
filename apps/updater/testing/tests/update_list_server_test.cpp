// UpdateListRequest against the real Server: a [Directories] ClientVersion tree the test makes,
// its files touched to chosen times, listed with their times, sizes and full paths; an empty
// ClientVersion lists nothing; a library that library.ini does not know fails with -11.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "apps/updater/update_list_request.h"
#include "client/core/settings.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture fixture;

class UpdateListServer : public testing::Test {
public:
    static void SetUpTestSuite() { ASSERT_TRUE(fixture.Make("kv_updater_list_")); }
    static void TearDownTestSuite() { fixture.Remove(); }

protected:
    void Start(const std::string &clientVersion) {
        ClientServerSetup setup;
        setup.serverKeys = {{"ClientVersion", clientVersion}};
        ASSERT_TRUE(fixture.Start(setup, 7)) << fixture.Errors();
        SetLoginState(LoginState());
        SocketCleanup();
        CreateServerConnection();
        directory = std::make_unique<LibraryDirectory>();
        SetRequestDirectory(directory.get());
    }
    void TearDown() override {
        RequestRegistry::DeleteAll();
        SetRequestDirectory(nullptr);
        directory.reset();
        DestroyServerConnection();
        fixture.Stop();
        SetDataRoot("");
        SetInstallRoot("");
    }
    std::unique_ptr<LibraryDirectory> directory;
};

TEST_F(UpdateListServer, ListsEveryFileOfTheTreeWithItsTimeAndSize) {
    const std::string tree = fixture.Runtime().dir() + "/clientversion";
    const std::map<std::string, std::string> files = {
        {"version/bin/x.so", "xx"}, {"version/bin/Spooler", "spooler"},
        {"version/tab/window.dat", "w"}, {"desk/bin/x.so", "desk x"}};
    for (const auto &[path, text] : files) {
        fs::create_directories(fs::path(tree + "/" + path).parent_path());
        std::ofstream(tree + "/" + path, std::ios::binary) << text;
    }
    ASSERT_EQ(std::system(("touch -d '2026-05-06 07:08:09' '" + tree + "/version/bin/x.so'").c_str()), 0);
    Start(tree);
    RequestResult result;
    UpdateListRequest::Instance()->Send(result, "L-BIB", "desk");
    ASSERT_EQ(result.error_code, 0) << result.error_text;
    std::map<std::string, UpdateListRow> rows;
    for (const UpdateListRow &row : UpdateListRequest::Instance()->Rows()) rows[row.serverPath] = row;
    ASSERT_EQ(rows.size(), files.size());
    for (const auto &[path, text] : files) {
        SCOPED_TRACE(path);
        ASSERT_EQ(rows.count(tree + "/" + path), 1u);
        const UpdateListRow &row = rows[tree + "/" + path];
        EXPECT_EQ(row.size, static_cast<long>(text.size()));
        EXPECT_EQ(row.time.size(), 12u);
        EXPECT_FALSE(row.timeText.empty());
    }
    EXPECT_EQ(rows[tree + "/version/bin/x.so"].time, "202605060708");
}

TEST_F(UpdateListServer, NoTreeListsNothingAndAnUnknownLibraryFails) {
    Start("");
    RequestResult result;
    UpdateListRequest::Instance()->Send(result, "L-BIB", "");
    EXPECT_EQ(result.error_code, 0) << result.error_text;
    EXPECT_TRUE(UpdateListRequest::Instance()->Rows().empty());
    UpdateListRequest::Instance()->Send(result, "PCVER", "");
    EXPECT_EQ(result.error_code, kCallNoLibrary);
    EXPECT_TRUE(UpdateListRequest::Instance()->Rows().empty());
}

} // namespace
