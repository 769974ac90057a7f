// The order index view and its dialog against the real Server on the demo runtime with 65
// orders of the test's own (every fifth of group G5), through the headless back end: the
// visible area filled from the start, the navigation marks, pages on at the bottom and back at
// the top, a header-only reply, an empty index and no library, the filters with and without
// RefreshFilter, the settings kept in ZadIvi.ini, the fill's page limit, the order chosen in a
// main frame and in the dialog with its preset, and the order's sheet printed.
#include "client/shared/order_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/main_frame.h"
#include "client/printing/print_utility.h"
#include "client/requests/file_transfer.h"
#include "client/shared/library_requests.h"
#include "client/shared/record_info_views.h"
#include "client/shared/testing/tests/server_support.h"
#include "client/transport/library_directory.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace {

SharedServer server;
std::string fetched;  // the print file the print utility fetched

std::string trimmed(const char *s, size_t width) {
    std::string t(s, ::strnlen(s, width));
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

// What the tests do to Server's C0509 replies, and what went out.
struct Wire {
    std::vector<std::string> codes;     // every request's code
    std::vector<C0509Message> indexes;  // every C0509 as sent
    bool headerOnly = false;            // START replies cut to their header line
    bool directAddsNothing = false;     // DIRECT replies cut to their header, more after kept
    std::string repeatPosition;         // every DIRECT sent from this key (the same page again)
    void Clear() { *this = Wire(); }
} wire;

int intercept(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    std::string code(buffer, 5);
    wire.codes.push_back(code);
    if (code != "C0509")
        return server.Directory()->ServerCall(library, buffer, length, size, cache);
    RequestC0509Record request;
    std::memcpy(request.Wire(), buffer, static_cast<size_t>(std::min(length, request.Size())));
    request.Unpack();
    bool start = std::strncmp(request.Msg().start_mode, "START", 5) == 0;
    if (!start && !wire.repeatPosition.empty()) {
        std::snprintf(request.Msg().position, sizeof request.Msg().position, "%s", wire.repeatPosition.c_str());
        request.Pack();
        std::memcpy(buffer, request.Wire(), static_cast<size_t>(request.Size()));
        length = request.Size();
    }
    wire.indexes.push_back(request.Msg());
    int rc = server.Directory()->ServerCall(library, buffer, length, size, cache);
    bool cutStart = start && wire.headerOnly, cutDirect = !start && wire.directAddsNothing;
    if (!cutStart && !cutDirect)
        return rc;
    RequestC0509Record reply;
    std::memcpy(reply.Wire(), buffer, static_cast<size_t>(std::min(length, reply.Size())));
    reply.Unpack();
    C0509Message &m = reply.Msg();
    if (cutStart) {
        m.no_lines = 1;
        m.next_position[0] = 0;
    }
    if (cutDirect) {
        m.no_lines = 1;
        std::snprintf(m.next_position, sizeof m.next_position, "%s", request.Msg().position);
    }
    reply.Pack();
    std::memcpy(buffer, reply.Wire(), static_cast<size_t>(reply.Size()));
    length = reply.Size();
    return rc;
}

// The main frame as a program's: it hears the order chosen.
class NotifiedFrame : public AMDIMainFrame {
public:
    NotifiedFrame() : AMDIMainFrame(nullptr, 7101) {}
    void OnProgramNotify(int64_t document, int64_t sequence) override {
        notified.emplace_back(document, sequence);
    }
    std::vector<std::pair<int64_t, int64_t>> notified;
};

class OrderIndexView : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(server.Start("kv_client_order_view_", 1, false, WriteIndexOrders));
    }
    static void TearDownTestSuite() { server.Stop(); }

protected:
    void SetUp() override {
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        dates = std::make_unique<DateFormat>();
        SetControlDates(dates.get());
        CustomControl::RegisterWindowClass();
        RegisterListBoxKind();
        RegisterBrowserKinds();
        frame = std::make_unique<UiFrameWindow>();
        ASSERT_TRUE(frame->Create(nullptr, 1, {0, 0, 900, 700}, "Frame"));
        app->SetMainWindow(frame.get());
        for (const char *key : {"RefreshFilter", "RefreshOnStart"})
            WriteCommonSetting("OrderIndex", key, nullptr);
        for (const char *key : {"IndexCode", "SubLibrary", "OrderStatus", "OrderGroup", "OrderType",
                                "VendorStatus", "ArrivalStatus", "InvoiceStatus", "RushIndicator",
                                "FromOrderDate", "ToOrderDate"})
            WriteCommonZadIviSetting("OrderIndex", key, nullptr);
        wire.Clear();
        SetRequestServerCall(intercept);
    }
    void TearDown() override {
        SetRequestServerCall(nullptr);
        for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
        if (frame->Exists())
            frame->Destroy();
        frame.reset();
        CustomControl::UnregisterWindowClass();
        SetControlDates(nullptr);
        dates.reset();
        driver.reset();
        app.reset();
    }

    // The order numbers of the list's lines.
    static std::vector<std::string> Numbers(AListBox *list) {
        std::vector<std::string> out;
        for (int i = 0; list != nullptr && i < list->Count(); ++i) {
            std::string line;
            list->GetLine(&line, i);
            size_t ix = line.find("IX-"), lq = line.find("LQ-");
            out.push_back(ix != std::string::npos ? line.substr(ix, 6)
                          : lq != std::string::npos ? line.substr(lq, 7) : line);
        }
        return out;
    }
    static std::string Selected(AListBox *list) {
        std::vector<std::string> n = Numbers(list);
        int s = list->Selection();
        return s >= 0 && size_t(s) < n.size() ? n[size_t(s)] : std::string();
    }
    static int Directs(char direction) {
        int n = 0;
        for (const C0509Message &m : wire.indexes)
            n += std::strncmp(m.start_mode, "DIRECT", 6) == 0 && (direction == 'N' ? m.no_entries > 0 : m.no_entries == 0);
        return n;
    }
    // Makes the list this many rows high (the rows are of one height).
    static void RowsHigh(AListBox *list, int rows, int rowHeight) {
        UiRect r = list->Rect();
        list->Move({r.left, r.top, r.right, r.top + rows * rowHeight});
    }
    // The row height of the list's lines, from a first search.
    int RowHeight() {
        IndexList probe;
        EXPECT_TRUE(probe.CreateForm(frame.get(), {0, 0, 800, 500}));
        probe.SetLibrary("L-BIB");
        probe.Refresh();
        int h = probe.GetAListBox(IndexList::kList)->ItemHeight(0);
        probe.Destroy();
        wire.Clear();
        return h;
    }
    // The modal index dialog's list view, once the start timer gave its first form the focus.
    void InDialog(UiTestDriver &d) {
        app->AdvanceClock(ABaseFormDlg::kStartDelayMs);
        if (UiWindow *focus = app->Focus())
            d.ActIn(*focus->TopLevel());
    }
    // A key pressed in the list: the line selected after it.
    int Key(AListBox *list, int vk) {
        app->SetFocus(list);
        driver->PressKey(vk);
        return list->Selection();
    }
    // The list scrolled to an end and let go there.
    void ScrollTo(AListBox *list, bool bottom) {
        list->SetTopIndex(bottom ? list->MaxTopIndex() : 0);
        app->Send(list, UI_VSCROLL, UI_SB_ENDSCROLL, 0);
        app->RunUntilIdle();
    }

    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    std::unique_ptr<DateFormat> dates;
    std::unique_ptr<UiFrameWindow> frame;
};

TEST_F(OrderIndexView, FromTheStartTheVisibleAreaFillsAndPagesComeOnAtTheBottom) {
    int h = RowHeight();
    ASSERT_GT(h, 0);
    IndexList view;
    ASSERT_TRUE(view.CreateForm(frame.get(), {0, 0, 800, 500}));
    OrderShowExpand order;
    ASSERT_TRUE(order.CreateForm(frame.get(), {0, 500, 800, 700}));
    view.SetOrderView(&order);
    AListBox *list = view.GetAListBox(IndexList::kList);
    RowsHigh(list, 30, h);  // one page does not fill it, two do
    view.SetLibrary("L-BIB");
    view.Refresh();
    EXPECT_EQ(Directs('N'), 1) << "the start and one page on";
    ASSERT_EQ(list->Count(), 40);
    EXPECT_EQ(Numbers(list).front(), "IX-001");
    EXPECT_EQ(Numbers(list).back(), "IX-040");
    EXPECT_EQ(view.Key().order_number, std::string("IX-001"));
    EXPECT_EQ(order.Mode(), 1) << "the selected order shown below";
    EXPECT_TRUE(driver->Enabled(IndexList::kOk) || view.GetControl(IndexList::kOk, 0)->Enabled());
    EXPECT_TRUE(view.MoreAfter());
    EXPECT_FALSE(view.MoreBefore());
    // End is refused while later lines exist; Home is not.
    list->SetSelection(5);
    EXPECT_EQ(Key(list, VK_END), 5);
    EXPECT_EQ(Key(list, VK_HOME), 0);

    // Past the bottom: 20 more, the selected order kept.
    list->SetSelection(10);
    wire.Clear();
    ScrollTo(list, true);
    ASSERT_EQ(list->Count(), 60);
    EXPECT_EQ(Directs('N'), 1);
    EXPECT_EQ(Selected(list), "IX-011");
    // On the last line the selection moves on into the new page.
    list->SetSelection(59);
    ScrollTo(list, true);
    ASSERT_EQ(list->Count(), 73);
    EXPECT_EQ(Selected(list), "IX-061");
    EXPECT_FALSE(view.MoreAfter());
    EXPECT_EQ(Numbers(list).back(), "LQ-0106");
    // The whole index is there: End goes to the last line.
    list->SetSelection(3);
    EXPECT_EQ(Key(list, VK_END), 72);
    wire.Clear();
    ScrollTo(list, true);
    EXPECT_EQ(Directs('N'), 0) << "nothing more to fetch";
    order.Destroy();
    view.Destroy();
}

TEST_F(OrderIndexView, LinesBeforeTheFirstAreInsertedAboveAndTheSelectedOrderKept) {
    // A search from IX-051 has orders before it: Server gives the key of its first line.
    int h = RowHeight();
    RequestC0509::Instance()->SetFilter({});

    WriteCommonSetting("OrderIndex", "RefreshOnStart", "N");
    IndexList view;
    ASSERT_TRUE(view.CreateForm(frame.get(), {0, 0, 800, 500}));
    AListBox *list = view.GetAListBox(IndexList::kList);
    RowsHigh(list, 30, h);
    size_t sent = wire.indexes.size();
    view.SetLibrary("L-BIB");
    view.Refresh();
    EXPECT_EQ(wire.indexes.size(), sent) << "RefreshOnStart N: no search of its own";
    view.Preset("N", "ONX", "IX-051", nullptr);  // outside dialog mode: searches at once
    // IX-051 to the end is 23 lines (the demo's eight orders after the test's); the page before
    // fills the list above them.
    EXPECT_EQ(Directs('P'), 1);
    ASSERT_EQ(list->Count(), 43);
    EXPECT_EQ(Numbers(list).front(), "IX-031");
    EXPECT_EQ(Selected(list), "IX-051") << "the selection kept its order";
    EXPECT_TRUE(view.MoreBefore());
    EXPECT_FALSE(view.MoreAfter());
    // Home is refused while earlier lines exist; End is not.
    list->SetSelection(25);
    EXPECT_EQ(Key(list, VK_HOME), 25);
    EXPECT_EQ(Key(list, VK_END), 42);

    // Past the top: the page before inserted, the former first line on top again.
    list->SetSelection(0);
    ScrollTo(list, false);
    ASSERT_EQ(list->Count(), 63);
    EXPECT_EQ(Numbers(list).front(), "IX-011");
    EXPECT_EQ(list->TopIndex(), 20);
    EXPECT_EQ(Selected(list), "IX-031") << "line 0 selected: the former first line";
    list->SetSelection(30);
    ScrollTo(list, false);
    ASSERT_EQ(list->Count(), 73);
    EXPECT_EQ(Selected(list), "IX-041");
    EXPECT_EQ(Numbers(list).front(), "IX-001");
    view.Destroy();
}

TEST_F(OrderIndexView, AHeaderAloneAndAnEmptyIndexLeaveTheListEmptyAndOkDisabled) {
    IndexList view;
    ASSERT_TRUE(view.CreateForm(frame.get(), {0, 0, 800, 500}));
    OrderShowExpand order;
    ASSERT_TRUE(order.CreateForm(frame.get(), {0, 500, 800, 700}));
    view.SetOrderView(&order);
    AListBox *list = view.GetAListBox(IndexList::kList);
    wire.headerOnly = true;
    view.SetLibrary("L-BIB");
    view.Refresh();
    EXPECT_EQ(view.LineCount(), 1);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_FALSE(list->CaptionLine().empty()) << "the header shown";
    EXPECT_FALSE(view.GetControl(IndexList::kOk, 0)->Enabled());
    EXPECT_EQ(view.Key().doc_number, 0);
    EXPECT_EQ(order.EnabledState(), 0);
    EXPECT_EQ(Directs('N') + Directs('P'), 0);

    // Server answers an index without lines as an error: shown, list empty, Ok disabled.
    wire.headerOnly = false;
    view.Search();
    ASSERT_GE(list->Count(), 20);
    EXPECT_EQ(order.Mode(), 1);
    driver->ActIn(view);
    driver->TypeInto(IndexList::kRushIndicator, "Y");
    driver->ExpectBox("", 0);
    driver->Press(IndexList::kFilter);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_FALSE(view.GetControl(IndexList::kOk, 0)->Enabled());
    EXPECT_EQ(order.EnabledState(), 0) << "the order view cleared";

    // No library: cleared and disabled without a request.
    driver->Press(IndexList::kClearFilter);
    ASSERT_GT(list->Count(), 0);
    EXPECT_EQ(order.EnabledState(), 1);
    wire.Clear();
    view.SetLibrary("");
    view.Refresh();
    EXPECT_TRUE(wire.codes.empty());
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(view.EnabledState(), 0);
    EXPECT_EQ(order.EnabledState(), 0);
    order.Destroy();
    view.Destroy();
}

TEST_F(OrderIndexView, FiltersWaitWithoutRefreshFilterTheIndexTypeAlwaysSearchesAndClearFilter) {
    WriteCommonSetting("OrderIndex", "RefreshFilter", "N");
    IndexList view;
    ASSERT_TRUE(view.CreateForm(frame.get(), {0, 0, 800, 500}));
    AListBox *list = view.GetAListBox(IndexList::kList);
    RowsHigh(list, 1000, 1000);  // room for every line
    driver->ActIn(view);
    EXPECT_EQ(driver->Text(IndexList::kIndexType), "ONX") << "without settings";
    EXPECT_FALSE(view.AutoFilter());
    view.SetLibrary("L-BIB");
    view.Refresh();
    ASSERT_EQ(wire.indexes.size(), 4u) << "the start and the pages to the end";
    EXPECT_EQ(list->Count(), 73);
    auto changed = [&](int id, const std::string &value) {
        view.GetControl(id, 0)->SetText(value);
        app->Send(&view, UI_COMMAND, MakeCommandParam(id, 1135), 0);
    };
    wire.Clear();
    changed(IndexList::kOrderGroup, "G5");
    EXPECT_TRUE(wire.indexes.empty()) << "a filter waits for Filter";
    driver->Press(IndexList::kFilter);
    ASSERT_EQ(wire.indexes.size(), 1u);
    EXPECT_EQ(trimmed(wire.indexes[0].filter_106, 11), "G5");
    EXPECT_EQ(trimmed(wire.indexes[0].index_code, 6), "ONX");
    EXPECT_EQ(trimmed(wire.indexes[0].extra_2, 2), "L");
    EXPECT_EQ(list->Count(), 13);
    EXPECT_EQ(Numbers(list).front(), "IX-005");

    // A changed index type empties the text and searches at once.
    view.GetControl(IndexList::kSearchText, 0)->SetText("IX-03");
    wire.Clear();
    changed(IndexList::kIndexType, "TYP");
    ASSERT_FALSE(wire.indexes.empty());
    EXPECT_EQ(trimmed(wire.indexes[0].index_code, 6), "TYP");
    EXPECT_EQ(trimmed(wire.indexes[0].index_term, 36), "");
    EXPECT_EQ(driver->Text(IndexList::kSearchText), "");
    EXPECT_EQ(trimmed(wire.indexes[0].filter_106, 11), "G5");

    // ClearFilter empties every filter and both dates, then searches.
    changed(IndexList::kIndexType, "ONX");
    dynamic_cast<ADateEdit *>(view.GetControl(IndexList::kFromDate, 0))->SetDate("20200101");
    view.GetControl(IndexList::kOrderStatus, 0)->SetText("NEW");
    wire.Clear();
    driver->Press(IndexList::kClearFilter);
    ASSERT_FALSE(wire.indexes.empty());
    const C0509Message &m = wire.indexes[0];
    for (const char *f : {m.filter_sub_library, m.filter_103, m.filter_106, m.filter_100, m.filter_105_from,
                          m.filter_105_to, m.filter_111, m.filter_116, m.filter_115, m.filter_126})
        EXPECT_EQ(trimmed(f, 11), "");
    for (int id : {IndexList::kOrderGroup, IndexList::kOrderStatus})
        EXPECT_EQ(driver->Text(id), "");
    EXPECT_EQ(dynamic_cast<ADateEdit *>(view.GetControl(IndexList::kFromDate, 0))->GetDateValue(), 0);
    EXPECT_EQ(list->Count(), 73);

    // With RefreshFilter Y a filter searches at once.
    WriteCommonSetting("OrderIndex", "RefreshFilter", "Y");
    IndexList eager;
    ASSERT_TRUE(eager.CreateForm(frame.get(), {0, 0, 800, 500}));
    eager.SetLibrary("L-BIB");
    eager.Refresh();
    wire.Clear();
    eager.GetControl(IndexList::kOrderGroup, 0)->SetText("G5");
    app->Send(&eager, UI_COMMAND, MakeCommandParam(IndexList::kOrderGroup, 1135), 0);
    ASSERT_EQ(wire.indexes.size(), 1u);
    EXPECT_EQ(eager.GetAListBox(IndexList::kList)->Count(), 13);
    // The other view's lines no longer match the process's keys: its refresh searches again,
    // the searching view's does not.
    wire.Clear();
    eager.Refresh();
    EXPECT_TRUE(wire.indexes.empty());
    view.Refresh();
    ASSERT_FALSE(wire.indexes.empty());
    EXPECT_EQ(std::strncmp(wire.indexes[0].start_mode, "START", 5), 0);
    EXPECT_EQ(trimmed(wire.indexes[0].filter_106, 11), "");
    eager.Destroy();
    view.Destroy();
}

TEST_F(OrderIndexView, TheFiltersAreKeptInZadIviWhenTheViewGoes) {
    {
        IndexList view;
        ASSERT_TRUE(view.CreateForm(frame.get(), {0, 0, 800, 500}));
        driver->ActIn(view);
        driver->TypeInto(IndexList::kOrderGroup, "G5");
        driver->TypeInto(IndexList::kSubLibrary, "ZB");
        dynamic_cast<ADateEdit *>(view.GetControl(IndexList::kToDate, 0))->SetDate("20301231");
        EXPECT_TRUE(view.CanClose());
        view.Destroy();
    }
    char value[32] = "";
    ReadCommonZadIviSetting("OrderIndex", "OrderGroup", "", value, sizeof value, 0, false);
    EXPECT_STREQ(value, "G5");
    ReadCommonZadIviSetting("OrderIndex", "ToOrderDate", "", value, sizeof value, 0, false);
    EXPECT_STREQ(value, "20301231");
    ReadCommonZadIviSetting("OrderIndex", "FromOrderDate", "", value, sizeof value, 0, false);
    EXPECT_STREQ(value, "0");
    ReadCommonZadIviSetting("OrderIndex", "IndexCode", "", value, sizeof value, 0, false);
    EXPECT_STREQ(value, "ONX");
    IndexList again;
    ASSERT_TRUE(again.CreateForm(frame.get(), {0, 0, 800, 500}));
    driver->ActIn(again);
    EXPECT_EQ(driver->Text(IndexList::kOrderGroup), "G5");
    EXPECT_EQ(driver->Text(IndexList::kSubLibrary), "ZB");
    EXPECT_EQ(dynamic_cast<ADateEdit *>(again.GetControl(IndexList::kToDate, 0))->GetDateValue(), 20301231);
    again.SetLibrary("L-BIB");
    driver->ExpectBox("", 0);  // no order of the test has a date
    again.Refresh();
    ASSERT_FALSE(wire.indexes.empty());
    EXPECT_EQ(trimmed(wire.indexes[0].filter_105_to, 9), "20301231");
    EXPECT_EQ(trimmed(wire.indexes[0].filter_sub_library, 6), "ZB");
    again.Destroy();
}

TEST_F(OrderIndexView, FillingStopsAtFiftyPagesOrAtAPageThatAddsNothing) {
    IndexList view;
    ASSERT_TRUE(view.CreateForm(frame.get(), {0, 0, 800, 500}));
    AListBox *list = view.GetAListBox(IndexList::kList);
    RowsHigh(list, 100000, 1);  // taller than any index
    RequestC0509 &index = *RequestC0509::Instance();
    RequestResult out;
    int32_t count = 0;
    bool before = false, after = false;
    index.SetFilter({});
    index.Start(out, "L-BIB", "L", "ONX", "", "N", &count, &before, &after);
    ASSERT_EQ(out.error_code, 0);
    // Every page on from the same key: Server answers the same page again and again.
    wire.repeatPosition = trimmed(index.Record().Msg().next_position, sizeof index.Record().Msg().next_position);
    view.SetLibrary("L-BIB");
    view.Refresh();
    EXPECT_EQ(Directs('N'), IndexList::kMaxFillPages);
    EXPECT_EQ(list->Count(), 20 + 20 * IndexList::kMaxFillPages);
    wire.Clear();
    wire.directAddsNothing = true;
    view.Search();
    EXPECT_EQ(Directs('N'), 1) << "a page without lines ends the filling";
    EXPECT_EQ(list->Count(), 20);
    view.Destroy();
}

TEST_F(OrderIndexView, TheDialogReturnsTheChosenOrderCancelLeavesThemAndThePreset) {
    int32_t document = -7, sequence = -7;
    std::string number = "kept";
    OrderKey chosen{};
    driver->OnNextModal([&](UiTestDriver &d) {
        InDialog(d);
        auto *list = dynamic_cast<AListBox *>(d.Control(IndexList::kList));
        ASSERT_NE(list, nullptr);
        EXPECT_GE(list->Count(), 20) << "RefreshOnStart: searched at the start";
        EXPECT_GT(list->MaxTopIndex(), 0) << "the visible area filled";
        EXPECT_TRUE(d.Control(IndexList::kCancel)->Visible());
        d.ClickListLine(IndexList::kList, 6);
        std::string key;
        list->GetLineKey(&key, 6);
        ParseOrderIndexKey(&chosen, key.c_str());
        d.Press(IndexList::kOk);
    });
    EXPECT_EQ(RunIndexListDialog(nullptr, "L-BIB", &document, &sequence, &number), 1);
    EXPECT_EQ(number, "IX-007");
    EXPECT_EQ(document, chosen.doc_number);
    EXPECT_EQ(sequence, chosen.order_sequence);
    EXPECT_NE(std::find(wire.codes.begin(), wire.codes.end(), "C0504"), wire.codes.end())
        << "the order shown in the lower view";

    // Cancel: 2, the caller's variables left.
    document = sequence = -7;
    number = "kept";
    driver->OnNextModal([&](UiTestDriver &d) {
        InDialog(d);
        d.ClickListLine(IndexList::kList, 3);
        d.Press(IndexList::kCancel);
    });
    EXPECT_EQ(RunIndexListDialog(nullptr, "L-BIB", &document, &sequence, &number), 2);
    EXPECT_EQ(document, -7);
    EXPECT_EQ(sequence, -7);
    EXPECT_EQ(number, "kept");

    // A preset with flag N searches at once, even with RefreshOnStart N; the number is optional.
    WriteCommonSetting("OrderIndex", "RefreshOnStart", "N");
    OrderIndexPreset preset{"N", "ONX", "IX-040", "", "Y"};
    wire.Clear();
    driver->OnNextModal([&](UiTestDriver &d) {
        InDialog(d);
        auto *list = dynamic_cast<AListBox *>(d.Control(IndexList::kList));
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->Count(), 0);
        EXPECT_EQ(Numbers(list).front(), "IX-040");
        EXPECT_EQ(d.Text(IndexList::kSearchText), "IX-040");
        d.Press(IndexList::kOk);
    });
    EXPECT_EQ(RunIndexListDialog(nullptr, "L-BIB", &document, &sequence, nullptr, &preset), 1);
    ASSERT_FALSE(wire.indexes.empty());
    EXPECT_EQ(trimmed(wire.indexes[0].index_term, 36), "IX-040");
    EXPECT_EQ(std::count(wire.codes.begin(), wire.codes.end(), "C0509") >= 1, true);

    // Another flag: ignored, and with RefreshOnStart N nothing is searched.
    preset.flag = "Y";
    wire.Clear();
    driver->OnNextModal([&](UiTestDriver &d) {
        InDialog(d);
        auto *list = dynamic_cast<AListBox *>(d.Control(IndexList::kList));
        EXPECT_EQ(list->Count(), 0);
        EXPECT_EQ(d.Text(IndexList::kSearchText), "");
        EXPECT_FALSE(d.Enabled(IndexList::kOk));
        d.Press(IndexList::kOk);
        d.Press(IndexList::kCancel);
    });
    EXPECT_EQ(RunIndexListDialog(nullptr, "L-BIB", &document, &sequence, nullptr, &preset), 2);
    EXPECT_TRUE(wire.indexes.empty());
}

TEST_F(OrderIndexView, PrintNamesTheOrderSheetsFileWhichIsFetchedAndCut) {
    std::vector<std::string> printouts;
    PrintHooks hooks = RecordingPrintHooks(printouts);
    // Server names the file by the real path of its Temp folder ("../run/tmp" in the demo's
    // set-up), which the transfer takes as it is.
    hooks.fetch = [](const std::string &address, const std::string &local, const std::string &file, bool remove) {
        fetched = file;
        RequestResult out;
        return TransferFile(out, address, local, file, false, remove, 1).error_code;
    };
    PrintUtility print(hooks);
    print.SetLibraryDirectory(server.Directory());
    IndexList view;
    ASSERT_TRUE(view.CreateForm(frame.get(), {0, 0, 800, 500}));
    view.SetPrintUtility(&print);
    view.SetLibrary("L-BIB");
    view.Refresh();
    driver->ActIn(view);
    driver->ClickListLine(IndexList::kList, 8);
    wire.Clear();
    driver->Press(IndexList::kPrint);
    EXPECT_EQ(wire.codes.front(), "C0508");
    EXPECT_NE(fetched.find("/run/tmp/"), std::string::npos) << fetched;
    EXPECT_EQ(fetched.find(".."), std::string::npos) << fetched;
    ASSERT_EQ(printouts.size(), 1u);
    EXPECT_NE(printouts[0].find("IX-009"), std::string::npos) << printouts[0];
    view.Destroy();
}

// Last: the main frame's end takes the process's login with it.
TEST_F(OrderIndexView, OkAndADoubleClickTellTheMainFrameTheOrder) {
    SetFrameKeyboardMode(1);
    NotifiedFrame main;
    SetFrameKeyboardMode(0);
    ASSERT_TRUE(main.Create(nullptr, 2, {0, 0, 900, 700}, "Main"));
    app->SetMainWindow(&main);
    IndexList view;
    ASSERT_TRUE(view.CreateForm(&main, {0, 0, 800, 500}));
    AListBox *list = view.GetAListBox(IndexList::kList);
    view.SetLibrary("L-BIB");
    view.Refresh();
    EXPECT_FALSE(view.GetControl(IndexList::kCancel, 0)->Visible()) << "hidden outside a dialog";
    driver->ActIn(view);
    driver->ClickListLine(IndexList::kList, 2);
    EXPECT_EQ(view.Key().order_number, std::string("IX-003"));
    driver->Press(IndexList::kOk);
    ASSERT_EQ(main.notified.size(), 1u);
    EXPECT_EQ(main.notified[0].first, view.Key().doc_number);
    EXPECT_EQ(main.notified[0].second, view.Key().order_sequence);
    EXPECT_GT(view.Key().order_sequence, 0);
    driver->ClickListLine(IndexList::kList, 4);  // a double click's first click
    UiRect row = list->ItemRect(4);
    app->DoubleClick(list, row.left + 2, row.top + 1);
    app->RunUntilIdle();
    ASSERT_EQ(main.notified.size(), 2u);
    EXPECT_EQ(view.Key().order_number, std::string("IX-005"));
    view.Destroy();
    app->SetMainWindow(frame.get());
    main.Destroy();
}

} // namespace
