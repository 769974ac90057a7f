// The record information views against the real Server on the demo runtime with orders of its
// own, through the headless back end: a title's tabs in the default format, the program's
// current item, an order shown and refused, an item's circulation summary kept over a failed
// request; and the placeholder pane that a click leaves inactive.
#include "client/shared/record_info_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/frame/splitters.h"
#include "client/shared/acquisition_requests.h"
#include "client/shared/item_view_requests.h"
#include "client/shared/record_requests.h"
#include "client/shared/testing/tests/server_support.h"
#include "client/transport/library_directory.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace {

// SetUpTestSuite starts it once and the tests share it, so they all read the same title 1 and the
// same two orders.
SharedServer server;

// The codes of the requests sent, and the last C0169 as it went out.
std::vector<std::string> sent;
// Both stay empty until a C0169 goes out. Clearing sent inside a test leaves them as they are;
// SetUp empties them for the next test.
std::string sentAction, sentFormat;
// While true, recording answers C0149 itself. It outlives a test, so TearDown switches it off
// again.
bool failC0149 = false;

// Cuts the blanks that fill up a fixed-width field: "BIB  " gives "BIB", and a field of blanks
// gives an empty string. Leading blanks stay.
std::string trimmed(const char *s) {
    std::string t(s);
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

// Sits between the request classes and the real call. The buffer carries the request in and the
// reply out, so the code and the C0169 fields are read before it is passed on. Apart from a forced
// C0149 failure, each request goes to Server unchanged.
int recording(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    sent.emplace_back(buffer, 5);
    if (std::strncmp(buffer, "C0169", 5) == 0) {
        RequestC0169Record out;
        // Bounded by both lengths: a short request is not read past its end, and a long one does
        // not overrun the record.
        std::memcpy(out.Wire(), buffer, static_cast<size_t>(std::min(length, out.Size())));
        out.Unpack();
        sentAction = trimmed(out.Header().action);
        sentFormat = out.Msg().format_type;
    }
    // The failing reply starts as a copy of the request, so its other fields stay as the caller
    // sent them. Just the error code and text are replaced, then packed back into the caller's
    // buffer with the new length. Server is not asked.
    if (failC0149 && std::strncmp(buffer, "C0149", 5) == 0) {
        RequestC0149Record reply;
        std::memcpy(reply.Wire(), buffer, static_cast<size_t>(std::min(length, reply.Size())));
        reply.Unpack();
        reply.Header().error_code = 4;
        std::snprintf(reply.Header().error_text, sizeof reply.Header().error_text, "%s", "No summary now");
        reply.Pack();
        std::memcpy(buffer, reply.Wire(), static_cast<size_t>(reply.Size()));
        length = reply.Size();
        return 1;
    }
    return RequestDirectory()->ServerCall(library, buffer, length, size, cache);
}

// Stands for the program's notion of the current item. The fields are public so that a test can
// change the item between two refreshes of the same view. It is registered by address, so it has
// to live as long as a view may ask for it.
class Current : public CurrentItemRecord {
public:
    std::string library = "L-BIB";
    int32_t document = 1, sequence = 1;
    std::string CurrentLibrary() const override { return library; }
    int32_t CurrentDocNumber() const override { return document; }
    int32_t CurrentItemSequence() const override { return sequence; }
};

class RecordInfoServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        // Two orders on title 1, parted by the blank line: sequences 1 and 2 can be shown and 77
        // cannot. Their numbers RI-1 and RI-2 tell the printouts apart.
        ASSERT_TRUE(server.Start("kv_client_record_info_", 1, false, [](DemoRuntime &demo) {
            std::ofstream(demo.dir() + "/records/orders.txt")
                << "BIB 000000001\nNUM RI-1\n100 M\n103 NEW\nSUB ZB\n"
                   "\nBIB 000000001\nNUM RI-2\n100 M\n103 NEW\nSUB ZB\n";
        }));
    }
    static void TearDownTestSuite() { server.Stop(); }

protected:
    // The list box and browser kinds are registered here, ahead of the CreateForm calls in the
    // tests, and the frame exists first because the tests make their views as its children.
    void SetUp() override {
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        CustomControl::RegisterWindowClass();
        RegisterListBoxKind();
        RegisterBrowserKinds();
        frame = std::make_unique<UiFrameWindow>();
        ASSERT_TRUE(frame->Create(nullptr, 1, {0, 0, 900, 700}, "Frame"));
        app->SetMainWindow(frame.get());
        sent.clear();
        sentAction.clear();
        sentFormat.clear();
        SetRequestServerCall(recording);
    }
    // The hook and the current item are global, so they are put back before anything is taken
    // down. The driver is asked about its boxes while it still exists: a box nobody expected, or
    // an expected one that did not appear, fails the test even if its own checks held. The windows
    // go before their class and the app.
    void TearDown() override {
        SetRequestServerCall(nullptr);
        SetCurrentItemRecord(nullptr);
        failC0149 = false;
        for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
        frame->Destroy();
        frame.reset();
        CustomControl::UnregisterWindowClass();
        driver.reset();
        app.reset();
    }
    // A page shown: tabs, or one document without tab labels.
    static bool Shows(const RecordInfoView &view) {
        const std::string &path = view.Browser()->DocumentPath();
        std::error_code error;
        // With an error code, file_size does not throw for a missing file but returns the largest
        // value, which would pass as greater than 0; hence the check of error as well.
        return view.Browser()->TabCount() > 0 || (!path.empty() && std::filesystem::file_size(path, error) > 0 && !error);
    }
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    std::unique_ptr<UiFrameWindow> frame;
};

TEST_F(RecordInfoServer, TitleInTheDefaultFormatAndAnIncompleteRecord) {
    BibInfo bib;
    ASSERT_TRUE(bib.CreateForm(frame.get(), {0, 0, 800, 500}));
    // No format was set, so this is the view's own default; it goes out in the request as the text
    // "999".
    EXPECT_EQ(bib.Format(), 999);
    bib.SetRecord("L-BIB", 1);
    bib.Refresh();
    EXPECT_EQ(sentAction, "BIB");
    EXPECT_EQ(sentFormat, "999");
    // This Server's title text is one page without tab labels.
    EXPECT_NE(RequestC0169::Instance()->info.find("treeinfo"), std::string::npos);
    EXPECT_TRUE(Shows(bib));
    EXPECT_EQ(bib.EnabledState(), 1);
    sent.clear();
    // An empty library makes the record incomplete. Refresh then has to empty the page that the
    // first half put there, without asking Server.
    bib.SetRecord("", 1);
    bib.Refresh();
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(Shows(bib));
    EXPECT_EQ(bib.EnabledState(), 0);
    bib.Destroy();
}

TEST_F(RecordInfoServer, TheProgramsCurrentItemAndNoItem) {
    Current current;
    SetCurrentItemRecord(&current);
    ItemInfo info;
    ASSERT_TRUE(info.CreateForm(frame.get(), {0, 0, 800, 500}));
    info.Refresh();
    ASSERT_EQ(sent, std::vector<std::string>{"C0152"});
    EXPECT_TRUE(Shows(info));
    EXPECT_EQ(info.EnabledState(), 1);
    // The view asks for the current item again at each Refresh, so changing the field is enough.
    // The list sent is not cleared here: a size still at 1 shows that the second Refresh sent
    // nothing.
    current.sequence = 0;
    info.Refresh();
    EXPECT_EQ(sent.size(), 1u) << "no request without an item";
    EXPECT_FALSE(Shows(info));
    EXPECT_EQ(info.EnabledState(), 0);
    info.Destroy();
}

TEST_F(RecordInfoServer, AnOrderShownSequenceZeroAskedAndAnEmptyLibraryCleared) {
    OrderShowExpand order;
    ASSERT_TRUE(order.CreateForm(frame.get(), {0, 0, 800, 500}));
    EXPECT_EQ(order.ShowOrder("L-BIB", 1, 1), 1);
    EXPECT_EQ(order.Mode(), 1);
    EXPECT_GE(order.Browser()->TabCount(), 2) << "the order's and the title's tabs";
    EXPECT_NE(RequestC0504::Instance()->info.find("##LABEL Order##"), std::string::npos);
    // Sequence 0 is asked for (only -1 is refused).
    sent.clear();
    EXPECT_EQ(order.ShowOrder("L-BIB", 1, 0), 1);
    EXPECT_EQ(sent, std::vector<std::string>{"C0504"});
    // An order Server does not have: shown as an error, the view cleared and disabled.
    driver->ExpectBox("", 0);
    // The sequence is well formed, so the request does go out and the refusal comes from Server,
    // unlike the two refusals at the end of this test.
    EXPECT_EQ(order.ShowOrder("L-BIB", 1, 77), 0);
    EXPECT_FALSE(Shows(order));
    EXPECT_EQ(order.EnabledState(), 0);
    // A good order brings the view back after the failure. It also gives the loop below a filled,
    // enabled view to clear.
    EXPECT_EQ(order.ShowOrder("L-BIB", 1, 2), 1);
    EXPECT_EQ(order.EnabledState(), 1);
    sent.clear();
    // The first pass is library L-BIB with sequence -1, the second an empty library with sequence
    // 1. Each has one bad part, and neither may reach Server.
    for (int32_t sequence : {-1, 1}) {
        EXPECT_EQ(order.ShowOrder(sequence == -1 ? "L-BIB" : "", 1, sequence), 0);
        EXPECT_FALSE(Shows(order));
        EXPECT_EQ(order.EnabledState(), 0);
    }
    EXPECT_TRUE(sent.empty());
    order.Destroy();
}

TEST_F(RecordInfoServer, AnOrdersInformationSheetNamesItsPrintFile) {
    RequestC0508 &sheet = *RequestC0508::Instance();
    RequestResult out;
    // Order 2 is printed so that finding RI-2 in the sheet proves the sequence was respected;
    // order 1 belongs to the same title.
    sheet.PrintInfo(out, "L-BIB", 1, 2, PrintSelection{});
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_NE(sheet.print_file_name, "");
    std::vector<std::string> printouts = server.FetchAndCut("L-BIB", sheet.print_file_name);
    ASSERT_EQ(printouts.size(), 1u);
    EXPECT_NE(printouts[0].find("RI-2"), std::string::npos) << printouts[0];
    sheet.PrintInfo(out, "L-BIB", 1, 77, PrintSelection{});
    EXPECT_NE(out.error_code, 0);
    // The request object is a single shared instance that still held the first sheet's name. A
    // failed call has to empty it, or a caller would fetch the earlier printout.
    EXPECT_EQ(sheet.print_file_name, "");
}

TEST_F(RecordInfoServer, ASummaryKeptOverAFailedRequest) {
    ItemLenderSummaryList summary;
    ASSERT_TRUE(summary.CreateForm(frame.get(), {0, 0, 800, 500}));
    summary.SetRecord("L-BIB", 1, 1);
    summary.Refresh();
    ASSERT_TRUE(Shows(summary));
    std::vector<ATabBrowser::Section> before = summary.Browser()->Sections();
    failC0149 = true;
    driver->ExpectBox("No summary now", 0);
    summary.Refresh();
    // Compares the number of sections, not their text. Together with the enabled state it shows
    // that a failed request leaves the earlier summary usable.
    EXPECT_EQ(summary.Browser()->Sections().size(), before.size());
    EXPECT_TRUE(Shows(summary));
    EXPECT_EQ(summary.EnabledState(), 1);
    // No item is a different case from a failed request: the view is cleared. failC0149 is still
    // on, so a request sent here would bring up a second box, which TearDown would report.
    summary.SetRecord("L-BIB", 1, 0);
    summary.Refresh();
    EXPECT_FALSE(Shows(summary));
    EXPECT_EQ(summary.EnabledState(), 0);
    summary.Destroy();
}

TEST_F(RecordInfoServer, AClickInThePlaceholderLeavesTheActiveViewAlone) {
    MultiViewSplitter views(2, 1);
    ASSERT_TRUE(views.CreateStatic(frame.get(), 10, {0, 0, 600, 600}));
    auto gen = std::make_unique<AGenView>();
    // CreatePaneView takes over the unique_ptr, so the plain pointer is kept for the clicks below.
    AGenView *placeholder = gen.get();
    ASSERT_GE(views.CreatePaneView(0, 0, std::move(gen)), 0);
    ASSERT_GE(views.CreatePaneView(1, 0, std::make_unique<BibInfo>()), 0);
    UiWindow *lower = views.GetPane(1, 0);
    views.ActivateView(lower);
    // Taken after the lower view was activated, so that the comparison at the end shows whether
    // the click moved the focus.
    UiWindow *focus = app->Focus();
    app->MouseDown(placeholder, 5, 5);
    app->MouseUp(placeholder, 5, 5);
    // Starting from -1 makes sure that the row 1 checked below was written by GetActivePane.
    int row = -1, column = -1;
    views.GetActivePane(&row, &column);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(app->Focus(), focus);
    views.Destroy();
}

} // namespace
