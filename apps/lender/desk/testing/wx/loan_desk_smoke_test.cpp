// The loan and return desks on the wx back end under Xvfb: a patron of the test's own at the desk
// and an item whose status may not be lent, so that the desk shows Server's check list on its
// second screen; a demo loan and its return with the bars, the loan line and the Returns pane;
// a demo loan renewed by barcode to the date the renewal dialog proposes; screenshots among the
// build's test artifacts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/lender_wiring.h"
#include "apps/lender/desk/loan_session.h"
#include "apps/lender/desk/loan_user_info.h"
#include "apps/lender/desk/renewals.h"
#include "apps/lender/desk/return_panes.h"
#include "apps/lender/desk/return_session.h"
#include "apps/lender/desk/return_views.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "client/controls/list_box.h"
#include "client/controls/number_fields.h"
#include "client/controls/screen_line.h"
#include "client/controls/tab_browser.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/requests/request_base.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

TEST(LenderWx, TheLoanDeskShowsServersChecks) {
    UseLenderRuntimeFolder("wxdesk");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_lender_wxdesk_", true, [](DemoRuntime &demo) {
        AddDeskPatron(demo, {"20009000000041", 4, "Screen", "Sam", kFullRights});
        AddDeskItem(demo, "WX-NOLEND", 5, "03");
    }));
    ASSERT_TRUE(server.Start(LenderServerSetup(server), 3)) << server.Errors();
    AddLibraryLine("Demo patrons", "L-PAT", server.Address());
    PrepareWxDeskClient();
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WireLenderServices();
        LenderMainFrame frame;
        app.SetMainWindow(&frame);
        AnswerDeskLogin(driver);
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        app.Send(&frame, kMsgSelectLibrary, reinterpret_cast<int64_t>("L-PAT"));
        ASSERT_EQ(frame.Context().library, "L-PAT");
        frame.UserBar().Edit()->SetText("20009000000041");
        app.Send(&frame, UI_COMMAND, LenderMainFrame::kCmdPatronGo);
        ASSERT_TRUE(frame.Context().IsPatronLoaded());
        frame.ItemBar().Edit()->SetText("WX-NOLEND");
        app.Send(&frame, UI_COMMAND, LenderMainFrame::kCmdItemGo);
        LoanSession *desk = frame.Loan().Session();
        ASSERT_NE(desk, nullptr);
        EXPECT_EQ(desk->CheckState(), LoanSession::kLoanChecks);
        EXPECT_GT(desk->GetAListBox(LoanSession::kChecks)->Count(), 0);
        EXPECT_TRUE(desk->Item(LoanSession::kOverrideLoan)->Visible());
        EXPECT_TRUE(desk->Item(LoanSession::kCancelLoan)->Visible());
        // A patron without cash shows a balance of 0.00 (never -0.00).
        EXPECT_EQ(frame.Loan().UserInfo()->Item(LoanUserInfo::kBalance)->Text().find('-'), std::string::npos);
        SettleResized(app, frame);
        EXPECT_TRUE(SaveShot(app, frame, "lender_wx_loan_desk_checks.png"));
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        frame.Destroy();
    }
    UnwireLenderServices();
    EndWxClient(server);
}

// A demo loan and its return at the desk, as the desk meets them: the patron and item bars
// show their labels and a whole 14-digit barcode, the loan line names the title, and the
// Returns pane shows the returned item with its title and the patron's name.
TEST(LenderWx, ALoanAndItsReturnShowTheTitleAndThePatron) {
    UseLenderRuntimeFolder("wxreturn");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_lender_wxreturn_", true));
    ASSERT_TRUE(server.Start(LenderServerSetup(server), 3)) << server.Errors();
    AddLibraryLine("Demo patrons", "L-PAT", server.Address());
    PrepareWxDeskClient();
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WireLenderServices();
        LenderMainFrame frame;
        app.SetMainWindow(&frame);
        AnswerDeskLogin(driver);
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        app.Send(&frame, kMsgSelectLibrary, reinterpret_cast<int64_t>("L-PAT"));
        ASSERT_EQ(frame.Context().library, "L-PAT");
        app.RunUntilIdle();
        // Each bar's edit holds a whole barcode in its font.
        for (LenderFieldBar *bar : {&frame.UserBar(), &frame.ItemBar()}) {
            UiWindow *edit = bar->Edit();
            ASSERT_NE(edit, nullptr);
            const UiFont font = edit->Font() ? *edit->Font() : UiFont{};
            int text = app.Backend().MeasureText(font, "30001000000002");
            EXPECT_GT(text, 0);
            EXPECT_GE(edit->ClientRect().Width(), text + 4) << bar->Name();
            // The caption before it names the bar, in the bar's font.
            ASSERT_NE(bar->BitmapField(), nullptr);
            EXPECT_EQ(bar->BitmapField()->Text(), bar == &frame.UserBar() ? "Patron" : "Item");
            EXPECT_GE(bar->BitmapField()->Rect().Width(), app.Backend().MeasureText(font, bar->BitmapField()->Text()));
            EXPECT_LE(bar->BitmapField()->Rect().right, edit->Rect().left);
        }
        frame.UserBar().Edit()->SetText("20001000000001");
        app.Send(&frame, UI_COMMAND, LenderMainFrame::kCmdPatronGo);
        ASSERT_TRUE(frame.Context().IsPatronLoaded());
        frame.ItemBar().Edit()->SetText("30001000000002");
        app.Send(&frame, UI_COMMAND, LenderMainFrame::kCmdItemGo);
        LoanSession *desk = frame.Loan().Session();
        ASSERT_NE(desk, nullptr);
        AListBox *loans = desk->GetAListBox(LoanSession::kLoans);
        ASSERT_EQ(loans->Count(), 1) << LastRequestResult.error_text;
        std::string line;
        loans->GetLine(&line, 0);
        EXPECT_NE(line.find("30001000000002"), std::string::npos) << line;
        EXPECT_NE(line.find("How to program a computer"), std::string::npos) << "the title: " << line;
        // The list's columns are titled over the loan line's segments.
        const std::string caption = loans->CaptionLine();
        EXPECT_EQ(ScreenLineSegmentCount(caption.c_str()), ScreenLineSegmentCount(line.c_str())) << caption;
        std::vector<std::string> titles;
        for (int i = 0; i < ScreenLineSegmentCount(caption.c_str()); ++i)
            titles.push_back(ScreenLineSegmentText(caption.c_str(), i));
        EXPECT_EQ(titles, (std::vector<std::string>{"Due", "Item", "Title"})) << caption;
        // The return of the item on the return page.
        frame.SelectMainTabPage(LenderMainFrame::kReturnPage, ReturnTree::kSession);
        app.RunUntilIdle();
        frame.ItemBar().Edit()->SetText("30001000000002");
        app.Send(&frame, UI_COMMAND, LenderMainFrame::kCmdItemGo);
        app.RunUntilIdle();
        ReturnSession *returns = frame.Return().Session();
        ASSERT_NE(returns, nullptr);
        auto *browser = dynamic_cast<ATabBrowser *>(returns->GetControl(ReturnSession::kBrowser, BDLG_NONE));
        ASSERT_NE(browser, nullptr);
        // The pane shows its browser (a squeezed one used to collapse for good).
        EXPECT_FALSE(browser->Rect().Empty());
        EXPECT_TRUE(browser->Visible());
        std::ifstream in(browser->ShownFile());
        std::stringstream shown;
        shown << in.rdbuf();
        EXPECT_NE(shown.str().find("30001000000002"), std::string::npos) << shown.str();
        EXPECT_NE(shown.str().find("How to program a computer"), std::string::npos) << "the title: " << shown.str();
        EXPECT_NE(shown.str().find("Smith"), std::string::npos) << "the patron: " << shown.str();
        // The return's line in the History names the patron, not only Server's id of him.
        frame.SelectMainTabPage(LenderMainFrame::kReturnPage, ReturnTree::kHistory);
        app.RunUntilIdle();
        ASSERT_NE(frame.Return().History(), nullptr);
        AListBox *history = frame.Return().History()->GetAListBox(ReturnHistory::kList);
        ASSERT_NE(history, nullptr);
        ASSERT_GE(history->Count(), 1);
        std::string logged;
        history->GetLine(&logged, history->Count() - 1);
        EXPECT_NE(logged.find("Smith"), std::string::npos) << "the history line: " << logged;
        EXPECT_NE(logged.find("30001000000002"), std::string::npos) << logged;
        frame.SelectMainTabPage(LenderMainFrame::kReturnPage, ReturnTree::kSession);
        SettleResized(app, frame);
        EXPECT_TRUE(SaveShot(app, frame, "lender_wx_return_desk.png"));
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        frame.Destroy();
    }
    UnwireLenderServices();
    EndWxClient(server);
}

// A demo loan renewed at the desk by its barcode, as the desk meets it: lent to the demo's
// ordinary borrower, renewed nine days before its due date (the demo renews from two weeks
// before), the dialog proposes a later date than the current one, and OK with that date is
// accepted by Server, which keeps it as the new due date.
TEST(LenderWx, ARenewalToTheProposedDateIsAccepted) {
    UseLenderRuntimeFolder("wxrenew");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_lender_wxrenew_", true));
    const std::string clock = server.Runtime().dir() + "/clock";
    std::ofstream(clock) << "20270101 1000\n";
    ClientServerSetup setup = LenderServerSetup(server);
    setup.serverConfig += "(Test)\nClock = " + clock + "\n";
    ASSERT_TRUE(server.Start(setup, 3)) << server.Errors();
    AddLibraryLine("Demo patrons", "L-PAT", server.Address());
    PrepareWxDeskClient();
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WireLenderServices();
        LenderMainFrame frame;
        app.SetMainWindow(&frame);
        AnswerDeskLogin(driver);
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        app.Send(&frame, kMsgSelectLibrary, reinterpret_cast<int64_t>("L-PAT"));
        ASSERT_EQ(frame.Context().library, "L-PAT");
        // The loan, on the first of the month.
        frame.UserBar().Edit()->SetText("20001000000001");
        app.Send(&frame, UI_COMMAND, LenderMainFrame::kCmdPatronGo);
        ASSERT_TRUE(frame.Context().IsPatronLoaded());
        frame.ItemBar().Edit()->SetText("30001000000002");
        app.Send(&frame, UI_COMMAND, LenderMainFrame::kCmdItemGo);
        ASSERT_EQ(frame.Loan().Session()->GetAListBox(LoanSession::kLoans)->Count(), 1) << LastRequestResult.error_text;
        const int32_t doc = RequestC0441::Instance()->DocNumber(), sequence = RequestC0441::Instance()->ItemSequence();
        // Nine days before the due date: renewed by the barcode to the proposed date.
        std::ofstream(clock) << "20270120 1000\n";
        int result = -1;
        driver.OnNextModal([](UiTestDriver &ask) {
            ask.TypeInto(6037, "30001000000002");
            ask.Press(IDOK);
        });
        UtilLoanRenew dialog(&frame, &result);
        ASSERT_EQ(result, 0) << LastRequestResult.error_text;
        long dueDate = 0, proposed = 0, hour = -1;
        std::string message;
        int end = driver.RunModal(dialog, &frame, [&](UiTestDriver &d) {
            if (auto *due = dynamic_cast<ADateDisplay *>(d.Control(UtilLoanRenew::kDueDate))) dueDate = due->GetDateValue();
            if (auto *e = dynamic_cast<ADateEdit *>(d.Control(UtilLoanRenew::kNewDate))) proposed = e->GetDateValue();
            if (auto *t = dynamic_cast<ATimeEdit *>(d.Control(UtilLoanRenew::kNewHour))) hour = t->GetTimeValue();
            message = d.Text(UtilLoanRenew::kMessage);
            for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
            EXPECT_TRUE(SaveShot(app, dialog, "lender_wx_renewal.png"));
            d.Press(UtilLoanRenew::kOk);
        });
        EXPECT_EQ(end, IDOK) << LastRequestResult.error_text;
        EXPECT_EQ(dueDate, 20270129);
        EXPECT_GT(proposed, dueDate) << message;
        // Server keeps the proposed date as the loan's due date.
        RequestC0440 &renewal = *RequestC0440::Instance();
        RequestResult out;
        renewal.Get(out, "L-PAT", doc, sequence);
        EXPECT_TRUE(out.error_code == 0 || out.error_code == 20) << out.error_text;
        EXPECT_EQ(renewal.DueDate(), proposed);
        EXPECT_EQ(renewal.DueHour(), hour);
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        frame.Destroy();
    }
    UnwireLenderServices();
    EndWxClient(server);
}
