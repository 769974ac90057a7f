// Lender's screens on the wx back end under Xvfb against the demo Server: every node of every
// main-tab page and each screen of the hold creation form, audited as the headless walk audits
// them, a screenshot of each among the build's test artifacts, and not one critical or warning
// line of GTK on the way.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>
#include <string>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/lender_wiring.h"
#include "apps/lender/desk/loan_panes.h"
#include "apps/lender/desk/loan_session.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "apps/lender/patron/hold_delete.h"
#include "apps/lender/patron/hold_lists.h"
#include "apps/lender/patron/item_create_hold.h"
#include "apps/lender/patron/loan_desk_dialogs.h"
#include "apps/lender/patron/user_loan.h"
#include "apps/lender/patron/user_tab_layout.h"
#include "apps/lender/patron/user_tree.h"
#include "apps/lender/patron/util_create_hold.h"
#include "client/controls/list_box.h"
#include "client/controls/expand_edit.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/requests/request_base.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/painter.h"
#include "client/ui/picture.h"
#include "client/ui/resources.h"
#include "client/ui/screen_audit.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

// The picture's part of width w from column x (its height whole).
UiImage Cut(const UiImage &all, int x, int w) {
    UiImage part;
    part.width = w;
    part.height = all.height;
    for (int y = 0; y < all.height; ++y) {
        auto row = all.rgb.begin() + (size_t(y) * size_t(all.width) + size_t(x)) * 3;
        part.rgb.insert(part.rgb.end(), row, row + w * 3);
    }
    return part;
}

constexpr uint32_t kMask = 0xC0C0C0;  // light grey shows what lies beneath

// A picture rather than a plain square of one colour: at least three colours besides the mask.
bool IsAPicture(const UiImage &icon) {
    std::set<uint32_t> colours;
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x)
            if (icon.Pixel(x, y) != kMask) colours.insert(icon.Pixel(x, y));
    return colours.size() >= 3;
}

// Whether the screenshot shows the picture somewhere pixel for pixel (its mask not compared).
bool Shows(const UiImage &shot, const UiImage &picture) {
    for (int y0 = 0; y0 + picture.height <= shot.height; ++y0)
        for (int x0 = 0; x0 + picture.width <= shot.width; ++x0) {
            bool same = true;
            for (int y = 0; y < picture.height && same; ++y)
                for (int x = 0; x < picture.width && same; ++x) {
                    uint32_t c = picture.Pixel(x, y);
                    same = c == kMask || shot.Pixel(x0 + x, y0 + y) == c;
                }
            if (same) return true;
        }
    return false;
}

// The shown window below the root (itself included) whose caption is the text, or null.
const UiWindow *captioned(const UiWindow &root, const std::string &caption) {
    if (root.Visible() && root.Text() == caption) return &root;
    for (const UiWindow *c : root.Children())
        if (const UiWindow *w = captioned(*c, caption)) return w;
    return nullptr;
}

}  // namespace

TEST(LenderScreensWx, EveryScreenShownWithoutGtkComplaints) {
    UseLenderRuntimeFolder("screens-wx");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_lender_screens_wx_", true));
    ASSERT_TRUE(server.Start(LenderServerSetup(server), 3)) << server.Errors();
    AddLibraryLine("Demo patrons", "L-PAT", server.Address());
    PrepareWxDeskClient();
    WriteCommonSetting("Date_Format", "DateSequence", "dmy");
    WriteCommonSetting("Date_Format", "DateSeparator", ".");
    WireLenderPatronTab();
    WireLoanPatronDialogs();
    WireHoldUtilities();
    WireHoldLists();
    WireHoldCreation();
    WireHoldCreationUtility();
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WireLenderServices();
        LenderMainFrame frame;
        app.SetMainWindow(&frame);
        AnswerDeskLogin(driver);
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        app.Send(&frame, kMsgSelectLibrary, reinterpret_cast<int64_t>("L-PAT"));
        LenderContext &c = frame.Context();
        ASSERT_EQ(c.LoadPatron(&frame, "L-PAT", "20001000000001"), 0);
        ASSERT_EQ(c.FindItem(&frame, "L-PAT", "30001000000001"), 0);
        std::vector<UiAuditFinding> findings;
        int screens = 0, shots = 0;
        auto shoot = [&](UiWindow &w, const std::string &name) {
            SettleNative(app);
            if (SaveShot(app, w, "lender_screen_" + ScreenFileName(name) + ".png")) ++shots;
            else ADD_FAILURE() << "no screenshot of " << name;
            std::fprintf(stderr, "lender (wx): %s shown, %d GTK lines so far\n", name.c_str(), WxGtkProblemCount());
        };
        for (int page = LenderMainFrame::kLoanPage; page <= LenderMainFrame::kSearchPage; ++page) {
            ABaseSwitchTree *tree = frame.Tree(page);
            ASSERT_NE(tree, nullptr) << page;
            for (size_t i = 0; i < tree->TreeItems().size(); ++i) {
                frame.SelectMainTabPage(page, tree->ItemCommand(int(i)));
                const std::string screen = "page " + std::to_string(page) + " " + tree->TreeItems()[i].text;
                shoot(frame, screen);
                for (auto &f : AuditScreen(frame, screen)) findings.push_back(f);
                ++screens;
            }
        }
        // The patron panes of the loan and the return page, with the patron loaded and no loan
        // made yet, at the frame's opening and its smallest size: "Cash list" and "Letters"
        // whole inside their form as GTK lays them out (the pane was lower than the form and
        // cut them).
        const UiRect opened = frame.Rect();
        for (bool smallest : {false, true}) {
            if (smallest) AuditShrinkToSmallest(app, frame);
            for (int page : {int(LenderMainFrame::kLoanPage), int(LenderMainFrame::kReturnPage)}) {
                frame.SelectMainTabPage(page, 1);
                const std::string screen =
                    "patron pane " + std::to_string(page) + (smallest ? " smallest" : "");
                shoot(frame, screen);
                for (const char *caption : {"Cash list", "Letters"}) {
                    const UiWindow *button = captioned(frame, caption);
                    ASSERT_NE(button, nullptr) << screen << ": no " << caption;
                    ASSERT_NE(button->Parent(), nullptr);
                    EXPECT_EQ(WxCutButtons(*button->Parent()), std::vector<std::string>{}) << screen;
                }
                for (auto &f : AuditScreen(frame, screen)) findings.push_back(f);
                ++screens;
            }
        }
        frame.Move(opened);
        // The hold creation form, each of its screens.
        int status = -1;
        UtilCreateHold hold(&frame, c.patronId, c.docNumber, c.itemSequence, &status);
        ASSERT_EQ(status, 0);
        driver.RunModal(hold, &frame, [&](UiTestDriver &d) {
            for (int s = 0; s < hold.ScreenCount(); ++s) {
                hold.GoToScreen(s, 0, 1);
                const std::string screen = "5160 UtilCreateHold" + (s ? ", screen " + std::to_string(s) : "");
                shoot(hold, "hold form " + std::to_string(s));
                for (auto &f : AuditScreen(hold, screen)) findings.push_back(f);
                ++screens;
            }
            d.Press(IDCANCEL);
        });
        // A patron's loans, kept under a name of its own: the demo's ordinary borrower borrows
        // both copies of title 1 at the loan desk (Server makes the loans; after the hold form,
        // which a loan of its title would refuse), then his page shows them, the first chosen.
        frame.SelectMainTabPage(LenderMainFrame::kLoanPage, LoanTree::kSession);
        frame.UserBar().Edit()->SetText("20001000000001");
        app.Send(&frame, UI_COMMAND, LenderMainFrame::kCmdPatronGo);
        ASSERT_TRUE(c.IsPatronLoaded());
        for (const char *item : {"30001000000001", "30001000000002"}) {
            frame.ItemBar().Edit()->SetText(item);
            app.Send(&frame, UI_COMMAND, LenderMainFrame::kCmdItemGo);
        }
        ASSERT_NE(frame.Loan().Session(), nullptr);
        ASSERT_EQ(frame.Loan().Session()->GetAListBox(LoanSession::kLoans)->Count(), 2) << LastRequestResult.error_text;
        frame.SelectMainTabPage(LenderMainFrame::kPatronPage, UserTree::kLoan);
        auto *loans = dynamic_cast<UserLoan *>(dynamic_cast<UserTabLayout &>(frame.Patron()).Loan());
        ASSERT_NE(loans, nullptr);
        EXPECT_EQ(loans->GetAListBox(UserLoan::kList)->Count(), 2);
        driver.ActIn(*loans);
        driver.ClickListLine(UserLoan::kList, 0);
        shoot(frame, "patron loans");
        {
            // The chosen loan's page, as the wx view shows it: words, its dates in the one format.
            ASSERT_NE(loans->ExpandView(), nullptr);
            UiWindow *page = loans->ExpandView()->Item(UserLoanExpand::kBrowser);
            ASSERT_NE(page, nullptr);
            const std::string shown = app.Backend().NativeText(*page);
            for (const char *word : {"Status", "On loan", "Lent on", "Due date"})
                EXPECT_NE(shown.find(word), std::string::npos) << word << " in: " << shown;
            for (const char *name : {"STATUS", "LOAN_DATE", "DUE_DATE"})
                EXPECT_EQ(shown.find(name), std::string::npos) << name << " in: " << shown;
            EXPECT_EQ(AuditForeignFormats(shown), std::vector<std::string>{}) << shown;
        }
        {
            // What the screenshot shows: the main tabs' five pictures of Lender's bitmap, each a
            // picture of its own, and the bars' edit buttons their picture.
            UiImage shot, tabs;
            ASSERT_TRUE(UiLoadPicture(ArtifactFolder() + "/lender_screen_patron_loans.png", &shot));
            const std::string path = BitmapPath(LenderMainFrame::kTabImages);
            EXPECT_NE(path.find("lender"), std::string::npos) << path;
            ASSERT_TRUE(UiLoadPicture(path, &tabs)) << path;
            ASSERT_EQ(frame.TabStrip()->IconCount(), LenderMainFrame::kTabImageCount);
            ASSERT_EQ(tabs.width, 16 * LenderMainFrame::kTabImageCount);
            std::vector<std::vector<uint8_t>> seen;
            for (int i = 0; i < LenderMainFrame::kTabImageCount; ++i) {
                UiImage icon = Cut(tabs, 16 * i, 16);
                EXPECT_TRUE(IsAPicture(icon)) << "tab " << i;
                EXPECT_TRUE(Shows(shot, icon)) << "tab " << i << " not on the screen";
                for (const auto &other : seen) EXPECT_NE(icon.rgb, other) << "tab " << i;
                seen.push_back(icon.rgb);
            }
            for (LenderFieldBar *bar : {&frame.UserBar(), &frame.ItemBar()}) {
                auto *edit = dynamic_cast<ToolBarExpandEdit *>(bar->Edit());
                ASSERT_NE(edit, nullptr);
                ASSERT_NE(edit->Button(), nullptr);
                ASSERT_NE(edit->Button()->Picture(), nullptr) << bar->Name();
                EXPECT_TRUE(IsAPicture(*edit->Button()->Picture())) << bar->Name();
                EXPECT_TRUE(Shows(shot, *edit->Button()->Picture())) << bar->Name() << "'s button not on the screen";
            }
        }
        for (auto &f : AuditScreen(frame, "patron loans")) findings.push_back(f);
        ++screens;
        for (const auto &f : findings) std::printf("%s\n", FormatAuditFinding("lender", f).c_str());
        std::printf("lender (wx): %d screens walked, %d screenshots, %zu findings, %d GTK lines\n", screens,
                    shots, findings.size(), WxGtkProblemCount());
        EXPECT_GE(screens, 15);
        for (const auto &f : AuditUnlisted("lender", findings, ScreenExceptionsTable()))
            ADD_FAILURE() << FormatAuditFinding("lender", f);
        // GTK logs a critical or warning line for a widget given less room than it needs or
        // drawn before it has its size: none, from the frame's start to the last screen.
        EXPECT_EQ(WxGtkProblemCount(), 0);
        for (const auto &t : driver.Unexpected()) std::printf("lender | box | %s\n", t.c_str());
        frame.Destroy();
    }
    SetPatronPageMakers({});
    UnwireLenderServices();
    EndWxClient(server);
}
