// The print and item-label request records against the layouts: their sizes, the request
// bytes of each operation after the header (each field at its offset), the serving side's
// reading of the same bytes, the barcode limit, and the replies taken from a recorded answer.
#include "client/shared/item_print_requests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/shared/tests/shared_support.h"

namespace {

class ItemPrint : public RecordedRequestTest {
protected:
    void SetUp() override {
        RecordedRequestTest::SetUp();
        selection.number = 7;
        selection.printers = {"LASER", "", "LABELS"};
    }
    PrintSelection selection;
};

TEST_F(ItemPrint, SizesOfTheClientLayouts) {
    EXPECT_EQ(RequestC0136Record().Size(), 5461);
    EXPECT_EQ(RequestC0108Record().Size(), 2476);
    EXPECT_EQ(RequestC0182Record().Size(), 2952);
}

TEST_F(ItemPrint, LabelBarcodesUpToTheLimitAndTheirRequest) {
    RequestC0136 &labels = *RequestC0136::Instance();
    labels.Clear();
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(labels.AddBarcode("B" + std::to_string(i)));
    EXPECT_FALSE(labels.AddBarcode("B100")); // the 101st
    EXPECT_EQ(labels.Count(), 100);

    labels.Clear();
    std::string full(30, 'X');
    ASSERT_TRUE(labels.AddBarcode("30001000000001"));
    ASSERT_TRUE(labels.AddBarcode(full));
    ASSERT_TRUE(labels.AddBarcode(full + "cut"));
    RequestResult out;
    labels.Print(out, "L-ITM", selection);
    EXPECT_EQ(out.error_code, -5);
    std::string printers = Pad("LASER", 10) + Pad("", 10) + Pad("LABELS", 10) + std::string(70, ' ');
    std::string golden = "07" + Pad("", 100) + printers + "0003" + Pad("30001000000001", 30) + full +
                         full + std::string(97 * 30, ' ');
    EXPECT_EQ(Body(), golden);
    auto m = Read<C0136Message>([](int32_t &n, char *&p, C0136Message *x) { return IFC_GetC0136(n, p, x); });
    EXPECT_STREQ(m.header.service, "C0136");
    EXPECT_STREQ(m.header.library, "L-ITM");
    EXPECT_STREQ(m.header.user_name, "CLERK");
    EXPECT_EQ(m.no_barcodes, 3);
    EXPECT_STREQ(m.barcodes[1], full.c_str());
    EXPECT_TRUE(labels.print_file_name.empty()); // the failed call names no file

    // Right after Clear: no barcodes travel.
    labels.Clear();
    labels.Print(out, "L-ITM", selection);
    EXPECT_EQ(Body().substr(202, 4), "0000");

    // A reply names the print file; the barcodes stay until Clear.
    labels.AddBarcode("30001000000002");
    std::string reply = SentRequests().back();
    reply.replace(IFC_HDR_LEN + 2, 100, Pad("print/labels.prt", 100));
    RecordedReplies().push_back(reply);
    labels.Print(out, "L-ITM", selection);
    EXPECT_EQ(out.error_code, 0);
    EXPECT_EQ(labels.print_file_name, "print/labels.prt");
    EXPECT_EQ(labels.Count(), 1);
}

TEST_F(ItemPrint, BindListAndItemRequests) {
    RequestResult out;
    RequestC0108 &bind = *RequestC0108::Instance();
    bind.Print(out, "L-BIB", 12, "", 0, selection);
    std::string printers = Pad("LASER", 10) + Pad("", 10) + Pad("LABELS", 10) + std::string(70, ' ');
    EXPECT_EQ(Body(), "07" + Pad("", 100) + printers + "000000012" + "     " + "00000");
    bind.Print(out, "L-BIB", 12, "ZW", 3, selection);
    EXPECT_EQ(Body().substr(211), "ZW   00003");
    auto b = Read<C0108Message>([](int32_t &n, char *&p, C0108Message *x) { return IFC_GetC0108(n, p, x); });
    EXPECT_EQ(b.doc_number, 12);
    EXPECT_STREQ(b.filter_sub_library, "ZW");

    RequestC0182 &item = *RequestC0182::Instance();
    item.Get(out, "L-BIB", 6, 3);
    EXPECT_EQ(Body().substr(0, 15), "000000006000003");
    auto g = Read<C0182Message>([](int32_t &n, char *&p, C0182Message *x) { return IFC_GetC0182(n, p, x); });
    EXPECT_STREQ(g.header.action, "GET");
    EXPECT_EQ(g.item_sequence, 3);

    // A reply of an item on loan: every reply field is read back into the record.
    std::string loaned = SentRequests().back();
    loaned.replace(IFC_HDR_LEN + 15, 15 + 3 + 80 + 200 + 200 + 80 + 80 + 1 + 1 + 10 + 12,
                  Pad("30001000000001", 15) + "001" + Pad("9780000000001", 80) + Pad("A title", 200) +
                      Pad("An author", 200) + Pad("005.1 COL", 80) + Pad("ZB/STACK", 80) + "1" + "1" +
                      "10.03.2025" + "00000000001!");
    RecordedReplies().push_back(loaned);
    item.Get(out, "L-BIB", 6, 3);
    EXPECT_EQ(out.error_code, 0);
    const C0182Message &i = item.Item();
    EXPECT_STREQ(i.barcode, "30001000000001");
    EXPECT_STREQ(i.item_status, "001");
    EXPECT_STREQ(i.title, "A title");
    EXPECT_STREQ(i.field_100a, "005.1 COL");
    EXPECT_STREQ(i.location, "ZB/STACK");
    EXPECT_EQ(i.loan_allowed, 1);
    EXPECT_EQ(i.on_loan, 1);
    EXPECT_STREQ(i.loan_date, "10.03.2025");
    EXPECT_STREQ(i.patron_key, "00000000001!");
}

} // namespace
