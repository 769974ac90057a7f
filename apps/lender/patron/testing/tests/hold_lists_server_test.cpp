// One item's hold lists headless against the real Server on the demo runtime, as the desk user
// DESK at the patron library: the menu's PRINT_HOLD_LETTER and PRINT_HOLD_WAIT utilities
// (barcode after barcode) and the return desk's waiting holds after a return. The items, holds
// and loans are the test's own; the letters print on a CUPS queue of the test's own; what went
// to Server is read back from the client's transaction log. The automatic print's delay runs on
// the headless interface's clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/lender/desk/hold_letters.h"
#include "apps/lender/desk/lender_print.h"
#include "apps/lender/desk/lender_settings.h"
#include "apps/lender/desk/return_panes.h"
#include "apps/lender/desk/return_session.h"
#include "apps/lender/desk/return_views.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "apps/lender/desk/waiting_holds.h"
#include "apps/lender/patron/hold_delete.h"
#include "apps/lender/patron/hold_lists.h"
#include "apps/lender/patron/user_hold.h"
#include "apps/lender/patron/user_tab_layout.h"
#include "apps/lender/patron/user_tree.h"
#include "client/controls/list_box.h"
#include "client/shared/record_requests.h"
#include "client/ui/ui.h"
#include <cstring>
#include <set>
#include "client/controls/masked_edit.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/circulation/hold_requests.h"
#include "client/requests/circulation/list_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/requests/request_base.h"
#include "client/shared/item_view_requests.h"
#include "client/transport/library_directory.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture server;
const char *const kDesk = "L-PAT";
const char *const kAnna = "20009000000041";  // patron 4
const char *const kBen = "20009000000042";   // patron 5
const char *const kCarl = "20009000000043";  // patron 6, who borrows the held items
const char *const kDora = "20009000000044";  // patron 7, with twelve holds
constexpr int kDoraHolds = 12, kDoraFirstItem = 12;  // her items: records 12 to 23
constexpr int kCodeEdit = 6037;              // the barcode prompt's edit

// The test's items (item records 4 on, after the demo's three) and the patrons of their holds.
struct TestItem {
    const char *barcode;
    int record;
    int holds;
};
const TestItem kNone{"HN-NONE", 4, 0};         // no hold
const TestItem kTwoWait{"HN-TWO-S", 5, 2};     // two holds: mode S waits, a click stops M
const TestItem kTwoPrint{"HN-TWO-M", 6, 2};    // two holds: mode M prints the first
const TestItem kOnly{"HN-ONLY", 7, 1};         // one hold, deleted in the letter list
const TestItem kNotice{"HN-NOTICE", 8, 1};     // one hold for its hold-waiting notice
const TestItem kReturnOne{"HN-RET-ONE", 9, 1};   // returned: one waiting hold, mode S
const TestItem kReturnThree{"HN-RET-3", 10, 3};  // returned: three waiting holds, mode M
const TestItem kReturnDelete{"HN-RET-DEL", 11, 1};  // returned: its one hold deleted
const TestItem *const kItems[] = {&kNone, &kTwoWait, &kTwoPrint, &kOnly, &kNotice,
                                  &kReturnOne, &kReturnThree, &kReturnDelete};

std::string Hold(int item, int patron) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "ITM    $L %09d\nBOR    $L %09d\nSUB ZB\n100 M\n103 20240101\n104 20991231\n110 01\n\n", item,
                  patron);
    return text;
}

void AddHolds(DemoRuntime &demo) {
    AddDeskPatron(demo, {kAnna, 4, "Holder", "Anna", kFullRights});
    AddDeskPatron(demo, {kBen, 5, "Waiter", "Ben", kFullRights});
    AddDeskPatron(demo, {kCarl, 6, "Borrower", "Carl", kFullRights});
    std::string holds;
    for (const TestItem *i : kItems) {
        AddDeskItem(demo, i->barcode, 5, "01", std::string("120 ") + i->barcode + "\n");
        for (int h = 0; h < i->holds; ++h) holds += Hold(i->record, h % 2 ? 5 : 4);
    }
    AddDeskPatron(demo, {kDora, 7, "Many", "Dora", kFullRights});
    for (int i = 0; i < kDoraHolds; ++i) {
        char barcode[16];
        std::snprintf(barcode, sizeof barcode, "HN-P%02d", i + 1);
        AddDeskItem(demo, barcode, 5, "01", std::string("120 ") + barcode + "\n");
        holds += Hold(kDoraFirstItem + i, 7);
    }
    std::ofstream(demo.dir() + "/records/holds.txt", std::ios::app) << holds;
}

// The requests of the code in the client's transaction log.
size_t Calls(const char *code) {
    LibraryDirectory *directory = RequestDirectory();
    if (!directory) return 0;
    const TransactionLog &log = directory->Transactions();
    size_t n = 0;
    for (size_t i = 0; i < log.Count(); ++i)
        if (log.GetLine(i)->compare(17, 5, code) == 0) ++n;
    return n;
}

// Empties the transaction log (it keeps only its newest 50 requests), so that Calls counts the
// requests from here on.
void ClearCalls() {
    if (LibraryDirectory *directory = RequestDirectory()) directory->Transactions().Clear();
}

// The print jobs the desk gave lp so far.
int Jobs(const CupsDeskPrinting &desk) {
    std::istringstream lp(desk.LpRecord());
    int jobs = 0;
    for (std::string l; std::getline(lp, l);) jobs += l.find("letters") != std::string::npos;
    return jobs;
}

// The holds Server keeps for the item (C0436), without the caption.
size_t HoldsOf(const TestItem &item) {
    RequestResult out;
    RequestC0105 &find = *RequestC0105::Instance();
    find.Send(out, kDesk, item.barcode);
    if (out.error_code != 0) return size_t(-1);
    RequestC0436 &holds = *RequestC0436::Instance();
    holds.Util(out, kDesk, find.doc_number, find.item_sequence);
    if (out.error_code != 0) return size_t(-1);
    return holds.HoldLines().size() > 1 ? holds.HoldLines().size() - 1 : 0;
}

class HoldLists : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("holdlists");
        ASSERT_TRUE(server.Make("kv_lender_holdlists_", true, AddHolds));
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

protected:
    void SetUp() override {
        LenderFrameTest::SetUp();
        WireLenderPatronTab();
        WireHoldUtilities();
        WireHoldLists();
        fs::remove(InstallRoot() + "/lender/tab/ZadIvi.ini");
    }
    void TearDown() override {
        UnwireHoldLists();
        UnwireHoldUtilities();
        LenderFrameTest::TearDown();
    }
    bool AtLibrary() {
        if (!StartFrame()) return false;
        app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        return frame->Context().library == kDesk;
    }
    // The return page with the desk's hold list switched on.
    bool AtReturnDesk() {
        fs::create_directories(InstallRoot() + "/lender/tab");
        std::ofstream(InstallRoot() + "/lender/tab/ZadIvi.ini") << "[Return]\nShowHoldList=Y\n";
        if (!AtLibrary()) return false;
        frame->SelectMainTabPage(LenderMainFrame::kReturnPage, ReturnTree::kSession);
        return frame->Return().Session() != nullptr;
    }
    static void Lend(const char *patron, const std::string &barcode) {
        RequestC0441 &loan = *RequestC0441::Instance();
        RequestResult out;
        loan.ClearOverrides();
        loan.Send(out, kDesk, DeskPatronId(patron), barcode, true);
        ASSERT_EQ(out.error_code, 0) << barcode << ": " << out.error_text;
    }
    void Scan(const std::string &barcode) {
        frame->ItemBar().Edit()->SetText(barcode);
        Send(LenderMainFrame::kCmdItemGo);
    }
    // The transfer window of a fetched print file ends on its timer of 1 ms.
    static std::function<void(UiTestDriver &)> Transfer(UiApp *ui) {
        return [ui](UiTestDriver &) { ui->AdvanceClock(1); };
    }
};

}  // namespace

// The delay and mode of the automatic print as the settings give them: a number that is not
// above 0 and at most 10, or none, takes 1.5 s; N switches it off whatever follows; milliseconds
// are truncated; M/m print with at least one hold, anything else with exactly one. A letter
// number outside 01 to 04 prints on the first letter's printout.
TEST(HoldAutoSelectSettings, DelayAndModeFollowTheirText) {
    const struct {
        const char *value;
        int ms;
    } delays[] = {{"Y,1.5", 1500}, {"Y,0", 1500}, {"Y,12", 1500}, {"Y", 1500},   {"N,2", 0},      {"n", 0},
                  {"Y,25", 1500},  {"Y,10", 10000}, {"Y,2.3456", 2345}, {"Y,-1", 1500}, {"Y,abc", 1500}, {"", 1500}};
    for (const auto &d : delays) EXPECT_EQ(HoldAutoSelectDelay(d.value), d.ms) << d.value;
    const struct {
        const char *value;
        int mode;
    } modes[] = {{"S", 1}, {"s", 1}, {"M", 2}, {"m", 2}, {"X", 1}, {"", 1}, {"Many", 2}};
    for (const auto &m : modes) EXPECT_EQ(HoldAutoSelectMode(m.value), m.mode) << m.value;
    // Server's keys name letter 01; a key of letter 07 takes the first printout as well.
    EXPECT_EQ(HoldLetterPrintout("ReturnHold", 7), "ReturnHold01");
    EXPECT_EQ(HoldLetterPrintout("ReturnHold", 4), "ReturnHold04");
}

// PRINT_HOLD_LETTER: an item without holds is reported and the prompt comes back; with mode S
// and two holds the list waits for the desk, however long; Close brings the prompt back, whose
// Cancel ends the utility.
TEST_F(HoldLists, TheLetterListWaitsWithTwoHoldsInModeS) {
    ASSERT_TRUE(AtLibrary());
    WriteProgramSetting("HoldFilledList", "AutoSelectMode", "S");
    int prompts = 0;
    bool listed = false;
    ClearCalls();
    const size_t letters = Calls("C0429");
    UiApp *ui = app.get();
    auto cancel = [&](UiTestDriver &d) {
        ++prompts;
        d.Press(IDCANCEL);
    };
    auto list = [&](UiTestDriver &u) {
        listed = true;
        EXPECT_EQ(u.ListLines(ItemHoldListDialog::kHolds).size(), 2u);
        EXPECT_EQ(u.Selection(ItemHoldListDialog::kHolds), 0);
        for (int id : {ItemHoldListDialog::kExpand, ItemHoldListDialog::kUpdate, ItemHoldListDialog::kDelete,
                       ItemHoldListDialog::kPrint})
            EXPECT_TRUE(u.Enabled(id)) << id;
        auto *dialog = dynamic_cast<HoldFilledList *>(u.Control(ItemHoldListDialog::kHolds)->TopLevel());
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->AutoPrintPending());
        EXPECT_EQ(dialog->Keys().size(), 2u);
        ui->AdvanceClock(20000);
        u.OnNextModal(cancel);
        u.Press(IDCANCEL);
    };
    auto held = [&](UiTestDriver &d) {
        ++prompts;
        d.TypeInto(kCodeEdit, kTwoWait.barcode);
        d.OnNextModal(list);
        d.Press(IDOK);
    };
    driver->OnNextModal([&](UiTestDriver &d) {
        ++prompts;
        d.TypeInto(kCodeEdit, kNone.barcode);
        d.ExpectBox("HN-NONE has no hold requests to print", IDOK);
        d.OnNextModal(held);
        d.Press(IDOK);
    });
    Send(LenderMainFrame::kCmdPrintHoldLetter);
    EXPECT_EQ(prompts, 3);
    EXPECT_TRUE(listed);
    EXPECT_EQ(Calls("C0429"), letters);
}

// PRINT_HOLD_LETTER with mode M: a click before the delay has passed stops the automatic print
// for good; left alone, the first hold's letter ("HoldLetter01") is printed once the delay has
// passed, and AutoClose closes the list.
TEST_F(HoldLists, TheLetterListPrintsTheFirstHoldInModeMUnlessClicked) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("letters")) << cups.Errors();
    CupsDeskPrinting desk(cups, "letters", "HoldLetter01");
    ASSERT_TRUE(desk.Ready());
    ASSERT_TRUE(AtLibrary());
    WriteProgramSetting("HoldFilledList", "AutoSelectMode", "M");
    WriteProgramSetting("HoldFilledList", "AutoSelect", "Y,2");
    UiApp *ui = app.get();
    ClearCalls();
    const size_t letters = Calls("C0429");
    const int jobs = Jobs(desk);
    bool clicked = false, printed = false;
    // The click: the list stays quiet past the delay.
    auto clickedList = [&](UiTestDriver &u) {
        auto *dialog = dynamic_cast<HoldFilledList *>(u.Control(ItemHoldListDialog::kHolds)->TopLevel());
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->AutoPrintPending());
        ui->AdvanceClock(1999);
        EXPECT_EQ(Calls("C0429"), letters);
        u.ClickListLine(ItemHoldListDialog::kHolds, 1);
        EXPECT_FALSE(dialog->AutoPrintPending());
        ui->AdvanceClock(10000);
        clicked = Calls("C0429") == letters;
        u.OnNextModal([](UiTestDriver &p) { p.Press(IDCANCEL); });
        u.Press(IDCANCEL);
    };
    driver->OnNextModal([&](UiTestDriver &d) {
        d.TypeInto(kCodeEdit, kTwoPrint.barcode);
        d.OnNextModal(clickedList);
        d.Press(IDOK);
    });
    Send(LenderMainFrame::kCmdPrintHoldLetter);
    EXPECT_TRUE(clicked);

    // Left alone: the first hold's letter after the delay, the list closed, the prompt again.
    auto quietList = [&](UiTestDriver &u) {
        // Setting the next step frees this one: it goes on with its own locals.
        UiApp *a = ui;
        bool *p = &printed;
        const size_t before = letters;
        u.OnNextModal(Transfer(a));
        a->AdvanceClock(2000);
        *p = Calls("C0429") == before + 1;
        u.OnNextModal([](UiTestDriver &p) { p.Press(IDCANCEL); });  // the prompt after AutoClose
    };
    driver->OnNextModal([&](UiTestDriver &d) {
        d.TypeInto(kCodeEdit, kTwoPrint.barcode);
        d.OnNextModal(quietList);
        d.Press(IDOK);
    });
    Send(LenderMainFrame::kCmdPrintHoldLetter);
    EXPECT_TRUE(printed);
    EXPECT_EQ(RequestC0429::Instance()->Record().Msg().print_id, 1);
    EXPECT_EQ(Jobs(desk), jobs + 1) << desk.LpRecord();
}

// Deleting the item's only hold in the letter list closes it and the prompt asks for the next
// barcode; the hold is gone on Server.
TEST_F(HoldLists, DeletingTheOnlyHoldClosesTheListAndThePromptReturns) {
    ASSERT_TRUE(AtLibrary());
    WriteProgramSetting("HoldFilledList", "WantDeleteLetter", "N");
    WriteProgramSetting("HoldFilledList", "AutoSelect", "N");
    int prompts = 0;
    bool listed = false;
    auto list = [&](UiTestDriver &u) {
        listed = true;
        u.ExpectBox("Delete the selected hold", IDOK);
        u.OnNextModal([&](UiTestDriver &p) {
            ++prompts;
            p.Press(IDCANCEL);
        });
        u.Press(ItemHoldListDialog::kDelete);
    };
    driver->OnNextModal([&](UiTestDriver &d) {
        ++prompts;
        d.TypeInto(kCodeEdit, kOnly.barcode);
        d.OnNextModal(list);
        d.Press(IDOK);
    });
    Send(LenderMainFrame::kCmdPrintHoldLetter);
    EXPECT_TRUE(listed);
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(HoldsOf(kOnly), 0u);
}

// PRINT_HOLD_WAIT: the list of C0436 UTIL; Print sends the hold-waiting notice (C0430 on the
// row of "HoldWait"), which reaches the queue, and reads the holds again.
TEST_F(HoldLists, TheWaitingListPrintsTheHoldWaitNotice) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("letters")) << cups.Errors();
    CupsDeskPrinting desk(cups, "letters", "HoldWait");
    ASSERT_TRUE(desk.Ready());
    ASSERT_TRUE(AtLibrary());
    UiApp *ui = app.get();
    ClearCalls();
    const size_t notices = Calls("C0430"), lists = Calls("C0436");
    const int jobs = Jobs(desk);
    bool listed = false;
    auto list = [&](UiTestDriver &u) {
        listed = dynamic_cast<HoldNotFilledList *>(u.Control(ItemHoldListDialog::kHolds)->TopLevel()) != nullptr;
        EXPECT_EQ(u.ListLines(ItemHoldListDialog::kHolds).size(), 1u);
        const size_t n = notices, l = lists;
        u.OnNextModal(Transfer(ui));
        u.Press(ItemHoldListDialog::kPrint);
        EXPECT_EQ(Calls("C0430"), n + 1);
        EXPECT_EQ(Calls("C0436"), l + 2);
        u.OnNextModal([](UiTestDriver &p) { p.Press(IDCANCEL); });
        u.Press(IDCANCEL);
    };
    driver->OnNextModal([&](UiTestDriver &d) {
        d.TypeInto(kCodeEdit, kNotice.barcode);
        d.OnNextModal(list);
        d.Press(IDOK);
    });
    Send(LenderMainFrame::kCmdPrintHoldWait);
    EXPECT_TRUE(listed);
    EXPECT_EQ(Jobs(desk), jobs + 1) << desk.LpRecord();
}

// The return desk: returning an item that a hold waits for, with ShowHoldList "Y", opens
// RetHoldList titled with the item's barcode; with mode S and its one hold the letter
// ("ReturnHold01", RETURN) is printed after the delay, with the timer stopped before the print's
// windows open, and the dialog closes.
TEST_F(HoldLists, AReturnedHeldItemPrintsItsOneHoldsLetter) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("letters")) << cups.Errors();
    CupsDeskPrinting desk(cups, "letters", "ReturnHold01");
    ASSERT_TRUE(desk.Ready());
    ASSERT_TRUE(AtReturnDesk());
    Lend(kCarl, kReturnOne.barcode);
    UiApp *ui = app.get();
    ClearCalls();
    const size_t letters = Calls("C0429");
    const int jobs = Jobs(desk);
    bool shown = false;
    EXPECT_EQ(HoldsOf(kReturnOne), 1u);
    driver->OnNextModal([&](UiTestDriver &u) {
        auto *dialog = dynamic_cast<RetHoldList *>(u.Control(ItemHoldListDialog::kHolds)->TopLevel());
        ASSERT_NE(dialog, nullptr);
        shown = true;
        EXPECT_NE(dialog->Text().find(kReturnOne.barcode), std::string::npos) << dialog->Text();
        EXPECT_TRUE(dialog->AutoPrintPending());
        UiApp *a = ui;
        // The print's own windows find the timer stopped: it cannot fire again under them.
        u.OnNextModal([a, dialog](UiTestDriver &) {
            EXPECT_FALSE(dialog->AutoPrintPending());
            a->AdvanceClock(1);
        });
        a->AdvanceClock(1500);
    });
    Scan(kReturnOne.barcode);
    EXPECT_TRUE(shown);
    EXPECT_EQ(Calls("C0429"), letters + 1);
    EXPECT_EQ(RequestC0429::Instance()->Record().Msg().print_id, 1);
    EXPECT_EQ(Jobs(desk), jobs + 1) << desk.LpRecord();
}

// With mode M and three holds RetHoldList prints the first hold's letter after the delay, on
// "ReturnHold01".
TEST_F(HoldLists, AReturnedItemWithThreeHoldsPrintsTheFirstInModeM) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("letters")) << cups.Errors();
    CupsDeskPrinting desk(cups, "letters", "ReturnHold01");
    ASSERT_TRUE(desk.Ready());
    ASSERT_TRUE(AtReturnDesk());
    Lend(kCarl, kReturnThree.barcode);
    WriteProgramSetting("ReturnHold", "AutoSelectMode", "M");
    UiApp *ui = app.get();
    ClearCalls();
    const size_t letters = Calls("C0429");
    const int jobs = Jobs(desk);
    std::string first;
    driver->OnNextModal([&](UiTestDriver &u) {
        auto *dialog = dynamic_cast<RetHoldList *>(u.Control(ItemHoldListDialog::kHolds)->TopLevel());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(u.ListLines(ItemHoldListDialog::kHolds).size(), 3u);
        ASSERT_EQ(dialog->Keys().size(), 3u);
        first = dialog->Keys()[0].substr(0, 19);
        EXPECT_TRUE(dialog->AutoPrintPending());
        UiApp *a = ui;
        u.OnNextModal(Transfer(a));
        a->AdvanceClock(1500);
    });
    Scan(kReturnThree.barcode);
    EXPECT_EQ(Calls("C0429"), letters + 1);
    EXPECT_EQ(RequestC0429::Instance()->Key().Text(), first);
    EXPECT_EQ(Jobs(desk), jobs + 1) << desk.LpRecord();
}

// RetHoldList's Delete with WantDeleteLetter "Y" (no note): the deletion letter ("HoldDelete",
// C0448) is printed once the hold is gone (C0421); the item's last hold deleted, the dialog
// closes, with AutoClose N as well.
TEST_F(HoldLists, DeletingAReturnedItemsLastHoldPrintsItsLetterAndCloses) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("letters")) << cups.Errors();
    CupsDeskPrinting desk(cups, "letters", "HoldDelete");
    ASSERT_TRUE(desk.Ready());
    ASSERT_TRUE(AtReturnDesk());
    Lend(kCarl, kReturnDelete.barcode);
    WriteProgramSetting("ReturnHold", "AutoClose", "N");
    WriteProgramSetting("ReturnHold", "AutoSelect", "N");
    WriteProgramSetting("ReturnHold", "WantDeleteLetter", "Y");
    WriteProgramSetting("ReturnHold", "WantDeleteLetterNote", "N");
    UiApp *ui = app.get();
    ClearCalls();
    const size_t letters = Calls("C0448"), deletions = Calls("C0421");
    const int jobs = Jobs(desk);
    bool closed = false;
    driver->OnNextModal([&](UiTestDriver &u) {
        auto *dialog = dynamic_cast<RetHoldList *>(u.Control(ItemHoldListDialog::kHolds)->TopLevel());
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->AutoPrintPending());
        u.ExpectBox("Delete the selected hold", IDOK);
        bool *c = &closed;
        u.OnNextModal([ui, d = deletions](UiTestDriver &) {
            // The letter is fetched only after the hold is gone.
            EXPECT_EQ(Calls("C0421"), d + 1);
            ui->AdvanceClock(1);
        });
        u.Press(ItemHoldListDialog::kDelete);
        *c = true;  // the dialog ended: its modal run returned to this step
    });
    Scan(kReturnDelete.barcode);
    EXPECT_EQ(Calls("C0448"), letters + 1);
    EXPECT_EQ(HoldsOf(kReturnDelete), 0u);
    EXPECT_TRUE(closed);
    EXPECT_EQ(Jobs(desk), jobs + 1) << desk.LpRecord();
}

// The patron's holds as a new user meets them: twelve holds arrive as a page of 10 and, when the
// list is scrolled past its end, 2 more, none twice (Server starts after the key it is given);
// past the last page ("N") nothing is asked; the detail's summary is asked with SIMPLE for the
// default format -1; EndHoldDate is writable only for a key marked "S".
TEST_F(HoldLists, ThePatronsHoldsArePagedWithoutRepeats) {
    ASSERT_TRUE(AtLibrary());
    ASSERT_EQ(frame->Context().LoadPatron(frame.get(), kDesk, kDora), 0);
    frame->SelectMainTabPage(LenderMainFrame::kPatronPage, UserTree::kHold);
    auto &layout = dynamic_cast<UserTabLayout &>(frame->Patron());
    auto *view = dynamic_cast<UserHold *>(layout.Hold());
    auto *expand = dynamic_cast<UserHoldExpand *>(layout.HoldExpand());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(expand, nullptr);
    AListBox &list = *view->GetAListBox(UserHold::kList);
    ASSERT_EQ(list.Count(), 10);
    EXPECT_EQ(list.Selection(), 0);
    EXPECT_TRUE(view->HaveMore());
    EXPECT_TRUE(expand->HoldShown());
    EXPECT_EQ(expand->SummaryFormat(), -1);
    EXPECT_EQ(std::strncmp(RequestC0169::Instance()->Record().Header().action, "SIMPLE", 6), 0);
    driver->ActIn(*view);
    driver->ClickListLine(UserHold::kList, 9);
    driver->PressKey(VK_DOWN);
    ASSERT_EQ(list.Count(), kDoraHolds);
    EXPECT_FALSE(view->HaveMore());
    std::set<std::string> keys;
    for (int i = 0; i < list.Count(); ++i) {
        std::string key;
        list.GetLineKey(&key, i);
        keys.insert(key.substr(0, 19));
    }
    EXPECT_EQ(keys.size(), size_t(kDoraHolds)) << "a line came twice";
    ClearCalls();
    driver->ClickListLine(UserHold::kList, kDoraHolds - 1);
    driver->PressKey(VK_DOWN);
    EXPECT_EQ(Calls("C0405"), 0u);
    EXPECT_EQ(list.Count(), kDoraHolds);

    PatronHoldKey key = view->Key();
    ASSERT_NE(key.doc_number, 0);
    EXPECT_TRUE(expand->Item(UserHoldExpand::kEndHoldDate)->Style() & UI_READONLY);
    key.mark = 'S';
    ASSERT_TRUE(expand->ShowHold(key));
    EXPECT_FALSE(expand->Item(UserHoldExpand::kEndHoldDate)->Style() & UI_READONLY);
}

// On the patron's holds: Update reads the list again with the selection kept by its index;
// deleting the last line ([HoldList] without a letter) selects the new last line without a new
// list request; Goitem makes the hold's item current and shows the item page.
TEST_F(HoldLists, ThePatronsHoldsUpdateDeleteAndGoToTheItem) {
    ASSERT_TRUE(AtLibrary());
    WriteProgramSetting("HoldList", "WantDeleteLetter", "N");
    ASSERT_EQ(frame->Context().LoadPatron(frame.get(), kDesk, kDora), 0);
    frame->SelectMainTabPage(LenderMainFrame::kPatronPage, UserTree::kHold);
    auto &layout = dynamic_cast<UserTabLayout &>(frame->Patron());
    auto *view = dynamic_cast<UserHold *>(layout.Hold());
    auto *expand = dynamic_cast<UserHoldExpand *>(layout.HoldExpand());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(expand, nullptr);
    AListBox &list = *view->GetAListBox(UserHold::kList);
    ASSERT_GE(list.Count(), 3);
    const int count = list.Count();

    driver->ActIn(*view);
    driver->ClickListLine(UserHold::kList, 2);
    driver->ActIn(*expand);
    expand->Item(UserHoldExpand::kNote1)->SetText("");
    driver->TypeInto(UserHoldExpand::kNote1, "Updated");
    ASSERT_TRUE(driver->Enabled(UserHoldExpand::kUpdate));
    ClearCalls();
    driver->Press(UserHoldExpand::kUpdate);
    EXPECT_EQ(Calls("C0405"), 1u);
    EXPECT_EQ(list.Selection(), 2);
    EXPECT_EQ(driver->Text(UserHoldExpand::kNote1), "Updated");

    driver->ActIn(*view);
    driver->ClickListLine(UserHold::kList, count - 1);
    driver->ExpectBox("Delete the selected hold", IDOK);
    ClearCalls();
    driver->Press(UserHold::kDelete);
    EXPECT_EQ(Calls("C0405"), 0u);
    EXPECT_EQ(list.Count(), count - 1);
    EXPECT_EQ(list.Selection(), count - 2);

    driver->ClickListLine(UserHold::kList, 0);
    const PatronHoldKey key = view->Key();
    driver->Press(UserHold::kGoItem);
    EXPECT_TRUE(frame->Context().IsItemLoaded());
    EXPECT_EQ(frame->Context().docNumber, key.doc_number);
    EXPECT_EQ(frame->Context().itemSequence, key.item_sequence);
    EXPECT_EQ(frame->CurrentPage(), 3);
}

// A patron without holds: the list is empty, Delete and Goitem are disabled, the detail is
// cleared and disabled.
TEST_F(HoldLists, APatronWithoutHoldsShowsAnEmptyDisabledPage) {
    ASSERT_TRUE(AtLibrary());
    ASSERT_EQ(frame->Context().LoadPatron(frame.get(), kDesk, kCarl), 0);
    frame->SelectMainTabPage(LenderMainFrame::kPatronPage, UserTree::kHold);
    auto &layout = dynamic_cast<UserTabLayout &>(frame->Patron());
    auto *view = dynamic_cast<UserHold *>(layout.Hold());
    auto *expand = dynamic_cast<UserHoldExpand *>(layout.HoldExpand());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(expand, nullptr);
    EXPECT_EQ(view->GetAListBox(UserHold::kList)->Count(), 0);
    driver->ActIn(*view);
    EXPECT_FALSE(driver->Enabled(UserHold::kDelete));
    EXPECT_FALSE(driver->Enabled(UserHold::kGoItem));
    EXPECT_FALSE(expand->HoldShown());
    EXPECT_EQ(expand->EnabledState(), 0);
}

// On the patron's holds: a date Server refuses on Update focuses that field with the desk's
// edits kept and the list not read again; Cancel reads the hold again.
TEST_F(HoldLists, ThePatronsRefusedUpdateKeepsTheEdits) {
    ASSERT_TRUE(AtLibrary());
    ASSERT_EQ(frame->Context().LoadPatron(frame.get(), kDesk, kDora), 0);
    frame->SelectMainTabPage(LenderMainFrame::kPatronPage, UserTree::kHold);
    auto &layout = dynamic_cast<UserTabLayout &>(frame->Patron());
    auto *view = dynamic_cast<UserHold *>(layout.Hold());
    auto *expand = dynamic_cast<UserHoldExpand *>(layout.HoldExpand());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(expand, nullptr);
    driver->ActIn(*view);
    driver->ClickListLine(UserHold::kList, 0);
    driver->ActIn(*expand);
    const std::string note = driver->Text(UserHoldExpand::kNote1);
    auto *end = dynamic_cast<ADateEdit *>(expand->GetControl(UserHoldExpand::kEndRequestDate, BDLG_NONE));
    ASSERT_NE(end, nullptr);
    expand->Item(UserHoldExpand::kNote1)->SetText("");
    driver->TypeInto(UserHoldExpand::kNote1, "Refused");
    end->SetDateValue(20200101);
    ASSERT_TRUE(driver->Enabled(UserHoldExpand::kUpdate));
    ClearCalls();
    driver->Press(UserHoldExpand::kUpdate);
    EXPECT_EQ(driver->FocusedId(), int(UserHoldExpand::kEndRequestDate));
    EXPECT_EQ(driver->Text(UserHoldExpand::kNote1), "Refused");
    EXPECT_EQ(Calls("C0405"), 0u);
    driver->Press(IDCANCEL);
    EXPECT_EQ(driver->Text(UserHoldExpand::kNote1), note);
}
