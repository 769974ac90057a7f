// The search screens' request classes against the real Server on the demo runtime with its
// bibliographic samples, through the client test fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/requests/display_requests.h"
#include "client/requests/search_requests.h"
#include "client/requests/tree_requests.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"

namespace {

// One running Server and one login serve the whole suite, and the request objects come from
// Instance(), so their results outlive the call that made them. A test therefore copies what it
// still needs before it calls the same object again.
ClientServerFixture fixture;

// The expected counts, such as 3 for "sound", 8 for "music" and 1 for "puget", belong to the demo
// samples: changing those means changing the tests. Set numbers depend on what ran before, so they
// are compared with each other or with 0, not with fixed values.
class SearchRequests : public testing::Test {
public:
    // A failed ASSERT returns from this function at once, so the login is not tried on a Server
    // that did not start.
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_search_", true));
        ClientServerSetup setup;
        ASSERT_TRUE(fixture.Start(setup, 1)) << fixture.Errors();
        fixture.LogIn(1, "CATALOGUER", "DEMO-CAT");
    }
    static void TearDownTestSuite() {
        fixture.Close();
    }

protected:
    // A find by one index and term; its set.
    static SearchSetInfo Found(const char *index, const char *term) {
        RequestC1011 &find = *RequestC1011::Instance();
        RequestResult out;
        find.Find(out, "L-BIB", "L-BIB", index, "L", term, false, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr);
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a
        // failed find the test goes on with whatever SetInfo() holds, and the index and term in
        // the message tell which find it was.
        EXPECT_EQ(out.error_code, 0) << index << " " << term << ": " << out.error_text;
        // Returned by value: the caller's set details stay as they are when the next find refills
        // the shared object.
        return find.SetInfo();
    }
};

// Follows one set through its life: found, narrowed, combined, loaded again by number, read as
// record numbers, copied, sorted and renamed. The steps build on each other, hence ASSERT wherever
// a later one needs the result.
TEST_F(SearchRequests, FindNarrowCombineAndTheSetsNumbers) {
    SearchSetInfo words = Found("WRD", "sound");
    EXPECT_STREQ(words.library, "L-BIB");
    EXPECT_STREQ(words.base, "L-BIB");
    EXPECT_STREQ(words.set_kind, "L");
    EXPECT_EQ(words.no_results, 3);
    EXPECT_EQ(words.no_results_2, words.no_results);
    EXPECT_GT(words.set_number, 0);
    EXPECT_STRNE(words.query_long, "");

    RequestC1011 &find = *RequestC1011::Instance();
    RequestResult out;
    // AND inside the set can only shrink it: of the three "sound" records one also has "puget" in
    // the WTI index.
    find.FindInSet(out, "L-BIB", "L-BIB", words, "WTI", "AND", "puget", false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    SearchSetInfo narrowed = find.SetInfo();
    EXPECT_EQ(narrowed.no_results, 1);
    // Narrowing makes a new set. The old number has to stay usable, since the combine and the
    // GetSet below still work with it.
    EXPECT_NE(narrowed.set_number, words.set_number);

    SearchSetInfo other = Found("WRD", "music");
    SearchSetInfo both[] = {words, other};
    find.CombineSets(out, "L-BIB", "L-BIB", both, 2, "OR");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // A union is at least as large as its larger part. With 3 and 8 records it has between 8 and
    // 11, depending on how many are in both, so just the lower bound is checked.
    EXPECT_GE(find.SetInfo().no_results, std::max(words.no_results, other.no_results));

    // SetInfo() now describes the combined set. Loading by number has to bring back the narrowed
    // one.
    find.LoadSet(out, "L-BIB", narrowed.set_number);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(find.SetInfo().set_number, narrowed.set_number);
    EXPECT_EQ(find.SetInfo().no_results, narrowed.no_results);

    // The set's record numbers, and a set made of them.
    RequestC1010 &sets = *RequestC1010::Instance();
    sets.GetSet(out, "L-BIB", words.set_number, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(sets.NumberOfDocs(), words.no_results);
    // A copy of the numbers, because the same object makes the new set and then reads it back, and
    // the counts below are compared with this first reading.
    std::vector<int32_t> numbers = sets.DocNumbers();
    // all_of is also true for an empty vector; the count asserted above rules that out.
    EXPECT_TRUE(std::all_of(numbers.begin(), numbers.end(), [](int32_t n) { return n > 0; }));
    sets.CreateSet(out, "L-BIB", "L-BIB", static_cast<int32_t>(numbers.size()), numbers.data());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    int32_t copy = sets.CreatedSet();
    EXPECT_GT(copy, 0);
    sets.GetSet(out, "L-BIB", copy, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(sets.NumberOfDocs(), static_cast<int32_t>(numbers.size()));

    // Sorting and a new text are answered; a failed GET-SET keeps the numbers.
    RequestC1021::Instance()->Sort(out, "L-BIB", copy, "D", "00001", "", "");
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    RequestC1018::Instance()->Send(out, "L-BIB", copy, "L", "Copied set");
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    // The answer to the new text carries no proof that it was kept. Loading the set again shows
    // the text Server now has for it.
    find.LoadSet(out, "L-BIB", copy);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(find.SetInfo().query_long, "Copied set");
    sets.GetSet(out, "L-BIB", copy, 100000);
    EXPECT_NE(out.error_code, 0);
    EXPECT_EQ(sets.NumberOfDocs(), static_cast<int32_t>(numbers.size()));

    // A set of the records one record's links lead to.
    RequestC1009::Instance()->CreateSet(out, "L-BIB", numbers.front(), "PARTS");
    // Zero and positive codes both pass; a negative one fails the test.
    EXPECT_GE(out.error_code, 0) << out.error_text;
}

// Writes one file name three times: new, not forced, forced. The two sets differ in size, 8
// records against 1, so the count read back tells which of them the file holds. The first write
// expects no CLIENTSET file yet, so another test must not leave one behind.
TEST_F(SearchRequests, SetToFileAndBack) {
    SearchSetInfo words = Found("WRD", "music");
    RequestC1019 &files = *RequestC1019::Instance();
    RequestResult out;
    files.SetToFile(out, words, words.set_number, "CLIENTSET", false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_FALSE(files.FileExists());
    // Not forced over an existing file: Server says it exists.
    SearchSetInfo narrowed = Found("WTI", "puget");
    files.SetToFile(out, narrowed, narrowed.set_number, "CLIENTSET", false);
    // A write held back by an existing file still has error code 0. FileExists() is the one sign
    // of it here, so a caller has to look at both.
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(files.FileExists());
    files.FileToSet(out, "L-BIB", "CLIENTSET");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    RequestC1010 &sets = *RequestC1010::Instance();
    sets.GetSet(out, "L-BIB", files.SetNumber(), 0);
    // Still the eight "music" records: the unforced write left the file's content alone.
    EXPECT_EQ(sets.NumberOfDocs(), words.no_results);
    // Forced: overwritten.
    files.SetToFile(out, narrowed, narrowed.set_number, "CLIENTSET", true);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    files.FileToSet(out, "L-BIB", "CLIENTSET");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    sets.GetSet(out, "L-BIB", files.SetNumber(), 0);
    // One record means the forced write replaced the content; adding to it would have left at
    // least eight.
    EXPECT_EQ(sets.NumberOfDocs(), 1);
}

// The terms of the last scan's entry lines (Server puts a heading line first; an entry's
// number is its place in that reply).
std::vector<std::string> ScanEntries() {
    RequestC1020 &scan = *RequestC1020::Instance();
    std::vector<std::string> terms;
    for (int32_t i = 0; i < scan.LineCount(); ++i) {
        std::string line = scan.Line(i);
        // The term stands between two fixed marks, and the first is nine characters long, hence
        // the 9 in the substr below. In "080L01000Bach0013010" from is 0 and to is 13, which gives
        // four characters from place 9: "Bach".
        size_t from = line.find("080L01000");
        // Without the first mark the search starts at 0, but its result does not matter then, as
        // the condition below drops the line.
        size_t to = line.find("0013010", from == std::string::npos ? 0 : from);
        if (line.find("ACC  ") != std::string::npos && from != std::string::npos &&
            to != std::string::npos)
            terms.push_back(line.substr(from + 9, to - from - 9));
    }
    return terms;
}

// The scan object keeps the links to the neighbouring pages between calls, and the calls with an
// empty text follow them. Another scan in between would move the links, so the order of the calls
// is part of the test.
TEST_F(SearchRequests, ScanForwardAndBackReturnsToTheSameEntries) {
    RequestC1020 &scan = *RequestC1020::Instance();
    RequestResult out;
    scan.ScanText(out, "L-BIB", "L-BIB", "AUT", "L", "a");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    std::vector<std::string> first = ScanEntries();
    ASSERT_GT(first.size(), 2u);
    EXPECT_EQ(scan.ReqCode(), "AUT");
    ASSERT_TRUE(scan.HasNext());
    EXPECT_FALSE(scan.HasPrevious()); // the index begins on this page

    // Forward with the kept link: the entries after the first page; the previous-page link
    // is not refreshed.
    scan.Scan(out, "L-BIB", "L-BIB", "", 1, true);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    std::vector<std::string> second = ScanEntries();
    ASSERT_GT(second.size(), 2u);
    // The second page's first term is not on the first page, so the pages do not overlap there.
    EXPECT_EQ(std::find(first.begin(), first.end(), second.front()), first.end());
    EXPECT_FALSE(scan.HasPrevious());
    ASSERT_TRUE(scan.HasNext());

    // -1 pages forward and refreshes both links; backward from that page's previous link
    // comes back to the second page's entries.
    scan.Scan(out, "L-BIB", "L-BIB", "", -1, true);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    std::vector<std::string> third = ScanEntries();
    ASSERT_FALSE(third.empty());
    // The backward call below follows this link, so the test stops here without it.
    ASSERT_TRUE(scan.HasPrevious());
    scan.Scan(out, "L-BIB", "L-BIB", "", 0, true);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    std::vector<std::string> back = ScanEntries();
    ASSERT_GT(back.size(), 1u);
    // Counts how many of the second page's terms came back, wherever they stand on the page.
    size_t again = std::count_if(second.begin(), second.end(), [&back](const std::string &t) {
        return std::find(back.begin(), back.end(), t) != back.end();
    });
    // One missing term is allowed: of ten terms nine are enough (9 + 1 >= 10), eight are not.
    // Adding on the left avoids subtracting from an unsigned size.
    EXPECT_GE(again + 1, second.size()); // the page's last term may stand after the link
    // No term of the third page may appear, which shows that the scan really moved back.
    for (const std::string &t : third)
        EXPECT_EQ(std::find(back.begin(), back.end(), t), back.end()) << t;
}

TEST_F(SearchRequests, BrowseLineOfATextAndEntryLines) {
    RequestC1020 &scan = *RequestC1020::Instance();
    RequestResult out;
    scan.ScanText(out, "L-BIB", "L-BIB", "AUT", "L", "bach");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_GT(scan.LineCount(), 2);
    // The entry numbers of the scan lines ("ACC  " and nine digits).
    std::vector<int32_t> entries;
    for (int32_t i = 0; i < scan.LineCount(); ++i) {
        std::string line = scan.Line(i);
        size_t at = line.find("ACC  ");
        // "ACC  " takes five characters and five more are skipped, so the digits fill places at +
        // 10 to at + 18 and the line needs at + 19 characters. For "ACC  L-BIB000000012" that is
        // exactly its length of 19, and stoi reads 12, leading zeros and all.
        if (at != std::string::npos && line.size() >= at + 19)
            entries.push_back(std::stoi(line.substr(at + 10, 9)));
    }
    // Browse below is told to read two numbers from this vector, so fewer would let it read past
    // the end.
    ASSERT_GE(entries.size(), 2u) << scan.Line(1);

    RequestC1012 &browse = *RequestC1012::Instance();
    browse.Browse(out, "L-BIB", "L-BIB", entries.data(), 2, false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_GT(browse.SetNumber(), 0);

    RequestC1030 &line = *RequestC1030::Instance();
    // Works on the set Browse has just made, so it has to come after it.
    line.Send(out, "L-BIB", browse.SetNumber(), "1", false);
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_GT(line.LineNumber(), 0);

    RequestC1004 &detail = *RequestC1004::Instance();
    detail.Send(out, "L-BIB", "L-BIB", entries.front());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_GT(detail.LineCount(), 0);
}

TEST_F(SearchRequests, SetOfNumbersCodeIsUnknownToServer) {
    const int32_t numbers[] = {1, 2};
    RequestC1026 &sets = *RequestC1026::Instance();
    RequestResult out;
    sets.Send(out, "L-BIB", "L-BIB", numbers, 2, "DN");
    EXPECT_EQ(out.error_code, 99);
    // A refused call must not leave a number that looks like a set.
    EXPECT_EQ(sets.SetNumber(), 0);
}

TEST_F(SearchRequests, FullDisplayPagesFromTheStart) {
    SearchSetInfo puget = Found("WTI", "puget");
    RequestC1010 &sets = *RequestC1010::Instance();
    RequestResult out;
    sets.GetSet(out, "L-BIB", puget.set_number, 0);
    ASSERT_EQ(sets.NumberOfDocs(), 1);
    RequestC1001 &full = *RequestC1001::Instance();
    // Select names the record and has no result of its own; ClearParams then asks for the lines,
    // from 0 and up to 40, and reports any error.
    full.Select("L-BIB", sets.DocNumbers().front(), 1);
    full.ClearParams(out, 0, 40);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(full.first_line, nullptr);
    ASSERT_GT(full.line_count, 3);
    // line_count covers the lines delivered, TotalLines() the whole display, which may be longer
    // than one page.
    EXPECT_GE(full.TotalLines(), full.line_count);
    std::string shown;
    for (int32_t i = 0; i < full.line_count; ++i) {
        // The lines are plain pointers, and adding a null one to a string is undefined, so the
        // test stops before that.
        ASSERT_NE(full.lines[i], nullptr) << i;
        shown += full.lines[i];
    }
    EXPECT_NE(shown.find("Puget Sound"), std::string::npos) << shown;
}

TEST_F(SearchRequests, OverviewTreeChildrenAndNodeText) {
    SearchSetInfo puget = Found("WTI", "puget");
    RequestC1010 &sets = *RequestC1010::Instance();
    RequestResult out;
    sets.GetSet(out, "L-BIB", puget.set_number, 0);
    ASSERT_EQ(sets.NumberOfDocs(), 1);
    int32_t record = sets.DocNumbers().front();

    RequestC1507 &tree = *RequestC1507::Instance();
    tree.Send(out, "L-BIB", record);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_GT(tree.LineCount(), 0);
    EXPECT_EQ(tree.Line(0).rep_level, 0);
    for (int32_t i = 1; i < tree.LineCount(); ++i) {
        EXPECT_GE(tree.Line(i).rep_level, 1) << i; // one top node
        // The lines list each node ahead of its children, so a level may rise by one at most but
        // fall by more: 0, 1, 2, 1 is a proper tree, 0, 1, 3 is not.
        EXPECT_LE(tree.Line(i).rep_level, tree.Line(i - 1).rep_level + 1) << i;
    }
    EXPECT_EQ(std::string(tree.Line(0).node_key).substr(0, 5), "L-BIB");

    // The record's node: one child whose key has five blanks before the number, which goes
    // back unchanged.
    char key[32];
    // The number is padded to nine digits: record 12 gives "L-BIB000000012".
    std::snprintf(key, sizeof key, "L-BIB%09d", record);
    RequestC1501 &children = *RequestC1501::Instance();
    children.Send(out, "L-BIB", "ADM-PARENT", key);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(children.LineCount(), 1);
    // Key and type are copied into strings, because the next Send goes through the object that
    // holds these lines.
    std::string child = children.Line(0).node_key;
    std::snprintf(key, sizeof key, "L-BIB     %09d", record);
    EXPECT_EQ(child, key);
    std::string childType = children.Line(0).rep_type;
    children.Send(out, "L-BIB", childType, child);
    EXPECT_EQ(out.error_code, 0) << out.error_text;

    RequestC1502 &info = *RequestC1502::Instance();
    // The buffer still holds the form with blanks, so the short key is written again.
    std::snprintf(key, sizeof key, "L-BIB%09d", record);
    info.Send(out, "L-BIB", "BIB", key);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_NE(info.Text().find("Puget"), std::string::npos) << info.Text();
    std::string kept = info.Text();
    info.Send(out, "L-XYZ", "BIB", "L-XYZ000000001");
    EXPECT_NE(out.error_code, 0);
    // After a failed call Text() still gives the earlier node's text, so the error code has to be
    // checked before the text is used.
    EXPECT_EQ(info.Text(), kept);
}

TEST_F(SearchRequests, BriefListsItemsLocateAndPrint) {
    // All words reach the words of titles, names and subjects: eight demo titles hold "music".
    SearchSetInfo music = Found("WRD", "music");
    ASSERT_EQ(music.no_results, 8);
    RequestC1005 &brief = *RequestC1005::Instance();
    RequestResult out;
    brief.SelectSet("L-BIB", "L-BIB", music.set_number, 0);
    brief.ClearParams(out, 0, 10);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_NE(brief.first_line, nullptr);
    // Eight records fit into the page of ten, so page and total agree. The heading line is kept
    // apart in first_line and is not counted.
    EXPECT_EQ(brief.line_count, 8);
    EXPECT_EQ(brief.TotalLines(), 8);
    // Copies of the lines, as the second listing refills the same object.
    std::vector<std::string> listed;
    for (int32_t i = 0; i < brief.line_count; ++i)
        listed.push_back(brief.lines[i]);

    // The same records chosen by their numbers.
    RequestC1010 &sets = *RequestC1010::Instance();
    sets.GetSet(out, "L-BIB", music.set_number, 0);
    std::vector<int32_t> numbers = sets.DocNumbers();
    // The call below passes 8 as a literal along with this vector's data, so the size has to be
    // exactly that.
    ASSERT_EQ(numbers.size(), 8u);
    brief.SelectRecords("L-BIB", "L-BIB", 8, numbers.data(), 0);
    brief.ClearParams(out, 0, 10);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(brief.line_count, 8);
    for (int32_t i = 0; i < brief.line_count; ++i)
        EXPECT_EQ(std::string(brief.lines[i]), listed[static_cast<size_t>(i)]) << i;

    // The demo's first title has two items: their lines after the heading line. Server sends
    // no bibliographic lines (a blank field).
    RequestC1022 &items = *RequestC1022::Instance();
    items.Select("L-BIB", 1, "");
    items.format_num = 999;
    items.ClearParams(out, 0, 20);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_NE(items.first_line, nullptr);
    // Both lines are read by index below, so their number is settled first.
    ASSERT_EQ(items.line_count, 2);
    EXPECT_EQ(items.TotalLines(), 2);
    EXPECT_NE(std::string(items.lines[0]).find("30001000000001"), std::string::npos);
    EXPECT_NE(std::string(items.lines[1]).find("30001000000002"), std::string::npos);
    EXPECT_EQ(items.bib_line_count, 0);

    // The locate query of a record by its author, in the record's own base, finds it (the
    // set's first record that has an author).
    RequestC1016 &locate = *RequestC1016::Instance();
    // 0 stands for "none found", as record numbers are above zero.
    int32_t authored = 0;
    for (int32_t number : numbers) {
        locate.Send(out, "L-BIB", "SAME-AUTHOR", number);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        // A record without an author is no error: the code is 0 and the query empty. Stopping at
        // the first filled query matters, because the next Send would replace it and the find
        // below would look for another record.
        if (!locate.Query().empty()) {
            authored = number;
            break;
        }
    }
    ASSERT_NE(authored, 0);
    RequestC1011 &find = *RequestC1011::Instance();
    find.FindCcl(out, "L-BIB", "L-BIB", locate.Query(), locate.QueryAlpha(), false);
    ASSERT_EQ(out.error_code, 0) << out.error_text << " " << locate.Query();
    ASSERT_GE(find.SetInfo().no_results, 1);
    // Reuses the object the music set was read with; the eight numbers live on in their own copy.
    sets.GetSet(out, "L-BIB", find.SetInfo().set_number, 0);
    // Begin and end come from separate calls, which works only while DocNumbers() returns a
    // reference to one kept vector.
    EXPECT_NE(std::find(sets.DocNumbers().begin(), sets.DocNumbers().end(), authored),
              sets.DocNumbers().end());

    // The printout of the set: Server's file name.
    RequestC1013 &print = *RequestC1013::Instance();
    RequestPrintParams params;
    params.number = 1;
    // Prints the music set from the start of the test, not the one just found by author.
    print.PrintSet(out, "L-BIB", music.set_number, 1, "P", "", "Music", params);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_FALSE(print.PrintFile().empty());
}

// The codes Server has no handler for.
TEST_F(SearchRequests, CorrectionCodesAreUnknownToServer) {
    RequestResult out;
    const int32_t numbers[] = {1};
    RequestC1029 &headings = *RequestC1029::Instance();
    headings.Get(out, "L-BIB", numbers, 1);
    EXPECT_EQ(out.error_code, 99);
    EXPECT_EQ(headings.LineCount(), 0);
    RequestC1032::Instance()->Get(out, "L-BIB", 1);
    EXPECT_EQ(out.error_code, 99);
    RequestC1027 &record = *RequestC1027::Instance();
    // Select only notes the choice here; the refusal shows once ClearParams sends the request.
    record.Select("L-BIB", 1, "");
    record.ClearParams(out, 0, 10);
    EXPECT_EQ(out.error_code, 99);
    RequestC1031 &set = *RequestC1031::Instance();
    set.Select("L-BIB", 1);
    set.ClearParams(out, 0, 10);
    EXPECT_EQ(out.error_code, 99);
    // A refused request must leave no entries to show.
    EXPECT_EQ(set.EntryCount(), 0);
}

} // namespace
