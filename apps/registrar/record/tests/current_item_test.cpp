// The item look-up over recorded replies: the requests each mode sends, the call-number retry
// that the library parameter allows, the old item kept and the error shown after a failure, and
// the holdings slot.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "apps/registrar/record/current_item.h"
#include "client/requests/request_base.h"
#include "client/requests/tests/request_support.h"
#include "client/ui/backend.h"
#include "client/ui/test_driver.h"

namespace {

class CurrentItemTest : public RecordedCallTest {
protected:
    void TearDown() override {
        RequestRegistry::DeleteAll();
        RecordedCallTest::TearDown();
    }
    UiApp app{std::make_unique<HeadlessBackend>()};
    UiTestDriver driver{app};
};

std::string Parameter(const std::string &value) {
    return HeaderOf("C0151", "") + Pad(CurrentItem::kBarcodeOrCallNumber, 30) + Pad(value, 99);
}

std::string Found(const char *action, int record, int sequence, const std::string &text) {
    return HeaderOf("C0174", action) + Digits(record, 9) + Digits(sequence, 6) + Blanks(110) +
           Pad(text, 200) + Blanks(5) + Zeros(15);
}

std::string NotFound(const char *action) {
    HeaderBytes h = Header("C0174", action);
    h.code = 13;
    h.text = "Item not found";
    return h.Bytes() + Zeros(15);
}

// The action and the barcode and call-number fields of a sent C0174.
std::string Sent(size_t i) {
    const std::string &r = SentRequests().at(i);
    return r.substr(10, 10) + "|" + r.substr(2270, 30) + "|" + r.substr(2300, 80);
}

TEST_F(CurrentItemTest, ATextIsABarcodeThenACallNumberWhenTheLibraryAllowsIt) {
    CurrentItem item;
    const std::string text(35, 'T');
    RecordedReplies() = {Parameter("Y"), NotFound("BY-BARCODE"),
                         Found("BY-CALLNO", 42, 3, "Title / item 3")};
    EXPECT_EQ(item.Find("L-BIB", 0, 0, text), 0);
    ASSERT_EQ(SentRequests().size(), 3u);
    EXPECT_EQ(SentRequests()[0].substr(0, 5), "C0151");
    EXPECT_EQ(SentRequests()[0].substr(2255, 30), Pad(CurrentItem::kBarcodeOrCallNumber, 30));
    EXPECT_EQ(Sent(1), Pad("BY-BARCODE", 10) + "|" + text.substr(0, 30) + "|" + Blanks(80));
    EXPECT_EQ(Sent(2), Pad("BY-CALLNO", 10) + "|" + Blanks(30) + "|" + Pad(text, 80));
    EXPECT_TRUE(item.HasItemSequence());
    EXPECT_EQ(item.ItemLibrary(), "L-BIB");
    EXPECT_EQ(item.ItemRecordNumber(), 42);
    EXPECT_EQ(item.ItemSequence(), 3);
    EXPECT_EQ(item.ItemText(), "Title / item 3");
    EXPECT_TRUE(driver.Boxes().empty());

    // Found as a barcode: no retry; the parameter comes from the cache.
    SentRequests().clear();
    RecordedReplies() = {Found("BY-BARCODE", 43, 1, "Other")};
    EXPECT_EQ(item.Find("L-BIB", 0, 0, "30001000000001"), 0);
    EXPECT_EQ(SentRequests().size(), 1u);
    EXPECT_EQ(item.ItemRecordNumber(), 43);
}

TEST_F(CurrentItemTest, AFailureIsShownAndTheItemStays) {
    CurrentItem item;
    RecordedReplies() = {Found("BY-DOCNO", 42, 2, "Kept")};
    ASSERT_EQ(item.Find("L-BIB", 42, 0), 0);
    // "N": a barcode not found stays an error; the error shown is the barcode's.
    RecordedReplies() = {Parameter("N"), NotFound("BY-BARCODE")};
    driver.ExpectBox("Item not found", IDOK);
    EXPECT_EQ(item.Find("L-HOL", 0, 0, "MISSING"), 13);
    EXPECT_EQ(SentRequests().size(), 3u);
    EXPECT_EQ(driver.Boxes().size(), 1u);
    EXPECT_TRUE(driver.Unexpected().empty());
    EXPECT_EQ(item.ItemRecordNumber(), 42);
    EXPECT_EQ(item.ItemText(), "Kept");
    EXPECT_EQ(item.ItemLibrary(), "L-BIB");
    item.Reset();
    EXPECT_FALSE(item.HasItem());
    EXPECT_EQ(item.ItemText(), "");
}

TEST_F(CurrentItemTest, WithoutATextTheKeyOrTheFirstItem) {
    CurrentItem item;
    RecordedReplies() = {Found("BY-RECKEY", 42, 5, "Fifth")};
    ASSERT_EQ(item.Find("L-BIB", 42, 5), 0);
    EXPECT_EQ(SentRequests().back().substr(10, 10), Pad("BY-RECKEY", 10));
    EXPECT_EQ(SentRequests().back().substr(2255, 15), Digits(42, 9) + Digits(5, 6));
    // Sequence 0: the record's first item, whose sequence the reply gives.
    RecordedReplies() = {Found("BY-DOCNO", 42, 1, "First")};
    ASSERT_EQ(item.Find("L-BIB", 42, 0), 0);
    EXPECT_EQ(SentRequests().back().substr(10, 10), Pad("BY-DOCNO", 10));
    EXPECT_EQ(item.ItemSequence(), 1);
    // A title without items: a record known, no item sequence.
    RecordedReplies() = {Found("BY-DOCNO", 44, 0, "Title only")};
    ASSERT_EQ(item.Find("L-BIB", 44, 0), 0);
    EXPECT_TRUE(item.HasItem());
    EXPECT_FALSE(item.HasItemSequence());
}

TEST_F(CurrentItemTest, TheHoldingsSlot) {
    CurrentItem item;
    RecordedReplies() = {HeaderOf("C0217", "") + Digits(42, 9) + Digits(7, 6) +
                         Pad("Holdings item 7", 200)};
    EXPECT_EQ(item.FindHolding("L-HOL", 42, 7), 1);
    EXPECT_EQ(SentRequests().back().substr(2255, 15), Digits(42, 9) + Digits(7, 6));
    EXPECT_TRUE(item.HasHoldingSequence());
    EXPECT_EQ(item.HoldingText(), "Holdings item 7");
    EXPECT_EQ(item.HoldingLibrary(), "L-HOL");
    item.SetHoldingSequence(0);
    EXPECT_TRUE(item.HasHolding());
    EXPECT_FALSE(item.HasHoldingSequence());
    HeaderBytes refused = Header("C0217", "");
    refused.code = 12;
    refused.text = "No such service";
    RecordedReplies() = {refused.Bytes()};
    driver.ExpectBox("No such service", IDOK);
    EXPECT_EQ(item.FindHolding("L-HOL", 43, 1), 0);
    EXPECT_EQ(item.HoldingRecordNumber(), 42);
    EXPECT_EQ(driver.Boxes().size(), 1u);
}

} // namespace
