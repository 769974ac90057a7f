// The order dialogs in Purveyor's headless frame against the real Server on the demo runtime:
// the order number dialog's flows through C0505 and the order index, the print type and the
// order type with its prefix.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/orders/order_dialogs.h"
#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/shared/order_index.h"

namespace {

ClientServerFixture server;

// Two orders of title 4 that share the order number LQ-0199.
void AddOrdersWithOneNumber(DemoRuntime &demo) {
    std::ofstream out(demo.dir() + "/records/account_orders.txt", std::ios::app);
    for (int sequence : {1, 2}) {
        out << "002 20261201\n100 M\n102 LQ-0199\n103 NEW\n104 20261201\n115 N\n116 N\n118 V-ALPHA\n129 1\n130 "
               "10.00\nBIB 000000004\nBUD    $L 000000005 $a BOOKS-2026\nCUR    $a EUR\nNUM LQ-0199\nODT "
               "20261201\nPRC 10.00\nQTY 1\nSEQ "
            << sequence << "\nSTA NE\nSUB ZB\nVDR    $L 000000001\nVEN 000000001\n\n";
    }
}

class OrderDialogs : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        UsePurveyorRuntimeFolder("orders");
        ASSERT_TRUE(server.Make("kv_purveyor_orders_", false, AddOrdersWithOneNumber));
        ASSERT_TRUE(server.Start(PurveyorServerSetup(), 1)) << server.Errors();
        InstallPurveyorClientFiles();
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemovePurveyorClientFiles();
    }

protected:
    // The steps run once the order index's dialog is open (the window with the focus, or the
    // top-level window of its title).
    void WhenIndexOpens(std::function<void(IndexListDlg &)> steps) {
        auto done = std::make_shared<bool>(false);
        UiApp *ui = app.get();
        ui->SetIdleHook([ui, done, steps]() {
            UiWindow *focus = ui->Focus();
            auto *dialog = focus ? dynamic_cast<IndexListDlg *>(focus->TopLevel()) : nullptr;
            for (const char *title : {"Order index", "Form", "IndexList"})
                if (!dialog) dialog = dynamic_cast<IndexListDlg *>(ui->FindTopLevel(title));
            if (*done || !dialog) return false;
            *done = true;
            steps(*dialog);
            return true;
        });
    }
    // The order file's direct index of order numbers, as a library's index-type table lists it.
    static void UseOrderNumbers(UiTestDriver &d) {
        auto *combo = dynamic_cast<AExpand_Combo *>(d.Control(OrderNumberDialog::kCode));
        ASSERT_NE(combo, nullptr);
        combo->Request().AddTextRow("NUM", "Order number", "NUM");
        combo->Fill();
        combo->SelectCode("NUM");
    }
};

// One order found: OK with its title and sequence; OK stays off without a text.
TEST_F(OrderDialogs, OneOrderClosesWithItsNumbers) {
    ASSERT_TRUE(StartFrame());
    int32_t document = -1, sequence = -1;
    OrderNumberDialog dialog(frame.get(), &document, &sequence);
    int result = driver->RunModal(dialog, frame.get(), [](UiTestDriver &d) {
        EXPECT_FALSE(d.Enabled(IDOK));
        UseOrderNumbers(d);
        d.TypeInto(OrderNumberDialog::kText, "LQ-0103");
        EXPECT_TRUE(d.Enabled(IDOK));
        d.Press(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(document, 3);
    EXPECT_EQ(sequence, 1);
}

// No entry answered No keeps the dialog as typed; the ignore flag 0 captions Cancel "Ignore";
// a hidden browse button stays hidden.
TEST_F(OrderDialogs, NoEntryAnsweredNoKeepsTheDialogOpen) {
    ASSERT_TRUE(StartFrame());
    int32_t document = -1, sequence = -1;
    int hide = 1;
    OrderNumberDialog dialog(frame.get(), &document, &sequence, &hide, 0);
    int result = driver->RunModal(dialog, frame.get(), [](UiTestDriver &d) {
        EXPECT_EQ(d.Text(IDCANCEL), "Ignore");
        EXPECT_FALSE(d.Control(OrderNumberDialog::kBrowse)->Visible());
        UseOrderNumbers(d);
        d.TypeInto(OrderNumberDialog::kText, "LQ-NONE");
        d.ExpectBox("No order has this index entry", IDNO);
        d.Press(IDOK);
        EXPECT_EQ(d.Text(OrderNumberDialog::kText), "LQ-NONE");
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

// Several entries: 0 and 0 unless an order is chosen in the order index, which is handed the
// index type, the text and "Y".
TEST_F(OrderDialogs, SeveralEntriesGiveNothingUnlessOneIsChosen) {
    ASSERT_TRUE(StartFrame());
    WriteCommonSetting("OrderIndex", "RefreshOnStart", "N");
    for (bool choose : {false, true}) {
        SCOPED_TRACE(choose ? "chosen" : "cancelled");
        int32_t document = -1, sequence = -1;
        OrderNumberDialog dialog(frame.get(), &document, &sequence);
        int result = driver->RunModal(dialog, frame.get(), [this, choose](UiTestDriver &d) {
            UseOrderNumbers(d);
            d.TypeInto(OrderNumberDialog::kText, "LQ-0199");
            d.ExpectBox("Several orders have this index entry", IDYES);
            // The demo's order numbers are a direct index only: the index browses its own.
            d.ExpectBox("no such index", IDOK);
            WhenIndexOpens([choose](IndexListDlg &dialog) {
                IndexList &list = *dialog.ListView();
                if (!choose) {
                    dialog.EndDialog(IDCANCEL);
                    return;
                }
                list.Item(IndexList::kIndexType)->SetText("ONX");
                list.Item(IndexList::kSearchText)->SetText("LQ-0199");
                ASSERT_EQ(list.Search(), 0);
                ASSERT_GE(list.LineCount(), 2);
                list.GetAListBox(IndexList::kList)->SetSelection(1);
                list.Choose();
            });
            d.Press(IDOK);
            if (!choose) d.Press(IDCANCEL);
        });
        if (choose) {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(document, 4);
            EXPECT_GT(sequence, 0);
        } else {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(document, 0);
            EXPECT_EQ(sequence, 0);
        }
    }
    WriteCommonSetting("OrderIndex", "RefreshOnStart", nullptr);
}

TEST_F(OrderDialogs, ThePrintTypeIsALetter) {
    ASSERT_TRUE(StartFrame());
    struct Case {
        int radio;
        const char *letter;
    } const cases[] = {{0, "I"}, {PrintTypeDialog::kInfo, "I"}, {PrintTypeDialog::kCancelLetter, "C"},
                       {PrintTypeDialog::kSend, "S"}};
    for (const Case &c : cases) {
        std::string letter;
        PrintTypeDialog dialog(frame.get(), &letter);
        int radio = c.radio;
        EXPECT_EQ(driver->RunModal(dialog, frame.get(), [radio](UiTestDriver &d) {
            EXPECT_EQ(d.Checked(PrintTypeDialog::kInfo), 1);
            if (radio) d.Press(radio);
            d.Press(IDOK);
        }), IDOK);
        EXPECT_EQ(letter, c.letter) << radio;
    }
}

// The type letter and the prefix; with EnablePrefix "N" the prefix is hidden but given back.
TEST_F(OrderDialogs, TheOrderTypeKeepsThePrefixEvenHidden) {
    ASSERT_TRUE(StartFrame());
    for (const char *enable : {"Y", "N"}) {
        SCOPED_TRACE(enable);
        WriteProgramSetting("OrderNumber", "EnablePrefix", enable);
        std::string type, prefix = "AB";
        OrderTypeDialog dialog(frame.get(), &type, &prefix);
        bool shown = std::string(enable) == "Y";
        EXPECT_EQ(dialog.PrefixShown(), shown);
        EXPECT_EQ(driver->RunModal(dialog, frame.get(), [shown](UiTestDriver &d) {
            EXPECT_EQ(d.Control(OrderTypeDialog::kPrefix)->Visible(), shown);
            EXPECT_EQ(d.Text(OrderTypeDialog::kPrefix), "AB");
            if (shown) d.TypeInto(OrderTypeDialog::kPrefix, "C");
            d.Press(OrderTypeDialog::kStandingOrder);
            d.Press(IDOK);
        }), IDOK);
        EXPECT_EQ(type, "O");
        EXPECT_EQ(prefix, shown ? "ABC" : "AB");
    }
    WriteProgramSetting("OrderNumber", "EnablePrefix", nullptr);
}

}  // namespace
