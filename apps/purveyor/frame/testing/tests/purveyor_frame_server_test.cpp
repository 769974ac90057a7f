// Purveyor's main frame headless against the real Server on the demo runtime, logged in as the
// acquisitions user ACQ through the login dialog: the start-up and its failures, the library
// switch, the working context's loads, the sibling requests, the trees and layouts, the frame's
// commands, the settings written at shutdown and the wired framework services.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "client/core/settings.h"
#include "client/frame/browser_dialogs.h"
#include "client/frame/command_table.h"
#include "client/frame/frame_services.h"
#include "client/frame/login.h"
#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/requests/acquisitions/invoice_requests.h"
#include "client/requests/acquisitions/posting_requests.h"
#include "client/requests/request_base.h"
#include "client/requests/serials/checkin_requests.h"
#include "client/requests/serials/routing_requests.h"
#include "client/search/search_panes.h"
#include "client/shared/acquisition_requests.h"
#include "client/shared/item_expand.h"
#include "client/shared/items_list.h"
#include "client/shared/order_index.h"
#include "client/shared/record_info_views.h"
#include "client/transport/library_directory.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/ui/backend.h"
#include "client/ui/html_view.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture server;
constexpr int32_t kTitle = 2;  // the demo orders LQ-0101 (V-ALPHA, new, M) and LQ-0102 (V-BET, sent)
constexpr int kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7;
constexpr int kCodeEdit = 6037, kUserIdEdit = 6401;  // the code and user-id dialogs' edits

class PurveyorFrame : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        UsePurveyorRuntimeFolder("frame");
        ASSERT_TRUE(server.Make("kv_purveyor_frame_"));
        ASSERT_TRUE(server.Start(PurveyorServerSetup(), 1)) << server.Errors();
        // A second library of the client, served by the same Server.
        AddLibraryLine("Demo patrons", "L-PAT", server.Address());
        InstallPurveyorClientFiles();
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemovePurveyorClientFiles();
    }

protected:
    bool Start() { return StartFrame(); }
    int Sibling(int command, const std::string &text) {
        return int(app->Send(frame.get(), PurveyorMainFrame::kMsgSiblingRequest, command,
                             reinterpret_cast<int64_t>(text.c_str())));
    }
    PurveyorSettings &S() { return frame->Settings(); }
};

// Server's invoice replies (C0510) as they come, with a vendor note and the frozen and denied
// marks added: the demo's Server sets none of them.
struct InvoiceMarks {
    std::string note;
    bool frozen = false, denied = false;
} marks;

int MarkInvoiceReplies(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    bool invoice = std::string(buffer, 5) == "C0510";
    int rc = RequestDirectory()->ServerCall(library, buffer, length, size, cache);
    if (!invoice) return rc;
    RequestC0510Record reply;
    std::memcpy(reply.Wire(), buffer, size_t(std::min(length, reply.Size())));
    reply.Unpack();
    C0510Message &m = reply.Msg();
    std::snprintf(m.spare_text, sizeof m.spare_text, "%s", marks.note.c_str());
    std::snprintf(m.spare_flag_1, sizeof m.spare_flag_1, "%s", marks.frozen ? "Y" : "N");
    std::snprintf(m.spare_flag_2, sizeof m.spare_flag_2, "%s", marks.denied ? "Y" : "N");
    reply.Pack();
    std::memcpy(buffer, reply.Wire(), size_t(reply.Size()));
    length = reply.Size();
    return rc;
}

// The views of later program parts, made through the view factory as those parts will: plain
// panes that let the layouts' height rules and pairs be seen.
const char *const kLaterViews[] = {"OrderList",      "OrderForm",         "OrderInvoiceLines", "InvoiceLineExpand",
                                   "OrderClaimList", "OrderClaimExpand", "SubscrList",        "SubscrListExpand"};
struct LaterViews {
    LaterViews() {
        for (const char *name : kLaterViews)
            RegisterPurveyorView(name, [] { return std::unique_ptr<UiWindow>(std::make_unique<AGenView>()); });
    }
    ~LaterViews() {
        for (const char *name : kLaterViews) RegisterPurveyorView(name, nullptr);
    }
};

// A frame whose client area or tool bars cannot be made.
class NoSplitterFrame : public PurveyorMainFrame {
protected:
    bool CreateClientSplitters() override { return false; }
};
class NoToolBarFrame : public PurveyorMainFrame {
protected:
    bool CreatePurveyorToolBars() override { return false; }
};

// The start-up: logged in as ACQ, the demo library switched to by C0101, the six pages with
// their captions and trees, the six bars in their bands, the search page on the search panes.
TEST_F(PurveyorFrame, StartsWithTheDemoLibraryAndSixPages) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(CurrentLogin().userName, "ACQ");
    EXPECT_EQ(S().library, "L-BIB");
    EXPECT_EQ(frame->Busy(), 0);
    EXPECT_TRUE(frame->StatusBar()->Connected());
    EXPECT_EQ(CurrentPurveyorSettings(), &S());
    EXPECT_EQ(CurrentPurveyorFrame(), frame.get());
    EXPECT_FALSE(frame->ServerRelease().empty());
    AMainTabCtrl &strip = *frame->GetMainTabView().Strip();
    ASSERT_EQ(strip.TabCount(), 6);
    const char *captions[] = {"Orders", "Invoices", "Administration", "Order index", "Serials", "Search"};
    const int ids[] = {7166, 7168, 7169, 7167, 7170, PurveyorMainFrame::kSearchTreeId};
    for (int page = 0; page < 6; ++page) {
        EXPECT_EQ(strip.ToolTip(page), captions[page]) << page;
        ASSERT_NE(frame->Tree(page), nullptr) << page;
        EXPECT_EQ(strip.GetPageWindow(page), frame->Tree(page)) << page;
        EXPECT_EQ(frame->Tree(page)->Id(), ids[page]) << page;
    }
    // The bands: serial, order and invoice bar, each with its command bar after it.
    const auto &bands = frame->ReBar()->Bands();
    ASSERT_EQ(bands.size(), 6u);
    const UiWindow *order[] = {frame->GetSerialBar(), frame->SerialBarCommands(), frame->GetOrderBar(),
                               frame->OrderBarCommands(), frame->GetInvoiceBar(), frame->InvoiceBarCommands()};
    const int resources[] = {163, 166, 161, 164, 162, 165};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(bands[i].toolbar, order[i]) << i;
        EXPECT_EQ(bands[i].id, resources[i]) << i;
        EXPECT_EQ(bands[i].command_bar, i % 2 == 1) << i;
    }
    EXPECT_NE(frame->GetOrderBar()->SearchEdit(), nullptr);
    EXPECT_NE(frame->GetInvoiceBar()->InfoField(), nullptr);
    // The menu is Purveyor's menu 100.
    ASSERT_GE(frame->Menu().items.size(), 7u);
    EXPECT_EQ(frame->Menu().items[3].text, "O&rders");
    EXPECT_EQ(static_cast<SearchTree *>(static_cast<UiWindow *>(frame->Tree(5)))->Panes(), SearchPanesOf(frame.get()));
    // The page keys and image list the customising dialog reads.
    std::vector<std::string> keys;
    frame->CreateMainTabPages(&keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"OrderTree", "InvoiceTree", "AdminTree", "IndexTree", "SerialTree",
                                              "SearchTree"}));
    int first = 0, count = 0;
    frame->AddCustomizePages(&first, &count);
    EXPECT_EQ(first, 901);
    EXPECT_EQ(count, 6);
}

// Each failing step of the start ends it as it should; with DataBaseAutoSelect "N" the start
// logs in but switches to no library.
TEST_F(PurveyorFrame, TheStartEndsAtAFailedStepAndAutoSelectNSwitchesNothing) {
    {
        frame = std::make_unique<PurveyorMainFrame>();
        app->SetMainWindow(frame.get());
        driver->OnNextModal([](UiTestDriver &d) { d.Press(IDCANCEL); });
        driver->ExpectBox("not logged in", IDNO);
        EXPECT_FALSE(frame->CreateFrame({0, 0, 1200, 800}));
        EXPECT_FALSE(frame->Exists());
        EXPECT_TRUE(frame->Settings().library.empty());
        frame.reset();
    }
    EXPECT_FALSE(StartFrame(std::make_unique<NoSplitterFrame>()));
    EXPECT_FALSE(frame->Exists());
    frame.reset();
    DeleteSavedLogin();
    EXPECT_FALSE(StartFrame(std::make_unique<NoToolBarFrame>()));
    EXPECT_FALSE(frame->Exists());
    frame.reset();
    DeleteSavedLogin();

    WriteCommonSetting("Main", "DataBaseAutoSelect", "N");
    bool started = Start();
    WriteCommonSetting("Main", "DataBaseAutoSelect", nullptr);
    ASSERT_TRUE(started);
    EXPECT_TRUE(S().library.empty());
    EXPECT_EQ(frame->Busy(), 0);
    // Without a library the commands that need one are grayed.
    for (int command : {PurveyorMainFrame::kCmdReturnIssue, PurveyorMainFrame::kCmdRemoveUser,
                        PurveyorMainFrame::kCmdCatalogOrder, PurveyorMainFrame::kCmdTriggers})
        EXPECT_FALSE(frame->IsPurveyorCommandEnabled(command)) << command;
    EXPECT_TRUE(frame->IsPurveyorCommandEnabled(PurveyorMainFrame::kCmdSwitchIndex));
    // ShowOrder without a library sends nothing and leaves the order bar empty and focused.
    RequestC0506::Instance()->Record().Msg().header.action[0] = '\0';
    EXPECT_EQ(frame->ShowOrder(kTitle, 1), 0);
    EXPECT_STREQ(RequestC0506::Instance()->Record().Msg().header.action, "");
    EXPECT_EQ(app->Focus(), frame->GetOrderBar()->SearchEdit());
}

// The library switch: C0101 with relation type BIB, the relation libraries and the version
// texts kept; an unknown library keeps the one before and clears the busy flag, so siblings are
// served again.
TEST_F(PurveyorFrame, TheLibrarySwitchKeepsTheOldLibraryWhenItFails) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(frame->OnLibrarySelect("L-BIB"), 1);
    EXPECT_EQ(S().library, "L-BIB");
    EXPECT_EQ(S().relationCount, int(S().relations.size()));
    EXPECT_LE(S().relationCount, PurveyorSettings::kRelationSlots);
    EXPECT_FALSE(frame->ServerRelease().empty());
    EXPECT_EQ(frame->Busy(), 0);
    EXPECT_EQ(frame->OnLibrarySelect(""), -1);

    driver->ExpectBox("", IDOK);
    EXPECT_EQ(frame->OnLibrarySelect("L-NOT"), -1);
    EXPECT_EQ(S().library, "L-BIB");
    EXPECT_EQ(frame->Busy(), 0);
    // The current library's commands stay enabled.
    EXPECT_TRUE(frame->IsPurveyorCommandEnabled(PurveyorMainFrame::kCmdReturnIssue));
}

// The working context's order: sequence -1 sends "DOC" with sequence 0 and keeps -1; a known
// order keeps its kind, number and text; document 0 clears; a failure keeps the order before.
TEST_F(PurveyorFrame, TheCurrentOrderIsLoadedByC0506) {
    ASSERT_TRUE(Start());
    int32_t seq = 1;
    PurveyorSettings &s = S();
    EXPECT_EQ(s.SetCurrentOrder(kTitle, -1), 1);
    const C0506Message &m = RequestC0506::Instance()->Record().Msg();
    EXPECT_STREQ(m.header.action, "DOC");
    EXPECT_EQ(m.sequence, 0);
    EXPECT_EQ(s.orderDocument, kTitle);
    EXPECT_EQ(s.orderSequence, -1);
    EXPECT_FALSE(s.orderText.empty());

    EXPECT_EQ(s.SetCurrentOrder(kTitle, seq), 1);
    EXPECT_STREQ(m.header.action, "ORDER");
    EXPECT_EQ(s.orderSequence, seq);
    EXPECT_EQ(s.orderKind, "M");

    driver->ExpectBox("", IDOK);
    EXPECT_EQ(s.SetCurrentOrder(kTitle, 999), 0);
    EXPECT_EQ(s.orderSequence, seq);

    EXPECT_EQ(s.ClearOrder(), 0);
    EXPECT_EQ(s.orderDocument, 0);
    EXPECT_TRUE(s.orderKind.empty());
    EXPECT_TRUE(s.orderNumber.empty());
}

// An invoice that does not exist: answered No nothing is made; answered Yes it is created and
// becomes current as new; opened again it is an invoice that exists.
TEST_F(PurveyorFrame, ANewInvoiceIsCreatedOnlyWhenTheUserAgrees) {
    ASSERT_TRUE(Start());
    PurveyorSettings &s = S();
    driver->ExpectBox("INV-KV-1", IDNO);
    EXPECT_EQ(s.SetInvoice("V-ALPHA", "INV-KV-1"), 0);
    EXPECT_TRUE(s.invoiceVendor.empty());
    RequestResult out;
    RequestC0511::Instance()->Get(out, "L-BIB", "V-ALPHA", "INV-KV-1");
    EXPECT_NE(out.error_code, 0);

    driver->ExpectBox("INV-KV-1", IDYES);
    EXPECT_EQ(s.SetInvoice("V-ALPHA", "INV-KV-1"), 1);
    EXPECT_EQ(s.invoiceVendor, "V-ALPHA");
    EXPECT_EQ(s.invoiceNumber, "INV-KV-1");
    EXPECT_TRUE(s.invoiceCreated);
    RequestC0511::Instance()->Get(out, "L-BIB", "V-ALPHA", "INV-KV-1");
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    // The page chosen by its tab while the new invoice is current: the general invoice.
    frame->GetMainTabView().Strip()->UserSelectTab(PurveyorMainFrame::kInvoicePage);
    EXPECT_EQ(frame->GetInvoiceTree()->GetSelectedData(), 1);
    frame->GetMainTabView().Strip()->UserSelectTab(PurveyorMainFrame::kOrderPage);

    EXPECT_EQ(s.SetInvoice("V-ALPHA", "INV-KV-1"), 1);
    EXPECT_FALSE(s.invoiceCreated);
    // The invoice page chosen by its tab: the line items of an invoice that existed.
    AMainTabCtrl &strip = *frame->GetMainTabView().Strip();
    strip.UserSelectTab(PurveyorMainFrame::kInvoicePage);
    EXPECT_EQ(frame->GetInvoiceTree()->GetSelectedData(), 2);
    EXPECT_EQ(s.ClearInvoice(), 0);
    EXPECT_TRUE(s.invoiceNumber.empty());
}

// The vendor's note refused: a new invoice is deleted again, an existing one stays, and neither
// becomes current; a denied invoice shows only "InvoiceDenied", a frozen one "InvoiceFreeze",
// and both still open.
TEST_F(PurveyorFrame, ARefusedVendorNoteGivesTheInvoiceUpAndADeniedOneStillOpens) {
    ASSERT_TRUE(StartFrame());
    PurveyorSettings &s = S();
    SetRequestServerCall(MarkInvoiceReplies);
    RequestResult out;
    marks = {"Pays in advance only", false, false};
    driver->ExpectBox("INV-KV-2", IDYES);
    driver->ExpectBox("Pays in advance only", IDNO);
    EXPECT_EQ(s.SetInvoice("V-ALPHA", "INV-KV-2"), 0);
    EXPECT_TRUE(s.invoiceVendor.empty());
    RequestC0511::Instance()->Get(out, "L-BIB", "V-ALPHA", "INV-KV-2");
    EXPECT_NE(out.error_code, 0) << "the refused new invoice is still there";

    marks = {"", true, true};
    driver->ExpectBox("INV-KV-2", IDYES);
    driver->ExpectBox("denied", IDOK);
    EXPECT_EQ(s.SetInvoice("V-ALPHA", "INV-KV-2"), 1);
    EXPECT_TRUE(s.invoiceCreated);
    marks = {"", true, false};
    driver->ExpectBox("frozen", IDOK);
    EXPECT_EQ(s.SetInvoice("V-ALPHA", "INV-KV-2"), 1);
    EXPECT_FALSE(s.invoiceCreated);

    marks = {"Pays in advance only", false, false};
    driver->ExpectBox("Pays in advance only", IDNO);
    EXPECT_EQ(s.SetInvoice("V-ALPHA", "INV-KV-2"), 0);
    EXPECT_EQ(s.invoiceNumber, "INV-KV-2");  // the invoice before stays current
    RequestC0511::Instance()->Get(out, "L-BIB", "V-ALPHA", "INV-KV-2");
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    SetRequestServerCall(nullptr);
}

// The serial selection: the same document keeps keys 1 and 2, another clears them; the
// selection sends nothing; the serials views' names reach the same operations.
TEST_F(PurveyorFrame, TheSerialSelectionKeepsItsKeysForTheSameRecord) {
    ASSERT_TRUE(Start());
    PurveyorSettings &s = S();
    constexpr int32_t kSerial = 25;
    ASSERT_EQ(s.SelectTitle(kTitle), 1);
    EXPECT_FALSE(s.serialText.empty());
    EXPECT_EQ(s.serialText, RequestC0339::Instance()->Record().Msg().bar_text);
    ASSERT_EQ(s.SelectTitle(kSerial), 1);
    EXPECT_EQ(s.SelectSubscription(kSerial, 3, 7), 1);
    EXPECT_EQ(s.serialKey1, 3);
    EXPECT_EQ(s.serialKey2, 7);
    EXPECT_EQ(s.SelectItem(kSerial, 4), 1);
    EXPECT_EQ(s.serialKey1, 3);
    EXPECT_EQ(s.serialKey2, 7);
    EXPECT_EQ(s.serialItem, 4);
    EXPECT_EQ(s.CurrentItemSequence(), 4);
    EXPECT_EQ(s.SetSerialWithKey(kSerial, -1), 1);
    EXPECT_EQ(s.serialItem, 0);
    EXPECT_EQ(s.SetSerialSelection(kSerial, -1, 9), 1);
    EXPECT_EQ(s.serialKey1, 0);
    EXPECT_EQ(s.serialKey2, 0);
    s.SetSerialSelection(kSerial, 3, 7);
    EXPECT_EQ(s.SetSerialWithKey(kTitle, 0), 1);
    EXPECT_EQ(s.serialKey1, 0);
    EXPECT_EQ(s.serialKey2, 0);
    EXPECT_EQ(s.ClearSerial(), 0);
    EXPECT_EQ(s.serialDocument, 0);
}

// The siblings' open requests are answered at once and opened afterwards, each with its own
// text; malformed texts and unknown commands are refused.
TEST_F(PurveyorFrame, SiblingRequestsAreAnsweredAtOnceAndOpenedInOrder) {
    ASSERT_TRUE(Start());
    int32_t first = 1, second = 2;
    char text[64];
    auto order = [&text](const char *library, int32_t document, int32_t sequence) {
        std::snprintf(text, sizeof text, "%-5s,%09d,%06d", library, document, sequence);
        return std::string(text);
    };
    struct Case {
        int command;
        std::string text;
        int answer;
    } const cases[] = {
        {51, order("L-BIB", kTitle, first), 0},
        {51, order("L-PAT", kTitle, first), -5},
        {61, order("L-PAT", kTitle, 0), -5},
        {52, order("L-PAT", kTitle, 0), -5},
        {51, order("L-XYZ", kTitle, first), -3},
        {7, order("L-BIB", kTitle, first), -3},
        {51, "L-BIB,00000000X,000001", -3},
        {51, "L-BIB,000000002,0000A1", -3},
        {51, "l;BIB,000000002,000001", -3},
        {51, "L-BIB,000000002", -3},
    };
    for (const Case &k : cases) EXPECT_EQ(Sibling(k.command, k.text), k.answer) << k.command << " " << k.text;
    app->RunUntilIdle();
    EXPECT_EQ(S().orderDocument, kTitle);
    EXPECT_EQ(S().orderSequence, first);
    EXPECT_EQ(frame->CurrentPage(), PurveyorMainFrame::kOrderPage);

    // Two accepted requests both run with their own texts, in order; 000000 is the whole title.
    EXPECT_EQ(Sibling(51, order("L-BIB", kTitle, second)), 0);
    EXPECT_EQ(Sibling(51, order("L-BIB", kTitle, 0)), 0);
    ASSERT_TRUE(app->Pump());  // the first posted opening
    EXPECT_EQ(S().orderSequence, second);
    app->RunUntilIdle();
    EXPECT_EQ(S().orderSequence, -1);

    // Without a library every command is refused.
    S().library.clear();
    EXPECT_EQ(Sibling(51, order("L-BIB", kTitle, first)), -5);
    EXPECT_EQ(Sibling(52, order("L-BIB", kTitle, 0)), -5);
}

// The trees' captions: bare with a blank without an order, C0520's texts with one; "???" for
// a command a tree does not hold; the admin tree's captions alone.
TEST_F(PurveyorFrame, TheTreeCaptionsFollowTheCurrentOrder) {
    ASSERT_TRUE(Start());
    OrderTree &tree = *frame->GetOrderTree();
    struct Caption {
        int command;
        const char *bare;
        int text;
    } const captions[] = {
        {0, "Order list", 1}, {1, "Order", 3}, {2, "Budgets", 4}, {3, "Invoices", 5}, {4, "Arrivals", 6},
        {5, "Claims", 7},     {6, "Title", 2}, {7, "Order log", 8}, {8, "Copies", 9}, {9, "Triggers", 0},
    };
    tree.RefreshItems();
    for (const Caption &c : captions) EXPECT_EQ(tree.CaptionOf(c.command), std::string(c.bare) + " ") << c.command;
    EXPECT_EQ(tree.CaptionOf(10), "???");
    EXPECT_EQ(frame->GetAdminTree()->CaptionOf(1), "Budgets");
    EXPECT_EQ(frame->GetAdminTree()->CaptionOf(4), "???");
    EXPECT_EQ(frame->GetIndexTree()->CaptionOf(2), "New and cancelled orders");

    int32_t seq = 1;
    ASSERT_EQ(S().SetCurrentOrder(kTitle, seq), 1);
    tree.RefreshItems();
    EXPECT_STREQ(RequestC0520::Instance()->Record().Msg().header.action, "ORDER");
    for (const Caption &c : captions) {
        std::string text;
        if (c.text) {
            text = RequestC0520::Instance()->NodeText(c.text);
            while (!text.empty() && text.back() == ' ') text.pop_back();
        }
        EXPECT_EQ(tree.CaptionOf(c.command), std::string(c.bare) + " " + text) << c.command;
    }
    ASSERT_EQ(S().SetCurrentOrder(kTitle, -1), 1);
    tree.RefreshItems();
    EXPECT_STREQ(RequestC0520::Instance()->Record().Msg().header.action, "ORDER-DOC");
}

// The upper-row heights by the commands' rules (D = 300 at 96 dots per inch), and the copies
// of command 8 by the order's kind: the item pair made and stored under 8 for a kind other than
// "S".
TEST_F(PurveyorFrame, TheLayoutsKeepTheHeightRules) {
    LaterViews later;
    ASSERT_TRUE(Start());
    TabLayout &orders = frame->OrderLayout();
    ASSERT_EQ(orders.DefaultHeight(), 300);
    struct Case {
        int command, stored, shown;
    } const cases[] = {
        {0, 150, 220}, {0, 350, 350}, {0, 0, 220}, {0, -1, 220}, {3, 240, 250}, {5, 150, 200}, {8, 150, 320}, {8, 400, 400},
    };
    int32_t seq = 1;
    ASSERT_EQ(S().SetCurrentOrder(kTitle, seq), 1);
    ASSERT_EQ(S().orderKind, "M");
    for (const Case &k : cases) {
        orders.Entry(k.command).height = k.stored;
        orders.ShowCommand(k.command, true);
        EXPECT_EQ(orders.Entry(k.command).height, k.shown) << k.command << " " << k.stored;
    }
    // Command 8 of an order not of kind "S": the item pair, linked both ways, under 8.
    auto *list = dynamic_cast<ItemsList *>(orders.Entry(8).view);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(dynamic_cast<ItemExpand *>(orders.Entry(8).companion), nullptr);
    // Full-height views.
    orders.ShowCommand(1, true);
    EXPECT_EQ(orders.Entry(1).height, PaneStack::kFullHeight);
    EXPECT_NE(dynamic_cast<OrderShowExpand *>(orders.Entry(1).view), nullptr);
    // Kind "S": the serial copies under 8 by their own rule; back to another kind, the item pair
    // made before is stored under 8 again.
    S().orderKind = "S";
    for (auto [stored, shown] : {std::pair{150, 300}, {250, 250}, {450, 300}}) {
        orders.Entry(8).height = stored;
        orders.ShowCommand(8, true);
        EXPECT_EQ(orders.Entry(8).height, shown) << stored;
    }
    UiWindow *serial = orders.Entry(8).view;
    EXPECT_EQ(serial, orders.View("SubscrList"));
    EXPECT_EQ(orders.Entry(8).companion, orders.View("SubscrListExpand"));
    S().orderKind = "M";
    orders.ShowCommand(8, true);
    EXPECT_EQ(orders.Entry(8).view, list);  // made once, reused
    S().orderKind = "S";
    orders.ShowCommand(8, true);
    EXPECT_EQ(orders.Entry(8).view, serial);
}

// The order index page: its list over an order form, given the current library; a search
// with the four texts presets the list, which lists the demo orders from the one named and
// shows the first in the order form below.
TEST_F(PurveyorFrame, TheIndexPageShowsTheOrderIndex) {
    ASSERT_TRUE(Start());
    WriteCommonSetting("OrderIndex", "RefreshOnStart", "N");
    frame->SelectMainTabPage(PurveyorMainFrame::kIndexPage, 1);
    WriteCommonSetting("OrderIndex", "RefreshOnStart", nullptr);
    IndexPaneStack &index = frame->IndexLayout();
    ASSERT_NE(index.GetIndexList(), nullptr);
    EXPECT_EQ(index.GetIndexList()->Library(), "L-BIB");
    auto *order = dynamic_cast<OrderShowExpand *>(index.Entries()[1].companion);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(index.CountNewCandidates(), 0);
    EXPECT_EQ(frame->GetIndexTree()->GetSelectedData(), 1);
    index.SearchIndex("N", "ONX", "LQ-0101", "N");
    EXPECT_EQ(index.GetIndexList(), index.Entries()[1].view);
    EXPECT_GT(index.GetIndexList()->LineCount(), 0);
    EXPECT_EQ(order->Mode(), 1);
    EXPECT_STREQ(RequestC0504::Instance()->Record().Msg().header.action, "HTML");
    // Its Print asks Server for the order's sheet and prints it with the frame's print utility
    // (its printouts kept here instead of going to a printer).
    std::vector<std::string> printed;
    ASSERT_NE(PurveyorPrintUtility(), nullptr);
    for (PrintoutHandler &handler : PurveyorPrintUtility()->Hooks().handlers)
        handler = [&printed](PrintUtility &, const std::string &, const std::string &path, const PrintoutInfo &) {
            printed.push_back(path);
            return 1;
        };
    RequestC0508::Instance()->print_file_name.clear();
    driver->ActIn(*index.GetIndexList());
    driver->Press(IndexList::kPrint);
    EXPECT_FALSE(RequestC0508::Instance()->print_file_name.empty());
    EXPECT_EQ(printed.size(), 1u);
    // Page numbers out of range do nothing.
    frame->SelectMainTabPage(6, 0);
    frame->SelectMainTabPage(-1, 0);
    EXPECT_EQ(frame->CurrentPage(), PurveyorMainFrame::kIndexPage);
    frame->SelectMainTabPage(PurveyorMainFrame::kOrderPage, -1);  // the next start's page
}

// Return of routed issues asks again after a failed return and ends when the code dialog is
// cancelled.
TEST_F(PurveyorFrame, ReturnIssueAsksAgainAfterAFailedReturn) {
    ASSERT_TRUE(Start());
    int asked = 0;
    std::function<void(UiTestDriver &)> ask = [&](UiTestDriver &d) {
        ++asked;
        if (asked <= 2) {
            d.TypeInto(kCodeEdit, "39999999999999");
            d.Press(kIdOk);
            driver->OnNextModal(ask);
        } else {
            d.Press(kIdCancel);
        }
    };
    driver->OnNextModal(ask);
    driver->ExpectBox("", IDOK);
    driver->ExpectBox("", IDOK);
    Send(PurveyorMainFrame::kCmdReturnIssue);
    EXPECT_EQ(asked, 3);
}

// The routing removal looks the user's number up (C0106 ID, which the acquisitions desk may
// ask as it may list patrons); answered No at the confirmation it sends nothing.
TEST_F(PurveyorFrame, RemoveUserAnsweredNoSendsNothing) {
    ASSERT_TRUE(StartFrame());
    RequestC0327::Instance()->Record().Msg().header.library[0] = '\0';
    driver->OnNextModal([](UiTestDriver &d) {
        d.TypeInto(kUserIdEdit, "20001000000001");
        d.Press(kIdOk);
    });
    driver->ExpectBox("Remove user", IDNO);
    Send(PurveyorMainFrame::kCmdRemoveUser);
    EXPECT_STREQ(RequestC0327::Instance()->Record().Msg().header.library, "");
}

// The shutdown writes the six [General] keys as "Y" or "N" ("yes" read as true) and the heights
// that differ from both defaults, in the trees' sections of ZadIvi.ini; crudini reads them.
TEST_F(PurveyorFrame, TheShutdownWritesTheSettingsAndTheHeights) {
    WriteProgramZadIviSetting("General", "SerialEnableRouting", "yes");
    WriteProgramZadIviSetting("General", "SerialEnablePattern", "N");
    WriteProgramZadIviSetting("General", "SerialEnableSchedule", "");
    WriteProgramZadIviSetting("General", "FilterCheckinSublibs", "ZB,ZW");
    WriteProgramZadIviSetting("OrderTree", "3", nullptr);
    ASSERT_TRUE(Start());
    PurveyorSettings &s = S();
    EXPECT_TRUE(s.routingEnabled);
    EXPECT_FALSE(s.patternEnabled);
    EXPECT_TRUE(s.scheduleEnabled);  // an empty value is no value: the default
    EXPECT_TRUE(s.logOnDelete);
    EXPECT_EQ(s.filterCheckinSublibs, "ZB,ZW");
    frame->OrderLayout().Entry(0).height = 333;
    frame->OrderLayout().Entry(3).height = frame->OrderLayout().DefaultHeight();
    frame->AdminLayout().Entry(2).height = 444;
    frame->Destroy();
    frame.reset();

    std::string ini = DataRoot() + "/purveyor/tab/ZadIvi.ini";
    ASSERT_TRUE(fs::exists(ini)) << ini;
    auto read = [&ini](const char *section, const char *key) {
        std::string command = "crudini --get '" + ini + "' " + section + " " + key + " 2>/dev/null";
        std::string out;
        if (FILE *p = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
            ::pclose(p);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    };
    const std::pair<const char *, const char *> flags[] = {
        {"SerialEnableSchedule", "Y"},    {"SerialEnablePattern", "N"},     {"SerialEnableRouting", "Y"},
        {"SerialActivityLogDelete", "Y"}, {"SerialActivityLogArrive", "Y"},
    };
    for (auto [key, value] : flags) EXPECT_EQ(read("General", key), value) << key;
    EXPECT_EQ(read("General", "FilterCheckinSublibs"), "ZB,ZW");
    EXPECT_EQ(read("OrderTree", "0"), "333");
    EXPECT_EQ(read("OrderTree", "3"), "");
    EXPECT_EQ(read("AdminTree", "2"), "444");
    WriteProgramZadIviSetting("General", "FilterCheckinSublibs", nullptr);
    for (auto [key, value] : flags) WriteProgramZadIviSetting("General", key, nullptr);
    WriteProgramZadIviSetting("OrderTree", "0", nullptr);
    WriteProgramZadIviSetting("AdminTree", "2", nullptr);
}

// The framework's windows the program wires open from the frame; the shared item views print
// with the frame's print utility; the serials tab's item information reads the context.
TEST_F(PurveyorFrame, TheWiredFrameworkServicesAreThere) {
    ASSERT_TRUE(Start());
    FrameDialogRequests().clear();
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
    // The job manager and the service dialog are the real ones (their Server requests need
    // rights ACQ lacks in the demo); the services popup offers p_export with a library.
    EXPECT_TRUE(bool(CurrentJobManagerFactory()));
    EXPECT_TRUE(bool(CurrentServiceDialogFactory()));
    bool exported = false;
    for (const UiMenu::Item &top : frame->ShownMenu().items)
        if (top.popup && top.text == "&Services")
            for (const UiMenu::Item &item : top.popup->items)
                if (item.id == kCmdServiceFirst) exported = (item.flags & MF_GRAYED) == 0;
    EXPECT_TRUE(exported);
    EXPECT_TRUE(FrameDialogRequests().empty());
    EXPECT_NE(PurveyorPrintUtility(), nullptr);
    EXPECT_NE(SearchPanesOf(frame.get()), nullptr);
    EXPECT_EQ(frame->PaneLayoutState(), 0);
    Send(AToolBar::kPaneSizeId);
    EXPECT_EQ(frame->PaneLayoutState(), 1);
    EXPECT_EQ(S().CurrentLibrary(), "L-BIB");
}

}  // namespace

// Help > Contents, as its menu item sends it: Purveyor's help contents in the HTML view of the
// browser dialog, from the installation's help tree.
TEST_F(PurveyorFrame, HelpContentsOpensThePurveyorHelpInTheHtmlView) {
    ASSERT_TRUE(Start());
    std::vector<std::string> texts = app->Backend().NativeMenuTexts(*frame);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "&Contents"), texts.end());
    std::string location;
    driver->OnNextModal([&](UiTestDriver &d) {
        if (auto *browser = dynamic_cast<AWebBrowser2 *>(d.Control(ABrowserDlg::kBrowser)))
            location = browser->LocationURL();
        d.PressKey(VK_ESCAPE);
    });
    Send(kCmdHelpContents);
    EXPECT_NE(location.find("PurveyorHlp/index.html"), std::string::npos) << location;
    std::ifstream page(location.rfind("file://", 0) == 0 ? location.substr(7) : location);
    std::string text((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Purveyor help"), std::string::npos);
}
