// The seven codes no program of the system answers (C0206, C0212, C0214 to C0218) against a
// loopback stand-in that plays recorded replies in their layouts: each request reaches it byte
// for byte as laid out, and each reply fills the reply state the class keeps. And the soft
// statuses 91 and 92 of a C0154 page, which Server never answers, from the stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/requests/cataloguing/common_requests.h"
#include "client/requests/tests/request_support.h"

namespace {

// A request as the client lays it out: the header, the body, blanks to the record's length.
std::string Laid(const char *code, const char *action, const std::string &body, size_t length) {
    // The resize also cuts, so a body longer than the record would lose its tail here; length
    // counts the header too.
    std::string r = HeaderOf(code, action) + body;
    r.resize(length, ' ');
    return r;
}

// Replies, calls and expected requests run in one order: eight exchanges for seven codes, because
// C0214 goes out twice, as INSERT and as DELETE. Adding or moving a call means changing all three
// places.
TEST(StandInPeer, RequestsAsLaidOutAndTheirReplies) {
    // The leading 0007 equals the number of characters behind it, so the text is 11 long in all,
    // the length that the DELETE reply gives as Digits(11, 6) and that doc_dlen must show.
    const std::string flat = "0007001  Lz";
    std::string owners;
    // All 500 slots are filled with six characters each (a code of five and its Y or N), making
    // the 3000 that the GET request sends as blanks. Only two hold owners, matching the 0002 in
    // front of them.
    for (int i = 0; i < 500; ++i)
        owners += i < 2 ? "OWN-" + std::to_string(i) + (i == 0 ? "Y" : "N") : Blanks(6);
    // Order and widths are those of the C0216 request expected below: 452 characters from "MAIN "
    // to the 20 blanks, a date, 2 + 5 for "01" and "BOOK ", a date, 600 + 10 blanks, a date and 60
    // blanks. The three dates differ, so reading the wrong one into inventory_date or update_date
    // fails.
    std::string item = Digits(11, 9) + "000004" + "MAIN " + Pad("BC-1", 30) + Blanks(5) +
                       Pad("Vol. 1", 200) + "1" + Pad("shelf", 80) + " " + Blanks(80) +
                       Blanks(30) + Blanks(20) + "20260101" + "01" + "BOOK " + "20260102" +
                       Blanks(600) + Blanks(10) + "20260103" + Blanks(60);
    // The Zeros(19) of the INSERT reply stand where the DELETE reply has 9 digits of record
    // number, "0001" and 6 digits of length. In the C0215 and C0218 replies the first Entry is the
    // heading, which the four-digit line count leaves out.
    std::vector<std::string> replies = {
        HeaderOf("C0206", "") + Digits(11, 9) + "L-BIB" + Digits(77, 9),
        HeaderOf("C0212", "GET") + Digits(11, 9) + "ADD" + Pad("low11.dat", 100) +
            Pad("/srv/owners.txt", 100) + "0002" + owners,
        HeaderOf("C0214", "INSERT") + Pad("REMOTE", 20) + Digits(11, 9) + "01" + " " +
            Pad("found 3 records", 50000) + Zeros(19),
        HeaderOf("C0214", "DELETE") + Pad("REMOTE", 20) + Digits(11, 9) + "00" + " " +
            Blanks(50000) + Digits(11, 9) + "0001" + Digits(11, 6) + flat,
        HeaderOf("C0215", "") + Digits(11, 9) + "000004" + Pad("CALL", 20) + "000002" +
            "000001" + "0002" + "000009" + Entry("Barcode  Call number") + Entry("BC-1") +
            Entry("BC-2"),
        HeaderOf("C0216", "GET") + item,
        HeaderOf("C0217", "") + Digits(11, 9) + "000004" + Pad("BC-1 / Vol. 1", 200),
        HeaderOf("C0218", "") + Digits(11, 9) + "000001" + "YN" + "000001" + "0001" + "000003" +
            Entry("Owner") + Entry("OWN-0") + Entry("OWN-1"),
    };
    ReplayedSession session(replies);
    ASSERT_TRUE(session.Ready());
    RequestResult out;
    {
        RequestC0206 &link = *RequestC0206::Instance();
        link.Send(out, "L-BIB", 11);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_STREQ(link.LinkLibrary(), "L-BIB");
        EXPECT_EQ(link.LinkRecordNumber(), 77);
    }
    {
        RequestC0212 &local = *RequestC0212::Instance();
        local.Get(out, "L-BIB", 11, "ADD");
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        const C0212Message &m = local.Record().Msg();
        EXPECT_STREQ(m.local_file, "low11.dat");
        EXPECT_STREQ(m.server_file, "/srv/owners.txt");
        EXPECT_EQ(m.owner_count, 2);
        EXPECT_STREQ(m.owner_code[1], "OWN-1");
        EXPECT_STREQ(m.owner_selected[0], "Y");
    }
    {
        RequestC0214 &remote = *RequestC0214::Instance();
        // Both calls go through one instance. The DELETE request is expected with a blank text
        // area of 50000, so the "found 3 records" of the first reply must not go out again.
        remote.InsertPreview(out, "L-BIB", "REMOTE", 11);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_STREQ(remote.ListText(), "found 3 records");
        remote.Delete(out, "L-BIB", "REMOTE", 11);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_EQ(remote.Flat().doc_number, 11);
        EXPECT_EQ(remote.Flat().doc_dlen, 11);
        EXPECT_EQ(std::string(remote.Flat().doc_data, 11), flat);
    }
    {
        RequestC0215 &items = *RequestC0215::Instance();
        items.SetParams("L-BIB", "CALL", 11, 4);
        // ClearParams is what sends the request: 1 and 2 go out as "000001" and "0002", behind the
        // keys given to SetParams.
        items.ClearParams(out, 1, 2);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_STREQ(items.first_line, "Barcode  Call number");
        ASSERT_EQ(items.line_count, 2);
        EXPECT_STREQ(items.lines[1], "BC-2");
        EXPECT_EQ(items.second_count, 9);
        EXPECT_EQ(items.current_line, 2);
    }
    {
        RequestC0216 &holding = *RequestC0216::Instance();
        holding.Get(out, "L-BIB", 11, 4);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        const C0216Message &m = holding.Record().Msg();
        EXPECT_STREQ(m.barcode, "BC-1");
        EXPECT_STREQ(m.description, "Vol. 1");
        EXPECT_STREQ(m.location, "shelf");
        EXPECT_EQ(m.inventory_date, 20260101);
        EXPECT_STREQ(m.material, "BOOK");
        EXPECT_EQ(m.update_date, 20260103);
    }
    {
        RequestC0217 &text = *RequestC0217::Instance();
        text.Send(out, "L-BIB", 11, 4);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_STREQ(text.ItemText(), "BC-1 / Vol. 1");
    }
    {
        RequestC0218 &owners = *RequestC0218::Instance();
        owners.SetParams("L-BIB", 11);
        // The reply holds two owner entries but a count of 0001, for the one line asked for, so
        // OWN-1 must be left out.
        owners.ClearParams(out, 1, 1);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_STREQ(owners.first_line, "Owner");
        ASSERT_EQ(owners.line_count, 1);
        EXPECT_STREQ(owners.lines[0], "OWN-0");
        EXPECT_STREQ(owners.Record().Msg().add_enabled, "Y");
    }
    session.Close();
    RequestRegistry::DeleteAll();

    const std::vector<std::string> &requests = session.Requests();
    // Fields that a reply fills go out blank or zero: C0206 sends Blanks(5) and Zeros(9) where its
    // reply carries "L-BIB" and 77.
    std::vector<std::string> laid = {
        Laid("C0206", "", Digits(11, 9) + Blanks(5) + Zeros(9), kRecordSizeC0206),
        Laid("C0212", "GET",
             Digits(11, 9) + "ADD" + Blanks(200) + "0000" + Blanks(3000), kRecordSizeC0212),
        Laid("C0214", "INSERT", Pad("REMOTE", 20) + Digits(11, 9) + "01" + " " + Blanks(50000) +
                                    Zeros(19), kRecordSizeC0214),
        Laid("C0214", "DELETE", Pad("REMOTE", 20) + Digits(11, 9) + "00" + " " + Blanks(50000) +
                                    Zeros(19), kRecordSizeC0214),
        Laid("C0215", "", Digits(11, 9) + "000004" + Pad("CALL", 20) + "000000" + "000001" +
                              "0002" + "000000", kRecordSizeC0215),
        Laid("C0216", "GET", Digits(11, 9) + "000004" + Blanks(5 + 30 + 5 + 200 + 1 + 80 + 1 + 80 +
                                                                 30 + 20) +
                                 Zeros(8) + Blanks(7) + Zeros(8) + Blanks(610) + Zeros(8) +
                                 Blanks(60), kRecordSizeC0216),
        Laid("C0217", "", Digits(11, 9) + "000004", kRecordSizeC0217),
        Laid("C0218", "", Digits(11, 9) + "000000" + "  " + "000001" + "0001" + "000000",
             kRecordSizeC0218),
    };
    // The loop indexes requests by the size of laid, so a missing request has to end the test
    // here.
    ASSERT_EQ(requests.size(), laid.size());
    for (size_t i = 0; i < laid.size(); ++i) {
        SCOPED_TRACE(laid[i].substr(0, 5));
        EXPECT_EQ(requests[i].size(), laid[i].size());
        // Compared with == and shown only up to 400 characters, because EXPECT_EQ would print
        // whole records, and those of C0214 run past 50000 characters.
        EXPECT_TRUE(requests[i] == laid[i]) << requests[i].substr(0, 400);
    }
}

// Pages of given records answered with 91 and 92 still deliver the header and their lines.
TEST(StandInPeer, SoftStatusPagesOfGivenRecordsDeliverTheirLines) {
    std::vector<std::string> replies;
    // Both replies carry the same page and differ only in status. Two record numbers and
    // Zeros(35982) make 36000 characters, room for 4000 numbers of nine digits.
    for (int status : {91, 92}) {
        HeaderBytes h = Header("C0154", "");
        h.code = status;
        h.text = "Partial list";
        replies.push_back(h.Bytes() + Digits(5, 9) + Digits(6, 9) + Zeros(35982) + "000002" +
                          "000001" + "000001" + "0002" + "000002" + Entry("Title") +
                          Entry("First") + Entry("Second"));
    }
    ReplayedSession session(replies);
    ASSERT_TRUE(session.Ready());
    RequestC0154 &list = *RequestC0154::Instance();
    int32_t numbers[] = {5, 6};
    list.SetParams("L-BIB", numbers, 2);
    for (int status : {91, 92}) {
        SCOPED_TRACE(status);
        RequestResult out;
        list.ClearParams(out, 1, 2);
        // The status still reaches the caller as error_code although the page is delivered, so for
        // this request a nonzero code does not mean that there are no lines.
        EXPECT_EQ(out.error_code, status);
        ASSERT_NE(list.first_line, nullptr);
        EXPECT_STREQ(list.first_line, "Title");
        ASSERT_EQ(list.line_count, 2);
        EXPECT_STREQ(list.lines[0], "First");
        EXPECT_STREQ(list.lines[1], "Second");
        EXPECT_EQ(list.second_count, 2);
    }
    session.Close();
    RequestRegistry::DeleteAll();
    ASSERT_EQ(session.Requests().size(), 2u);
    // The body starts at 2255; 27 characters cover the two given numbers and one unused slot,
    // which must be zeros.
    EXPECT_EQ(session.Requests()[0].substr(2255, 27), Digits(5, 9) + Digits(6, 9) + Zeros(9));
    EXPECT_EQ(session.Requests()[0].substr(38255, 28), "000002" "000000" "000001" "0002" "000000");
}

} // namespace
