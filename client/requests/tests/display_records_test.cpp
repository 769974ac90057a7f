// The record display and correction records against bytes built by hand from the layouts:
// the request body of every operation, the parsers of the display lines, and recorded replies
// (a full display without a first line, correction lines cut at the end of their field, the
// edited texts sent back without a reset).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/requests/display_requests.h"
#include "client/requests/tests/request_support.h"
#include "client/transport/server_connection.h"
#include "server/foundation/mem.h"

namespace {

// Length of the header before the body; the byte positions below that do not add it lie inside the
// header.
constexpr size_t kHeader = 2255;

// A call uses up one queued reply; with none left it ends with error code -5, and its request is
// recorded all the same.
class DisplayRecords : public RecordedCallTest {};



TEST_F(DisplayRecords, SizesOfTheClientLayouts) {
    // The sizes equal header plus body. C1005 has 54 bytes of selection, 36,000 for record
    // numbers, 28 for the line counters and 52,200 for texts and lines, which makes 88,282 + 2255
    // = 90,537.
    EXPECT_EQ(RequestC1005Record().Size(), 90537);
    EXPECT_EQ(RequestC1001Record().Size(), 52283);
    EXPECT_EQ(RequestC1022Record().Size(), 72428);
    EXPECT_EQ(RequestC1027Record().Size(), 72398);
    EXPECT_EQ(RequestC1031Record().Size(), 42291);
    EXPECT_EQ(RequestC1016Record().Size(), 47804);
    EXPECT_EQ(RequestC1013Record().Size(), 38771);
    EXPECT_EQ(RequestC1029Record().Size(), 55159);
    EXPECT_EQ(RequestC1032Record().Size(), 10402);
}

TEST_F(DisplayRecords, RequestBytesOfEveryOperation) {
    struct Case {
        const char *name, *code;
        std::function<void(RequestResult &)> run;
        // The entire expected body, unlike a list of pieces, so a field that should be empty is
        // checked as well.
        std::string action, body;
    };
    // These objects are shared by several cases, so the order of the cases matters: a value left
    // behind by one operation would appear in the body of the next.
    RequestC1001 full;
    RequestC1029 headings;
    RequestC1032 texts;
    RequestC1005 brief;
    RequestC1022 items;
    RequestC1016 locate;
    RequestC1013 print;
    const int32_t numbers[] = {11, 22};
    // The heading requests have 100 number slots of nine digits. Two are used here and the other
    // 98 are zeros, 900 bytes together.
    std::string two = Digits(11, 9) + Digits(22, 9) + Zeros(98 * 9);
    RequestPrintParams params;
    params.number = 3;
    // The first and the last of the ten slots are filled, which shows that empty ones in between
    // keep their ten blanks instead of closing up.
    params.devices[0] = "LASER1";
    params.devices[9] = "LABELS";
    std::string devices = Pad("LASER1", 10) + Blanks(80) + Pad("LABELS", 10);
    // Builds the body the print cases share. They differ in the set number and in the block, which
    // is a four-digit count with 36,000 bytes of record numbers.
    auto printBody = [&](long set, const std::string &block) {
        return Digits(3, 2) + Blanks(100) + devices + Digits(set, 6) + block + "001" + "P" +
               Pad("For Ann", 100) + Pad("Printout", 200);
    };
    Z00Record flat{};
    std::string data = "0019LDR  L00000nam";
    // Three blanks are stored behind the 18 characters of data. The expected body gives the length
    // as 000018, so SendRecord drops blanks at the end before it counts.
    MEM_DataMove(&flat.doc_data, static_cast<uint32_t>(data.size() + 3), (data + "   ").c_str());
    flat.doc_number = 0;
    flat.doc_nr_lines = 1;
    // The lambdas hold references and run in the loop below, not while this list is built. The
    // request objects, params and flat must therefore stay alive and unchanged until then.
    std::vector<Case> cases = {
        {"brief list of a set", "C1005",
         [&](RequestResult &out) {
             brief.SelectSet("L-BIB", "L-BIB", 5, 2);
             brief.ClearParams(out, 1, 10);
         },
         "SET",
         Pad("L-BIB", 20) + Blanks(20) + Digits(5, 6) + "02" + Zeros(6) + Zeros(36000) +
             Zeros(7) + Digits(1, 7) + Digits(10, 7) + Zeros(7) + Blanks(52200)},
        {"brief list of records", "C1005",
         [&](RequestResult &out) {
             // Selecting records after a set changes the action to "DOCS" and sets the set number
             // and format back to zero. The two numbers take 18 of the 36,000 bytes.
             brief.SelectRecords("L-BIB", "L-BIB", 2, numbers, 0);
             brief.ClearParams(out, 0, 40);
         },
         "DOCS",
         Pad("L-BIB", 20) + Blanks(20) + Zeros(6) + "00" + Digits(2, 6) + Digits(11, 9) +
             Digits(22, 9) + Zeros(36000 - 18) + Zeros(7) + Zeros(7) + Digits(40, 7) + Zeros(7) +
             Blanks(52200)},
        {"items of a record", "C1022",
         [&](RequestResult &out) {
             items.Select("L-BIB", 4711, "ZB");
             // A public field that the caller sets between Select and ClearParams; it travels as
             // three digits behind the bibliographic block.
             items.format_num = 999;
             items.ClearParams(out, 0, 20);
         },
         "",
         Digits(4711, 9) + Pad("ZB", 5) + Blanks(101) + Zeros(12) + Zeros(4) + Digits(20, 6) +
             Zeros(6) + Blanks(20000) + Zeros(27) + "999" + Blanks(50000)},
        {"record and data lines", "C1027",
         [&](RequestResult &out) {
             RequestC1027 lines;
             lines.Select("L-BIB", 4711, "ZB");
             lines.ClearParams(out, 5, 20);
         },
         "",
         Digits(4711, 9) + Pad("ZB", 5) + Blanks(101) + Zeros(6) + Digits(5, 6) + Zeros(4) +
             Digits(20, 6) + Zeros(6) + Blanks(20000) + Blanks(50000)},
        {"entries and lines of a set", "C1031",
         [&](RequestResult &out) {
             RequestC1031 set;
             // The library may come with a description behind it. The expected header is the same
             // as for a plain "L-BIB", so the rest is cut off.
             set.Select("L-BIB  rest of a set's description", 6);
             set.ClearParams(out, 5, 20);
         },
         "",
         Digits(6, 6) + Zeros(6) + Blanks(20000) + Zeros(6) + Digits(5, 6) + Digits(20, 6) +
             Zeros(6) + Blanks(20000)},
        {"locate a stored record", "C1016",
         [&](RequestResult &out) { locate.Send(out, "L-BIB", "L-OTH", 4711); }, "",
         Digits(4711, 9) + Pad("L-OTH", 20) + Blanks(501) + Zeros(19) + Blanks(45000)},
        {"locate a record given", "C1016",
         [&](RequestResult &out) { locate.SendRecord(out, "L-BIB", "L-OTH", flat); }, "",
         Zeros(9) + Pad("L-OTH", 20) + Blanks(501) + Zeros(9) + Digits(1, 4) +
             Digits(static_cast<long>(data.size()), 6) + data + Blanks(45000 - data.size())},
        {"print records", "C1013",
         [&](RequestResult &out) {
             // Printing by record number sends set number 0 and a blank action.
             print.PrintRecords(out, "L-BIB", numbers, 2, 1, "P", "For Ann", "Printout", params);
         },
         "", printBody(0, Digits(2, 4) + Digits(11, 9) + Digits(22, 9) + Zeros(36000 - 18))},
        {"print set entries", "C1013",
         [&](RequestResult &out) {
             print.PrintSetEntries(out, "L-BIB", numbers, 2, 6, false, 1, "P", "For Ann",
                                   "Printout", params);
         },
         "SETENTRY", printBody(6, Digits(2, 4) + Digits(11, 9) + Digits(22, 9) + Zeros(35982))},
        {"print set entries reversed", "C1013",
         [&](RequestResult &out) {
             // Reversing changes only the action, to "SETENTRYR". The entry numbers stay in the
             // order given, 11 before 22.
             print.PrintSetEntries(out, "L-BIB", numbers, 2, 6, true, 1, "P", "For Ann",
                                   "Printout", params);
         },
         "SETENTRYR", printBody(6, Digits(2, 4) + Digits(11, 9) + Digits(22, 9) + Zeros(35982))},
        {"print a set", "C1013",
         [&](RequestResult &out) {
             // A whole set goes without entries: count and numbers are zeros, although the same
             // object has just sent two.
             print.PrintSet(out, "L-BIB", 6, 1, "P", "For Ann", "Printout", params);
         },
         "SET", printBody(6, Zeros(4) + Zeros(36000))},
        {"full display page", "C1001",
         [&](RequestResult &out) {
             full.Select("L-BIB", 4711, 1);
             full.ClearParams(out, 10, 20);
         },
         "", Digits(4711, 9) + "001" + Digits(10, 6) + Digits(20, 4) + Blanks(50006)},
        {"full display in a numbered format code", "C1001",
         [&](RequestResult &out) {
             // A format given as text is read as a number when it is one, blanks around it
             // included: " 2 " becomes "002", in the same three bytes that format 1 fills as
             // "001".
             full.Select("L-BIB", 4711, std::string(" 2 "));
             full.ClearParams(out, 0, 0);
         },
         "", Digits(4711, 9) + "002" + Digits(0, 6) + Digits(0, 4) + Blanks(50006)},
        {"full display in a named format", "C1001",
         [&](RequestResult &out) {
             // A format that is not a number is cut to the three bytes of the field.
             full.Select("L-BIB", 4711, std::string("FULL"));
             full.ClearParams(out, 0, 0);
         },
         "", Digits(4711, 9) + "FUL" + Digits(0, 6) + Digits(0, 4) + Blanks(50006)},
        {"heading get", "C1029", [&](RequestResult &out) { headings.Get(out, "L-BIB", numbers, 2); },
         "GET", Blanks(2000) + two + Zeros(4) + Blanks(50000)},
        {"heading get of none", "C1029",
         [&](RequestResult &out) { headings.Get(out, "L-BIB", nullptr, 0); }, "GET",
         Blanks(2000) + Zeros(900) + Zeros(4) + Blanks(50000)},
        {"heading correct", "C1029",
         [&](RequestResult &out) { headings.Correct(out, "L-BIB", numbers, 2, "Smith, J."); },
         "CORRECT", Pad("Smith, J.", 2000) + two + Zeros(4) + Blanks(50000)},
        {"heading update", "C1029",
         [&](RequestResult &out) { headings.Update(out, "L-BIB", numbers, 2, "Smith, J."); },
         "UPDATE", Pad("Smith, J.", 2000) + two + Zeros(4) + Blanks(50000)},
        {"texts get", "C1032", [&](RequestResult &out) { texts.Get(out, "L-BIB", 4711); }, "GET",
         Digits(4711, 9) + Blanks(8138)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RequestResult out;
        c.run(out);
        ASSERT_FALSE(SentRequests().empty());
        const std::string &wire = SentRequests().back();
        EXPECT_EQ(wire.substr(0, kHeader), HeaderOf(c.code, c.action));
        std::string body = wire.substr(kHeader);
        size_t at = 0;
        // Finds the first differing byte for the message, since bodies of up to 88,282 bytes would
        // be of no use in print. The index stops at the shorter length, so substr cannot throw.
        while (at < body.size() && at < c.body.size() && body[at] == c.body[at])
            ++at;
        EXPECT_TRUE(body == c.body) << "sizes " << body.size() << " and " << c.body.size()
                                    << ", first difference at " << at << ": \""
                                    << body.substr(at, 30) << "\"";
    }
    // Freed only after the loop, because the case that sends this record reads its data when it
    // runs.
    MEM_DataFree(&flat.doc_data);
    // Data over 45,000 characters: refused, nothing sent.
    Z00Record big{};
    // One character more than the 45,000-byte field holds.
    std::string longData(45001, 'x');
    MEM_DataMove(&big.doc_data, static_cast<uint32_t>(longData.size()), longData.c_str());
    // Taken right before the call; an unchanged count afterwards shows that the refusal came
    // before any sending.
    size_t before = SentRequests().size();
    RequestResult refusedOut;
    locate.SendRecord(refusedOut, "L-BIB", "L-OTH", big);
    EXPECT_EQ(refusedOut.error_code, kRequestRefused);
    // A refusal brings a text of its own, as there is no reply to take one from.
    EXPECT_STRNE(refusedOut.error_text, "");
    EXPECT_EQ(SentRequests().size(), before);
    MEM_DataFree(&big.doc_data);
    // More than 100 records: refused, nothing sent.
    size_t sent = SentRequests().size();
    // One number more than the 100 slots of the request.
    std::vector<int32_t> many(101, 1);
    RequestResult out;
    headings.Get(out, "L-BIB", many.data(), 101);
    EXPECT_EQ(out.error_code, kRequestRefused);
    EXPECT_STRNE(out.error_text, "");
    EXPECT_EQ(SentRequests().size(), sent);
}

TEST_F(DisplayRecords, ParsersOfTheDisplayLines) {
    struct Case {
        const char *name;
        std::string line;
        // The nine digits behind ACC_LINK, wherever that word stands in the line. With fewer
        // digits the result is 0: "ACC_LINK0001" has four.
        int32_t acc;
        // True when the character right after those nine digits is "Y". A line that ends with the
        // digits still gives its number but is unmarked.
        bool marked;
        // Behind LKR_LINK come five characters of library and nine digits. "LKR_LINKZB00100001"
        // has just five digits left after the library, so the library is kept and the number is 0.
        int32_t lkr;
        std::string lkrLibrary;
        // One bit for each word found, added up: DUMMY_LINK 1, ACC_LINK 2, LKR_LINK 4,
        // EXTERNAL_LINK 8, SET_LINK 16, SUB_LIB_ITEM 32, GLOBAL_ITEM 64. The first case has two
        // words, 1 + 2 = 3. A word counts even when the number behind it is too short.
        int flags;
    } cases[] = {
        {"an item link, marked", "DUMMY_LINK ACC_LINK000012345YN", 12345, true, 0, "", 3},
        {"an item link, not marked", "xxACC_LINK000000042NN", 42, false, 0, "", 2},
        {"a record link", "LKR_LINKZB001000000777 text", 0, false, 777, "ZB001", 4},
        {"a short library", "LKR_LINKZB   000000778", 0, false, 778, "ZB", 4},
        {"without the words", "SET_LINK plain line", 0, false, 0, "", 16},
        {"too short for the number", "ACC_LINK0001", 0, false, 0, "", 2},
        {"too short for the mark", "ACC_LINK000000001", 1, false, 0, "", 2},
        {"too short for the library", "LKR_LINKZB", 0, false, 0, "", 4},
        {"too short after the library", "LKR_LINKZB00100001", 0, false, 0, "ZB001", 4},
        {"the other kinds", "EXTERNAL_LINK", 0, false, 0, "", 8},
        {"a sublibrary item", "SUB_LIB_ITEM", 0, false, 0, "", 32},
        {"a global item", "GLOBAL_ITEM", 0, false, 0, "", 64},
        {"empty", "", 0, false, 0, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RequestC1001::AccLinkNumber(c.line), c.acc);
        EXPECT_EQ(RequestC1001::IsAccLinkMarked(c.line), c.marked);
        // Filled beforehand, so the test notices if a line without a library leaves the caller's
        // old value in place.
        std::string library = "stale";
        EXPECT_EQ(RequestC1001::LkrLinkNumber(c.line, library), c.lkr);
        EXPECT_EQ(library, c.lkrLibrary);
        EXPECT_EQ(LinkTypeFlags(c.line), c.flags);
    }
    std::string library;
    // Starts at a value no descriptor gives, so that both the 7 and the 0 below must have been
    // written by ParseLink.
    int32_t number = -1;
    // After SET_LINK come nine digits, five characters of library and two digits: 000012345, ZB001
    // and 07.
    EXPECT_EQ(RequestC1001::ParseLink("SET_LINK000012345ZB00107", library, number), 12345);
    EXPECT_EQ(library, "ZB001");
    EXPECT_EQ(number, 7);
    // A descriptor that ends early reads nothing past its end.
    EXPECT_EQ(RequestC1001::ParseLink("SET_LINK0000123", library, number), 0);
    // Seven digits where nine are needed: the number is not read in part, and the results of the
    // call before are cleared.
    EXPECT_EQ(library, "");
    EXPECT_EQ(number, 0);
    std::string text;
    // The text begins behind 13 leading characters. A shorter line gives an empty text, not the
    // previous one.
    RequestC1001::LinkText("0123456789ABCThe text", text);
    EXPECT_EQ(text, "The text");
    RequestC1001::LinkText("short", text);
    EXPECT_EQ(text, "");
}

TEST_F(DisplayRecords, FullDisplayHasNoFirstLine) {
    RequestC1001 full;
    full.Select("L-BIB", 4711, 1);
    // The line count is 2 while three entries follow, so the count ends the reading. The first
    // entry is already a line here, as this reply has no heading.
    RecordedReplies().push_back(HeaderOf("C1001", "") + Digits(4711, 9) + "001" + Digits(0, 6) +
                                Digits(2, 4) + Digits(55, 6) + Entry("Title") + Entry("Author") +
                                Entry("Beyond the count"));
    RequestResult out;
    full.ClearParams(out, 0, 40);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(full.first_line, nullptr);
    ASSERT_EQ(full.line_count, 2);
    EXPECT_STREQ(full.lines[0], "Title");
    EXPECT_STREQ(full.lines[1], "Author");
    EXPECT_EQ(full.TotalLines(), 55);
    // A failed fetch: the count asked for and no lines; the total stays.
    full.ClearParams(out, 0, 30);
    EXPECT_EQ(out.error_code, -5);
    // After a failure line_count is no proof that lines exist: it says 30 while the pointers are
    // null. A caller has to look at the error code or the pointer before using a line.
    EXPECT_EQ(full.line_count, 30);
    EXPECT_EQ(full.lines[0], nullptr);
    EXPECT_EQ(full.TotalLines(), 55);
}

TEST_F(DisplayRecords, BriefListsAndItemLists) {
    RequestC1005 brief;
    brief.SelectSet("L-BIB", "L-BIB", 5, 0);
    // The soft code 91 still carries the lines.
    HeaderBytes soft;
    soft.service = "C1005";
    soft.action = "SET";
    soft.library = "L-BIB";
    soft.code = 91;
    soft.text = "More lines than shown";
    RecordedReplies().push_back(soft.Bytes() + Pad("L-BIB", 20) + Pad("L-SET", 20) +
                                Digits(5, 6) + "00" + Zeros(6) + Zeros(36000) + Digits(3, 7) +
                                Zeros(7) + Digits(2, 7) + Digits(77, 7) + Pad("WRD = (rose)", 2000) +
                                Pad("Year", 200) + Entry("Heading") + Entry("One") +
                                Entry("Two") + Entry("Beyond"));
    RequestResult out;
    brief.ClearParams(out, 0, 2);
    EXPECT_EQ(out.error_code, 91);
    ASSERT_NE(brief.first_line, nullptr);
    EXPECT_STREQ(brief.first_line, "Heading");
    ASSERT_EQ(brief.line_count, 2);
    EXPECT_STREQ(brief.lines[1], "Two");
    EXPECT_EQ(brief.TotalLines(), 77);
    EXPECT_EQ(brief.CurrentLine(), 3);
    EXPECT_EQ(brief.SetText(), "WRD = (rose)");
    EXPECT_EQ(brief.SortText(), "Year");
    // Taken from the reply; the request itself sends this field blank.
    EXPECT_EQ(brief.SetLibrary(), "L-SET");

    // 120 bibliographic lines claimed: 100 kept.
    RequestC1022 items;
    items.Select("L-BIB", 4711, "ZB");
    std::string bib = Entry("Bib heading");
    for (int i = 0; i < 120; ++i)
        bib += Entry("B" + Digits(i, 3));
    std::string data = Entry("Item heading") + Entry("Item 1") + Entry("Item 2");
    // The padding of the bibliographic block to 20,000 bytes keeps the numbers and the item lines
    // behind it at their offsets.
    RecordedReplies().push_back(HeaderOf("C1022", "") + Digits(4711, 9) + Pad("ZB", 5) + "L" +
                                Pad("The title", 100) + Digits(1, 6) + Zeros(6) +
                                Digits(120, 4) + Digits(2, 6) + Digits(2, 6) + Pad(bib, 20000) +
                                Digits(2, 9) + Digits(1, 9) + Digits(4, 9) + "999" + data);
    items.ClearParams(out, 0, 10);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(items.bib_first_line, "Bib heading");
    // Checked before the index 99 below is used. The reply really holds 120 lines, so the limit is
    // the room of the class and not the data.
    ASSERT_EQ(items.bib_line_count, 100);
    EXPECT_STREQ(items.bib_lines[99], "B099");
    EXPECT_STREQ(items.first_line, "Item heading");
    ASSERT_EQ(items.line_count, 2);
    EXPECT_STREQ(items.lines[1], "Item 2");
    EXPECT_EQ(items.Title(), "The title");
    EXPECT_EQ(items.TitleAlpha(), "L");
    EXPECT_EQ(items.TotalHoldings(), 2);
    EXPECT_EQ(items.CurrentHolding(), 1);
    // The last of the three nine-digit numbers behind the bibliographic block.
    EXPECT_EQ(items.DataType(), 4);
}

TEST_F(DisplayRecords, SetEntriesAndLinesWithASoftCode) {
    RequestC1031 set;
    set.Select("L-BIB", 6);
    HeaderBytes soft;
    soft.service = "C1031";
    soft.library = "L-BIB";
    // Code 92 is treated like 91 in the brief list: the code is reported, and entries and lines
    // are taken all the same.
    soft.code = 92;
    std::string entries = Entry("E1") + Entry("E2") + Entry("E3");
    std::string lines = Entry("Heading") + Entry("Line 1") + Entry("Line 2");
    // Nine entries claimed, three in the field.
    RecordedReplies().push_back(soft.Bytes() + Digits(6, 6) + Digits(9, 6) + Pad(entries, 20000) +
                                Digits(4, 6) + Zeros(6) + Digits(2, 6) + Digits(30, 6) +
                                Pad(lines, 20000));
    RequestResult out;
    set.ClearParams(out, 0, 10);
    EXPECT_EQ(out.error_code, 92);
    // Reading stops where the entries end and the blanks of the field begin, so a count that is
    // too high does not add empty entries.
    ASSERT_EQ(set.EntryCount(), 3);
    EXPECT_STREQ(set.Entry(2), "E3");
    EXPECT_STREQ(set.first_line, "Heading");
    ASSERT_EQ(set.line_count, 2);
    EXPECT_STREQ(set.lines[1], "Line 2");
    EXPECT_EQ(set.TotalLines(), 30);
    EXPECT_EQ(set.CurrentLine(), 4);
    // A failed fetch keeps the entries.
    set.ClearParams(out, 0, 10);
    EXPECT_EQ(out.error_code, -5);
    EXPECT_EQ(set.EntryCount(), 3);

    RequestC1027 record;
    // An empty second key travels as five blanks.
    record.Select("L-BIB", 4711, "");
    std::string bib = Entry("Bib");
    // One line more than the 100 that are kept, with 120 claimed: neither the claim nor the number
    // of lines present decides, but the room.
    for (int i = 0; i < 101; ++i)
        bib += Entry("B" + Digits(i, 3));
    RecordedReplies().push_back(HeaderOf("C1027", "") + Digits(4711, 9) + Blanks(5) + "L" +
                                Pad("A title", 100) + Zeros(6) + Zeros(6) + Digits(120, 4) +
                                Digits(1, 6) + Digits(1, 6) + Pad(bib, 20000) + Entry("Data") +
                                Entry("D1"));
    record.ClearParams(out, 0, 10);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(record.bib_line_count, 100);
    EXPECT_STREQ(record.first_line, "Data");
    ASSERT_EQ(record.line_count, 1);
    EXPECT_STREQ(record.lines[0], "D1");
    EXPECT_EQ(record.Title(), "A title");
}

TEST_F(DisplayRecords, CorrectionLinesAndEditedTexts) {
    RequestC1029 headings;
    const int32_t numbers[] = {11};
    // A count beyond the entries and an entry whose length runs past the field.
    RecordedReplies().push_back(HeaderOf("C1029", "CORRECT") + Blanks(2000) + Digits(11, 9) +
                                Zeros(99 * 9) + "0009" + Entry("Caption") + Entry("Line") +
                                "0999Cut");
    RequestResult out;
    headings.Correct(out, "L-BIB", numbers, 1, "x");
    ASSERT_EQ(out.error_code, 0);
    ASSERT_EQ(headings.LineCount(), 3);
    EXPECT_STREQ(headings.Line(0), "Caption");
    EXPECT_STREQ(headings.Line(2), "Cut");
    // A failed call keeps them; a count of 0 empties them.
    headings.Get(out, "L-BIB", numbers, 1);
    EXPECT_EQ(out.error_code, -5);
    EXPECT_EQ(headings.LineCount(), 3);
    RecordedReplies().push_back(HeaderOf("C1029", "GET") + Blanks(2000) + Zeros(900) + "0000");
    headings.Get(out, "L-BIB", numbers, 1);
    // An empty answer must succeed to clear the lines; this separates it from the failure above,
    // which left three.
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(headings.LineCount(), 0);

    RequestC1032 texts;
    HeaderBytes refused;
    refused.service = "C1032";
    refused.action = "GET";
    refused.library = "L-BIB";
    refused.code = 20;
    refused.control = 3;
    refused.text = "Text 3 is wrong";
    // Two groups of three texts, 2000 + 2000 + 69 = 4069 bytes each. The fourth, second_text_1,
    // therefore starts 4069 bytes into the texts, behind the nine-digit record number.
    std::string six = Pad("One", 2000) + Pad("Two", 2000) + Pad("Three", 69) +
                      Pad("Edit me", 2000) + Pad("Five", 2000) + Pad("Six", 69);
    RecordedReplies().push_back(HeaderOf("C1032", "GET") + Digits(4711, 9) + six);
    texts.Get(out, "L-BIB", 4711);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STREQ(texts.Record().Msg().second_text_1, "Edit me");
    // The caller edits the record in place, and Correct and Put send it from there.
    std::strcpy(texts.Record().Msg().second_text_1, "Edited");
    RecordedReplies().push_back(refused.Bytes() + Digits(4711, 9) + six);
    texts.Correct(out, "L-BIB", 4711);
    EXPECT_EQ(out.error_code, 20);
    // Both checks together: the edited text goes out in its new form, and a text nobody touched
    // goes back as it was received.
    EXPECT_EQ(SentRequests().back().substr(kHeader + 9 + 4069, 2000), Pad("Edited", 2000));
    EXPECT_EQ(SentRequests().back().substr(kHeader + 9, 2000), Pad("One", 2000));
    // The error fields of that reply go back with the next "PUT".
    std::strcpy(texts.Record().Msg().second_text_1, "Edited again");
    texts.Put(out, "L-BIB", 4711);
    // A reference into the list of sent requests, so the checks on it come before the next call
    // adds another.
    const std::string &put = SentRequests().back();
    EXPECT_EQ(put.substr(10, 10), Pad("PUT", 10));
    // The two-digit code 20 followed by the four-digit control value 3.
    EXPECT_EQ(put.substr(48, 6), "200003");
    EXPECT_EQ(put.substr(55, 15), Pad("Text 3 is wrong", 15));
    EXPECT_EQ(put.substr(kHeader + 9 + 4069, 2000), Pad("Edited again", 2000));
    // A Get in between discards the edits.
    std::strcpy(texts.Record().Msg().second_text_1, "Lost edit");
    texts.Get(out, "L-BIB", 4711);
    // All six texts are blank in the request, although the record held both received and edited
    // text just before.
    EXPECT_EQ(SentRequests().back().substr(kHeader + 9, 8138), Blanks(8138));
}

} // namespace
