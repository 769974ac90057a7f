// UpdateListRequest against the real Server: a [Directories] ClientVersion tree the test makes,
// its files touched to chosen times, listed with their times, sizes and full paths; the demo's
// own folder, set through "..", listed by the real path the transfer takes; an empty
// ClientVersion lists nothing; a library that library.ini does not know fails with -11.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "apps/updater/download.h"
#include "apps/updater/local_files.h"
#include "apps/updater/update_list_request.h"
#include "apps/updater/update_plan.h"
#include "client/requests/file_transfer.h"
#include "client/core/settings.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"

namespace fs = std::filesystem;

namespace {

// Drives the list request, the planning and the file transfer against a running server. The suite
// makes one runtime folder for its tests, and each test starts its own server in it, through Start
// or by hand, which TearDown stops again. Since the folder is shared, the tests that build a tree
// give it a name of its own. Login, roots, request directory and connection are process-wide, so
// they are set up after the server starts and cleared after each test.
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
        // An empty login, so none is carried over from an earlier test. A test that needs one has
        // to set it after Start.
        SetLoginState(LoginState());
        SocketCleanup();
        CreateServerConnection();
        directory = std::make_unique<LibraryDirectory>();
        SetRequestDirectory(directory.get());
    }
    // The request directory is registered as a raw pointer, so it is unregistered before the
    // object behind it is destroyed.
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
    // The type "desk" does not narrow the server's answer: the three files under version are
    // expected as well as the one under desk.
    UpdateListRequest::Instance()->Send(result, "L-BIB", "desk");
    ASSERT_EQ(result.error_code, 0) << result.error_text;
    // Keyed by full path, so the checks do not depend on the order in which the server lists the
    // files.
    std::map<std::string, UpdateListRow> rows;
    for (const UpdateListRow &row : UpdateListRequest::Instance()->Rows()) rows[row.serverPath] = row;
    ASSERT_EQ(rows.size(), files.size());
    for (const auto &[path, text] : files) {
        SCOPED_TRACE(path);
        ASSERT_EQ(rows.count(tree + "/" + path), 1u);
        const UpdateListRow &row = rows[tree + "/" + path];
        EXPECT_EQ(row.size, static_cast<long>(text.size()));
        // Year to minute is 4 + 2 + 2 + 2 + 2 = 12 digits.
        EXPECT_EQ(row.time.size(), 12u);
        EXPECT_FALSE(row.timeText.empty());
    }
    // The file was touched to 07:08:09 and the seconds are cut off. The text matches only if the
    // server formats times in the zone that touch used.
    EXPECT_EQ(rows[tree + "/version/bin/x.so"].time, "202605060708");
}

// The first 64 characters of sha256sum's output are the digest in hex. A file that cannot be read
// gives an empty string, so two missing files would compare equal; callers that compare digests
// need a check that one was produced. The path is put in single quotes for the shell and must not
// contain one.
std::string sha256(const std::string &path) {
    std::string out;
    if (FILE *p = popen(("sha256sum '" + path + "'").c_str(), "r")) {
        char line[256];
        if (std::fgets(line, sizeof line, p)) out = std::string(line).substr(0, 64);
        pclose(p);
    }
    return out;
}

// The newer files of the tree listed, fetched by the file transfer and installed below the
// installation root byte for byte; the program file keeps mode 0755. A local file as new as
// the server's is not listed again.
TEST_F(UpdateListServer, TheNewerFilesAreFetchedByteForByte) {
    const std::string tree = fixture.Runtime().dir() + "/clientversion2";
    fs::create_directories(tree + "/version/bin");
    fs::create_directories(tree + "/version/tab");
    std::string binary;
    // 7919 is odd, so each run of 256 bytes holds every byte value once, zero and line ends
    // included: 0, 239, 222 and so on. The product passes 2^31 near the end of the loop, which is
    // why i is a long.
    for (long i = 0; i < 300000; ++i) binary += static_cast<char>((i * 7919) % 256);
    std::ofstream(tree + "/version/bin/x.so", std::ios::binary) << binary;
    // The mixed line ends here and in window.dat would change the digest if the transfer converted
    // them.
    std::ofstream(tree + "/version/bin/Spooler", std::ios::binary) << "#!/bin/sh\necho spooler\r\n";
    std::ofstream(tree + "/version/tab/window.dat", std::ios::binary) << "line\r\nline\n";
    Start(tree);
    // Server serves a transfer only after a passed user check: the login a saved login gives.
    LoginState login;
    // Set after Start, which has just put an empty login in place.
    login.program = 7;
    login.userName = "SYS";
    login.password = "DEMO-ADMIN";
    SetLoginState(login);
    // One file exists locally with a date of 2020 and the other two are missing, so the plan
    // covers both reasons for listing a file and has three lines.
    fs::create_directories(InstallRoot() + "/tab");
    std::ofstream(InstallRoot() + "/tab/window.dat") << "old";
    ASSERT_EQ(std::system(("touch -d '2020-01-01 00:00' '" + InstallRoot() + "/tab/window.dat'").c_str()), 0);
    std::string address;
    ASSERT_TRUE(directory->GetServerAddress("L-BIB", address));
    RequestResult result;
    UpdateListRequest::Instance()->Send(result, "L-BIB", "");
    ASSERT_EQ(result.error_code, 0) << result.error_text;
    std::vector<UpdateLine> lines = PlanUpdate(UpdateListRequest::Instance()->Rows(), "");
    ASSERT_EQ(lines.size(), 3u);
    // The empty selection takes all the lines, which the installed count of 3 below confirms.
    DownloadOutcome outcome = DownloadLines(lines, {}, [&](const UpdateLine &line) {
        const std::string target = LocalFileTarget(InstallRoot(), line.localPath);
        return DownloadClientFile(
            [&](const std::string &temporary) {
                RequestResult moved;
                int rc = TransferFile(moved, address, temporary, line.serverPath, true, false, 1)
                             .error_code;
                // EXPECT and not ASSERT: ASSERT returns without a value, which a lambda returning
                // bool does not allow.
                EXPECT_EQ(rc, 0) << line.serverPath;
                return rc == 0;
            },
            target, line.size, line.localPath.rfind("../../bin/", 0) == 0);
    });
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.installed, 3u);
    for (const char *file : {"bin/x.so", "bin/Spooler", "tab/window.dat"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(sha256(InstallRoot() + "/" + file), sha256(tree + "/version/" + file));
        // Rules out the case where both digests are empty and therefore equal.
        EXPECT_EQ(sha256(InstallRoot() + "/" + file).size(), 64u);
    }
    struct stat st{};
    ASSERT_EQ(stat((InstallRoot() + "/bin/Spooler").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(stat((InstallRoot() + "/tab/window.dat").c_str(), &st), 0);
    // window.dat replaced an existing file, so this is the mode of the "old" file written above,
    // which is 0644 under a umask of 022.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // Installed files are as new as Server's: nothing is listed again.
    for (const char *file : {"bin/x.so", "bin/Spooler", "tab/window.dat"})
        ASSERT_EQ(std::system(("touch -r '" + tree + "/version/" + file + "' '" + InstallRoot() + "/" +
                               file + "'").c_str()),
                  0);
    // No new request is sent: the rows are those of the first answer, and only the local times
    // have changed.
    EXPECT_TRUE(PlanUpdate(UpdateListRequest::Instance()->Rows(), "").empty());
}

// The demo's own setting names its folder through ".." ("../run/clientversion"): the list names
// each file by its real path, which the transfer takes.
TEST_F(UpdateListServer, TheDemoFolderIsListedAsTheTransferTakesIt) {
    // Start is not used, because it would override ClientVersion; the setup keeps its defaults so
    // that the demo's own setting applies.
    ClientServerSetup setup;
    ASSERT_TRUE(fixture.Start(setup, 7)) << fixture.Errors();
    SocketCleanup();
    CreateServerConnection();
    directory = std::make_unique<LibraryDirectory>();
    SetRequestDirectory(directory.get());
    LoginState login;
    login.program = 7;
    login.userName = "SYS";
    login.password = "DEMO-ADMIN";
    SetLoginState(login);
    RequestResult result;
    UpdateListRequest::Instance()->Send(result, "L-BIB", "");
    ASSERT_EQ(result.error_code, 0) << result.error_text;
    // canonical resolves ".." and links, and throws if the file does not exist, so a missing demo
    // file fails the test here.
    const std::string shipped =
        fs::canonical(fixture.Runtime().dir() + "/run/clientversion/version/doc/demo_update.txt");
    ASSERT_EQ(UpdateListRequest::Instance()->Rows().size(), 1u);
    const UpdateListRow &row = UpdateListRequest::Instance()->Rows()[0];
    EXPECT_EQ(row.serverPath, shipped);
    std::string address;
    ASSERT_TRUE(directory->GetServerAddress("L-BIB", address));
    const std::string local = InstallRoot() + "/demo_update.txt";
    // The listed path goes to the transfer unchanged, which shows that the server accepts the form
    // it lists.
    EXPECT_EQ(TransferFile(result, address, local, row.serverPath, true, false, 1).error_code, 0);
    EXPECT_EQ(sha256(local), sha256(shipped));
    EXPECT_EQ(row.size, static_cast<long>(fs::file_size(shipped)));
}

TEST_F(UpdateListServer, NoTreeListsNothingAndAnUnknownLibraryFails) {
    // An empty setting is no error: the call succeeds with code 0 and no rows, unlike the unknown
    // library further down.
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
