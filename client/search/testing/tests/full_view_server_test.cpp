// The full record view against the real Server on the demo runtime: the formats of the base as
// tabs, a record's display lines, Prev and Next, the links of its lines (a heading's set and
// browse, a linked record, the items), Push and PushSecond; the locate dialog; the item dialogs
// with a series paged through recorded replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "client/controls/buttons.h"
#include "client/controls/check_lists.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/splitters.h"
#include "client/requests/common_requests.h"
#include "client/requests/display_requests.h"
#include "client/requests/request_base.h"
#include "client/requests/search_requests.h"
#include "client/search/item_dialogs.h"
#include "client/search/locate_dialog.h"
#include "client/search/find_view.h"
#include "client/search/search_panes.h"
#include "client/search/testing/tests/search_server_support.h"
#include "client/transport/library_directory.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

namespace fs = std::filesystem;

namespace {

// Shared by the whole suite: made once in SetUpTestSuite and closed in TearDownTestSuite. The
// tests therefore all run against the same installation, and whatever one of them changes in its
// files or in the globals below is still there for the next.
ClientServerFixture fixture;
// The directory that requests normally go through. The linked record test counts its transactions,
// and puts it back after replacing it for a while.
LibraryDirectory *directory = nullptr;

// Fills a fixed-width column of a table file. Padded("Catalogue", 27) is 9 letters and 18 blanks,
// so the next field starts at offset 27. A text longer than n is cut to n, which keeps the columns
// in place but loses its end.
std::string Padded(std::string text, size_t n) {
    text.resize(n, ' ');
    return text;
}

// The program's frame: what Push hands it, and the service library of PushSecond.
class RecordingFrame : public AMDIMainFrame {
public:
    RecordingFrame() : AMDIMainFrame(nullptr, 7102) {}
    std::string GetTemplateLibrary() override { return "L-BIB"; }
    std::string GetServiceParameter() override { return service; }
    // Keeps each call as one line of buffer, reference and mode separated by blanks. The buffer is
    // read as a zero-terminated string, so it is copied as text here and the pointer is not kept.
    void OpenSearchRecord(void *buffer, const std::string &reference, int mode) override {
        pushed.push_back(std::string(static_cast<const char *>(buffer)) + " " + reference + " " +
                         std::to_string(mode));
    }
    // Compared with the view's library for PushSecond; a test changes it to see the button go off.
    std::string service = "L-BIB";
    std::vector<std::string> pushed;
};

class FullServer : public testing::Test, protected SearchPanesScreen {
public:
    // The order matters: the fixture has to exist before cataloguing starts on it, and the
    // directory has to be there before the tests send requests through it. A failed ASSERT leaves
    // this function at once, so the later steps are not tried.
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_full_", true));
        directory = StartCataloguing(fixture);
        ASSERT_NE(directory, nullptr);
        InstallShippedTexts({"message.dat", "window.dat", "error.dat"});
        // The name and code are joined first, since + binds tighter than <<, and then written as
        // one row. The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before a test can read it.
        std::ofstream(BuildInstallCommonPath({"tab", "SearBase.dat"}), std::ios::binary)
            << Padded("Catalogue", 27) + "L-BIB\r\n";
    }
    static void TearDownTestSuite() { fixture.Close(); }

protected:
    // Runs before each test, so each gets new panes and a new frame. The frame is made the main
    // window before the panes open, and the brief and full panes are asked for after ShowBrief has
    // run.
    void SetUp() override {
        OpenApp();
        // The frame object alone: its window would open a connection of its own.
        frame = std::make_unique<RecordingFrame>();
        frame->Create(nullptr, 0, {0, 0, 1000, 800}, "frame");
        app->SetMainWindow(frame.get());
        OpenPanes();
        panes->ShowBrief(3);
        brief = panes->Brief();
        ASSERT_NE(brief, nullptr);
        full = panes->Full();
        ASSERT_NE(full, nullptr);
        driver->ActIn(*full);
    }
    // Undoes SetUp in reverse. The panes go while the frame is still there, and the application
    // lets go of the frame before it is destroyed, so it is not left holding a pointer to a dead
    // window.
    void TearDown() override {
        ClosePanes();
        app->SetMainWindow(nullptr);
        frame->Destroy();
        frame.reset();
        CloseApp();
    }
    AListBox *Lines() { return full->GetAListBox(SearchFull::kLines); }
    AScreenTabCtrl *Tabs() { return full->ScreenTabs(); }
    // True for a control that exists, is enabled and is visible. A false result does not tell
    // which of the three failed, so tests that care ask Enabled() or Visible() themselves.
    bool On(int id) {
        UiWindow *w = full->Item(id);
        return w && w->Enabled() && w->Visible();
    }
    // Shows the set and lets the brief list page in its selected line.
    void Show(const SearchSetInfo &set) {
        panes->ShowSetInBrief(set);
        app->RunUntilIdle();
    }
    // Fetches the rows the list has not loaded yet. Emptiness is tested again for each row, so one
    // that arrived with an earlier fetch is not asked for twice. The final run lets pending work
    // finish before the caller reads the keys.
    void PageAll() {
        AListBox *list = Lines();
        for (int i = 0; i < list->Count(); ++i)
            if (list->IsEmptyLine(i)) app->Send(list, kMsgFetchRows, i, 0);
        app->RunUntilIdle();
    }
    // The first line whose key holds the text: its index, or -1; selected and reported.
    int SelectLine(const std::string &text) {
        return SelectKey([&](const std::string &key) { return key.find(text) != std::string::npos; });
    }
    // Looks through the fetched keys in order and stops at the first one wanted. A predicate that
    // stores something while testing thus leaves the value of the matching line behind, as the
    // heading test uses. When nothing matches, the selection stays as it was.
    int SelectKey(const std::function<bool(const std::string &)> &wanted) {
        PageAll();
        AListBox *list = Lines();
        for (int i = 0; i < list->Count(); ++i) {
            std::string key;
            list->GetLineKey(&key, i);
            if (!wanted(key)) continue;
            list->SetSelection(i);
            // The selection is set from code, so the list's change notice is sent by hand; the
            // view's link buttons are checked after it.
            app->Send(full, UI_COMMAND, MakeCommandParam(SearchFull::kLines, UI_LBN_SELCHANGE), list->Handle());
            return i;
        }
        return -1;
    }
    // Sends the click to the view rather than pressing the button, so the tests that click a
    // disabled button check that the view itself refuses the command.
    void Click(int id) { app->Send(full, UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0); }

    std::unique_ptr<RecordingFrame> frame;
    // Borrowed from the panes in SetUp and not deleted here; both are of no use once ClosePanes
    // has run.
    SearchBrief *brief = nullptr;
    SearchFull *full = nullptr;
};


// A series of records of an "EXT" library, answered as recorded replies: the record and form
// each C1022 asked for, and a page of two item lines naming them.
int32_t series_count = 1;
// One pair of record number and form per request, in the order sent. It outlives a test, so it is
// cleared before each dialog whose requests are compared.
std::vector<std::pair<int32_t, int32_t>> series_asked;

// Puts a four-digit length before the text, and the length counts its own four digits.
// "001L0018100L01C01Items" has 22 characters, so the entry starts with 0026. The replies to C0104
// below count differently.
std::string Entry(const std::string &text) {
    char length[8];
    std::snprintf(length, sizeof length, "%04zu", text.size() + 4);
    return length + text;
}

// Stands in for the server call. Requests other than C1022 go on to the real directory, so the
// rest of the view works as usual. A C1022 is copied into a reply object, unpacked to learn what
// was asked, filled in, packed and written back over the request in the caller's buffer.
int SeriesC1022(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    if (std::strncmp(buffer, "C1022", 5) != 0) return RequestDirectory()->ServerCall(library, buffer, length, size, cache);
    RequestC1022Record reply;
    // The smaller of the two sizes is copied, so a long request cannot run past the reply's own
    // storage.
    std::memcpy(reply.Wire(), buffer, static_cast<size_t>(std::min(length, reply.Size())));
    reply.Unpack();
    C1022Message &m = reply.Msg();
    series_asked.push_back({m.current_hol_num, m.format_num});
    // Names the record and form in each line, such as "2 form 999", so a test can tell from the
    // list which reply it shows.
    std::string tail = std::to_string(m.current_hol_num) + " form " + std::to_string(m.format_num);
    // Three entries but two lines: the series test finds "First of record" at index 0 and a count
    // of 2, so the "Items" entry is not a row of the list.
    std::string data = Entry("001L0018100L01C01Items") + Entry("001L0030100L01C01First of record " + tail) +
                       Entry("001L0031100L01C01Second of record " + tail);
    m.data_type = 1;
    // The length of the series as the dialog learns it: with 1 Next stays disabled, with 3 it
    // works until record 3 is shown.
    m.total_hol_num = series_count;
    m.total_no_lines = m.no_lines = 2;
    m.line_number = 1;
    MEM_DataMove(&m.data, uint32_t(data.size()), data.data());
    reply.Pack();
    std::memcpy(buffer, reply.Wire(), static_cast<size_t>(reply.Size()));
    length = reply.Size();
    return 1;
}

// The display formats of the base answered as recorded replies: the first format_count of
// the sample's two numeric formats.
int format_count = 1;

// Works like SeriesC1022, for the C0104 request alone: other requests go to the directory, and the
// reply overwrites the request in the same buffer.
int FormatsC0104(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    if (std::strncmp(buffer, "C0104", 5) != 0) return RequestDirectory()->ServerCall(library, buffer, length, size, cache);
    RequestC0104Record reply;
    std::memcpy(reply.Wire(), buffer, static_cast<size_t>(std::min(length, reply.Size())));
    reply.Unpack();
    C0104Message &m = reply.Msg();
    // Here the length does not count its own digits: "001" becomes 0003001 and "Labelled" becomes
    // 0008Labelled.
    auto part = [](const std::string &text) {
        char n[8];
        std::snprintf(n, sizeof n, "%04zu", text.size());
        return n + text;
    };
    // Three parts make up one format, so a single format reads 00030010008Labelled0003001. The
    // second group is added for a count of two, which keeps the data in step with no_lines;
    // format_count is meant to be 1 or 2.
    std::string data = part("001") + part("Labelled") + part("001");
    if (format_count > 1) data += part("002") + part("Tagged") + part("002");
    m.no_lines = format_count;
    MEM_DataMove(&m.boxdsp, uint32_t(data.size()), data.data());
    reply.Pack();
    std::memcpy(buffer, reply.Wire(), static_cast<size_t>(reply.Size()));
    length = reply.Size();
    return 1;
}

// The tab of the format with the code (the sample's numeric display formats).
int TabOf(SearchFull *full, const std::string &code) {
    // Tabs stand in the order of the formats, so the index found here is also the tab's index. A
    // code that is absent gives -1.
    for (size_t i = 0; i < full->Formats().size(); ++i)
        if (full->Formats()[i].code == code) return int(i);
    return -1;
}

TEST_F(FullServer, EveryFormatIsANumberedTabAndTheTabChosenReloadsTheLines) {
    panes->ShowSetInBrief(SetOf({1, 3, 25}));
    ASSERT_GE(full->Formats().size(), 2u);
    ASSERT_EQ(Tabs()->TabCount(), int(full->Formats().size()));
    EXPECT_EQ(Tabs()->TabText(0), "1. " + full->Formats()[0].description);
    EXPECT_EQ(Tabs()->TabText(1), "2. " + full->Formats()[1].description);
    int first = TabOf(full, "001"), second = TabOf(full, "002");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    Tabs()->SelectTab(first);  // before the brief list's line is paged in: nothing to load yet
    app->RunUntilIdle();
    EXPECT_EQ(full->ShownRecord(), 1);
    EXPECT_EQ(full->FormatIndex(), first);
    // The line count serves as the mark of a format: it has to differ under the second format and
    // come back to this number when the first is chosen again.
    int lines = Lines()->Count();
    EXPECT_GT(lines, 0);
    EXPECT_FALSE(On(SearchFull::kPrev));  // the first record
    EXPECT_TRUE(On(SearchFull::kNext));
    EXPECT_TRUE(On(SearchFull::kLocate));

    Tabs()->SelectTab(second);
    app->RunUntilIdle();
    EXPECT_EQ(full->FormatIndex(), second);
    EXPECT_NE(Lines()->Count(), lines);
    Tabs()->SelectTab(first);
    app->RunUntilIdle();
    EXPECT_EQ(Lines()->Count(), lines);

    // Next moves by position in the set and not by record number, so it goes from 1 to 3 and then
    // to 25.
    Click(SearchFull::kNext);
    app->RunUntilIdle();
    EXPECT_EQ(full->ShownRecord(), 3);
    EXPECT_TRUE(On(SearchFull::kPrev));
    Click(SearchFull::kNext);
    app->RunUntilIdle();
    EXPECT_EQ(full->ShownRecord(), 25);
    EXPECT_FALSE(On(SearchFull::kNext));  // the last record
    Click(SearchFull::kNext);             // refused while disabled
    app->RunUntilIdle();
    // The index counts from 0, so 2 is the third and last record: the refused click moved nothing.
    EXPECT_EQ(full->ShownIndex(), 2);
    Click(SearchFull::kPrev);
    app->RunUntilIdle();
    EXPECT_EQ(full->ShownRecord(), 3);
}

// The demo's formats are named (FULL, EDIT, TAGS ...): each is found and the display formats
// show the record, the first one as soon as the brief list shows it; only a name whose first
// three characters another format of the list shares cannot be told apart and is refused.
TEST_F(FullServer, EveryNamedFormatOfTheDemoShowsTheRecord) {
    panes->ShowSetInBrief(SetOf({1}));
    app->RunUntilIdle();
    // A copy, so the loop does not depend on the view's own list while it changes tabs.
    const std::vector<RequestC0104::TextRow> formats = full->Formats();
    ASSERT_GE(formats.size(), 3u);
    ASSERT_EQ(formats[0].code, "FULL");
    EXPECT_EQ(full->FormatIndex(), 0);
    int first = Lines()->Count();
    EXPECT_GT(first, 0);
    std::vector<std::string> shown;
    for (size_t i = 0; i < formats.size(); ++i) {
        const std::string &code = formats[i].code;
        // Counts the names longer than three characters that begin like this one. A long name
        // counts itself, hence more than 1: TAGS alone gives 1, while TAGS beside a TAGX would
        // give 2 for both. Codes of exactly three characters, such as 001, are never counted.
        bool alike = std::count_if(formats.begin(), formats.end(), [&](const RequestC0104::TextRow &f) {
                         return f.code.size() > 3 && f.code.compare(0, 3, code, 0, 3) == 0;
                     }) > 1;
        // Announced before the tab is selected, because the box comes up while the selection is
        // being handled.
        if (alike) driver->ExpectBox("No format", IDOK);
        Tabs()->SelectTab(int(i));
        app->RunUntilIdle();
        // Holds for a refused format too: the tab chosen stays the current one even when its lines
        // cannot be had.
        EXPECT_EQ(full->FormatIndex(), int(i));
        // Found, so no box; some (LINKINFO, BARINFO ...) write nothing for this record.
        if (!alike && Lines()->Count() > 0) shown.push_back(code);
    }
    // A count of exactly 1 checks both that the format showed lines and that its code does not
    // occur twice among the tabs.
    for (const char *code : {"FULL", "EDIT", "TAGS", "ISBD", "WWW", "001", "002"})
        EXPECT_EQ(std::count(shown.begin(), shown.end(), code), 1) << code;
    Tabs()->SelectTab(0);
    app->RunUntilIdle();
    EXPECT_EQ(Lines()->Count(), first);
}

TEST_F(FullServer, OneFormatIsOneTabWithoutANumberTwoAreNumbered) {
    // The hook is global, so it is taken out again further down, before the part without a base.
    SetRequestServerCall(FormatsC0104);
    format_count = 1;
    panes->ShowSetInBrief(SetOf({1}));
    app->RunUntilIdle();
    ASSERT_EQ(Tabs()->TabCount(), 1);
    EXPECT_EQ(Tabs()->TabText(0), "Labelled");
    EXPECT_EQ(full->FormatIndex(), 0);
    EXPECT_GT(Lines()->Count(), 0);

    // Changing the count does nothing by itself; the tabs follow when SetBase asks for the formats
    // again.
    format_count = 2;
    full->SetBase("L-BIB", "L-BIB");  // the base again: its formats read again
    ASSERT_EQ(Tabs()->TabCount(), 2);
    EXPECT_EQ(Tabs()->TabText(0), "1. Labelled");
    EXPECT_EQ(Tabs()->TabText(1), "2. Tagged");
    full->ShowRecord(1, 0, 1);
    int labelled = Lines()->Count();
    Tabs()->SelectTab(1);
    app->RunUntilIdle();
    EXPECT_EQ(full->FormatIndex(), 1);
    EXPECT_NE(Lines()->Count(), labelled);  // the record again, tagged
    SetRequestServerCall(nullptr);

    // No base: one empty tab, nothing shown.
    full->SetBase("", "");
    ASSERT_EQ(Tabs()->TabCount(), 1);
    EXPECT_EQ(Tabs()->TabText(0), "");
    full->ShowRecord(1, 0, 1);
    EXPECT_EQ(Lines()->Count(), 0);
}

TEST_F(FullServer, AHeadingLineShowsItsSetOrOpensTheBrowseListAtIt) {
    std::vector<std::string> browsed;
    // Records what the view hands over instead of opening a browse list, so the test can check the
    // library, base and heading number.
    full->SetBrowseOpener([&](const std::string &library, const std::string &base, int32_t heading) {
        browsed.push_back(library + " " + base + " " + std::to_string(heading));
    });
    panes->ShowSetInBrief(SetOf({1}));
    Tabs()->SelectTab(TabOf(full, "001"));
    app->RunUntilIdle();
    int32_t heading = 0;
    // The search stops at the first match, so heading holds that line's number afterwards. Flags
    // must equal 2 exactly; a line that carries other links as well is passed over.
    ASSERT_GE(SelectKey([&](const std::string &key) {
                  SearchLink link = ParseSearchLink(key);
                  heading = link.heading;
                  return link.flags == 2 && link.heading_marked;
              }),
              0);
    EXPECT_TRUE(On(SearchFull::kOk));
    EXPECT_TRUE(On(SearchFull::kScan));
    EXPECT_FALSE(On(SearchFull::kExternal));
    EXPECT_FALSE(On(SearchFull::kItems));
    Click(SearchFull::kScan);
    EXPECT_EQ(browsed, std::vector<std::string>{"L-BIB L-BIB " + std::to_string(heading)});
    // Enter on the line runs the heading's set, the first of its links.
    int32_t shown = brief->Set().set_number;
    // The notice is sent with the list's handle, as if Enter had been pressed in it. A new set
    // number shows that a search was run, and the unchanged size of browsed shows that Enter did
    // not take the browse link.
    app->Send(full, UI_COMMAND, MakeCommandParam(SearchFull::kLines, kNotifyEnter), Lines()->Handle());
    app->RunUntilIdle();
    EXPECT_NE(brief->Set().set_number, shown);
    EXPECT_EQ(browsed.size(), 1u);
    // Enter has replaced the set in the brief list, so the record is shown again and a heading
    // line selected anew before the OK button is tried.
    panes->ShowSetInBrief(SetOf({1}));
    Tabs()->SelectTab(TabOf(full, "001"));
    app->RunUntilIdle();
    ASSERT_GE(SelectKey([](const std::string &key) {
                  SearchLink link = ParseSearchLink(key);
                  return link.flags == 2 && link.heading_marked;
              }),
              0);

    int32_t before = brief->Set().set_number;
    Click(SearchFull::kOk);
    app->RunUntilIdle();
    EXPECT_NE(brief->Set().set_number, before);  // the heading's set in the brief list
    EXPECT_GE(brief->Set().no_results, 1);
}

TEST_F(FullServer, ALinkedRecordBecomesAOneRecordSetAndAnUnknownLibraryIsRefused) {
    panes->ShowSetInBrief(SetOf({25}));
    Tabs()->SelectTab(TabOf(full, "001"));
    app->RunUntilIdle();
    ASSERT_GE(SelectLine("LKR_LINKL-ITM000000004"), 0);
    EXPECT_TRUE(On(SearchFull::kLink));
    // L-ITM is not in library.ini: nothing is sent.
    size_t sent = directory->Transactions().Count();
    driver->ExpectBox("L-ITM", IDOK);
    Click(SearchFull::kLink);
    app->RunUntilIdle();
    EXPECT_EQ(directory->Transactions().Count(), sent);
    EXPECT_EQ(brief->Set().no_results, 1);
    EXPECT_EQ(std::string(brief->Set().library), "L-BIB");

    // With L-ITM in library.ini (a directory read again): the linked record as a set of one.
    std::string ini = BuildInstallCommonPath({"tab", "library.ini"});
    std::ifstream in(ini, std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    ASSERT_GT(kept.size(), 36u);
    // The first line of library.ini, without its line end, serves as the pattern for the new
    // library. Overwriting the five characters at offsets 31 to 35 with L-ITM keeps the row's
    // width and leaves its other fields as they were.
    std::string items = kept.substr(0, kept.find('\n'));
    items.replace(31, 5, "L-ITM");
    // The old contents are written first and the new row after them, so the libraries already
    // listed keep their places.
    std::ofstream(ini, std::ios::binary) << kept << items << "\n";
    {
        // Created after the file is written, so that it finds L-ITM. It lives in this block alone:
        // the requests must have finished and the usual directory must be back in place before it
        // goes out of scope.
        LibraryDirectory knowing;
        ASSERT_GE(knowing.FindLibrary("L-ITM"), 0);
        SetRequestDirectory(&knowing);
        Click(SearchFull::kLink);
        app->RunUntilIdle();
        SetRequestDirectory(directory);
    }
    // The installation is shared by the suite, so the file is restored; otherwise L-ITM would be
    // known to later tests as well.
    std::ofstream(ini, std::ios::binary) << kept;
    EXPECT_EQ(std::string(brief->Set().library), "L-ITM");
    EXPECT_EQ(brief->Set().no_results, 1);
    EXPECT_EQ(full->Library(), "L-ITM");
}

TEST_F(FullServer, ASetLinkIsRefusedWhileServerCannotCopySets) {
    panes->ShowSetInBrief(SetOf({1}));
    Tabs()->SelectTab(TabOf(full, "001"));
    app->RunUntilIdle();
    // The flags must be exactly 16, so the line offers the set link and no other. Link is still
    // enabled for it; the refusal comes when it is clicked.
    ASSERT_GE(SelectKey([](const std::string &key) { return LinkTypeFlags(key) == 16; }), 0);
    EXPECT_TRUE(On(SearchFull::kLink));
    int32_t shown = brief->Set().set_number;
    driver->ExpectBox("-30", IDOK);  // refused before anything is sent
    Click(SearchFull::kLink);
    app->RunUntilIdle();
    EXPECT_EQ(brief->Set().set_number, shown);
}

TEST_F(FullServer, PushHandsTheRecordToTheProgramAndPushSecondNeedsTheServiceLibrary) {
    panes->ShowSetInBrief(SetOf({1, 3}));
    Tabs()->SelectTab(TabOf(full, "001"));
    app->RunUntilIdle();
    // The buttons depend on the program the view was created in, so the test first makes sure
    // which one that is.
    ASSERT_EQ(ProgramNumber(), 2);
    EXPECT_TRUE(On(SearchFull::kPush));
    EXPECT_TRUE(On(SearchFull::kPushSecond));
    Click(SearchFull::kPush);
    Click(SearchFull::kPushSecond);
    // The buffer reads "L-BIBL-BIB" and the reference "1". The last number is the mode, which is
    // what tells the two buttons apart: 0 for Push and 1 for PushSecond.
    EXPECT_EQ(frame->pushed, (std::vector<std::string>{"L-BIBL-BIB 1 0", "L-BIBL-BIB 1 1"}));
    // Another service library: PushSecond is off.
    frame->service = "L-ITM";
    // Showing another record makes the view decide about its buttons again, this time with the new
    // service library.
    Click(SearchFull::kNext);
    app->RunUntilIdle();
    EXPECT_FALSE(On(SearchFull::kPushSecond));
    // The count stays at the two calls made before, so the click on the disabled button did not
    // reach the frame.
    Click(SearchFull::kPushSecond);
    EXPECT_EQ(frame->pushed.size(), 2u);
}

TEST_F(FullServer, PushSecondIsNeverShownInLenderAndOffWithHoldingsItems) {
    // The program number is 3 just while the form is created and 2 again before a record is shown.
    // PushSecond must still be hidden, so the view has to go by the program it was created in.
    SetProgramNumber(3);
    SearchFull lender;
    ASSERT_TRUE(lender.CreateForm(&host, {0, 0, 600, 300}));
    SetProgramNumber(2);
    lender.SetBase("L-BIB", "L-BIB");
    lender.ShowRecord(1, 0, 2);
    EXPECT_FALSE(lender.Item(SearchFull::kPushSecond)->Visible());
    EXPECT_TRUE(lender.Item(SearchFull::kPush)->Enabled());
    auto *push = dynamic_cast<VembaButton *>(lender.Item(SearchFull::kPush));
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push->Text(), "To loans");

    // The setting is in force just while the form is created, and the view has to remember it.
    // Unlike in the lender form, the button remains visible and is merely disabled.
    WriteProgramSetting("General", "HOLItemSupport", "y");
    SearchFull holdings;
    ASSERT_TRUE(holdings.CreateForm(&host, {0, 0, 600, 300}));
    WriteProgramSetting("General", "HOLItemSupport", nullptr);
    holdings.SetBase("L-BIB", "L-BIB");
    holdings.ShowRecord(1, 0, 2);
    EXPECT_TRUE(holdings.Item(SearchFull::kPushSecond)->Visible());
    EXPECT_FALSE(holdings.Item(SearchFull::kPushSecond)->Enabled());
    lender.Destroy();
    holdings.Destroy();
}

// The demo's almanac (record 26) has 50 items in ZB and 5 in ZW.
TEST_F(FullServer, TheItemDialogsListTheRecordsItems) {
    // Starts at -1, so a 0 afterwards shows that the constructor asked for the items and reported
    // success.
    int status = -1;
    // Runs a new dialog for one sublibrary and returns its lines. They are gathered while the
    // dialog is open, as its list is reached through the driver then, and rows not yet loaded are
    // fetched before they are read. The script has to press Cancel to end the modal run.
    auto subLines = [&](const char *sublib) {
        SearchSubLibItems sub(full, "L-BIB", 26, sublib, &status);
        EXPECT_EQ(status, 0) << sublib;
        std::vector<std::string> lines;
        driver->RunModal(sub, full, [&](UiTestDriver &d) {
            auto *list = dynamic_cast<AListBox *>(d.Control(SearchSubLibItems::kList));
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->Count(); ++i) {
                if (list->IsEmptyLine(i)) app->Send(list, kMsgFetchRows, i, 0);
                std::string line;
                list->GetLine(&line, i);
                lines.push_back(line);
            }
            EXPECT_FALSE(d.Control(SearchSubLibItems::kNext)->Visible());
            d.Press(IDCANCEL);
        });
        return lines;
    };
    std::vector<std::string> west = subLines("ZW");
    EXPECT_EQ(west.size(), 5u);
    for (const std::string &line : west) EXPECT_NE(line.find("ZW"), std::string::npos) << line;
    EXPECT_EQ(subLines("ZB").size(), 50u);
    SearchGlobalItems global(full, "L-BIB", 26, &status);
    ASSERT_EQ(status, 0);
    driver->RunModal(global, full, [&](UiTestDriver &d) {
        // The 50 items of ZB and the 5 of ZW together: the global list is not limited to one
        // sublibrary.
        EXPECT_EQ(d.ListLines(SearchSubLibItems::kList).size(), 55u);
        EXPECT_FALSE(d.Control(SearchSubLibItems::kNext)->Visible());  // not a series
        d.Press(IDCANCEL);
    });
    // A library no server answers for: shown, and the dialog is not run.
    driver->ExpectBox("", IDOK);
    SearchGlobalItems missing(full, "L-NON", 1, &status);
    EXPECT_NE(status, 0);
}

TEST_F(FullServer, TheGlobalItemsOfAnExtLibraryPageThroughItsSeries) {
    SetRequestServerCall(SeriesC1022);
    series_count = 1;
    series_asked.clear();
    int status = -1;
    SearchGlobalItems one(full, "ext01", 5, &status);
    ASSERT_EQ(status, 0);
    driver->RunModal(one, full, [&](UiTestDriver &d) {
        EXPECT_TRUE(d.Control(SearchGlobalItems::kNext)->Visible());
        EXPECT_FALSE(d.Enabled(SearchGlobalItems::kNext));  // one record only
        EXPECT_FALSE(d.Enabled(SearchGlobalItems::kPrev));
        EXPECT_EQ(d.Checked(SearchGlobalItems::kFull), 1);
        d.Press(SearchGlobalItems::kNext);  // refused while disabled
        d.Press(IDCANCEL);
    });
    // The single entry is the request for the first record; the press on the disabled Next has
    // added none.
    EXPECT_EQ(series_asked, (std::vector<std::pair<int32_t, int32_t>>{{1, 999}}));

    series_count = 3;
    // Cleared before the dialog is constructed, since the constructor already asks for record 1.
    series_asked.clear();
    SearchGlobalItems three(full, "ext01", 5, &status);
    ASSERT_EQ(status, 0);
    driver->RunModal(three, full, [&](UiTestDriver &d) {
        EXPECT_TRUE(d.Enabled(SearchGlobalItems::kNext));
        EXPECT_FALSE(d.Enabled(SearchGlobalItems::kPrev));
        d.Press(SearchGlobalItems::kNext);
        EXPECT_EQ(three.Current(), 2);
        EXPECT_TRUE(d.Enabled(SearchGlobalItems::kPrev));
        EXPECT_NE(three.Text().find("2"), std::string::npos) << three.Text();
        auto *list = dynamic_cast<AListBox *>(d.Control(SearchGlobalItems::kList));
        ASSERT_EQ(list->Count(), 2);
        std::string line;
        list->GetLine(&line, 0);
        EXPECT_NE(line.find("First of record 2 form 999"), std::string::npos) << line;
        d.Press(SearchGlobalItems::kNext);
        EXPECT_FALSE(d.Enabled(SearchGlobalItems::kNext));  // the last record
        d.Press(SearchGlobalItems::kMarc);
        EXPECT_EQ(three.Form(), 1);
        d.Press(SearchGlobalItems::kMarc);  // the form in use: nothing sent
        d.Press(SearchGlobalItems::kFull);
        d.Press(SearchGlobalItems::kPrev);
        d.Press(IDCANCEL);
    });
    SetRequestServerCall(nullptr);
    // Traced through the presses: opening gives {1, 999}, two Next give {2, 999} and {3, 999}.
    // Marc asks for the same record in form 1, the second Marc adds nothing, Full gives {3, 999}
    // and Prev {2, 999}. Changing the form keeps the record, and changing the record keeps the
    // form.
    std::vector<std::pair<int32_t, int32_t>> expected = {{1, 999}, {2, 999}, {3, 999}, {3, 1}, {3, 999}, {2, 999}};
    EXPECT_EQ(series_asked, expected);
}

TEST_F(FullServer, LocateFindsTheRecordInEachTickedBaseAndRemembersTheChoice) {
    // Each row has the name in 27 columns, the code in 21 and the library from offset 48. The
    // third code is the first with an X added, which the last part of the test needs.
    std::ofstream(BuildInstallCommonPath({"tab", "locate.dat"}), std::ios::binary)
        << "! name, code, short code\r\n"
        << Padded("Same author", 27) + Padded("SAME-AUTHOR", 21) + "L-BIB\r\n"
        << Padded("Same work", 27) + Padded("SAME-WORK", 21) + "L-BIB\r\n"
        << Padded("Same author too", 27) + Padded("SAME-AUTHORX", 21) + "L-BIB\r\n";
    // Forgets an earlier choice, so the dialog starts with its default tick.
    WriteCommonZadIviSetting("SearchLocate", "SelectedBase", nullptr);
    panes->ShowFind(1);
    panes->ShowBrief(3);
    panes->ShowSetInBrief(SetOf({1}));
    Tabs()->SelectTab(TabOf(full, "001"));
    app->RunUntilIdle();
    ASSERT_TRUE(On(SearchFull::kLocate));
    // The script must be in place before the click, because the dialog runs inside the handling of
    // that click.
    driver->OnNextModal([](UiTestDriver &d) {
        auto *list = dynamic_cast<ACheckListCtrl *>(d.Control(SearchLocate::kList));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->LineCount(), 3);
        EXPECT_TRUE(list->IsTicked(0));  // nothing remembered: the first base
        EXPECT_FALSE(list->IsTicked(1));
        EXPECT_FALSE(list->IsTicked(2));
        // Added to the tick already on row 0, so two bases are searched and row 2 is left out.
        list->SetTicked(1, true);
        d.Press(IDOK);
    });
    size_t before = panes->Find()->Sets().size();
    Click(SearchFull::kLocate);
    app->RunUntilIdle();
    std::vector<SearchSetInfo> sets = panes->Find()->Sets();
    ASSERT_EQ(sets.size(), before + 2);  // one set per base
    EXPECT_STREQ(sets[before].query, "AUT=Jack Collins");
    // A search for the text from position 0 backwards can match at the start alone, so this tests
    // the beginning of the query and leaves the words after WTI= open.
    EXPECT_EQ(std::string(sets[before + 1].query).rfind("AUT=Jack Collins and WTI=", 0), 0u) << sets[before + 1].query;
    EXPECT_GE(sets[before].no_results, 1);  // the record itself at least
    char value[200];
    ReadCommonZadIviSetting("SearchLocate", "SelectedBase", "", value, sizeof value, 0, false);
    EXPECT_STREQ(value, "SAME-AUTHOR,SAME-WORK");

    // "SAME-AUTHOR" remembered ticks only its own row, not "SAME-AUTHORX".
    WriteCommonZadIviSetting("SearchLocate", "SelectedBase", "SAME-AUTHOR");
    SearchLocate again(full);
    driver->RunModal(again, full, [](UiTestDriver &d) {
        auto *list = dynamic_cast<ACheckListCtrl *>(d.Control(SearchLocate::kList));
        EXPECT_TRUE(list->IsTicked(0));
        EXPECT_FALSE(list->IsTicked(1));
        EXPECT_FALSE(list->IsTicked(2));
        d.Press(IDCANCEL);
    });
}

}  // namespace
