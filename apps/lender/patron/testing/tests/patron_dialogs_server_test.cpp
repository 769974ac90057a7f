// The cash dialogs and the patron letters headless against the real Server on the demo runtime,
// as the desk user DESK at the patron library: CashForm's defaults, item look-up, type and
// sublibrary changes and booking (read back with C0705), a booking Server refuses on a field,
// PayCash's amount and payment mode, and BorPrint's letters printed to a CUPS queue of the
// test's own (pdftotext reads them).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/lender/desk/lender_print.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "apps/lender/patron/bor_print.h"
#include "apps/lender/desk/common_find.h"
#include "apps/lender/patron/cash_dialogs.h"
#include "client/controls/custom_control.h"
#include "client/controls/expand_edit.h"
#include "client/controls/number_fields.h"
#include "client/core/settings.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/circulation/cash_requests.h"
#include "client/requests/request_base.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture server;
const char *const kPatron = "20001000000001";
const char *const kItem = "30001000000001";
const char *const kDesk = "L-PAT";
const char *const kBranch = "M-PAT";  // the branch library: no letters of its own
const char *const kRefused = "Refused by the check";
constexpr int kVkReturn = 0x0D;

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool InsertBefore(std::string &text, const std::string &anchor, const std::string &lines) {
    size_t at = text.find(anchor);
    if (at == std::string::npos) return false;
    text.insert(at, lines);
    return true;
}

// The runtime's own additions: two plain letters of pool L over the patron's address (Server
// prints a code "CARD..." in the print form of that name), and a check that refuses a cash
// transaction of the description kRefused on its amount field.
void AddLettersAndCheck(DemoRuntime &demo) {
    const std::string form = demo.dir() + "/dict/appl_form.ad";
    std::string text = ReadAll(form);
    ASSERT_TRUE(InsertBefore(text, "FORM=TABLE,NAME=Z31-TYPE", "FORM=TABLE,NAME=BOR-PRINT,POOL=L,TAG=TBORPRT\n"));
    ASSERT_TRUE(InsertBefore(text, "(TZ31TYP)",
                             "(TBORPRT)\nTAG=,INFO=CARDLABEL,TEXT=AddressLabel,NAME=CARDLABEL\n"
                             "TAG=,INFO=CARDNOTE,TEXT=AddressNote,NAME=CARDNOTE\n"));
    ASSERT_TRUE(InsertBefore(text, "FORM=DISPLAY,NAME=FULL,POOL=L,FILE=LOA",
                             "FORM=PRINT,NAME=CARDLABEL,POOL=L,FILE=PAT,TYPE=PLAIN,TAG=PATADDR\n"
                             "FORM=PRINT,NAME=CARDNOTE,POOL=L,FILE=PAT,TYPE=PLAIN,TAG=PATADDR\n"));
    std::ofstream(form, std::ios::binary | std::ios::trunc) << text;
    const std::string appl = demo.dir() + "/dict/appl.ad";
    text = ReadAll(appl);
    ASSERT_TRUE(InsertBefore(text, "SCRIPT=CHECK020", "SCRIPT=CHKCI,PATH=../scripts/library.scr\n"));
    std::ofstream(appl, std::ios::binary | std::ios::trunc) << text;
    std::ofstream(demo.dir() + "/scripts/library.scr", std::ios::binary | std::ios::app)
        << "*\nPROC CHKCI\n  IF :209 = \"" << kRefused << "\" THEN\n    MESSAGE :202 160 + :209\n  END IF\nEND PROC\n";
}

class PatronDialogs : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("patron");
        // The program registers it as it starts: the number edits are custom controls.
        CustomControl::RegisterWindowClass();
        ASSERT_TRUE(server.Make("kv_lender_patron_", true, AddLettersAndCheck));
        ASSERT_TRUE(server.Start(LenderServerSetup(server), 3)) << server.Errors();
        AddLibraryLine("Demo patrons", kDesk, server.Address());
        AddLibraryLine("Branch patrons", kBranch, server.Address());
        InstallLenderClientFiles();
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemoveLenderClientFiles();
        CustomControl::UnregisterWindowClass();
    }

protected:
    // Started at the patron library with the demo patron loaded.
    bool StartWithPatron() {
        if (!StartFrame()) return false;
        app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        LenderContext &c = frame->Context();
        return c.library == kDesk && c.LoadPatron(frame.get(), kDesk, kPatron) == 0 && c.IsPatronLoaded();
    }
    std::string PatronId() { return frame->Context().patronId; }
    // The patron's open transactions as Server lists them.
    RequestC0705 &CashList() {
        RequestC0705 &list = *RequestC0705::Instance();
        list.SetQuery(kDesk, PatronId(), "");
        RequestResult out;
        list.Fetch(out, 0, 0);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        return list;
    }
};

// Opening: the INIT defaults shown, no item; a barcode Server knows fills the item and its
// lines; one it does not know is shown as Server's error, its text selected, and OK then keeps
// the dialog open.
TEST_F(PatronDialogs, CashFormShowsTheDefaultsAndLooksItemsUp) {
    ASSERT_TRUE(StartWithPatron());
    int line = -1, total = -1, failure = -1;
    double balance = 0;
    CashForm form(frame.get(), PatronId().c_str(), 0, 0, &line, &total, &balance, nullptr, &failure);
    ASSERT_EQ(failure, 0);
    driver->ExpectBox("No such record", IDOK);  // the unknown barcode: Server's error
    int end = driver->RunModal(form, frame.get(), [&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(CashForm::kDocument), "0");
        EXPECT_EQ(d.Text(CashForm::kSequence), "0");
        EXPECT_EQ(d.Text(CashForm::kType), "0");
        EXPECT_EQ(d.Text(CashForm::kSum), "0.00");
        EXPECT_EQ(d.Checked(CashForm::kDebit), 1);
        EXPECT_EQ(d.Checked(CashForm::kCredit), 0);
        EXPECT_FALSE(d.Text(CashForm::kSubLibrary).empty());
        EXPECT_TRUE(form.Item(CashForm::kFindItem)->Visible());
        // The item search opens the common find dialog; cancelled, it leaves the item alone.
        bool found = false;
        d.OnNextModal([&](UiTestDriver &f) {
            found = f.Control(CommonFind::kLibrary) != nullptr;
            f.Press(IDCANCEL);
        });
        d.Press(CashForm::kFindItem);
        d.ActIn(form);
        EXPECT_TRUE(found);
        EXPECT_EQ(d.Text(CashForm::kItem), "");
        EXPECT_EQ(d.Text(CashForm::kDocument), "0");
        d.TypeInto(CashForm::kItem, kItem);
        d.FocusOn(CashForm::kItem);
        d.PressKey(kVkReturn);
        EXPECT_NE(d.Text(CashForm::kDocument), "0");
        EXPECT_NE(d.Text(CashForm::kSequence), "0");
        EXPECT_FALSE(d.ListLines(CashForm::kLines).empty());
        // A barcode Server does not know.
        form.Item(CashForm::kItem)->SetText("");
        d.TypeInto(CashForm::kItem, "39999999999999");
        d.Press(IDOK);
        EXPECT_TRUE(form.Exists());
        EXPECT_EQ(d.FocusedId(), int(CashForm::kItem));
        UiWindow *item = form.Item(CashForm::kItem);
        EXPECT_EQ(item->SelStart(), 0);
        EXPECT_EQ(item->SelEnd(), int(item->Text().size()));
        EXPECT_EQ(d.Text(CashForm::kDocument), "0");
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(end, IDCANCEL);
    ASSERT_FALSE(driver->Boxes().empty());
}

// Defaults that cannot be fetched (a library the client does not know): the error shown over
// the caller, the failure code the request's status, and a dialog with no control to run.
TEST_F(PatronDialogs, CashFormWithoutDefaultsIsNotRun) {
    ASSERT_TRUE(StartWithPatron());
    int line = -1, total = -1, failure = 0;
    double balance = 0;
    frame->Context().library = "X-NONE";
    driver->ExpectBox("", IDOK);
    CashForm form(frame.get(), PatronId().c_str(), 0, 0, &line, &total, &balance, nullptr, &failure);
    frame->Context().library = kDesk;
    EXPECT_NE(failure, 0);
    EXPECT_EQ(failure, LastRequestResult.error_code);
    EXPECT_EQ(form.ControlPosition(CashForm::kSum), -1);  // never declared
    EXPECT_FALSE(form.Exists());
}

// The type changed and changed back fetches the first defaults again; a sublibrary whose
// defaults are the same asks nothing and changes nothing; OK books the debit, which Server's
// list then holds, and hands back the new balance.
TEST_F(PatronDialogs, CashFormFollowsTheTypeAndBooksTheDebit) {
    ASSERT_TRUE(StartWithPatron());
    const int before = CashList().TotalLines();
    const int64_t owedBefore = RequestC0705::Instance()->Balance().hundredths;
    int line = -1, total = -1, failure = -1;
    double balance = 1;
    CashForm form(frame.get(), PatronId().c_str(), 0, 0, &line, &total, &balance, "", &failure);
    ASSERT_EQ(failure, 0);
    int end = driver->RunModal(form, frame.get(), [&](UiTestDriver &d) {
        // Codes taken from the expand lists, as the desk picks them.
        auto *type = static_cast<AExpandEdit *>(form.Controls().GetControl(CashForm::kType, 0));
        auto *sub = static_cast<AExpandEdit *>(form.Controls().GetControl(CashForm::kSubLibrary, 0));
        type->PickEntry(1, true);
        const std::string first = d.Text(CashForm::kDescription);
        EXPECT_FALSE(first.empty());
        type->PickEntry(2, true);
        EXPECT_NE(d.Text(CashForm::kDescription), first);
        type->PickEntry(1, true);
        EXPECT_EQ(d.Text(CashForm::kDescription), first);
        // Another sublibrary with the same defaults: no question, nothing changed.
        // The other sublibrary typed in, then the list's first (the home sublibrary) picked.
        const std::string home = d.Text(CashForm::kSubLibrary);
        sub->SetText(home == "ZW" ? "ZB" : "ZW");
        form.OnSubLibraryChanged();
        EXPECT_EQ(d.Text(CashForm::kDescription), first);
        sub->PickEntry(0, true);
        EXPECT_EQ(d.Text(CashForm::kSubLibrary), home);
        EXPECT_EQ(d.Text(CashForm::kDescription), first);
        d.FocusOn(CashForm::kSum);
        d.TypeInto(CashForm::kSum, "12.50");
        d.Press(IDOK);
    });
    EXPECT_EQ(end, IDOK);
    RequestC0705 &list = CashList();
    EXPECT_EQ(list.TotalLines(), before + 1);
    EXPECT_EQ(total, list.TotalLines());
    EXPECT_GE(line, 1);
    EXPECT_EQ(AmountHundredths(balance), list.Balance().hundredths);
    EXPECT_EQ(list.Balance().hundredths, owedBefore - 1250);
}

// A booking the check refuses on the amount field: its message in the message control, the
// focus on the amount, the dialog open.
TEST_F(PatronDialogs, CashFormFocusesTheFieldServerRefuses) {
    ASSERT_TRUE(StartWithPatron());
    int line = -1, total = -1, failure = -1;
    double balance = 0;
    CashForm form(frame.get(), PatronId().c_str(), 0, 0, &line, &total, &balance, nullptr, &failure);
    ASSERT_EQ(failure, 0);
    int end = driver->RunModal(form, frame.get(), [&](UiTestDriver &d) {
        form.Item(CashForm::kDescription)->SetText(kRefused);
        d.FocusOn(CashForm::kSum);
        d.TypeInto(CashForm::kSum, "3");
        d.FocusOn(CashForm::kDescription);
        d.Press(IDOK);
        EXPECT_TRUE(form.Exists());
        EXPECT_EQ(LastRequestResult.error_code, 20);
        EXPECT_EQ(d.FocusedId(), int(CashForm::kSum));
        EXPECT_EQ(LastRequestResult.error_control_id, 4);
        EXPECT_EQ(d.Text(CashForm::kMessage), LastRequestResult.error_text);
        EXPECT_TRUE(form.Item(CashForm::kMessage)->Visible());
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(end, IDCANCEL);
    EXPECT_EQ(line, -1);
}

// PayCash: with the sum hidden the caller's amount comes back as it was; the payment mode is
// that of [Payment] PaymentMode when it has exactly two characters, else "00".
TEST_F(PatronDialogs, PayCashProposesTheSettingsModeAndKeepsAHiddenAmount) {
    ASSERT_TRUE(StartWithPatron());
    struct Case {
        const char *setting;
        const char *proposed;
        int mode;
    } cases[] = {{"05", "05", 5}, {"5", "00", 0}, {nullptr, "00", 0}};
    for (const Case &c : cases) {
        ASSERT_EQ(WriteProgramSetting("Payment", "PaymentMode", c.setting), 1);
        double amount = 3.333;
        int mode = -1, failure = -1;
        PayCash pay(frame.get(), &amount, "Pay 3.33?", &mode, false, &failure);
        EXPECT_EQ(failure, 0);
        EXPECT_EQ(pay.DefaultMode(), c.proposed);
        int end = driver->RunModal(pay, frame.get(), [&](UiTestDriver &d) {
            EXPECT_EQ(d.Text(PayCash::kInfo), "Pay 3.33?");
            EXPECT_EQ(d.Text(PayCash::kMode), c.proposed);
            EXPECT_FALSE(pay.Item(PayCash::kSum)->Visible());
            EXPECT_FALSE(pay.Item(PayCash::kSumLabel)->Visible());
            d.Press(IDOK);
        });
        EXPECT_EQ(end, IDOK);
        EXPECT_EQ(amount, 3.333) << c.proposed;
        EXPECT_EQ(mode, c.mode) << c.proposed;
    }
    // With the sum shown the desk's amount comes back, in whole hundredths.
    double amount = 1;
    int mode = -1, failure = -1;
    PayCash pay(frame.get(), &amount, "Pay?", &mode, true, &failure);
    driver->RunModal(pay, frame.get(), [&](UiTestDriver &d) {
        EXPECT_TRUE(pay.Item(PayCash::kSum)->Visible());
        d.FocusOn(PayCash::kSum);
        d.TypeInto(PayCash::kSum, "7.25");
        d.Press(IDOK);
    });
    EXPECT_EQ(amount, 7.25);
    WriteProgramSetting("Payment", "PaymentMode", nullptr);
}

// A library without letters: the message over the caller, no dialog.
TEST_F(PatronDialogs, BorPrintWithoutLettersShowsTheMessageOnly) {
    ASSERT_TRUE(StartWithPatron());
    frame->Context().library = kBranch;
    driver->ExpectBox("no patron letters", IDOK);
    int status = -1;
    BorPrint letters(frame.get(), PatronId(), &status);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(letters.Exists());
    frame->Context().library = kDesk;
}

// Two letters in a row, neither with a print row of its own: both printed with "BorLetter",
// two C0411 and two files in the queue, each holding the patron's name; the dialog stays open.
TEST_F(PatronDialogs, BorPrintPrintsLettersOneAfterTheOther) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("letters")) << cups.Errors();
    CupsDeskPrinting desk(cups, "letters", "BorLetter");
    ASSERT_TRUE(desk.Ready());
    ASSERT_TRUE(StartWithPatron());
    PrintUtility *print = LenderPrintUtility();
    ASSERT_NE(print, nullptr);
    // Only a row of exactly that name answers 1.
    EXPECT_EQ(print->SelectPrintoutParams("BorLetterCARDLABEL"), 2);
    EXPECT_EQ(print->SelectPrintoutParams("borletter"), 2);
    EXPECT_EQ(print->SelectPrintoutParams("BorLetter"), 1);
    EXPECT_EQ(print->Printers()[0], "letters") << print->DeviceList()[0];
    const std::string surname = frame->Context().patronName.substr(0, frame->Context().patronName.find(','));
    ASSERT_FALSE(surname.empty());
    int status = -1;
    BorPrint letters(frame.get(), PatronId(), &status);
    ASSERT_EQ(status, 0);
    std::vector<std::string> texts;
    int end = driver->RunModal(letters, frame.get(), [&](UiTestDriver &d) {
        EXPECT_NE(letters.Text().find(PatronId()), std::string::npos) << letters.Text();
        EXPECT_FALSE(d.Enabled(BorPrint::kPrint));
        ASSERT_EQ(d.ListLines(BorPrint::kList).size(), 2u);
        for (int i = 0; i < 2; ++i) {
            fs::remove(cups.QueueOutput("letters"));
            d.ClickListLine(BorPrint::kList, i);
            EXPECT_TRUE(d.Enabled(BorPrint::kPrint));
            // The print file's transfer window runs its transfer on a timer of 1 ms.
            d.OnNextModal([this](UiTestDriver &) { app->AdvanceClock(1); });
            d.Press(BorPrint::kPrint);
            EXPECT_EQ(LastRequestResult.error_code, 0) << LastRequestResult.error_text;
            texts.push_back(desk.PdfText(surname));
        }
        EXPECT_TRUE(letters.Exists());
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(end, IDCANCEL);
    ASSERT_EQ(texts.size(), 2u);
    for (const std::string &t : texts) EXPECT_NE(t.find(surname), std::string::npos) << t << cups.Errors();
    std::istringstream lp(desk.LpRecord());
    int jobs = 0;
    for (std::string l; std::getline(lp, l);) jobs += l.find("letters") != std::string::npos;
    EXPECT_EQ(jobs, 2) << desk.LpRecord();
}

}  // namespace
