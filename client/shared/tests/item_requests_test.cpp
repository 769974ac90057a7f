// The item request records against the layouts: their sizes, the request bytes of every
// operation after the header built field by field and Server's reading of them, and the
// replies taken from recorded answers (a page with a soft status, Server's two change counts,
// holdings lines counted past their data).
#include "client/shared/item_requests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/shared/tests/shared_support.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"

namespace {

// A reply made from the last request: the status, and the error text at 55.
std::string Reply(int status, const std::string &errorText = "") {
    std::string r = SentRequests().back();
    r.replace(48, 2, Num(status, 2));
    r.replace(55, 200, Pad(errorText, 200));
    return r;
}

class ItemRequests : public RecordedRequestTest {
protected:
    void SetUp() override {
        RecordedRequestTest::SetUp();
        selection.number = 3;
        selection.printers = {"LABELS", "", "", "", "", "", "", "", "", "LAST"};
    }
    std::string Printers() const { return Pad("LABELS", 90) + Pad("LAST", 10); }
    PrintSelection selection;
};

TEST_F(ItemRequests, SizesOfTheClientLayouts) {
    EXPECT_EQ(RequestC0901Record().Size(), 52413);
    EXPECT_EQ(RequestC0902Record().Size(), 3143);
    EXPECT_EQ(RequestC0903Record().Size(), 2472);
    EXPECT_EQ(RequestC0905Record().Size(), 4667);
    EXPECT_EQ(RequestC0910Record().Size(), 2298);
    EXPECT_EQ(RequestC0911Record().Size(), 2279);
    EXPECT_EQ(RequestC0912Record().Size(), 52297);
    EXPECT_EQ(RequestC0913Record().Size(), 2270);
}

TEST_F(ItemRequests, ItemLinePageRequestAndItsReplyWithSoftStatuses) {
    RequestC0901 &lines = *RequestC0901::Instance();
    lines.SetParams("L-BIB", "BIND", "ITEM-BIND", 26, 7);
    RequestResult out;
    lines.ClearParams(out, 41, 40);
    EXPECT_EQ(Action(), Pad("BIND", 10));
    EXPECT_EQ(Body().substr(0, 184), Num(26, 9) + Num(7, 6) + Pad("ITEM-BIND", 20) +
                                          std::string(101, ' ') + Num(0, 6) + Num(41, 6) +
                                          Num(40, 4) + Num(0, 6) + std::string(26, ' '));
    auto m = Read<C0901Message>([](int32_t &n, char *&p, C0901Message *x) { return IFC_GetC0901(n, p, x); });
    EXPECT_EQ(m.doc_number, 26);
    EXPECT_STREQ(m.sort_key, "ITEM-BIND");
    EXPECT_EQ(m.start, 41);
    EXPECT_EQ(m.no_lines, 40);
    EXPECT_EQ(out.error_code, -5);
    EXPECT_EQ(lines.line_count, 40); // the base step's count, its pointers cleared
    EXPECT_EQ(lines.lines[0], nullptr);

    // Statuses 91 and 92 deliver their lines as 0 does; another status none.
    std::string data = Entry("caption") + Entry("000001 0001 one") + Entry("000002 0002 two") +
                       Entry("000003 0003 three");
    for (int status : {0, 91, 92, 5}) {
        SCOPED_TRACE(status);
        lines.ClearParams(out, 1, 3);
        std::string r = Reply(status);
        r.replace(IFC_HDR_LEN + 136, 22 + data.size(),
                  Num(2, 6) + Num(1, 6) + Num(3, 4) + Num(55, 6) + data);
        RecordedReplies().push_back(r);
        lines.ClearParams(out, 1, 3);
        EXPECT_EQ(out.error_code, status);
        if (status == 5) {
            EXPECT_EQ(lines.lines[0], nullptr);
            continue;
        }
        ASSERT_EQ(lines.line_count, 3);
        EXPECT_STREQ(lines.Caption(), "caption");
        EXPECT_STREQ(lines.lines[2], "000003 0003 three");
        EXPECT_EQ(lines.Total(), 55);
        EXPECT_EQ(lines.LineNumber(), 2);
    }
    // A count beyond the page's room and beyond the entries present: cut to what is there.
    lines.ClearParams(out, 1, 3);
    std::string r = Reply(0);
    r.replace(IFC_HDR_LEN + 136, 22 + data.size(), Num(1, 6) + Num(1, 6) + Num(9999, 4) + Num(4, 6) + data);
    r.resize(IFC_HDR_LEN + 158 + data.size());
    RecordedReplies().push_back(r);
    lines.ClearParams(out, 1, 50);
    EXPECT_EQ(lines.line_count, 3);
}

TEST_F(ItemRequests, ItemFieldsGetAndChangeWithServersCounts) {
    RequestC0902 &fields = *RequestC0902::Instance();
    RequestResult out;
    fields.Get(out, "L-BIB", 12, 3);
    EXPECT_EQ(Action(), Pad("GET", 10));
    const std::string blankTable = Num(0, 9) + Num(0, 5) + std::string(5 + 5 + 2 + 2 + 20 + 20 + 1 + 80 + 5, ' ') +
                                   Num(0, 9) + Num(0, 5) + std::string(5 + 5 + 2 + 2 + 1 + 80 + 1 + 5, ' ');
    EXPECT_EQ(Body().substr(0, 288), Num(12, 9) + Num(3, 6) + blankTable + " " + Num(0, 3));

    // CHANGE: both blocks as the caller filled them, item sequence 0, the count and the list.
    C0902Message &m = fields.Fields();
    m.bib_s = 3;
    std::snprintf(m.a95, sizeof m.a95, "01");
    std::snprintf(m.new_f105, sizeof m.new_f105, "STACK");
    m.new_a63 = 4;
    std::snprintf(m.reserved_flag, sizeof m.reserved_flag, "N");
    const int32_t seqs[] = {1, 2, 3};
    fields.Change(out, "L-BIB", 12, seqs, 3);
    EXPECT_EQ(Action(), Pad("CHANGE", 10));
    std::string golden = Num(12, 9) + Num(0, 6) + Num(0, 9) + Num(0, 5) + Pad("", 5) + Pad("", 5) + "01" +
                         Pad("", 2) + Pad("", 20) + Pad("", 20) + " " + Pad("", 80) + Pad("", 5) +
                         Num(0, 9) + Num(4, 5) + Pad("STACK", 5) + Pad("", 5) + Pad("", 2) + Pad("", 2) +
                         " " + Pad("", 80) + " " + Pad("", 5) + "N" + Num(3, 3) + Num(1, 6) + Num(2, 6) +
                         Num(3, 6);
    EXPECT_EQ(Body().substr(0, golden.size() + 6), golden + std::string(6, ' '));
    EXPECT_EQ(SentRequests().back().size(), 3143u);
    auto srv = Read<C0902Message>([](int32_t &n, char *&p, C0902Message *x) { return IFC_GetC0902(n, p, x); });
    EXPECT_EQ(srv.bib_link, 12);
    EXPECT_EQ(srv.no_items, 3);
    ASSERT_EQ(srv.item_sequences.count, 3u);
    EXPECT_EQ(srv.item_sequences.ids[2], 3);
    EXPECT_STREQ(srv.new_f105, "STACK");
    LST_Free(&srv.item_sequences);

    // Server's two counts in the error text; an empty text (an older Server) gives 0 and 0.
    struct Case {
        const char *text;
        int matched, changed;
    } cases[] = {{"0000300002", 3, 2}, {"", 0, 0}, {"00007", 7, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        RecordedReplies().push_back(Reply(0, c.text));
        fields.Change(out, "L-BIB", 12, seqs, 0);
        EXPECT_EQ(out.error_code, 0);
        EXPECT_EQ(fields.Matched(), c.matched);
        EXPECT_EQ(fields.Changed(), c.changed);
    }
    EXPECT_EQ(Body().substr(285, 9), Num(0, 3) + std::string(6, ' ')); // count 0: no sequences
    // A failed change: both counts 0 (set before the call).
    RecordedReplies().push_back(Reply(0, "0000300003"));
    fields.Change(out, "L-BIB", 12, seqs, 3);
    EXPECT_EQ(fields.Changed(), 3);
    fields.Change(out, "L-BIB", 12, seqs, 3);
    EXPECT_EQ(out.error_code, -5);
    EXPECT_EQ(fields.Matched(), 0);
    EXPECT_EQ(fields.Changed(), 0);
    // More than the 100 places: refused before sending.
    size_t sent = SentRequests().size();
    int32_t many[101] = {};
    fields.Change(out, "L-BIB", 12, many, 101);
    EXPECT_EQ(out.error_code, kItemRequestRefused);
    EXPECT_STRNE(out.error_text, "");
    EXPECT_EQ(SentRequests().size(), sent);
}

TEST_F(ItemRequests, LabelBindingCheckAndHoldingsLinkRequests) {
    RequestResult out;
    RequestC0903 &label = *RequestC0903::Instance();
    label.Send(out, "L-ITM", 26, 4, selection);
    EXPECT_EQ(Body().substr(0, 217), Num(3, 2) + Pad("", 100) + Printers() + Num(26, 9) + Num(4, 6));
    auto l = Read<C0903Message>([](int32_t &n, char *&p, C0903Message *x) { return IFC_GetC0903(n, p, x); });
    EXPECT_EQ(l.print_id, 3);
    EXPECT_EQ(l.doc_number, 26);
    EXPECT_EQ(l.item_sequence, 4);
    std::string r = Reply(0);
    r.replace(IFC_HDR_LEN + 2, 200, Pad("print/label01.prt", 200));
    RecordedReplies().push_back(r);
    label.Send(out, "L-ITM", 26, 4, selection);
    EXPECT_EQ(label.print_file_name, "print/label01.prt");

    RequestC0905 &check = *RequestC0905::Instance();
    int32_t seqs[400];
    for (int i = 0; i < 400; ++i)
        seqs[i] = i + 1;
    check.Send(out, "L-BIB", 26, seqs, 2);
    EXPECT_EQ(Body(), Num(26, 9) + Num(1, 6) + Num(2, 6) + std::string(398 * 6, '0') + Num(2, 3) +
                          std::string(4667 - IFC_HDR_LEN - 9 - 2400 - 3, ' '));
    check.Send(out, "L-BIB", 26, seqs, 400);
    auto b = Read<C0905Message>([](int32_t &n, char *&p, C0905Message *x) { return IFC_GetC0905(n, p, x); });
    EXPECT_EQ(b.no_items, 400);
    EXPECT_EQ(b.item_sequence[399], 400);
    size_t sent = SentRequests().size();
    int32_t many[401] = {};
    check.Send(out, "L-BIB", 26, many, 401);
    EXPECT_EQ(out.error_code, kItemRequestRefused);
    EXPECT_EQ(SentRequests().size(), sent);

    RequestC0910 &make = *RequestC0910::Instance();
    make.Send(out, "L-BIB", 26, 4, "L-BIB", 26);
    EXPECT_EQ(Body().substr(0, 43), Num(26, 9) + Num(4, 6) + "L-BIB" + Num(26, 9) + Pad("", 5) + Num(0, 9));
    auto h = Read<C0910Message>([](int32_t &n, char *&p, C0910Message *x) { return IFC_GetC0910(n, p, x); });
    EXPECT_EQ(h.item_sequence, 4);
    EXPECT_STREQ(h.library, "L-BIB");
    EXPECT_EQ(h.bib_doc_number, 26);
    r = Reply(0);
    r.replace(IFC_HDR_LEN, 43, Num(26, 9) + Num(4, 6) + "L-BIB" + Num(26, 9) + "L-HOL" + Num(17, 9));
    RecordedReplies().push_back(r);
    make.Send(out, "L-BIB", 26, 4, "L-BIB", 26);
    EXPECT_EQ(make.HoldingsNumber(), 17);
    EXPECT_EQ(make.DocNumber(), 26);
    EXPECT_EQ(make.Library(), "L-BIB");
    EXPECT_EQ(make.HoldingsText(), "L-HOL");

    RequestC0911::Instance()->Send(out, "L-BIB", 26, 4, 17);
    EXPECT_EQ(Body().substr(0, 24), Num(26, 9) + Num(4, 6) + Num(17, 9));
    auto k = Read<C0911Message>([](int32_t &n, char *&p, C0911Message *x) { return IFC_GetC0911(n, p, x); });
    EXPECT_EQ(k.hol_doc_number, 17);
    RequestC0913::Instance()->Send(out, "L-BIB", 26, 4);
    EXPECT_EQ(Body().substr(0, 15), Num(26, 9) + Num(4, 6));
    auto u = Read<C0913Message>([](int32_t &n, char *&p, C0913Message *x) { return IFC_GetC0913(n, p, x); });
    EXPECT_EQ(u.doc_number, 26);
    EXPECT_EQ(u.item_sequence, 4);
}

TEST_F(ItemRequests, HoldingsLinesAreCutAtTheEntriesPresent) {
    RequestC0912 &holdings = *RequestC0912::Instance();
    RequestResult out;
    holdings.Send(out, "L-BIB", 26, 4);
    EXPECT_EQ(Body().substr(0, 20), Num(26, 9) + Num(4, 6) + Num(0, 4) + " ");
    C0912Message srv{};
    std::string sent = SentRequests().back();
    int32_t n = static_cast<int32_t>(sent.size());
    char *p = sent.data();
    IFC_GetC0912(n, p, &srv);
    EXPECT_EQ(srv.doc_number, 26);
    EXPECT_EQ(srv.item_sequence, 4);
    MEM_DataFree(&srv.hol_list);
    std::string data = Entry("caption") + Entry("L-BIB000000017") + Entry("L-BIB000000016");
    struct Case {
        int count;
        int kept;
    } cases[] = {{3, 3}, {2, 2}, {9999, 3}, {0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        std::string r = Reply(0);
        r.replace(IFC_HDR_LEN + 20, 22, Num(2, 4) + "L-BIB" + Num(26, 9) + Num(c.count, 4));
        r.resize(IFC_HDR_LEN + 42);
        RecordedReplies().push_back(r + data);
        holdings.Send(out, "L-BIB", 26, 4);
        ASSERT_EQ(out.error_code, 0);
        EXPECT_EQ(holdings.LineCount(), c.kept);
        EXPECT_EQ(holdings.MarkedLine(), 2);
        EXPECT_EQ(holdings.DocNumber(), 26);
        if (c.kept == 3)
            EXPECT_STREQ(holdings.Line(2), "L-BIB000000016");
    }
}

} // namespace
