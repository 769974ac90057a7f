// The print utility against the real Server on the demo runtime: Server prints two titles
// (C1013, sent by the server's test client as a front end would), and the print utility fetches
// the print file, cuts it into the print history and hands each printout to its handler; with
// the remove flag Server's copy stays until every printout was handled and is gone after. The
// same print file, printed by the plain handler on the queue that the print.ini row names, reaches
// a CUPS scheduler of the test's own as the PDF of the print browser window.
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>

#include "client/core/settings.h"
#include "client/printing/print_utility.h"
#include "client/printing/tests/printing_support.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "server/codecs/gen/search.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/requests/wire/wire.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture fixture;
std::unique_ptr<LibraryDirectory> directory;

class FetchAndPrint : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_fetchprint_"));
        ASSERT_TRUE(fixture.Start(ClientServerSetup(), 5)) << fixture.Errors();
        LoginState login;
        login.program = 5;
        login.userName = "SYS";
        login.password = "DEMO-ADMIN";
        SetLoginState(login);
        SocketCleanup();
        CreateServerConnection();
        directory = std::make_unique<LibraryDirectory>();
    }
    static void TearDownTestSuite() {
        directory.reset();
        DestroyServerConnection();
        fixture.Stop();
        fixture.Remove();
        SetDataRoot("");
        SetInstallRoot("");
    }

protected:
    // Server prints the titles of the ids into a new print file: its path in Server's folders.
    std::string PrintTitles(const std::vector<long> &ids) {
        C1013Message m{};
        IFC_IniC1013(&m);
        m.number_docs = static_cast<int32_t>(ids.size());
        LST_Alloc(&m.doc_number, static_cast<uint32_t>(ids.size() + 1));
        for (long id : ids)
            LST_Put(&m.doc_number, static_cast<int32_t>(id));
        std::snprintf(m.format_number, sizeof m.format_number, "001");
        std::snprintf(m.print_mode, sizeof m.print_mode, "P");
        WireLogin cataloguer;
        cataloguer.user = "CATALOGUER";
        cataloguer.password = "DEMO-CAT";
        std::string packed =
            WIRE_Pack(m, [](int32_t &l, char *&c, C1013Message *x) { return IFC_PutC1013(l, c, x, 1); });
        LST_Free(&m.doc_number);
        WireClient client;
        WireReply reply;
        if (!client.open(fixture.Runtime().port) ||
            !client.call(cataloguer, WIRE_Header(cataloguer, "C1013", "") + packed.substr(IFC_HDR_LEN),
                         reply))
            return {};
        EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
        std::string back = reply.record();
        C1013Message out{};
        IFC_IniC1013(&out);
        int32_t left = static_cast<int32_t>(back.size());
        char *cursor = back.data();
        if (left >= IFC_HDR_LEN)
            IFC_GetC1013(left, cursor, &out, 1);
        std::string name = out.prtfile;
        LST_Free(&out.doc_number);
        if (name.empty())
            return name;
        // Server names the file by its full path (a name relative to its working folder is
        // taken from there); the transfer asks for the plain path.
        if (fs::path(name).is_absolute()) return fs::path(name).lexically_normal().string();
        return fs::path(fixture.Runtime().dir() + "/run/" + name).lexically_normal().string();
    }
};

TEST_F(FetchAndPrint, ServersPrintFileIsCutDispatchedAndRemovedAfterTheRun) {
    struct Dispatched {
        int kind;
        std::string path, text;
        bool serverCopyThere;
    };
    std::vector<Dispatched> seen;
    std::string serverFile;
    PrintHooks hooks;
    hooks.queueExists = [](const std::string &) { return false; };
    hooks.report = [](std::FILE *, const std::string &id, const std::string &,
                      const MessageArgs &args) {
        ADD_FAILURE() << "message " << id << " "
                      << (args.empty() ? std::string()
                                       : args[0].kind == MessageArg::Number
                                             ? std::to_string(args[0].number)
                                             : args[0].text);
    };
    hooks.handlers[PRINT_TYPE_PLAIN] = [&](PrintUtility &, const std::string &library,
                                           const std::string &path, const PrintoutInfo &info) {
        EXPECT_EQ(library, "L-BIB");
        std::FILE *f = std::fopen(path.c_str(), "rb");
        std::string text;
        if (f) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                text.append(buf, n);
            std::fclose(f);
        }
        seen.push_back({info.kind, path, text, fs::exists(serverFile)});
        return 1;
    };
    PrintUtility pu(hooks);
    pu.SetLibraryDirectory(directory.get());

    for (bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "remove" : "keep");
        seen.clear();
        serverFile = PrintTitles({1, 2});
        ASSERT_FALSE(serverFile.empty());
        ASSERT_TRUE(fs::exists(serverFile));
        ASSERT_EQ(pu.FetchAndPrint("L-BIB", serverFile, remove), 1);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].kind, PRINT_TYPE_PLAIN);
        EXPECT_TRUE(seen[0].serverCopyThere); // the server copy goes only after the run
        // The printout lies in today's history of the library, under the name its text gives.
        EXPECT_NE(seen[0].path.find("/files/l-bib/print/history/"), std::string::npos)
            << seen[0].path;
        EXPECT_NE(seen[0].text.find("No. 000000001"), std::string::npos) << seen[0].text;
        EXPECT_NE(seen[0].text.find("No. 000000002"), std::string::npos) << seen[0].text;
        if (remove) {
            // Server deletes a file taken away once its last piece has left, so the client may
            // have the whole file a moment before the file is gone.
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (fs::exists(serverFile) && std::chrono::steady_clock::now() < until)
                poll(nullptr, 0, 10);
        }
        EXPECT_EQ(fs::exists(serverFile), !remove);
    }
    // A library the directory does not know fetches nothing.
    EXPECT_EQ(pu.FetchAndPrint("L-NONE", PrintTitles({1}), true), 0);
}

TEST_F(FetchAndPrint, TheDemoPrintoutReachesTheQueueOfItsPrintIniRow) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("frontdesk")) << cups.Errors();
    // The print browser window as the main frame installs it: the HTML view's PDF to the queue.
    CupsDeskPrinting desk(cups, "frontdesk", "Notices");
    ASSERT_TRUE(desk.Ready());
    PrintHooks hooks;
    hooks.report = [](std::FILE *, const std::string &id, const std::string &,
                      const MessageArgs &) { ADD_FAILURE() << "message " << id; };
    PrintUtility pu(hooks);
    pu.SetLibraryDirectory(directory.get());
    ASSERT_EQ(pu.SelectPrintoutParams("Notices"), 1);
    EXPECT_EQ(pu.Printers()[0], "frontdesk"); // found through lpstat at the test's scheduler
    std::string serverFile = PrintTitles({1, 2});
    ASSERT_EQ(pu.FetchAndPrint("L-BIB", serverFile, true), 1);
    EXPECT_EQ(desk.Windows(), 1);

    const std::string text = desk.PdfText("No. 000000002");
    EXPECT_NE(text.find("No. 000000001"), std::string::npos) << text << cups.Errors();
    EXPECT_NE(text.find("No. 000000002"), std::string::npos) << text;
    EXPECT_EQ(desk.LpRecord().rfind("-d frontdesk ", 0), 0u) << desk.LpRecord();
}

} // namespace
