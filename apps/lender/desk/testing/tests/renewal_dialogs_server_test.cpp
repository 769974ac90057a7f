// The renewal, recall and due-date dialogs headless against the real Server on the demo
// runtime, in the frame logged in as the desk user DESK: two patrons of the test's own (one
// may override checks, one may not), items of their own lent in the tests, Server's clock set
// through the test build's clock file, and the recall letter printed on a CUPS queue of the
// test's own and read back with pdftotext.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "apps/lender/desk/desk_options.h"
#include "apps/lender/desk/due_dates.h"
#include "apps/lender/desk/lender_settings.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/renewals.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/core/settings.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/circulation/desk_requests.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/requests/request_base.h"
#include "client/testing/cups_scheduler.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture server;
const char *const kDesk = "L-PAT";
const char *const kMayOverride = "20009000000011";
const char *const kMayNot = "20009000000012";
constexpr int kAskCodeEdit = 6037;  // the barcode question's edit
// Items RN-1 ... of titles of their own (5 on), all of status 01.
constexpr int kItems = 12;  // RN-1 ... RN-12

class RenewalDialogs : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("renew");
        ASSERT_TRUE(server.Make("kv_lender_renew_", true));
        DemoRuntime &demo = server.Runtime();
        AddDeskPatron(demo, {kMayOverride, 4, "Renew", "Rita", kFullRights});
        AddDeskPatron(demo, {kMayNot, 5, "Norights", "Ned", "202 20991231\n204 Y\n205 Y\n206 N\n207 Y\n209 Y\n210 Y\n"});
        for (int i = 1; i <= kItems; ++i)
            AddDeskItem(demo, "RN-" + std::to_string(i), 4 + i, "01");
        ASSERT_TRUE(demo.load());
        std::ofstream(demo.dir() + "/clock") << "20240201 1000\n";
        ClientServerSetup setup = LenderServerSetup(server);
        setup.serverConfig += "(Test)\nClock = " + demo.dir() + "/clock\n";
        ASSERT_TRUE(server.Start(setup, 3)) << server.Errors();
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
    void SetUp() override {
        LenderFrameTest::SetUp();
        SetDay("20240201 1000");
        fs::remove(InstallRoot() + "/lender/tab/lender.ini");
    }
    bool AtDesk() {
        if (!StartFrame()) return false;
        app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        return frame->Context().library == kDesk;
    }
    static void SetDay(const char *stamp) { std::ofstream(server.Runtime().dir() + "/clock") << stamp << "\n"; }
    void LenderIni(const std::string &text) {
        fs::create_directories(InstallRoot() + "/lender/tab");
        std::ofstream(InstallRoot() + "/lender/tab/lender.ini") << text;
    }
    // Lends the item to the patron; its title and sequence.
    static void Lend(const char *patron, const std::string &barcode, int32_t &doc, int32_t &sequence) {
        std::string id = DeskPatronId(patron);
        ASSERT_NE(id, "");
        RequestC0441 &loan = *RequestC0441::Instance();
        RequestResult out;
        loan.ClearOverrides();
        loan.Send(out, kDesk, id, barcode, false);
        ASSERT_EQ(out.error_code, 0) << barcode << ": " << out.error_text;
        doc = loan.DocNumber();
        sequence = loan.ItemSequence();
    }
    // The loan's due date as Server keeps it (the renewal dialogue shows it, also when it
    // warns that it is too early to renew).
    static long DueOf(int32_t doc, int32_t sequence) {
        RequestC0440 &dialogue = *RequestC0440::Instance();
        RequestResult out;
        dialogue.Get(out, kDesk, doc, sequence);
        return out.error_code == 0 || out.error_code == 20 ? dialogue.DueDate() : -1;
    }
    static long DateIn(UiTestDriver &d, int id) {
        auto *e = dynamic_cast<ADateEdit *>(d.Control(id));
        return e ? e->GetDateValue() : -1;
    }
    static long HourIn(UiTestDriver &d, int id) {
        auto *e = dynamic_cast<ATimeEdit *>(d.Control(id));
        return e ? e->GetTimeValue() : -1;
    }
    static void SetDate(UiTestDriver &d, int id, long date) {
        if (auto *e = dynamic_cast<ADateEdit *>(d.Control(id))) e->SetDateValue(date);
    }
    static void SetHour(UiTestDriver &d, int id, long hour) {
        if (auto *e = dynamic_cast<ATimeEdit *>(d.Control(id))) e->SetTimeValue(hour);
    }
};

TEST_F(RenewalDialogs, LoanRenewProposesRenewsAndKeepsToTheOverrideRight) {
    ASSERT_TRUE(AtDesk());
    int32_t doc1 = 0, seq1 = 0, doc2 = 0, seq2 = 0, doc3 = 0, seq3 = 0;
    Lend(kMayOverride, "RN-1", doc1, seq1);
    Lend(kMayOverride, "RN-2", doc2, seq2);
    Lend(kMayNot, "RN-3", doc3, seq3);

    // Within a week of the due date the loan may be renewed: the dialog opens on Server's
    // proposal, and OK renews to it.
    SetDay("20240228 1000");
    long proposed = 0, hour = -1;
    driver->OnNextModal([&](UiTestDriver &d) {
        proposed = DateIn(d, LoanRenew::kDate);
        hour = HourIn(d, LoanRenew::kHour);
        d.Press(LoanRenew::kOk);
    });
    EXPECT_EQ(RunLoanRenew(frame.get(), "", doc1, seq1), IDOK);
    EXPECT_EQ(proposed, RequestC0445::Instance()->DueDate());
    EXPECT_GT(proposed, 20240229);
    EXPECT_EQ(hour, RequestC0445::Instance()->DueHour());
    EXPECT_EQ(DueOf(doc1, seq1), proposed);

    // Too early to renew: the checks stand; without the override right they can only be
    // cancelled and nothing is renewed.
    SetDay("20240202 1000");
    const long before = DueOf(doc3, seq3);
    bool okEnabled = true;
    driver->OnNextModal([&](UiTestDriver &list) {
        okEnabled = list.Enabled(IDOK);
        list.Press(IDCANCEL);
    });
    EXPECT_EQ(RunLoanRenew(frame.get(), "", doc3, seq3), 2);
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(DueOf(doc3, seq3), before);

    // With the right, OK on the checks opens the dialog and OK renews to the date chosen.
    driver->OnNextModal([&](UiTestDriver &list) {
        okEnabled = list.Enabled(IDOK);
        list.OnNextModal([](UiTestDriver &d) {
            SetDate(d, LoanRenew::kDate, 20240322);
            d.Press(LoanRenew::kOk);
        });
        list.Press(IDOK);
    });
    EXPECT_EQ(RunLoanRenew(frame.get(), "", doc2, seq2), IDOK);
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(DueOf(doc2, seq2), 20240322);
}

TEST_F(RenewalDialogs, LoanRenewForAPatronOnlyHandsTheDateBack) {
    ASSERT_TRUE(AtDesk());
    int32_t doc = 0, seq = 0;
    Lend(kMayOverride, "RN-10", doc, seq);
    const long before = DueOf(doc, seq);
    SetDay("20240228 1000");
    long shown = 0;
    driver->OnNextModal([&](UiTestDriver &d) {
        shown = DateIn(d, LoanRenew::kDate);
        SetDate(d, LoanRenew::kDate, 20240330);
        SetHour(d, LoanRenew::kHour, 1700);
        d.Press(LoanRenew::kOk);
    });
    EXPECT_EQ(RunLoanRenew(frame.get(), DeskPatronId(kMayOverride), 0, 0), IDOK);
    EXPECT_GT(shown, 20240228) << "Server's proposal for the patron's loans";
    const C0445Message &m = RequestC0445::Instance()->Record().Msg();
    EXPECT_EQ(std::string(m.due_date, 8) + std::string(m.due_hour, 4), "202403301700");
    EXPECT_EQ(DueOf(doc, seq), before) << "the caller renews the loans, not the dialog";
}

TEST_F(RenewalDialogs, LoanExtendSetsTheNewDate) {
    ASSERT_TRUE(AtDesk());
    int32_t doc = 0, seq = 0;
    Lend(kMayOverride, "RN-4", doc, seq);
    // The caller's loan in the C0445 object, as the loan views put it there.
    RequestResult out;
    RequestC0445::Instance()->Get(out, kDesk, doc, seq);
    driver->OnNextModal([](UiTestDriver &d) {
        SetDate(d, LoanExtend::kDate, 20240410);
        SetHour(d, LoanExtend::kHour, 1800);
        d.Press(LoanExtend::kOk);
    });
    EXPECT_EQ(RunLoanExtend(frame.get()), IDOK);
    EXPECT_EQ(DueOf(doc, seq), 20240410);
}

TEST_F(RenewalDialogs, UtilLoanRenewByBarcode) {
    ASSERT_TRUE(AtDesk());
    int32_t doc5 = 0, seq5 = 0, doc6 = 0, seq6 = 0;
    Lend(kMayOverride, "RN-5", doc5, seq5);
    Lend(kMayOverride, "RN-6", doc6, seq6);
    int result = -1;
    // Cancelled at the barcode question, and a barcode nobody has: 1 ends the repetition.
    driver->OnNextModal([](UiTestDriver &ask) { ask.Press(IDCANCEL); });
    { UtilLoanRenew dialog(frame.get(), &result); }
    EXPECT_EQ(result, 1);
    driver->OnNextModal([](UiTestDriver &ask) {
        ask.TypeInto(kAskCodeEdit, "NO-SUCH-ITEM");
        ask.Press(IDOK);
    });
    driver->ExpectBox("", IDOK);
    { UtilLoanRenew dialog(frame.get(), &result); }
    EXPECT_EQ(result, 1);
    // Too early, the checks refused: 2, and the next barcode would be asked for.
    SetDay("20240202 1000");
    driver->OnNextModal([](UiTestDriver &ask) {
        ask.TypeInto(kAskCodeEdit, "RN-5");
        ask.OnNextModal([](UiTestDriver &list) { list.Press(IDCANCEL); });
        ask.Press(IDOK);
    });
    { UtilLoanRenew dialog(frame.get(), &result); }
    EXPECT_EQ(result, 2);

    // Near the due date: the two screens show the patron and the loan; OK renews.
    SetDay("20240228 1000");
    driver->OnNextModal([](UiTestDriver &ask) {
        ask.TypeInto(kAskCodeEdit, "RN-6");
        ask.Press(IDOK);
    });
    UtilLoanRenew dialog(frame.get(), &result);
    ASSERT_EQ(result, 0);
    std::string address, barcode, item, itemBarcode;
    long loanDate = 0, dueDate = 0, newDate = 0;
    int end = driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
        address = d.Text(UtilLoanRenew::kAddress1) + "|" + d.Text(UtilLoanRenew::kAddress2);
        barcode = d.Text(UtilLoanRenew::kPatronBarcode);
        item = d.Text(UtilLoanRenew::kItem);
        itemBarcode = d.Text(UtilLoanRenew::kItemBarcode);
        if (auto *loan = dynamic_cast<ADateDisplay *>(d.Control(UtilLoanRenew::kLoanDate))) loanDate = loan->GetDateValue();
        if (auto *due = dynamic_cast<ADateDisplay *>(d.Control(UtilLoanRenew::kDueDate))) dueDate = due->GetDateValue();
        newDate = DateIn(d, UtilLoanRenew::kNewDate);
        EXPECT_EQ(d.FocusedId(), UtilLoanRenew::kNewDate);
        SetDate(d, UtilLoanRenew::kNewDate, 20240325);
        d.Press(UtilLoanRenew::kOk);
    });
    EXPECT_EQ(end, IDOK);
    EXPECT_EQ(address, "Rita Renew|1 Test Road");
    EXPECT_EQ(barcode, kMayOverride);
    char key[24];
    std::snprintf(key, sizeof key, "%09d-%06d", doc6, seq6);
    EXPECT_EQ(item, key);
    EXPECT_EQ(itemBarcode, "RN-6");
    EXPECT_EQ(loanDate, 20240201);
    EXPECT_GT(dueDate, 20240201);
    EXPECT_GT(newDate, dueDate);
    EXPECT_EQ(DueOf(doc6, seq6), 20240325);
}

// A loan whose due date was moved past what a renewal gives: the checks (too early) are
// accepted with the override right, and the dialog's message line says that the loan rules give
// no later date, beside the proposal that stays before the current due date.
TEST_F(RenewalDialogs, UtilLoanRenewSaysWhenNoLaterDateCanBeProposed) {
    ASSERT_TRUE(AtDesk());
    int32_t doc = 0, seq = 0;
    Lend(kMayOverride, "RN-11", doc, seq);
    RequestResult out;
    RequestC0445::Instance()->Extend(out, kDesk, doc, seq, 20240601, 0, true);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(DueOf(doc, seq), 20240601);
    int result = -1;
    driver->OnNextModal([](UiTestDriver &ask) {
        ask.TypeInto(kAskCodeEdit, "RN-11");
        ask.OnNextModal([](UiTestDriver &list) { list.Press(IDOK); });
        ask.Press(IDOK);
    });
    UtilLoanRenew dialog(frame.get(), &result);
    ASSERT_EQ(result, 0);
    long proposed = 0;
    std::string message;
    int end = driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
        proposed = DateIn(d, UtilLoanRenew::kNewDate);
        message = d.Text(UtilLoanRenew::kMessage);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(end, IDCANCEL);
    EXPECT_LE(proposed, 20240601);
    EXPECT_NE(message.find("no due date after the current one"), std::string::npos) << message;
    EXPECT_EQ(DueOf(doc, seq), 20240601);

    // The loan page's renewal, given the loan's due date, says the same.
    int32_t doc2 = 0, seq2 = 0;
    Lend(kMayOverride, "RN-12", doc2, seq2);
    RequestC0445::Instance()->Extend(out, kDesk, doc2, seq2, 20240601, 0, true);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    message.clear();
    driver->OnNextModal([&](UiTestDriver &list) {
        list.OnNextModal([&](UiTestDriver &d) {
            message = d.Text(LoanRenew::kMessage);
            d.Press(IDCANCEL);
        });
        list.Press(IDOK);
    });
    EXPECT_EQ(RunLoanRenew(frame.get(), "", doc2, seq2, 20240601), IDCANCEL);
    EXPECT_NE(message.find("no due date after the current one"), std::string::npos) << message;
}

TEST_F(RenewalDialogs, RecallDatesAsksForEachTypeBooksTheRecallAndPrintsTheLetter) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("recall")) << cups.Errors();
    // The printout row first: the frame's print utility reads the settings when it is made.
    CupsDeskPrinting desk(cups, "recall", "RecallLetter");
    ASSERT_TRUE(desk.Ready());
    ASSERT_TRUE(AtDesk());
    int32_t doc = 0, seq = 0;
    Lend(kMayOverride, "RN-7", doc, seq);
    // A loan that is not there: the dialog does not open.
    driver->ExpectBox("", IDOK);
    EXPECT_EQ(RunRecallDates(frame.get(), 999999, 1), 2);

    RequestC0469 &recall = *RequestC0469::Instance();
    std::vector<int> types;
    long current = 0, proposed = 0;
    bool readOnly = false;
    driver->OnNextModal([&](UiTestDriver &d) {
        current = DateIn(d, RecallDates::kCurrentDate);
        proposed = DateIn(d, RecallDates::kNewDate);
        auto *shown = dynamic_cast<ADateEdit *>(d.Control(RecallDates::kCurrentDate));
        readOnly = shown && shown->Greyed();
        d.TypeInto(RecallDates::kCurrentDate, "1");
        EXPECT_EQ(DateIn(d, RecallDates::kCurrentDate), current) << "the current due date takes no typing";
        EXPECT_EQ(d.Checked(RecallDates::kRush), 0);
        types.push_back(recall.Record().Msg().spare_number);
        d.Press(RecallDates::kRush);
        types.push_back(recall.Record().Msg().spare_number);
        EXPECT_EQ(DateIn(d, RecallDates::kNewDate), recall.Record().new_due_date);
        d.Press(RecallDates::kRush);
        types.push_back(recall.Record().Msg().spare_number);
        d.Press(IDOK);
    });
    EXPECT_EQ(RunRecallDates(frame.get(), doc, seq), IDOK);
    EXPECT_EQ(types, (std::vector<int>{1, 2, 1}));
    EXPECT_TRUE(readOnly);
    EXPECT_GT(current, 20240201);
    EXPECT_GT(proposed, 20240201);
    EXPECT_LE(proposed, current);
    EXPECT_EQ(DueOf(doc, seq), proposed);
    EXPECT_NE(desk.PdfText("Renew").find("Renew"), std::string::npos) << cups.Errors();
}

TEST_F(RenewalDialogs, ChangeDueDatesChecksFirstOrMovesAtOnce) {
    ASSERT_TRUE(AtDesk());
    int32_t doc = 0, seq = 0;
    Lend(kMayOverride, "RN-8", doc, seq);
    RequestResult out;
    RequestC0445 &renew = *RequestC0445::Instance();
    renew.Get(out, kDesk, doc, seq);
    renew.Extend(out, kDesk, doc, seq, 20240720, 1800, false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    auto fill = [](UiTestDriver &d, long from, long to) {
        d.TypeInto(ChangeDueDates::kSublibrary, "ZB");
        // The status as a pick from its list puts it (the edit takes no leading 0 typed).
        d.Control(ChangeDueDates::kItemStatus)->SetText("01");
        SetDate(d, ChangeDueDates::kFromDate, from);
        SetHour(d, ChangeDueDates::kFromHour, 0);
        SetDate(d, ChangeDueDates::kToDate, to);
        SetHour(d, ChangeDueDates::kToHour, 2400);
        SetDate(d, ChangeDueDates::kNewDate, 20240801);
        SetHour(d, ChangeDueDates::kNewHour, 2400);
    };
    // DoCheck by default: no loan in the range, the count 0 and no change asked for.
    int result = -1;
    {
        ChangeDueDates dialog(frame.get(), &result);
        EXPECT_TRUE(dialog.DoCheck());
        driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
            EXPECT_EQ(d.FocusedId(), ChangeDueDates::kSublibrary);
            fill(d, 20300101, 20300102);
            d.ExpectBox("0 loans", IDYES);
            d.Press(ChangeDueDates::kOk);
            d.Press(IDCANCEL);
        });
    }
    EXPECT_EQ(result, 0);
    // Without the check the loans move and both counts are shown; the dialog stays open.
    LenderIni("[ChangeDueDates]\nDoCheck=N\n");
    {
        ChangeDueDates dialog(frame.get(), &result);
        EXPECT_FALSE(dialog.DoCheck());
        int end = driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
            fill(d, 20240720, 20240720);
            d.ExpectBox("1 loans found, 1 due dates changed.", IDOK);
            d.Press(ChangeDueDates::kOk);
            d.Press(IDCANCEL);
        });
        EXPECT_EQ(end, IDCANCEL);
    }
    EXPECT_EQ(DueOf(doc, seq), 20240801);
}

TEST_F(RenewalDialogs, TheMenuRunsTheDialogs) {
    ASSERT_TRUE(AtDesk());
    int32_t doc = 0, seq = 0;
    Lend(kMayOverride, "RN-9", doc, seq);
    SetDay("20240202 1000");
    // LOAN_RENEW asks for barcode after barcode: a refused check asks for the next one, a
    // cancelled question ends it.
    int asked = 0;
    driver->OnNextModal([&](UiTestDriver &ask) {
        ++asked;
        ask.TypeInto(kAskCodeEdit, "RN-9");
        ask.OnNextModal([&](UiTestDriver &list) {
            list.OnNextModal([&](UiTestDriver &again) {
                ++asked;
                again.Press(IDCANCEL);
            });
            list.Press(IDCANCEL);
        });
        ask.Press(IDOK);
    });
    Send(LenderMainFrame::kCmdLoanRenew);
    EXPECT_EQ(asked, 2);

    // LOAN_OPTS: Server lets DESK update the options; they are stored and saved.
    LenderSettings &settings = *CurrentLenderSettings();
    const bool onHold = settings.wantOnHoldMessage;
    driver->OnNextModal([](UiTestDriver &d) {
        d.Press(LoanOptions::kOnHold);
        d.Press(LoanOptions::kOk);
    });
    Send(LenderMainFrame::kCmdLoanOptions);
    EXPECT_EQ(settings.wantOnHoldMessage, !onHold);
    EXPECT_EQ(LastRequestResult.error_code, 0);

    // CHANGE_DUE_DATES opens its dialog, which only Cancel ends.
    bool shown = false;
    driver->OnNextModal([&](UiTestDriver &d) {
        shown = d.Control(ChangeDueDates::kSublibrary) != nullptr;
        d.Press(IDCANCEL);
    });
    Send(LenderMainFrame::kCmdChangeDueDates);
    EXPECT_TRUE(shown);
}

}  // namespace
