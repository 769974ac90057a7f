// The hold views headless against the real Server on the demo runtime, as the desk user DESK at
// the patron library: the hold update dialog, the item's holds page with its detail, the hold
// deletion with its letter, the hold letters and the two hold-delete utilities. The holds are the
// test's own, added to the runtime's records; the letters print on a CUPS queue of the test's
// own, and what went to Server is read back from the client's transaction log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/lender/desk/hold_fields.h"
#include "apps/lender/desk/hold_letters.h"
#include "apps/lender/desk/item_holds.h"
#include "apps/lender/desk/item_panes.h"
#include "apps/lender/desk/lender_print.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "apps/lender/patron/hold_delete.h"
#include "apps/lender/patron/hold_update.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/core/settings.h"
#include "client/controls/tab_browser.h"
#include "client/dialogs/html_text_dialog.h"
#include "client/dialogs/screen_dialog.h"
#include "client/frame/main_frame.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/circulation/hold_requests.h"
#include "client/requests/circulation/list_requests.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/requests/request_base.h"
#include "client/shared/fast_catalogue.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture server;
const char *const kDesk = "L-PAT";
const char *const kAnna = "20009000000041";  // patron 4
const char *const kBen = "20009000000042";   // patron 5

// The test's items (item records 4 on, after the demo's three) and their holds.
struct TestItem {
    const char *barcode;
    int record;
};
const TestItem kListItem{"HB-HOLD-LIST", 4};      // three waiting holds: the item's holds page
const TestItem kLetterItem{"HB-HOLD-LETTER", 5};  // one hold that begins in the future
const TestItem kEmptyItem{"HB-HOLD-NONE", 6};     // no hold
const TestItem kUtilItem{"HB-HOLD-UTIL", 7};      // one hold for the barcode utility
const TestItem kUpdateItem{"HB-HOLD-UPD", 8};     // one hold for the update dialog
const TestItem kDeleteItem{"HB-HOLD-DEL", 9};     // holds deleted by the item's page
const TestItem kBulkItem{"HB-HOLD-BULK", 10};     // holds of item status 77 for the bulk deletion
const TestItem kShelfItem{"HB-HOLD-SHELF", 11};   // a hold on the shelf, whose deletion Server refuses
const TestItem kUtilPrintItem{"HB-HOLD-UTILPR", 12}; // two holds updated and lettered in the utility

std::string Hold(int item, int patron, const std::string &status, const std::string &more) {
    char text[256];
    std::snprintf(text, sizeof text, "ITM    $L %09d\nBOR    $L %09d\nSUB ZB\n100 %s\n", item, patron,
                  status.c_str());
    return text + more + "\n";
}

void AddHolds(DemoRuntime &demo) {
    AddDeskPatron(demo, {kAnna, 4, "Holder", "Anna", kFullRights});
    AddDeskPatron(demo, {kBen, 5, "Waiter", "Ben", kFullRights});
    for (const TestItem *i : {&kListItem, &kLetterItem, &kEmptyItem, &kUtilItem, &kUpdateItem, &kDeleteItem, &kBulkItem,
                                &kShelfItem, &kUtilPrintItem})
        AddDeskItem(demo, i->barcode, 5, "01");
    const std::string waiting = "103 20240101\n104 20991231\n110 01\n";
    std::string holds;
    holds += Hold(kListItem.record, 4, "M", waiting) + "\n";
    holds += Hold(kListItem.record, 5, "M", waiting) + "\n";
    holds += Hold(kListItem.record, 4, "M", waiting) + "\n";
    holds += Hold(kLetterItem.record, 4, "M", "103 20991230\n104 20991231\n110 01\n") + "\n";
    holds += Hold(kUtilItem.record, 5, "M", waiting) + "\n";
    holds += Hold(kUpdateItem.record, 4, "M", waiting + "207 03\n") + "\n";
    holds += Hold(kDeleteItem.record, 4, "M", waiting) + "\n";
    holds += Hold(kDeleteItem.record, 5, "M", waiting) + "\n";
    holds += Hold(kDeleteItem.record, 4, "M", waiting) + "\n";
    holds += Hold(kBulkItem.record, 4, "M", "103 20240101\n104 20991231\n110 77\n") + "\n";
    holds += Hold(kBulkItem.record, 5, "M", "103 20240101\n104 20991231\n110 77\n") + "\n";
    holds += Hold(kBulkItem.record, 4, "S", "105 20240101\n106 20991231\n110 77\n") + "\n";
    holds += Hold(kShelfItem.record, 4, "S", "105 20240101\n106 20991231\n110 01\n") + "\n";
    holds += Hold(kUtilPrintItem.record, 4, "M", waiting) + "\n";
    holds += Hold(kUtilPrintItem.record, 5, "M", waiting);
    std::ofstream(demo.dir() + "/records/holds.txt", std::ios::app) << holds;
    const std::string path = demo.dir() + "/dict/appl_form.ad";
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Without its clear-shelf receipt Server refuses to delete a hold on the shelf (its letter
    // is still produced).
    const std::string shelf = "FORM=PRINT,NAME=CLEARSHELF,";
    size_t at = text.find(shelf);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, shelf.size(), "FORM=PRINT,NAME=CLEARGONE,");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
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

// Empties the transaction log, which keeps only its newest 50 requests (across the suite's
// sessions): Calls then counts from here on, however many requests came before.
void ClearCalls() {
    if (LibraryDirectory *directory = RequestDirectory()) directory->Transactions().Clear();
}

// A row of print.ini as the desk's printing writes it, with its own name and number.
std::string PrintRow(const std::string &name, int number) {
    std::string line(171, ' ');
    line.replace(0, name.size(), name);
    char n[4];
    std::snprintf(n, sizeof n, "%02d", number);
    line.replace(41, 2, n);
    line[46] = 'P';
    line.replace(48, 10, "notice.prn");
    line.replace(61, 8, "DEVICE-1");
    return line + "\n";
}

// The print jobs the desk gave lp so far.
int Jobs(const CupsDeskPrinting &desk) {
    std::istringstream lp(desk.LpRecord());
    int jobs = 0;
    for (std::string l; std::getline(lp, l);) jobs += l.find("letters") != std::string::npos;
    return jobs;
}

class HoldViews : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("holds");
        ASSERT_TRUE(server.Make("kv_lender_holds_", true, AddHolds));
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
        WireHoldUtilities();
    }
    void TearDown() override {
        UnwireHoldUtilities();
        LenderFrameTest::TearDown();
    }
    // The frame at the patron library with the item loaded.
    bool StartWithItem(const TestItem &item) {
        if (!StartFrame()) return false;
        app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        LenderContext &c = frame->Context();
        return c.library == kDesk && c.FindItem(frame.get(), kDesk, item.barcode) == 0 && c.IsItemLoaded();
    }
    // The hold keys of the loaded item as Server lists them (C0415).
    std::vector<std::string> HoldKeys() {
        const LenderContext &c = frame->Context();
        RequestResult out;
        RequestC0415 &holds = *RequestC0415::Instance();
        holds.Send(out, kDesk, c.docNumber, c.itemSequence);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        std::vector<std::string> keys;
        for (size_t i = 1; i < holds.HoldLines().size(); ++i)
            keys.push_back(ScreenLineKey(holds.HoldLines()[i].c_str()));
        return keys;
    }
    // The item's hold page made and shown: the list and its detail.
    ItemHoldList *ShowHolds() {
        ItemPanes &panes = frame->Items();
        panes.ShowItemList(0, true);
        panes.ShowItemHolds(2);
        auto *list = dynamic_cast<ItemHoldList *>(panes.ItemHoldList());
        if (list) driver->ActIn(*list);
        return list;
    }
    // More print rows on the queue of the desk's printing (before the frame reads them).
    void PrintRows(const std::vector<std::pair<std::string, int>> &rows) {
        std::ofstream ini(GetRootFolder(ProgramNumber(), 1) + "/tab/print.ini", std::ios::app);
        for (const auto &r : rows)
            ini << PrintRow(r.first, r.second);
    }
    // The transfer window of a fetched print file runs on a timer of 1 ms.
    void NextTransfer() {
        driver->OnNextModal([this](UiTestDriver &) { app->AdvanceClock(1); });
    }
};

// HoldUpdate as a new user meets it: the stored priority shown with two digits; a priority typed
// as 7 is sent as a number and comes back as "07" from a new GET; the exact request the GET
// delivered is sent back as it was (the hidden box does not make it non-exact).
TEST_F(HoldViews, HoldUpdateSavesThePriorityAndKeepsTheExactRequest) {
    ASSERT_TRUE(StartWithItem(kUpdateItem));
    const std::vector<std::string> keys = HoldKeys();
    ASSERT_EQ(keys.size(), 1u);
    int status = -1;
    const HoldKey key = HoldKey::FromText(keys[0]);
    HoldUpdate dialog(frame.get(), key.docNumber, key.itemSequence, key.sequence, &status);
    ASSERT_EQ(status, 0);
    ASSERT_STREQ(RequestC0421::Instance()->Record().Msg().hold->f220, "Y");  // an item's hold
    int end = driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(HoldUpdate::kPriority), "03");
        EXPECT_FALSE(dialog.Item(HoldUpdate::kExact)->Visible());
        EXPECT_NE(dialog.Text().find("Holder"), std::string::npos) << dialog.Text();
        dialog.Item(HoldUpdate::kPriority)->SetText("");
        d.TypeInto(HoldUpdate::kPriority, "7");
        d.Press(HoldUpdate::kOk);
    });
    EXPECT_EQ(end, IDOK);
    EXPECT_EQ(LastRequestResult.error_code, 0) << LastRequestResult.error_text;
    // What REPLACE carried, as Server gave it back.
    EXPECT_STREQ(RequestC0421::Instance()->Record().Msg().hold->f220, "Y");
    EXPECT_STREQ(RequestC0421::Instance()->Record().Msg().hold->f207, "07");
    int again = -1;
    HoldUpdate reread(frame.get(), key.docNumber, key.itemSequence, key.sequence, &again);
    ASSERT_EQ(again, 0);
    driver->RunModal(reread, frame.get(), [&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(HoldUpdate::kPriority), "07");
        d.Press(IDCANCEL);
    });
}

// A refusal names its field and the dialog stays open on it: an end date before the start
// focuses the end request date, an unknown status the status (position 7); Cancel then sends
// nothing and answers 2 through UpdateHoldByKey.
TEST_F(HoldViews, HoldUpdateFocusesTheRefusedFieldAndCancelSendsNothing) {
    ASSERT_TRUE(StartWithItem(kUpdateItem));
    const std::vector<std::string> keys = HoldKeys();
    ASSERT_EQ(keys.size(), 1u);
    const size_t before = Calls("C0421");
    driver->OnNextModal([&](UiTestDriver &d) {
        struct Case {
            const char *what;
            int control;
            std::string value;
            int focused;
        } cases[] = {
            {"end date before the start", HoldUpdate::kEndRequestDate, "20200101", HoldUpdate::kEndRequestDate},
            {"unknown status", HoldUpdate::kStatus, "X", HoldUpdate::kStatus},
        };
        auto *dialog = dynamic_cast<AScreenDialog *>(d.Control(HoldUpdate::kOk)->Parent());
        ASSERT_NE(dialog, nullptr);
        for (const Case &c : cases) {
            const std::string old = d.Text(c.control);
            if (c.control == HoldUpdate::kEndRequestDate)
                dialog->GetDateEdit(c.control)->SetDateValue(std::atol(c.value.c_str()));
            else
                dialog->Item(c.control)->SetText(c.value);
            d.FocusOn(HoldUpdate::kAuthor);
            d.Press(HoldUpdate::kOk);
            EXPECT_EQ(LastRequestResult.error_code, 20) << c.what;
            EXPECT_EQ(d.FocusedId(), c.focused) << c.what;
            EXPECT_FALSE(d.Text(HoldUpdate::kMessage).empty()) << c.what;
            if (c.control == HoldUpdate::kEndRequestDate)
                dialog->GetDateEdit(c.control)->SetDateValue(20991231);
            else
                dialog->Item(c.control)->SetText(old);
        }
        const size_t sent = Calls("C0421");
        d.Press(IDCANCEL);
        EXPECT_EQ(Calls("C0421"), sent);
    });
    EXPECT_EQ(UpdateHoldByKey(frame.get(), keys[0] + "01"), 2);
    EXPECT_EQ(Calls("C0421") - before, 3u);  // the GET and the two refused REPLACEs
    // Nothing was stored: the hold is as it was.
    RequestResult out;
    RequestC0421::Instance()->Get(out, kDesk, HoldKey::FromText(keys[0]));
    EXPECT_STREQ(RequestC0421::Instance()->Record().Msg().hold->f104, "20991231");
    EXPECT_STREQ(RequestC0421::Instance()->Record().Msg().hold->f100, "M");
}

// The item's holds page: three lines with the last selected and shown below; the requester of
// a line shown on the patron page's holds; a priority changed in the detail saved and the list
// read again with the same line selected; Cancel without an edit does nothing.
TEST_F(HoldViews, ItemHoldsListShowsAndUpdatesTheSelectedHold) {
    ASSERT_TRUE(StartWithItem(kListItem));
    ItemHoldList *list = ShowHolds();
    ASSERT_NE(list, nullptr);
    ItemHoldListExpand *expand = list->ExpandView();
    ASSERT_NE(expand, nullptr);
    EXPECT_EQ(driver->ListLines(ItemHoldList::kList).size(), 3u);
    EXPECT_EQ(driver->Selection(ItemHoldList::kList), 2);
    EXPECT_TRUE(driver->Enabled(ItemHoldList::kDelete));
    EXPECT_TRUE(expand->HoldShown());
    EXPECT_EQ(expand->Key().number, list->Key().number);

    driver->ClickListLine(ItemHoldList::kList, 1);
    EXPECT_EQ(expand->Key().number, list->Key().number);
    driver->ActIn(*expand);
    EXPECT_EQ(driver->Text(ItemHoldListExpand::kId), "5");  // Ben's hold
    EXPECT_EQ(driver->Text(ItemHoldListExpand::kPriority), "00");
    // Cancel before any edit: disabled, nothing read again.
    const size_t gets = Calls("C0421");
    expand->CancelEdit();
    EXPECT_EQ(Calls("C0421"), gets);
    // The end of the hold is editable only for "S" keys.
    EXPECT_TRUE(expand->Item(ItemHoldListExpand::kEndHoldDate)->Style() & UI_READONLY);
    const ItemHoldKey k = expand->Key();
    ASSERT_EQ(expand->ShowHold(k.doc_number, k.item_sequence, k.number, k.kind, 'S'), 1);
    EXPECT_FALSE(expand->Item(ItemHoldListExpand::kEndHoldDate)->Style() & UI_READONLY);

    expand->Item(ItemHoldListExpand::kPriority)->SetText("");
    driver->TypeInto(ItemHoldListExpand::kPriority, "4");
    EXPECT_TRUE(driver->Enabled(ItemHoldListExpand::kUpdate));
    driver->Press(ItemHoldListExpand::kUpdate);
    EXPECT_EQ(LastRequestResult.error_code, 0) << LastRequestResult.error_text;
    // The list read again, the selection kept by its index (the list is sorted by priority, so
    // another hold may stand there now); Ben's hold has the new priority.
    driver->ActIn(*list);
    EXPECT_EQ(driver->Selection(ItemHoldList::kList), 1);
    RequestResult out;
    RequestC0421::Instance()->Get(out, kDesk, HoldKey{k.doc_number, k.item_sequence, k.number});
    EXPECT_STREQ(RequestC0421::Instance()->Record().Msg().hold->f207, "04");

    // A date Server refuses: that field focused with the desk's edits kept, the list not read
    // again; Cancel reads the hold again.
    driver->ActIn(*expand);
    auto *end = dynamic_cast<ADateEdit *>(expand->GetControl(ItemHoldListExpand::kEndRequestDate, BDLG_NONE));
    ASSERT_NE(end, nullptr);
    driver->TypeInto(ItemHoldListExpand::kNote1, "Refused");
    end->SetDateValue(20200101);
    const size_t listed = Calls("C0415");
    driver->Press(ItemHoldListExpand::kUpdate);
    EXPECT_EQ(driver->FocusedId(), int(ItemHoldListExpand::kEndRequestDate));
    EXPECT_EQ(driver->Text(ItemHoldListExpand::kNote1), "Refused");
    EXPECT_EQ(Calls("C0415"), listed);
    expand->CancelEdit();
    EXPECT_EQ(driver->Text(ItemHoldListExpand::kNote1), "");

    // Borrower: the requester of the selected line on the patron page, node 3 (the holds).
    list->OnSelChange();
    driver->ActIn(*expand);
    const std::string requester = driver->Text(ItemHoldListExpand::kId);
    ASSERT_FALSE(requester.empty());
    driver->ActIn(*list);
    driver->Press(ItemHoldList::kBorrower);
    EXPECT_EQ(frame->Context().patronId, LenderContext::PatronIdOf(requester)) << frame->Context().patronId;
    EXPECT_EQ(frame->CurrentPage(), LenderMainFrame::kPatronPage);
}

// Delete on the item's page with [ItemHoldList] WantDeleteLetter "N": no letter and no note,
// the hold gone and the new last line selected; with "Y" and WantDeleteLetterNote "N" the letter
// goes with an empty note and is printed after the deletion.
TEST_F(HoldViews, ItemHoldsDeleteFollowsTheLetterSettings) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("letters")) << cups.Errors();
    CupsDeskPrinting desk(cups, "letters", "HoldDelete");
    ASSERT_TRUE(desk.Ready());
    ASSERT_TRUE(StartWithItem(kDeleteItem));
    ItemHoldList *list = ShowHolds();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(driver->ListLines(ItemHoldList::kList).size(), 3u);

    WriteProgramSetting("ItemHoldList", "WantDeleteLetter", "N");
    ClearCalls();
    size_t letters = Calls("C0448"), deletions = Calls("C0421");
    driver->ExpectBox("Delete the selected hold", IDOK);
    driver->Press(ItemHoldList::kDelete);  // the last line
    EXPECT_EQ(Calls("C0448"), letters);
    EXPECT_GT(Calls("C0421"), deletions);
    EXPECT_EQ(driver->ListLines(ItemHoldList::kList).size(), 2u);
    EXPECT_EQ(driver->Selection(ItemHoldList::kList), 1);  // the new last line
    EXPECT_EQ(HoldKeys().size(), 2u);

    // Declined: nothing is sent.
    ClearCalls();
    letters = Calls("C0448");
    deletions = Calls("C0421");
    driver->ExpectBox("Delete the selected hold", IDCANCEL);
    driver->Press(ItemHoldList::kDelete);
    EXPECT_EQ(Calls("C0448"), letters);
    EXPECT_EQ(Calls("C0421"), deletions);

    WriteProgramSetting("ItemHoldList", "WantDeleteLetter", "Y");
    WriteProgramSetting("ItemHoldList", "WantDeleteLetterNote", "N");
    const int jobs = Jobs(desk);
    driver->ClickListLine(ItemHoldList::kList, 0);
    driver->ExpectBox("Delete the selected hold", IDOK);
    NextTransfer();
    driver->Press(ItemHoldList::kDelete);
    driver->ActIn(*list);  // the transfer window the driver acted in is gone
    EXPECT_EQ(Calls("C0448"), letters + 1);
    EXPECT_STREQ(RequestC0448::Instance()->Record().Msg().note_1, "");
    EXPECT_EQ(Jobs(desk), jobs + 1) << desk.LpRecord();
    EXPECT_EQ(driver->ListLines(ItemHoldList::kList).size(), 1u);
    EXPECT_EQ(HoldKeys().size(), 1u);
}

// The order of the deletion: the letter (with the note asked for) is requested first, and when
// Server then refuses the deletion the hold stays and the letter is not printed.
TEST_F(HoldViews, ARefusedDeletionLeavesTheHoldAndPrintsNoLetter) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("letters")) << cups.Errors();
    CupsDeskPrinting desk(cups, "letters", "HoldDelete");
    ASSERT_TRUE(desk.Ready());
    ASSERT_TRUE(StartWithItem(kShelfItem));
    ItemHoldList *list = ShowHolds();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(driver->ListLines(ItemHoldList::kList).size(), 1u);
    WriteProgramSetting("ItemHoldList", "WantDeleteLetter", "Y");
    WriteProgramSetting("ItemHoldList", "WantDeleteLetterNote", "Y");
    const size_t letters = Calls("C0448");
    const int jobs = Jobs(desk);
    driver->ExpectBox("Delete the selected hold", IDOK);
    driver->ExpectBox("No format of this kind", IDOK);  // Server's refusal of the deletion
    driver->OnNextModal([&](UiTestDriver &d) {
        d.TypeInto(DeleteHoldNote::kNote, "Collected elsewhere");
        d.Press(IDOK);
    });
    driver->Press(ItemHoldList::kDelete);
    driver->ActIn(*list);  // the note dialog the driver acted in is gone
    EXPECT_EQ(Calls("C0448"), letters + 1);
    EXPECT_STREQ(RequestC0448::Instance()->Record().Msg().note_1, "Collected elsewhere");
    EXPECT_NE(LastRequestResult.error_code, 0);
    EXPECT_EQ(LastRequestText().substr(0, 5), "C0421");
    EXPECT_EQ(Jobs(desk), jobs) << desk.LpRecord();
    EXPECT_EQ(driver->ListLines(ItemHoldList::kList).size(), 1u);
    EXPECT_EQ(HoldKeys().size(), 1u);
}

// The hold letter: a key's letter number picks its printout (07 and 00 the first, 03 the
// third); Server's checks of a hold that has not begun are listed under "LoanCheck": Cancel
// stops without a letter, OK (Server allows it) sends again with "Y" and the letter prints.
TEST_F(HoldViews, HoldLettersPickTheirPrintoutAndConfirmServersChecks) {
    EXPECT_EQ(HoldLetterPrintout("HoldLetter", 7), "HoldLetter01");
    EXPECT_EQ(HoldLetterPrintout("HoldLetter", 0), "HoldLetter01");
    EXPECT_EQ(HoldLetterPrintout("HoldLetter", 3), "HoldLetter03");
    EXPECT_EQ(HoldLetterPrintout("HoldLetterDelete", 4), "HoldLetterDelete04");
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("letters")) << cups.Errors();
    CupsDeskPrinting desk(cups, "letters", "HoldLetter01");
    ASSERT_TRUE(desk.Ready());
    PrintRows({{"HoldLetter03", 3}});
    ASSERT_TRUE(StartWithItem(kLetterItem));
    const std::vector<std::string> keys = HoldKeys();
    ASSERT_EQ(keys.size(), 1u);
    PrintUtility *print = LenderPrintUtility();
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->SelectPrintoutParams("HoldLetter03"), 1);
    EXPECT_EQ(print->Selection().number, 3);
    EXPECT_EQ(print->SelectPrintoutParams("HoldLetter01"), 1);
    EXPECT_EQ(print->Selection().number, 1);

    // Cancel in the check list: no second request, no letter.
    bool listed = false;
    driver->OnNextModal([&](UiTestDriver &d) {
        listed = !d.ListLines(ErrorListDlg::kList).empty();
        EXPECT_TRUE(d.Enabled(IDOK));  // only the period's warning: Server allows the override
        d.Press(IDCANCEL);
    });
    const size_t sent = Calls("C0429");
    EXPECT_EQ(PrintHoldLetter(frame.get(), keys[0].substr(0, 19) + "03", "HoldLetter", "LETTER", 'U'),
              kHoldStepDeclined);
    EXPECT_TRUE(listed);
    EXPECT_EQ(Calls("C0429"), sent + 1);
    EXPECT_EQ(RequestC0429::Instance()->Record().Msg().print_id, 3);  // the row of HoldLetter03
    EXPECT_EQ(LastRequestResult.error_code, 20);

    // OK: sent again confirmed, filled, the letter on the first printout.
    const int jobs = Jobs(desk);
    driver->OnNextModal([&](UiTestDriver &d) {
        d.OnNextModal([this](UiTestDriver &) { app->AdvanceClock(1); });
        d.Press(IDOK);
    });
    EXPECT_EQ(PrintHoldLetter(frame.get(), keys[0].substr(0, 19) + "07", "HoldLetter", "LETTER", 'U'),
              kHoldStepDone);
    EXPECT_EQ(Calls("C0429"), sent + 3);
    EXPECT_EQ(RequestC0429::Instance()->Record().Msg().print_id, 1);  // the row of HoldLetter01
    EXPECT_EQ(Jobs(desk), jobs + 1) << desk.LpRecord();
    RequestResult out;
    RequestC0421::Instance()->Get(out, kDesk, HoldKey::FromText(keys[0]));
    EXPECT_STREQ(RequestC0421::Instance()->Record().Msg().hold->f100, "B");  // on the shelf now
}

// A hold's page: Server's text (C0470) in the HTML text dialog under the caller's name.
TEST_F(HoldViews, TheHoldsPageShowsServersText) {
    ASSERT_TRUE(StartWithItem(kListItem));
    const std::vector<std::string> keys = HoldKeys();
    ASSERT_FALSE(keys.empty());
    const HoldKey key = HoldKey::FromText(keys[0]);
    bool shown = false;
    driver->OnNextModal([&](UiTestDriver &d) {
        auto *dialog = dynamic_cast<HtmlTextDialog *>(d.Control(IDCANCEL)->TopLevel());
        ASSERT_NE(dialog, nullptr);
        shown = dialog->Browser() != nullptr;
        d.Press(IDCANCEL);
    });
    const size_t asked = Calls("C0470");
    ShowHoldRequestInfo(frame.get(), "ExpandHoldRequest", kDesk, key.docNumber, key.itemSequence, key.sequence);
    EXPECT_EQ(Calls("C0470"), asked + 1);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(RequestC0470::Instance()->Text().empty());
}

// UtilDeleteHold through the menu's DELETE_HOLD_BARCODE: an item without holds is reported and
// the prompt comes back; deleting the last hold of an item closes the dialog and the prompt
// comes back; a cancelled prompt ends the utility.
TEST_F(HoldViews, TheBarcodeUtilityDeletesUntilThePromptIsCancelled) {
    constexpr int kCodeEdit = 6037;  // the barcode prompt's edit
    ASSERT_TRUE(StartWithItem(kEmptyItem));
    WriteProgramSetting("HoldList", "WantDeleteLetter", "N");
    int prompts = 0;
    bool shown = false;
    auto cancelPrompt = [&](UiTestDriver &d) {
        ++prompts;
        d.Press(IDCANCEL);
    };
    auto heldItemPrompt = [&](UiTestDriver &d) {
        ++prompts;
        d.TypeInto(kCodeEdit, kUtilItem.barcode);
        d.OnNextModal([&](UiTestDriver &u) {
            shown = true;
            EXPECT_EQ(u.ListLines(UtilDeleteHold::kHolds).size(), 1u);
            EXPECT_TRUE(u.Enabled(IDOK));
            u.ExpectBox("Delete the selected hold", IDOK);
            u.OnNextModal(cancelPrompt);
            u.Press(IDOK);  // the item's last hold: the dialog closes, the prompt comes back
        });
        d.Press(IDOK);
    };
    driver->OnNextModal([&](UiTestDriver &d) {
        ++prompts;
        d.TypeInto(kCodeEdit, kEmptyItem.barcode);
        d.ExpectBox("HB-HOLD-NONE has no hold requests", IDOK);
        d.OnNextModal(heldItemPrompt);
        d.Press(IDOK);
    });
    Send(LenderMainFrame::kCmdDeleteHoldBarcode);
    EXPECT_EQ(prompts, 3);
    EXPECT_TRUE(shown);
    ASSERT_EQ(frame->Context().FindItem(frame.get(), kDesk, kUtilItem.barcode), 0);
    EXPECT_TRUE(HoldKeys().empty());
}

// In the barcode utility Update changes the selected hold through HoldUpdate and Print fills it
// with its letter on "HoldLetterDelete01"; each reads the item's holds again (C0454); Close
// brings the prompt back.
TEST_F(HoldViews, TheBarcodeUtilityUpdatesAndLettersTheSelectedHold) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("letters")) << cups.Errors();
    CupsDeskPrinting desk(cups, "letters", "HoldLetterDelete01");
    ASSERT_TRUE(desk.Ready());
    ASSERT_TRUE(StartWithItem(kUtilPrintItem));
    const std::vector<std::string> keys = HoldKeys();
    ASSERT_EQ(keys.size(), 2u);
    const int jobs = Jobs(desk);
    // A step that opens the next modal window replaces itself: what it uses afterwards are its
    // own locals, never its captures.
    struct State {
        size_t lists = 0;
        bool updated = false;
        UiApp *app = nullptr;
    } state;
    state.app = app.get();
    std::function<void(UiTestDriver &)> update = [s = &state](UiTestDriver &h) {
        s->updated = true;
        h.Control(HoldUpdate::kPriority)->SetText("");
        h.TypeInto(HoldUpdate::kPriority, "5");
        h.Press(HoldUpdate::kOk);
    };
    std::function<void(UiTestDriver &)> utility = [s = &state, update](UiTestDriver &u) {
        State *st = s;
        UiWindow *util = u.Control(UtilDeleteHold::kHolds)->TopLevel();
        EXPECT_EQ(u.ListLines(UtilDeleteHold::kHolds).size(), 2u);
        st->lists = Calls("C0454");
        u.ClickListLine(UtilDeleteHold::kHolds, 1);
        u.OnNextModal(update);
        u.Press(UtilDeleteHold::kUpdate);
        u.ActIn(*util);
        EXPECT_EQ(Calls("C0454"), st->lists + 1);
        EXPECT_EQ(u.Selection(UtilDeleteHold::kHolds), 1);  // restored by its index
        UiApp *ui = st->app;
        u.OnNextModal([ui](UiTestDriver &) { ui->AdvanceClock(1); });
        u.Press(UtilDeleteHold::kPrint);
        u.ActIn(*util);
        EXPECT_EQ(Calls("C0454"), st->lists + 2);
        EXPECT_EQ(RequestC0429::Instance()->Record().Msg().print_id, 1);
        u.OnNextModal([](UiTestDriver &p) { p.Press(IDCANCEL); });  // the prompt again
        u.Press(IDCANCEL);
    };
    driver->OnNextModal([utility](UiTestDriver &d) {
        d.TypeInto(6037, kUtilPrintItem.barcode);
        d.OnNextModal(utility);
        d.Press(IDOK);
    });
    Send(LenderMainFrame::kCmdDeleteHoldBarcode);
    EXPECT_TRUE(state.updated);
    EXPECT_EQ(Jobs(desk), jobs + 1) << desk.LpRecord();
    ASSERT_EQ(frame->Context().FindItem(frame.get(), kDesk, kUtilPrintItem.barcode), 0);
    EXPECT_EQ(HoldKeys().size(), 2u);
}

// DeleteHolds: the four forms of request_date_status, each sent to Server with the item status
// 77 of the test's holds, and Server's counts shown: none selects nothing, Wait the hold on the
// shelf, Active the two waiting, both what is left (none).
TEST_F(HoldViews, BulkDeletionSendsTheStatusFormsAndShowsServersCounts) {
    EXPECT_EQ(DeleteHolds::RequestDateStatus(true, false), "A  ");
    EXPECT_EQ(DeleteHolds::RequestDateStatus(false, true), " W ");
    EXPECT_EQ(DeleteHolds::RequestDateStatus(true, true), "AW ");
    EXPECT_EQ(DeleteHolds::RequestDateStatus(false, false), "   ");
    ASSERT_TRUE(StartWithItem(kBulkItem));
    ASSERT_EQ(HoldKeys().size(), 3u);
    DeleteHolds dialog(frame.get());
    int end = driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
        EXPECT_EQ(d.Checked(DeleteHolds::kActive), 1);
        EXPECT_EQ(d.Checked(DeleteHolds::kWait), 0);
        d.TypeInto(DeleteHolds::kItemStatus, "77");
        struct Case {
            bool active, wait;
            const char *sent, *counts;
        } cases[] = {
            {false, false, "", "0 hold requests found, 0 deleted"},
            {false, true, " W", "1 hold requests found, 1 deleted"},
            {true, false, "A", "2 hold requests found, 2 deleted"},
            {true, true, "AW", "0 hold requests found, 0 deleted"},
        };
        for (const Case &c : cases) {
            if (d.Checked(DeleteHolds::kActive) != int(c.active)) d.Press(DeleteHolds::kActive);
            if (d.Checked(DeleteHolds::kWait) != int(c.wait)) d.Press(DeleteHolds::kWait);
            d.ExpectBox(c.counts, IDOK);
            d.Press(IDOK);
            EXPECT_EQ(LastRequestResult.error_code, 0) << LastRequestResult.error_text;
            EXPECT_STREQ(RequestC0427::Instance()->Record().Msg().item_status, "77");
        }
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(end, IDCANCEL);
    EXPECT_TRUE(HoldKeys().empty());
}

}  // namespace
