// Registrar's main frame headless against the real Server on the demo runtime, logged in as
// CATALOGUER through the login dialog: the start-up on line, unconnected and off line, the
// choice of the administrative library, the page switching with the left column's rows, the
// language applied anew, and the wired framework windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "apps/registrar/editor/mail_options.h"
#include "apps/registrar/frame/frame_commands.h"
#include "apps/registrar/frame/registrar_frame.h"
#include "apps/registrar/frame/registrar_wiring.h"
#include "apps/registrar/frame/testing/tests/registrar_test_support.h"
#include "client/core/settings.h"
#include "client/frame/form_view.h"
#include "client/frame/frame_services.h"
#include "client/frame/login.h"
#include "client/requests/request_base.h"
#include "client/search/search_panes.h"
#include "client/shared/bind_list.h"
#include "client/shared/item_barcode_dialogs.h"
#include "client/shared/order_index.h"
#include "client/shared/record_info_views.h"
#include "client/transport/server_connection.h"
#include "client/ui/dialog.h"
#include "client/ui/test_driver.h"

namespace {

class RegistrarFrame : public RegistrarServerTest {
public:
    static void SetUpTestSuite() { StartSuite("frame"); }
    static void TearDownTestSuite() { StopSuite(); }

protected:
    const std::vector<std::string> &Codes() { return frame->Settings().libraryCodes; }
};

// The start a new user makes: logged in, connected to the first library with C0101 of relation
// type ADM, the administrative library chosen and written back, the library's MARC 21 tables
// loaded and current, the status line naming the library, the three pages.
TEST_F(RegistrarFrame, StartsConnectedToTheFirstLibraryWithItsTables) {
    ASSERT_TRUE(StartFrame());
    EXPECT_EQ(CurrentLogin().userName, "CATALOGUER");
    ASSERT_EQ(CountSent("C0101"), 1);
    for (const SentRequest &sent : SentRequests())
        if (sent.code == "C0101") {
            EXPECT_EQ(sent.library, "L-BIB");
            EXPECT_EQ(sent.relationType, "ADM");
        }
    RegistrarSettings &s = frame->Settings();
    EXPECT_FALSE(s.offline);
    EXPECT_EQ(s.currentLibrary, "L-BIB");
    EXPECT_EQ(s.admLibrary, "L-BIB");
    EXPECT_EQ(Codes(), std::vector<std::string>{"L-BIB"});
    EXPECT_NE(ReadRegistrarZadIvi().find("L-BIB=L-BIB"), std::string::npos) << ReadRegistrarZadIvi();
    EXPECT_EQ(s.Current().Code(), "L-BIB");
    EXPECT_TRUE(s.Current().Loaded());
    EXPECT_EQ(s.TagInfo("24510", "L-BIB").description, "Title statement, added entry, no nonfiling characters");
    EXPECT_EQ(s.TagInfo("24504", "L-BIB").description, "Title statement");
    EXPECT_EQ(s.TagFlagFirst("008  "), 1);
    EXPECT_EQ(frame->CurrentLibrary(), "L-BIB");
    EXPECT_TRUE(frame->StatusBar()->Connected());
    EXPECT_NE(frame->Text().find("L-BIB"), std::string::npos) << frame->Text();
    EXPECT_EQ(frame->ServerVersion(), "  5.00");
    EXPECT_EQ(frame->ServerBuild(), " 3");
    EXPECT_FALSE(frame->ServerErrorText().empty());
    EXPECT_EQ(frame->GetServiceParameter(), "L-BIB");
    // The three pages with their trees and captions; the search page on the frame's panes.
    MainTabStrip &strip = *frame->Strip();
    ASSERT_EQ(strip.TabCount(), 3);
    const char *captions[] = {"Search", "Record", "Items"};
    UiWindow *trees[] = {frame->Search(), frame->Records(), frame->Items()};
    for (int page = 0; page < 3; ++page) {
        EXPECT_EQ(strip.ToolTip(page), captions[page]) << page;
        EXPECT_EQ(strip.GetPageWindow(page), trees[page]) << page;
    }
    EXPECT_EQ(frame->Records()->Id(), RegistrarMainFrame::kRecordTreeId);
    EXPECT_EQ(frame->Items()->Id(), RegistrarMainFrame::kItemTreeId);
    EXPECT_EQ(frame->Search()->Panes(), SearchPanesOf(frame.get()));
    EXPECT_EQ(frame->Strip()->IconCount(), RegistrarMainFrame::kTabImageCount);
    // The menu of administrative libraries: the one library by its name, checked.
    ASSERT_EQ(frame->AdmLibraryMenu().items.size(), 1u);
    EXPECT_EQ(frame->AdmLibraryMenu().items[0].id, RegistrarMainFrame::kCmdAdmFirst);
    EXPECT_EQ(frame->AdmLibraryMenu().items[0].text, "Demo library");
    EXPECT_TRUE(frame->OnUpdateFrameCommand(RegistrarMainFrame::kCmdAdmFirst));
    EXPECT_FALSE(frame->OnUpdateFrameCommand(RegistrarMainFrame::kCmdAdmFirst + 1));
    EXPECT_TRUE(frame->OnUpdateFrameCommand(kCmdServiceFirst));
}

// [General] HOLItemSupport "Y" asks C0101 for the holdings libraries, anything else for the
// administrative ones.
TEST_F(RegistrarFrame, TheRelationTypeFollowsHoldingsSupport) {
    struct Case {
        const char *support, *type;
    };
    for (const Case &c : {Case{"Y", "HOL"}, Case{"N", "ADM"}}) {
        SCOPED_TRACE(c.support);
        WriteRegistrarIni("N", std::string("[General]\nHOLItemSupport=") + c.support + "\n");
        SentRequests().clear();
        ASSERT_TRUE(StartFrame());
        ASSERT_EQ(CountSent("C0101"), 1);
        for (const SentRequest &sent : SentRequests())
            if (sent.code == "C0101") {
                EXPECT_EQ(sent.relationType, c.type);
            }
        EXPECT_EQ(frame->Settings().currentLibrary, "L-BIB");
        frame.reset();
    }
}

TEST_F(RegistrarFrame, AFailedLoginEndsWithoutAWindow) {
    frame = std::make_unique<RegistrarMainFrame>();
    app->SetMainWindow(frame.get());
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDCANCEL); });
    driver->ExpectBox("not logged in", IDNO);
    EXPECT_FALSE(frame->CreateFrame({0, 0, 1200, 800}));
    EXPECT_FALSE(frame->Exists());
    EXPECT_EQ(CountSent("C0101"), 0);
}

// [Main] DataBaseAutoSelect "N": the frame comes up without a library, the administrative
// libraries and the services off, until a library is chosen from the library menu.
TEST_F(RegistrarFrame, DataBaseAutoSelectNStartsUnconnected) {
    WriteCommonSetting("Main", "DataBaseAutoSelect", "N");
    ASSERT_TRUE(StartFrame());
    EXPECT_EQ(CountSent("C0101"), 0);
    EXPECT_FALSE(frame->Settings().HasCurrentLibrary());
    EXPECT_TRUE(frame->Settings().IsDummyCurrent());
    EXPECT_FALSE(frame->OnUpdateFrameCommand(RegistrarMainFrame::kCmdAdmFirst));
    EXPECT_FALSE(frame->OnUpdateFrameCommand(kCmdServiceFirst));
    EXPECT_TRUE(frame->AdmLibraryMenu().items.empty());
    app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>("L-BIB"));
    EXPECT_EQ(CountSent("C0101"), 1);
    EXPECT_EQ(frame->Settings().currentLibrary, "L-BIB");
    EXPECT_TRUE(frame->OnUpdateFrameCommand(kCmdServiceFirst));
}

// Off line (no OffLine key: the default "Y"; or "Y" itself): no request, "??" and "?" for the
// server's version, the tables loaded from the library folder, the status line says so. "N"
// and the other values connect on line.
TEST_F(RegistrarFrame, OffLineConnectsWithoutARequest) {
    struct Case {
        const char *value;
        bool offline;
    };
    for (const Case &c : {Case{nullptr, true}, Case{"Y", true}, Case{"y", true}, Case{"YN", true},
                          Case{"N", false}}) {
        SCOPED_TRACE(c.value ? c.value : "no key");
        WriteRegistrarIni(c.value);
        SentRequests().clear();
        ASSERT_TRUE(StartFrame());
        RegistrarSettings &s = frame->Settings();
        EXPECT_EQ(s.offline, c.offline);
        EXPECT_EQ(CountSent("C0101"), c.offline ? 0 : 1);
        EXPECT_EQ(s.currentLibrary, "L-BIB");
        EXPECT_EQ(s.Current().Code(), "L-BIB");
        EXPECT_EQ(s.TagInfo("245  ", "L-BIB").description, "Title statement");
        if (c.offline) {
            EXPECT_EQ(frame->ServerVersion(), "??");
            EXPECT_EQ(frame->ServerBuild(), "?");
            EXPECT_EQ(frame->StatusBar()->MessageText(), "Off line: Registrar sends no requests");
            EXPECT_TRUE(s.libraryCodes.empty());
        } else {
            EXPECT_EQ(frame->ServerVersion(), "  5.00");
            EXPECT_NE(frame->StatusBar()->MessageText(), "Off line: Registrar sends no requests");
        }
        frame.reset();
    }
}

// The remembered administrative library of ZadIvi [ADMLibrary]: kept when the reply lists it,
// else the first listed one, written back; a library whose reply lists none gets an empty,
// grayed menu and keeps what was remembered for it.
TEST_F(RegistrarFrame, TheAdministrativeLibraryChoice) {
    struct Case {
        std::string zadivi, library, adm, written;
        size_t menuItems;
    };
    const Case cases[] = {
        {"[ADMLibrary]\nL-BIB=L-BIB\n", "L-BIB", "L-BIB", "L-BIB=L-BIB", 1},
        {"[ADMLibrary]\nL-BIB=L-XYZ\n", "L-BIB", "L-BIB", "L-BIB=L-BIB", 1},
        {"[ADMLibrary]\nL-BIB=L-BI\n", "L-BIB", "L-BIB", "L-BIB=L-BIB", 1},
        {"", "L-BIB", "L-BIB", "L-BIB=L-BIB", 1},
        {"[ADMLibrary]\nL-PAT=L-BIB\n", "L-PAT", "", "L-PAT=L-BIB", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zadivi + " " + c.library);
        WriteRegistrarZadIvi(c.zadivi);
        WriteCommonSetting("Main", "DataBaseAutoSelect", "N");
        ASSERT_TRUE(StartFrame());
        EXPECT_EQ(frame->OnLibrarySelect(c.library), 1);
        EXPECT_EQ(frame->Settings().admLibrary, c.adm);
        EXPECT_NE(ReadRegistrarZadIvi().find(c.written), std::string::npos) << ReadRegistrarZadIvi();
        EXPECT_EQ(frame->AdmLibraryMenu().items.size(), c.menuItems);
        EXPECT_EQ(frame->OnUpdateFrameCommand(RegistrarMainFrame::kCmdAdmFirst), c.menuItems > 0);
        // The shown menu's popup of administrative libraries is grayed without libraries.
        bool grayed = false;
        for (const UiMenu::Item &top : frame->ShownMenu().items)
            if (top.popup)
                for (const UiMenu::Item &item : top.popup->items)
                    if (item.popup && item.popup->items.size() == c.menuItems &&
                        (c.menuItems == 0 || item.popup->items[0].id == RegistrarMainFrame::kCmdAdmFirst))
                        grayed = grayed || (item.flags & MF_GRAYED) != 0;
        EXPECT_EQ(grayed, c.menuItems == 0);
        frame.reset();
    }
}

// Commands 33300 + i lie in the frame's service range: they choose an administrative library
// and never run a service, also when the list is empty.
TEST_F(RegistrarFrame, AdministrativeLibraryItemsNeverRunAService) {
    ASSERT_TRUE(StartFrame());
    CurrentItem &item = frame->Item();
    ASSERT_EQ(item.Find("L-BIB", 0, 0, "30001000000002"), 0);
    WriteRegistrarZadIvi("");
    Send(RegistrarMainFrame::kCmdAdmFirst);
    EXPECT_EQ(frame->Settings().admLibrary, "L-BIB");
    EXPECT_NE(ReadRegistrarZadIvi().find("L-BIB=L-BIB"), std::string::npos);
    EXPECT_FALSE(item.HasItem()) << "the item page starts afresh";
    EXPECT_EQ(frame->ServiceDialog(), nullptr);
    EXPECT_EQ(CountSent("C0171"), 0);
    // Below 33300 the services popup's command asks Server for its service.
    Send(kCmdServiceFirst);
    EXPECT_EQ(CountSent("C0171"), 1);
    EXPECT_NE(frame->ServiceDialog(), nullptr);
    frame->CloseServiceDialog();
    SentRequests().clear();
    Send(RegistrarMainFrame::kCmdAdmFirst + 1);  // not listed
    EXPECT_EQ(frame->Settings().admLibrary, "L-BIB");
    ASSERT_EQ(frame->OnLibrarySelect("L-PAT"), 1);
    Send(RegistrarMainFrame::kCmdAdmFirst);
    EXPECT_EQ(frame->Settings().admLibrary, "");
    EXPECT_EQ(frame->ServiceDialog(), nullptr);
    EXPECT_EQ(CountSent("C0171"), 0);
}

// A remembered page outside 0-2 starts on the record page.
TEST_F(RegistrarFrame, TheRememberedPageIsOneOfTheThree) {
    struct Case {
        const char *remembered;
        int page;
    };
    for (const Case &c : {Case{"3", 1}, Case{"-1", 1}, Case{"12", 1}, Case{"x", 1}, Case{"0", 0}, Case{"2", 2}}) {
        SCOPED_TRACE(c.remembered);
        WriteRegistrarZadIvi(std::string("[MainTab]\nSelected=") + c.remembered + "\n");
        ASSERT_TRUE(StartFrame());
        EXPECT_EQ(frame->CurrentPage(), c.page);
        frame.reset();
    }
}

// The search and item pages give the main tab view the whole left column and disable the
// navigation tree; the record page restores the column only while a record is selected.
TEST_F(RegistrarFrame, PagesLayOutTheLeftColumn) {
    WriteRegistrarZadIvi("[MainTab]\nSelected=1\n");
    ASSERT_TRUE(StartFrame());
    OpenRecordTree &records = *frame->Records();
    EXPECT_EQ(records.GetSelectedData(), OpenRecordTree::kNavigate) << "the first node selected";
    EXPECT_TRUE(frame->Collapsed()) << "no record selected";
    EXPECT_FALSE(frame->NavigationTree().Enabled());
    int collapsed = frame->LeftColumn().RowHeight(0);

    Send(RegistrarMainFrame::kCmdSwitchItems);
    EXPECT_EQ(frame->CurrentPage(), 2);
    EXPECT_EQ(frame->Items()->GetSelectedData(), ItemPaneStack::kItemsList) << "the first node";
    EXPECT_TRUE(frame->Collapsed());

    // A record open and selected: the record page restores the column's rows.
    frame->OpenRecord(RegistrarMainFrame::kOpenKindNumber, "", "L-BIB", 1, 0);
    ASSERT_EQ(records.ListedRecords().size(), 1u) << LastRequestResult.error_text;
    const std::string title = records.ListedRecords()[0]->titleText;
    ASSERT_FALSE(title.empty());
    Send(RegistrarMainFrame::kCmdSwitchItems);
    Send(RegistrarMainFrame::kCmdSwitchRecord);
    EXPECT_EQ(frame->CurrentPage(), 1);
    EXPECT_EQ(frame->IsEditorContext(), 1);
    EXPECT_FALSE(frame->Collapsed());
    EXPECT_TRUE(frame->NavigationTree().Enabled());
    EXPECT_LT(frame->LeftColumn().RowHeight(0), collapsed);
    EXPECT_EQ(frame->BarTexts()[1], title);
    int restored = frame->LeftColumn().RowHeight(0);

    Send(RegistrarMainFrame::kCmdSwitchSearch);
    EXPECT_EQ(frame->CurrentPage(), 0);
    EXPECT_EQ(frame->IsEditorContext(), 0);
    EXPECT_TRUE(frame->Collapsed());
    EXPECT_FALSE(frame->NavigationTree().Enabled());
    EXPECT_EQ(frame->BarTexts(), std::vector<std::string>(4));
    Send(RegistrarMainFrame::kCmdSwitchRecord);
    EXPECT_FALSE(frame->Collapsed());
    EXPECT_EQ(frame->LeftColumn().RowHeight(0), restored) << "the height from before";

    // A top node selected again: collapsed on the record page too.
    records.SelectCommand(OpenRecordTree::kTriggers);
    Send(RegistrarMainFrame::kCmdSwitchItems);
    Send(RegistrarMainFrame::kCmdSwitchRecord);
    EXPECT_EQ(frame->IsEditorContext(), 0);
    EXPECT_TRUE(frame->Collapsed());
}

// The language applied anew (1125) reloads every library's tables, connects again and
// rebuilds the menu of administrative libraries.
TEST_F(RegistrarFrame, TheLanguageAppliedAnewConnectsAgain) {
    ASSERT_TRUE(StartFrame());
    size_t before = CountSent("C0101");
    app->Send(frame.get(), kMsgLanguageSelected, 0, 'L');
    EXPECT_EQ(size_t(CountSent("C0101")), before + 1);
    RegistrarSettings &s = frame->Settings();
    EXPECT_EQ(s.LoadedCount(), 2u) << "both libraries of library.ini";
    EXPECT_GE(s.FindLibrary("L-PAT"), 0);
    EXPECT_EQ(s.Current().Code(), "L-BIB");
    EXPECT_EQ(s.TagInfo("650  ", "L-BIB").description, "Subject added entry, topical term");
    EXPECT_EQ(frame->AdmLibraryMenu().items.size(), 1u);
    EXPECT_FALSE(s.busy);
}

// The framework's windows the program wired: the print history, the item page's ItemInfo over
// the item looked at, and the printouts of the completed volumes, the item labels and the order
// index.
TEST_F(RegistrarFrame, TheWiredFrameworkWindowsOpen) {
    // The administrator: the cataloguer may not ask for the acquisitions' printouts.
    ASSERT_TRUE(StartFrame("SYS", "DEMO-ADMIN"));
    auto title_of_modal = [this] {
        UiWindow *w = app->Focus();
        while (w && !dynamic_cast<UiDialog *>(w)) w = w->Parent();
        return w ? w->Text() : std::string();
    };
    std::string history;
    driver->OnNextModal([&](UiTestDriver &d) {
        history = title_of_modal();
        d.Press(IDCANCEL);
    });
    Send(kCmdPrintHistory);
    EXPECT_EQ(history, "Print history L-BIB");

    // The item page shows the item looked at through Server's item information.
    ASSERT_EQ(frame->Item().Find("L-BIB", 0, 0, "30001000000002"), 0);
    SentRequests().clear();
    frame->SelectMainTabPage(2, ItemPaneStack::kItem);
    EXPECT_EQ(CountSent("C0152"), 1);
    ASSERT_NE(frame->ItemPanes().Info(), nullptr);
    EXPECT_EQ(frame->ItemPanes().Info()->EnabledState(), 1);
    EXPECT_FALSE(frame->Item().ItemText().empty());
    EXPECT_EQ(frame->BarTexts()[3], frame->Item().ItemText());
    // The item page emptied: no request, the view disabled.
    frame->ResetItemPage();
    EXPECT_FALSE(frame->Item().HasItem());
    SentRequests().clear();
    frame->SelectMainTabPage(2, ItemPaneStack::kItem);
    EXPECT_EQ(CountSent("C0152"), 0);
    EXPECT_EQ(frame->ItemPanes().Info()->EnabledState(), 0);

    // The completed volumes, the item labels and the order index print through the frame's
    // print utility: each asks Server for its printout.
    SentRequests().clear();
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDOK); });
    EXPECT_EQ(RunCompletedVolDialog(frame.get(), "L-BIB", 27), IDOK);
    EXPECT_EQ(CountSent("C0108"), 1);
    driver->OnNextModal([](UiTestDriver &d) {
        d.TypeInto(ItemLabelPrint::kBarcode, "30001000000002");
        d.Press(ItemLabelPrint::kAdd);
        d.Press(IDOK);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(RunItemLabelDialog(frame.get(), "L-BIB", 0), IDCANCEL);
    EXPECT_EQ(CountSent("C0136"), 1);
    IndexList orders;
    ASSERT_TRUE(orders.CreateForm(frame.get(), {0, 0, 800, 500}));
    orders.SetLibrary("L-BIB");
    orders.Refresh();
    driver->ActIn(orders);
    driver->ClickListLine(IndexList::kList, 0);
    driver->Press(IndexList::kPrint);
    EXPECT_EQ(CountSent("C0508"), 1);
    orders.Destroy();
}

}  // namespace

namespace {

// EMAIL_SETTINGS opens the mail options on the frame's print utility; OK writes [Mail].
TEST_F(RegistrarFrame, EmailSettingsOpenTheMailOptions) {
    ASSERT_TRUE(StartFrame());
    int template_id = 0;
    driver->OnNextModal([&](UiTestDriver &d) {
        UiWindow *w = app->Focus();
        while (w && !dynamic_cast<UiDialog *>(w)) w = w->Parent();
        if (auto *dialog = dynamic_cast<UiDialog *>(w)) template_id = dialog->TemplateId();
        d.TypeInto(MailOptionsDlg::kServer, "mail.library.test");
        d.Press(IDOK);
    });
    Send(registrar_cmd::kEmailSettings);
    EXPECT_EQ(template_id, MailOptionsDlg::kTemplate);
    char value[128] = "";
    ReadCommonSetting("Mail", "MailServer", "", value, sizeof value, 1, false);
    EXPECT_STREQ(value, "mail.library.test");
    ASSERT_NE(RegistrarPrintUtility(), nullptr);
    EXPECT_EQ(RegistrarPrintUtility()->MailServer(), "mail.library.test");
}

} // namespace

// The print templates come once per connection: the frame's own refresh after the tables, not a
// second list with the pack files.
TEST_F(RegistrarFrame, EachConnectionFetchesThePrintTemplatesOnce) {
    ASSERT_TRUE(StartFrame());
    EXPECT_EQ(CountSent("C0201"), 1);
    EXPECT_EQ(CountSent("C0180"), 1);
    frame->OnSelectLibrary("L-BIB");
    EXPECT_EQ(CountSent("C0201"), 2);
    EXPECT_EQ(CountSent("C0180"), 2);
    app->Send(frame.get(), kMsgLanguageSelected, 0, 'L');
    EXPECT_EQ(CountSent("C0180"), 3) << "the language applied anew";
}
