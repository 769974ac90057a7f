// The find view against the real Server on the demo runtime: simple, CCL and fixed finds into
// the result list, auto-show, refine, combinations, delete, print, set files and the query
// history's popups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "client/controls/check_lists.h"
#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/controls/unicode_edit.h"
#include "client/core/settings.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/splitters.h"
#include "client/requests/display_requests.h"
#include "client/requests/search_requests.h"
#include "client/search/history_popup.h"
#include "client/search/search_dialogs.h"
#include "client/search/search_panes.h"
#include "client/search/testing/recording_print.h"
#include "client/search/testing/tests/search_server_support.h"
#include "client/transport/library_directory.h"
#include "client/transport/transaction_log.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture fixture;
// Filled in SetUpTestSuite and shared by all tests of the suite, as the running Server is. The
// tests reach its transaction log through it and hand it to the print recorder.
LibraryDirectory *directory = nullptr;

// The record numbers of a set on Server.
std::set<int32_t> Numbers(const SearchSetInfo &set) {
    // A set drops duplicates and allows lookups, which the combination test needs to work out the
    // size of a union or a difference by itself.
    std::vector<int32_t> numbers = RecordsOf(set);
    return {numbers.begin(), numbers.end()};
}

// Server and its files live for the whole suite; the settings, the application and the panes are
// made anew for each test. A test that wants other settings writes them before calling Open,
// because the find view is created only there.
class FindServer : public testing::Test, protected SearchPanesScreen {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_find_", true));
        // The items' title number finds directly, and ADM is a record-number code beside it:
        // the items' fixed fields are then BAR, BIB, ADM and IDN.
        std::string dict = fixture.Runtime().dir() + "/dict/appl.ad";
        std::string text;
        {
            // The inner block closes the input stream before the same file is opened for writing
            // further down.
            std::ifstream in(dict);
            std::stringstream all;
            all << in.rdbuf();
            text = all.str();
        }
        const std::string bib = "INDEX=BIB,LONG='Title number',DEFIN=2,LINK=1;IDN";
        size_t at = text.find(bib);
        // The entry is matched character by character, so a dictionary with another wording stops
        // the suite here instead of letting the fixed-field tests fail later for no visible
        // reason.
        ASSERT_NE(at, std::string::npos);
        // The addition ends the BIB line with ",DIRECT=Y" and puts a new ADM line below it. This
        // happens before StartCataloguing, so Server starts with the changed dictionary.
        text.replace(at, bib.size(), bib + ",DIRECT=Y\nINDEX=ADM,LONG='Item numbers',DIRECT=Y");
        std::ofstream(dict, std::ios::binary) << text;
        // The items' file is a library of the same Server.
        directory = StartCataloguing(fixture, {{"Demo items", "L-ITM"}});
        ASSERT_NE(directory, nullptr);
        InstallShippedTexts({"message.dat"});
    }
    static void TearDownTestSuite() {
        fixture.Close();
    }

protected:
    void SetUp() override {
        // These values put each test on the same ground: one base, all three kinds of find, no
        // auto-show and the simple tab chosen. Settings are kept outside the view, so what an
        // earlier test wrote would otherwise still be in force.
        WriteSearchBases(SearchBaseLine("Catalogue", "L-BIB", "L-BIB"));
        WriteCommonSetting("SearchFind", "FindTypes", "S,C,F");
        WriteCommonSetting("SearchFind", "AutoShow", "0");
        WriteCommonZadIviSetting("SearchFind", "SelTab", "S");
        WriteCommonZadIviSetting("SearchFindCCL", "Bases", nullptr);
        OpenApp();
        OpenPanes();
    }
    void TearDown() override {
        ClosePanes();
        CloseApp();
    }
    // The find view, made on first use as the tree's Find item makes it.
    SearchFind *Open() {
        panes->ShowFind(1);
        find = panes->Find();
        EXPECT_NE(find, nullptr);
        if (find) {
            find->SetTemplateLibrary([] { return std::string("L-BIB"); });
            // The driver's presses and checks go to the window named here. After a dialog or a
            // popup has been handled, the tests call ActIn again to come back to the view.
            driver->ActIn(*find);
        }
        app->RunUntilIdle();
        return find;
    }
    // Sets the whole text at once and then sends the change notice, without single keystrokes. To
    // check what an edit does with typed keys, use the driver's TypeInto instead.
    void Type(int id, const std::string &text) {
        find->GetUnicodeEdit(id)->SetTextUtf8(text.c_str());
        app->Send(find, UI_COMMAND, MakeCommandParam(id, UI_EN_CHANGE), find->Item(id)->Handle());
    }
    void SelectCode(int combo, const std::string &code) { find->GetExpandCombo(combo)->SelectCode(code); }
    AListBox *Results() { return find->GetAListBox(SearchFind::kResults); }
    // The lines count from zero and replace the former selection. The order within the vector has
    // no effect, since a list only knows which lines are selected. One notice is sent at the end,
    // so the view sees the finished selection and not the steps towards it.
    void Select(std::vector<int> lines) {
        AListBox *list = Results();
        for (int i = 0; i < list->Count(); ++i) list->SetSelected(i, false);
        for (int i : lines) list->SetSelected(i, true);
        app->Send(find, UI_COMMAND, MakeCommandParam(SearchFind::kResults, UI_LBN_SELCHANGE), list->Handle());
        app->RunUntilIdle();
    }
    bool On(int id) { return find->Item(id)->Enabled(); }
    // A simple find of a title word.
    SearchSetInfo FindWord(const std::string &word) {
        SelectCode(SearchFind::kCode1, "WRD");
        Type(SearchFind::kText1, word);
        driver->Press(SearchFind::kOk);
        std::vector<SearchSetInfo> sets = find->Sets();
        return sets.empty() ? SearchSetInfo() : sets.back();
    }
    // Reads the record of the shared request object, so it shows the last find that was built
    // there. A find refused beforehand leaves the old text, which the length test relies on.
    std::string LastQuery() { return RequestC1011::Instance()->Record().Msg().query; }

    SearchFind *find = nullptr;
};

TEST(SimpleFindQueryTable, TheQueryTextOfTheThreeLines) {
    struct Case { const char *t1, *t2, *t3, *op2, *op3, *query; };
    const Case cases[] = {
        {"", "", "bach", "AND", "OR", "(C3 = (bach))"},
        {"sound", "", "music", "AND", "OR", "(C1 = (sound)) OR (C3 = (music))"},
        {"a", "b", "c", "AND", "NOT", "(C1 = (a)) AND (C2 = (b)) NOT (C3 = (c))"},
        {"", "b", "c", "NOT", "OR", "(C2 = (b)) OR (C3 = (c))"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SimpleFindQuery("C1", c.t1, "C2", c.t2, "C3", c.t3, c.op2, c.op3), c.query) << c.query;
}

TEST_F(FindServer, ASimpleFindListsItsSetOnceAndKeepsOneHistoryEntry) {
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(find->CurrentMode(), 'S');
    EXPECT_FALSE(On(SearchFind::kOk));
    SearchSetInfo set = FindWord("sound");
    EXPECT_EQ(LastQuery(), "(WRD = (sound))");
    ASSERT_EQ(Results()->Count(), 1);
    EXPECT_EQ(set.no_results, 3);
    EXPECT_TRUE(Results()->IsSelected(0));
    EXPECT_TRUE(On(SearchFind::kShow));
    EXPECT_TRUE(On(SearchFind::kSave));
    EXPECT_FALSE(On(SearchFind::kCross));
    // AutoShow 0: nothing went to the brief list.
    EXPECT_EQ(panes->Brief(), nullptr);
    driver->Press(SearchFind::kOk);  // the same query again: Server's new set takes the line
    EXPECT_EQ(find->History().Texts().size(), 1u);
    ASSERT_EQ(Results()->Count(), 1);
    // The number must change while the count stays 3: that tells a line that took over Server's
    // new set from one that was merely left alone.
    EXPECT_NE(find->Sets()[0].set_number, set.set_number);
    EXPECT_EQ(find->Sets()[0].no_results, 3);
    // The same words as a phrase are another find, and a repeat of either keeps the two lines.
    for (int round = 0; round < 2; ++round) {
        // The first pass with the box checked adds the second line; the three finds after it each
        // repeat one of the two and must not add any. The history still has one entry, because it
        // keeps the words and not the adjacency.
        for (int adjacent : {1, 0}) {
            find->Item(SearchFind::kSimpleAdjacent)->SetCheck(adjacent);
            driver->Press(SearchFind::kOk);
        }
        ASSERT_EQ(Results()->Count(), 2) << round;
    }
    find->Item(SearchFind::kSimpleAdjacent)->SetCheck(0);
    EXPECT_EQ(find->History().Texts().size(), 1u);
    // The codes used are remembered for the base.
    char value[101];
    ReadCommonZadIviSetting("SearchFindSimple", "L-BIB", "", value, sizeof value, 0, false);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix:
    // the first line's code comes first in the remembered list.
    EXPECT_EQ(std::string(value).rfind("WRD,", 0), 0u) << value;
}

// Adjacency goes with the query as its own flag: "Y" while the mode's box is checked, the query
// text the same; the fixed find sends "N" whatever the boxes say; FindAdjacency "Y" checks the
// boxes at start.
TEST_F(FindServer, AdjacencyIsSentAsItsFlagBesideTheUnchangedQuery) {
    WriteCommonSetting("SearchFind", "FindAdjacency", "Y");
    ASSERT_NE(Open(), nullptr);
    // Set back at once: the view has read "Y" by now, and SetUp does not write this setting, so
    // later tests would otherwise open with their boxes checked.
    WriteCommonSetting("SearchFind", "FindAdjacency", "N");
    for (int box : {int(SearchFind::kSimpleAdjacent), int(SearchFind::kCclAdjacent), int(SearchFind::kRefineAdjacent)})
        EXPECT_EQ(find->Item(box)->Check(), 1) << box;
    auto flag = [] { return std::string(RequestC1011::Instance()->Record().Msg().adjacent); };
    for (int checked : {1, 0}) {
        find->Item(SearchFind::kSimpleAdjacent)->SetCheck(checked);
        SelectCode(SearchFind::kCode1, "WRD");
        Type(SearchFind::kText1, "sound");
        Type(SearchFind::kText3, "region");
        driver->Press(SearchFind::kOk);
        EXPECT_EQ(LastQuery(), "(WRD = (sound)) AND (WRD = (region))");
        EXPECT_EQ(flag(), checked ? "Y" : "N");
    }
    // The view is moved to another tab in three steps: the tab itself, its screen, and the message
    // that tells the view. With all three kinds of find allowed, index 0 is the simple, 1 the CCL
    // and 2 the fixed find.
    find->ScreenTabs()->SelectTab(1);
    find->ShowScreen(1);
    app->Send(find, kMsgShowScreen, 1, 0);
    Type(SearchFind::kCclText, "WRD = puget sound");
    driver->Press(SearchFind::kOk);
    EXPECT_EQ(LastQuery(), "WRD = puget sound");
    // The loop above left the simple box unchecked, so this "Y" can come only from the CCL tab's
    // own box, checked since the view opened.
    EXPECT_EQ(flag(), "Y");
    // Checked again on purpose: the "N" of the fixed find must not be explained by a box that
    // happens to be off.
    find->Item(SearchFind::kSimpleAdjacent)->SetCheck(1);
    find->ScreenTabs()->SelectTab(2);
    find->ShowScreen(2);
    app->Send(find, kMsgShowScreen, 2, 0);
    ASSERT_EQ(find->CurrentMode(), 'F');
    Type(SearchFind::kFixedEdits[0], "0295742");
    driver->Press(SearchFind::kOk);
    EXPECT_EQ(flag(), "N");
}

TEST_F(FindServer, AutoShowShowsASetOfOneToAutoShowRecordsButNeverAnEmptyOne) {
    WriteCommonSetting("SearchFind", "AutoShow", "5");
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(find->AutoShow(), 5);
    SearchSetInfo none = FindWord("zzzqqqnothing");
    // The limit is 5, and a set is shown from one record up to that number. The empty set falls
    // below the range and opens no brief list; the three records of "sound" lie within it.
    EXPECT_EQ(none.no_results, 0);
    EXPECT_EQ(panes->Brief(), nullptr);
    EXPECT_FALSE(On(SearchFind::kShow));
    SearchSetInfo three = FindWord("sound");
    ASSERT_EQ(three.no_results, 3);
    ASSERT_NE(panes->Brief(), nullptr);
    EXPECT_EQ(panes->Brief()->Set().set_number, three.set_number);
}

TEST_F(FindServer, ALongSimpleQueryIsRefusedNotSentCut) {
    ASSERT_NE(Open(), nullptr);
    SelectCode(SearchFind::kCode1, "WRD");
    // The two texts alone make 600 characters, past the limit of 500 before any codes and brackets
    // are added.
    Type(SearchFind::kText1, std::string(300, 'a'));
    Type(SearchFind::kText2, std::string(300, 'b'));
    directory->Transactions();
    int before = Results()->Count();
    // The expectation comes before the press, because the box is shown and answered while Press is
    // still running.
    driver->ExpectBox("longer than 500", IDOK);
    driver->Press(SearchFind::kOk);
    EXPECT_EQ(Results()->Count(), before);

    // At Server's limit (each edit holds 450 bytes): a query of 500 characters goes whole, one
    // of 501 is refused.
    SelectCode(SearchFind::kCode2, "WRD");
    Type(SearchFind::kText1, std::string(25, 'a'));
    Type(SearchFind::kText2, std::string(450, 'b'));
    // The sum is 8 for "(WRD = (", 25 for the first text, 15 for the part between the texts, 450
    // for the second and 2 for the closing brackets: 500. One more letter in the first text makes
    // 501.
    std::string whole = "(WRD = (" + std::string(25, 'a') + ")) AND (WRD = (" + std::string(450, 'b') + "))";
    ASSERT_EQ(whole.size(), 500u);
    driver->Press(SearchFind::kOk);
    EXPECT_EQ(LastQuery(), whole);
    Type(SearchFind::kText1, std::string(26, 'a'));
    driver->ExpectBox("longer than 500", IDOK);
    driver->Press(SearchFind::kOk);
    EXPECT_EQ(LastQuery(), whole);
}

TEST_F(FindServer, CclOverThreeBasesWithOneFailingGivesTwoLinesAndNoAutoShow) {
    // The middle base names a library that cannot be searched, so the test also shows that a
    // failure does not keep the base after it from being searched. The first and third are the
    // same library under two base codes.
    WriteSearchBases(SearchBaseLine("Catalogue", "L-BIB", "L-BIB") + SearchBaseLine("Nowhere", "NOWHERE", "L-ZZZ") +
                     SearchBaseLine("Catalogue again", "CAT2", "L-BIB"));
    WriteCommonSetting("SearchFind", "AutoShow", "5");
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(find->Modes().ccl, 1);
    driver->Press(SearchFind::kTabs);  // no-op in headless, the tab is selected below
    find->ScreenTabs()->SelectTab(1);
    find->ShowScreen(1);
    app->Send(find, kMsgShowScreen, 1, 0);
    ASSERT_EQ(find->CurrentMode(), 'C');
    AExp_ListCtrl *bases = find->GetExpandListCtrl(SearchFind::kCclBases);
    ASSERT_EQ(bases->LineCount(), 3);
    EXPECT_TRUE(bases->IsTicked(0));  // nothing remembered: the first base
    for (int i = 0; i < 3; ++i) bases->SetTicked(i, true);
    Type(SearchFind::kCclText, "WRD = sound");
    driver->ExpectBox("", IDOK);  // the failing base's error
    // The log is emptied first, so that the count below covers only the finds of this one press.
    TransactionLog &log = directory->Transactions();
    while (log.Count() > 0) log.RemoveAt(0);
    driver->Press(SearchFind::kOk);
    ASSERT_EQ(Results()->Count(), 2);
    EXPECT_EQ(LastQuery(), "WRD = sound");  // the text unchanged
    // One find per ticked base, the failing one too; each set made from the same text.
    int finds = 0;
    // The comparison yields 0 or 1 for each log line. Three lines must name the service although
    // only two sets arrive, since the failing base was asked as well.
    for (int i = 0; i < log.Count(); ++i) finds += log.GetLine(i)->find("C1011") != std::string::npos;
    EXPECT_EQ(finds, 3);
    std::vector<SearchSetInfo> sets = find->Sets();
    for (const SearchSetInfo &set : sets) EXPECT_STREQ(set.query, "WRD = sound") << set.base;
    // Both bases lead to the same library, but each find made its own set on Server; equal numbers
    // would mean that one answer was listed twice.
    EXPECT_NE(sets[0].set_number, sets[1].set_number);
    EXPECT_EQ(sets[0].no_results, 3);
    // Each set has 3 records, within the limit of 5, so it is the number of sets that holds the
    // brief list back.
    EXPECT_EQ(panes->Brief(), nullptr);  // two sets: no auto-show
    char value[1001];
    ReadCommonZadIviSetting("SearchFindCCL", "Bases", "", value, sizeof value, 0, false);
    // What is remembered are the codes of the bases, not of their libraries, in list order: "CAT2"
    // and not a second "L-BIB". The base that failed stays ticked for the next time.
    EXPECT_STREQ(value, "L-BIB,NOWHERE,CAT2");
}

TEST_F(FindServer, RefineNarrowsTheSet) {
    ASSERT_NE(Open(), nullptr);
    SearchSetInfo set = FindWord("sound");
    ASSERT_EQ(set.no_results, 3);
    EXPECT_FALSE(On(SearchFind::kRefine));  // no text yet
    SelectCode(SearchFind::kRefineCode, "WRD");
    Type(SearchFind::kRefineText, "music");
    EXPECT_TRUE(On(SearchFind::kRefine));
    driver->Press(SearchFind::kRefine);
    ASSERT_EQ(Results()->Count(), 2);
    EXPECT_EQ(LastQuery(), "SET = 1 AND WRD = (music)");
    SearchSetInfo refined = find->Sets()[1];
    EXPECT_GE(refined.no_results, 1);
    // Between 1 and 2 records: an empty set or one as large as the first would not show that the
    // refinement had narrowed anything.
    EXPECT_LT(refined.no_results, 3);
    // The history receives the word typed, not the query with its "SET = 1" that was built around
    // it.
    EXPECT_EQ(find->History().Texts().back(), "music");
}

TEST_F(FindServer, CombinationsGiveServersCountsAndTheRefusals) {
    ASSERT_NE(Open(), nullptr);
    SearchSetInfo a = FindWord("sound"), b = FindWord("music"), c = FindWord("history");
    // The record numbers are fetched from Server, so the expected counts below are worked out
    // independently of the combined finds.
    std::set<int32_t> na = Numbers(a), nb = Numbers(b), nc = Numbers(c);
    ASSERT_EQ(Results()->Count(), 3);

    // Three sets with OR: positions 1, 2 and 3 in list order.
    Select({0, 1, 2});
    EXPECT_TRUE(On(SearchFind::kCross));
    EXPECT_FALSE(On(SearchFind::kShow));
    driver->Press(SearchFind::kCrossOr);
    driver->Press(SearchFind::kCross);
    EXPECT_EQ(LastQuery(), "SET = 1 OR SET = 2 OR SET = 3");
    std::set<int32_t> all = na;
    all.insert(nb.begin(), nb.end());
    all.insert(nc.begin(), nc.end());
    ASSERT_EQ(Results()->Count(), 4);
    // A record that is in two of the sets counts once, as in the union built above; simply adding
    // up the three counts could give too much.
    EXPECT_EQ(find->Sets()[3].no_results, int32_t(all.size()));

    // NOT over three sets is refused.
    Select({0, 1, 2});
    // The operator chosen here stays in force for the next combination too, which is why that one
    // presses only Cross.
    driver->Press(SearchFind::kCross2Not1);
    driver->ExpectBox("exactly two", IDOK);
    driver->Press(SearchFind::kCross);
    EXPECT_EQ(Results()->Count(), 4);

    // Cross2Not1 over sound and music: music NOT sound.
    Select({0, 1});
    driver->Press(SearchFind::kCross);
    // The numbers in the query are places in the list of set numbers sent with it, not lines of
    // the result list. For music NOT sound the text stays "SET = 1 NOT SET = 2" and the ids are
    // swapped instead: music, from the second line, goes first.
    EXPECT_EQ(LastQuery(), "SET = 1 NOT SET = 2");
    RequestC1011Record &record = RequestC1011::Instance()->Record();
    EXPECT_EQ(record.Msg().setnumbers.ids[0], b.set_number);
    EXPECT_EQ(record.Msg().setnumbers.ids[1], a.set_number);
    int expected = 0;
    // Counts the records of music that are not in sound, which is what the swapped order must
    // give; the unswapped order would count the records of sound without music.
    for (int32_t n : nb) expected += na.count(n) ? 0 : 1;
    ASSERT_EQ(Results()->Count(), 5);
    EXPECT_EQ(find->Sets()[4].no_results, expected);
}

TEST_F(FindServer, ARemoteSetShowsAndPrintsButDoesNotRefineSaveOrCombine) {
    ASSERT_NE(Open(), nullptr);
    SearchSetInfo local = FindWord("sound");
    // A copy of the local set with another library code and number. It is added to the list
    // directly, so no remote library has to answer.
    SearchSetInfo remote = local;
    strcpy(remote.library, "EXT01");
    remote.set_number = local.set_number + 1000;
    find->AddSets(&remote, 1, 0);
    ASSERT_EQ(Results()->Count(), 2);
    Select({1});
    EXPECT_TRUE(On(SearchFind::kShow));
    EXPECT_TRUE(On(SearchFind::kPrint));
    EXPECT_FALSE(On(SearchFind::kSave));
    EXPECT_FALSE(On(SearchFind::kRefineText));
    Select({1, 0});
    // The first selected line in list order is the local one: make the remote one first.
    SearchSetInfo remote2 = remote;
    remote2.set_number += 1;
    strcpy(remote2.library, "ext02");
    strcpy(remote2.base, remote.base);
    find->AddSets(&remote2, 1, 0);
    Select({1, 2});
    driver->ExpectBox("remote library", IDOK);
    driver->Press(SearchFind::kCross);
    EXPECT_EQ(Results()->Count(), 3);
}

TEST_F(FindServer, DeletingEveryLineLeavesOnlyLoad) {
    ASSERT_NE(Open(), nullptr);
    FindWord("sound");
    FindWord("music");
    Select({0, 1});
    driver->ExpectBox("Remove the selected sets", IDYES);
    driver->Press(SearchFind::kDelete);
    EXPECT_EQ(Results()->Count(), 0);
    // The listed buttons all need a set to work on. Load brings one in from a file, so it stays
    // usable with an empty list.
    for (int id : {int(SearchFind::kShow), int(SearchFind::kDelete), int(SearchFind::kPrint),
                   int(SearchFind::kSave), int(SearchFind::kCross), int(SearchFind::kRefine)})
        EXPECT_FALSE(On(id)) << id;
    EXPECT_TRUE(On(SearchFind::kLoad));
}

TEST_F(FindServer, ASetSavedInASetFileAsksBeforeOverwritingAndLoadsBack) {
    ASSERT_NE(Open(), nullptr);
    SearchSetInfo set = FindWord("sound");
    // The same steps serve the save and the load dialog. They are registered anew before each
    // press, since OnNextModal covers one dialog and the dialog runs inside Press.
    auto name = [](UiTestDriver &d) {
        d.TypeInto(6036, "TESTSET");
        d.Press(IDOK);
    };
    driver->OnNextModal(name);
    driver->Press(SearchFind::kSave);
    driver->ActIn(*find);
    EXPECT_EQ(RequestC1019::Instance()->Record().Msg().header.action, std::string("SETTOFILE"));
    // Server keeps it in its set-file folder.
    std::string file = fixture.Runtime().dir() + "/run/tmp/TESTSET.SET";
    EXPECT_TRUE(fs::exists(file)) << file;

    driver->OnNextModal(name);
    driver->Press(SearchFind::kLoad);
    driver->ActIn(*find);
    ASSERT_EQ(Results()->Count(), 2);
    SearchSetInfo loaded = find->Sets()[1];
    EXPECT_EQ(loaded.no_results, set.no_results);
    EXPECT_NE(loaded.set_number, set.set_number);

    // Another set saved under the name: asked, and Yes writes it over the first.
    SearchSetInfo other = FindWord("music");
    // The two sets must differ in size, or the last check could not tell whether the file holds
    // the second set or still the first.
    ASSERT_NE(other.no_results, set.no_results);
    driver->OnNextModal(name);
    driver->ExpectBox("TESTSET exists", IDYES);
    driver->Press(SearchFind::kSave);
    driver->ActIn(*find);
    driver->OnNextModal(name);
    driver->Press(SearchFind::kLoad);
    driver->ActIn(*find);
    // The four lines are sound, its loaded copy, music, and the set loaded last, which must have
    // the size of music.
    ASSERT_EQ(Results()->Count(), 4);
    EXPECT_EQ(find->Sets()[3].no_results, other.no_results);
}

TEST_F(FindServer, PrintFetchesAndCutsThePrintFileOfTheWholeSet) {
    ASSERT_NE(Open(), nullptr);
    FindWord("sound");
    RecordingPrint print(directory);
    find->SetPrintUtility(&print.Utility());
    std::vector<std::string> imported;
    // Stands in for the import of print templates: it notes the library asked for and returns 1.
    // The check below shows that it was called exactly once, for the library of the set.
    find->SetTemplateImporter([&](UiWindow *, const std::string &library) {
        imported.push_back(library);
        return 1;
    });
    driver->OnNextModal([](UiTestDriver &d) { PickPrintFormat(d, "001"); });
    driver->Press(SearchFind::kPrint);
    driver->ActIn(*find);
    EXPECT_EQ(imported, std::vector<std::string>{"L-BIB"});
    // The print may arrive in several pieces, so they are joined before the search and the test
    // does not depend on which piece holds which title.
    std::string all;
    for (const std::string &p : print.printed) all += p;
    EXPECT_NE(all.find("Orfeo ed Euridice"), std::string::npos) << all;
    EXPECT_NE(all.find("Puget Sound Region"), std::string::npos) << all;
}

TEST_F(FindServer, PrintInANamedFormatSendsItsName) {
    ASSERT_NE(Open(), nullptr);
    FindWord("sound");
    RecordingPrint print(directory);
    find->SetPrintUtility(&print.Utility());
    find->SetTemplateImporter([](UiWindow *, const std::string &) { return 1; });
    driver->OnNextModal([](UiTestDriver &d) { PickPrintFormat(d, "BSK"); });
    driver->Press(SearchFind::kPrint);
    driver->ActIn(*find);
    // The text is taken with an explicit length of three, so the comparison does not depend on
    // what follows the name in the field.
    EXPECT_EQ(std::string(RequestC1013::Instance()->Record().Msg().format_number, 3), "BSK");
    std::string all;
    for (const std::string &p : print.printed) all += p;
    EXPECT_NE(all.find("Entry "), std::string::npos) << all;
    EXPECT_NE(all.find("Orfeo ed Euridice"), std::string::npos) << all;
}

TEST_F(FindServer, HistoryPopupsListNewestFirstExceptRefineAndAChosenLineBecomesTheText) {
    ASSERT_NE(Open(), nullptr);
    FindWord("sound");
    FindWord("music");
    // Only typed, not searched: it leaves the history as it is and gives the popup a text to find
    // among its lines.
    Type(SearchFind::kText1, "sound");
    driver->Press(SearchFind::kHistory1);
    ASSERT_NE(find->Popup(), nullptr);
    HistoryList &list = find->Popup()->List();
    ASSERT_EQ(list.Count(), 2);
    std::string first;
    list.GetLineKey(&first, 0);
    EXPECT_EQ(first, "music");
    EXPECT_EQ(list.Selection(), 1);  // the edit's text
    list.SetSelection(0);
    driver->ActIn(*find->Popup());
    driver->FocusOn(HistoryList::kId);
    driver->PressKey(VK_RETURN);
    // The popup is looked for again only after the pending events have run, and the edit must by
    // then hold the chosen line.
    app->RunUntilIdle();
    EXPECT_EQ(find->Popup(), nullptr);
    EXPECT_EQ(find->GetUnicodeEdit(SearchFind::kText1)->TextUtf8(), "music");
    driver->ActIn(*find);

    driver->Press(SearchFind::kRefineHistory);
    ASSERT_NE(find->Popup(), nullptr);
    find->Popup()->List().GetLineKey(&first, 0);
    EXPECT_EQ(first, "sound");  // oldest first
}

TEST_F(FindServer, TheFixedFindJoinsItsFieldsWithAnd) {
    ASSERT_NE(Open(), nullptr);
    // The value is the index of the fixed find's tab, used in the steps below; it is 2 because the
    // settings allow all three kinds.
    ASSERT_EQ(find->Modes().fixed, 2);
    find->ScreenTabs()->SelectTab(2);
    find->ShowScreen(2);
    app->Send(find, kMsgShowScreen, 2, 0);
    ASSERT_EQ(find->CurrentMode(), 'F');
    ASSERT_FALSE(find->FixedFields().empty());
    Type(SearchFind::kFixedEdits[0], "sound");
    EXPECT_TRUE(On(SearchFind::kOk));
    driver->Press(SearchFind::kOk);
    ASSERT_EQ(Results()->Count(), 1);
    // The code is taken from the view and not written out, since the fields depend on the base's
    // dictionary. With a single field filled there is one clause and no " AND ".
    EXPECT_EQ(LastQuery(), "(" + find->FixedFields()[0].code + " = (sound))");
}

// Several fixed fields filled: one clause per filled field, joined by " AND ", each text as its
// field code takes it (BAR 30 characters, ADM and BIB 9 digits, any other code 50); the edits
// are sized by the codes of the base chosen, and Server counts what the queries find.
TEST_F(FindServer, TheFixedFindJoinsSeveralFieldsEachCutAsItsCodeTakesIt) {
    WriteSearchBases(SearchBaseLine("Catalogue", "L-BIB", "L-BIB") + SearchBaseLine("Items", "L-ITM", "L-ITM"));
    ASSERT_NE(Open(), nullptr);
    find->ScreenTabs()->SelectTab(2);
    find->ShowScreen(2);
    app->Send(find, kMsgShowScreen, 2, 0);
    ASSERT_EQ(find->CurrentMode(), 'F');
    // Index 1 is the second base written above, the items. The selection is made in code, so the
    // notice that makes the view fetch this base's fields is sent by hand.
    find->GetComboBox(SearchFind::kFixedBase)->SetSelection(1);
    app->Send(find, UI_COMMAND, MakeCommandParam(SearchFind::kFixedBase, UI_CBN_SELCHANGE),
              find->Item(SearchFind::kFixedBase)->Handle());
    std::vector<std::string> codes;
    for (const auto &f : find->FixedFields()) codes.push_back(f.code);
    // The edits go with the fields by position, so this order decides which edit stands for which
    // code in everything that follows.
    ASSERT_EQ(codes, (std::vector<std::string>{"BAR", "BIB", "ADM", "IDN"}));
    const int bar = SearchFind::kFixedEdits[0], bib = SearchFind::kFixedEdits[1], adm = SearchFind::kFixedEdits[2],
              idn = SearchFind::kFixedEdits[3];
    // The base has four fields, so the fifth edit has no code and is expected to keep the general
    // size of 50.
    const std::pair<int, int> sizes[] = {{bar, 30}, {bib, 9}, {adm, 9}, {idn, 50}, {SearchFind::kFixedEdits[4], 50}};
    for (const auto &[id, max] : sizes) {
        EXPECT_EQ(find->GetUnicodeEdit(id)->MaxLength(), max) << id;
        EXPECT_EQ(find->GetUnicodeEdit(id)->DigitsOnly(), id == bib || id == adm) << id;
    }
    // Typed into the title number: the digits only, at most 9.
    driver->TypeInto(bib, "000-000-0017");
    EXPECT_EQ(find->GetUnicodeEdit(bib)->TextUtf8(), "000000001");
    driver->ActIn(*find);
    for (int id : {bar, bib, adm, idn}) Type(id, "");

    const std::string barcode = "30001000000002";
    struct Case {
        std::string bar, bib, adm, idn, query;
        int found;
    };
    // The barcode has 14 characters, so with twenty nines behind it 16 of them fit into 30. The
    // barcode belongs to an item of title 1: together with BIB 000000001 it finds one item, with
    // 000000003 none.
    const Case cases[] = {
        // The two items of title 1; a text of ten digits is cut to nine.
        {"", "0000000017", "", "", "(BIB = (000000001))", 2},
        {barcode, "000000001", "", "", "(BAR = (" + barcode + ")) AND (BIB = (000000001))", 1},
        // An empty field between two filled ones adds no clause.
        {barcode, "", "000000002", "", "(BAR = (" + barcode + ")) AND (ADM = (000000002))", 1},
        {barcode, "000000003", "", "", "(BAR = (" + barcode + ")) AND (BIB = (000000003))", 0},
        // Every field filled beyond what its code takes.
        {barcode + std::string(20, '9'), "12345678901", "000000002x", std::string(60, 'n'),
         "(BAR = (" + barcode + std::string(16, '9') + ")) AND (BIB = (123456789)) AND (ADM = (000000002)) AND (IDN = (" +
             std::string(50, 'n') + "))",
         0},
    };
    for (const Case &c : cases) {
        const std::pair<int, std::string> texts[] = {{bar, c.bar}, {bib, c.bib}, {adm, c.adm}, {idn, c.idn}};
        // All four edits are written for each case, the empty ones too, so no text is left over
        // from the case before.
        for (const auto &[id, text] : texts) Type(id, text);
        int before = Results()->Count();
        driver->Press(SearchFind::kOk);
        EXPECT_EQ(LastQuery(), c.query);
        // A find without a hit adds its line as well. The count goes up by one each time because
        // the five queries all differ; a repeated one would take over its old line.
        ASSERT_EQ(Results()->Count(), before + 1) << c.query;
        EXPECT_EQ(find->Sets().back().no_results, c.found) << c.query;
        // Unlike the simple find, which keeps the words, the fixed find puts its whole query into
        // the history.
        EXPECT_EQ(find->History().Texts().back(), c.query);
    }
    // Back to the catalogue: its fields take 50 characters of any kind again.
    find->GetComboBox(SearchFind::kFixedBase)->SetSelection(0);
    app->Send(find, UI_COMMAND, MakeCommandParam(SearchFind::kFixedBase, UI_CBN_SELCHANGE),
              find->Item(SearchFind::kFixedBase)->Handle());
    // The same edit that stood for the title number now belongs to another code. The digits left
    // by the last case must be gone too, not only the old limit and the digit filter.
    EXPECT_EQ(find->FixedFields()[1].code, "ISS");
    EXPECT_EQ(find->GetUnicodeEdit(bib)->MaxLength(), 50);
    EXPECT_FALSE(find->GetUnicodeEdit(bib)->DigitsOnly());
    EXPECT_EQ(find->GetUnicodeEdit(bib)->TextUtf8(), "");
}

}  // namespace

namespace {

TEST_F(FindServer, FindTypesCAloneGivesOneCclTabWhateverSelTabSays) {
    // Replaces what SetUp wrote, and comes before Open, where the view reads it. The remembered
    // letter "S" names a tab that does not exist here, so the view has to fall back on the only
    // one it has.
    WriteCommonSetting("SearchFind", "FindTypes", "C");
    WriteCommonZadIviSetting("SearchFind", "SelTab", "S");
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(find->Modes().tabs, 1);
    EXPECT_EQ(find->CurrentMode(), 'C');
    EXPECT_FALSE(find->Item(SearchFind::kText1)->Visible());
    EXPECT_FALSE(find->Item(SearchFind::kFixedEdits[0])->Visible());
    EXPECT_TRUE(find->Item(SearchFind::kCclText)->Visible());
    // The view is destroyed together with the splitter, so find must not be used below this line.
    // The "C" read back replaces the "S" written at the start.
    splitter.reset();  // the view goes: its tab's letter is remembered
    char value[11];
    ReadCommonZadIviSetting("SearchFind", "SelTab", "", value, sizeof value, 0, false);
    EXPECT_STREQ(value, "C");
}

}  // namespace
