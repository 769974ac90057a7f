// The search screens' request records against bytes built by hand from the layouts: the CCL
// text of a find, the whole request body of every operation, and recorded replies (the kept
// set, lines cut at the room, a failed call keeping what was kept).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/requests/search_requests.h"
#include "client/requests/tests/request_support.h"
#include "client/transport/server_connection.h"

namespace {

// Every request and reply here starts with a header of this length, so it is the offset at which a
// body begins. For C1021, for example, the body is 6 + 5 + 5 + 5 + 1 = 22 characters, and 2255 +
// 22 gives the 2277 expected of that record.
constexpr size_t kHeader = 2255;

// Adds nothing to its base; the tests work through SentRequests() and RecordedReplies(). A request
// is recorded even when no reply is queued for it, which is why the request tests below never
// queue one.
class SearchRecords : public RecordedCallTest {};



// The body of the last request, and the body of a C1011 find as built by hand.
std::string SentBody() { return SentRequests().back().substr(kHeader); }

// Lays out the fields of a C1011 body in wire order. The slots argument holds set numbers of six
// digits each and must not be longer than 900, because the subtraction that sizes its zero filling
// is unsigned and would wrap.
std::string FindBody(const std::string &base, const std::string &languages, long set,
                     const std::string &slots, const std::string &alpha, const std::string &query,
                     const std::string &adjacent) {
    // The widths are 20 + 30 + 6 + 3 + 900 + 1 + 500 + 2000 + 1 + 24 = 3485, and with the header
    // 5740. The last 24 zeros are the two counts of nine digits and the set number of six that a
    // reply fills in.
    return Pad(base, 20) + Pad(languages, 30) + Digits(set, 6) + "999" + slots +
           Zeros(900 - slots.size()) + Pad(alpha, 1) + Pad(query, 500) + Blanks(2000) +
           adjacent + Zeros(24);
}

// Each figure is the header plus the field widths used in the hand-built bodies below, so a
// changed width shows up here first. C1012, for example, is 2255 + 20 + 30 + 6 + 900 + 500 + 6 =
// 3717.
TEST_F(SearchRecords, SizesOfTheClientLayouts) {
    EXPECT_EQ(RequestC1011Record().Size(), 5740);
    EXPECT_EQ(RequestC1010Record().Size(), 38293);
    EXPECT_EQ(RequestC1009Record().Size(), 2301);
    EXPECT_EQ(RequestC1021Record().Size(), 2277);
    EXPECT_EQ(RequestC1018Record().Size(), 2762);
    EXPECT_EQ(RequestC1019Record().Size(), 2273);
    EXPECT_EQ(RequestC1020Record().Size(), 60840);
    EXPECT_EQ(RequestC1012Record().Size(), 3717);
    EXPECT_EQ(RequestC1026Record().Size(), 3222);
    EXPECT_EQ(RequestC1030Record().Size(), 2373);
    EXPECT_EQ(RequestC1004Record().Size(), 52337);
}

// A pair whose text is null or empty drops out together with its operator, and a null or empty
// operator between two remaining pairs becomes AND. With the first text empty, the second pair
// opens the query without an operator, while op3 still joins the third.
TEST_F(SearchRecords, CclTextOfAFind) {
    // Long enough to overrun the query field: "(WRD = (" takes 8 of the 500 characters, so 492 of
    // the 600 x's remain and both closing brackets are lost.
    const std::string longTerm(600, 'x');
    struct Case {
        const char *name;
        const char *i1, *t1, *i2, *t2, *i3, *t3, *op2, *op3;
        std::string query;
    } cases[] = {
        {"the example", "WRD", "rose", "WAU", "eco", nullptr, nullptr, nullptr, nullptr,
         "(WRD = (rose)) AND (WAU = (eco))"},
        {"only the second pair", "WRD", "", "WTI", "ships", "", "", nullptr, nullptr,
         "(WTI = (ships))"},
        {"only the third pair", nullptr, nullptr, nullptr, nullptr, "WYR", "2024", nullptr,
         nullptr, "(WYR = (2024))"},
        {"three pairs without operators", "WRD", "a", "WAU", "b", "WTI", "c", nullptr, "",
         "(WRD = (a)) AND (WAU = (b)) AND (WTI = (c))"},
        {"operators given", "WRD", "a", "WAU", "b", "WTI", "c", "OR", "NOT",
         "(WRD = (a)) OR (WAU = (b)) NOT (WTI = (c))"},
        {"second pair moved up, third stays", "WRD", "", "WAU", "b", "WTI", "c", nullptr, "OR",
         "(WAU = (b)) OR (WTI = (c))"},
        {"a text cut at 500", "WRD", longTerm.c_str(), nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr, ("(WRD = (" + longTerm).substr(0, 500)},
    };
    // One object serves all cases, so the loop also shows that no query text is carried over from
    // one find to the next.
    RequestC1011 find;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RequestResult out;
        find.Find(out, "L-BIB", "BIB01", c.i1, "L", c.t1, false, c.i2, c.t2, c.i3, c.t3, c.op2,
                  c.op3);
        // SentBody() takes the last element of the list, which is undefined on an empty one, so
        // the test has to stop here if nothing was sent.
        ASSERT_FALSE(SentRequests().empty());
        // The query starts after base, languages, set, the "999", the slots and the alpha: 20 + 30
        // + 6 + 3 + 900 + 1 = 960. Comparing the full width also checks the blank filling.
        EXPECT_EQ(SentBody().substr(960, 500), Pad(c.query, 500));
    }
}

// Every operation's request: the header's action and the whole body as built by hand.
TEST_F(SearchRecords, RequestBytesOfEveryOperation) {
    // The run member makes the call under test, and action and body are what it has to put on the
    // wire. An empty action stands for a blank one in the header.
    struct Case {
        const char *name, *code;
        std::function<void(RequestResult &)> run;
        std::string action, body;
    };
    // Shared by the C1011 cases. The languages added here appear as "ENGGERFRE" in the plain
    // finds, whereas a find in a set sends the set's own list and combining or loading sets sends
    // blanks.
    RequestC1011 find;
    for (const char *code : {"ENG", "GER", "FRE"})
        find.AddLanguage(code);
    // Distinct numbers make the slot order visible: 11, 22 and 33 go out as "000011000022000033".
    // The query text names them by position from 1, as in "SET = 1 OR SET = 2", not by these
    // numbers.
    SearchSetInfo first, second, third;
    first.set_number = 11;
    second.set_number = 22;
    third.set_number = 33;
    // A copy, so the changes below don't reach first, which still goes into the array for
    // CombineSets with no languages of its own. The copy keeps set_number 11.
    SearchSetInfo narrowed = first;
    std::strcpy(narrowed.query_alpha, "L");
    // Kept different from set_number to tell the two apart on the wire: 4 goes into the six-digit
    // set field as "000004", while 11 fills the first slot.
    narrowed.set = 4;
    std::strcpy(narrowed.languages[0], "ITA");
    // Differs from the "L-BIB" passed elsewhere, to show which calls take the library from the
    // set. FindInSet still sends the library of its argument; SetToFile sends this one.
    std::strcpy(narrowed.library, "L-SET");
    SearchSetInfo three[] = {first, second, third};
    RequestC1010 sets;
    // Each number takes nine digits, so three fill 27 characters, and zeros fill the rest of the
    // 36000 that hold 4000 numbers.
    const int32_t numbers[] = {101, 202, 303};
    RequestC1020 scan;
    const int32_t entries[] = {7, 8, 9};
    // The entry field has room for 100 numbers of nine digits: the three used here and 97 of
    // zeros, 900 characters in all.
    std::string entryBlock = Digits(7, 9) + Digits(8, 9) + Digits(9, 9) + Zeros(97 * 9);

    // The lambdas capture by reference and run only in the loop below, so the objects above must
    // outlive it. The order counts as well: the three scan cases share one object, and the first
    // relies on include_authority not having been set yet.
    std::vector<Case> cases = {
        {"find", "C1011",
         [&](RequestResult &out) {
             // The true after the text becomes the "Y" of the adjacent field, and the "L" before
             // it becomes the alpha. The third pair is empty and leaves no trace in the query.
             find.Find(out, "L-BIB", "BIB01", "WRD", "L", "rose", true, "WAU", "eco", "", "",
                       nullptr, nullptr);
         },
         "", FindBody("BIB01", "ENGGERFRE", 0, "", "L", "(WRD = (rose)) AND (WAU = (eco))", "Y")},
        {"find by CCL", "C1011",
         [&](RequestResult &out) { find.FindCcl(out, "L-BIB", "BIB01", "WTI = ships", "L", false); },
         "", FindBody("BIB01", "ENGGERFRE", 0, "", "L", "WTI = ships", "N")},
        {"find in a set", "C1011",
         [&](RequestResult &out) {
             // "SET = 1" in the expected query points at the first slot, where the set's number 11
             // stands. The new condition follows it, joined by the operator given.
             find.FindInSet(out, "L-BIB", "BIB01", narrowed, "WAU", "AND", "eco", false);
         },
         "", FindBody("BIB01", "ITA", 4, "000011", "L", "SET = 1 AND WAU = (eco)", "N")},
        {"one set", "C1011",
         [&](RequestResult &out) { find.CombineSets(out, "L-BIB", "BIB01", three, 1, "OR"); },
         "", FindBody("BIB01", "", 0, "000011", "L", "SET = 1", "N")},
        {"three sets", "C1011",
         [&](RequestResult &out) { find.CombineSets(out, "L-BIB", "BIB01", three, 3, "OR"); },
         "", FindBody("BIB01", "", 0, "000011000022000033", "L",
                      "SET = 1 OR SET = 2 OR SET = 3", "N")},
        {"load a set", "C1011", [&](RequestResult &out) { find.LoadSet(out, "L-BIB", 55); },
         "LOAD-SET",
         Blanks(20) + Blanks(30) + Zeros(6) + "000" + Zeros(900) + " " + Blanks(2500) + " " +
             Zeros(18) + Digits(55, 6)},
        {"get set", "C1010", [&](RequestResult &out) { sets.GetSet(out, "L-BIB", 5, 1); },
         "GET-SET", Digits(5, 6) + Digits(1, 6) + Blanks(20) + Digits(4000, 6) + Zeros(36000)},
        {"create set", "C1010",
         [&](RequestResult &out) { sets.CreateSet(out, "L-BIB", "BIB01", 3, numbers); },
         "CREATE-SET",
         Zeros(12) + Pad("BIB01", 20) + Digits(3, 6) + Digits(101, 9) + Digits(202, 9) +
             Digits(303, 9) + Zeros(36000 - 27)},
        {"linked records", "C1009",
         [&](RequestResult &out) { RequestC1009().CreateSet(out, "L-BIB", 4711, "DN"); },
         "CREATE-SET", Zeros(12) + Blanks(20) + Digits(4711, 9) + Pad("DN", 5)},
        {"sort", "C1021",
         [&](RequestResult &out) { RequestC1021().Sort(out, "L-BIB", 6, "D", "01", "02", ""); },
         "", Digits(6, 6) + Pad("01", 5) + Pad("02", 5) + Blanks(5) + "D"},
        {"set text", "C1018",
         [&](RequestResult &out) { RequestC1018().Send(out, "L-BIB", 6, "L", "My set"); }, "",
         Digits(6, 6) + "L" + Pad("My set", 500)},
        {"set to file", "C1019",
         [&](RequestResult &out) {
             // No library is passed, so the header takes "L-SET" from the set. The false goes out
             // as the leading "N", and the blank behind it is where the reply says whether the
             // file exists.
             RequestC1019().SetToFile(out, narrowed, 6, "myset", false);
         },
         "SETTOFILE", "N " + Digits(6, 6) + Pad("myset", 10)},
        {"file to set", "C1019",
         [&](RequestResult &out) { RequestC1019().FileToSet(out, "L-BIB", "myset"); },
         "FILETOSET", "  " + Zeros(6) + Pad("myset", 10)},
        {"scan at a text", "C1020",
         [&](RequestResult &out) { scan.ScanText(out, "L-BIB", "BIB01", "AUT", "L", "smith"); },
         "TEXT",
         " N" + Pad("BIB01", 20) + Blanks(30) + Zeros(6) + "L" + Pad("AUT", 5) +
             Pad("smith", 2000) + Blanks(500) + "0115" + Blanks(2000) + Zeros(4) + Blanks(4000) +
             " " + Zeros(12) + Blanks(50000)},
        {"scan forward", "C1020",
         [&](RequestResult &out) {
             // The switch belongs to the object, not to the call, and turns the second character
             // of the body from "N" to "Y". The 1 passed to Scan yields "0016", where the 0 of the
             // next case yields "1501".
             scan.include_authority = true;
             scan.Scan(out, "L-BIB", "BIB01", "000000123", 1, false);
         },
         "SEQ",
         " Y" + Pad("BIB01", 20) + Blanks(30) + Zeros(6) + " " + Blanks(5) + Blanks(2000) +
             Blanks(500) + "0016" + Pad("000000123", 2000) + Zeros(4) + Blanks(4000) + " " +
             Zeros(12) + Blanks(50000)},
        {"scan backward", "C1020",
         [&](RequestResult &out) {
             // Has to be taken back by hand, because the value set by the case before would
             // otherwise still be sent.
             scan.include_authority = false;
             scan.Scan(out, "L-BIB", "BIB01", "000000099", 0, false);
         },
         "SEQ",
         " N" + Pad("BIB01", 20) + Blanks(30) + Zeros(6) + " " + Blanks(5) + Blanks(2000) +
             Blanks(500) + "1501" + Pad("000000099", 2000) + Zeros(4) + Blanks(4000) + " " +
             Zeros(12) + Blanks(50000)},
        {"browse", "C1012",
         [&](RequestResult &out) {
             // The last argument only chooses the action: false leaves it blank and true, in the
             // next case, sends "HEADING" over the same body.
             RequestC1012().Browse(out, "L-BIB", "BIB01", entries, 3, false);
         },
         "", Pad("BIB01", 20) + Blanks(30) + Zeros(6) + entryBlock + Blanks(500) + Zeros(6)},
        {"browse headings", "C1012",
         [&](RequestResult &out) {
             RequestC1012().Browse(out, "L-BIB", "BIB01", entries, 3, true);
         },
         "HEADING", Pad("BIB01", 20) + Blanks(30) + Zeros(6) + entryBlock + Blanks(500) + Zeros(6)},
        {"set of numbers", "C1026",
         [&](RequestResult &out) {
             // Takes the same block of 100 numbers as C1012, but with the five-character code in
             // front of it and no 500 blanks behind it.
             RequestC1026().Send(out, "L-BIB", "BIB01", entries, 3, "DN");
         },
         "", Pad("BIB01", 20) + Blanks(30) + Zeros(6) + Pad("DN", 5) + entryBlock + Zeros(6)},
        {"line of a text", "C1030",
         [&](RequestResult &out) { RequestC1030().Send(out, "L-BIB", 6, "Ships", false); }, "",
         Digits(6, 6) + Pad("Ships", 100) + Zeros(12)},
        {"line of a heading", "C1030",
         [&](RequestResult &out) { RequestC1030().Send(out, "L-BIB", 6, "Ships", true); },
         "HEADING", Digits(6, 6) + Pad("Ships", 100) + Zeros(12)},
        {"entry lines", "C1004",
         [&](RequestResult &out) { RequestC1004().Send(out, "L-BIB", "BIB01", 345); }, "",
         Pad("BIB01", 20) + Blanks(30) + Zeros(6) + Digits(345, 9) + Blanks(5) + Zeros(9) +
             Zeros(3) + Blanks(50000)},
    };
    // Runs the cases in table order, which the shared objects depend on. The calls' results aren't
    // checked, only what was sent.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RequestResult out;
        c.run(out);
        ASSERT_FALSE(SentRequests().empty());
        // Refers to the last request, so it must be taken after the call and is fetched anew in
        // each round.
        const std::string &wire = SentRequests().back();
        // Only "set to file" takes its library from the set; all other cases pass "L-BIB".
        const char *library = std::string(c.name) == "set to file" ? "L-SET" : "L-BIB";
        EXPECT_EQ(wire.substr(0, kHeader), HeaderOf(c.code, c.action, library));
        std::string body = wire.substr(kHeader);
        // Needed next to the prefix comparison below, which alone would accept a body with surplus
        // characters after the expected ones.
        EXPECT_EQ(body.size(), c.body.size());
        size_t at = 0;
        // Counts the equal leading characters, so that a mismatch is reported by position instead
        // of printing two bodies of up to 58585 characters.
        while (at < body.size() && at < c.body.size() && body[at] == c.body[at])
            ++at;
        // The count never passes the end of the body, so substr is valid even when the body is too
        // short; it then yields an empty text.
        EXPECT_EQ(at, c.body.size()) << "first difference at " << at << ": \""
                                     << body.substr(at, 40) << "\"";
    }
    // Force "Y" for an existing file.
    RequestResult out;
    RequestC1019().SetToFile(out, narrowed, 6, "myset", true);
    EXPECT_EQ(SentBody().substr(0, 1), "Y");
}

TEST_F(SearchRecords, LanguageListHoldsTenAndClears) {
    RequestC1011 find;
    // Adds "L00" to "L10", one more than fits. The eleventh is dropped without disturbing the
    // others, and ten codes of three characters fill the 30 of the field exactly.
    for (int i = 0; i < 11; ++i)
        find.AddLanguage("L" + Digits(i, 2));
    EXPECT_EQ(find.LanguageCount(), 10);
    RequestResult out;
    find.FindCcl(out, "L-BIB", "BIB01", "WRD = x", "L", false);
    std::string all;
    for (int i = 0; i < 10; ++i)
        all += "L" + Digits(i, 2);
    EXPECT_EQ(SentBody().substr(20, 30), all);
    // ClearSets empties the language list too, so the next find sends the field blank.
    find.ClearSets();
    EXPECT_EQ(find.LanguageCount(), 0);
    find.FindCcl(out, "L-BIB", "BIB01", "WRD = x", "L", false);
    EXPECT_EQ(SentBody().substr(20, 30), Blanks(30));
}

// A find's reply body as Server writes it, with the counts and set number.
std::string FoundReply(const std::string &queryLong, long count, long set) {
    // Same fields as FindBody, but with the long query and the last 24 characters filled. The
    // short query is always "WRD = (rose)", so a test tells replies apart by the long query, the
    // counts and the set number.
    return HeaderOf("C1011", "") + Pad("BIB01", 20) + Blanks(30) + Zeros(6) + "999" +
           Zeros(900) + "L" + Pad("WRD = (rose)", 500) + Pad(queryLong, 2000) + "N" +
           Digits(count, 9) + Digits(count, 9) + Digits(set, 6);
}

TEST_F(SearchRecords, FoundSetIsKeptOnlyAfterASuccess) {
    RequestC1011 find;
    // Only one reply is queued for the first find. The second gets its own further down, and the
    // third finds none.
    RecordedReplies().push_back(FoundReply("WRD = (rose) : 12", 12, 7));
    RequestResult out;
    find.FindCcl(out, "L-BIB", "BIB01", "WRD = (rose)", "L", false);
    ASSERT_EQ(out.error_code, 0);
    const SearchSetInfo &info = find.SetInfo();
    // The reply's body has no library field, so this value can't come from there, unlike the base
    // below it.
    EXPECT_STREQ(info.library, "L-BIB");
    EXPECT_STREQ(info.base, "BIB01");
    EXPECT_STREQ(info.query, "WRD = (rose)");
    EXPECT_STREQ(info.query_long, "WRD = (rose) : 12");
    EXPECT_STREQ(info.set_kind, "L");
    EXPECT_EQ(info.no_results, 12);
    EXPECT_EQ(info.no_results_2, 12);
    EXPECT_EQ(info.set_number, 7);
    EXPECT_EQ(info.position, 0);

    // A refused find and a transport failure keep the set.
    HeaderBytes refused;
    // An error header in front of a complete body.
    refused.service = "C1011";
    refused.library = "L-BIB";
    refused.code = 20;
    refused.control = 2017;
    refused.text = "Query too long";
    // The substr removes the success header of FoundReply and leaves its body, with count 99 and
    // set 9. Those values must not turn up in the kept set, which shows that the body is passed
    // over when the header reports an error.
    RecordedReplies().push_back(refused.Bytes() + FoundReply("other", 99, 9).substr(kHeader));
    find.FindCcl(out, "L-BIB", "BIB01", "WRD = (other)", "L", false);
    EXPECT_EQ(out.error_code, 20);
    EXPECT_STREQ(out.error_text, "Query too long");
    // No reply is left in the queue, so this call ends with the transport error -5, not with a
    // code from a header.
    find.FindCcl(out, "L-BIB", "BIB01", "WRD = (other)", "L", false);
    EXPECT_EQ(out.error_code, -5);
    // Still the 7 of the first reply, not the 9 of the refused one.
    EXPECT_EQ(find.SetInfo().set_number, 7);
    EXPECT_STREQ(find.SetInfo().query_long, "WRD = (rose) : 12");
}

// The count in the reply is 9999, but its field holds 36000 / 9 = 4000 numbers, so reading by the
// count alone would run past the end of the record.
TEST_F(SearchRecords, RecordNumbersOfASetAreCutAt4000) {
    RequestC1010 sets;
    std::string numbers;
    for (int i = 1; i <= 4000; ++i)
        numbers += Digits(i, 9);
    // A reply that claims more numbers than the layout holds.
    RecordedReplies().push_back(HeaderOf("C1010", "GET-SET") + Digits(5, 6) + Zeros(6) +
                                Blanks(20) + Digits(9999, 6) + numbers);
    RequestResult out;
    sets.GetSet(out, "L-BIB", 5, 0);
    ASSERT_EQ(out.error_code, 0);
    // Stops the test on a wrong count, because back() below needs a list that isn't empty.
    ASSERT_EQ(sets.NumberOfDocs(), 4000);
    // The numbers run from 1 to 4000, so the last one equals the count only if none was skipped or
    // shifted.
    EXPECT_EQ(sets.DocNumbers().back(), 4000);
    // A failed call keeps them.
    sets.GetSet(out, "L-BIB", 5, 0);
    // Nothing is queued for the second GetSet, so it fails with -5 and the list must stay as it
    // was.
    EXPECT_EQ(out.error_code, -5);
    EXPECT_EQ(sets.NumberOfDocs(), 4000);
    // The new set of CREATE-SET.
    RecordedReplies().push_back(HeaderOf("C1010", "CREATE-SET") + Digits(8, 6) + Zeros(6) +
                                Blanks(20) + Zeros(6));
    const int32_t one[] = {42};
    sets.CreateSet(out, "L-BIB", "BIB01", 1, one);
    ASSERT_EQ(out.error_code, 0);
    // CREATE-SET answers with the new set in the first six digits, the place where the request
    // sent zeros.
    EXPECT_EQ(sets.CreatedSet(), 8);
}

// A C1020 reply body after the request fields: no_acc, both links, the keys and the lines.
std::string ScanReply(long count, const std::string &previous, const std::string &next,
                      const std::string &lines) {
    // The request leaves 4000 blanks and 13 characters where this reply has the two links of 2000,
    // the "K", and the key's set and entry as six digits each, here 3 and 12.
    return HeaderOf("C1020", "TEXT") + " N" + Pad("BIB01", 20) + Blanks(30) + Zeros(6) + "L" +
           Pad("AUT", 5) + Pad("smith", 2000) + Blanks(500) + "0115" + Blanks(2000) +
           Digits(count, 4) + Pad(previous, 2000) + Pad(next, 2000) + "K" + Digits(3, 6) +
           Digits(12, 6) + lines;
}

TEST_F(SearchRecords, ScanLinesStopAtTheRoomAndTheField) {
    RequestC1020 scan;
    std::string many;
    // Sends 120 entries, more than the 100 lines that are kept, so Line(99) must be "Term 099" and
    // the last 20 are dropped.
    for (int i = 0; i < 120; ++i)
        many += Entry("Term " + Digits(i, 3));
    RecordedReplies().push_back(ScanReply(120, "P1", "N1", many));
    RequestResult out;
    scan.ScanText(out, "L-BIB", "BIB01", "AUT", "L", "smith");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(scan.LineCount(), 100);
    EXPECT_STREQ(scan.Line(99), "Term 099");
    EXPECT_TRUE(scan.HasPrevious());
    EXPECT_EQ(scan.PreviousLink(), "P1");
    EXPECT_EQ(scan.NextLink(), "N1");
    EXPECT_EQ(scan.ReqCode(), "AUT");
    EXPECT_EQ(scan.ReqText(), "smith");
    EXPECT_EQ(scan.Record().Msg().key_set, 3);
    EXPECT_EQ(scan.Record().Msg().key_entry, 12);
    // The caption line comes on top of the count; no entries, no lines.
    RecordedReplies().push_back(
        ScanReply(2, "P1", "N1", Entry("Head") + Entry("One") + Entry("Two") + Entry("Three")));
    scan.ScanText(out, "L-BIB", "BIB01", "AUT", "L", "smith");
    // A count of 2 gives three lines, "Head", "One" and "Two". "Three" is in the field but lies
    // beyond the count.
    ASSERT_EQ(scan.LineCount(), 3);
    EXPECT_STREQ(scan.Line(2), "Two");
    RecordedReplies().push_back(ScanReply(0, "", "", Entry("Head")));
    scan.ScanText(out, "L-BIB", "BIB01", "AUT", "L", "smith");
    // With a count of 0 even the caption is dropped, although the reply carries one.
    EXPECT_EQ(scan.LineCount(), 0);
    // A count past the entries the field holds: the split ends with the field.
    RecordedReplies().push_back(ScanReply(9, "P1", "N1", Entry("One") + Entry("Two")));
    scan.ScanText(out, "L-BIB", "BIB01", "AUT", "L", "smith");
    ASSERT_EQ(out.error_code, 0);
    // A count of 9 would allow ten lines, but only two entries are in the field.
    ASSERT_EQ(scan.LineCount(), 2);
    EXPECT_STREQ(scan.Line(1), "Two");

    // C1004's lines: at most 300 of a three-digit count.
    RequestC1004 detail;
    std::string lines;
    // The count "400" is cut to 300, and no extra caption line is reckoned in, so the last line is
    // "L299". The 40000 characters sent have to hold at least those 300 entries.
    for (int i = 0; i < 400; ++i)
        lines += Entry("L" + Digits(i, 3));
    RecordedReplies().push_back(HeaderOf("C1004", "") + Pad("BIB01", 20) + Blanks(30) +
                                Zeros(6) + Digits(345, 9) + Blanks(5) + Zeros(9) + "400" +
                                lines.substr(0, 40000));
    detail.Send(out, "L-BIB", "BIB01", 345);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(detail.LineCount(), 300);
    EXPECT_STREQ(detail.Line(299), "L299");
}

TEST_F(SearchRecords, SetFileExistsInEitherCaseAndBrowseCarriesTheMessage) {
    RequestC1019 files;
    SearchSetInfo set;
    // The only field filled in, since SetToFile takes the library for its header from the set.
    std::strcpy(set.library, "L-BIB");
    RequestResult out;
    for (const char *answer : {"Y", "y", "N"}) {
        // The answer is the second character of the body, behind the force flag.
        RecordedReplies().push_back(HeaderOf("C1019", "SETTOFILE") + "N" + answer +
                                    Digits(6, 6) + Pad("myset", 10));
        files.SetToFile(out, set, 6, "myset", false);
        ASSERT_EQ(out.error_code, 0);
        EXPECT_EQ(files.FileExists(), answer[0] != 'N') << answer;
    }
    RecordedReplies().push_back(HeaderOf("C1019", "FILETOSET") + "  " + Digits(12, 6) +
                                Pad("myset", 10));
    files.FileToSet(out, "L-BIB", "myset");
    // The set made from the file comes back in the six digits that the request sent as zeros.
    EXPECT_EQ(files.SetNumber(), 12);

    RequestC1012 browse;
    HeaderBytes h;
    h.service = "C1012";
    h.library = "L-BIB";
    // A text that comes with a successful reply must reach message_text without turning into an
    // error.
    h.message = "3 records";
    RecordedReplies().push_back(h.Bytes() + Pad("BIB01", 20) + Blanks(30) + Zeros(6) +
                                Zeros(900) + Blanks(500) + Digits(14, 6));
    const int32_t entries[] = {1};
    browse.Browse(out, "L-BIB", "BIB01", entries, 1, false);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STREQ(out.message_text, "3 records");
    // The new set is the last six digits of the reply, after the entries and the 500 blanks.
    EXPECT_EQ(browse.SetNumber(), 14);
}

} // namespace
