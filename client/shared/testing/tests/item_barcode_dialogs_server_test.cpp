// The barcode dialogs against the real Server on the demo runtime, through the headless back
// end: the process status of a demo item (a barcode alone sends "ZZ" twice and changes
// nothing, a status changes the item, a blank barcode leaves Ok off), the one dialog restored
// when asked for again while minimised; the item labels collected, the last of three deleted,
// and the 101st barcode printing the 100 collected in one print file before a new list starts.
#include "client/shared/item_barcode_dialogs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/printing/print_utility.h"
#include "client/requests/file_transfer.h"
#include "client/shared/item_print_requests.h"
#include "client/shared/item_requests.h"
#include "client/shared/item_view_requests.h"
#include "client/shared/testing/tests/server_support.h"
#include "client/transport/library_directory.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace {

SharedServer server;
constexpr const char *kLib = "L-ITM";

std::vector<std::string> codes;
int recordCodes(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    codes.emplace_back(buffer, 5);
    return server.Directory()->ServerCall(library, buffer, length, size, cache);
}

class BarcodeDialogsServer : public testing::Test, protected HeadlessScreen {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(server.Start("kv_client_barcode_dialogs_", 2, true));
        CopyShipped({"tab_col.dat", "message.dat", "window.dat"});
    }
    static void TearDownTestSuite() { server.Stop(); }

protected:
    void SetUp() override {
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        OpenScreen(900, 700, false);
        codes.clear();
        SetRequestServerCall(recordCodes);
    }
    void TearDown() override {
        SetRequestServerCall(nullptr);
        CheckBoxes(false);
        CloseScreen();
    }
    // The item's process status and depository id as Server keeps them.
    static std::pair<std::string, std::string> Fields(int32_t document, int32_t sequence) {
        RequestC0902 &fields = *RequestC0902::Instance();
        RequestResult out;
        fields.Get(out, kLib, document, sequence);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        return {fields.Fields().a97, fields.Fields().a41};
    }
};

TEST_F(BarcodeDialogsServer, ProcessStatusByBarcodeAndTheOneDialog) {
    const auto before = Fields(1, 1); // barcode 30001000000001
    codes.clear();
    ASSERT_EQ(ShowItemProcessStatusDialog(frame.get(), kLib), 1);
    ItemProcessStatus *dialog = CurrentItemProcessStatus();
    ASSERT_NE(dialog, nullptr);
    driver->ActIn(*dialog);
    EXPECT_FALSE(driver->Enabled(IDOK));
    driver->TypeInto(ItemProcessStatus::kBarcode, "   ");
    EXPECT_FALSE(driver->Enabled(IDOK)) << "blanks only";

    // A barcode alone: "ZZ" for both, nothing changed; the edit emptied for the next one.
    dialog->Item(ItemProcessStatus::kBarcode)->SetText("");
    driver->TypeInto(ItemProcessStatus::kBarcode, "30001000000001");
    ASSERT_TRUE(driver->Enabled(IDOK));
    driver->PressKey(VK_RETURN);
    EXPECT_EQ(codes, (std::vector<std::string>{"C0105", "C0902"}));
    EXPECT_EQ(std::string(RequestC0902::Instance()->Fields().new_a97), "ZZ");
    EXPECT_EQ(std::string(RequestC0902::Instance()->Fields().new_a41), "ZZ");
    EXPECT_EQ(driver->Text(ItemProcessStatus::kBarcode), "");
    EXPECT_EQ(Fields(1, 1), before);

    // A status: the item changed, its depository id kept.
    driver->TypeInto(ItemProcessStatus::kStatus, "CT");
    driver->TypeInto(ItemProcessStatus::kBarcode, "30001000000001");
    driver->Press(IDOK);
    EXPECT_EQ(Fields(1, 1), std::make_pair(std::string("CT"), before.second));

    // An unknown barcode: Server's error, the barcode kept.
    driver->ExpectBox("", IDOK);
    driver->TypeInto(ItemProcessStatus::kBarcode, "NO-SUCH");
    driver->Press(IDOK);
    EXPECT_EQ(driver->Text(ItemProcessStatus::kBarcode), "NO-SUCH");

    // Asked for again while minimised: the one dialog restored.
    dialog->SetMinimised(true);
    EXPECT_EQ(ShowItemProcessStatusDialog(frame.get(), kLib), 0);
    EXPECT_EQ(CurrentItemProcessStatus(), dialog);
    EXPECT_FALSE(dialog->Minimised());
    driver->Press(IDCANCEL);
    EXPECT_EQ(CurrentItemProcessStatus(), nullptr);
    EXPECT_EQ(ShowItemProcessStatusDialog(frame.get(), kLib), 1) << "a new one after Cancel";
    driver->ActIn(*CurrentItemProcessStatus());
    driver->Press(IDCANCEL);
}

TEST_F(BarcodeDialogsServer, LabelsCollectedDeletedAndTheHundredAndFirstPrintsTheHundred) {
    std::vector<std::string> printouts;
    PrintHooks hooks = RecordingPrintHooks(printouts);
    hooks.fetch = [](const std::string &address, const std::string &local, const std::string &file, bool remove) {
        RequestResult out;
        return TransferFile(out, address, local, file, false, remove, 1).error_code;
    };
    PrintUtility print(hooks);
    print.SetLibraryDirectory(server.Directory());
    SetItemLabelPrintUtility(&print);
    driver->OnNextModal([&](UiTestDriver &d) {
        auto add = [&](const std::string &barcode) {
            d.TypeInto(ItemLabelPrint::kBarcode, barcode);
            d.Press(ItemLabelPrint::kAdd);
        };
        auto *list = dynamic_cast<AListBox *>(d.Control(ItemLabelPrint::kList));
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(d.Enabled(ItemLabelPrint::kAdd));
        EXPECT_FALSE(d.Enabled(IDOK));
        d.TypeInto(ItemLabelPrint::kBarcode, "  ");
        EXPECT_FALSE(d.Enabled(ItemLabelPrint::kAdd)) << "blanks only";
        d.Control(ItemLabelPrint::kBarcode)->SetText("");
        for (const char *b : {"30001000000001", "30001000000002", "30001000000003"})
            add(b);
        EXPECT_EQ(list->Count(), 3);
        EXPECT_EQ(RequestC0136::Instance()->Count(), 3);
        EXPECT_EQ(list->Selection(), 2);
        // The last of three deleted: the new last line selected, the request's list the same.
        d.Press(ItemLabelPrint::kDelete);
        EXPECT_EQ(list->Count(), 2);
        EXPECT_EQ(list->Selection(), 1);
        EXPECT_EQ(RequestC0136::Instance()->Count(), 2);
        d.Press(ItemLabelPrint::kClear);
        EXPECT_EQ(list->Count(), 0);
        EXPECT_EQ(RequestC0136::Instance()->Count(), 0);

        // 100 collected, then the 101st: one print of the 100, then a list of the new one.
        codes.clear();
        for (int i = 0; i < 100; ++i)
            add(i % 2 ? "30001000000002" : "30001000000001");
        EXPECT_TRUE(codes.empty()) << "nothing asked of Server while collecting";
        add("30001000000003");
        EXPECT_EQ(std::count(codes.begin(), codes.end(), "C0136"), 1);
        ASSERT_EQ(printouts.size(), 1u);
        size_t labels = 0;
        for (size_t at = printouts[0].find("3000100000000"); at != std::string::npos;
             at = printouts[0].find("3000100000000", at + 1))
            ++labels;
        EXPECT_EQ(labels, 100u) << printouts[0];
        EXPECT_EQ(list->Count(), 1);
        EXPECT_EQ(RequestC0136::Instance()->Count(), 1);
        // Ok prints the one and empties the list; the dialog stays.
        d.Press(IDOK);
        EXPECT_EQ(printouts.size(), 2u);
        EXPECT_EQ(list->Count(), 0);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(RunItemLabelDialog(frame.get(), kLib, 0), IDCANCEL);
    SetItemLabelPrintUtility(nullptr);
}

} // namespace
