// The item look-up over recorded replies, for what the demo Server cannot show: it answers the
// library parameter TAB100-ITEM-BARCODE-OR-CALL-NO with "Y" for every library, so the answer
// "N" (no call-number retry) is played here; the look-ups themselves run on the real Server in
// the frame tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "apps/lender/desk/lender_context.h"
#include "client/requests/cataloguing/common_requests.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/request_base.h"
#include "client/requests/tests/request_support.h"
#include "client/ui/backend.h"
#include "client/ui/test_driver.h"

namespace {

class ItemLookUp : public RecordedCallTest {
protected:
    void TearDown() override {
        RequestRegistry::DeleteAll();  // the parameter cache goes with its request object
        RecordedCallTest::TearDown();
    }
    UiApp app{std::make_unique<HeadlessBackend>()};
    UiTestDriver driver{app};
};

std::string Parameter(const std::string &value) {
    return HeaderOf("C0151", "") + Pad(LenderContext::kBarcodeOrCallNumber, 30) + Pad(value, 99);
}

std::string NotFound(const char *action) {
    HeaderBytes h = Header("C0461", action);
    h.code = 13;
    h.text = "Item not found";
    return h.Bytes();
}

// A found item: key 20, barcode 30, call number 80, record, sequence, number 5, status, two
// texts of 100 and the bar text.
std::string Found(long document, long sequence) {
    return HeaderOf("C0461", "BY-CALLNO") + Blanks(20) + Pad("CALL-ITEM", 30) + Blanks(80) + Digits(document, 9) +
           Digits(sequence, 6) + Zeros(5) + "N" + Blanks(200) + Pad("Title / call number", 200);
}

// The action, barcode and call-number fields of a sent C0461.
std::string Sent(size_t i) {
    const std::string &r = SentRequests().at(i);
    return r.substr(0, 5) + "|" + r.substr(10, 10) + "|" + r.substr(2275, 30) + "|" + r.substr(2305, 80);
}

TEST_F(ItemLookUp, OnlyAYesOfTheLibraryParameterTriesTheCallNumber) {
    const std::string text = std::string(31, '7');
    struct Case {
        const char *parameter;
        bool retried;
    } const cases[] = {{"Y", true}, {"YES", true}, {"N", false}, {"", false}, {"y", false}};
    for (const Case &k : cases) {
        RequestRegistry::DeleteAll();
        SentRequests().clear();
        LenderContext context;
        if (k.retried)
            RecordedReplies() = {Parameter(k.parameter), NotFound("BY-BARCODE"), Found(42, 3)};
        else
            RecordedReplies() = {Parameter(k.parameter), NotFound("BY-BARCODE")};
        if (!k.retried) driver.ExpectBox("", IDOK);
        EXPECT_EQ(context.FindItem(nullptr, "L-BIB", text) == 0, k.retried) << k.parameter;
        ASSERT_EQ(SentRequests().size(), k.retried ? 3u : 2u) << k.parameter;
        EXPECT_EQ(SentRequests()[0].substr(0, 5), "C0151");
        // The barcode look-up takes 30 characters, the call number the whole text.
        EXPECT_EQ(Sent(1), "C0461|" + Pad("BY-BARCODE", 10) + "|" + text.substr(0, 30) + "|" + Blanks(80));
        if (k.retried) {
            EXPECT_EQ(Sent(2), "C0461|" + Pad("BY-CALLNO", 10) + "|" + Blanks(30) + "|" + Pad(text, 80));
            EXPECT_EQ(context.itemKey, text);
            EXPECT_EQ(context.docNumber, 42);
        } else {
            EXPECT_FALSE(context.IsItemLoaded()) << k.parameter;
        }
        EXPECT_TRUE(driver.Unexpected().empty()) << k.parameter;
    }
}

}  // namespace
