// A demo batch service against the real Server: its definition and help page named by C0171,
// the demo's definition read into the dialog's rows, and the dialog restarted from the history
// with Server's lists and its answer to the submission.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/frame/frame_services.h"
#include "client/frame/services_history.h"
#include "client/printing/html_page_view.h"
#include "client/printing/services/service_dialog.h"
#include "client/printing/services/service_history_dialog.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/requests/print_requests.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "client/controls/combo_box.h"
#include "client/dialogs/budget_dialogs.h"
#include "client/dialogs/vendor_dialogs.h"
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

namespace {

// Copies a file of the source tree, as the frame's fetch would bring it.
bool CopyFrom(const std::string &from, const std::string &to) {
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

TEST(ServiceDialogServer, ASubmissionRestartedFromTheHistoryOpensWithItsValues) {
    ClientServerFixture fixture;
    ASSERT_TRUE(fixture.Make("kv_client_service_dlg_"));
    ASSERT_TRUE(fixture.Start(ClientServerSetup(), 5)) << fixture.Errors();
    ASSERT_NE(fixture.LogIn(5), nullptr);
    {
        RequestResult out;
        RequestC0171 &service = *RequestC0171::Instance();
        service.Send(out, "L-BIB", 5, "p_export");
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        const std::string server_xml = service.DefinitionFile(), server_page = service.HelpFile();
        ASSERT_FALSE(server_xml.empty());

        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        UiApp app(std::make_unique<HeadlessBackend>());
        UiTestDriver driver(app);
        ServicesHistory history("L-BIB", true);
        ASSERT_TRUE(history.Loaded());
        ASSERT_EQ(history.Add("p_export", "Export records - L-BIB", server_xml, server_page, "20261230", "0900",
                              {"7", "a,b^^", "MARC", "OTHER"}),
                  1);
        ASSERT_EQ(history.Add("p_other", "Other - L-BIB", "/elsewhere/other.xml", "", "20261230", "0910", {"x"}), 1);

        // The fetch of the stored paths brings the demo's files from the source tree.
        const std::string demo = std::string(KV_SOURCE_DIR) + "/demo/gui/ENG/";
        std::vector<std::string> fetched;
        std::unique_ptr<AServiceDlg> opened;
        SrvHistoryDlg restart(nullptr, nullptr, history, "");
        restart.fetch = [&](const std::string &, const std::string &xml_path, const std::string &page_path,
                            std::string *page_out, const std::string &xml, const std::string &page) {
            fetched = {xml, page};
            if (!CopyFrom(demo + "p_export.xml", xml_path)) return 0;
            if (CopyFrom(demo + "p_export.html", page_path)) *page_out = page_path;
            return 1;
        };
        restart.open = [&](const FrameServiceFiles &files) -> FrameServiceDialog * {
            opened = std::make_unique<AServiceDlg>(nullptr, files.library, "", files.xml_path, files.page_path,
                                                   files.server_xml, files.server_page, files.from_history);
            if (!opened->ShowModeless(nullptr)) return nullptr;
            return opened.get();
        };
        EXPECT_EQ(driver.RunModal(restart, nullptr, [&](UiTestDriver &d) {
            ASSERT_EQ(restart.Lines().size(), 2u);
            d.ClickListLine(SrvHistoryDlg::kList, 1);  // the older: p_export
            app.DoubleClick(d.Control(SrvHistoryDlg::kList), 5, 25);  // as OK does
        }), IDOK);
        EXPECT_EQ(fetched, (std::vector<std::string>{server_xml, server_page}));
        ASSERT_NE(opened, nullptr);
        AServiceDlg &dlg = *opened;
        EXPECT_EQ(dlg.Text(), "Export records - L-BIB");
        // From the history: "AddToHistory" unchecked; the stored values back, "a,b" whole and
        // "^" a blank.
        EXPECT_EQ(dlg.Item(AServiceDlg::kAddToHistory)->Check(), 0);
        EXPECT_FALSE(dlg.AddToHistoryFlag());
        EXPECT_EQ(dlg.WindowsOf(0, 0).input->Text(), "7");
        EXPECT_EQ(dlg.WindowsOf(1, 0).input->Text(), "a,b  ");
        // Server's library list holds the dialog's library, selected.
        ASSERT_NE(dlg.LibraryList(), nullptr);
        std::string library;
        dlg.LibraryList()->GetSelectedText(&library);
        EXPECT_EQ(library, "L-BIB");

        // The help page beside the dialog, in the HTML view.
        ASSERT_TRUE(dlg.Item(AServiceDlg::kHelpButton)->Enabled());
        app.Click(dlg.Item(AServiceDlg::kHelpButton));
        ASSERT_NE(dlg.HelpView(), nullptr);
        EXPECT_FALSE(dlg.HelpView()->Navigations().empty());

        // "ViewHistory": the history file exists, the list shows only this service.
        ASSERT_TRUE(dlg.Item(AServiceDlg::kViewHistory)->Enabled());
        size_t shown = 0;
        driver.OnNextModal([&](UiTestDriver &d) {
            shown = d.ListLines(SrvHistoryDlg::kList).size();
            d.Press(IDCANCEL);
        });
        app.Click(dlg.Item(AServiceDlg::kViewHistory));
        EXPECT_EQ(shown, 1u);

        // Server answers C0172 that it has no such service: the error box, the dialog stays.
        driver.ExpectBox("Unknown request code", IDOK);
        app.Click(dlg.Item(IDOK));
        EXPECT_TRUE(dlg.Visible());
        EXPECT_EQ(dlg.WindowsOf(1, 0).input->Text(), "a,b  ");
        // The hidden user name is the login's, whatever the history stored.
        ASSERT_TRUE(dlg.CollectValues());
        EXPECT_EQ(dlg.Parameters().back(), "SYS");
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        for (const auto &t : driver.Unmet()) ADD_FAILURE() << "box not shown: " << t;
        opened.reset();
    }
    fixture.Close();
}

// The picker buttons against Server's lists: the budget list starts at the edit's text and its
// choice comes back into the edit; a vendor chosen in the vendor list does too, and a cancelled
// list leaves the edit as it was.
TEST(ServiceDialogServer, PickerButtonsFillTheirEdits) {
    ClientServerFixture fixture;
    ASSERT_TRUE(fixture.Make("kv_client_service_pick_"));
    ASSERT_TRUE(fixture.Start(ClientServerSetup(), 5)) << fixture.Errors();
    ASSERT_NE(fixture.LogIn(5), nullptr);
    {
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        char folder[] = "/tmp/kv_service_pick_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        const std::string path = std::string(folder) + "/pick.xml";
        {
            std::FILE *f = std::fopen(path.c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fputs("<?xml version=\"1.0\"?>\n<service>\n<title>Pick</title>\n<proc>p_pick</proc>\n"
                       "<control>\n<budget_code>\n<label>Budget</label>\n<argname>a1</argname>\n"
                       "<default>B-SCI</default>\n</budget_code>\n</control>\n"
                       "<control>\n<vendor_code>\n<label>Vendor</label>\n<argname>a2</argname>\n"
                       "</vendor_code>\n</control>\n</service>\n",
                       f);
            std::fclose(f);
        }
        UiApp app(std::make_unique<HeadlessBackend>());
        UiTestDriver driver(app);
        AServiceDlg dlg(nullptr, "L-BIB", "", path, "", "/srv/pick.xml", "", false);
        ASSERT_TRUE(driver.Open(dlg));
        UiWindow *budget = dlg.WindowsOf(0, 0).input, *vendor = dlg.WindowsOf(1, 0).input;
        ASSERT_NE(budget, nullptr);
        ASSERT_NE(vendor, nullptr);
        EXPECT_EQ(dlg.WindowsOf(0, 0).button->Id(), 731);
        EXPECT_EQ(dlg.WindowsOf(1, 0).button->Id(), 736);

        std::string start;
        driver.OnNextModal([&](UiTestDriver &d) {
            start = d.Text(BudgetList::kStart);
            d.Press(IDOK);
        });
        app.Click(dlg.WindowsOf(0, 0).button);
        EXPECT_EQ(start, "B-SCI");
        EXPECT_EQ(budget->Text(), "B-SCI");

        driver.OnNextModal([&](UiTestDriver &d) {
            d.ClickListLine(VendorList::kList, 1);
            d.Press(IDOK);
        });
        app.Click(dlg.WindowsOf(1, 0).button);
        const std::string chosen = vendor->Text();
        EXPECT_FALSE(chosen.empty());
        driver.OnNextModal([&](UiTestDriver &d) { d.Press(IDCANCEL); });
        EXPECT_EQ(dlg.OpenPicker(736), 2);
        EXPECT_EQ(vendor->Text(), chosen);
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        dlg.Close();
        dlg.Destroy();
        std::filesystem::remove_all(folder);
    }
    fixture.Close();
}

} // namespace
