// The cataloguing client's common, tree-view and digital-object request classes over a recorded
// call: the action and request fields each operation writes, the parameter cache of C0151, the
// offline test of C0173, and the replies taken (look-up values, line lists at their bounds and
// cut short, the paged list lines with the soft statuses, check messages, affected records).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/requests/cataloguing/common_requests.h"
#include "client/requests/cataloguing/tree_object_requests.h"
#include "client/requests/tests/request_support.h"

namespace {

// The request objects reached through Instance() are used across several statements and hold state
// such as cached parameters and the last reply, so each test has to end with that state dropped.
class CatalogueCommonRequests : public RecordedCallTest {
protected:
    void TearDown() override {
        // An environment variable belongs to the whole process. Without this, a value left by the
        // offline test, or by one that stops early on a fatal assertion, would still be set when
        // the next test runs.
        unsetenv("OffLine");
        RequestRegistry::DeleteAll();
        RecordedCallTest::TearDown();
    }
};

// One expected piece of a sent request. The offset counts from the start of the whole request,
// header included, and 2255 is where the first field after the header begins. Just as many bytes
// as the string holds are compared, so a row may check part of a field.
struct At {
    size_t offset;
    std::string bytes;
};

// A reply header with a status.
std::string ReplyHeader(const char *code, int status = 0, const std::string &action = "") {
    // Fills the header only; the caller appends the body fields in their fixed order and widths.
    // The text is set for a nonzero status alone, which is what lets a test tell a refusal by its
    // "Refused" text as well as by its code.
    HeaderBytes h = Header(code, action);
    h.code = status;
    if (status != 0) h.text = "Refused";
    return h.Bytes();
}

// Runs a table of calls and compares the raw bytes each one sends. No reply is queued, so each
// call fails once its request has been recorded; the result in out is therefore not looked at.
TEST_F(CatalogueCommonRequests, ActionAndRequestFieldsOfEveryOperation) {
    RequestResult out;
    RequestC0154 list;
    std::vector<int32_t> numbers = {7, 8, 9};
    // The numbers are given here but sent by ClearParams in the C0154 row. They take nine digits
    // each from 2255, and the number area is 36000 bytes long, ending at 38255. The check at 38228
    // thus covers its last three slots, which must be zeros. The counters follow: 3 numbers given,
    // then 41 and 40 from the ClearParams arguments.
    list.SetParams("L-BIB", numbers.data(), 3);
    struct Row {
        const char *what;
        const char *code;
        // The lambdas capture by reference, so out, list and the vector behind it must stay alive
        // until the loop below has run. Building the table sends nothing.
        std::function<void()> send;
        const char *action;
        // An empty list means that only the code, action and library of the header are checked for
        // that row.
        std::vector<At> fields;
    } rows[] = {
        {"C0151", "C0151", [&] { RequestC0151().GetParameter(out, "L-BIB", "TAB100-X"); }, "",
         {{2255, Pad("TAB100-X", 30)}, {2285, Blanks(99)}}},
        {"C0174 reckey", "C0174",
         [&] { RequestC0174().LookupByRecordKey(out, "L-BIB", 42, 3); }, "BY-RECKEY",
         {{2255, Digits(42, 9) + Digits(3, 6) + Blanks(110)}}},
        {"C0174 docno", "C0174", [&] { RequestC0174().LookupByDocNumber(out, "L-BIB", 42); },
         "BY-DOCNO", {{2255, Digits(42, 9) + Zeros(6)}}},
        {"C0174 barcode", "C0174",
         [&] { RequestC0174().LookupByBarcode(out, "L-BIB", std::string(35, 'B')); },
         "BY-BARCODE", {{2255, Zeros(15) + std::string(30, 'B') + Blanks(80)}}},
        {"C0174 callno", "C0174",
         [&] { RequestC0174().LookupByCallNumber(out, "L-BIB", std::string(35, 'C')); },
         "BY-CALLNO", {{2255, Zeros(15) + Blanks(30) + Pad(std::string(35, 'C'), 80)}}},
        {"C0170", "C0170", [&] { RequestC0170().Send(out, "L-BIB", 42, 3); }, "",
         {{2255, Digits(42, 9) + Digits(3, 6)}}},
        {"C0103", "C0103", [&] { RequestC0103().Send(out, "L-BIB", 42, "L-BIB", "Main, 1"); },
         "", {{2255, "L-BIB" + Digits(42, 9) + Pad("Main, 1", 50) + Zeros(9)}}},
        {"C0173", "C0173", [&] { RequestC0173().Send(out, "L-BIB", "upload.pdf"); }, "",
         {{2255, Blanks(100) + Pad("upload.pdf", 255)}}},
        {"C0110 lock", "C0110",
         [&] { RequestC0110().Lock(out, "L-BIB", RequestC0110::DocumentLockText(42)); }, "LOCK",
         {{2255, Pad("PC-DOC-000000042", 50)}}},
        {"C0110 unlock", "C0110", [&] { RequestC0110().Unlock(out, "L-BIB", "PC-DOC-000000042"); },
         "UNLOCK", {}},
        {"C0110 check", "C0110",
         [&] { RequestC0110().CheckLock(out, "L-BIB", "PC-DOC-000000042"); }, "CHECK-LOCK", {}},
        {"C0141", "C0141", [&] { RequestC0141().Send(out, "L-BIB", 42, "001"); }, "001",
         {{2255, Digits(42, 9)}}},
        {"C0154", "C0154", [&] { list.ClearParams(out, 41, 40); }, "",
         {{2255, Digits(7, 9) + Digits(8, 9) + Digits(9, 9) + Zeros(9)},
          {38228, Zeros(27)},
          {38255, "000003" "000000" "000041" "0040" "000000"}}},
        {"C1503", "C1503",
         [&] {
             // The pair passed last is written first: the key and type of "SUB" fill the first 110
             // bytes (5 + 9 + 86 + 10) and those of "SUPER" the next 110. The super key is passed
             // with 14 characters and the sub key with its full 100; both must go out as 100
             // bytes.
             RequestC1503().Send(out, "L-BIB", "SUPER", "L-BIB000000007", "SUB",
                                 "L-BIB000000042" + Blanks(86));
         },
         "",
         {{2255, "L-BIB" + Digits(42, 9) + Blanks(86) + Pad("SUB", 10) + "L-BIB" +
                     Digits(7, 9) + Blanks(86) + Pad("SUPER", 10)}}},
        {"C1504", "C1504",
         [&] {
             int32_t n[] = {12, 345};
             // The numbers are packed as a two-digit count and 40 slots of four digits. With 12
             // and 345 that gives "02", "0012", "0345" and 38 empty slots, hence 152 zeros, and
             // the text starts 162 bytes into the body. The next row passes a null array with
             // count 0 and expects the same area as all zeros.
             RequestC1504().Send(out, "L-BIB", n, 2, "005abc");
         },
         "", {{2255, "02" "0012" "0345" + Zeros(152) + Pad("005abc", 2000)}}},
        {"C1504 none", "C1504", [&] { RequestC1504().Send(out, "L-BIB", nullptr, 0, ""); }, "",
         {{2255, "00" + Zeros(160)}}},
        {"C1505 delete", "C1505", [&] { RequestC1505().Delete(out, "L-BIB", 42, false); }, "",
         {{2255, Digits(42, 9) + Blanks(20) + "N"}}},
        {"C1505 mark", "C1505", [&] { RequestC1505().Send(out, "L-BIB", 42, true); }, "",
         {{2284, "Y"}}},
        {"C1506", "C1506", [&] { RequestC1506().Send(out, "L-BIB", 42); }, "",
         {{2255, Digits(42, 9) + "00"}}},
        {"C9017 get", "C9017", [&] { RequestC9017().Get(out, 42, "L-BIB"); }, "",
         {{2255, Digits(42, 9) + Zeros(9) + Blanks(200)}}},
        {"C9017 update", "C9017",
         [&] { RequestC9017().Update(out, 42, "L-BIB", "C:/scan.pdf", "ABC.TMP", "Y", "Scan"); },
         "UPDATE",
         {{2273, Pad("C:/scan.pdf", 200) + Pad("ABC.TMP", 200) + Pad("Scan", 200)},
          {3917, "Y"}}},
        {"C9017 props", "C9017",
         [&] { RequestC9017().Props(out, 42, "L-BIB", "N", "Text"); }, "PROPS",
         {{2273, Blanks(400) + Pad("Text", 200)}, {3917, "N"}}},
        {"C9017 delete", "C9017", [&] { RequestC9017().Delete(out, 42, "L-BIB"); }, "DELETE",
         {{2255, Digits(42, 9)}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // Emptied for every row so that index 0 below is this row's request and a size of 1 proves
        // that the operation made exactly one call.
        SentRequests().clear();
        r.send();
        // A fatal assertion leaves the whole test, not just this pass, so the rows after a failing
        // one are not run. It also guards the index on the next line.
        ASSERT_EQ(SentRequests().size(), 1u);
        const std::string &sent = SentRequests()[0];
        // The header opens with the code in ten bytes, the action in ten and the library in five.
        // A row with an empty action expects ten blanks there.
        EXPECT_EQ(sent.substr(0, 20), Pad(r.code, 10) + Pad(r.action, 10));
        EXPECT_EQ(sent.substr(20, 5), "L-BIB");
        // substr stops at the end of the string, so a request that ends inside a field compares
        // unequal. One that ends before the offset makes it throw std::out_of_range, which also
        // fails the test.
        for (const At &f : r.fields)
            EXPECT_EQ(sent.substr(f.offset, f.bytes.size()), f.bytes) << "at " << f.offset;
    }
}

// C0151 asks the server once per library and name, keeps 500 values (the newest first),
// never keeps a failure and never matches a name longer than its field.
TEST_F(CatalogueCommonRequests, ParameterCache) {
    RequestC0151 &parameter = *RequestC0151::Instance();
    RequestResult out;
    auto reply = [](const std::string &name, const std::string &value, int status = 0) {
        return ReplyHeader("C0151", status) + Pad(name, 30) + Pad(value, 99);
    };
    // Cache hits are seen from outside by counting requests: 1 means that the server was asked, 0
    // that the value came from the cache. A reply must be queued before each call that is expected
    // to ask and succeed.
    auto ask = [&](const char *library, const std::string &name) {
        size_t before = SentRequests().size();
        parameter.GetParameter(out, library, name);
        return SentRequests().size() - before; // requests sent
    };

    RecordedReplies().push_back(reply("TAB100-ITEM", "Y"));
    EXPECT_EQ(ask("L-BIB", "TAB100-ITEM"), 1u);
    EXPECT_STREQ(parameter.Value(), "Y");
    EXPECT_EQ(ask("L-BIB", "TAB100-ITEM"), 0u); // from the cache
    EXPECT_EQ(out.error_code, 0);
    EXPECT_STREQ(parameter.Value(), "Y");
    RecordedReplies().push_back(reply("TAB100-ITEM", "N"));
    EXPECT_EQ(ask("L-HOL", "TAB100-ITEM"), 1u); // another library: another entry
    EXPECT_STREQ(parameter.Value(), "N");
    // Both libraries hold the same name, so a count of 2 shows that the library is part of the
    // key. It also relies on the cache being empty when the test starts.
    EXPECT_EQ(parameter.CacheCount(), 2);
    EXPECT_EQ(ask("L-BIB", "TAB100-ITEM"), 0u);
    EXPECT_STREQ(parameter.Value(), "Y");

    // A failure is not kept: the next call asks again.
    RecordedReplies().push_back(reply("MISSING", "", 12));
    EXPECT_EQ(ask("L-BIB", "MISSING"), 1u);
    EXPECT_EQ(out.error_code, 12);
    EXPECT_STREQ(parameter.Value(), "");
    EXPECT_EQ(ask("L-BIB", "MISSING"), 1u); // no reply left: -5, still not kept
    EXPECT_EQ(out.error_code, -5);
    EXPECT_EQ(parameter.CacheCount(), 2);

    // A name of 31 characters goes out cut to 30 and never matches its cut entry.
    std::string longName(31, 'P');
    // The server answers with the cut name, and the value is kept under that. Asking for the 31
    // characters again therefore misses and needs a second queued reply, while asking for the 30
    // characters hits.
    RecordedReplies().push_back(reply(longName.substr(0, 30), "V"));
    EXPECT_EQ(ask("L-BIB", longName), 1u);
    EXPECT_EQ(SentRequests().back().substr(2255, 30), longName.substr(0, 30));
    RecordedReplies().push_back(reply(longName.substr(0, 30), "V"));
    EXPECT_EQ(ask("L-BIB", longName), 1u);
    EXPECT_EQ(ask("L-BIB", longName.substr(0, 30)), 0u); // the cut name is what was kept

    // 500 distinct values, then the 501st drops the oldest.
    parameter.ClearCache();
    // The bound is inclusive: i runs from 0 to 500 and makes 501 names, P0 to P500, one more than
    // the cache holds. Storing P500 pushes out P0, so the count stays at 500 and P1 is the oldest
    // left.
    for (int i = 0; i <= RequestC0151::kCacheSize; ++i) {
        std::string name = "P" + std::to_string(i);
        RecordedReplies().push_back(reply(name, "V" + std::to_string(i)));
        ASSERT_EQ(ask("L-BIB", name), 1u) << name;
    }
    EXPECT_EQ(parameter.CacheCount(), RequestC0151::kCacheSize);
    EXPECT_EQ(ask("L-BIB", "P1"), 0u); // the second oldest stays
    EXPECT_EQ(ask("L-BIB", "P500"), 0u);
    RecordedReplies().push_back(reply("P0", "V0"));
    EXPECT_EQ(ask("L-BIB", "P0"), 1u); // the oldest was dropped
    EXPECT_STREQ(parameter.Value(), "V0");
}

TEST_F(CatalogueCommonRequests, OnlyTheTemporaryFileNameTestsOffline) {
    RequestResult out;
    struct Setting {
        // The two refused values begin with a capital Y. The lower-case "y" is there to show that
        // case matters, and "Yes" that the value need not be exactly "Y".
        const char *value; // null: unset
        bool refused;
    } settings[] = {{"Y", true}, {"Yes", true}, {"y", false}, {"N", false}, {nullptr, false}};
    for (const Setting &s : settings) {
        SCOPED_TRACE(s.value ? s.value : "unset");
        if (s.value != nullptr)
            setenv("OffLine", s.value, 1);
        else
            unsetenv("OffLine");
        size_t before = SentRequests().size();
        // A refused call returns -96 and sends nothing. Otherwise the request goes out and, with
        // no reply queued, the result is -5, so the two codes tell which path was taken.
        RequestC0173::Instance()->Send(out, "L-BIB", "x");
        EXPECT_EQ(SentRequests().size(), before + (s.refused ? 0 : 1));
        EXPECT_EQ(out.error_code, s.refused ? -96 : -5);
        // The other classes always call.
        before = SentRequests().size();
        // The same name can be asked for in all five passes and still reach the server each time,
        // because every one of these calls fails and a failure is not cached. The four calls here
        // account for the 4 in the check below.
        RequestC0151::Instance()->GetParameter(out, "L-BIB", "X");
        RequestC0174::Instance()->LookupByDocNumber(out, "L-BIB", 1);
        RequestC1505::Instance()->Delete(out, "L-BIB", 1, true);
        RequestC9017::Instance()->Get(out, 1, "L-BIB");
        EXPECT_EQ(SentRequests().size(), before + 4);
    }
}

TEST_F(CatalogueCommonRequests, LookupAndFileNameReplies) {
    RequestResult out;
    RequestC0174 &lookup = *RequestC0174::Instance();
    // The body repeats the request layout (record number, item sequence, 30 bytes of barcode, 80
    // of call number) and adds the 200-byte title text after it. The text is expected back without
    // its padding.
    RecordedReplies().push_back(ReplyHeader("C0174", 0, "BY-BARCODE") + Digits(42, 9) +
                                Digits(3, 6) + Pad("B1", 30) + Blanks(80) +
                                Pad("Title / item 3", 200) + Blanks(5) + Zeros(15));
    lookup.LookupByBarcode(out, "L-BIB", "B1");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(lookup.RecordNumber(), 42);
    EXPECT_EQ(lookup.ItemSequence(), 3);
    EXPECT_STREQ(lookup.BarText(), "Title / item 3");
    // A refusal keeps the values of the last success.
    RecordedReplies().push_back(ReplyHeader("C0174", 13) + Zeros(15));
    lookup.LookupByBarcode(out, "L-BIB", "B2");
    EXPECT_EQ(out.error_code, 13);
    EXPECT_STREQ(out.error_text, "Refused");
    EXPECT_EQ(lookup.RecordNumber(), 42);
    EXPECT_STREQ(lookup.BarText(), "Title / item 3");

    RequestC0173 &file = *RequestC0173::Instance();
    // The path sits after 100 bytes of blanks, the same place where the request carries its file
    // name. FileName() gives it whole, and BaseName() only what follows the last slash.
    RecordedReplies().push_back(ReplyHeader("C0173") + Blanks(100) +
                                Pad("../run/tmp/ABCDEFGHIJKL.TMP", 255));
    file.Send(out, "L-BIB", "");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STREQ(file.FileName(), "../run/tmp/ABCDEFGHIJKL.TMP");
    EXPECT_EQ(file.BaseName(), "ABCDEFGHIJKL.TMP");

    RequestC0103 &holdings = *RequestC0103::Instance();
    // The holdings number 77 comes back in the last nine digits, the field that the request sends
    // as zeros. The record number 42 ahead of it must not be taken instead.
    RecordedReplies().push_back(ReplyHeader("C0103") + "L-BIB" + Digits(42, 9) + Blanks(50) +
                                Digits(77, 9));
    holdings.Send(out, "L-HOL", 42, "L-BIB", "");
    EXPECT_EQ(holdings.HoldingsRecordNumber(), 77);

    RequestC0170 &tree = *RequestC0170::Instance();
    // The texts are 50-byte fields in a row. Checking the first and the sixth, with a blank one
    // just before the latter, would show a field of wrong width or a missing one between them.
    RecordedReplies().push_back(ReplyHeader("C0170") + Digits(42, 9) + Digits(3, 6) +
                                Blanks(5) + Zeros(15) + Pad("Items", 50) + Pad("Bib", 50) +
                                Pad("Root", 50) + Pad("History", 50) + Blanks(50) +
                                Pad("Summary", 50) + Blanks(100));
    tree.Send(out, "L-BIB", 42, 3);
    EXPECT_STREQ(tree.Record().Msg().item_list_root, "Items");
    EXPECT_STREQ(tree.Record().Msg().item_summary, "Summary");
    tree.Send(out, "L-BIB", 42, 3); // failed: no text of the last reply stays
    EXPECT_STREQ(tree.Record().Msg().item_list_root, "");
}

// The line lists of C0141, C0154 and C1504: the count read, the walk bounded by the field and
// by a length below 4, and the lines before a broken entry kept.
TEST_F(CatalogueCommonRequests, LineListsAtTheirBounds) {
    RequestResult out;
    RequestC0141 &display = *RequestC0141::Instance();
    // The four-digit count is given apart from the lines, so a test can announce more entries than
    // it supplies.
    auto tree = [](int count, const std::string &lines) {
        return ReplyHeader("C0141") + Digits(42, 9) + Digits(count, 4) + lines;
    };
    RecordedReplies().push_back(tree(0, ""));
    display.Send(out, "L-BIB", 42, "001");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(display.LineCount(), 0);
    RecordedReplies().push_back(tree(3, Entry("one") + Entry("two") + Entry("three")));
    display.Send(out, "L-BIB", 42, "001");
    ASSERT_EQ(display.LineCount(), 3);
    EXPECT_STREQ(display.Line(0), "one");
    EXPECT_STREQ(display.Line(2), "three");
    // Cut short in the middle of a list, then a length below 4.
    RecordedReplies().push_back(tree(5, Entry("one") + "0002xx" + Entry("lost")));
    display.Send(out, "L-BIB", 42, "001");
    EXPECT_EQ(out.error_code, 0);
    ASSERT_EQ(display.LineCount(), 1);
    EXPECT_STREQ(display.Line(0), "one");

    // C0154: the header first, then the lines; 91 and 92 still deliver them, other statuses
    // none.
    RequestC0154 &list = *RequestC0154::Instance();
    // More numbers than the request takes: of the 1500 given, SetParams keeps the first 1000.
    // Their values are 1 to 1500, so each slot shows which number landed in it.
    std::vector<int32_t> numbers(1500);
    for (size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = static_cast<int32_t>(i + 1);
    list.SetParams("L-BIB", numbers.data(), static_cast<int32_t>(numbers.size()));
    EXPECT_EQ(list.NumberCount(), 1000);
    // The first entry is the header line and is not part of the count: three entries with a count
    // of 2 give first_line "head" and the lines "a" and "b".
    auto page = [](int status, int count, const std::string &lines) {
        return ReplyHeader("C0154", status) + Zeros(36000) + "001000" + "000002" + "000001" +
               Digits(count, 4) + "001000" + lines;
    };
    for (int status : {0, 91, 92}) {
        SCOPED_TRACE(status);
        RecordedReplies().push_back(page(status, 2, Entry("head") + Entry("a") + Entry("b")));
        list.ClearParams(out, 1, 2);
        EXPECT_EQ(out.error_code, status);
        // The pointer is null when no lines were delivered, as the refused call further down
        // shows, so it is tested before the text is read. The line count is asserted before
        // lines[1] for the same reason.
        ASSERT_NE(list.first_line, nullptr);
        EXPECT_STREQ(list.first_line, "head");
        ASSERT_EQ(list.line_count, 2);
        EXPECT_STREQ(list.lines[1], "b");
        EXPECT_EQ(list.second_count, 1000);
        EXPECT_EQ(list.current_line, 2);
    }
    EXPECT_EQ(SentRequests().back().substr(38255, 6), "001000");
    // Slot 999, counted from 0, begins at 2255 + 8991 = 11246 and holds the number 1000. The slot
    // after it must be zeros, which shows that 1001 was not sent.
    EXPECT_EQ(SentRequests().back().substr(2255 + 999 * 9, 18), Digits(1000, 9) + Zeros(9));
    // The body carries the same lines as before, so the empty result comes from status 12 alone.
    // It also shows that the lines of the previous page are dropped, not left in place.
    RecordedReplies().push_back(page(12, 2, Entry("head") + Entry("a") + Entry("b")));
    list.ClearParams(out, 1, 2);
    EXPECT_EQ(out.error_code, 12);
    EXPECT_EQ(list.line_count, 0);
    EXPECT_EQ(list.first_line, nullptr);

    // C1504: the lines of a success only.
    RequestC1504 &messages = *RequestC1504::Instance();
    auto lines = [](int status, int count, const std::string &text) {
        return ReplyHeader("C1504", status) + Zeros(162) + Blanks(2000) + Digits(count, 4) + text;
    };
    RecordedReplies().push_back(lines(0, 0, ""));
    messages.Send(out, "L-BIB", nullptr, 0, "");
    EXPECT_EQ(messages.LineCount(), 0);
    // The count says three and only two entries follow. The result is the number of lines actually
    // found, not the number announced.
    RecordedReplies().push_back(lines(0, 3, Entry("x") + Entry("y")));
    messages.Send(out, "L-BIB", nullptr, 0, "");
    ASSERT_EQ(messages.LineCount(), 2); // the field holds two
    EXPECT_STREQ(messages.Line(1), "y");
}

TEST_F(CatalogueCommonRequests, CheckMessagesAndAffectedRecords) {
    RequestResult out;
    // C1503 reads the check messages where Server writes them, also from a refusal.
    RequestC1503 &link = *RequestC1503::Instance();
    // The two linked records take 110 bytes each, and the check messages follow: a two-digit
    // count, 40 four-digit slots (two used, 152 zeros) and 2000 bytes of text. Texts() hands that
    // block back unsplit, with its length digits, and only the padding removed.
    RecordedReplies().push_back(ReplyHeader("C1503", 20) + "L-BIB" + Digits(42, 9) +
                                Blanks(86) + Pad("SUB", 10) + "L-BIB" + Digits(7, 9) +
                                Blanks(86) + Pad("SUPER", 10) + "02" "0101" "0102" +
                                Zeros(152) + Pad("005ab006cde", 2000));
    link.Send(out, "L-BIB", "SUPER", "L-BIB000000007", "SUB", "L-BIB000000042");
    EXPECT_EQ(out.error_code, 20);
    ASSERT_EQ(link.NumberCount(), 2);
    EXPECT_EQ(link.Numbers()[1], 102);
    EXPECT_STREQ(link.Texts(), "005ab006cde");

    // C1505: a count above 40 keeps 40; the affected records in order.
    RequestC1505 &deletion = *RequestC1505::Instance();
    // The count says 45 but there is room for 40 codes, numbered 100 to 139. NumberCount() is held
    // to 40, so the last valid index is 39 with code 139, while CheckField() still returns the
    // bytes as received, beginning "45" and "0100".
    std::string codes = "45";
    for (int i = 0; i < 40; ++i)
        codes += Digits(100 + i, 4);
    // Each affected record takes 14 bytes, nine digits of number and five of library, and the
    // "002" in front of them is their count. Checking the second one proves the step from one
    // record to the next.
    std::string affected = Digits(42, 9) + "L-BIB" + Digits(43, 9) + "L-HOL";
    RecordedReplies().push_back(ReplyHeader("C1505", 12) + Digits(42, 9) + Pad("BIB", 20) +
                                "N" + codes + Pad("texts", 2000) + Pad("0001", 720) + "002" +
                                affected);
    deletion.Delete(out, "L-BIB", 42, false);
    EXPECT_EQ(out.error_code, 12);
    EXPECT_EQ(deletion.NumberCount(), 40);
    EXPECT_EQ(deletion.Numbers()[39], 139);
    EXPECT_STREQ(deletion.Texts(), "texts");
    EXPECT_STREQ(deletion.Positions(), "0001");
    EXPECT_STREQ(deletion.BibBase(), "BIB");
    ASSERT_EQ(deletion.AffectedCount(), 2);
    EXPECT_EQ(deletion.AffectedRecord(1).record_number, 43);
    EXPECT_STREQ(deletion.AffectedRecord(1).library, "L-HOL");
    EXPECT_EQ(deletion.CheckField().substr(0, 6), "450100");

    // C1506: the rows into the record's group, counted only after a success.
    RequestC1506 &tree = *RequestC1506::Instance();
    // The explicit std::string is needed because two string literals cannot be joined with +. The
    // row starts with a one-digit level and ends with the display text, a flag, the two-digit icon
    // number and the expand flag.
    std::string row = "1" + std::string("L-BIB") + Digits(7, 9) + Blanks(36) + Pad("SUPER", 10) +
                      Pad("Parent title", 50) + "N" + "03" + "Y";
    RecordedReplies().push_back(ReplyHeader("C1506") + Digits(42, 9) + "00" + "0001" + row);
    tree.Send(out, "L-BIB", 42);
    ASSERT_EQ(tree.LineCount(), 1);
    // This refers to a row inside the record, so all checks on it are made before the next Send,
    // which works on the same record.
    const auto &line = tree.Record().Msg().lines[0];
    EXPECT_EQ(line.rep_level, 1);
    EXPECT_EQ(std::string(line.node_key).substr(0, 14), "L-BIB000000007");
    EXPECT_STREQ(line.rep_display, "Parent title");
    EXPECT_EQ(line.rep_icon_ind, 3);
    EXPECT_STREQ(line.rep_expand, "Y");
    // The refused reply also announces one row, yet LineCount() must be 0: the count is not taken
    // over, and the 1 of the previous success does not remain.
    RecordedReplies().push_back(ReplyHeader("C1506", 12) + Digits(42, 9) + "00" + "0001");
    tree.Send(out, "L-BIB", 42);
    EXPECT_EQ(tree.LineCount(), 0);
}

} // namespace
