// A demo batch service end to end against the real Server: C0171 names its definition and help
// page, the client's file transfer fetches both as the frame does, and the fetched definition
// is read into the dialog's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "client/core/settings.h"
#include "client/printing/services/service_dialog.h"
#include "client/requests/file_transfer.h"
#include "client/requests/print_requests.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary mode so that CR LF pairs arrive unchanged; a file that cannot be opened gives an
// empty string.
std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ServiceFetchServer, TheNamedDefinitionIsFetchedAndLoaded) {
    ClientServerFixture fixture;
    ASSERT_TRUE(fixture.Make("kv_client_service_fetch_"));
    ASSERT_TRUE(fixture.Start(ClientServerSetup(), 5)) << fixture.Errors();
    LoginState login;
    login.program = 5;
    login.userName = "SYS";
    login.password = "DEMO-ADMIN";
    SetLoginState(login);
    SocketCleanup();
    CreateServerConnection();
    auto directory = std::make_unique<LibraryDirectory>();
    // Only a raw pointer is handed over, so the unique_ptr stays the owner and must outlive the
    // requests that use the directory.
    SetRequestDirectory(directory.get());
    {
        RequestResult out;
        RequestC0171 &service = *RequestC0171::Instance();
        service.Send(out, "L-BIB", 5, "p_export");
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        // Both names come from the C0171 reply and are the sources of the two transfers below, so
        // neither may be empty.
        ASSERT_FALSE(service.DefinitionFile().empty());
        ASSERT_FALSE(service.HelpFile().empty());

        std::string address;
        ASSERT_TRUE(directory->GetServerAddress("L-BIB", address));
        // The process id in the name keeps test runs going on at the same time out of each other's
        // folder.
        std::string folder = fs::temp_directory_path() / ("kv-service-fetch-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const std::string xml = folder + "/p_export.xml", page = folder + "/p_export.htm";
        RequestResult fetched;
        TransferFile(fetched, address, xml, service.DefinitionFile(), false, false, SilentFileTransfer::kGet);
        ASSERT_EQ(fetched.error_code, 0) << service.DefinitionFile();
        RequestResult help;
        TransferFile(help, address, page, service.HelpFile(), false, false, SilentFileTransfer::kGet);
        ASSERT_EQ(help.error_code, 0) << service.HelpFile();
        // A text transfer: the lines come with CR LF.
        std::string text = ReadAll(page);
        // std::remove only moves the kept characters forward and erase cuts off the rest, so
        // "a\r\n" becomes "a\n" and can equal the file in the source tree.
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        EXPECT_EQ(text, ReadAll(std::string(KV_SOURCE_DIR) + "/demo/gui/ENG/p_export.html"));

        AServiceDlg dlg("L-BIB");
        dlg.SetUserName("SYS");
        ASSERT_TRUE(dlg.LoadDefinition(xml)) << dlg.ErrorLine();
        EXPECT_EQ(dlg.Proc(), "p_export");
        EXPECT_EQ(dlg.Caption(), "Export records - L-BIB");
        // An ASSERT, since Rows()[0] on the next line needs at least one row.
        ASSERT_EQ(dlg.Rows().size(), 4u);
        EXPECT_EQ(dlg.Rows()[0].label, "Set number");
        std::error_code ignored;
        // The error_code overload does not throw, so a folder that cannot be removed does not fail
        // the test.
        fs::remove_all(folder, ignored);
    }
    // The pointer is cleared before the directory is freed, so that the request code does not keep
    // a dangling one; the connection goes before the server is stopped.
    SetRequestDirectory(nullptr);
    directory.reset();
    DestroyServerConnection();
    fixture.Stop();
    fixture.Remove();
    SetDataRoot("");
    SetInstallRoot("");
}

} // namespace
