// The library connection, holdings and shelf-list request records against the layouts: their
// sizes, the request bytes after the header and Server's reading of them, and the replies
// taken from recorded answers: the version texts, codes beyond the eight held, the key of line
// 1, the item-link question, and list lengths that run past the data.
#include "client/shared/library_requests.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "client/shared/tests/shared_support.h"
#include "server/foundation/mem.h"

namespace {

// A screen line: the segment count, the type letter, the segments, then the key.
std::string ScreenLine(const std::vector<std::string> &segments, const std::string &key) {
    std::string line = Num(static_cast<long>(segments.size()), 3) + "D";
    for (const std::string &s : segments)
        line += Entry(s);
    return line + key;
}

class LibraryRequests : public testing::Test {
protected:
    void SetUp() override {
        InstallRecordedCall();
    }
    void TearDown() override {
        SetItemLinkQuestion(nullptr);
        UninstallRecordedCall();
    }
    // A reply: the last request with the header's action and the body's tail replaced.
    static std::string Reply(const std::string &request, const std::string &action,
                             size_t at, const std::string &tail) {
        std::string r = request;
        r.replace(10, 10, Pad(action, 10)); // the action follows the 10-character service
        r.replace(IFC_HDR_LEN + at, tail.size(), tail);
        return r;
    }
};

TEST_F(LibraryRequests, SizesOfTheClientLayouts) {
    EXPECT_EQ(RequestC0101Record().Size(), 11651);
    EXPECT_EQ(RequestC0102Record().Size(), 52338);
    EXPECT_EQ(RequestC0142Record().Size(), 52356);
    EXPECT_EQ(RequestC0161Record().Size(), 19296);
    EXPECT_EQ(RequestC0509Record().Size(), 52517);
}

TEST_F(LibraryRequests, BriefFormRequestAndTheOrderIndexRecord) {
    RequestC0161 &form = *RequestC0161::Instance();
    RequestResult out;
    form.Get(out, "L-BIB", "BRIEF", "FORM");
    EXPECT_EQ(SentRequests().back().substr(10, 10), Pad("GET", 10));
    EXPECT_EQ(SentRequests().back().substr(IFC_HDR_LEN, 37), Pad("BRIEF", 5) + Num(0, 9) + Num(0, 9) + Pad("FORM", 10) + Num(0, 4));
    // Write sends the entries as the caller filled them.
    form.Form().no_entries = 1;
    std::snprintf(form.Form().tag[0], sizeof form.Form().tag[0], "%s", "245");
    std::snprintf(form.Form().value[0], sizeof form.Form().value[0], "%s", "A title");
    form.Write(out, "L-BIB", "BRIEF");
    EXPECT_EQ(SentRequests().back().substr(10, 10), Pad("WRITE", 10));
    std::string entry = SentRequests().back().substr(IFC_HDR_LEN + 37, 140);
    EXPECT_EQ(entry.substr(4, 5), Pad("245", 5));
    EXPECT_EQ(entry.substr(40, 100), Pad("A title", 100));
    // A reply's record numbers and display lines.
    std::string reply = SentRequests().back();
    reply.replace(IFC_HDR_LEN + 5, 18, Num(77, 9) + Num(77, 9));
    reply.replace(IFC_HDR_LEN + 37 + 7000, 4 + 22, Num(2, 4) + Entry("Line one") + Entry("Line two"));
    RecordedReplies().push_back(reply);
    form.Write(out, "L-BIB", "BRIEF");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(form.RecordNumber(), 77);
    EXPECT_EQ(form.SecondNumber(), 77);
    ASSERT_EQ(form.LineCount(), 2);
    EXPECT_STREQ(form.Line(1), "Line two");
    // A reply counting more entries than the record holds is cut to its 50.
    reply.replace(IFC_HDR_LEN + 33, 4, Num(9999, 4));
    RecordedReplies().push_back(reply);
    form.Write(out, "L-BIB", "BRIEF");
    EXPECT_EQ(form.Form().no_entries, 50);

    // The order index record packs and unpacks at its layout.
    RequestC0509Record index;
    std::snprintf(index.Msg().index_code, sizeof index.Msg().index_code, "%s", "ORD");
    std::snprintf(index.Msg().index_term, sizeof index.Msg().index_term, "%s", "2026/17");
    ASSERT_EQ(index.Pack(), 0);
    EXPECT_EQ(std::string(index.Wire() + IFC_HDR_LEN + 11, 40), Pad("ORD", 5) + Pad("2026/17", 35));
    index.Msg().index_code[0] = '\0';
    index.Unpack();
    EXPECT_STREQ(index.Msg().index_code, "ORD");
    EXPECT_STREQ(index.Msg().index_term, "2026/17");
}

TEST_F(LibraryRequests, StartOfWorkRequestAndReply) {
    RequestC0101 &start = *RequestC0101::Instance();
    RequestResult out;
    start.Send(out, "L-BIB", "BIB");
    ASSERT_EQ(SentRequests().size(), 1u);
    std::string body = SentRequests()[0].substr(IFC_HDR_LEN);
    EXPECT_EQ(body.substr(0, 3), "BIB");
    EXPECT_EQ(body.substr(3, 2512), std::string(2512, ' ')); // reply places are blank
    C0101Message srv{};
    IFC_IniC0101(&srv);
    int32_t n = static_cast<int32_t>(SentRequests()[0].size());
    char *p = SentRequests()[0].data();
    IFC_GetC0101(n, p, &srv, 0);
    EXPECT_STREQ(srv.header.service, "C0101");
    EXPECT_STREQ(srv.header.library, "L-BIB");
    EXPECT_STREQ(srv.header.user_name, "CLERK");

    // Nine find codes (eight kept), three relations, the version digits in the action.
    std::string tail = "BIB" + Num(3, 3) + Pad("L-BIB", 5) + Pad("L-HOL", 5) + Pad("L-ITM", 5);
    std::string r = Reply(SentRequests()[0], "  500 3", 0, tail);
    size_t find = 3 + 3 + 2500 + 5 + 2 + 2 + 2 + 30 + 3 + 6000;
    std::string codes = Num(9, 2);
    for (int i = 0; i < 8; ++i)
        codes += Pad("F" + std::to_string(i), 5) + Pad("Find " + std::to_string(i), 30);
    r.replace(IFC_HDR_LEN + find, codes.size(), codes);
    r.replace(IFC_HDR_LEN + 3 + 3 + 2500 + 5, 4, "0302");
    RecordedReplies().push_back(r);
    SentRequests().clear();
    start.Send(out, "L-BIB", "BIB");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(start.ServerVersion(), "  5.00");
    EXPECT_EQ(start.ServerBuild(), " 3");
    EXPECT_EQ(start.RelationCount(), 3);
    EXPECT_EQ(start.Relation(1), "L-HOL");
    EXPECT_EQ(start.Relation(2), "L-ITM");
    EXPECT_EQ(start.Relation(3), "");
    EXPECT_EQ(start.DateDisplayStyle(), 3);
    EXPECT_EQ(start.TimeDisplayStyle(), 2);
    EXPECT_EQ(start.FindCodeCount(), 8);
    EXPECT_EQ(start.FindCode(7).text, "Find 7");
    EXPECT_EQ(start.ScanCodeCount(), 0);

    // No relations: the count is 0.
    RecordedReplies().push_back(Reply(SentRequests()[0], "  500 3", 0, "BIB000"));
    start.GetRelations(out, "L-BIB", "BIB");
    EXPECT_EQ(out.error_code, 0);
    EXPECT_EQ(start.RelationCount(), 0);
    EXPECT_EQ(SentRequests().back().substr(10, 10), Pad("GET-REL", 10));
}

TEST_F(LibraryRequests, HoldingsLinesKeyOfLine1AndTheAdministrativeRecord) {
    RequestC0102 &lines = *RequestC0102::Instance();
    RequestResult out;
    lines.ListHol(out, "L-BIB", 12, "L-BIB", false, "$$aZB", 0);
    std::string body = SentRequests().back().substr(IFC_HDR_LEN, 74);
    EXPECT_EQ(body, Pad("L-BIB", 5) + Num(12, 9) + "N" + Pad("$$aZB", 50) + Num(0, 9));
    EXPECT_EQ(SentRequests().back().substr(10, 10), Pad("HOL", 10));

    // The caption and two lines; line 1 names record 77 behind its two segments.
    std::string list = Entry("caption") + Entry(ScreenLine({"ZB", "Main shelf"}, "000000077")) +
                       Entry(ScreenLine({"ZW"}, "000000078"));
    RecordedReplies().push_back(Reply(SentRequests().back(), "HOL", 74, "N" + Num(3, 4) + Num(2, 4) + list));
    lines.ListHol(out, "L-BIB", 12, "L-BIB", false, "", 0);
    ASSERT_EQ(out.error_code, 0);
    ASSERT_EQ(lines.LineCount(), 3);
    EXPECT_STREQ(lines.Line(0), "caption");
    EXPECT_EQ(lines.KeyOfLine1(), 77);
    EXPECT_EQ(lines.SelectedLine(), 2);
    EXPECT_FALSE(lines.ItemLink());

    // Counts beyond the data: only the entries that are there; a length past the end stops.
    RecordedReplies().push_back(Reply(SentRequests().back(), "HOL", 74, "N" + Num(40, 4) + Num(0, 4) + Entry("caption") + "9999abc"));
    lines.ListHol(out, "L-BIB", 12, "L-BIB", false, "", 0);
    EXPECT_LE(lines.LineCount(), 2);
    EXPECT_STREQ(lines.Line(0), "caption");
    EXPECT_EQ(lines.KeyOfLine1(), 0);

    // The caption alone: the key 0, and the administrative record's number 0 with answer 1.
    SentRequests().clear();
    RecordedReplies().push_back(Reply(std::string(kRecordSizeC0102, ' '), "ADM", 74, "N" + Num(1, 4) + Num(0, 4) + Entry("caption")));
    int32_t number = -1;
    EXPECT_EQ(GetAdmRecordNumber("L-BIB", 12, "L-BIB", &number), 1);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(SentRequests().size(), 1u);
    EXPECT_EQ(SentRequests()[0].substr(IFC_HDR_LEN + 14, 1), "N"); // not forced

    // Item links and the user's No: no second request, answer 0.
    bool asked = false;
    SetItemLinkQuestion([&] {
        asked = true;
        return false;
    });
    SentRequests().clear();
    RecordedReplies().push_back(Reply(std::string(kRecordSizeC0102, ' '), "ADM", 74,
                            "Y" + Num(2, 4) + Num(0, 4) + Entry("caption") + Entry(ScreenLine({"A"}, "000000012"))));
    EXPECT_EQ(GetAdmRecordNumber("L-BIB", 12, "L-BIB", &number), 0);
    EXPECT_TRUE(asked);
    EXPECT_EQ(SentRequests().size(), 1u);
    // The user's Yes: the second request forces the record and its number is given.
    SetItemLinkQuestion([] { return true; });
    SentRequests().clear();
    RecordedReplies().push_back(Reply(std::string(kRecordSizeC0102, ' '), "ADM", 74,
                            "Y" + Num(2, 4) + Num(0, 4) + Entry("caption") + Entry(ScreenLine({"A"}, "000000012"))));
    RecordedReplies().push_back(Reply(std::string(kRecordSizeC0102, ' '), "ADM", 74,
                            "N" + Num(2, 4) + Num(0, 4) + Entry("caption") + Entry(ScreenLine({"A"}, "000000012"))));
    EXPECT_EQ(GetAdmRecordNumber("L-BIB", 12, "L-BIB", &number), 1);
    ASSERT_EQ(SentRequests().size(), 2u);
    EXPECT_EQ(SentRequests()[1].substr(IFC_HDR_LEN + 14, 1), "Y");
    EXPECT_EQ(number, 12);
}

TEST_F(LibraryRequests, ShelfListModesAndPages) {
    RequestC0142 &shelf = *RequestC0142::Instance();
    RequestResult out;
    struct Case {
        char mode;
        const char *action;
    } cases[] = {{'S', "START"}, {'C', "CONTINUE"}, {'X', ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        shelf.Send(out, "L-ITM", "005", 7, 2, c.mode, '1');
        EXPECT_EQ(SentRequests().back().substr(10, 10), Pad(c.action, 10));
        EXPECT_EQ(SentRequests().back().substr(IFC_HDR_LEN, 96), "1" + Pad("005", 80) + Num(7, 9) + Num(2, 6));
    }
    C0142Message srv{};
    IFC_IniC0142(&srv);
    int32_t n = static_cast<int32_t>(SentRequests().back().size());
    char *p = SentRequests().back().data();
    IFC_GetC0142(n, p, &srv);
    EXPECT_STREQ(srv.list_start, "005");
    EXPECT_EQ(srv.cont_item_sequence, 2);
    MEM_DataFree(&srv.reply);

    RecordedReplies().push_back(Reply(SentRequests().back(), "START", 96, "Y" + Num(3, 4) + Entry("caption") + Entry("a") + Entry("b")));
    shelf.Send(out, "L-ITM", "005", 0, 0, 'S', '1');
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(shelf.LineCount(), 3);
    EXPECT_STREQ(shelf.Line(2), "b");
    EXPECT_TRUE(shelf.HaveMore());
}

} // namespace
