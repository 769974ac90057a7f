// A catalogue sample record shown by the search panes as a one-record set, against the real
// Server on the demo runtime through the client test fixture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "client/controls/combo_box.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/frame/splitters.h"
#include "client/requests/search_requests.h"
#include "client/search/search_dialogs.h"
#include "client/search/search_panes.h"
#include "client/controls/list_box.h"
#include "client/search/testing/tests/search_server_support.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

namespace fs = std::filesystem;

namespace {

// One installation and one Server login serve the whole suite, so whatever a test leaves on disk
// or on Server, such as a remembered sort for L-BIB, is still there for the tests after it.
ClientServerFixture fixture;

class ShowRecordServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        // The installation must exist before the login. A failed assertion returns from this
        // function at once, so StartCataloguing is not reached without it.
        ASSERT_TRUE(fixture.Make("kv_client_showrec_", true));
        ASSERT_NE(StartCataloguing(fixture), nullptr);
    }
    static void TearDownTestSuite() {
        fixture.Close();
    }
};

TEST_F(ShowRecordServer, ARecordBecomesAOneRecordSetInTheBriefList) {
    // A record number of the catalogue: the first of a find.
    std::vector<int32_t> found = FoundRecords("sound");
    ASSERT_FALSE(found.empty());
    int32_t record = found[0];
    RequestC1010 &sets = *RequestC1010::Instance();
    RequestResult out;

    std::string list = DataRoot() + "/vembacom/tab/SearBase.dat";
    fs::create_directories(fs::path(list).parent_path());
    // SearBase.dat is read by column: the name is padded to 27 characters so that the code starts
    // in column 27. "Catalogue" has 9 characters and gets 18 blanks.
    std::string line = "Catalogue";
    line.resize(27, ' ');
    // The unnamed stream is closed at the end of this statement, so the file is complete on disk
    // before the panes load it.
    std::ofstream(list, std::ios::binary) << line + "L-BIB\r\n";

    UiApp app(std::make_unique<HeadlessBackend>());
    UiWindow frame;
    frame.Create(nullptr, 0, {0, 0, 900, 800}, "frame");
    {
        // The inner block ends the panes first and the splitter next, both while the frame they
        // stand on still exists; the frame is destroyed only after it.
        MultiViewSplitter splitter(2, 1);
        splitter.CreateStatic(&frame, 1, {0, 0, 600, 702});
        int upper = splitter.CreatePaneView(0, 0, std::make_unique<UiWindow>());
        int lower = splitter.CreatePaneView(1, 0, std::make_unique<UiWindow>());
        SearchPanes panes;
        panes.SetSplitter(&splitter);
        panes.SetUpperPane(splitter.GetView(upper), upper);
        panes.SetLowerPane(splitter.GetView(lower), lower);
        panes.Load(4, "SearchTree");
        // The file written above has a single line, so its base is the first row, index 0.
        ASSERT_EQ(panes.Bases().FindByCode("L-BIB"), 0);

        // No main frame with a search page here: the set is shown, the answer is 0.
        EXPECT_EQ(panes.ShowRecord("L-BIB", record), 0);
        ASSERT_NE(panes.Brief(), nullptr);
        const SearchSetInfo &shown = panes.Brief()->Set();
        EXPECT_EQ(shown.no_results, 1);
        EXPECT_GT(shown.set_number, 0);
        EXPECT_STREQ(shown.library, "L-BIB");
        // The set is fetched again by its number, so the check rests on what Server holds and not
        // only on the client's description of the set.
        sets.GetSet(out, "L-BIB", shown.set_number, 1);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        ASSERT_EQ(sets.NumberOfDocs(), 1);
        EXPECT_EQ(sets.DocNumbers()[0], record);
    }
    frame.Destroy();
}

TEST_F(ShowRecordServer, ASortByTwoKeysReordersTheSetAndIsRemembered) {
    SearchSetInfo set = FoundSet("sound");
    ASSERT_GT(set.no_results, 1);
    RequestC1010 &sets = *RequestC1010::Instance();

    // Sorts the set under its own number and reads it back from Server. The return type is deduced
    // without a reference, so each call gives its own copy of the numbers and the second sort
    // cannot change the first result.
    auto sorted = [&](char order) {
        RequestResult r = SortSearchSet(set, {"00001", "00002", order});
        EXPECT_EQ(r.error_code, 0) << r.error_text;
        RequestResult got;
        sets.GetSet(got, "L-BIB", set.set_number, 1);
        EXPECT_EQ(got.error_code, 0) << got.error_text;
        return sets.DocNumbers();
    };
    std::vector<int32_t> ascending = sorted('A');
    SearchSortChoice remembered = ReadSearchSort("L-BIB");
    EXPECT_EQ(remembered.first, "00001");
    EXPECT_EQ(remembered.second, "00002");
    EXPECT_EQ(remembered.order, 'A');
    std::vector<int32_t> descending = sorted('D');
    // The reply must hold the whole set; a shorter list would make the comparison with its reverse
    // meaningless.
    ASSERT_EQ(ascending.size(), size_t(set.no_results));
    // The two orders must be exact mirror images, records with equal keys included: 7, 3, 9
    // ascending needs 9, 3, 7 descending.
    std::vector<int32_t> reversed(descending.rbegin(), descending.rend());
    EXPECT_EQ(ascending, reversed);
    EXPECT_NE(ascending, descending);
    EXPECT_EQ(ReadSearchSort("L-BIB").order, 'D');

    // A refused sort is not remembered.
    SearchSetInfo none = set;
    none.set_number = 999999;
    // The refused sort asks for 'A' while 'D' is the one remembered, so a choice stored in spite
    // of the error would show in the next line.
    EXPECT_NE(SortSearchSet(none, {"00001", "", 'A'}).error_code, 0);
    EXPECT_EQ(ReadSearchSort("L-BIB").order, 'D');
}

TEST_F(ShowRecordServer, PrintFormatsOfABaseAndTheMailChoice) {
    UiApp app(std::make_unique<HeadlessBackend>());
    UiTestDriver driver(app);
    SearchFormats formats(nullptr, "L-BIB", "L-BIB");
    ASSERT_FALSE(formats.Formats().empty());
    // No format is chosen yet: -1 stays until an OK is accepted, which the check after the blank
    // address relies on.
    EXPECT_EQ(formats.format, -1);
    EXPECT_STREQ(formats.mode, "P");
    int code = driver.RunModal(formats, nullptr, [&](UiTestDriver &d) {
        auto *list = dynamic_cast<AListBox *>(d.Control(SearchFormats::kList));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(size_t(list->Count()), formats.Formats().size());
        std::string line;
        list->GetLine(&line, 0);
        const RequestC0104::TextRow &row = formats.Formats()[0];
        // A row without a description is listed by its third field, the same field the format
        // number is taken from at the end.
        EXPECT_EQ(line, SearchFormatLine(row.description.empty() ? row.third : row.description));
        EXPECT_EQ(d.Selection(SearchFormats::kList), 0);
        EXPECT_EQ(d.Checked(SearchFormats::kPrint), 1);
        // Mail with a blank address: back to print, the dialog stays open.
        d.Press(SearchFormats::kMail);
        // The answer to the address dialog has to be registered before OK is pressed, because that
        // press is what opens it.
        d.OnNextModal([](UiTestDriver &ask) {
            ask.TypeInto(6378, "   ");
            ask.Press(IDOK);
        });
        d.Press(IDOK);
        // The nested dialog was the last one driven, so the driver is pointed back at the formats
        // dialog before its controls are read.
        d.ActIn(formats);
        EXPECT_EQ(d.Checked(SearchFormats::kPrint), 1);
        EXPECT_EQ(d.Checked(SearchFormats::kMail), 0);
        EXPECT_EQ(formats.format, -1);
        // An address and a subject, both cleaned of their extra blanks.
        d.ClickListLine(SearchFormats::kList, list->Count() - 1);
        d.Press(SearchFormats::kMail);
        d.OnNextModal([](UiTestDriver &ask) {
            ask.TypeInto(6378, "  staff@example.org ");
            ask.TypeInto(6379, "New   titles");
            ask.Press(IDOK);
        });
        d.Press(IDOK);
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_STREQ(formats.mode, "E");
    EXPECT_STREQ(formats.address, "staff@example.org");
    EXPECT_STREQ(formats.subject, "New titles");
    const std::string &chosen = formats.Formats().back().third;
    // The result is the third field of the chosen row read as a number, not the position of the
    // line in the list.
    EXPECT_EQ(formats.format, FieldToInt(chosen.c_str(), int(chosen.size())));
}

TEST_F(ShowRecordServer, TheSortDialogSortsOnServerAndRemembersTheChoice) {
    SearchSetInfo set = FoundSet("sound");
    ASSERT_GT(set.no_results, 1);
    UiApp app(std::make_unique<HeadlessBackend>());
    UiTestDriver driver(app);

    // Remembered: no first key, a second one, two parts: descending.
    RequestResult out;
    RequestC0104 codes;
    codes.ListTexts(out, "L-BIB", "SEARCH-SORT-CODES", "L-BIB", false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_GE(codes.TextRows().size(), 2u);
    std::string first = codes.TextRows()[0].third, second = codes.TextRows()[1].third;
    // The setting is written before the dialog opens, since the opening selection comes from it.
    // "^" stands for an empty key and the missing third part leaves the order at descending.
    WriteCommonZadIviSetting("SearchSort", "L-BIB", ("^," + second).c_str());
    SearchSort dialog(nullptr, set);
    int code = driver.RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(d.Selection(SearchSort::kFirst), 0);  // the empty line
        EXPECT_EQ(d.Selection(SearchSort::kSecond), 2);
        EXPECT_EQ(d.Checked(SearchSort::kDescending), 1);
        EXPECT_EQ(d.Checked(SearchSort::kAscending), 0);
        EXPECT_TRUE(d.Enabled(IDOK));
        // The first key is still empty here, so emptying the second leaves no key at all and OK
        // must go off.
        d.ClickListLine(SearchSort::kSecond, 0);
        EXPECT_FALSE(d.Enabled(IDOK));  // neither key chosen
        d.Press(IDOK);                  // ignored
        d.ClickListLine(SearchSort::kFirst, 1);
        d.ClickListLine(SearchSort::kSecond, 2);
        EXPECT_TRUE(d.Enabled(IDOK));
        d.Press(SearchSort::kAscending);
        d.Press(IDOK);
    });
    EXPECT_EQ(code, IDOK);
    SearchSortChoice remembered = ReadSearchSort("L-BIB");
    EXPECT_EQ(remembered.first, first);
    EXPECT_EQ(remembered.second, second);
    EXPECT_EQ(remembered.order, 'A');

    // A sort with one key and none: "^" for the empty one.
    SearchSort again(nullptr, set);
    // The second dialog opens with what the first one stored, which is why the first key and the
    // ascending order are already set and only the second key and the order are changed.
    driver.RunModal(again, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(d.Selection(SearchSort::kFirst), 1);
        EXPECT_EQ(d.Checked(SearchSort::kAscending), 1);
        d.ClickListLine(SearchSort::kSecond, 0);
        d.Press(SearchSort::kDescending);
        d.Press(IDOK);
    });
    char value[101];
    // The raw text is read instead of ReadSearchSort, to pin the stored form: first key, second
    // key and order, joined by commas.
    ReadCommonZadIviSetting("SearchSort", "L-BIB", "", value, sizeof value, 0, false);
    EXPECT_EQ(std::string(value), first + ",^,D");

    // Without a library the dialog ends at once with Cancel.
    SearchSetInfo none;
    SearchSort empty(nullptr, none);
    EXPECT_EQ(driver.RunModal(empty, nullptr, [](UiTestDriver &) {}), IDCANCEL);
}

TEST_F(ShowRecordServer, AHeadingExpandsToItsEntriesAndTheChosenNumberComesBack) {
    RequestC1020 &scan = *RequestC1020::Instance();
    RequestResult out;
    scan.ScanText(out, "L-BIB", "L-BIB", "AUT", "", "a");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    int32_t heading = 0;
    // Takes the first heading number found in the scan's lines; the loop stops as soon as heading
    // is not 0.
    for (int32_t i = 0; i < scan.LineCount() && heading == 0; ++i) {
        std::string line = scan.Line(i);
        size_t at = line.find("ACC  ");
        // The number has nine digits and starts ten characters after the tag does, so the line
        // must reach 10 + 9 = 19 characters past that point. With the tag at 20 the digits are at
        // 30 to 38 and the line needs at least 39.
        if (at != std::string::npos && line.size() >= at + 19) heading = FieldToInt(line.c_str() + at + 10, 9);
    }
    ASSERT_GT(heading, 0);
    UiApp app(std::make_unique<HeadlessBackend>());
    UiTestDriver driver(app);
    int32_t chosen = -1;
    int status = -1;
    // The constructor already asks Server and sets status, so status is checked before the dialog
    // is run. The chosen number comes back through the pointer, so chosen must outlive the dialog.
    SearchBrwExpand expand(nullptr, "L-BIB", "L-BIB", heading, &chosen, &status);
    ASSERT_EQ(status, 0);
    std::string key;
    int code = driver.RunModal(expand, nullptr, [&](UiTestDriver &d) {
        auto *list = dynamic_cast<AListBox *>(d.Control(SearchBrwExpand::kList));
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->Count(), 0);
        EXPECT_FALSE(list->CaptionLine().empty());  // the reply's first line
        EXPECT_EQ(d.Selection(SearchBrwExpand::kList), 0);
        int last = list->Count() - 1;
        d.ClickListLine(SearchBrwExpand::kList, last);
        // The key is copied while the dialog is open, so that it can be compared with the number
        // handed back after the dialog has ended.
        list->GetLineKey(&key, last);
        d.FocusOn(SearchBrwExpand::kList);
        d.PressKey(VK_RETURN);
    });
    EXPECT_EQ(code, IDOK);
    // The number is the first nine characters of the line's key; the minimum keeps a shorter key
    // from being read past its end.
    EXPECT_EQ(chosen, FieldToInt(key.c_str(), int(std::min<size_t>(key.size(), 9))));

    // A heading Server cannot expand: the error shown, its status handed back, no dialog.
    driver.ExpectBox("", 1);
    int32_t untouched = -1;
    SearchBrwExpand bad(nullptr, "L-BIB", "L-BIB", 999999999, &untouched, &status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(untouched, -1);
}

}  // namespace
