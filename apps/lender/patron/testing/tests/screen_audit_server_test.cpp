// The screen audit of Lender as the desk user meets it: headless against the real Server on the
// demo runtime, a patron and an item loaded, every node of every main-tab page's tree chosen
// and the whole frame audited on each, and a cash transaction's detail with the document it
// shows (client/ui/screen_audit.h). It prints one line per finding and fails on a finding
// that cmake/screen_exceptions.txt does not list.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "apps/lender/patron/hold_delete.h"
#include "apps/lender/patron/hold_lists.h"
#include "apps/lender/patron/item_create_hold.h"
#include "apps/lender/patron/loan_desk_dialogs.h"
#include "apps/lender/patron/user_cash.h"
#include "apps/lender/patron/user_tab_layout.h"
#include "apps/lender/patron/user_tree.h"
#include "apps/lender/patron/util_create_hold.h"
#include "client/controls/list_box.h"
#include "client/controls/tab_browser.h"
#include "client/frame/main_frame.h"
#include "client/requests/circulation/cash_requests.h"
#include "client/transport/testing/client_fixture.h"
#include "client/core/settings.h"
#include "client/ui/screen_audit.h"
#include "client/ui/test_driver.h"

namespace {

ClientServerFixture server;
const char *const kPatron = "20001000000001";
const char *const kItem = "30001000000001";
// The demo's patron with loans, holds and fees and an issue of the lending serial she holds:
// their lists show the demo's values.
const char *const kPatronWithLists = "20002000000001";
const char *const kItemWithHolds = "30002000000001";
const char *const kDesk = "L-PAT";

std::string exceptionsTable() {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/cmake/screen_exceptions.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class LenderScreens : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("audit");
        ASSERT_TRUE(server.Make("kv_lender_audit_", true));
        ASSERT_TRUE(server.Start(LenderServerSetup(server), 3)) << server.Errors();
        AddLibraryLine("Demo patrons", kDesk, server.Address());
        InstallLenderClientFiles();
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemoveLenderClientFiles();
    }
};

TEST_F(LenderScreens, EveryPageAndNodeShowsWordsWithRoom) {
    // Wired as the program wires its pages and dialogs.
    WireLenderPatronTab();
    WireLoanPatronDialogs();
    WireHoldUtilities();
    WireHoldLists();
    WireHoldCreation();
    WireHoldCreationUtility();
    // The demo's one date form, DD.MM.YYYY: the Server's display style 37 for texts, the date
    // edit's settings as scripts/client-tree writes them.
    WriteCommonSetting("Date_Format", "DateSequence", "dmy");
    WriteCommonSetting("Date_Format", "DateSeparator", ".");
    ASSERT_TRUE(StartFrame());
    app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
    LenderContext &c = frame->Context();
    ASSERT_EQ(c.library, kDesk);
    std::vector<UiAuditFinding> findings;
    int screens = 0;
    // Every page and node at the frame's opening size with the first patron and item, again with
    // the patron whose lists hold the demo's values, then at the frame's smallest size.
    struct Pass {
        const char *patron, *item, *size;
    };
    for (const Pass &pass : {Pass{kPatron, kItem, ""}, Pass{kPatronWithLists, kItemWithHolds, ", with lists"},
                             Pass{kPatronWithLists, kItemWithHolds, ", smallest"}}) {
        const char *size = pass.size;
        ASSERT_EQ(c.LoadPatron(frame.get(), c.library, pass.patron), 0) << pass.patron;
        ASSERT_EQ(c.FindItem(frame.get(), kDesk, pass.item), 0) << pass.item;
        app->RunUntilIdle();
        if (std::string(size) == ", smallest") {
            UiRect r = AuditShrinkToSmallest(*app, *frame);
            std::printf("lender: the frame's smallest size %d x %d\n", r.Width(), r.Height());
        }
        for (int page = LenderMainFrame::kLoanPage; page <= LenderMainFrame::kSearchPage; ++page) {
            ABaseSwitchTree *tree = frame->Tree(page);
            ASSERT_NE(tree, nullptr) << page;
            for (size_t i = 0; i < tree->TreeItems().size(); ++i) {
                frame->SelectMainTabPage(page, tree->ItemCommand(int(i)));
                app->RunUntilIdle();
                std::string screen = "page " + std::to_string(page) + " " + tree->TreeItems()[i].text + size;
                for (auto &f : AuditScreenTabs(*app, *frame, screen, &screens)) findings.push_back(f);
            }
        }
        // A cash transaction chosen: its detail (Server's text of the transaction) is shown
        // only then, so no node of the tree shows it.
        if (std::string(size) == ", with lists") {
            frame->SelectMainTabPage(LenderMainFrame::kPatronPage, UserTree::kCash);
            auto &layout = dynamic_cast<UserTabLayout &>(frame->Patron());
            auto *cash = dynamic_cast<UserCash *>(layout.Cash());
            ASSERT_NE(cash, nullptr);
            cash->Refresh();
            app->RunUntilIdle();
            AListBox *list = cash->GetAListBox(UserCash::kList);
            ASSERT_TRUE(list != nullptr && list->Count() > 0);
            if (list->IsEmptyLine(0)) list->FetchRowsAround(0);
            const int first = 0;
            SetListBoxSelection(list, &first, 1, true);
            cash->OnSelChange();
            app->RunUntilIdle();
            ASSERT_TRUE(cash->ExpandView() != nullptr && cash->ExpandView()->Shown());
            const std::string screen = "cash transaction's detail" + std::string(size);
            // The detail is a document in the HTML view: the audit reads its dates and amounts.
            auto *browser =
                dynamic_cast<ATabBrowser *>(cash->ExpandView()->GetControl(UserCashExpand::kBrowser, BDLG_NONE));
            ASSERT_NE(browser, nullptr);
            ASSERT_FALSE(browser->DocumentPath().empty()) << RequestC0710::Instance()->Text();
            for (auto &f : AuditScreenTabs(*app, *frame, screen, &screens)) findings.push_back(f);
        }
    }
    for (const auto &f : findings) std::printf("%s\n", FormatAuditFinding("lender", f).c_str());
    std::printf("lender: %d screens walked, %zu findings\n", screens, findings.size());
    EXPECT_GE(screens, 15);
    for (const auto &f : AuditUnlisted("lender", findings, exceptionsTable()))
        ADD_FAILURE() << FormatAuditFinding("lender", f);
    // The walk's boxes are findings too: the desk never meets one on a plain look.
    for (const auto &text : driver->Unexpected()) std::printf("lender | box | %s\n", text.c_str());
}

// The window below the root (itself included) that shows the caption, or null.
const UiWindow *captioned(const UiWindow &root, const std::string &caption) {
    if (root.Visible() && root.Text() == caption) return &root;
    for (const UiWindow *c : root.Children())
        if (const UiWindow *w = captioned(*c, caption)) return w;
    return nullptr;
}

// The patron panes of the loan and the return page show their cash and letter buttons whole:
// the pane was lower than the form's template and cut them below its bottom edge (and the
// resizer squeezed the screen tabs above them to a negative height). Also at the frame's
// smallest size.
TEST_F(LenderScreens, ThePatronPanesShowTheirCashAndLetterButtonsWhole) {
    WireLenderPatronTab();
    WireLoanPatronDialogs();
    ASSERT_TRUE(StartFrame());
    app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
    LenderContext &c = frame->Context();
    ASSERT_EQ(c.LoadPatron(frame.get(), c.library, kPatron), 0);
    app->RunUntilIdle();
    const UiRect opened = frame->Rect();
    for (bool smallest : {false, true}) {
        if (smallest) frame->Move({opened.left, opened.top, opened.left + 1200, opened.top + 600});
        for (int page : {int(LenderMainFrame::kLoanPage), int(LenderMainFrame::kReturnPage)}) {
            frame->SelectMainTabPage(page, 1);
            app->RunUntilIdle();
            const std::string where = "page " + std::to_string(page) + (smallest ? " at 1200 x 600" : "");
            for (const char *caption : {"Cash list", "Letters"}) {
                const UiWindow *button = captioned(*frame, caption);
                ASSERT_NE(button, nullptr) << where << ": no " << caption;
                const UiWindow *form = button->Parent();
                ASSERT_NE(form, nullptr);
                const UiRect b = button->Rect(), client = form->ClientRect();
                EXPECT_TRUE(b.left >= client.left && b.top >= client.top && b.right <= client.right &&
                            b.bottom <= client.bottom)
                    << where << ": \"" << caption << "\" at " << b.left << "," << b.top << "-" << b.right << ","
                    << b.bottom << " in a pane of " << client.Width() << " x " << client.Height();
                for (auto &f : AuditScreen(*form, where))
                    EXPECT_EQ(f.what.find("squeezed"), std::string::npos) << FormatAuditFinding("lender", f);
            }
        }
    }
}

// The hold forms the desk opens modally, on each of their screens and at their smallest size.
TEST_F(LenderScreens, TheHoldFormsShowWordsWithRoomOnEveryScreen) {
    WireHoldCreation();
    WireHoldCreationUtility();
    WriteCommonSetting("Date_Format", "DateSequence", "dmy");
    WriteCommonSetting("Date_Format", "DateSeparator", ".");
    ASSERT_TRUE(StartFrame());
    app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
    LenderContext &c = frame->Context();
    ASSERT_EQ(c.LoadPatron(frame.get(), c.library, kPatron), 0);
    ASSERT_EQ(c.FindItem(frame.get(), kDesk, kItem), 0);
    std::vector<UiAuditFinding> findings;
    int screens = 0;
    auto walk = [&](AScreenDialog &dialog, const std::string &name) {
        driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
            for (auto &f : AuditScreenTabs(*app, dialog, name, &screens)) findings.push_back(f);
            // The smallest size the dialog keeps when the user drags it smaller.
            UiRect r = dialog.Rect();
            dialog.Move({r.left, r.top, r.left + 10, r.top + 10});
            app->RunUntilIdle();
            for (auto &f : AuditScreen(dialog, name + ", smallest")) findings.push_back(f);
            ++screens;
            d.Press(IDCANCEL);
        });
    };
    int status = -1;
    {
        UtilCreateHold hold(frame.get(), c.patronId, c.docNumber, c.itemSequence, &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(hold.Text().find("00000"), std::string::npos) << "the patron by name: " << hold.Text();
        walk(hold, "5160 UtilCreateHold");
    }
    {
        ItemCreateHold hold(frame.get(), c.docNumber, c.itemSequence, c.patronId, &status);
        ASSERT_EQ(status, 0);
        walk(hold, "5034 ItemCreateHold");
    }
    for (const auto &f : findings) std::printf("%s\n", FormatAuditFinding("lender", f).c_str());
    std::printf("lender: %d modal screens walked, %zu findings\n", screens, findings.size());
    EXPECT_GE(screens, 5);
    for (const auto &f : AuditUnlisted("lender", findings, exceptionsTable()))
        ADD_FAILURE() << FormatAuditFinding("lender", f);
    for (const auto &text : driver->Unexpected()) std::printf("lender | box | %s\n", text.c_str());
}

}  // namespace
