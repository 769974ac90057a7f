// The brief list view against the real Server on the demo runtime: a found set paged in as
// placeholders, the full view driven by the selection, the set history and combo, the jump,
// sort and save-as-set commands, and my records shown through C1005 DOCS, saved and loaded in
// LocalSet files.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/splitters.h"
#include "client/requests/search_requests.h"
#include "client/search/search_dialogs.h"
#include "client/search/search_panes.h"
#include "client/search/testing/recording_print.h"
#include "client/search/testing/tests/search_server_support.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/transaction_log.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture fixture;
LibraryDirectory *directory = nullptr;

class BriefServer : public testing::Test, protected SearchPanesScreen {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_brief_", true));
        directory = StartCataloguing(fixture);
        ASSERT_NE(directory, nullptr);
        InstallShippedTexts({"message.dat"});
        std::string line = "Catalogue";
        line.resize(27, ' ');
        std::ofstream(BuildInstallCommonPath({"tab", "SearBase.dat"}), std::ios::binary) << line + "L-BIB\r\n";
    }
    static void TearDownTestSuite() {
        fixture.Close();
    }

protected:
    void SetUp() override {
        OpenApp();
        OpenPanes();
        panes->ShowBrief(3);
        brief = panes->Brief();
        ASSERT_NE(brief, nullptr);
        full = panes->Full();
        ASSERT_NE(full, nullptr);
        driver->ActIn(*brief);
    }
    void TearDown() override {
        ClosePanes();
        CloseApp();
    }
    AListBox *List(int id) { return brief->GetAListBox(id); }
    std::vector<int> Selected(int id) {
        std::vector<int> out;
        for (int i = 0; i < List(id)->Count(); ++i)
            if (List(id)->IsSelected(i)) out.push_back(i);
        return out;
    }
    std::vector<std::string> Lines(int id) {
        std::vector<std::string> out;
        for (int i = 0; i < List(id)->Count(); ++i) {
            std::string line;
            List(id)->GetLine(&line, i);
            out.push_back(line);
        }
        return out;
    }
    void Select(int id, std::vector<int> lines) {
        AListBox *list = List(id);
        for (int i = 0; i < list->Count(); ++i) list->SetSelected(i, false);
        for (int i : lines) list->SetSelected(i, true);
        app->Send(brief, UI_COMMAND, MakeCommandParam(id, UI_LBN_SELCHANGE), list->Handle());
        app->RunUntilIdle();
    }
    // Pages every line in.
    void PageAll(int id) {
        AListBox *list = List(id);
        for (int i = 0; i < list->Count(); ++i)
            if (list->IsEmptyLine(i)) app->Send(list, kMsgFetchRows, i, 0);
        app->RunUntilIdle();
    }
    // The calls since the last Forget (the log keeps the last 50).
    size_t Sent() const { return directory->Transactions().Count(); }
    void Forget() {
        TransactionLog &log = directory->Transactions();
        while (log.Count() > 0) log.RemoveAt(0);
    }

    SearchBrief *brief = nullptr;
    SearchFull *full = nullptr;
};

TEST_F(BriefServer, ASetShowsItsTotalAsPlaceholdersAndASingleSelectionDrivesTheFullView) {
    SearchSetInfo set = FoundSet("sound");
    ASSERT_GT(set.no_results, 2);
    panes->ShowSetInBrief(set);
    AListBox *list = List(SearchBrief::kSetList);
    ASSERT_EQ(list->Count(), set.no_results);
    EXPECT_EQ(Selected(SearchBrief::kSetList), std::vector<int>{0});
    EXPECT_TRUE(list->IsEmptyLine(0));
    // The selected placeholder asks the list to page it in; the full view waits for it.
    EXPECT_EQ(full->Library(), "L-BIB");
    EXPECT_EQ(full->Base(), "L-BIB");
    EXPECT_EQ(full->ShownRecord(), 0);
    app->RunUntilIdle();
    EXPECT_FALSE(list->IsEmptyLine(0));
    EXPECT_NE(full->ShownRecord(), 0);
    EXPECT_EQ(full->ShownIndex(), 0);
    EXPECT_EQ(full->ShownCount(), set.no_results);

    // Two lines: the full view is cleared.
    Select(SearchBrief::kSetList, {0, 1});
    EXPECT_EQ(full->ShownRecord(), 0);

    // A set of 60 records of the sample: paging in the first line leaves the last a
    // placeholder; selecting it pages it in first, the full view unchanged until then.
    std::vector<int32_t> numbers;
    for (int32_t n = 1; n <= 60; ++n) numbers.push_back(n);
    SearchSetInfo sixty = SetOf(numbers);
    ASSERT_EQ(sixty.no_results, 60);
    panes->ShowSetInBrief(sixty);
    app->RunUntilIdle();
    ASSERT_EQ(list->Count(), 60);
    EXPECT_FALSE(list->IsEmptyLine(0));
    int32_t before = full->ShownRecord();
    EXPECT_EQ(before, 1);
    int last = list->Count() - 1;
    ASSERT_TRUE(list->IsEmptyLine(last));
    for (int i = 0; i < list->Count(); ++i) list->SetSelected(i, false);
    list->SetSelected(last, true);
    app->Send(brief, UI_COMMAND, MakeCommandParam(SearchBrief::kSetList, UI_LBN_SELCHANGE), list->Handle());
    EXPECT_EQ(full->ShownRecord(), before);
    EXPECT_EQ(full->ShownIndex(), 0);
    app->RunUntilIdle();
    EXPECT_FALSE(list->IsEmptyLine(last));
    EXPECT_EQ(full->ShownIndex(), last);
    EXPECT_EQ(full->ShownRecord(), 60);
}

TEST_F(BriefServer, SortNeedsTwoHitsAndReordersTheLines) {
    SearchSetInfo many = FoundSet("sound");
    RequestC1010 &sets = *RequestC1010::Instance();
    RequestResult out;
    sets.GetSet(out, "L-BIB", many.set_number, 1);
    ASSERT_GE(sets.NumberOfDocs(), 2);
    std::vector<int32_t> numbers = sets.DocNumbers();

    brief->ShowSet(SetOf({numbers[0]}), 1);
    app->RunUntilIdle();
    EXPECT_FALSE(driver->Enabled(SearchBrief::kSort));
    brief->ShowSet(many, 1);
    app->RunUntilIdle();
    EXPECT_TRUE(driver->Enabled(SearchBrief::kSort));

    PageAll(SearchBrief::kSetList);
    std::vector<std::string> before = Lines(SearchBrief::kSetList);
    RequestC0104 codes;
    codes.ListTexts(out, "L-BIB", "SEARCH-SORT-CODES", "L-BIB", false);
    ASSERT_GE(codes.TextRows().size(), 2u);
    auto sort = [&](int order_radio) {
        driver->OnNextModal([&](UiTestDriver &d) {
            d.ClickListLine(SearchSort::kFirst, 1);
            d.ClickListLine(SearchSort::kSecond, 2);
            d.Press(order_radio);
            d.Press(IDOK);
        });
        driver->Press(SearchBrief::kSort);
        driver->ActIn(*brief);
        PageAll(SearchBrief::kSetList);
        return Lines(SearchBrief::kSetList);
    };
    // The dialog's keys sort the set on Server and the list is filled again for its total.
    std::vector<std::string> after = sort(SearchSort::kDescending);
    EXPECT_EQ(ReadSearchSort("L-BIB").order, 'D');
    EXPECT_EQ(after.size(), before.size());
    // The lines follow the set's order on Server: reversed by a descending sort.
    ASSERT_EQ(SortSearchSet(many, {"00001", "00002", 'A'}).error_code, 0);
    brief->ShowSet(many, 0);
    PageAll(SearchBrief::kSetList);
    std::vector<std::string> ascending = Lines(SearchBrief::kSetList);
    ASSERT_EQ(SortSearchSet(many, {"00001", "00002", 'D'}).error_code, 0);
    brief->ShowSet(many, 0);
    PageAll(SearchBrief::kSetList);
    std::vector<std::string> descending = Lines(SearchBrief::kSetList);
    std::vector<std::string> reversed(descending.rbegin(), descending.rend());
    EXPECT_EQ(ascending, reversed);
    EXPECT_NE(ascending, descending);
}

TEST_F(BriefServer, TheHistoryWalksBackAndForthAndTheComboKeepsEachSetOnce) {
    SearchSetInfo a = FoundSet("sound"), b = FoundSet("music"), c = FoundSet("history");
    brief->ShowSet(a, 1);
    EXPECT_FALSE(driver->Enabled(SearchBrief::kPrev));
    brief->Prev();  // on the first entry: nothing
    EXPECT_EQ(brief->HistoryIndex(), 0);
    brief->ShowSet(b, 1);
    EXPECT_TRUE(driver->Enabled(SearchBrief::kPrev));
    EXPECT_FALSE(driver->Enabled(SearchBrief::kNext));
    brief->Next();  // on the last: nothing
    EXPECT_EQ(brief->Set().set_number, b.set_number);
    driver->Press(SearchBrief::kPrev);
    EXPECT_EQ(brief->Set().set_number, a.set_number);
    EXPECT_TRUE(driver->Enabled(SearchBrief::kNext));
    // A new set after going back: the tail goes, Next is disabled.
    brief->ShowSet(c, 1);
    ASSERT_EQ(brief->History().size(), 2u);
    EXPECT_EQ(brief->History()[1].set_number, c.set_number);
    EXPECT_FALSE(driver->Enabled(SearchBrief::kNext));
    // Each set once in the combo; showing a known one selects its entry.
    VembaComboBox *combo = brief->GetComboBox(SearchBrief::kSets);
    ASSERT_EQ(combo->Entries().size(), 3u);
    brief->ShowSet(a, 1);
    EXPECT_EQ(combo->Entries().size(), 3u);
    EXPECT_EQ(combo->Selection(), 0);
    // Choosing an entry shows its set without history.
    size_t history = brief->History().size();
    driver->ClickListLine(SearchBrief::kSets, 1);
    EXPECT_EQ(brief->Set().set_number, b.set_number);
    EXPECT_EQ(brief->History().size(), history);
}

TEST_F(BriefServer, AJumpSelectsTheLineServerNamesAndAnEmptyTextSendsNothing) {
    SearchSetInfo set = FoundSet("sound");
    brief->ShowSet(set, 1);
    app->RunUntilIdle();
    Forget();
    brief->Jump();  // empty text
    EXPECT_EQ(Sent(), 0u);
    PageAll(SearchBrief::kSetList);
    std::vector<std::string> lines = Lines(SearchBrief::kSetList);
    ASSERT_GE(lines.size(), 2u);
    // Server's C1030 takes a position as the text.
    driver->TypeInto(SearchBrief::kJump, "2");
    Forget();
    driver->PressKey(VK_RETURN);
    ASSERT_GE(Sent(), 1u);  // C1030, then the page of the line selected
    EXPECT_NE(directory->Transactions().GetLine(0)->find("C1030"), std::string::npos)
        << *directory->Transactions().GetLine(0);
    std::vector<int> selected = Selected(SearchBrief::kSetList);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(RequestC1030::Instance()->LineNumber(), 2);
    EXPECT_EQ(selected[0], 1);
}

TEST_F(BriefServer, SaveAsSetHandsTheNamedSetToTheFindView) {
    panes->ShowFind(1);
    ASSERT_NE(panes->Find(), nullptr);
    panes->ShowBrief(3);
    SearchSetInfo set = FoundSet("sound");
    brief->ShowSet(set, 1);
    app->RunUntilIdle();
    PageAll(SearchBrief::kSetList);
    Select(SearchBrief::kSetList, {0, 1});
    // The frame's pane layout is restored once the name is given, before the set is made.
    int restored = 0;
    size_t sets_made = 0;
    brief->SetPaneLayoutRestorer([&] {
        ++restored;
        sets_made = panes->Find()->Sets().size();
    });
    driver->OnNextModal([](UiTestDriver &d) {
        d.FocusOn(6036);
        d.PressKey(VK_END);
        d.TypeInto(6036, " kept");
        d.Press(IDOK);
    });
    driver->Press(SearchBrief::kSaveSet);
    driver->ActIn(*brief);
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(sets_made, 0u);
    ASSERT_EQ(panes->Find()->Sets().size(), 1u);
    SearchSetInfo saved = panes->Find()->Sets()[0];
    EXPECT_EQ(saved.no_results, 2);
    EXPECT_NE(saved.set_number, set.set_number);
}

TEST_F(BriefServer, MyRecordsAddRemoveAndClear) {
    std::vector<int32_t> numbers;
    for (const char *word : {"sound", "music"})
        for (int32_t n : FoundRecords(word))
            if (std::find(numbers.begin(), numbers.end(), n) == numbers.end()) numbers.push_back(n);
    ASSERT_GE(numbers.size(), 4u);

    brief->AddToMyRecords("L-BIB", "L-BIB", 4, numbers.data());
    EXPECT_EQ(brief->MyRecords().numbers.size(), 4u);
    EXPECT_TRUE(brief->MyRecords().modified);
    EXPECT_EQ(List(SearchBrief::kMyList)->Count(), 4);
    EXPECT_EQ(brief->ScreenTabs()->CurrentTab(), 1);

    // Numbers already held change nothing.
    std::string path = MyRecordsFolder() + "/kept.xml";
    app->QueueChooserAnswer(path);
    brief->SaveMyRecords();
    EXPECT_FALSE(brief->MyRecords().modified);
    EXPECT_EQ(brief->MyRecords().file_name, "kept.xml");
    brief->AddToMyRecords("L-BIB", "L-BIB", 2, numbers.data());
    EXPECT_EQ(brief->MyRecords().numbers.size(), 4u);
    EXPECT_FALSE(brief->MyRecords().modified);

    // Another library: asked, and declining keeps the list.
    driver->ExpectBox("another library", IDNO);
    int32_t other = 5;
    brief->AddToMyRecords("L-ADM", "L-ADM", 1, &other);
    EXPECT_EQ(brief->MyRecords().library, "L-BIB");
    EXPECT_EQ(brief->MyRecords().numbers.size(), 4u);

    // Removing three selected entries removes exactly those.
    PageAll(SearchBrief::kMyList);
    Select(SearchBrief::kMyList, {0, 1, 3});
    driver->Press(SearchBrief::kRemoveMine);
    EXPECT_EQ(brief->MyRecords().numbers, std::vector<int32_t>{numbers[2]});
    EXPECT_EQ(List(SearchBrief::kMyList)->Count(), 1);

    // Clear of a modified list that came from a file asks; declining the save still clears.
    driver->ExpectBox("Save them first", IDNO);
    driver->Press(SearchBrief::kClearMine);
    EXPECT_TRUE(brief->MyRecords().numbers.empty());
    EXPECT_EQ(List(SearchBrief::kMyList)->Count(), 0);

    // A modified list never saved is cleared without a question.
    brief->AddToMyRecords("L-BIB", "L-BIB", 2, numbers.data());
    brief->ClearMyRecords(1);
    EXPECT_TRUE(brief->MyRecords().numbers.empty());

    // Loading the saved file brings its four entries back; a file without base is refused.
    app->QueueChooserAnswer(path);
    driver->Press(SearchBrief::kLoadMine);
    EXPECT_EQ(brief->MyRecords().numbers.size(), 4u);
    EXPECT_EQ(brief->MyRecords().file_name, "kept.xml");
    EXPECT_EQ(List(SearchBrief::kMyList)->Count(), 4);
    std::string wrong = MyRecordsFolder() + "/wrong.xml";
    std::ofstream(wrong) << "<?xml version=\"1.0\"?><LocalSet><library>L-BIB</library>"
                            "<number-of-documents>1</number-of-documents><document>1</document></LocalSet>";
    driver->ExpectBox("names no library or base", IDOK);
    app->QueueChooserAnswer(wrong);
    brief->MyRecords();
    brief->LoadMyRecords();  // loaded from a file, not modified: cleared without a question
    EXPECT_TRUE(brief->MyRecords().numbers.empty());
    EXPECT_EQ(List(SearchBrief::kMyList)->Count(), 0);
}

// LocalSet files through the view, the entries shown from Server: a note with markup and
// non-ASCII text survives a save and a load and xmllint accepts the file; a list loaded from a
// file and changed asks before it is cleared; the smaller of the stated and the read counts is
// loaded; a file without library or without base is refused.
TEST_F(BriefServer, MyRecordsFilesThroughTheView) {
    std::vector<int32_t> numbers;
    for (const char *word : {"sound", "music"})
        for (int32_t n : FoundRecords(word))
            if (std::find(numbers.begin(), numbers.end(), n) == numbers.end()) numbers.push_back(n);
    ASSERT_GE(numbers.size(), 5u);
    auto shown = [&](size_t count) {
        PageAll(SearchBrief::kMyList);
        std::vector<std::string> lines = Lines(SearchBrief::kMyList);
        EXPECT_EQ(lines.size(), count);
        for (int i = 0; i < List(SearchBrief::kMyList)->Count(); ++i)
            EXPECT_FALSE(List(SearchBrief::kMyList)->IsEmptyLine(i)) << i;
    };

    brief->AddToMyRecords("L-BIB", "L-BIB", 3, numbers.data());
    const std::string note = "Tom & Jerry <draft> \xC3\xA6\xC3\xB8\xC3\xA5";
    driver->TypeInto(SearchBrief::kNote, note);
    std::string path = MyRecordsFolder() + "/round trip.xml";
    app->QueueChooserAnswer(path);
    driver->Press(SearchBrief::kSaveMine);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
    {
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("Tom &amp; Jerry &lt;draft"), std::string::npos) << text;
    }
    brief->ClearMyRecords(1);  // saved: no question
    ASSERT_TRUE(brief->MyRecords().numbers.empty());
    app->QueueChooserAnswer(path);
    driver->Press(SearchBrief::kLoadMine);
    EXPECT_EQ(brief->MyRecords().numbers, std::vector<int32_t>(numbers.begin(), numbers.begin() + 3));
    EXPECT_EQ(brief->MyRecords().note, note);
    EXPECT_EQ(driver->Text(SearchBrief::kNote), note);
    shown(3);

    // Loaded from a file and changed: Clear asks.
    Select(SearchBrief::kMyList, {0});
    driver->Press(SearchBrief::kRemoveMine);
    driver->ExpectBox("Save them first", IDNO);
    driver->Press(SearchBrief::kClearMine);
    EXPECT_TRUE(brief->MyRecords().numbers.empty());

    auto file = [&](int stated, int documents, bool library, bool base) {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LocalSet>\n";
        if (library) s += "<library>L-BIB</library>\n";
        if (base) s += "<base>L-BIB</base>\n";
        s += "<number-of-documents>" + std::to_string(stated) + "</number-of-documents>\n";
        for (int i = 0; i < documents; ++i) s += "<document>" + std::to_string(numbers[size_t(i)]) + "</document>\n";
        std::string written = MyRecordsFolder() + "/counts.xml";
        std::ofstream(written, std::ios::binary) << s + "</LocalSet>\n";
        return written;
    };
    struct Case { int stated, documents; bool library, base; int count; };
    for (const Case &c : {Case{3, 5, true, true, 3}, Case{5, 3, true, true, 3}, Case{1, 1, false, true, -1},
                          Case{1, 1, true, false, -1}}) {
        SCOPED_TRACE(std::to_string(c.stated) + " stated, " + std::to_string(c.documents) + " read, library " +
                     std::to_string(c.library) + ", base " + std::to_string(c.base));
        app->QueueChooserAnswer(file(c.stated, c.documents, c.library, c.base));
        if (c.count < 0) driver->ExpectBox("names no library or base", IDOK);
        driver->Press(SearchBrief::kLoadMine);
        if (c.count < 0) {
            EXPECT_TRUE(brief->MyRecords().numbers.empty());
            EXPECT_EQ(List(SearchBrief::kMyList)->Count(), 0);
        } else {
            EXPECT_EQ(brief->MyRecords().numbers, std::vector<int32_t>(numbers.begin(), numbers.begin() + c.count));
            shown(size_t(c.count));
        }
    }
}

TEST_F(BriefServer, MyRecordsHoldAtMost4000Numbers) {
    std::vector<int32_t> numbers(4001);
    for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = int32_t(i + 1);
    brief->AddToMyRecords("L-BIB", "L-BIB", int(numbers.size()), numbers.data());
    EXPECT_EQ(brief->MyRecords().numbers.size(), 4000u);
    int32_t more = 5000;
    brief->AddToMyRecords("L-BIB", "L-BIB", 1, &more);
    EXPECT_EQ(brief->MyRecords().numbers.size(), 4000u);
    EXPECT_EQ(brief->MyRecords().numbers.back(), 4000);
}

TEST_F(BriefServer, PrintSendsThePositionsOfTheSelectedLinesAndTheFileIsFetchedAndCut) {
    SearchSetInfo set = FoundSet("sound");
    ASSERT_EQ(set.no_results, 3);
    brief->ShowSet(set, 1);
    app->RunUntilIdle();
    PageAll(SearchBrief::kSetList);

    std::vector<std::string> imported;
    RecordingPrint print(directory);
    std::vector<std::string> &printed = print.printed;
    brief->SetPrintUtility(&print.Utility());
    brief->SetTemplateImporter([&](UiWindow *, const std::string &library) {
        imported.push_back(library);
        return 1;
    });

    // The first and the last line: positions 1 and 3 of the set.
    Select(SearchBrief::kSetList, {0, 2});
    // The request sends a format by number: the demo's format "001".
    driver->OnNextModal([](UiTestDriver &d) { PickPrintFormat(d, "001"); });
    driver->Press(SearchBrief::kPrint);
    driver->ActIn(*brief);
    EXPECT_EQ(imported, std::vector<std::string>{"L-BIB"});
    ASSERT_FALSE(printed.empty());
    std::string all;
    for (const std::string &p : printed) all += p;
    EXPECT_NE(all.find("Orfeo ed Euridice"), std::string::npos) << all;
    EXPECT_NE(all.find("Puget Sound Region"), std::string::npos) << all;
    EXPECT_EQ(all.find("History of music in sound"), std::string::npos) << all;
    // Server's copy is taken away once it was handled.
    std::string file = RequestC1013::Instance()->PrintFile();
    ASSERT_FALSE(file.empty());
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fs::exists(file) && std::chrono::steady_clock::now() < until) poll(nullptr, 0, 10);
    EXPECT_FALSE(fs::exists(file));

    // Cancel of the format dialog prints nothing.
    printed.clear();
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDCANCEL); });
    driver->Press(SearchBrief::kPrint);
    driver->ActIn(*brief);
    EXPECT_TRUE(printed.empty());
    brief->SetPrintUtility(nullptr);
}

}  // namespace

// A main frame that records the records the views ask it to open.
class OpenFrame : public AMDIMainFrame {
public:
    OpenFrame() : AMDIMainFrame(nullptr, 7102) {}
    void OpenSearchRecord(void *buffer, const std::string &reference, int mode) override {
        opened.push_back(std::string(static_cast<const char *>(buffer)) + " " + reference + " " +
                         std::to_string(mode));
    }
    std::vector<std::string> opened;
};

TEST_F(BriefServer, ADoubleClickOpensTheSingleLineOfEitherList) {
    SearchSetInfo set = FoundSet("sound");
    ASSERT_GE(set.no_results, 3);
    panes->ShowSetInBrief(set);
    PageAll(SearchBrief::kSetList);
    AListBox *list = List(SearchBrief::kSetList);
    std::string key;
    list->GetLineKey(&key, 2);
    std::string number = std::to_string(std::atoi(key.substr(0, 9).c_str()));

    // Without a main frame nothing opens (and nothing fails).
    driver->DoubleClickListLine(SearchBrief::kSetList, 2);
    OpenFrame frame;
    ASSERT_TRUE(frame.Create(nullptr, 0, {0, 0, 900, 700}, "main"));
    app->SetMainWindow(&frame);
    driver->DoubleClickListLine(SearchBrief::kSetList, 2);
    EXPECT_EQ(Selected(SearchBrief::kSetList), std::vector<int>{2});
    EXPECT_EQ(frame.opened, std::vector<std::string>{"L-BIBL-BIB " + number + " 0"});

    // Two selected lines open nothing.
    frame.opened.clear();
    Select(SearchBrief::kSetList, {0, 1});
    app->Send(brief, UI_COMMAND, MakeCommandParam(SearchBrief::kSetList, UI_LBN_DBLCLK), list->Handle());
    EXPECT_TRUE(frame.opened.empty());

    // My records: a double click opens its line, the open button every selected line.
    RequestC1010 &sets = *RequestC1010::Instance();
    RequestResult out;
    sets.GetSet(out, "L-BIB", set.set_number, 1);
    std::vector<int32_t> numbers = sets.DocNumbers();
    brief->AddToMyRecords("L-BIB", "L-BIB", 3, numbers.data());
    PageAll(SearchBrief::kMyList);
    driver->DoubleClickListLine(SearchBrief::kMyList, 1);
    EXPECT_EQ(frame.opened, std::vector<std::string>{"L-BIBL-BIB " + std::to_string(numbers[1]) + " 0"});
    frame.opened.clear();
    Select(SearchBrief::kMyList, {0, 2});
    driver->Press(SearchBrief::kOpenMine);
    EXPECT_EQ(frame.opened, (std::vector<std::string>{"L-BIBL-BIB " + std::to_string(numbers[0]) + " 0",
                                                      "L-BIBL-BIB " + std::to_string(numbers[2]) + " 0"}));
    app->SetMainWindow(nullptr);
    frame.Destroy();
}
