// The item screens' form views against the real Server on the demo runtime, through the
// headless back end: an item's 45 loans in the history list (two pages, the total in the tab),
// a record's history through the all-items flag, and an incomplete record; the triggers due
// with their filter, captions and record opening; a record's triggers above the pane that
// shows, changes and makes one.
#include "client/shared/item_views.h"

#include "client/shared/trigger_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/main_frame.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/splitters.h"
#include "client/transport/library_directory.h"
#include "client/shared/item_view_requests.h"
#include "client/shared/testing/tests/server_support.h"
#include "client/ui/backend.h"
#include "client/ui/dialog.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace {

SharedServer server;

std::string IdLine(const std::string &id, const std::string &text) {
    std::string s = id;
    s.resize(40, ' ');
    return s + " " + text + "\n";
}

class ItemViewsServer : public testing::Test, protected HeadlessScreen {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(server.Start("kv_client_item_views_", 1, false, [](DemoRuntime &demo) {
            // Item 1 (title 1, sequence 1): 45 loans returned besides the demo's two; item 2 one
            // more.
            std::ofstream history(demo.dir() + "/records/loan_history.txt");
            for (int n = 1; n <= 46; ++n) {
                char entry[96];
                std::snprintf(entry, sizeof entry,
                              "ITM    $L 00000000%d\nSUB ZB\n100 R\n105 2024%02d%02d\n\n",
                              n <= 45 ? 1 : 2, 1 + (n - 1) / 28, 1 + (n - 1) % 28);
                history << entry;
            }
        }));
        CopyShipped({"tab_col.dat"});
        std::ofstream(BuildInstallCommonPath({"tab", "eng", "window.dat"}))
            << IdLine("ItemHistory.Tab.Screen0", "History (%d)")
            << IdLine("TriggersList.Btn.SelectPurveyor", "Order") << IdLine("TriggersList.Btn.SelectSerial", "Serial")
            << IdLine("TriggersList.Btn.SelectLender", "Loans");
        // A trigger of record 1 due today (Server's day), of department TRIG.
        RequestC0134 &trigger = *RequestC0134::Instance();
        RequestResult out;
        trigger.Record().Blank();
        std::snprintf(trigger.Trigger().dtm, sizeof trigger.Trigger().dtm, "%s", "20200101");
        std::snprintf(trigger.Trigger().dep, sizeof trigger.Trigger().dep, "%s", "TRIG");
        std::snprintf(trigger.Trigger().txt, sizeof trigger.Trigger().txt, "%s", "Due today");
        trigger.New(out, "L-BIB", 1);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        int32_t made = trigger.Trigger().sequence;
        trigger.Get(out, "L-BIB", 1, made);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        std::string today = trigger.Trigger().dtn;
        std::snprintf(trigger.Trigger().dtm, sizeof trigger.Trigger().dtm, "%s", today.c_str());
        trigger.Replace(out, "L-BIB", 1, made);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
    }
    static void TearDownTestSuite() { server.Stop(); }

protected:
    void SetUp() override {
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        OpenScreen(900, 700, true);
    }
    void TearDown() override {
        CheckBoxes(true);
        CloseScreen();
    }
    // Every line fetched, as the list does when it is scrolled through.
    static void FetchAll(AListBox *list) {
        for (int i = 0; i < list->Count(); ++i)
            if (list->IsEmptyLine(i)) list->FetchRowsAround(i);
    }
};

TEST_F(ItemViewsServer, HistoryOfAnItemOfARecordAndAnIncompleteRecord) {
    ItemHistoryList view;
    ASSERT_TRUE(view.CreateForm(frame.get(), {0, 0, 800, 500}));
    AListBox *list = view.GetAListBox(ItemHistoryList::kList);
    ASSERT_NE(list, nullptr);
    view.SetRecord("L-BIB", 1, 1, 0);
    view.Refresh();
    EXPECT_EQ(RequestC0146::Instance()->line_count, 40) << "the first page";
    ASSERT_EQ(list->Count(), 47);
    EXPECT_TRUE(list->IsEmptyLine(46)) << "the second page comes as it is shown";
    FetchAll(list);
    for (int i = 0; i < list->Count(); ++i)
        EXPECT_FALSE(list->IsEmptyLine(i)) << i;
    EXPECT_EQ(view.ScreenTabs()->TabText(0), "History (47)");
    EXPECT_EQ(view.EnabledState(), 1);

    // Every item of the record: the flag and item sequence 0.
    view.SetRecord("L-BIB", 1, 0, 1);
    view.Refresh();
    EXPECT_EQ(list->Count(), 48);
    EXPECT_EQ(view.ScreenTabs()->TabText(0), "History (48)");

    // Without the flag, item sequence 0 is incomplete: cleared and disabled, no request; the
    // tab keeps the last total.
    view.SetRecord("L-BIB", 1, 0, 0);
    view.Refresh();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(view.EnabledState(), 0);
    EXPECT_EQ(view.ScreenTabs()->TabText(0), "History (48)");
    view.Destroy();
}

// The C0134 requests answered with a field warning on position 1, without Server.
int warnC0134(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    if (std::strncmp(buffer, "C0134", 5) != 0)
        return RequestDirectory()->ServerCall(library, buffer, length, size, cache);
    RequestC0134Record reply;
    std::memcpy(reply.Wire(), buffer, static_cast<size_t>(std::min(length, reply.Size())));
    reply.Unpack();
    reply.Header().error_code = 20;
    reply.Header().error_control_id = 1;
    std::snprintf(reply.Header().error_text, sizeof reply.Header().error_text, "%s", "Say what is due");
    reply.Pack();
    std::memcpy(buffer, reply.Wire(), static_cast<size_t>(reply.Size()));
    length = reply.Size();
    return 1;
}

TEST_F(ItemViewsServer, TriggersDueFilteredOpenedAndCaptionedByProgram) {
    std::vector<std::pair<int32_t, int>> opened;
    SetTriggerRecordOpener([&](const std::string &library, int32_t document, int mode) {
        EXPECT_EQ(library, "L-BIB");
        opened.push_back({document, mode});
    });
    WriteCommonZadIviSetting("TriggersList", "FromDays", "0");
    WriteCommonZadIviSetting("TriggersList", "Department", "TRIG");
    SetProgramNumber(1);
    TriggersList view;
    ASSERT_TRUE(view.CreateForm(frame.get(), {0, 0, 800, 500}));
    driver->ActIn(view);
    EXPECT_EQ(driver->Text(TriggersList::kDepartment), "TRIG");
    EXPECT_EQ(driver->Text(TriggersList::kSelect), "Order");
    EXPECT_EQ(driver->Text(TriggersList::kSelect2), "Serial");
    view.SetLibrary("L-BIB");
    view.Refresh();
    AListBox *list = view.GetAListBox(TriggersList::kList);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(view.Key().doc_number, 1);
    EXPECT_TRUE(driver->Enabled(TriggersList::kSelect));
    // "Go" with a from-days text that is no number: 0 days sent, the text kept as typed.
    driver->Control(TriggersList::kFrom)->SetText("");
    driver->TypeInto(TriggersList::kFrom, "x");
    driver->Press(IDOK);
    EXPECT_EQ(RequestC0137::Instance()->Record().Msg().days_back, 0);
    char kept[8] = "";
    ReadCommonZadIviSetting("TriggersList", "FromDays", "?", kept, sizeof kept, 0, false);
    EXPECT_STREQ(kept, "x");
    EXPECT_EQ(list->Count(), 1);
    driver->Press(TriggersList::kSelect);
    driver->Press(TriggersList::kSelect2);
    EXPECT_EQ(opened, (std::vector<std::pair<int32_t, int>>{{1, 0}, {1, 1}}));
    // Deleted from the list: reloaded without it.
    driver->Press(TriggersList::kDelete);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_FALSE(driver->Enabled(TriggersList::kDelete));
    view.Destroy();

    // The desk: no Select2.
    SetProgramNumber(3);
    TriggersList desk;
    ASSERT_TRUE(desk.CreateForm(frame.get(), {0, 0, 800, 500}));
    EXPECT_EQ(desk.Item(TriggersList::kSelect)->Text(), "Loans");
    EXPECT_FALSE(desk.Item(TriggersList::kSelect2)->Visible());
    desk.Destroy();
    SetProgramNumber(1);
    SetTriggerRecordOpener(nullptr);
}

TEST_F(ItemViewsServer, RecordTriggersShownChangedMadeAndCancelled) {
    DocTriggerList list;
    DocTriggerListExpand expand;
    ASSERT_TRUE(list.CreateForm(frame.get(), {0, 0, 800, 250}));
    ASSERT_TRUE(expand.CreateForm(frame.get(), {0, 250, 800, 500}));
    list.SetExpandView(&expand);
    expand.SetListView(&list);
    list.SetRecord("L-BIB", 1);
    list.Refresh();
    AListBox *lines = list.GetAListBox(DocTriggerList::kList);
    ASSERT_NE(lines, nullptr);
    int before = lines->Count();
    ASSERT_GE(before, 1);
    EXPECT_EQ(expand.Mode(), 1);
    std::string shownText = expand.Item(DocTriggerListExpand::kText)->Text();
    EXPECT_NE(shownText, "");
    driver->ActIn(expand);
    // Modify stays disabled until a field changes.
    EXPECT_FALSE(driver->Enabled(DocTriggerListExpand::kModify));
    driver->TypeInto(DocTriggerListExpand::kText, "!");
    EXPECT_TRUE(driver->Enabled(DocTriggerListExpand::kModify));
    // Cancel shows the trigger again.
    driver->Press(DocTriggerListExpand::kCancel);
    EXPECT_EQ(expand.Item(DocTriggerListExpand::kText)->Text(), shownText);
    EXPECT_FALSE(driver->Enabled(DocTriggerListExpand::kModify));

    // A new trigger: the list disabled while it is made, then reloaded on it.
    driver->ActIn(list);
    driver->Press(DocTriggerList::kNew);
    EXPECT_EQ(list.EnabledState(), 0);
    EXPECT_EQ(expand.Mode(), 2);
    driver->ActIn(expand);
    EXPECT_TRUE(driver->Enabled(DocTriggerListExpand::kModify));
    driver->TypeInto(DocTriggerListExpand::kText, "Made in the pane");
    dynamic_cast<ADateEdit *>(expand.GetControl(DocTriggerListExpand::kTriggerDate, BDLG_NONE))->SetDate("20301231");
    driver->Press(DocTriggerListExpand::kModify);
    int32_t made = RequestC0134::Instance()->Trigger().sequence;
    EXPECT_GT(made, 0);
    EXPECT_EQ(list.EnabledState(), 1);
    EXPECT_EQ(lines->Count(), before + 1);
    EXPECT_EQ(list.Key().trigger_sequence, made) << "the new trigger selected";
    EXPECT_EQ(expand.Item(DocTriggerListExpand::kText)->Text(), "Made in the pane");

    // New, then Cancel: the list enabled again and the trigger before shown.
    driver->ActIn(list);
    driver->Press(DocTriggerList::kNew);
    driver->ActIn(expand);
    driver->TypeInto(DocTriggerListExpand::kText, "Never stored");
    driver->Press(DocTriggerListExpand::kCancel);
    EXPECT_EQ(list.EnabledState(), 1);
    EXPECT_EQ(expand.Mode(), 1);
    EXPECT_EQ(expand.Item(DocTriggerListExpand::kText)->Text(), "Made in the pane");
    EXPECT_EQ(lines->Count(), before + 1);

    // The new trigger deleted from the record's list: the line before it selected.
    driver->ActIn(list);
    int at = lines->Selection();
    driver->Press(DocTriggerList::kDelete);
    EXPECT_EQ(lines->Count(), before);
    EXPECT_EQ(lines->Selection(), at > 0 ? at - 1 : 0);
    EXPECT_NE(list.Key().trigger_sequence, made);
    driver->ActIn(expand);
    driver->TypeInto(DocTriggerListExpand::kText, "!");

    // A field warning: the text edit focused, the pane left as it was.
    SetRequestServerCall(warnC0134);
    driver->TypeInto(DocTriggerListExpand::kText, "?");
    driver->Press(DocTriggerListExpand::kModify);
    SetRequestServerCall(nullptr);
    EXPECT_EQ(driver->FocusedId(), DocTriggerListExpand::kText);
    EXPECT_TRUE(driver->Enabled(DocTriggerListExpand::kModify));
    expand.Destroy();
    list.Destroy();
}

// In a main frame the record's triggers take the upper row of its view splitter and the pane
// below the lower one while a trigger is made.
TEST_F(ItemViewsServer, RecordTriggersMoveTheMainFramesActiveRow) {
    SetFrameKeyboardMode(1);
    AMDIMainFrame main(nullptr, 7101);
    SetFrameKeyboardMode(0);
    ASSERT_TRUE(main.Create(nullptr, 2, {0, 0, 900, 700}, "Main"));
    app->SetMainWindow(&main);
    TreeSplitter navigation(1, 2);
    ASSERT_TRUE(navigation.CreateStatic(&main, 10, {0, 0, 900, 600}));
    UiWindow trees;
    ASSERT_TRUE(trees.Create(&navigation, ASplitterWnd::PaneId(0, 0), {0, 0, 296, 600}, ""));
    MultiViewSplitter views(2, 1);
    ASSERT_TRUE(views.CreateStatic(&navigation, ASplitterWnd::PaneId(0, 1), {300, 0, 600, 600}));
    auto upper = std::make_unique<DocTriggerList>();
    auto lower = std::make_unique<DocTriggerListExpand>();
    DocTriggerList &list = *upper;
    DocTriggerListExpand &expand = *lower;
    ASSERT_EQ(views.CreatePaneView(0, 0, std::move(upper)), 0);
    ASSERT_GE(views.CreatePaneView(1, 0, std::move(lower)), 0);
    main.SetPaneSplitters(&navigation, nullptr, &views, nullptr);
    list.SetExpandView(&expand);
    expand.SetListView(&list);
    list.SetRecord("L-BIB", 1);
    list.Refresh();
    int row = -1, column = -1;
    driver->ActIn(list);
    driver->Press(DocTriggerList::kNew);
    views.GetActivePane(&row, &column);
    EXPECT_EQ(row, 1) << "the pane that makes the trigger active";
    navigation.GetActivePane(&row, &column);
    EXPECT_EQ(column, 1);
    driver->ActIn(expand);
    driver->Press(DocTriggerListExpand::kCancel);
    views.GetActivePane(&row, &column);
    EXPECT_EQ(row, 0) << "the list active again";
    main.SetPaneSplitters(nullptr, nullptr, nullptr, nullptr);
    app->SetMainWindow(frame.get());
    views.Destroy();
    trees.Destroy();
    navigation.Destroy();
    main.Destroy();
}

} // namespace
