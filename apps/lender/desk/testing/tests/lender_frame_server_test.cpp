// Lender's main frame headless against the real Server on the demo runtime, logged in as the
// desk user DESK through the login dialog: the start-up, the routing of entered patrons and
// items, the item look-up, the menu's enabling rules, the siblings' open requests and the
// temporary login.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "apps/lender/desk/lender_app.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/lender_settings.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "apps/lender/desk/tmp_password.h"
#include "client/controls/buttons.h"
#include "client/controls/edit.h"
#include "client/controls/list_box.h"
#include "client/controls/list_caption.h"
#include "client/dialogs/header_config.h"
#include "client/controls/expand_edit.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/frame_services.h"
#include "client/frame/login.h"
#include "client/requests/circulation/patron_requests.h"
#include "client/requests/request_base.h"
#include "client/search/search_panes.h"
#include "client/shared/item_view_requests.h"
#include "client/shared/item_views.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture server;
const char *const kPatron = "20001000000001";
const char *const kItem = "30001000000001";
const char *const kDesk = "L-PAT";
constexpr int kVkF12 = 0x7B;  // the key code of F12

class LenderFrame : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("frame");
        ASSERT_TRUE(server.Make("kv_lender_frame_", true));
        ASSERT_TRUE(server.Start(LenderServerSetup(server), 3)) << server.Errors();
        // Circulation runs in the demo's patron library, served by the same Server.
        AddLibraryLine("Demo patrons", kDesk, server.Address());
        InstallLenderClientFiles();
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemoveLenderClientFiles();
    }

protected:
    bool Start() { return StartFrame(); }
    // Started, then the patron library chosen as the library menu chooses it.
    bool StartAtDesk() {
        if (!Start()) return false;
        app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        return frame->Context().library == kDesk;
    }
    void Type(LenderFieldBar &bar, const std::string &text) { bar.Edit()->SetText(text); }
    int Sibling(int command, const std::string &text) {
        return int(app->Send(frame.get(), LenderMainFrame::kMsgSiblingRequest, command,
                             reinterpret_cast<int64_t>(text.c_str())));
    }
};

// The start-up: logged in as DESK, the demo library selected by C0101, the five pages with
// their captions, the bars in the rebar and the search page on the frame's search panes.
TEST_F(LenderFrame, StartsAsTheDeskWithTheDemoLibraryAndFivePages) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(CurrentLogin().userName, "DESK");
    LenderContext &c = frame->Context();
    EXPECT_EQ(c.library, "L-BIB");
    EXPECT_TRUE(c.connected);
    EXPECT_EQ(frame->CurrentLibrary(), "L-BIB");
    EXPECT_TRUE(frame->StatusBar()->Connected());
    EXPECT_EQ(CurrentLenderContext(), &c);
    AMainTabCtrl &strip = *frame->MainTabView().Strip();
    ASSERT_EQ(strip.TabCount(), 5);
    const char *captions[] = {"Loan", "Return", "Patron", "Item", "Search"};
    for (int page = 0; page < 5; ++page) {
        EXPECT_EQ(strip.ToolTip(page), captions[page]) << page;
        ASSERT_NE(frame->Tree(page), nullptr);
        EXPECT_EQ(strip.GetPageWindow(page), frame->Tree(page)) << page;
    }
    EXPECT_EQ(frame->Tree(4)->Id(), LenderMainFrame::kSearchTreeId);
    EXPECT_EQ(frame->Tree(0)->Id(), LenderMainFrame::kLoanTreeId);
    // The rebar: the patron bar with its commands beside it, the item bar below.
    ASSERT_EQ(frame->ReBar()->Bands().size(), 4u);
    EXPECT_EQ(frame->ReBar()->Bands()[0].toolbar, &frame->UserBar());
    EXPECT_EQ(frame->ReBar()->Bands()[2].toolbar, &frame->ItemBar());
    EXPECT_NE(frame->UserBar().Edit(), nullptr);
    EXPECT_NE(frame->ItemBar().InfoField(), nullptr);
    // The menu is Lender's menu 100, not the common folder's of the same id.
    ASSERT_GE(frame->Menu().items.size(), 8u);
    EXPECT_EQ(frame->Menu().items[2].text, "&Patron");
    // The search page shows the frame's search panes.
    SearchPanes *panes = SearchPanesOf(frame.get());
    ASSERT_NE(panes, nullptr);
    EXPECT_EQ(static_cast<SearchTree *>(frame->Tree(4))->Panes(), panes);
    // The server's version as C0101 told it.
    EXPECT_FALSE(frame->ServerVersion().empty());
}

TEST_F(LenderFrame, AFailedLoginEndsWithoutAWindow) {
    frame = std::make_unique<LenderMainFrame>();
    app->SetMainWindow(frame.get());
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDCANCEL); });
    driver->ExpectBox("not logged in", IDNO);
    EXPECT_FALSE(frame->CreateFrame({0, 0, 1200, 800}));
    EXPECT_FALSE(frame->Exists());
    EXPECT_FALSE(frame->Context().connected);
}

// Entry routing as a new user meets it: a patron on the loan page, an unknown one, an item
// scanned while the patron bar holds another id, and blanks collapsed before they are sent.
TEST_F(LenderFrame, EnteredPatronsAndItemsGoToThePageThatShows) {
    ASSERT_TRUE(StartAtDesk());
    LenderContext &c = frame->Context();
    ASSERT_EQ(frame->CurrentPage(), LenderMainFrame::kLoanPage);
    Type(frame->UserBar(), kPatron);
    Send(LenderMainFrame::kCmdPatronGo);
    ASSERT_TRUE(c.IsPatronLoaded());
    EXPECT_EQ(c.patronBarcode, kPatron);
    EXPECT_FALSE(c.patronBarText.empty());
    EXPECT_EQ(frame->UserBar().InfoField()->InfoText(), c.patronBarText);
    EXPECT_EQ(app->Focus(), frame->ItemBar().Edit());

    // An unknown id: the error is shown, the edit emptied and focused, the patron cleared.
    driver->ExpectBox("", IDOK);
    Type(frame->UserBar(), "29999999999999");
    Send(LenderMainFrame::kCmdPatronGo);
    EXPECT_FALSE(c.IsPatronLoaded());
    EXPECT_EQ(frame->UserBar().Edit()->Text(), "");
    EXPECT_EQ(app->Focus(), frame->UserBar().Edit());

    // An item while the bar holds a patron not loaded: the patron first, then the item.
    Type(frame->UserBar(), std::string("  ") + kPatron);
    Type(frame->ItemBar(), kItem);
    Send(LenderMainFrame::kCmdItemGo);
    EXPECT_EQ(c.patronKey, kPatron);  // leading blanks dropped
    EXPECT_TRUE(c.IsPatronLoaded());
    EXPECT_EQ(c.itemBarcode, kItem);
    EXPECT_TRUE(c.IsItemLoaded());
    // The loan desk lent it: the ItemBar is empty for the next barcode.
    EXPECT_EQ(frame->ItemBar().Edit()->Text(), "");
    EXPECT_EQ(frame->ItemBar().InfoField()->InfoText(), "");

    // An empty patron bar on the loan page: no patron, so no item look-up either.
    c.ClearItem();
    Type(frame->UserBar(), "   ");
    Type(frame->ItemBar(), kItem);
    Send(LenderMainFrame::kCmdItemGo);
    EXPECT_FALSE(c.IsPatronLoaded());
    EXPECT_FALSE(c.IsItemLoaded());

    // Inner runs of blanks travel as one blank: the patron page loads what was sent.
    frame->SelectMainTabPage(LenderMainFrame::kPatronPage, 0);
    driver->ExpectBox("", IDOK);
    Type(frame->UserBar(), "  2000   1000000001");
    Send(LenderMainFrame::kCmdPatronGo);
    EXPECT_FALSE(c.IsPatronLoaded());
    EXPECT_EQ(LastRequestText().substr(0, 5), "C0463");
}

// The item look-up: by barcode, by call number when the library parameter allows it, the text
// cut to 30 characters for the barcode and whole for the call number, and the patron id form.
TEST_F(LenderFrame, TheItemLookUpTriesTheBarcodeThenTheCallNumber) {
    ASSERT_TRUE(StartAtDesk());
    LenderContext &c = frame->Context();
    ASSERT_EQ(c.FindItem(frame.get(), kDesk, kItem), 0);
    EXPECT_EQ(c.itemKey, kItem);
    EXPECT_EQ(c.docNumber, 1);
    int32_t first_sequence = c.itemSequence;
    // Server's parameter answers Y: a call number finds the item, the key keeps the text.
    ASSERT_EQ(c.FindItem(frame.get(), kDesk, "001.6 MAR"), 0);
    EXPECT_EQ(c.itemKey, "001.6 MAR");
    EXPECT_EQ(c.docNumber, 3);
    // 31 characters: the barcode look-up gets 30 of them, the call number all; neither finds
    // it, and the item part stays as it was.
    std::string long_text = std::string(kItem) + std::string(17, '9');
    ASSERT_EQ(long_text.size(), 31u);
    driver->ExpectBox("", IDOK);
    EXPECT_NE(c.FindItem(frame.get(), kDesk, long_text), 0);
    EXPECT_EQ(c.docNumber, 3);
    // By record key: the barcode becomes key and barcode.
    ASSERT_EQ(c.LoadItem(frame.get(), kDesk, 1, first_sequence), 0);
    EXPECT_EQ(c.itemKey, kItem);
    EXPECT_EQ(c.itemBarcode, kItem);
    c.ClearItem();
    EXPECT_FALSE(c.IsItemLoaded());
    EXPECT_EQ(c.loanLetter, ' ');

    struct Case {
        const char *number, *id;
    } const cases[] = {{"42", "00000000042!"}, {"1", "00000000001!"}, {" 7", "00000000007!"}, {"x", ""}};
    for (const Case &k : cases) EXPECT_EQ(LenderContext::PatronIdOf(k.number), k.id) << k.number;
    ASSERT_EQ(c.LoadPatronById(frame.get(), kDesk, "1"), 0);
    EXPECT_EQ(c.patronKey, "00000000001!");
    EXPECT_EQ(c.patronBarcode, kPatron);
}

// The menu's enabling rules by connection, library, page, patron and tree node; a disconnect
// turns the connected commands off.
TEST_F(LenderFrame, MenuCommandsAreEnabledByTheirRules) {
    ASSERT_TRUE(StartAtDesk());
    LenderContext &c = frame->Context();
    using F = LenderMainFrame;
    struct Case {
        int page;
        bool patron;
        int command;
        bool enabled;
    } const cases[] = {
        {F::kLoanPage, false, F::kCmdNewUser, true},          {F::kLoanPage, false, F::kCmdTriggers, true},
        {F::kLoanPage, false, F::kCmdEndSession, true},       {F::kLoanPage, true, F::kCmdDuplicateUser, false},
        {F::kPatronPage, false, F::kCmdDuplicateUser, false}, {F::kPatronPage, true, F::kCmdDuplicateUser, true},
        {F::kPatronPage, true, F::kCmdDeleteUser, true},      {F::kLoanPage, true, F::kCmdUserPayTotal, true},
        {F::kItemPage, true, F::kCmdUserPayTotal, false},     {F::kReturnPage, true, F::kCmdUserPayTotal, false},
        {F::kLoanPage, true, F::kCmdFindPatron, true},        {F::kReturnPage, true, F::kCmdFindPatron, false},
        {F::kReturnPage, false, F::kCmdLocationList, true},   {F::kPatronPage, false, F::kCmdLocationList, false},
        {F::kLoanPage, true, F::kCmdUserPayList, false},  // the loan tree's History
    };
    for (const Case &k : cases) {
        // The loan tree's node 0 leads to Session (1); History (2) is another node.
        frame->SelectMainTabPage(k.page, k.page == F::kLoanPage ? 2 : 0);
        c.ClearPatron();
        if (k.patron) c.patronId = "00000000001!";
        EXPECT_EQ(frame->IsLenderCommandEnabled(k.command), k.enabled) << k.page << " " << k.command;
    }
    frame->SelectMainTabPage(F::kLoanPage, 1);
    c.patronId = "00000000001!";
    EXPECT_TRUE(frame->IsLenderCommandEnabled(F::kCmdUserPayList));
    // The go buttons want a library and a text.
    Type(frame->UserBar(), "");
    EXPECT_FALSE(frame->IsLenderCommandEnabled(F::kCmdPatronGo));
    Type(frame->UserBar(), kPatron);
    EXPECT_TRUE(frame->IsLenderCommandEnabled(F::kCmdPatronGo));

    // The disconnect: no library, nothing connected, the status bar not connected.
    app->Send(frame.get(), kMsgDisconnect);
    EXPECT_FALSE(c.connected);
    EXPECT_FALSE(c.IsPatronLoaded());
    EXPECT_EQ(frame->CurrentLibrary(), "");
    for (int command : {F::kCmdNewUser, F::kCmdTriggers, F::kCmdFastLender, F::kCmdEndSession, F::kCmdPatronGo})
        EXPECT_FALSE(frame->IsLenderCommandEnabled(command)) << command;
    EXPECT_TRUE(frame->IsLenderCommandEnabled(F::kCmdOfflineLender));
    // The menu shown grays them.
    bool grayed = false;
    std::function<void(const UiMenu &)> walk = [&](const UiMenu &menu) {
        for (const auto &item : menu.items) {
            if (item.popup) walk(*item.popup);
            if (item.id == F::kCmdNewUser) grayed = (item.flags & MF_GRAYED) != 0;
        }
    };
    walk(frame->ShownMenu());
    EXPECT_TRUE(grayed);
}

// The command bars' buttons are greyed as their commands are, page by page and after the
// disconnect.
TEST_F(LenderFrame, CommandBarButtonsAreGreyedAsTheirCommands) {
    ASSERT_TRUE(StartAtDesk());
    using F = LenderMainFrame;
    auto button = [&](AToolBar *bar, int command) -> UiWindow * {
        if (!bar) return nullptr;
        for (size_t i = 0; i < bar->Buttons().size(); ++i)
            if (bar->Buttons()[i].command == command) return bar->ButtonWindow(int(i));
        return nullptr;
    };
    UiWindow *find = button(frame->UserBarCommands(), F::kCmdFindPatron);
    UiWindow *locations = button(frame->ItemBarCommands(), F::kCmdLocationList);
    ASSERT_NE(find, nullptr);
    ASSERT_NE(locations, nullptr);
    struct Case {
        int page;
        bool find, locations;
    } const cases[] = {
        {F::kLoanPage, true, true},
        {F::kReturnPage, false, true},
        {F::kPatronPage, true, false},
        {F::kItemPage, false, true},
        {F::kSearchPage, false, false},
    };
    for (const Case &k : cases) {
        frame->SelectMainTabPage(k.page, 0);
        EXPECT_EQ(find->Enabled(), k.find) << "page " << k.page;
        EXPECT_EQ(locations->Enabled(), k.locations) << "page " << k.page;
    }
    frame->SelectMainTabPage(F::kLoanPage, 1);
    EXPECT_TRUE(find->Enabled());
    // A greyed button's click does nothing; without a library both are greyed.
    app->Send(frame.get(), kMsgDisconnect);
    EXPECT_FALSE(find->Enabled());
    EXPECT_FALSE(locations->Enabled());
}

// The siblings' open requests: answered at once, the opening posted.
TEST_F(LenderFrame, SiblingRequestsAreAnsweredAtOnceAndOpenedAfterwards) {
    ASSERT_TRUE(StartAtDesk());
    LenderContext &c = frame->Context();
    c.linked = {"L-OTH"};
    struct Case {
        int command;
        std::string text;
        int answer;
    } const cases[] = {
        {')', "L-XYZ,000000001,000001", -5},
        {'*', "L-XYZ,000000001", -5},
        {'+', "L-XYZ,1!", -5},
        {'?', "L-PAT,000000001", -3},
        {')', std::string(1500, 'A'), -3},
    };
    for (const Case &k : cases) EXPECT_EQ(Sibling(k.command, k.text), k.answer) << char(k.command);
    app->RunUntilIdle();
    EXPECT_FALSE(c.IsItemLoaded());

    // A patron of the current library: 0 at once, then the patron page shows him.
    EXPECT_EQ(Sibling('+', std::string(kDesk) + "," + kPatron), 0);
    EXPECT_FALSE(c.IsPatronLoaded());  // nothing opened before the sender's call returned
    app->RunUntilIdle();
    EXPECT_EQ(frame->CurrentPage(), LenderMainFrame::kPatronPage);
    EXPECT_EQ(c.patronBarcode, kPatron);
    EXPECT_EQ(app->Focus(), frame->ItemBar().Edit());
    // An item of the current library by its record key: the item page shows it.
    ASSERT_EQ(c.FindItem(frame.get(), kDesk, kItem), 0);
    char text[40];
    std::snprintf(text, sizeof text, "L-PAT,%09d,%06d", int(c.docNumber), int(c.itemSequence));
    c.ClearItem();
    EXPECT_EQ(Sibling(')', text), 0);
    app->RunUntilIdle();
    EXPECT_EQ(frame->CurrentPage(), LenderMainFrame::kItemPage);
    EXPECT_EQ(c.itemBarcode, kItem);
    EXPECT_EQ(frame->ItemBar().Edit()->Text(), kItem);
}

// A record the search views open: one of the current library becomes the current item on the
// item page; one of a library not linked to it is refused with a message.
TEST_F(LenderFrame, SearchViewsOpenARecordAsTheCurrentItem) {
    ASSERT_TRUE(StartAtDesk());
    LenderContext &c = frame->Context();
    std::string where = std::string(kDesk) + "BIB01";
    frame->OpenSearchRecord(where.data(), "1", 1);  // another mode: nothing
    EXPECT_FALSE(c.IsItemLoaded());
    frame->OpenSearchRecord(where.data(), "1", 0);
    EXPECT_EQ(frame->CurrentPage(), LenderMainFrame::kItemPage);
    EXPECT_TRUE(c.IsItemLoaded());
    EXPECT_EQ(c.docNumber, 1);
    EXPECT_EQ(frame->ItemBar().Edit()->Text(), c.itemBarcode);

    c.ClearItem();
    driver->ExpectBox("not linked", IDOK);
    std::string other = "L-XYZBIB01";
    frame->OpenSearchRecord(other.data(), "1", 0);
    EXPECT_FALSE(c.IsItemLoaded());
}

// F12 on the loan page with a patron and the patron node shows the patron's cash; elsewhere
// the key does nothing.
TEST_F(LenderFrame, F12ShowsThePatronsCashFromTheLoanPage) {
    ASSERT_TRUE(StartAtDesk());
    LenderContext &c = frame->Context();
    ASSERT_EQ(c.LoadPatron(frame.get(), kDesk, kPatron), 0);
    frame->SelectMainTabPage(LenderMainFrame::kItemPage, 0);
    app->SetFocus(frame->UserBar().Edit());  // the key as typed in the patron bar
    driver->PressKey(kVkF12);
    EXPECT_EQ(frame->CurrentPage(), LenderMainFrame::kItemPage);
    frame->SelectMainTabPage(LenderMainFrame::kLoanPage, 1);
    driver->PressKey(kVkF12);
    EXPECT_EQ(frame->CurrentPage(), LenderMainFrame::kPatronPage);
    EXPECT_EQ(frame->SelectedNode(LenderMainFrame::kPatronPage), 1);
}

// The temporary login: OK only with both texts (blanks do not count), the texts cut of their
// trailing blanks; Cancel writes nothing.
TEST_F(LenderFrame, TheTemporaryLoginWantsBothTexts) {
    std::string user = "keep", password = "keep";
    TmpPasswordControl dialog(nullptr, &user, &password);
    int answer = driver->RunModal(dialog, nullptr, [](UiTestDriver &d) {
        d.TypeInto(TmpPasswordControl::kUser, "   ");
        d.TypeInto(TmpPasswordControl::kPassword, "SECRET");
        EXPECT_FALSE(d.Enabled(IDOK));
        EXPECT_FALSE(d.Enabled(TmpPasswordControl::kSave));
        d.TypeInto(TmpPasswordControl::kUser, "REMOTE  ");
        EXPECT_TRUE(d.Enabled(IDOK));
        d.Press(IDOK);
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(user, "   REMOTE");  // only trailing blanks are cut
    EXPECT_EQ(password, "SECRET");

    std::string u2 = "keep", p2 = "keep";
    TmpPasswordControl cancelled(nullptr, &u2, &p2);
    EXPECT_EQ(driver->RunModal(cancelled, nullptr, [](UiTestDriver &d) {
        d.TypeInto(TmpPasswordControl::kUser, "X");
        d.Press(IDCANCEL);
    }), IDCANCEL);
    EXPECT_EQ(u2, "keep");
    EXPECT_EQ(p2, "keep");
}

// The windows the framework leaves to the program to wire, opened from Lender's frame: the
// print history, the job manager, the services history and the demo's service are the real
// windows (the frame records no request for a missing one), and the pane layout command
// enlarges the active view pane.
TEST_F(LenderFrame, TheWiredFrameworkWindowsOpen) {
    ASSERT_TRUE(Start());
    FrameDialogRequests().clear();
    auto title_of_modal = [this] {
        UiWindow *w = app->Focus();
        while (w && !dynamic_cast<UiDialog *>(w)) w = w->Parent();
        return w ? w->Text() : std::string();
    };
    // The services history opens once its file is there.
    frame->ResetServicesHistory("L-BIB", true);
    struct Case {
        int command;
        const char *title;
    } const modal[] = {
        {kCmdPrintHistory, "Print history L-BIB"},
        {kCmdJobManager, ""},       // the job list is fetched first, under the file transfer's window
        {kCmdServicesHistory, ""},  // its own caption; any window will do
    };
    for (const Case &k : modal) {
        ASSERT_TRUE(frame->IsCommandEnabled(k.command)) << k.command;
        std::string title;
        bool opened = false;
        driver->OnNextModal([&](UiTestDriver &d) {
            opened = true;
            title = title_of_modal();
            d.Press(IDCANCEL);
        });
        Send(k.command);
        EXPECT_TRUE(opened) << k.command;
        if (*k.title) {
            EXPECT_EQ(title.rfind(k.title, 0), 0u) << k.command << " " << title;
        }
    }
    // The demo's service p_export, the XML_SERVICES popup's item: its dialog stays open.
    ASSERT_TRUE(frame->IsCommandEnabled(kCmdServiceFirst));
    Send(kCmdServiceFirst);
    EXPECT_NE(frame->ServiceDialog(), nullptr);
    frame->CloseServiceDialog();
    EXPECT_TRUE(FrameDialogRequests().empty()) << FrameDialogRequests().front();
    // A mail-address edit opens the wired mail dialog with its address, as its button does.
    AMailEdit mail(frame.get(), 9999, 60);
    mail.SetText("reader@example.org");
    std::string mailer;
    driver->OnNextModal([&](UiTestDriver &d) {
        mailer = title_of_modal();
        d.Press(IDCANCEL);
    });
    mail.OpenMailer();
    EXPECT_FALSE(mailer.empty());

    EXPECT_EQ(frame->PaneLayoutState(), 0);
    Send(AToolBar::kPaneSizeId);
    EXPECT_EQ(frame->PaneLayoutState(), 1);
}

// The item-list settings of ZadIvi.ini: an empty sort type counts as missing, the filter type
// 1 or 2 from the first character, all written back as the context goes.
TEST_F(LenderFrame, TheItemListSettingsAreReadAndWrittenBack) {
    struct Case {
        const char *item_sort, *filter;
        const char *want_sort;
        int want_filter;
        const char *written_filter;
    } const cases[] = {
        {"", "1", "ITEM", 2, "1"}, {"BARCODE", "0", "BARCODE", 1, "0"}, {"X", "17", "X", 2, "1"}, {"Y", "", "Y", 1, "0"},
    };
    for (const Case &k : cases) {
        WriteProgramZadIviSetting("ItemList", "ItemSortType", k.item_sort);
        WriteProgramZadIviSetting("ItemList", "LoanSortType", "");
        WriteProgramZadIviSetting("ItemList", "FilterType", k.filter);
        {
            LenderContext context;
            EXPECT_EQ(context.itemSortType, k.want_sort) << k.item_sort;
            EXPECT_EQ(context.loanSortType, "LOAN");
            EXPECT_EQ(context.filterType, k.want_filter) << k.filter;
        }
        char written[8] = {};
        ReadProgramZadIviSetting("ItemList", "FilterType", "?", written, sizeof written, 1, false);
        EXPECT_STREQ(written, k.written_filter) << k.filter;
    }
}

// Each page as it becomes current, with a patron and an item loaded or not: which bar can be
// typed into, what the bars show and where the focus goes.
TEST_F(LenderFrame, EachPageSetsTheBarsTextsAndFocus) {
    ASSERT_TRUE(StartAtDesk());
    LenderContext &c = frame->Context();
    using F = LenderMainFrame;
    enum Focus { kUserEdit, kItemEdit, kPageTree };
    struct Case {
        int page;
        bool userEnabled, itemEnabled, userShown, itemShown;
        Focus withNothing, withBoth;
    } const pages[] = {
        {F::kLoanPage, true, true, true, false, kUserEdit, kItemEdit},
        {F::kReturnPage, false, true, false, false, kItemEdit, kItemEdit},
        {F::kPatronPage, true, false, true, false, kUserEdit, kPageTree},
        {F::kItemPage, false, true, false, true, kItemEdit, kPageTree},
        {F::kSearchPage, false, false, false, false, kPageTree, kPageTree},
    };
    auto writable = [](LenderFieldBar &bar) { return (bar.Edit()->Style() & UI_READONLY) == 0; };
    for (const Case &k : pages) {
        for (int loaded = 0; loaded < 4; ++loaded) {
            bool patron = loaded & 1, item = loaded & 2;
            c.ClearPatron();
            c.ClearItem();
            // The loan page's patron pane checks its patron with Server: a real one there.
            if (patron && k.page == F::kLoanPage) ASSERT_EQ(c.LoadPatron(frame.get(), c.library, kPatron), 0);
            else if (patron) c.patronKey = kPatron, c.patronBarText = "Smith, John";
            const std::string barText = c.patronBarText;
            if (item) c.itemKey = kItem, c.itemBarText = "Title / item";
            frame->SelectMainTabPage(k.page, 0);
            const std::string at = std::to_string(k.page) + " patron " + std::to_string(patron) + " item " +
                                   std::to_string(item);
            EXPECT_EQ(writable(frame->UserBar()), k.userEnabled) << at;
            EXPECT_EQ(writable(frame->ItemBar()), k.itemEnabled) << at;
            EXPECT_EQ(frame->UserBar().InfoField()->Enabled(), k.userEnabled) << at;
            EXPECT_EQ(frame->ItemBar().InfoField()->Enabled(), k.itemEnabled) << at;
            bool userText = k.userShown && patron, itemText = k.itemShown && item;
            EXPECT_EQ(frame->UserBar().Edit()->Text(), userText ? kPatron : "") << at;
            EXPECT_EQ(frame->UserBar().InfoField()->InfoText(), userText ? barText : "") << at;
            EXPECT_EQ(frame->ItemBar().Edit()->Text(), itemText ? kItem : "") << at;
            EXPECT_EQ(frame->ItemBar().InfoField()->InfoText(), itemText ? "Title / item" : "") << at;
            // The focus: with what the page shows loaded, and with nothing loaded.
            bool shown = k.page == F::kLoanPage || k.page == F::kPatronPage ? patron
                         : k.page == F::kItemPage                          ? item
                                                                           : true;
            Focus want = shown ? k.withBoth : k.withNothing;
            UiWindow *expected = want == kUserEdit   ? frame->UserBar().Edit()
                                 : want == kItemEdit ? frame->ItemBar().Edit()
                                                     : static_cast<UiWindow *>(frame->Tree(k.page));
            EXPECT_EQ(app->Focus(), expected) << at;
        }
    }
}

// The item page's tree after a load: node 0 for a new item, the node selected for the same
// one; the item history shown after a new load is the new item's.
TEST_F(LenderFrame, ANewItemSelectsTheItemNodeAndItsHistory) {
    ASSERT_TRUE(StartAtDesk());
    LenderContext &c = frame->Context();
    LenderMainTabCtrl *strip = frame->TabStrip();
    ASSERT_NE(strip, nullptr);
    ABaseSwitchTree *tree = frame->Tree(LenderMainFrame::kItemPage);
    frame->SelectMainTabPage(LenderMainFrame::kItemPage, 1);
    ASSERT_EQ(tree->GetSelectedData(), 1);
    ASSERT_EQ(c.FindItem(frame.get(), kDesk, kItem), 0);
    strip->RefreshTree();
    EXPECT_EQ(tree->GetSelectedData(), 0);
    EXPECT_EQ(strip->LastItemKey(), kItem);
    tree->SelectCommand(1);
    strip->RefreshTree();
    EXPECT_EQ(tree->GetSelectedData(), 1);  // the same item: the node stays

    // The tree's node 0 showed the item list at start-up, which the history's page needs.
    ItemPanes &panes = frame->Items();
    ASSERT_NE(panes.ItemList(), nullptr);
    // The history asks Server (C0146) for the record it was given.
    auto asked = [] {
        RequestC0146 &history = *RequestC0146::Instance();
        return std::make_pair(history.Rec().Msg().doc_number, history.Rec().Msg().item_sequence);
    };
    panes.ShowItemHistory(5);
    ASSERT_NE(panes.ItemHistory(), nullptr);
    EXPECT_EQ(LastRequestText().substr(0, 5), "C0146");
    EXPECT_EQ(asked(), std::make_pair(c.docNumber, c.itemSequence));
    ItemHistoryList *first = panes.ItemHistory();
    const int32_t first_sequence = c.itemSequence;
    ASSERT_EQ(c.FindItem(frame.get(), kDesk, "30001000000002"), 0);
    ASSERT_NE(c.itemSequence, first_sequence);
    panes.ShowItemHistory(5);
    EXPECT_EQ(panes.ItemHistory(), first);  // made once
    EXPECT_EQ(LastRequestText().substr(0, 5), "C0146");
    EXPECT_EQ(asked(), std::make_pair(c.docNumber, c.itemSequence));

    // The history's list header: a right click opens the wired column dialog.
    auto *list = dynamic_cast<AListBox *>(first->Item(ItemHistoryList::kList));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->Caption(), nullptr);
    bool columns = false;
    driver->OnNextModal([&](UiTestDriver &d) {
        columns = d.Control(HeaderConfigDlg::kList) != nullptr;
        d.Press(IDCANCEL);
    });
    app->Send(list->Caption(), UI_RBUTTONDOWN, 0, 0);
    EXPECT_TRUE(columns);
}

// The return session's patron: his picture name from C0463; an unknown id shows the error and
// stays without a picture; none empties the patron. The marks are cleared every time.
TEST_F(LenderFrame, TheReturnSessionsPatronTakesHisPictureName) {
    ASSERT_TRUE(StartAtDesk());
    LenderSettings *settings = CurrentLenderSettings();
    ASSERT_NE(settings, nullptr);
    LenderContext &c = frame->Context();
    ASSERT_EQ(c.LoadPatron(frame.get(), kDesk, kPatron), 0);
    const std::string id = c.patronId;  // the 12 characters a return reply names him by
    // His picture in Server's picture folder, named as Server names it.
    char name[32];
    std::snprintf(name, sizeof name, "/run/pictures/L%09ld.jpg", std::strtol(id.c_str(), nullptr, 10));
    std::ofstream(server.Runtime().dir() + name) << "JFIF";
    RequestResult out;
    RequestC0463::Instance()->Send(out, kDesk, id);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    const std::string picture = RequestC0463::Instance()->PictureFileName();
    EXPECT_NE(picture.find("pictures/L"), std::string::npos) << picture;
    struct Case {
        std::string id, sublibrary;
        bool error;
        std::string wantId, wantSublibrary, wantPicture;
    } const cases[] = {
        {id, "ZB", false, id, "ZB", picture},
        {"99999999999999", "ZWEST", true, "999999999999", "ZWEST", ""},  // cut to 12
        {"", "ZB", false, "", "", ""},
    };
    for (const Case &k : cases) {
        settings->returnPictureChanged = true;
        settings->lateReturnMark = 'L';
        if (k.error) driver->ExpectBox("", IDOK);
        settings->SetReturnPatron(k.id, k.sublibrary);
        EXPECT_EQ(settings->returnPatronId, k.wantId) << k.id;
        EXPECT_EQ(settings->returnSublibrary, k.wantSublibrary) << k.id;
        EXPECT_EQ(settings->returnPicture, k.wantPicture) << k.id;
        EXPECT_EQ(settings->ReturnSessionHasPatron(), !k.wantId.empty()) << k.id;
        EXPECT_FALSE(settings->returnPictureChanged) << k.id;
        EXPECT_EQ(settings->lateReturnMark, 0) << k.id;
        EXPECT_TRUE(driver->Unexpected().empty()) << k.id;
    }
}

}  // namespace
