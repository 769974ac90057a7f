// The acquisitions request records against the layouts: their sizes, the request bytes of
// every operation after the header, the rate and 15-character value written over the packed
// fields, and the lists of recorded replies split within the room and the data.
#include "client/shared/acquisition_requests.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "client/shared/tests/shared_support.h"

namespace {

// Adds nothing to its base. The tests read what was sent from SentRequests and queue answers in
// RecordedReplies.
class AcquisitionRequests : public RecordedRequestTest {};

// Each size is 2255 more than the record's body. C0132 has 20 + 2 + 3 = 25 bytes, so 2280; C0119
// has 3 + 6 + 50 + 8 + 12 = 79, so 2334. C0118 leaves 30000 bytes after its 12 fixed ones and
// C0162 leaves 50000 after its 18. A resized field shows here before the offsets in the other
// tests go wrong.
TEST_F(AcquisitionRequests, SizesOfTheClientLayouts) {
    EXPECT_EQ(RequestC0129Record().Size(), 2569);
    EXPECT_EQ(RequestC0127Record().Size(), 2724);
    EXPECT_EQ(RequestC0119Record().Size(), 2334);
    EXPECT_EQ(RequestC0118Record().Size(), 32267);
    EXPECT_EQ(RequestC0132Record().Size(), 2280);
    EXPECT_EQ(RequestC0162Record().Size(), 52273);
    EXPECT_EQ(RequestC0163Record().Size(), 2904);
}

// The rate is multiplied by 1000000 and written as twelve digits: 1.2345 gives 1234500, padded to
// 000001234500. 999999.9999994 gives 999999999999.4, which still fits, while 1000000.0 needs a
// thirteenth digit. Its zeros cannot be told from a true rate of 0.
TEST_F(AcquisitionRequests, RateTextShiftsSixPlacesAndOverflowsToZeros) {
    struct Row {
        double rate;
        const char *text;
    } rows[] = {
        {1.2345, "000001234500"},
        {0.7531, "000000753100"},
        {0.0, "000000000000"},
        {999999.9999994, "999999999999"},
        {1000000.0, "000000000000"}, // thirteen digits
        {2.5e9, "000000000000"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.rate);
        EXPECT_EQ(CurrencyRateText(r.rate), r.text);
    }
}

TEST_F(AcquisitionRequests, CurrencyOperationsSendTheirFields) {
    RequestC0119 &cur = *RequestC0119::Instance();
    RequestResult out;
    // The body is 3 + 6 + 50 + 8 + 12 bytes for every action. Currency actions leave the date
    // blank and the rate zero; rate actions leave the number zero and the name blank.
    struct Row {
        const char *action;
        std::string body;
    } rows[] = {
        {"ADD-C", Pad("GBP", 3) + Num(100, 6) + Pad("Pound", 50) + Pad("", 8) + Num(0, 12)},
        {"MODIFY-C", Pad("GBP", 3) + Num(1, 6) + Pad("Sterling", 50) + Pad("", 8) + Num(0, 12)},
        {"DELETE-C", Pad("GBP", 3) + Num(0, 6) + Pad("", 50) + Pad("", 8) + Num(0, 12)},
        {"ADD-R", Pad("GBP", 3) + Num(0, 6) + Pad("", 50) + "20260301" + "000001234500"},
        {"MODIFY-R", Pad("GBP", 3) + Num(0, 6) + Pad("", 50) + "20260301" + "000000000000"},
        {"DELETE-R", Pad("GBP", 3) + Num(0, 6) + Pad("", 50) + "20260301" + Num(0, 12)},
    };
    // The calls must stay in the order of the rows, as request i is compared with row i. No reply
    // is queued, but the bytes are recorded all the same.
    cur.AddCurrency(out, "L-ACQ", "GBP", "Pound", 100);
    cur.ModifyCurrency(out, "L-ACQ", "GBP", "Sterling", 1);
    cur.DeleteCurrency(out, "L-ACQ", "GBP");
    cur.AddRate(out, "L-ACQ", "GBP", 20260301, 1.2345);
    // This rate overflows the twelve digits, so the row expects zeros, just as for a deletion.
    cur.ModifyRate(out, "L-ACQ", "GBP", 20260301, 1000000.0);
    cur.DeleteRate(out, "L-ACQ", "GBP", 20260301);
    ASSERT_EQ(SentRequests().size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(rows[i].action);
        const std::string &s = SentRequests()[i];
        // The header starts with the five-character message name, and the action is ten characters
        // wide at offset 10.
        EXPECT_EQ(s.substr(0, 5), "C0119");
        EXPECT_EQ(s.substr(10, 10), Pad(rows[i].action, 10));
        EXPECT_EQ(s.substr(IFC_HDR_LEN), rows[i].body);
    }
    // An unknown operation is refused before sending.
    cur.Send(out, "L-ACQ", "GBP", "", 0, 0.0, 0, 4);
    EXPECT_EQ(out.error_code, kItemRequestRefused);
    EXPECT_EQ(SentRequests().size(), 6u);
}

TEST_F(AcquisitionRequests, TransferAndTransactionSendWhatTheCallerFilled) {
    RequestC0129 &transfer = *RequestC0129::Instance();
    // The instance is shared and Send does not clear the record, so leftovers from an earlier use
    // would travel too. The sizes 51 and 201 below are the field widths plus the terminating null.
    transfer.Record().Reset();
    std::snprintf(transfer.Transfer().from_budget, 51, "%s", "B-ART");
    std::snprintf(transfer.Transfer().to_budget, 51, "%s", "B-MUS");
    transfer.Transfer().amount = 25.5;
    std::snprintf(transfer.Transfer().transfer_text, 201, "%s", "Moved");
    RequestResult out;
    transfer.Send(out, "L-ACQ");
    EXPECT_EQ(SentRequests().back().substr(0, 5), "C0129");
    EXPECT_EQ(Action(), Pad("", 10));
    // The amount travels in hundredths over 14 digits: 25.5 becomes 2550.
    EXPECT_EQ(Body(), Pad("B-ART", 50) + Pad("B-MUS", 50) + Num(2550, 14) + Pad("Moved", 200));

    // The 15-character value: exactly 15 characters travel, any other length as zeros.
    RequestC0127 &tx = *RequestC0127::Instance();
    // Cleared once, before the loop: Get leaves the other fields alone, so "Binding" must turn up
    // in each of the three requests.
    tx.Record().Blank();
    std::snprintf(tx.Transaction().f203, 31, "%s", "Binding");
    struct Row {
        const char *value;
        const char *sent;
    } rows[] = {{"ABCDEFGHIJ12345", "ABCDEFGHIJ12345"},
                {"ABCDEFGHIJ1234", "000000000000000"},
                {"", "000000000000000"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.value);
        tx.Get(out, "L-ACQ", "B-ART", r.value);
        EXPECT_EQ(Action(), Pad("GET", 10));
        EXPECT_EQ(Body().substr(0, 62), Num(0, 6) + Num(0, 6) + Pad("B-ART", 50));
        // Offset 62 is 6 + 6 + 50, the two numbers and the budget. The second row has 14
        // characters, one too few, and is sent as zeros and not padded.
        EXPECT_EQ(Body().substr(62, 15), r.sent);
        EXPECT_EQ(Body().substr(77 + 14, 30), Pad("Binding", 30)); // 203 after 201$i, 201$s
    }
    tx.Add(out, "L-ACQ", "B-ART");
    EXPECT_EQ(Action(), Pad("ADD", 10));
    EXPECT_EQ(Body().substr(62, 15), std::string(15, '0'));
    EXPECT_EQ(Body().size(), 469u);
    // The reply's two numbers are kept on success only.
    std::string reply = SentRequests().back();
    // The sent request serves as the reply, which gives it a matching header and length. Only its
    // first twelve body bytes change, to 000012 and 000034.
    reply.replace(IFC_HDR_LEN, 12, Num(12, 6) + Num(34, 6));
    RecordedReplies().push_back(reply);
    tx.Add(out, "L-ACQ", "B-ART");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(tx.first_number, 12);
    EXPECT_EQ(tx.second_number, 34);
    tx.Add(out, "L-ACQ", "B-ART"); // no reply left: -5
    EXPECT_EQ(out.error_code, -5);
    EXPECT_EQ(tx.first_number, 12);
}

TEST_F(AcquisitionRequests, ListsAreCutAtTheRoomAndAtTheData) {
    RequestC0118 &list = *RequestC0118::Instance();
    RequestResult out;
    list.Send(out, "L-ACQ", 20260315);
    EXPECT_EQ(Body().substr(0, 12), "20260315" + Num(0, 4));
    // Kept from a C0118 request, so that the recorded replies below start with a header of their
    // own message.
    std::string head = Header();
    // An entry starts with a four-digit length that counts itself: "0008EURO" is 4 + 4 and
    // "0006US" is 4 + 2. The number of lines kept is the smaller of no_lines and the entries
    // really present, so a count of 5 over two entries keeps 2.
    struct Row {
        const char *name;
        int no_lines;
        std::string data;
        int kept;
        const char *last;
    } rows[] = {
        {"none", 0, "", 0, nullptr},
        {"two entries of 8 and 6", 2, "0008EURO" + std::string("0006US"), 2, "US"},
        {"more counted than present", 5, Entry("EUR") + Entry("USD"), 2, "USD"},
        {"fewer counted than present", 1, Entry("EUR") + Entry("USD"), 1, "EUR"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        RecordedReplies().push_back(head + "20260301" + Num(r.no_lines, 4) + r.data);
        list.Send(out, "L-ACQ", 20260315);
        ASSERT_EQ(out.error_code, 0);
        EXPECT_EQ(list.ratio_date, 20260301);
        ASSERT_EQ(list.line_count, r.kept);
        if (r.last != nullptr) {
            EXPECT_STREQ(list.lines[r.kept - 1], r.last);
        }
        // A null pointer follows the last kept line, also at index 0 when the list is empty.
        EXPECT_EQ(list.lines[r.kept], nullptr);
    }
    // 1001 entries: the first 1000 are kept.
    std::string many;
    // The entries are tiny, so the data area is far from full and it is the room for 1000 lines
    // that cuts the list.
    for (int i = 0; i < 1001; ++i)
        many += Entry("X");
    RecordedReplies().push_back(head + "20260301" + Num(1001, 4) + many);
    list.Send(out, "L-ACQ", 20260315);
    EXPECT_EQ(list.line_count, 1000);

    RequestC0162 &claims = *RequestC0162::Instance();
    claims.Send(out, "L-ACQ", 4711, 2);
    EXPECT_EQ(SentRequests().back().substr(0, 5), "C0162");
    EXPECT_EQ(Body().substr(0, 18), Num(4711, 9) + Num(2, 5) + Num(0, 4));
    std::string lots;
    for (int i = 0; i < 201; ++i)
        lots += Entry("claim");
    RecordedReplies().push_back(SentRequests().back().substr(0, IFC_HDR_LEN) + Num(4711, 9) +
                                Num(2, 5) + Num(201, 4) + lots);
    claims.Send(out, "L-ACQ", 4711, 2);
    ASSERT_EQ(out.error_code, 0);
    // The same cut with room for 200: entry 201 is dropped and index 199 holds the last one kept.
    EXPECT_EQ(claims.line_count, 200);
    EXPECT_STREQ(claims.lines[199], "claim");

    RequestC0132 &vendor = *RequestC0132::Instance();
    vendor.Send(out, "L-ACQ", "V-ACME");
    // The request leaves the setting's two characters blank and its three digits zero; the reply
    // fills those same five bytes.
    EXPECT_EQ(Body(), Pad("V-ACME", 20) + "  " + Num(0, 3));
    RecordedReplies().push_back(SentRequests().back().substr(0, IFC_HDR_LEN) + Pad("V-ACME", 20) +
                                "30" + Num(14, 3));
    vendor.Send(out, "L-ACQ", "V-ACME");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(vendor.setting_code, "30");
    EXPECT_EQ(vendor.setting_number, 14);
}

TEST_F(AcquisitionRequests, ClaimOperations) {
    RequestC0163 &claim = *RequestC0163::Instance();
    PrintSelection selection;
    selection.number = 4;
    selection.printers = {"", "LASER"};
    // Ten slots of ten characters make 100 bytes. The empty first name keeps its slot, so LASER
    // stays in the second.
    std::string printers = Pad("", 10) + Pad("LASER", 10) + std::string(80, ' ');
    claim.Record().Blank();
    std::snprintf(claim.Claim().claim_date, 9, "%s", "20260303");
    std::snprintf(claim.Claim().claim_text, 201, "%s", "Please deliver");
    RequestResult out;
    std::string tail = Pad("", 2) + "20260303" + Pad("Please deliver", 200) + Pad("", 200) +
                       Pad("", 8) + Pad("", 8) + " ";
    claim.Print(out, "L-ACQ", 1, 5, selection, true);
    EXPECT_EQ(Action(), Pad("NEW", 10));
    // A new claim goes out with sequence 0; its real number comes from the reply.
    EXPECT_EQ(Body(), "04" + Pad("", 100) + printers + Num(1, 9) + Num(5, 5) + Num(0, 5) + tail + "Y");
    // The reply names the letter's file and the new claim's number.
    std::string reply = SentRequests().back();
    reply.replace(IFC_HDR_LEN + 2, 100, Pad("print/claim-1.prt", 100));
    // Offset 216 is 2 + 100 + 100 + 9 + 5, just past the order number and its sequence, where the
    // claim sequence stands as five digits.
    reply.replace(IFC_HDR_LEN + 216, 5, Num(3, 5));
    RecordedReplies().push_back(reply);
    claim.Print(out, "L-ACQ", 1, 5, selection, true);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(claim.print_file_name, "print/claim-1.prt");
    EXPECT_EQ(claim.Claim().claim_sequence, 3);
    // Replace sends the claim as left; Get and Delete reset and send no print.
    claim.Replace(out, "L-ACQ", 1, 5, 3, false);
    EXPECT_EQ(Action(), Pad("REPLACE", 10));
    // Replace is given no printer selection, yet "04" and the printers are still in the record
    // from Print. The file name the reply brought is blanked again before sending.
    EXPECT_EQ(Body(), "04" + Pad("", 100) + printers + Num(1, 9) + Num(5, 5) + Num(3, 5) + tail + "N");
    // The 428 bytes after the claim sequence once the record is reset; none of the text set above
    // may survive in them.
    std::string blank = Pad("", 2) + Pad("", 8) + Pad("", 200) + Pad("", 200) + Pad("", 8) +
                        Pad("", 8) + " " + "N";
    claim.Get(out, "L-ACQ", 1, 5, 0);
    EXPECT_EQ(Action(), Pad("GET", 10));
    EXPECT_EQ(Body(), Num(0, 2) + Pad("", 100) + Pad("", 100) + Num(1, 9) + Num(5, 5) + Num(0, 5) + blank);
    claim.Delete(out, "L-ACQ", 1, 5, 2);
    EXPECT_EQ(Action(), Pad("DELETE", 10));
    EXPECT_EQ(Body(), Num(0, 2) + Pad("", 100) + Pad("", 100) + Num(1, 9) + Num(5, 5) + Num(2, 5) + blank);
    // 9 is not a known operation, so the call ends with the refusal code.
    claim.Send(out, "L-ACQ", 1, 5, 2, false, 9);
    EXPECT_EQ(out.error_code, kItemRequestRefused);
}

// The order's three printouts: the action of each, the printout's number and its ten printer
// names, and a blank file name (Server names the file in its Temp folder).
TEST_F(AcquisitionRequests, OrderPrintoutsSendTheirActionPrintIdAndPrinters) {
    RequestC0508 &sheet = *RequestC0508::Instance();
    PrintSelection selection;
    selection.number = 7;
    selection.printers = {"LASER", "", "PRINTER-LONG"};
    // Names longer than ten characters are cut, so "PRINTER-LONG" goes as "PRINTER-LO" and does
    // not run into the next slot.
    const std::string printers = Pad("LASER", 10) + Pad("", 10) + "PRINTER-LO" + std::string(70, ' ');
    RequestResult out;
    struct Row {
        const char *action;
        std::function<void()> send;
    } rows[] = {
        {"P-VENDOR", [&] { sheet.PrintVendor(out, "L-BIB", 73, 2, selection); }},
        {"P-INFO", [&] { sheet.PrintInfo(out, "L-BIB", 73, 2, selection); }},
        {"P-CANCEL", [&] { sheet.PrintCancel(out, "L-BIB", 73, 2, selection); }},
    };
    // Each row is checked straight after its own send, because Action and Body read the latest
    // request. The file name comes last in this body, where the claim's stands right after the
    // printout's number.
    for (const Row &row : rows) {
        row.send();
        EXPECT_EQ(Action(), Pad(row.action, 10));
        EXPECT_EQ(Body(), "07" + printers + Num(73, 9) + Num(2, 5) + Pad("", 100)) << row.action;
    }
}

} // namespace
