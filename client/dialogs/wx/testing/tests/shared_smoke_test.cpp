// The patron list against the real Server and a password prompt, the budget list with a
// budget's balance, the patron form, the vendor list and the vendor form on the wx back end
// under Xvfb; a screenshot of each is kept among the build's test artifacts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/dialogs/budget_dialogs.h"
#include "client/dialogs/html_text_dialog.h"
#include "client/dialogs/input_dialogs.h"
#include "client/dialogs/user_form.h"
#include "client/dialogs/user_list.h"
#include "client/dialogs/vendor_dialogs.h"
#include "client/requests/patron_requests.h"
#include "client/requests/vendor_requests.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

// Pads the id with blanks to 40 columns and adds one more blank, so the text starts after 41
// characters whatever the id's length. "UserList.Title" (14 characters) gets 26 blanks and the
// separator. An id longer than 40 would be cut by the resize, so ids have to stay within that
// width.
std::string IdLine(const std::string &id, const std::string &text) {
    std::string s = id;
    s.resize(40, ' ');
    return s + " " + text + "\n";
}

// The existence test comes first because file_size throws for a missing file. The 500-byte floor
// keeps an empty or barely started image from counting as a screenshot.
bool Kept(const std::string &png) { return fs::exists(png) && fs::file_size(png) > 500; }

// Server on the demo runtime with the SYS login, the client's request directory on it.
class WxServer {
public:
    // Stops at the first step that fails and returns false, so a test asserts on the result and
    // prints Errors(). The login comes after the start because it needs the running Server.
    bool Start(const char *prefix) {
        if (!fixture_.Make(prefix)) return false;
        ClientServerSetup setup;
        if (!fixture_.Start(setup, 3)) return false;
        fixture_.LogIn(3);
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        return true;
    }
    // Closing in the destructor also covers a test that leaves early through a failed ASSERT. The
    // tests declare this object first, so it is destroyed after the application and the driver.
    ~WxServer() { fixture_.Close(); }
    std::string Errors() const { return fixture_.Errors(); }

private:
    ClientServerFixture fixture_;
};

// The dialog calls here are modal and return only when the dialog closes. Each dialog is therefore
// driven by a callback registered beforehand, and what it returned is checked after the call.
TEST(SharedDialogsWxSmoke, PatronListAndAPasswordPrompt) {
    ClientServerFixture fixture;
    ASSERT_TRUE(fixture.Make("kv_dialogs_wx_shared_"));
    ClientServerSetup setup;
    ASSERT_TRUE(fixture.Start(setup, 3)) << fixture.Errors();
    fixture.LogIn(3);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    RegisterListBoxKind();
    // The stream is a temporary that closes at the end of this statement, so the texts are on disk
    // before the first dialog is opened.
    std::ofstream(BuildInstallProgramPath({"tab", "eng", "window.dat"}))
        << IdLine("UserList.Title", "Patrons") + IdLine("UserList.Group.SortFrame", "Order") +
               IdLine("UserList.Radio.Name", "Name") + IdLine("UserList.Radio.ID", "Id") +
               IdLine("UserList.Radio.Barcode", "Barcode") + IdLine("UserList.Check.Filter", "Borrowers only") +
               IdLine("UserList.Static.StartPoint", "Start at") + IdLine("UserList.Btn.KeyWords", "Words") +
               IdLine("UserList.Btn.NewPatron", "New") + IdLine("UserList.Btn.DelPatron", "Delete") +
               IdLine("SetPassword.Title", "Password") + IdLine("SetPassword.Static.Title", "The password") +
               IdLine("global.Btn.Ok", "OK") + IdLine("global.Btn.Cancel", "Cancel") +
               IdLine("global.Btn.Help", "Help");
    {
        // The inner block ends the driver and then the application before fixture.Close() runs, so
        // the user interface is gone before the Server connection is.
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);

        std::string list_png = Artifact("dialogs_wx_patron_list.png");
        // Room for 12, 20 and 100 characters, each with its terminator. The dialog writes the
        // chosen patron into them.
        char id[13] = "", barcode[21] = "", name[101] = "";
        // Has to be registered before ShowUserList, which does not come back until this callback
        // has closed the dialog.
        driver.OnNextModal([&](UiTestDriver &d) {
            auto *list = dynamic_cast<AListBox *>(d.Control(UserList::kList));
            ASSERT_NE(list, nullptr);
            EXPECT_GE(list->Count(), 3);
            EXPECT_EQ(d.Checked(UserList::kName), 1);
            d.ClickListLine(UserList::kList, 0);
            // The picture is taken before OK is pressed, while the window is still up.
            EXPECT_TRUE(app.Backend().Capture(*list->TopLevel(), list_png));
            d.Press(IDOK);
        });
        EXPECT_EQ(ShowUserList(nullptr, "L-BIB", true, false, 0, 0, id, barcode, name, nullptr, "", "", "", false),
                  IDOK);
        EXPECT_STREQ(id, "000000000001");
        EXPECT_STREQ(barcode, "20001000000001");
        EXPECT_TRUE(Kept(list_png));

        std::string prompt_png = Artifact("dialogs_wx_password_prompt.png");
        char text[21] = "";
        driver.OnNextModal([&](UiTestDriver &d) {
            // OK is disabled as long as the field is empty and becomes available with the typed
            // text, hence the check on both sides of TypeInto.
            EXPECT_FALSE(d.Enabled(IDOK));
            d.TypeInto(6036, "Secret7");
            EXPECT_TRUE(d.Enabled(IDOK));
            // Checks the style of the edit, since the text read back would be the same whether or
            // not the typed characters are masked.
            EXPECT_TRUE(d.Control(6036)->Style() & UI_PASSWORD);
            EXPECT_TRUE(app.Backend().Capture(*d.Control(6036)->TopLevel(), prompt_png));
            d.Press(IDOK);
        });
        // The limit of 20 is one less than the size of text, which leaves room for the terminator.
        EXPECT_EQ(AskText(nullptr, "SetPassword", text, 20, true, false), IDOK);
        EXPECT_STREQ(text, "Secret7");
        EXPECT_TRUE(Kept(prompt_png));
        // ADD_FAILURE does not stop the test, so several unexpected boxes are each reported with
        // their text.
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    }
    fixture.Close();
}

// Values needed after a dialog has closed are copied to locals inside the callbacks, since the
// windows no longer exist once the Show call has returned.
TEST(SharedDialogsWxSmoke, BudgetListBalanceAndPatronForm) {
    WxServer server;
    ASSERT_TRUE(server.Start("kv_dialogs_wx_budget_")) << server.Errors();
    std::ifstream columns(std::string(KV_SOURCE_DIR) + "/client/resources/install/vembacom/tab/eng/tab_col.dat");
    // The list's column table is copied from the source tree into the installation of this test,
    // which has to happen before a list is opened.
    std::ofstream(BuildInstallCommonPath({"tab", "eng", "tab_col.dat"})) << columns.rdbuf();
    std::ofstream(BuildInstallCommonPath({"tab", "eng", "window.dat"}))
        << IdLine("BudgetList.Title1", "Budgets") + IdLine("BudgetBalance.Title", "Balance") +
               IdLine("UserForm.Title", "Patron %s %s %s") + IdLine("UserForm.Tab.Screen0", "Patron") +
               IdLine("UserForm.Tab.Screen1", "Delinquencies") + IdLine("UserForm.Static.OpenDate", "Opened") +
               IdLine("UserForm.Static.UpdateDate", "Updated") + IdLine("UserForm.Static.ID", "Id") +
               IdLine("UserForm.Static.ID1", "Barcode") + IdLine("UserForm.Static.Verification1", "Verification") +
               IdLine("UserForm.Static.Verification2", "Second verification") +
               IdLine("UserForm.Static.Name", "Name") + IdLine("UserForm.Static.Title", "Title") +
               IdLine("UserForm.Static.BirthDate", "Born") + IdLine("UserForm.Static.Language", "Language") +
               IdLine("UserForm.Static.HomeLibrary", "Home library") + IdLine("UserForm.Btn.Update", "Update") +
               IdLine("UserForm.Btn.Refresh", "Refresh") + IdLine("UserForm.Btn.UpdateID", "New id") +
               IdLine("UserForm.Btn.Cancel", "Cancel") + IdLine("UserForm.Btn.Help", "Help");
    std::string temp = BuildInstallCommonPath({"tmp"});
    // The folder is created before the setting names it, so the dialogs find an existing
    // directory.
    fs::create_directories(temp);
    WriteCommonSetting("Main", "TempDir", temp.c_str());
    RegisterListBoxKind();
    RegisterBrowserKinds();
    DateFormat dates;
    // The controls are given the address of a local, so the pointer is set back to null before the
    // test ends and dates goes out of scope.
    SetControlDates(&dates);
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        // Registered once the application exists and unregistered inside the same block, before
        // the application is destroyed.
        CustomControl::RegisterWindowClass();

        std::string list_png = Artifact("dialogs_wx_budget_list.png");
        std::string balance_png = Artifact("dialogs_wx_budget_balance.png");
        // The start values cannot pass the checks below: 0 lines fails the minimum of 1, and -1
        // differs from the expected 0 tabs. A callback that did not run is thus noticed.
        int lines = 0, tabs = -1;
        driver.OnNextModal([&](UiTestDriver &d) {
            auto *list = dynamic_cast<AListBox *>(d.Control(BudgetList::kList));
            ASSERT_NE(list, nullptr);
            lines = list->Count();
            UiWindow *dlg = list->TopLevel();
            EXPECT_TRUE(app.Backend().Capture(*dlg, list_png));
            // Registered while the list is already open, so it applies to the next dialog, the
            // balance that the press on kBalance brings up. That press returns after this inner
            // callback has closed the balance.
            driver.OnNextModal([&](UiTestDriver &h) {
                auto *browser = dynamic_cast<ATabBrowser *>(h.Control(HtmlTextDialog::kBrowser));
                ASSERT_NE(browser, nullptr);
                tabs = browser->TabCount();
                EXPECT_TRUE(app.Backend().Capture(*browser->TopLevel(), balance_png));
                h.Press(IDCANCEL);
            });
            d.Press(BudgetList::kBalance);
            // Turns the driver back to the list after the nested dialog, so that the cancel that
            // follows reaches the list and not the closed balance window.
            d.ActIn(*dlg);
            d.Press(IDCANCEL);
        });
        // Passes the start point in: the list begins at this budget, so the test can count on one
        // line at least but not on the whole list.
        char number[51] = "BOOKS-2026";
        ShowBudgetList(nullptr, "L-BIB", 0, 0, number, nullptr, nullptr);
        EXPECT_GE(lines, 1);  // from the start point on
        EXPECT_EQ(tabs, 0);
        EXPECT_TRUE(Kept(list_png));
        EXPECT_TRUE(Kept(balance_png));

        std::string form_png = Artifact("dialogs_wx_patron_form.png");
        std::string name;
        driver.OnNextModal([&](UiTestDriver &d) {
            name = d.Text(UserForm::kName);
            EXPECT_TRUE(app.Backend().Capture(*d.Control(UserForm::kName)->TopLevel(), form_png));
            d.Press(IDCANCEL);
        });
        EXPECT_EQ(ShowUserForm(nullptr, UserForm::Edit, "L-BIB", "000000000001", nullptr, nullptr, nullptr, nullptr),
                  IDCANCEL);
        EXPECT_EQ(name, "Smith");
        EXPECT_TRUE(Kept(form_png));
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        CustomControl::UnregisterWindowClass();
    }
    SetControlDates(nullptr);
    // The column table is static and would outlive the test, so it is released here and the next
    // test starts without it.
    TabColLine::FreeColumnTable();
}

// The vendor is created by a direct request before any window exists. The list then has something
// to show, and the form loads a record whose name is known.
TEST(SharedDialogsWxSmoke, VendorListAndVendorForm) {
    WxServer server;
    ASSERT_TRUE(server.Start("kv_dialogs_wx_vendor_")) << server.Errors();
    std::ifstream columns(std::string(KV_SOURCE_DIR) + "/client/resources/install/vembacom/tab/eng/tab_col.dat");
    std::ofstream(BuildInstallCommonPath({"tab", "eng", "tab_col.dat"})) << columns.rdbuf();
    std::ofstream(BuildInstallCommonPath({"tab", "eng", "window.dat"}))
        << IdLine("VendorList.Title1", "%s") + IdLine("VendorList.VendorTypePURVEYOR", "Vendors") +
               IdLine("VendorList.Group.SortFrame", "Order") + IdLine("VendorList.Radio.Name", "Name") +
               IdLine("VendorList.Radio.Code", "Code") + IdLine("VendorList.Static.StartPoint", "Start at") +
               IdLine("VendorList.Btn.OK", "OK") + IdLine("VendorList.Btn.Filter", "Filter") +
               IdLine("VendorList.Btn.KeyWords", "Words") + IdLine("VendorList.Btn.Cancel", "Cancel") +
               IdLine("VendorList.Btn.Help", "Help") +
               IdLine("VendorForm.Title", "Vendor of %s") + IdLine("VendorForm.Tab.Screen0", "General") +
               IdLine("VendorForm.Tab.Screen1", "Terms") + IdLine("VendorForm.Static.VendorCode", "Code") +
               IdLine("VendorForm.Static.VendorName", "Name") + IdLine("VendorForm.Btn.Update", "Update") +
               IdLine("VendorForm.Btn.Cancel", "Cancel") + IdLine("VendorForm.Btn.Help", "Help") + [] {
                   std::string labels;
                   // The key doubles as the label text: "OpenDate" gives the id
                   // "VendorForm.Static.OpenDate" with the text "OpenDate". In the screenshot a
                   // label can so be traced to its id.
                   for (const char *key : {"OpenDate", "UpdateDate", "Cataloger", "AddVendorCode", "VendorContact1",
                                           "VendorContact2", "VendorContact3", "VendorContact4", "VendorContact5",
                                           "VendorStatus", "VendorCountry", "VendorConLng", "VendorMaterial",
                                           "VendorNote"})
                       labels += IdLine(std::string("VendorForm.Static.") + key, key);
                   return labels;
               }();
    std::string temp = BuildInstallCommonPath({"tmp"});
    fs::create_directories(temp);
    WriteCommonSetting("Main", "TempDir", temp.c_str());
    RegisterListBoxKind();
    DateFormat dates;
    SetControlDates(&dates);
    RequestResult made;
    RequestC0114 &vendor = *RequestC0114::Instance();
    // The request object is a shared instance, so it is initialised before the fields are filled;
    // doing it afterwards would put the new values at risk.
    vendor.Init();
    // The sizes count the terminator: 20 characters for the code and 150 for the name, the same
    // lengths the vendor dialogs use for their buffers.
    std::snprintf(vendor.Record().Msg().vendor_code, 21, "%s", "WX-VENDOR");
    std::snprintf(vendor.Record().Msg().f102, 151, "%s", "Screen Vendor House");
    vendor.New(made, "L-BIB", "WX-VENDOR", "", "N");
    // A refusal ends the test here with Server's text, since the form below could not show a
    // vendor that was not stored.
    ASSERT_EQ(made.error_code, 0) << made.error_text;
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        CustomControl::RegisterWindowClass();

        std::string list_png = Artifact("dialogs_wx_vendor_list.png");
        int lines = 0;
        driver.OnNextModal([&](UiTestDriver &d) {
            auto *list = dynamic_cast<AListBox *>(d.Control(VendorList::kList));
            ASSERT_NE(list, nullptr);
            lines = list->Count();
            EXPECT_TRUE(app.Backend().Capture(*list->TopLevel(), list_png));
            d.Press(IDCANCEL);
        });
        // Both buffers may be null because nothing is chosen. The result 2 stands for a cancel but
        // also for a failed first request, so the line count and the screenshot are what show that
        // the list really opened.
        EXPECT_EQ(ShowVendorList(nullptr, "L-BIB", 0, 0, nullptr, nullptr, 2), 2);
        EXPECT_GE(lines, 4);
        EXPECT_TRUE(Kept(list_png));

        std::string form_png = Artifact("dialogs_wx_vendor_form.png");
        std::string name;
        driver.OnNextModal([&](UiTestDriver &d) {
            name = d.Text(VendorForm::kName);
            EXPECT_TRUE(app.Backend().Capture(*d.Control(VendorForm::kName)->TopLevel(), form_png));
            d.Press(IDCANCEL);
        });
        // A writable buffer of 20 characters and the terminator, as the form takes it. With Modify
        // it names the vendor to load.
        char code[21] = "WX-VENDOR";
        // Here too 2 covers both a cancel and a form that could not open. The name read inside the
        // callback tells them apart, as it stays empty if the form did not come up.
        EXPECT_EQ(ShowVendorForm(nullptr, "L-BIB", VendorForm::Modify, code, 2), 2);
        EXPECT_EQ(name, "Screen Vendor House");
        EXPECT_TRUE(Kept(form_png));
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        CustomControl::UnregisterWindowClass();
    }
    SetControlDates(nullptr);
    TabColLine::FreeColumnTable();
}

}  // namespace
