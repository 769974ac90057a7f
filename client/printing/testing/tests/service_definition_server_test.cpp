// A demo batch service against the real Server: chosen from the frame's services menu, its
// definition and help page named by C0171 and fetched into the library's Services folder, the
// dialog opened on them; restarted from the history through the history command with Server's
// lists and its answer to the submission.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/frame/frame_services.h"
#include "client/frame/main_frame.h"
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
#include "client/controls/list_box.h"
#include "client/dialogs/budget_dialogs.h"
#include "client/dialogs/vendor_dialogs.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"

namespace {

namespace fs = std::filesystem;

// The file's text; a text-mode get gives CR LF line ends, which are read as LF.
std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string out;
    for (char c : text.str())
        if (c != '\r') out += c;
    return out;
}

// A program's frame on L-BIB whose services are enabled; its menu (7102) holds the services
// popup with the demo's "p_export" (33200), "p_none" (33201) and "../p_export" (33202).
class ServiceFrame : public AMDIMainFrame {
public:
    ServiceFrame() : AMDIMainFrame(nullptr, 7102) {}
    std::string GetTemplateLibrary() override { return "L-BIB"; }
    bool OnUpdateFrameCommand(int) override { return true; }
};

// The frame's shipped text files beside the fixture's library.ini, and the dialogs' makers.
void PrepareFrame() {
    fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    RegisterListBoxKind();
    InstallServiceDialog();
}

TEST(ServiceDefinitionServer, TheDemoExportChosenFromTheServicesMenuOpensItsDialog) {
    ClientServerFixture fixture;
    ASSERT_TRUE(fixture.Make("kv_client_service_def_"));
    ASSERT_TRUE(fixture.Start(ClientServerSetup(), 5)) << fixture.Errors();
    ASSERT_NE(fixture.LogIn(5), nullptr);
    {
        PrepareFrame();
        UiApp app(std::make_unique<HeadlessBackend>());
        UiTestDriver driver(app);
        ServiceFrame frame;
        ASSERT_TRUE(frame.CreateFrame({0, 0, 1000, 700}));
        app.SetMainWindow(&frame);

        // Server names the definition and the help page, the frame fetches both into the
        // library's Services folder and opens the dialog on them.
        app.Send(&frame, UI_COMMAND, 33200, 0);
        auto *dlg = dynamic_cast<AServiceDlg *>(frame.ServiceDialog());
        ASSERT_NE(dlg, nullptr);
        const std::string local = BuildDataProgramPathFor(5, {"files", "L-BIB", "Services", ""});
        EXPECT_EQ(ReadText(local + "p_export.htm"), "<html><body><p>Exports the records of a set.</p></body></html>\n");
        EXPECT_EQ(ReadText(local + "p_export.xml").rfind("<?xml version=\"1.0\"?>\n<service name=\"p_export\"", 0), 0u);
        EXPECT_EQ(dlg->Text(), "Export records - L-BIB");
        EXPECT_EQ(dlg->Proc(), "p_export");
        EXPECT_TRUE(dlg->AddToHistoryFlag());
        ASSERT_EQ(dlg->Rows().size(), 4u);
        EXPECT_EQ(dlg->Rows()[0].label, "Set number");
        EXPECT_EQ(dlg->Rows()[2].controls.at(0).selected, 0);
        dlg->WindowsOf(0, 0).input->SetText("7");
        ASSERT_TRUE(dlg->CollectValues());
        EXPECT_EQ(dlg->Parameters(), (std::vector<std::string>{"7", "", "MARC", "SYS"}));
        ASSERT_TRUE(dlg->Item(AServiceDlg::kHelpButton)->Enabled());
        app.Click(dlg->Item(AServiceDlg::kHelpButton));
        ASSERT_NE(dlg->HelpView(), nullptr);
        EXPECT_FALSE(dlg->HelpView()->Navigations().empty());

        // A service Server does not have: no names come back, the fetch's error shows and the
        // open dialog stays. An item that is no plain name sends nothing.
        driver.ExpectBox("The file transfer failed", IDOK);
        app.Send(&frame, UI_COMMAND, 33201, 0);
        EXPECT_EQ(frame.ServiceDialog(), dlg);
        EXPECT_FALSE(fs::exists(local + "p_none.xml"));
        app.Send(&frame, UI_COMMAND, 33202, 0);
        EXPECT_EQ(frame.ServiceDialog(), dlg);
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        for (const auto &t : driver.Unmet()) ADD_FAILURE() << "box not shown: " << t;

        // The same service again: Server still answers, a new dialog replaces the first.
        app.Send(&frame, UI_COMMAND, 33200, 0);
        auto *again = dynamic_cast<AServiceDlg *>(frame.ServiceDialog());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->Text(), "Export records - L-BIB");
        dlg = again;

        // The closed dialog takes its local files with it.
        dlg->Close();
        EXPECT_FALSE(fs::exists(local + "p_export.xml"));
        EXPECT_FALSE(fs::exists(local + "p_export.htm"));
        UninstallServiceDialog();
    }
    fixture.Close();
}

} // namespace

namespace {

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

        PrepareFrame();
        UiApp app(std::make_unique<HeadlessBackend>());
        UiTestDriver driver(app);
        ServiceFrame frame;
        ASSERT_TRUE(frame.CreateFrame({0, 0, 1000, 700}));
        app.SetMainWindow(&frame);
        // The history command needs the file: none yet.
        EXPECT_FALSE(frame.IsCommandEnabled(kCmdServicesHistory));
        frame.ResetServicesHistory("L-BIB", true);
        ServicesHistory &history = *frame.History();
        ASSERT_TRUE(history.Loaded());
        ASSERT_EQ(history.Add("p_export", "Export records - L-BIB", server_xml, server_page, "20261230", "0900",
                              {"7", "a,b^^", "MARC", "OTHER"}),
                  1);
        ASSERT_EQ(history.Add("p_other", "Other - L-BIB", "/elsewhere/other.xml", "", "20261230", "0910", {"x"}), 1);
        ASSERT_TRUE(frame.IsCommandEnabled(kCmdServicesHistory));

        // The history command shows both. The newer names a path outside Server's folders:
        // the transfer's refusal shows and the history stays open. The older one restarted
        // fetches its stored paths through Server.
        size_t listed = 0;
        bool refused_kept_open = false;
        driver.OnNextModal([&](UiTestDriver &d) {
            listed = d.ListLines(SrvHistoryDlg::kList).size();
            d.ClickListLine(SrvHistoryDlg::kList, 0);
            driver.ExpectBox("", IDOK);
            app.DoubleClick(d.Control(SrvHistoryDlg::kList), 5, 5);
            refused_kept_open = d.Control(SrvHistoryDlg::kList) != nullptr && frame.ServiceDialog() == nullptr &&
                                driver.Boxes().size() == 1;
            d.ClickListLine(SrvHistoryDlg::kList, 1);  // the older: p_export
            app.DoubleClick(d.Control(SrvHistoryDlg::kList), 5, 25);  // as OK does
        });
        app.Send(&frame, UI_COMMAND, kCmdServicesHistory, 0);
        EXPECT_EQ(listed, 2u);
        EXPECT_TRUE(refused_kept_open);
        ASSERT_EQ(driver.Boxes().size(), 1u);
        EXPECT_NE(driver.Boxes()[0].text.find("The file transfer failed"), std::string::npos) << driver.Boxes()[0].text;
        auto *opened = dynamic_cast<AServiceDlg *>(frame.ServiceDialog());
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
        opened->Close();
        UninstallServiceDialog();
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
