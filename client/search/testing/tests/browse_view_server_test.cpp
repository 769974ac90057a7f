// The browse view against the real Server on the demo runtime with the catalogue samples and
// 5,200 synthetic records (a title index of more than 5,000 headings): the scan from a text,
// paging 200 pages down and back up with the list kept near 2000 lines and the selection on its
// heading, Home and End, selected headings to the brief list and the find view, the references
// of a heading, remote bases and BrowseAt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/controls/unicode_edit.h"
#include "client/core/settings.h"
#include "client/frame/splitters.h"
#include "client/requests/search_requests.h"
#include "client/search/browse_view.h"
#include "client/search/history_popup.h"
#include "client/search/search_dialogs.h"
#include "client/search/search_panes.h"
#include "client/search/testing/tests/search_server_support.h"
#include "client/transport/library_directory.h"
#include "client/transport/testing/client_fixture.h"
#include "client/transport/transaction_log.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"
#include "server/requests/wire/wire.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture fixture;
LibraryDirectory *directory = nullptr;
bool synthetic = false;

// A key of the entry number and blanks (19 characters).
std::string Pad9(int32_t number) {
    char key[32];
    std::snprintf(key, sizeof key, "%09ld          ", long(number));
    return key;
}

class BrowseServer : public testing::Test, protected SearchPanesScreen {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_browse_", true));
        // The synthetic records join the samples: the pool is built again with them.
        DemoRuntime &demo = fixture.Runtime();
        std::string gen = std::string(KV_SOURCE_DIR) + "/scripts/synth-records --seed 3 --count 5200 --lines '" +
                          demo.dir() + "/records/bib.txt'";
        synthetic = WIRE_Run(gen) == 0 && demo.load();
        ASSERT_TRUE(synthetic);
        directory = StartCataloguing(fixture);
        ASSERT_NE(directory, nullptr);
        InstallShippedTexts({"message.dat"});
    }
    static void TearDownTestSuite() {
        fixture.Close();
    }

protected:
    void SetUp() override {
        WriteSearchBases(SearchBaseLine("Catalogue", "L-BIB", "L-BIB"));
        WriteCommonZadIviSetting("SearchBrowse", "L-BIB", "TIT");
        OpenApp();
        OpenPanes();
    }
    void TearDown() override {
        ClosePanes();
        CloseApp();
    }
    SearchBrowse *Open() {
        panes->ShowBrowse(2);
        browse = panes->Browse();
        EXPECT_NE(browse, nullptr);
        if (browse) driver->ActIn(*browse);
        app->RunUntilIdle();
        return browse;
    }
    AListBox *List() { return browse->GetAListBox(SearchBrowse::kList); }
    void Type(const std::string &text) {
        browse->GetUnicodeEdit(SearchBrowse::kText)->SetTextUtf8(text.c_str());
        app->Send(browse, UI_COMMAND, MakeCommandParam(SearchBrowse::kText, UI_EN_CHANGE),
                  browse->Item(SearchBrowse::kText)->Handle());
    }
    void ScanFrom(const std::string &code, const std::string &text) {
        browse->GetExpandCombo(SearchBrowse::kCode)->SelectCode(code);
        Type(text);
        driver->Press(SearchBrowse::kOk);
        app->RunUntilIdle();
    }
    void Select(std::vector<int> lines) {
        AListBox *list = List();
        for (int i = 0; i < list->Count(); ++i) list->SetSelected(i, false);
        for (int i : lines) list->SetSelected(i, true);
        app->Send(browse, UI_COMMAND, MakeCommandParam(SearchBrowse::kList, UI_LBN_SELCHANGE), list->Handle());
        app->RunUntilIdle();
    }
    void Notify(int code) {
        app->Send(browse, UI_COMMAND, MakeCommandParam(SearchBrowse::kList, code), List()->Handle());
        app->RunUntilIdle();
    }
    void Command(int id) {
        app->Send(browse, UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0);
        app->RunUntilIdle();
    }
    std::string Line(int i) {
        std::string line;
        List()->GetLineKey(&line, i);
        return line;
    }
    bool On(int id) { return browse->Item(id)->Enabled(); }
    // The heading's text of a list line (its second column).
    std::string Text(int i) {
        std::string line;
        List()->GetLine(&line, i);
        size_t at = line.find("L01000");
        size_t end = line.rfind("0013010 01000");
        return at == std::string::npos || end == std::string::npos ? line : line.substr(at + 6, end - at - 6);
    }
    // Lines out of the index's order: a page that does not adjoin the lines beside it.
    int Unordered() {
        int bad = 0;
        for (int i = 1; i < List()->Count(); ++i) bad += Text(i - 1) > Text(i);
        return bad;
    }
    // A heading line of the list with its key (19 characters) replaced.
    std::string WithKey(int i, const std::string &key) {
        std::string line;
        List()->GetLine(&line, i);
        return line.substr(0, line.size() - key.size()) + key;
    }
    // The first line from `from` on whose key satisfies the test; -1 for none.
    template <class F> int FindLine(F test, int from = 0) {
        for (int i = from; i < List()->Count(); ++i)
            if (test(ReadScanHeading(Line(i)))) return i;
        return -1;
    }
    // Pages in with the list's own End and Home keys: whether the caret went there.
    bool KeyMoves(int vk) {
        int before = List()->Selection();
        app->SetFocus(List());
        driver->PressKey(vk);
        return List()->Selection() != before;
    }

    SearchBrowse *browse = nullptr;
};

TEST(ScanHeadingKey, ThePositionsOfAHeadingLinesKey) {
    ScanHeading ind = ReadScanHeading("IND  YN   000004711");
    EXPECT_EQ(ind.kind, "IND");
    EXPECT_TRUE(ind.records);
    EXPECT_FALSE(ind.references);
    EXPECT_EQ(ind.number, 4711);
    ScanHeading remote = ReadScanHeading("Z39  YY   Ibsen, Henrik   ");
    EXPECT_EQ(remote.kind, "Z39");
    EXPECT_TRUE(remote.references);
    EXPECT_EQ(remote.text, "Ibsen, Henrik");
    EXPECT_EQ(ReadScanHeading("W").number, 0);
}

TEST_F(BrowseServer, AScanFromATextListsTheCaptionAndTheHeadingsAroundItAndRemembersTheCode) {
    ASSERT_NE(Open(), nullptr);
    EXPECT_FALSE(On(SearchBrowse::kOk));
    EXPECT_FALSE(On(SearchBrowse::kShow));
    ScanFrom("TIT", "sound");
    RequestC1020 &scan = *RequestC1020::Instance();
    // The caption and the sixteen headings asked for: the one before the text, then fifteen
    // from it on, and pages after them until the list scrolls.
    EXPECT_EQ(List()->CaptionKey(), "PC_SEAR_SCAN");
    ASSERT_GE(List()->Count(), 16);
    auto termOf = [](const std::string &line) {
        size_t at = line.find("L01000");
        return at == std::string::npos ? line : line.substr(at + 6, 5);
    };
    auto text = [&](int i) {
        std::string line;
        List()->GetLine(&line, i);
        return termOf(line);
    };
    EXPECT_LT(text(0), "SOUND");
    EXPECT_GE(text(1), "SOUND");
    {
        // The same scan on its own: the caption line, then the sixteen the list begins with.
        RequestC1020 again;
        RequestResult out;
        again.ScanText(out, "L-BIB", "L-BIB", "TIT", "", "sound");
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        ASSERT_EQ(again.LineCount(), 17);
        EXPECT_EQ(std::string(again.Line(0)).find("ACC  "), std::string::npos) << again.Line(0);
        for (int i = 1; i < 17; ++i) {
            EXPECT_NE(std::string(again.Line(i)).find("ACC  "), std::string::npos) << i;
            EXPECT_EQ(termOf(again.Line(i)), text(i - 1)) << i;
        }
    }
    for (int i = 1; i < List()->Count(); ++i) ASSERT_LE(text(i - 1), text(i)) << i;
    EXPECT_GT(List()->MaxTopIndex(), 0) << "the visible area is filled";
    EXPECT_LT(List()->Count(), 200);
    EXPECT_TRUE(scan.HasPrevious());
    EXPECT_TRUE(scan.HasNext());
    ASSERT_EQ(browse->History().Texts().size(), 1u);
    EXPECT_EQ(browse->History().Texts().back(), "sound");
    char value[8];
    ReadCommonZadIviSetting("SearchBrowse", "L-BIB", "", value, sizeof value, 0, false);
    EXPECT_STREQ(value, "TIT");
    // Home and End are both refused: pages lie before and after.
    Select({3});
    EXPECT_FALSE(KeyMoves(VK_END));
    EXPECT_FALSE(KeyMoves(VK_HOME));
    EXPECT_TRUE(KeyMoves(VK_DOWN));
}

TEST_F(BrowseServer, TwoHundredPagesDownAndUpKeepTheListNearTwoThousandLinesAndTheSelection) {
    ASSERT_NE(Open(), nullptr);
    ScanFrom("TIT", "a");
    AListBox *list = List();
    ASSERT_GT(list->Count(), 0);
    int most = 0, least = 1 << 30;
    for (int page = 0; page < 200; ++page) {
        // The caret on the last line, the list's top where it is: the same headings stay.
        Select({list->Count() - 1});
        list->SetTopIndex(list->MaxTopIndex());
        std::string selected = Line(list->Selection()), top = Line(list->TopIndex());
        std::string last = Line(list->Count() - 1);
        Notify(kNotifyNextPage);
        ASSERT_NE(Line(list->Count() - 1), last) << "page " << page;
        ASSERT_EQ(Line(list->Selection()), selected) << "page " << page;
        ASSERT_EQ(Line(list->TopIndex()), top) << "page " << page;
        if (page >= 150) {
            most = std::max(most, list->Count());
            least = std::min(least, list->Count());
        }
    }
    EXPECT_GE(least, 1900);
    EXPECT_LE(most, 2100);
    EXPECT_EQ(Unordered(), 0);
    EXPECT_TRUE(browse->HasPreviousPage()) << "the headings cut off at the top";
    std::string old_top = Text(0);
    for (int page = 0; page < 200; ++page) {
        Select({0});
        list->SetTopIndex(0);
        std::string selected = Line(0);
        Notify(kNotifyPreviousPage);
        if (page == 0) {
            // The page came from just above the lines kept: a page from its last line goes on
            // with the old top.
            int n = list->Count() - 1;
            while (n > 0 && Text(n) != old_top) --n;
            ASSERT_GT(n, 0);
            RequestC1020 &scan = *RequestC1020::Instance();
            RequestResult out;
            char link[16];
            std::snprintf(link, sizeof link, "%09d", ReadScanHeading(Line(n - 1)).number);
            scan.Scan(out, "L-BIB", "L-BIB", link, 1, true);
            ASSERT_EQ(out.error_code, 0);
            ASSERT_GE(scan.LineCount(), 3);
            EXPECT_NE(std::string(scan.Line(1)).find(Text(n - 1)), std::string::npos) << scan.Line(1);
            EXPECT_NE(std::string(scan.Line(2)).find(old_top), std::string::npos) << scan.Line(2);
        }
        ASSERT_EQ(Line(list->Selection()), selected) << "page " << page;
        ASSERT_EQ(Line(list->TopIndex()), selected) << "page " << page;
        ASSERT_GE(list->Count(), 1900) << "page " << page;
        ASSERT_LE(list->Count(), 2100) << "page " << page;
    }
    // Back at the start: the pages before and after adjoin the lines kept.
    EXPECT_EQ(Unordered(), 0);
    EXPECT_TRUE(browse->HasNextPage());
    EXPECT_FALSE(browse->HasPreviousPage()) << "the top of the index";
    {
        // The headings cut off at the bottom come again with the next page, none left out.
        int last = list->Count() - 1;
        std::string bottom = Text(last);
        char link[16];
        std::snprintf(link, sizeof link, "%09d", ReadScanHeading(Line(last)).number);
        Select({last});
        Notify(kNotifyNextPage);
        int at = list->Count() - 1;
        while (at > 0 && Text(at) != bottom) --at;
        ASSERT_GT(at, 0);
        ASSERT_LT(at + 1, list->Count());
        RequestC1020 &scan = *RequestC1020::Instance();
        RequestResult out;
        scan.Scan(out, "L-BIB", "L-BIB", link, 1, true);
        ASSERT_GE(scan.LineCount(), 3);
        EXPECT_NE(std::string(scan.Line(2)).find(Text(at + 1)), std::string::npos) << scan.Line(2);
        Notify(kNotifyPreviousPage);
    }
    // The list's own keys page too: Down on the last line appends the next page.
    Select({list->Count() - 1});
    std::string last = Line(list->Count() - 1);
    app->SetFocus(list);
    driver->PressKey(VK_DOWN);
    ASSERT_GE(list->Selection(), 1);
    EXPECT_EQ(Line(list->Selection() - 1), last);
}

TEST_F(BrowseServer, ATextBeyondTheLastHeadingRefusesEndOnlyWhileANextPageExists) {
    ASSERT_NE(Open(), nullptr);
    ScanFrom("TIT", "zzzzzzzzzz");
    RequestC1020 &scan = *RequestC1020::Instance();
    EXPECT_FALSE(scan.HasNext());
    ASSERT_GT(List()->Count(), 1) << "the list is filled from the pages before";
    Select({0});
    EXPECT_TRUE(KeyMoves(VK_END));
    EXPECT_EQ(List()->Selection(), List()->Count() - 1);
    EXPECT_FALSE(KeyMoves(VK_HOME)) << "pages lie before";
}

TEST_F(BrowseServer, ASelectionOfMoreThanAHundredHeadingsMakesASetOfTheFirstHundred) {
    ASSERT_NE(Open(), nullptr);
    ScanFrom("TIT", "a");
    AListBox *list = List();
    while (list->Count() < 150 && RequestC1020::Instance()->HasNext()) Notify(kNotifyNextPage);
    ASSERT_GE(list->Count(), 150);
    std::vector<int> lines;
    for (int i = 0; i < 150; ++i) lines.push_back(i);
    Select(lines);
    std::string kind = ReadScanHeading(Line(0)).kind;
    ASSERT_EQ(kind, "ACC") << Line(0);
    EXPECT_TRUE(On(SearchBrowse::kShow));
    EXPECT_TRUE(On(SearchBrowse::kSaveSet));
    EXPECT_FALSE(On(SearchBrowse::kExpand));
    driver->ExpectBox("first 100 selected headings", IDOK);
    driver->Press(SearchBrowse::kShow);
    const C1012Message &sent = RequestC1012::Instance()->Record().Msg();
    for (int i = 0; i < 100; ++i) ASSERT_EQ(sent.req_acc_seq[i], ReadScanHeading(Line(i)).number) << i;
    ASSERT_NE(panes->Brief(), nullptr);
    const SearchSetInfo &set = panes->Brief()->Set();
    EXPECT_GE(set.no_results, 100);
}

TEST_F(BrowseServer, ShowAndSaveSetOfRecordHeadingsAndTheRefusals) {
    ASSERT_NE(Open(), nullptr);
    panes->ShowFind(1);
    ASSERT_NE(panes->Find(), nullptr);
    panes->ShowBrowse(2);
    ScanFrom("TIT", "sound");
    int line = FindLine([](const ScanHeading &h) { return h.records; });
    ASSERT_GE(line, 0);
    Select({line, line + 1});
    // Save set: the name asked with the set's caption, the named set a line of the find view.
    driver->OnNextModal([](UiTestDriver &d) {
        d.FocusOn(6036);
        d.PressKey(VK_END);
        d.TypeInto(6036, " kept");
        d.Press(IDOK);
    });
    driver->Press(SearchBrowse::kSaveSet);
    driver->ActIn(*browse);
    std::vector<SearchSetInfo> sets = panes->Find()->Sets();
    ASSERT_EQ(sets.size(), 1u);
    const C1018Message &named = RequestC1018::Instance()->Record().Msg();
    EXPECT_EQ(named.set_number, sets[0].set_number);
    EXPECT_NE(std::string(named.request).find(" kept"), std::string::npos) << named.request;
    EXPECT_GE(sets[0].no_results, 2);
    // Show: the set in the brief list.
    driver->Press(SearchBrowse::kShow);
    ASSERT_NE(panes->Brief(), nullptr);
    EXPECT_GE(panes->Brief()->Set().no_results, 2);

    // Headings of two kinds are refused and nothing is sent.
    List()->InsertLine(WithKey(line, "IND  YN   000000001"), 0);
    Select({0, line + 1});
    size_t before = directory->Transactions().Count();
    driver->ExpectBox("different kinds", IDOK);
    driver->Press(SearchBrowse::kShow);
    EXPECT_EQ(directory->Transactions().Count(), before);
}

TEST_F(BrowseServer, RecordNumberHeadingsMakeASetThroughTheRecordNumbers) {
    ASSERT_NE(Open(), nullptr);
    ScanFrom("TIT", "sound");
    // Headings of kind IND carry record numbers: a set of those records.
    std::string one = WithKey(0, "IND  YN   000000001"), two = WithKey(0, "IND  YN   000000002"),
                none = WithKey(0, "IND  NN   000000001");
    List()->ClearLines();
    List()->AddLine(one);
    List()->AddLine(two);
    Select({0, 1});
    driver->Press(SearchBrowse::kShow);
    ASSERT_NE(panes->Brief(), nullptr);
    EXPECT_EQ(panes->Brief()->Set().no_results, 2);
    EXPECT_EQ(RequestC1010::Instance()->Record().Msg().number_of_docs, 2);
    List()->ClearLines();
    List()->AddLine(none);
    Select({0});
    size_t before = directory->Transactions().Count();
    driver->ExpectBox("No records belong", IDOK);
    driver->Press(SearchBrowse::kShow);
    EXPECT_EQ(directory->Transactions().Count(), before);
}

TEST_F(BrowseServer, ExpandOfAHeadingWithReferencesRescansAtTheChosenEntry) {
    ASSERT_NE(Open(), nullptr);
    ScanFrom("TIT", "sound");
    AListBox *list = List();
    auto text = [&](int i) {
        std::string line;
        list->GetLine(&line, i);
        size_t at = line.find("L01000");
        return at == std::string::npos ? line : line.substr(at + 6, line.find('.', at) - at - 6);
    };
    // The demo's indexes link no other file: a heading of the list marked as one with
    // references, and its expansion given a reference to the heading of line 5.
    std::string key = Line(3), target = text(5);
    std::string reference = WithKey(5, Pad9(ReadScanHeading(Line(5)).number));
    key[6] = 'Y';
    std::string marked = WithKey(3, key), plain = WithKey(0, Line(0));
    list->ClearLines();
    list->AddLine(marked);
    list->AddLine(plain);
    Select({1});
    EXPECT_FALSE(On(SearchBrowse::kExpand));
    Select({0});
    EXPECT_TRUE(On(SearchBrowse::kExpand));
    driver->OnNextModal([&](UiTestDriver &d) {
        auto *entries = dynamic_cast<AListBox *>(d.Control(SearchBrwExpand::kList));
        ASSERT_NE(entries, nullptr);
        entries->InsertLine(reference, 0);
        d.ClickListLine(SearchBrwExpand::kList, 0);
        d.FocusOn(SearchBrwExpand::kList);
        d.PressKey(VK_RETURN);
    });
    driver->Press(SearchBrowse::kExpand);
    driver->ActIn(*browse);
    ASSERT_GT(list->Count(), 1);
    EXPECT_EQ(text(0), target) << "the list starts at the chosen heading";
    EXPECT_TRUE(list->IsSelected(0));
    EXPECT_EQ(app->Focus(), list);
    // Two selected lines: one heading's references at a time.
    Select({0, 1});
    browse->Item(SearchBrowse::kExpand)->Enable(true);
    driver->ExpectBox("Choose one heading to see", IDOK);
    driver->Press(SearchBrowse::kExpand);
}

TEST_F(BrowseServer, ARemoteBaseInAnyCaseAndBrowseAtABaseNotListed) {
    WriteSearchBases(SearchBaseLine("Catalogue", "L-BIB", "L-BIB") + SearchBaseLine("Remote", "REMOTE", "ext01"));
    ASSERT_NE(Open(), nullptr);
    EXPECT_FALSE(browse->Remote());
    ScanFrom("TIT", "sound");
    int32_t heading = ReadScanHeading(Line(2)).number;
    std::string line = WithKey(0, "Z39  YN   Ibsen, Henrik"), other = WithKey(0, "Z39  YN   Hamsun, Knut ");
    browse->GetComboBox(SearchBrowse::kBase)->SetSelection(1);
    app->Send(browse, UI_COMMAND, MakeCommandParam(SearchBrowse::kBase, UI_CBN_SELCHANGE),
              browse->Item(SearchBrowse::kBase)->Handle());
    EXPECT_TRUE(browse->Remote());
    EXPECT_EQ(browse->Library(), "ext01");
    List()->ClearLines();
    List()->AddLine(line);
    List()->AddLine(other);
    Select({0});
    EXPECT_TRUE(On(SearchBrowse::kShow));
    EXPECT_FALSE(On(SearchBrowse::kSaveSet));
    EXPECT_FALSE(On(SearchBrowse::kExpand));
    Select({0, 1});
    driver->ExpectBox("one heading of a remote base", IDOK);
    driver->Press(SearchBrowse::kShow);

    // At a heading of the catalogue: its base chosen again and the list filled; a base not
    // listed empties it.
    panes->ShowBrowseAt("L-BIB", "L-BIB", heading);
    EXPECT_EQ(browse->Base(), "L-BIB");
    EXPECT_FALSE(browse->Remote());
    ASSERT_GT(List()->Count(), 0);
    EXPECT_EQ(ReadScanHeading(Line(0)).kind, "ACC");
    panes->ShowBrowseAt("L-XYZ", "L-XYZ", heading);
    EXPECT_EQ(List()->Count(), 0);
}

TEST_F(BrowseServer, TheCorrectionCommandsShowServersAnswerAndTheHeadingBrowseShowsItsRecords) {
    ASSERT_NE(Open(), nullptr);
    ScanFrom("TIT", "sound");
    int count = List()->Count();
    Select({1});
    // Server has no service for the corrections: its answer, no dialog, the list as it was.
    driver->ExpectBox("", IDOK);
    Command(SearchBrowse::kCorrectHeading);
    driver->ExpectBox("", IDOK);
    Command(SearchBrowse::kCorrectDisplay);
    EXPECT_EQ(List()->Count(), count);
    EXPECT_EQ(driver->Boxes().size(), 2u);
    // The records of one heading through its heading flag.
    Command(SearchBrowse::kHeadingBrowse);
    const C1012Message &sent = RequestC1012::Instance()->Record().Msg();
    EXPECT_EQ(std::string(sent.header.action).rfind("HEADING", 0), 0u);
    EXPECT_EQ(sent.req_acc_seq[0], ReadScanHeading(Line(1)).number);
}

TEST_F(BrowseServer, TheScanHistoryPopupAndTheAuthorityFlagKeptInTheIni) {
    WriteCommonZadIviSetting("SearchBrowse", "IncludeAUTData", "N");
    ASSERT_NE(Open(), nullptr);
    EXPECT_FALSE(browse->IncludeAuthority());
    ScanFrom("TIT", "sound");
    EXPECT_EQ(std::string(RequestC1020::Instance()->Record().Msg().include_aut_data), "N");
    ScanFrom("TIT", "music");
    ScanFrom("TIT", "sound");  // found again: it moves to the end
    ASSERT_EQ(browse->History().Texts().size(), 2u);
    Type("");
    EXPECT_FALSE(On(SearchBrowse::kOk));
    driver->Press(SearchBrowse::kHistory);
    ASSERT_NE(browse->Popup(), nullptr);
    HistoryList &list = browse->Popup()->List();
    ASSERT_EQ(list.Count(), 2);
    std::string first;
    list.GetLineKey(&first, 0);
    EXPECT_EQ(first, "sound") << "newest first";
    list.SetSelection(1);
    driver->ActIn(*browse->Popup());
    driver->FocusOn(HistoryList::kId);
    driver->PressKey(VK_RETURN);
    app->RunUntilIdle();
    driver->ActIn(*browse);
    EXPECT_EQ(browse->Popup(), nullptr);
    EXPECT_EQ(browse->GetUnicodeEdit(SearchBrowse::kText)->TextUtf8(), "music");
    EXPECT_TRUE(On(SearchBrowse::kOk));
    // The view writes the flag back as it goes.
    WriteCommonZadIviSetting("SearchBrowse", "IncludeAUTData", "maybe");
    splitter.reset();
    char value[8];
    ReadCommonZadIviSetting("SearchBrowse", "IncludeAUTData", "", value, sizeof value, 0, false);
    EXPECT_STREQ(value, "N");
    WriteCommonZadIviSetting("SearchBrowse", "IncludeAUTData", "Y");
}

}  // namespace
