// The trigger, invoice-line and barcode requests against the layouts: their sizes, the request
// bytes of every operation, the trigger fields kept for New and Replace and blanked for Get and
// Delete, the pieces of invoice lines and where the next one starts, and the numbers of an
// unknown barcode left as they were.
#include "client/shared/item_view_requests.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "client/shared/item_requests.h"
#include "client/shared/tests/shared_support.h"

namespace {

class ItemViewRequests : public RecordedRequestTest {};

TEST_F(ItemViewRequests, SizesOfTheClientLayouts) {
    EXPECT_EQ(RequestC0137Record().Size(), 52293);
    EXPECT_EQ(RequestC0133Record().Size(), 52289);
    EXPECT_EQ(RequestC0122Record().Size(), 52347);
    EXPECT_EQ(RequestC0146Record().Size(), 52307);
    EXPECT_EQ(RequestC0148Record().Size(), 52307);
    EXPECT_EQ(RequestC0139Record().Size(), 52300);
    EXPECT_EQ(RequestC0134Record().Size(), 2503);
    EXPECT_EQ(RequestC0149Record().Size(), 52270);
    EXPECT_EQ(RequestC0159Record().Size(), 52308);
    EXPECT_EQ(RequestC0105Record().Size(), 2305);
}

TEST_F(ItemViewRequests, TriggerListsPageAndTakeOnlyTheLinesPresent) {
    RequestC0137 &due = *RequestC0137::Instance();
    due.SetParams("L-BIB", 7, 14, "ACQ");
    RequestResult out;
    due.ClearParams(out, 41, 40);
    EXPECT_EQ(SentRequests().back().substr(0, 5), "C0137");
    EXPECT_EQ(Body().substr(0, 38), Num(7, 3) + Num(14, 3) + Pad("ACQ", 10) + Num(0, 6) +
                                        Num(41, 6) + Num(40, 4) + Num(0, 6));
    std::string head = Header();
    auto reply = [&](int noLines, int present) {
        std::string data = Entry("caption");
        for (int i = 1; i <= present; ++i)
            data += Entry("line " + std::to_string(i));
        return head + Num(7, 3) + Num(14, 3) + Pad("ACQ", 10) + Num(1, 6) + Num(41, 6) +
               Num(noLines, 4) + Num(45, 6) + data;
    };
    // no_lines counts the caption; a count past the entries stops at the data's end.
    struct Row {
        const char *name;
        int noLines, present, lines;
    } rows[] = {{"caption and four", 5, 4, 4}, {"count past the data", 9, 2, 2}, {"caption alone", 1, 0, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        RecordedReplies().push_back(reply(r.noLines, r.present));
        due.ClearParams(out, 41, 40);
        ASSERT_EQ(out.error_code, 0);
        EXPECT_STREQ(due.Caption(), "caption");
        EXPECT_EQ(due.line_count, r.lines);
        EXPECT_EQ(due.lines[r.lines], nullptr);
        if (r.lines > 0) {
            EXPECT_STREQ(due.lines[r.lines - 1], ("line " + std::to_string(r.lines)).c_str());
        }
        EXPECT_EQ(due.Total(), 45);
        EXPECT_EQ(due.LineNumber(), 1);
    }

    RequestC0133 &memos = *RequestC0133::Instance();
    memos.SetParams("L-BIB", 4711, 0);
    memos.ClearParams(out, 0, 0);
    EXPECT_EQ(Body().substr(0, 34), Num(4711, 9) + Num(0, 3) + Num(0, 6) + Num(0, 6) + Num(0, 4) +
                                        Num(0, 6));
    // Its no_lines counts the lines after the caption.
    RecordedReplies().push_back(Header() + Num(4711, 9) + Num(0, 3) + Num(1, 6) + Num(1, 6) +
                                Num(2, 4) + Num(2, 6) + Entry("caption") + Entry("one") +
                                Entry("two"));
    memos.ClearParams(out, 0, 0);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(memos.line_count, 2);
    EXPECT_STREQ(memos.lines[1], "two");
    EXPECT_EQ(memos.Total(), 2);
}

// A reply header of code with Server's message number in error_code, packed as Server's are.
template <class Record>
std::string HeaderWithCode(int32_t code) {
    Record r;
    r.Header().error_code = code;
    r.Pack();
    return std::string(r.Wire(), IFC_HDR_LEN);
}

TEST_F(ItemViewRequests, ItemListsTakeTheirLinesAlsoWithMessages91And92) {
    RequestResult out;
    RequestC0146 &history = *RequestC0146::Instance();
    history.SetParams("L-BIB", 4711, 3);
    history.ClearParams(out, 41, 40);
    EXPECT_EQ(SentRequests().back().substr(0, 5), "C0146");
    EXPECT_EQ(Body().substr(0, 52), Num(4711, 9) + Num(3, 6) + Pad("", 15) + Num(0, 6) +
                                        Num(41, 6) + Num(40, 4) + Num(0, 6));
    RequestC0148 &holds = *RequestC0148::Instance();
    holds.SetParams("L-BIB", 4711, 3);
    holds.ClearParams(out, 0, 0);
    EXPECT_EQ(SentRequests().back().substr(0, 5), "C0148");
    EXPECT_EQ(Body().substr(0, 52), Num(4711, 9) + Num(3, 6) + Pad("", 15) + Num(0, 6) +
                                        Num(0, 6) + Num(0, 4) + Num(0, 6));
    RequestC0139 &one = *RequestC0139::Instance();
    one.SetParams("L-BIB", 4711, 3);
    one.ClearParams(out, 1, 1);
    EXPECT_EQ(SentRequests().back().substr(0, 5), "C0139");
    EXPECT_EQ(Body().substr(0, 45), Num(4711, 9) + Num(3, 6) + Num(0, 6) + Num(0, 6) + Num(1, 6) +
                                        Num(1, 6) + Num(0, 6));

    // The items in their three modes: the action and the fields of the other modes cleared.
    RequestC0122 &items = *RequestC0122::Instance();
    struct Mode {
        const char *action;
        std::function<void()> set;
        std::string fields;
    } modes[] = {
        {"", [&] { items.SetParams("L-BIB", "3", 4711, 43); },
         Num(4711, 9) + Num(43, 6) + Pad("", 30) + Num(0, 5) + Pad("3", 20)},
        {"SUBSC", [&] { items.SetSubscriptionParams("L-BIB", "", 4711, 43, 2); },
         Num(4711, 9) + Num(43, 6) + Pad("", 30) + Num(2, 5) + Pad("", 20)},
        {"ORDER", [&] { items.SetOrderParams("L-BIB", "", 4711, 43, "O-1"); },
         Num(4711, 9) + Num(43, 6) + Pad("O-1", 30) + Num(0, 5) + Pad("", 20)},
        {"", [&] { items.SetParams("L-BIB", "", 4711, 43); },
         Num(4711, 9) + Num(43, 6) + Pad("", 30) + Num(0, 5) + Pad("", 20)},
    };
    for (const Mode &m : modes) {
        SCOPED_TRACE(m.action);
        m.set();
        items.ClearParams(out, 0, 0);
        EXPECT_EQ(SentRequests().back().substr(0, 5), "C0122");
        EXPECT_EQ(Action(), Pad(m.action, 10));
        EXPECT_EQ(Body().substr(0, 92), m.fields + Num(0, 6) + Num(0, 6) + Num(0, 4) + Num(0, 6));
    }

    std::string lines = Entry("caption") + Entry("one") + Entry("two") + Entry("three");
    for (int32_t code : {0, 91, 92}) {
        SCOPED_TRACE(code);
        RecordedReplies().push_back(HeaderWithCode<RequestC0146Record>(code) + Num(4711, 9) +
                                    Num(3, 6) + Pad("", 15) + Num(1, 6) + Num(1, 6) + Num(3, 4) +
                                    Num(45, 6) + lines);
        history.ClearParams(out, 1, 40);
        EXPECT_EQ(out.error_code, code);
        EXPECT_EQ(history.line_count, 3);
        EXPECT_STREQ(history.lines[2], "three");
        EXPECT_EQ(history.Total(), 45);
    }
    RecordedReplies().push_back(HeaderWithCode<RequestC0139Record>(92) + Num(4711, 9) + Num(3, 6) +
                                Num(0, 6) + Num(1, 6) + Num(1, 6) + Num(1, 6) + Num(1, 6) +
                                Entry("caption") + Entry("item"));
    one.ClearParams(out, 1, 1);
    EXPECT_EQ(out.error_code, 92);
    EXPECT_EQ(one.line_count, 1);
    EXPECT_STREQ(one.lines[0], "item");
    // The trigger list takes none with 92.
    RequestC0133 &memos = *RequestC0133::Instance();
    memos.SetParams("L-BIB", 4711, 0);
    RecordedReplies().push_back(HeaderWithCode<RequestC0133Record>(92) + Num(4711, 9) + Num(0, 3) +
                                Num(1, 6) + Num(1, 6) + Num(3, 4) + Num(3, 6) + lines);
    memos.ClearParams(out, 1, 40);
    EXPECT_EQ(out.error_code, 92);
    EXPECT_EQ(memos.line_count, 40); // the requested count, its pointers empty
    EXPECT_EQ(memos.lines[0], nullptr);
}

TEST_F(ItemViewRequests, TriggerOperations) {
    RequestC0134 &trigger = *RequestC0134::Instance();
    RequestResult out;
    std::string fields = Pad("20260101", 8) + Pad("20260315", 8) + Pad("CLERK", 10) +
                         Pad("ACQ", 10) + Pad("Check the order", 200);
    std::string blank = std::string(236, ' ');
    trigger.Get(out, "L-BIB", 4711, 2);
    EXPECT_EQ(SentRequests().back().substr(0, 5), "C0134");
    EXPECT_EQ(Action(), Pad("GET", 10));
    EXPECT_EQ(Body(), Num(4711, 9) + Num(2, 3) + blank);
    // The Get's answer, then New and Replace send it with the pane's changes.
    std::string reply = SentRequests().back();
    reply.replace(IFC_HDR_LEN + 12, 236, fields);
    RecordedReplies().push_back(reply);
    trigger.Get(out, "L-BIB", 4711, 2);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STREQ(trigger.Trigger().txt, "Check the order");
    trigger.New(out, "L-BIB", 4711);
    EXPECT_EQ(Action(), Pad("NEW", 10));
    EXPECT_EQ(Body(), Num(4711, 9) + Num(0, 3) + fields);
    std::snprintf(trigger.Trigger().dep, sizeof trigger.Trigger().dep, "%s", "CAT");
    trigger.Replace(out, "L-BIB", 4711, 3);
    EXPECT_EQ(Action(), Pad("REPLACE", 10));
    EXPECT_EQ(Body().substr(0, 12 + 26), Num(4711, 9) + Num(3, 3) + fields.substr(0, 26));
    EXPECT_EQ(Body().substr(38, 10), Pad("CAT", 10));
    trigger.Delete(out, "L-BIB", 4711, 3);
    EXPECT_EQ(Action(), Pad("DELETE", 10));
    EXPECT_EQ(Body(), Num(4711, 9) + Num(3, 3) + blank);
    size_t sent = SentRequests().size();
    trigger.Send(out, "L-BIB", 4711, 3, 5);
    EXPECT_EQ(out.error_code, kItemRequestRefused);
    EXPECT_EQ(SentRequests().size(), sent);
}

TEST_F(ItemViewRequests, InvoiceLinesInPieces) {
    RequestC0159 &lines = *RequestC0159::Instance();
    RequestResult out;
    lines.Send(out, "L-BIB", 4711, 1, "O-1", 1);
    EXPECT_EQ(Body().substr(0, 48 + 5), Num(4711, 9) + Num(1, 5) + Pad("O-1", 30) + Num(1, 4) +
                                            " " + Num(0, 4));
    std::string head = Header();
    auto piece = [&](int count, int present, const char *flag) {
        std::string data = Entry("caption");
        for (int i = 1; i < present; ++i)
            data += Entry("line " + std::to_string(i));
        return head + Num(4711, 9) + Num(1, 5) + Pad("O-1", 30) + Num(1, 4) + flag +
               Num(count, 4) + data;
    };
    struct Row {
        const char *name;
        int start, count, present;
        const char *flag;
        int entries, next;
        bool more;
    } rows[] = {
        {"the first 40 lines", 1, 41, 41, "Y", 41, 41, true},
        {"the last five", 41, 5, 5, " ", 5, 45, false},
        {"again from the start, the count past the data", 1, 9, 3, " ", 3, 3, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        RecordedReplies().push_back(piece(r.count, r.present, r.flag));
        lines.Send(out, "L-BIB", 4711, 1, "O-1", r.start);
        ASSERT_EQ(out.error_code, 0);
        EXPECT_EQ(Body().substr(44, 4), Num(r.start, 4));
        EXPECT_EQ(lines.entry_count, r.entries);
        ASSERT_EQ(lines.entries.size(), static_cast<size_t>(r.entries));
        EXPECT_STREQ(lines.entries[0], "caption");
        EXPECT_EQ(lines.next_start, r.next);
        EXPECT_EQ(lines.more, r.more);
    }
    // A failed call keeps what the last one took.
    lines.Send(out, "L-BIB", 4711, 1, "O-1", 3);
    EXPECT_EQ(out.error_code, -5);
    EXPECT_EQ(lines.next_start, 3);
}

TEST_F(ItemViewRequests, CirculationInformationOfAnItem) {
    RequestC0149 &info = *RequestC0149::Instance();
    RequestResult out;
    info.Send(out, "L-ITM", 26, 3);
    EXPECT_EQ(SentRequests().back().substr(0, 5), "C0149");
    EXPECT_EQ(Action(), Pad("", 10));
    EXPECT_EQ(Body().substr(0, 16), Num(26, 9) + Num(3, 6) + " ");
    std::string head = Header();
    RecordedReplies().push_back(head + Num(26, 9) + Num(3, 6) + Pad("<mexinfo/><vbuinfo/>", 50000));
    info.Send(out, "L-ITM", 26, 3);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(info.info, "<mexinfo/><vbuinfo/>");
    // A text of the whole 50,000 arrives whole; a failed call keeps the last text.
    std::string whole(50000, 'x');
    RecordedReplies().push_back(head + Num(26, 9) + Num(3, 6) + whole);
    info.Send(out, "L-ITM", 26, 3);
    EXPECT_EQ(info.info, whole);
    info.Send(out, "L-ITM", 26, 3);
    EXPECT_EQ(out.error_code, -5);
    EXPECT_EQ(info.info, whole);
}

TEST_F(ItemViewRequests, ItemByBarcode) {
    RequestC0105 &find = *RequestC0105::Instance();
    RequestResult out;
    find.Send(out, "L-ITM", "30001000000002");
    EXPECT_EQ(Body(), Pad("30001000000002", 30) + Num(0, 20));
    RecordedReplies().push_back(Header() + Pad("30001000000002", 30) + Num(1, 9) + Num(2, 6) +
                                Num(0, 5));
    find.Send(out, "L-ITM", "30001000000002");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(find.doc_number, 1);
    EXPECT_EQ(find.item_sequence, 2);
    // A failed call leaves the numbers as they were.
    find.Send(out, "L-ITM", "NO-SUCH");
    EXPECT_EQ(out.error_code, -5);
    EXPECT_EQ(find.doc_number, 1);
    EXPECT_EQ(find.item_sequence, 2);
}

} // namespace
