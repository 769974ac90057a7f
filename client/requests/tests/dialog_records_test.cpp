// The request records of the shared vendor, budget and patron dialogs against bytes built by
// hand: the action field and the request fields of every operation at their offsets, and the
// replies taken from recorded answers (rows cut at the room, flags, kept values only after a
// success).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "client/requests/patron_requests.h"
#include "client/requests/tests/request_support.h"
#include "client/requests/vendor_requests.h"
#include "client/transport/server_connection.h"

namespace {

// Length of the header in front of a request body. Offsets in these tests count from the end of
// it, so body offset 1666 of C0114 is byte 3921 on the wire.
constexpr size_t kHeader = 2255;

// Calls under this fixture take their answer from RecordedReplies(), one reply used up per call,
// and leave their bytes in SentRequests(). With nothing queued a call ends with error code -5, but
// its request is still recorded, so checks of request bytes need no reply.
class DialogRecords : public RecordedCallTest {};


// A reply: the header with error 0 followed by the body.
std::string Reply(const char *code, const std::string &action, const std::string &body) {
    // The body may stop before the record does: the C0125 reply further down carries 12 + 2 + 50 =
    // 64 body bytes of a possible 471 and is still taken with error 0.
    return Header(code, action, "L-BIB").Bytes() + body;
}

// One operation: what it sends, at which offset of the body, and the action word.
struct Sent {
    const char *name;
    // The callers' lambdas capture by reference, so this has to run while the request objects they
    // name are alive. ExpectSent runs it at once.
    std::function<void(RequestResult &)> run;
    const char *code;
    std::string action;
    // Ranges left out of this list are not compared, so a case names just the fields it is about.
    std::vector<std::pair<size_t, std::string>> body; // offset in the body, bytes
};

// Runs the operation and compares the newest recorded request with the expected header and body
// pieces. The result in out is ignored, because without a queued reply the call reports a failure
// although its bytes went out.
void ExpectSent(const Sent &s) {
    RequestResult out;
    s.run(out);
    // back() on an empty list would be undefined behaviour, so this check has to end the function.
    ASSERT_FALSE(SentRequests().empty()) << s.name;
    const std::string &wire = SentRequests().back();
    // All 2255 header bytes are compared, not just the action, so an error field or message left
    // over from an earlier reply would show up here too.
    EXPECT_EQ(wire.substr(0, kHeader), Header(s.code, s.action, "L-BIB").Bytes()) << s.name;
    for (const auto &[offset, bytes] : s.body)
        EXPECT_EQ(wire.substr(kHeader + offset, bytes.size()), bytes) << s.name << " @" << offset;
}

TEST_F(DialogRecords, SizesOfTheClientLayouts) {
    // Size() includes the header. C0167 is 2255 + 6 bytes, and C0107 is 2255 + 27 bytes of fixed
    // fields with 50,000 bytes left behind them for the rows.
    EXPECT_EQ(RequestC0113Record().Size(), 52488);
    EXPECT_EQ(RequestC0114Record().Size(), 3957);
    EXPECT_EQ(RequestC0143Record().Size(), 7446);
    EXPECT_EQ(RequestC0167Record().Size(), 2261);
    EXPECT_EQ(RequestC0166Record().Size(), 52278);
    EXPECT_EQ(RequestC0116Record().Size(), 52771);
    EXPECT_EQ(RequestC0115Record().Size(), 52324);
    EXPECT_EQ(RequestC0107Record().Size(), 52282);
    EXPECT_EQ(RequestC0121Record().Size(), 3639);
    EXPECT_EQ(RequestC0124Record().Size(), 52271);
    EXPECT_EQ(RequestC0125Record().Size(), 2726);
    EXPECT_EQ(RequestC0106Record().Size(), 2302);
}

// C0114: vendor code at 0, sub-key at 1666, flag at 1681 of the fixed-field body.
TEST_F(DialogRecords, VendorRecordActionsByTypeSubKeyAndKind) {
    // Indexed by type - 1: types 1 to 4 act on the vendor, 5 to 8 on the sub-key record, and 9 is
    // the odd one out.
    const char *words[] = {"GET-V", "NEW-V", "REPLACE-V", "DELETE-V", "GET-S",
                           "NEW-S", "REPLACE-S", "DELETE-S", "GET-V-SA"};
    for (char kind : {' ', 'A', 'I', 'B'}) {
        for (int type = 1; type <= 9; ++type) {
            // Send does not tie the type to the sub-key: a vendor type goes out with a sub-key,
            // and a sub-key type without one, just as given. With 4 kinds and 9 types this makes
            // 72 cases.
            for (const char *subKey : {"", "SUB01"}) {
                // A new object for each case, so that a name kept by one type cannot reach the
                // next request.
                RequestC0114 vendor;
                vendor.SetVendorType(kind);
                // This field lies at body offset 20 and is 35 bytes wide. It marks whether the
                // record was cleared before sending.
                std::strcpy(vendor.Record().Msg().f112, "KEPT NAME");
                // The kind letter is the tenth and last character of the action, so the word is
                // padded to nine first. Type 9 with kind 'A' gives "GET-V-SA A".
                std::string action = Pad(words[type - 1], 9) + std::string(1, kind);
                Sent s{"C0114", [&](RequestResult &out) {
                           vendor.Send(out, "L-BIB", "V-ALPHA", type, subKey, "Y");
                       },
                       "C0114", action,
                       {{0, Pad("V-ALPHA", 20)}, {1666, Pad(subKey, 5)}, {1681, "Y"}}};
                // The case name is "C0114" throughout the loop, so a failure needs this trace to
                // tell which combination it came from.
                SCOPED_TRACE(testing::Message() << "type " << type << " kind '" << kind
                                                << "' sub-key '" << subKey << "'");
                ExpectSent(s);
                // Types 2, 3, 6 and 7 send the record as the dialog filled it.
                bool kept = type == 2 || type == 3 || type == 6 || type == 7;
                // Types 1, 4, 5, 8 and 9 clear the record first and send 35 blanks here. The
                // vendor code, sub-key and flag are filled in after that clearing, or ExpectSent
                // would have found them blank.
                EXPECT_EQ(SentRequests().back().substr(kHeader + 20, 35),
                          Pad(kept ? "KEPT NAME" : "", 35));
            }
        }
    }
    // The named operations choose the type by the sub-key; only New with a sub-key passes
    // the caller's flag.
    RequestC0114 vendor;
    // The vendor type stays in the object over the calls below and ends each of their actions with
    // 'B'.
    vendor.SetVendorType('B');
    RequestResult out;
    vendor.Get(out, "L-BIB", "V1", "");
    EXPECT_EQ(SentRequests().back().substr(10, 10), "GET-V    B");
    vendor.New(out, "L-BIB", "V1", "S1", "Y");
    EXPECT_EQ(SentRequests().back().substr(10, 10), "NEW-S    B");
    EXPECT_EQ(SentRequests().back().substr(kHeader + 1681, 1), "Y");
    // Without a sub-key the same "Y" is replaced by "N", and the action falls back to the vendor
    // word.
    vendor.New(out, "L-BIB", "V1", "", "Y");
    EXPECT_EQ(SentRequests().back().substr(10, 10), "NEW-V    B");
    EXPECT_EQ(SentRequests().back().substr(kHeader + 1681, 1), "N");
    vendor.Delete(out, "L-BIB", "V1", "S1");
    EXPECT_EQ(SentRequests().back().substr(10, 10), "DELETE-S B");
    vendor.GetVendorSA(out, "L-BIB", "V1");
    EXPECT_EQ(SentRequests().back().substr(10, 10), "GET-V-SA B");

    // 002 and 003 travel as text and are numbers to the dialogs.
    vendor.Init();
    // Set after Init and sent with Replace, which keeps the record; a Get would clear both numbers
    // before sending.
    vendor.SetNumber002(20260105);
    vendor.SetNumber003(42);
    vendor.Replace(out, "L-BIB", "V1", "");
    // Two fields of eight digits side by side from offset 1610. The second number is filled up
    // with zeros, so 42 travels as 00000042.
    EXPECT_EQ(SentRequests().back().substr(kHeader + 1610, 16), "2026010500000042");
    // The padding to 1610 covers the vendor code and the fields behind it, which puts the two
    // numbers at their offsets.
    std::string body = Pad("V1", 1610) + "20260106" + "1A      ";
    RecordedReplies().push_back(Header("C0114", "GET-V", "L-BIB").Bytes() + body);
    vendor.Get(out, "L-BIB", "V1", "");
    // The calls above had no reply and failed, so this makes sure that the numbers below come from
    // the queued answer.
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(vendor.Number002(), 20260106);
    EXPECT_EQ(vendor.Number003(), 0); // not all digits
}

TEST_F(DialogRecords, RequestBytesOfTheListsAndRecords) {
    // The filters and the vendor type are set once and go out with all six list kinds, so a call
    // does not use them up.
    RequestC0113 vendors;
    vendors.SetSubLibraryFilter("ZSUB");
    vendors.SetCurrencyFilter("EUR");
    vendors.SetStatusFilter("AC");
    vendors.SetVendorType('I');
    EXPECT_EQ(vendors.GetSubLibraryFilter(), "ZSUB");
    EXPECT_EQ(vendors.GetCurrencyFilter(), "EUR");
    EXPECT_EQ(vendors.GetStatusFilter(), "AC");
    const char *kinds[] = {"CODE", "NAME", "KEYWORDS", "SINGLE", "CONT-CODE", "CONT-NAME"};
    // The body starts with one blank, then key 20, sub-library 5, currency 3 and status 200, 229
    // bytes in all. "CONT-CODE" has nine characters and takes the word's whole room before the
    // "I".
    for (int kind = 1; kind <= 6; ++kind)
        ExpectSent({kinds[kind - 1],
                    [&](RequestResult &out) { vendors.List(out, "L-BIB", "SMITH", kind); },
                    "C0113", Pad(kinds[kind - 1], 9) + "I",
                    {{0, " " + Pad("SMITH", 20) + "ZSUB " + "EUR" + Pad("AC", 200)}}});

    RequestC0116 budgets;
    // Checks the 500-byte key field and, where given, the 12 bytes of filters behind it. The
    // filters are read from the budgets object at the time of the call, so the setter calls
    // between the cases decide what is expected.
    auto budgetCase = [&](const char *name, const std::string &action, const char *key,
                          const std::string &body) {
        ExpectSent({name,
                    [&](RequestResult &out) { budgets.Send(out, "L-BIB", key, action); },
                    "C0116", action, {{0, body}}});
    };
    budgets.SetStatusFilter("OP");
    budgets.SetSubLibraryFilter("ZSUB");
    budgets.SetAuthorizedFilter("Y");
    // A group search writes the year and status into the key itself and leaves the filter bytes
    // blank. With a status but no year, "%" holds the year's place: "1234 % OP".
    budgetCase("group, empty year", "GROUP", "1234", Pad("1234 % OP", 500) + Pad("", 12));
    budgets.SetYearFilter("2026");
    budgetCase("group, year", "GROUP", "1234", Pad("1234 2026 OP", 500) + Pad("", 12));
    // A list keeps the key plain and sends the filters separately: sub-library 5, year 4, status
    // 2, authorized 1.
    budgetCase("list", "LIST", "B-1", Pad("B-1", 500) + "ZSUB 2026OPY");
    // These actions use neither way: the filters are still set, but the 12 bytes stay blank.
    for (const char *action : {"SINGLE", "KEYWORDS", "WILDCARD"})
        budgetCase(action, action, "B-1", Pad("B-1", 500) + Pad("", 12));
    budgets.SetYearFilter("");
    budgets.SetStatusFilter("");
    // With year and status both empty the key stands alone, without a "%". The sub-library and
    // authorized filters are still set and do not enter the group key.
    budgetCase("group, no filters", "GROUP", "1234", Pad("1234", 500));
    EXPECT_EQ(budgets.GetSubLibraryFilter(), "ZSUB");
    EXPECT_EQ(budgets.GetAuthorizedFilter(), "Y");

    RequestC0115 balance;
    ExpectSent({"C0115",
                [&](RequestResult &out) {
                    // The argument order is the reverse of the wire order: the 15-byte name comes
                    // first in the body, the 50-byte key second.
                    balance.GetHtml(out, "L-BIB", "B-2026", "BUDGET-NUMBER");
                },
                "C0115", "HTML", {{0, Pad("BUDGET-NUMBER", 15) + Pad("B-2026", 50)}}});

    RequestC0143 addresses;
    ExpectSent({"C0143 get",
                [&](RequestResult &out) { addresses.Get(out, "L-BIB", "V-ALPHA"); }, "C0143",
                "GET", {{0, Pad("V-ALPHA", 20) + Pad("", 20)}}});
    // Written after the Get, since a Get clears the record, while Replace sends it as filled. The
    // field starts at offset 41, one byte after the two 20-byte codes.
    std::strcpy(addresses.Record().Msg().f311_a, "Main street 1");
    ExpectSent({"C0143 replace",
                [&](RequestResult &out) { addresses.Replace(out, "L-BIB", "V-ALPHA"); },
                "C0143", "REPLACE", {{0, Pad("V-ALPHA", 20) + Pad("", 20)},
                                     {41, Pad("Main street 1", 100)}}});
    // The call names the source first, but the body carries the target first, where Get and
    // Replace have their vendor code.
    ExpectSent({"C0143 duplicate",
                [&](RequestResult &out) { addresses.Duplicate(out, "L-BIB", "V-SRC", "V-DST"); },
                "C0143", "DUPLICATE", {{0, Pad("V-DST", 20) + Pad("V-SRC", 20)}}});

    RequestC0167 check;
    // The third of six one-character switches. Send passes the record on as the caller filled it.
    std::strcpy(check.Record().Msg().switch_3, "Y");
    ExpectSent({"C0167", [&](RequestResult &out) { check.Send(out, "L-BIB"); }, "C0167", "",
                {{0, "  Y   "}}});

    RequestC0166 units;
    ExpectSent({"C0166", [&](RequestResult &out) { units.Send(out, "L-BIB", "V-ALPHA"); },
                "C0166", "", {{0, Pad("V-ALPHA", 20)}}});
}

TEST_F(DialogRecords, RequestBytesOfThePatronOperations) {
    RequestC0107 find;
    using Find = RequestResult (RequestC0107::*)(RequestResult &, const std::string &, char,
                                                 const std::string &, int);
    struct {
        // The eight searches share one signature, so a member pointer can drive them all from this
        // table.
        Find op;
        const char *word;
    } forms[] = {{&RequestC0107::FindByIdent, "IDENT"},
                 {&RequestC0107::FindByRIdent, "RIDENT"},
                 {&RequestC0107::FindByBarcode, "BARCODE"},
                 {&RequestC0107::FindByRBarcode, "RBARCODE"},
                 {&RequestC0107::FindByName, "NAME"},
                 {&RequestC0107::FindByRName, "RNAME"},
                 {&RequestC0107::FindByNameX, "NAME-X"},
                 {&RequestC0107::FindByRNameX, "RNAME-X"}};
    // A brief search adds "-B" to the word. "RBARCODE-B" is the longest result and fills the ten
    // bytes of the action. The "L" after the key comes from the class, not from the caller.
    for (const auto &f : forms)
        for (int full : {1, 0})
            ExpectSent({f.word,
                        [&](RequestResult &out) { (find.*f.op)(out, "L-BIB", 'S', "JONES", full); },
                        "C0107", std::string(f.word) + (full ? "" : "-B"),
                        {{0, "S" + Pad("JONES", 20) + "L"}}});

    RequestC0121 patron;
    // Checking and deleting use the same action. What separates them is the byte at offset 4, "N"
    // for the check and "Y" for the real deletion, so a wrong byte here would delete a patron.
    ExpectSent({"check delete",
                [&](RequestResult &out) { patron.CheckDelete(out, "L-BIB", "000000000042"); },
                "C0121", "DELETE", {{0, "    N000000000042"}}});
    EXPECT_EQ(patron.DeleteMode(), "N");
    ExpectSent({"delete",
                [&](RequestResult &out) { patron.Delete(out, "L-BIB", "000000000042"); },
                "C0121", "DELETE", {{0, "    Y000000000042"}}});
    std::strcpy(patron.Record().Msg().f100, "Jones");
    // The short id "42" is filled up with zeros to 12 digits. The name field follows it at offset
    // 17.
    ExpectSent({"replace keeps the fields",
                [&](RequestResult &out) { patron.Replace(out, "L-BIB", "42"); }, "C0121",
                "REPLACE", {{5, "000000000042" + Pad("Jones", 20)}}});
    ExpectSent({"get resets",
                [&](RequestResult &out) { patron.Get(out, "L-BIB", "42"); }, "C0121", "GET",
                {{5, "000000000042" + Pad("", 20)}}});

    RequestC0125 address;
    std::strcpy(address.Record().Msg().f100, "Old street 2");
    // The sequence follows the 12-digit id as two digits, so 3 becomes 03.
    ExpectSent({"address replace",
                [&](RequestResult &out) { address.Replace(out, "L-BIB", "000000000042", 3); },
                "C0125", "REPLACE", {{0, "00000000004203" + Pad("Old street 2", 50)}}});
    ExpectSent({"address delete resets",
                [&](RequestResult &out) { address.Delete(out, "L-BIB", "000000000042", 3); },
                "C0125", "DELETE", {{0, "00000000004203" + Pad("", 50)}}});

    RequestC0124 list;
    ExpectSent({"addresses", [&](RequestResult &out) { list.Send(out, "L-BIB", "42"); },
                "C0124", "", {{0, "000000000042"}}});
    RequestC0106 id;
    ExpectSent({"check id", [&](RequestResult &out) { id.CheckId(out, "L-BIB", "BC-0001"); },
                "C0106", "ID", {{0, Pad("BC-0001", 20) + "000000000000"}}});
    // The barcode of the CheckId before must not go along: its 20 bytes are blank again.
    ExpectSent({"verify",
                [&](RequestResult &out) { id.Verify(out, "L-BIB", "000000000042", "pw"); },
                "C0106", "VERIFY", {{0, Pad("", 20) + "000000000042" + Pad("pw", 15)}}});
}

// Replies: rows cut at the room, flags and kept values only after a success.
TEST_F(DialogRecords, RepliesRowsFlagsAndKeptValues) {
    RequestResult out;
    {
        RequestC0113 vendors;
        std::string rows;
        // 501 short rows take far less than 50,000 bytes, so the cut comes from the limit of 500
        // rows and not from the end of the field.
        for (int i = 0; i < 501; ++i)
            rows += Entry("V" + Digits(i, 3));
        std::string body = "Y" + Pad("", 228) + "Y" + "501" + rows;
        RecordedReplies().push_back(Reply("C0113", "CODE", body));
        vendors.List(out, "L-BIB", "", 1);
        EXPECT_EQ(out.error_code, 0);
        EXPECT_EQ(vendors.RowCount(), 500);
        EXPECT_STREQ(vendors.Row(499), "V499");
        EXPECT_TRUE(vendors.More());
        EXPECT_TRUE(vendors.First());
        // A failed list keeps the previous rows and flags.
        vendors.List(out, "L-BIB", "", 1);
        EXPECT_EQ(out.error_code, -5);
        EXPECT_EQ(vendors.RowCount(), 500);
        EXPECT_TRUE(vendors.More());
    }
    {
        RequestC0143 addresses;
        // The state is read from the byte behind the two 20-byte codes: "a" gives 2 and "Y" gives
        // 1. After a failed call it is 0, unlike the vendor list, which keeps its flags.
        std::string body = Pad("V1", 40) + "a";
        RecordedReplies().push_back(Reply("C0143", "GET", body));
        addresses.Get(out, "L-BIB", "V1");
        EXPECT_EQ(out.error_code, 0);
        EXPECT_EQ(addresses.AddressState(), 2);
        RecordedReplies().push_back(Reply("C0143", "GET", Pad("V1", 40) + "Y"));
        addresses.Get(out, "L-BIB", "V1");
        EXPECT_EQ(addresses.AddressState(), 1);
        addresses.Get(out, "L-BIB", "V1");
        EXPECT_EQ(addresses.AddressState(), 0);
    }
    {
        RequestC0121 patron;
        HeaderBytes h = Header("C0121", "DELETE", "L-BIB");
        // A message can come with error 0, and the caller still gets its text.
        h.message = "The patron has a hold request";
        // Four flags, then the mode and the id. The "Y" in fourth place is the one for requests,
        // and a single flag is enough for Any().
        RecordedReplies().push_back(h.Bytes() + "   YN000000000042");
        patron.CheckDelete(out, "L-BIB", "000000000042");
        EXPECT_EQ(out.error_code, 0);
        EXPECT_STREQ(out.message_text, "The patron has a hold request");
        EXPECT_TRUE(patron.HasRequests());
        EXPECT_FALSE(patron.HasCash());
        EXPECT_FALSE(patron.HasLoans());
        EXPECT_FALSE(patron.IsRoutingLeader());
        EXPECT_TRUE(patron.Any());
    }
    {
        RequestC0107 find;
        std::string rows;
        for (int i = 0; i < 3; ++i)
            rows += Entry("P" + Digits(i, 3));
        RecordedReplies().push_back(
            Reply("C0107", "NAME-X", "U" + Pad("JONES", 20) + "L" + "Y" + "0003" + rows));
        find.FindByNameX(out, "L-BIB", 'U', "JONES", 1);
        EXPECT_EQ(out.error_code, 0);
        // After a full search the "-X" is dropped from the remembered word, while a brief search
        // is remembered whole, as "NAME-X-B".
        EXPECT_EQ(find.Action(), "NAME");
        EXPECT_TRUE(find.IsNameKey());
        EXPECT_EQ(find.RowCount(), 3);
        EXPECT_EQ(find.FullMore(), 1);
        RecordedReplies().push_back(
            Reply("C0107", "NAME-X-B", "U" + Pad("JONES", 20) + "L" + "N" + "0000"));
        find.FindByNameX(out, "L-BIB", 'U', "JONES", 0);
        EXPECT_EQ(find.Action(), "NAME-X-B");
        EXPECT_EQ(find.BriefMore(), 0);
        // An empty key clears the brief more flag before the call; the failed call keeps the
        // search remembered before it and leaves no rows.
        find.FindByIdent(out, "L-BIB", 'U', "", 0);
        EXPECT_EQ(out.error_code, -5);
        EXPECT_EQ(find.BriefMore(), 0);
        EXPECT_EQ(find.Action(), "NAME-X-B");
        EXPECT_EQ(find.RowCount(), 0);
    }
    {
        RequestC0125 address;
        RecordedReplies().push_back(Reply("C0125", "GET", "00000000004207" + Pad("A", 50)));
        address.Get(out, "L-BIB", "42", 7);
        EXPECT_EQ(out.error_code, 0);
        // The id reads back in its 12-digit form although the call passed "42".
        EXPECT_EQ(address.RecordId(), "000000000042");
        EXPECT_EQ(address.Sequence(), 7);
        RequestC0106 id;
        RecordedReplies().push_back(Reply("C0106", "ID", Pad("BC-1", 20) + "000000000042"));
        id.CheckId(out, "L-BIB", "BC-1");
        EXPECT_EQ(id.RecordId(), "000000000042");
    }
    {
        RequestC0116 budgets;
        std::string rows = Entry("B-1") + Entry("B-2");
        RecordedReplies().push_back(Reply("C0116", "LIST", Pad("", 512) + "Y" + "002" + rows));
        budgets.List(out, "L-BIB", "");
        EXPECT_EQ(budgets.RowCount(), 2);
        EXPECT_STREQ(budgets.Row(1), "B-2");
        EXPECT_TRUE(budgets.More());
        RequestC0115 balance;
        // The page follows a four-digit field at offset 65 as plain text, without the framing that
        // rows have.
        RecordedReplies().push_back(Reply("C0115", "HTML", Pad("", 65) + "0001<p>ok</p>"));
        balance.GetHtml(out, "L-BIB", "B-1", "BUDGET-NUMBER");
        EXPECT_EQ(balance.Html(), "<p>ok</p>");
    }
}

} // namespace
