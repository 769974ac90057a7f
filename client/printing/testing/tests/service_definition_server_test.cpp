// A demo batch service against the real Server: its definition and help page named by C0171,
// and the demo's definition read into the dialog's rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/core/settings.h"
#include "client/printing/services/service_dialog.h"
#include "client/requests/print_requests.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"

namespace {

TEST(ServiceDefinitionServer, ADemoServiceIsFetchedAndRead) {
    ClientServerFixture fixture;
    ASSERT_TRUE(fixture.Make("kv_client_service_def_"));
    ASSERT_TRUE(fixture.Start(ClientServerSetup(), 5)) << fixture.Errors();
    LoginState login;
    login.program = 5;
    login.userName = "SYS";
    login.password = "DEMO-ADMIN";
    SetLoginState(login);
    SocketCleanup();
    CreateServerConnection();
    auto directory = std::make_unique<LibraryDirectory>();
    SetRequestDirectory(directory.get());
    {
        RequestResult out;
        RequestC0171 &service = *RequestC0171::Instance();
        service.Send(out, "L-BIB", 5, "p_export");
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        ASSERT_FALSE(service.DefinitionFile().empty());
        ASSERT_FALSE(service.HelpFile().empty());
        // Server names its copy of the definition and the help page of its service folder.
        EXPECT_NE(service.HelpFile().find("p_export.html"), std::string::npos) << service.HelpFile();
        // The definition Server copies is the demo's own file.
        const std::string xml = std::string(KV_SOURCE_DIR) + "/demo/gui/ENG/p_export.xml";
        AServiceDlg dlg("L-BIB");
        dlg.SetUserName("SYS");
        ASSERT_TRUE(dlg.LoadDefinition(xml)) << dlg.ErrorLine();
        EXPECT_EQ(dlg.Caption(), "Export records - L-BIB");
        EXPECT_EQ(dlg.Proc(), "p_export");
        ASSERT_EQ(dlg.Rows().size(), 4u);
        EXPECT_EQ(dlg.Rows()[0].label, "Set number");
        EXPECT_EQ(dlg.Rows()[2].controls.at(0).selected, 0);
        dlg.Rows()[0].controls[0].text = "7";
        ASSERT_TRUE(dlg.CollectValues());
        EXPECT_EQ(dlg.Parameters(), (std::vector<std::string>{"7", "", "MARC", "SYS"}));
    }
    SetRequestDirectory(nullptr);
    directory.reset();
    DestroyServerConnection();
    fixture.Stop();
    fixture.Remove();
    SetDataRoot("");
    SetInstallRoot("");
}

} // namespace
