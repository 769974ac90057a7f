// The item page's printouts against the real Server on the demo runtime, each printed on a
// CUPS queue of the test's own and read back with pdftotext: the item slip, the lost item's
// bill and the letter of a recall booked from the item list.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "apps/lender/desk/item_list.h"
#include "apps/lender/desk/item_panes.h"
#include "apps/lender/desk/item_views.h"
#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/due_dates.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/receipt_requests.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/requests/request_base.h"
#include "client/testing/cups_scheduler.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/test_driver.h"

namespace {

ClientServerFixture server;
const char *const kDesk = "L-PAT";
const DeskPatron kHolder{"20009000000071", 4, "Printout", "Polly", kFullRights};
const char *const kSlip = "HA-PRINT-SLIP";      // on loan "A": its slip
const char *const kToLose = "HA-PRINT-TOLOSE";  // on loan "A": declared lost, its bill printed
const char *const kRecall = "HA-PRINT-RECALL";  // on loan "A": recalled from the list
constexpr int kTitle = 6;

std::string Loan(int item, int patron) {
    char text[300];
    std::snprintf(text, sizeof text,
                  "\nIDN %09d\nITM    $L %09d\nBOR    $L %09d\nSUB ZB\n100 A\n101 20240201\n103 20990101\n"
                  "104 2359\n110 01\n111 01\n",
                  item, item, patron);
    return text;
}

void AddItems(DemoRuntime &demo) {
    int base = 0;
    {
        std::ifstream in(demo.dir() + "/records/items.txt");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("BAR ", 0) == 0) ++base;
    }
    AddDeskPatron(demo, kHolder);
    // The slip shows the item's description (125) and its barcode field (120).
    AddDeskItem(demo, kSlip, kTitle, "01", std::string("A86 12,50\n125 The slip's own item\n120 ") + kSlip + "\n");
    for (const char *barcode : {kToLose, kRecall})
        AddDeskItem(demo, barcode, kTitle, "01", "A86 12,50\n");
    std::ofstream(demo.dir() + "/records/loans.txt", std::ios::app)
        << Loan(base + 1, kHolder.number) << Loan(base + 2, kHolder.number) << Loan(base + 3, kHolder.number);
}

class ItemPrintouts : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("itemprint");
        ASSERT_TRUE(server.Make("kv_lender_itemprint_", true, AddItems));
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
        ASSERT_TRUE(cups_.Start()) << cups_.Errors();
        ASSERT_TRUE(cups_.AddQueue("items")) << cups_.Errors();
    }
    // The frame at the desk printing the row on the queue; the row first, as the frame's print
    // utility reads the settings when it is made.
    bool StartPrinting(const char *row) {
        printing_ = std::make_unique<CupsDeskPrinting>(cups_, "items", row);
        if (!printing_->Ready() || !StartFrame()) return false;
        app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        return frame->Context().library == kDesk;
    }
    void TearDown() override {
        LenderFrameTest::TearDown();
        printing_.reset();
    }
    bool Find(const char *barcode) {
        LenderContext &c = frame->Context();
        return c.FindItem(frame.get(), kDesk, barcode) == 0 && c.IsItemLoaded();
    }
    ItemExpandItem *ShowItemPage() {
        frame->Items().ShowItemExpandItem(1);
        auto *view = dynamic_cast<ItemExpandItem *>(frame->Items().ItemExpandItem());
        if (view) view->Refresh();
        return view;
    }
    ItemList *ShowList() {
        frame->Items().ShowItemList(0);
        auto *view = dynamic_cast<ItemList *>(frame->Items().ItemList());
        if (view) view->Refresh();
        return view;
    }
    TestCupsScheduler cups_;
    std::unique_ptr<CupsDeskPrinting> printing_;
};

// ItemSlip of the item page prints Server's slip of the item.
TEST_F(ItemPrintouts, ItemSlipPrints) {
    ASSERT_TRUE(StartPrinting("ItemSlip"));
    ASSERT_TRUE(Find(kSlip));
    ItemExpandItem *view = ShowItemPage();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->Item(ItemExpandItem::kItemSlip)->Enabled());
    view->OnItemSlip();
    const std::string text = printing_->PdfText(kSlip);
    EXPECT_NE(text.find("The slip's own item"), std::string::npos) << text << cups_.Errors();
    EXPECT_NE(text.find(kSlip), std::string::npos) << text;
}

// Lost without ManualReplacement: Server's cost booked without a question and the bill printed.
TEST_F(ItemPrintouts, LostItemsBillPrints) {
    ASSERT_TRUE(StartPrinting("LostMaterialBill"));
    ASSERT_TRUE(Find(kToLose));
    frame->Context().manualReplacement = false;
    ItemExpandItem *view = ShowItemPage();
    ASSERT_TRUE(view->Item(ItemExpandItem::kLost)->Enabled());
    driver->ExpectBox("lost?", IDOK);
    view->OnLost();
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_EQ(LastRequestResult.error_code, 0) << LastRequestResult.error_text;
    // The cost stored as 12,50, on the bill with the point.
    const std::string text = printing_->PdfText("12.50");
    EXPECT_NE(text.find("12.50"), std::string::npos) << text << cups_.Errors();
    EXPECT_EQ(text.find("12,50"), std::string::npos) << text;
}

// Recall from the item list books the recall with Server's date, prints its letter and reads
// the list again around the item.
TEST_F(ItemPrintouts, RecallFromTheListPrintsTheLetter) {
    ASSERT_TRUE(StartPrinting("RecallLetter"));
    ASSERT_TRUE(Find(kRecall));
    const LenderContext &c = frame->Context();
    const int32_t sequence = c.itemSequence;
    ItemList *list = ShowList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->Item(ItemList::kRecall)->Enabled());
    // The due date as the renewal's GET tells it (its checks' status 20 carries it too).
    auto due = [&] {
        RequestResult out;
        RequestC0440 &loan = *RequestC0440::Instance();
        loan.Get(out, kDesk, c.docNumber, sequence);
        return out.error_code == 0 || out.error_code == 20 ? long(loan.DueDate()) : -1L;
    };
    const long before = due();
    ASSERT_GT(before, 0);
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDOK); });
    list->OnRecall();
    EXPECT_EQ(list->Key().item_sequence, sequence);
    EXPECT_GT(due(), 0);
    EXPECT_LT(due(), before);
    const std::string text = printing_->PdfText("Printout");
    EXPECT_NE(text.find("Printout"), std::string::npos) << text << cups_.Errors();
}

}  // namespace
