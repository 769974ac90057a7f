// The print, batch-service and job-manager request classes against the real Server on the demo
// runtime: the print directory listed page by page, the spooler's cycle over the print files
// of a target (listed, fetched, acknowledged only when fetched), the batch log, the template
// packages, a batch service's files, and the two codes Server has no handler for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "client/core/settings.h"
#include "client/requests/file_transfer.h"
#include "client/requests/print_requests.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture fixture;
LibraryDirectory *directory = nullptr;

std::string baseName(const std::string &path) { return path.substr(path.rfind('/') + 1); }

class PrintRequests : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_print_"));
        ASSERT_TRUE(fixture.Start(ClientServerSetup(), 5)) << fixture.Errors();
        directory = fixture.LogIn(5);
    }
    static void TearDownTestSuite() {
        fixture.Close();
    }
};

TEST_F(PrintRequests, PrintDirectoryPagesThenTheSpoolerCycleOfOneTarget) {
    std::string print = fixture.Runtime().dir() + "/run/print";
    fs::create_directories(print);
    for (const auto &entry : fs::directory_iterator(print))
        fs::remove_all(entry.path());
    for (int i = 0; i < 97; ++i)
        std::ofstream(print + "/other" + std::to_string(i)) << "x";
    for (const char *name : {"laser1.prt", "LASER2", "xlaser"})
        std::ofstream(print + "/" + name) << "print file " << name;

    // The caller's paging loop: 80 lines and have_more, then 20 from start point 80.
    RequestC1201 &dir = *RequestC1201::Instance();
    RequestResult out;
    std::vector<int32_t> pages;
    std::set<std::string> lines;
    int32_t start = 0;
    do {
        dir.Send(out, "L-BIB", start);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        if (dir.LineCount() == 0) break;
        pages.push_back(dir.LineCount());
        for (int32_t i = 0; i < dir.LineCount(); ++i)
            lines.insert(dir.Line(i));
        start += dir.LineCount();
    } while (dir.More());
    EXPECT_EQ(pages, (std::vector<int32_t>{80, 20}));
    EXPECT_EQ(lines.size(), 100u);
    EXPECT_FALSE(dir.PrintDir().empty());

    // The target's files: laser1.prt and LASER2, not xlaser; each acknowledged by its name.
    RequestC1205 &files = *RequestC1205::Instance();
    files.Send(out, "L-BIB", "LASER");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(files.Count(), 2);
    std::set<std::string> listed = {baseName(files.FileName(0)), baseName(files.FileName(1))};
    EXPECT_EQ(listed, (std::set<std::string>{"laser1.prt", "LASER2"}));
    EXPECT_STREQ(files.FileName(2), ""); // past the count: as packed
    // The spooler's cycle: fetch each by its full name, acknowledge only a fetch that
    // succeeded. LASER2's local target is a folder, so its fetch fails.
    std::string spool = fixture.Runtime().dir() + "/spool";
    fs::create_directories(spool + "/LASER2");
    for (int32_t i = 0; i < files.Count(); ++i) {
        std::string path = files.FileName(i), name = baseName(path);
        RequestResult got;
        TransferFile(got, fixture.Address(), spool + "/" + name, path, true, false,
                     SilentFileTransfer::kGet);
        SCOPED_TRACE(name);
        if (got.error_code != 0) {
            EXPECT_EQ(name, "LASER2");
            EXPECT_EQ(got.error_code, kTransferLocal);
            continue;
        }
        std::ifstream in(spool + "/" + name);
        std::string fetched((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(fetched, "print file " + name);
        RequestC1204::Instance()->Send(out, "L-BIB", name);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
    }
    EXPECT_FALSE(fs::exists(print + "/laser1.prt")); // fetched, acknowledged, taken away
    EXPECT_TRUE(fs::exists(print + "/LASER2"));      // its fetch failed: not acknowledged
    EXPECT_TRUE(fs::exists(print + "/xlaser"));
    files.Send(out, "L-BIB", "LASER");
    EXPECT_EQ(files.Count(), 1);
}

TEST_F(PrintRequests, BatchLogTemplatesAndServiceFiles) {
    RequestResult out;
    // The batch log named by C1202, then fetched.
    std::ofstream(fixture.Runtime().dir() + "/run/util.log")
        << "JOB 000042 IMPORT FILE=a.mrc 2026/12/24 09:05:11 START\n"
        << "JOB 000042 IMPORT 2026/12/24 09:07:02 END\n";
    RequestC1202 &log = *RequestC1202::Instance();
    log.Send(out, "L-BIB", 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_NE(log.FileName().find("batch_log"), std::string::npos) << log.FileName();
    std::string fetched = fixture.Runtime().dir() + "/batch_log.local";
    RequestResult got;
    TransferFile(got, fixture.Address(), fetched, log.FileName(), true, false,
                 SilentFileTransfer::kGet);
    ASSERT_EQ(got.error_code, 0);
    std::ifstream in(fetched);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(static_cast<int32_t>(text.size()), log.Record().Msg().file_size);
    EXPECT_NE(text.find("IMPORT"), std::string::npos) << text;

    RequestC0180 &packages = *RequestC0180::Instance();
    packages.Send(out, "L-BIB");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_GE(packages.Count(), 1);
    bool english = false;
    for (int i = 0; i < packages.Count(); ++i) {
        EXPECT_FALSE(packages.At(i).path.empty());
        english = english || packages.At(i).language == "ENG";
    }
    EXPECT_TRUE(english);

    // Program number 5 sends an empty module: the definition of a service by its name alone.
    RequestC0171 &service = *RequestC0171::Instance();
    service.Send(out, "L-BIB", 5, "p_export");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_FALSE(service.DefinitionFile().empty());
    EXPECT_FALSE(service.HelpFile().empty());
    service.Send(out, "L-BIB", 5, "p_none");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(service.DefinitionFile(), "");
}

TEST_F(PrintRequests, CodesWithoutAHandlerAreUnknownToServer) {
    RequestResult out;
    std::vector<std::string> parameters = {"A", "B", "C"};
    RequestC0172::Instance()->Send(out, "L-BIB", "SERVICE", "", false, 0, 0, "", parameters);
    EXPECT_EQ(out.error_code, 99);
    RequestC0181::Instance()->Get(out, "L-BIB");
    EXPECT_EQ(out.error_code, 99);
    EXPECT_EQ(RequestC0181::Instance()->Folder(), "");
    std::string backup = "none";
    RequestC0181::Instance()->Copy(out, "L-BIB", "form.xml", "/forms", backup);
    EXPECT_EQ(out.error_code, 99);
    EXPECT_EQ(backup, "none");
    RequestC0181::Instance()->Implement(out, "L-BIB");
    EXPECT_EQ(out.error_code, 99);
}

} // namespace
