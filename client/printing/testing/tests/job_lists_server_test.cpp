// The job manager's server print list against the real Server on the demo runtime: a print
// directory of 200 files made here comes in three C1201 pages (80, 80, 40), and the rows as
// Server writes them read back for names of 1 and of 60 characters.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "client/core/settings.h"
#include "client/printing/job_file_lists.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture fixture;
LibraryDirectory *directory = nullptr;

class JobListsServer : public testing::Test {
public:
    // The order matters: the server starts in the folders that Make sets up, and LogIn needs it
    // running. A failed ASSERT returns from here at once, so the later steps are skipped.
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_joblists_"));
        ASSERT_TRUE(fixture.Start(ClientServerSetup(), 5)) << fixture.Errors();
        directory = fixture.LogIn(5);
    }
    static void TearDownTestSuite() {
        fixture.Close();
    }

protected:
    std::string PrintDir() { return fixture.Runtime().dir() + "/run/print"; }
    void FillPrintDir(const std::set<std::string> &names) {
        // Emptying the directory first makes the listing hold exactly the given names, so exact
        // counts can be expected.
        fs::remove_all(PrintDir());
        fs::create_directories(PrintDir());
        // The temporary stream closes at the end of each statement, so the file has its full size
        // before the server lists it: 8 bytes of "text of " plus the length of the name.
        for (const std::string &n : names) std::ofstream(PrintDir() + "/" + n) << "text of " << n;
    }
};

TEST_F(JobListsServer, TwoHundredFilesComeInThreePagesWithTheirRows) {
    std::set<std::string> names = {"x", std::string(60, 'L')};
    // The loop is bounded by the size of the set, which already holds two names, so it adds
    // job0.prt to job197.prt.
    for (int i = 0; names.size() < 200; ++i) names.insert("job" + std::to_string(i) + ".prt");
    FillPrintDir(names);
    std::string stamp;
    {
        // The expected stamp comes from the file's own modification time, since a clock read here
        // could fall in another minute. It has 12 digits in local time, which fit in text with the
        // closing null.
        struct stat st {};
        ASSERT_EQ(stat((PrintDir() + "/x").c_str(), &st), 0);
        std::tm local{};
        localtime_r(&st.st_mtime, &local);
        char text[16];
        std::strftime(text, sizeof text, "%Y%m%d%H%M", &local);
        stamp = text;
    }

    RequestResult out;
    RemotePrintFileList *list = RemotePrintFileList::Instance();
    list->Load(out, "L-BIB");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(list->Calls(), 3);
    ASSERT_EQ(list->Count(), 200);
    EXPECT_EQ(fs::path(list->PrintDirectory()), fs::canonical(PrintDir()));
    EXPECT_EQ(list->Library(), "L-BIB");
    std::set<std::string> got;
    for (const RemoteFileEntry &e : list->Entries()) {
        got.insert(e.name);
        std::string name;
        char type = 0;
        long size = 0;
        RemotePrintFileList::ParseLine(e.line, &name, &type, nullptr, nullptr, &size);
        EXPECT_EQ(name, e.name);
        EXPECT_EQ(type, 'F');
        EXPECT_EQ(size, static_cast<long>(8 + e.name.size())) << e.name;
    }
    EXPECT_EQ(got, names);

    // By size, both ends are free of ties: "x" has 9 bytes, the job files 16 to 18, and the
    // 60-character name 68.
    list->Sort(JOB_SORT_SIZE_UP);
    const RemoteFileEntry &one = list->Entries().front();
    EXPECT_EQ(one.name, "x");
    EXPECT_EQ(one.line, "F" + stamp + "000000009x");
    EXPECT_EQ(one.date, stamp.substr(0, 8));
    EXPECT_EQ(one.time, stamp.substr(8));
    EXPECT_EQ(one.size, "000000009");
    const RemoteFileEntry &sixty = list->Entries().back();
    EXPECT_EQ(sixty.name, std::string(60, 'L'));
    // The fixed part is 1 type letter, 12 digits of date and time and 9 of size, so the name
    // starts at offset 22.
    EXPECT_EQ(sixty.line.size(), 22u + 60u);

    // 160 files: the third page is empty and ends the listing.
    names.clear();
    for (int i = 0; i < 160; ++i) names.insert("p" + std::to_string(i));
    FillPrintDir(names);
    list->Load(out, "L-BIB");
    EXPECT_EQ(out.error_code, 0);
    // The list is the same instance as before: 160 rather than 360 shows that Load replaces the
    // earlier rows, and Calls likewise starts again with each Load.
    EXPECT_EQ(list->Count(), 160);
    EXPECT_EQ(list->Calls(), 3);
}

} // namespace
