// The item screens' form views against the real Server on the demo runtime, through the
// headless back end: an item's 45 loans in the history list (two pages, the total in the tab),
// a record's history through the all-items flag, and an incomplete record.
#include "client/shared/item_views.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/frame/screen_tabs.h"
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

class ItemViewsServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(server.Start("kv_client_item_views_", 1, false, [](DemoRuntime &demo) {
            // Item 1 (title 1, sequence 1): 45 loans returned; item 2 one more.
            std::ofstream history(demo.dir() + "/records/loan_history.txt");
            for (int n = 1; n <= 46; ++n) {
                char entry[96];
                std::snprintf(entry, sizeof entry,
                              "ITM    $L 00000000%d\nSUB ZB\n100 R\n105 2024%02d%02d\n\n",
                              n <= 45 ? 1 : 2, 1 + (n - 1) / 28, 1 + (n - 1) % 28);
                history << entry;
            }
        }));
        std::ifstream in(std::string(KV_SOURCE_DIR) + "/client/resources/install/vembacom/tab/eng/tab_col.dat");
        std::ofstream(BuildInstallCommonPath({"tab", "eng", "tab_col.dat"})) << in.rdbuf();
        std::ofstream(BuildInstallCommonPath({"tab", "eng", "window.dat"}))
            << IdLine("ItemHistory.Tab.Screen0", "History (%d)");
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
    }
    void TearDown() override {
        for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
        frame->Destroy();
        frame.reset();
        CustomControl::UnregisterWindowClass();
        SetControlDates(nullptr);
        dates.reset();
        TabColLine::FreeColumnTable();
        driver.reset();
        app.reset();
    }
    // Every line fetched, as the list does when it is scrolled through.
    static void FetchAll(AListBox *list) {
        for (int i = 0; i < list->Count(); ++i)
            if (list->IsEmptyLine(i)) list->FetchRowsAround(i);
    }
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    std::unique_ptr<DateFormat> dates;
    std::unique_ptr<UiFrameWindow> frame;
};

TEST_F(ItemViewsServer, HistoryOfAnItemOfARecordAndAnIncompleteRecord) {
    ItemHistoryList view;
    ASSERT_TRUE(view.CreateForm(frame.get(), {0, 0, 800, 500}));
    AListBox *list = view.GetAListBox(ItemHistoryList::kList);
    ASSERT_NE(list, nullptr);
    view.SetRecord("L-BIB", 1, 1, 0);
    view.Refresh();
    EXPECT_EQ(RequestC0146::Instance()->line_count, 40) << "the first page";
    ASSERT_EQ(list->Count(), 45);
    EXPECT_TRUE(list->IsEmptyLine(44)) << "the second page comes as it is shown";
    FetchAll(list);
    for (int i = 0; i < list->Count(); ++i)
        EXPECT_FALSE(list->IsEmptyLine(i)) << i;
    EXPECT_EQ(view.ScreenTabs()->TabText(0), "History (45)");
    EXPECT_EQ(view.EnabledState(), 1);

    // Every item of the record: the flag and item sequence 0.
    view.SetRecord("L-BIB", 1, 0, 1);
    view.Refresh();
    EXPECT_EQ(list->Count(), 46);
    EXPECT_EQ(view.ScreenTabs()->TabText(0), "History (46)");

    // Without the flag, item sequence 0 is incomplete: cleared and disabled, no request; the
    // tab keeps the last total.
    view.SetRecord("L-BIB", 1, 0, 0);
    view.Refresh();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(view.EnabledState(), 0);
    EXPECT_EQ(view.ScreenTabs()->TabText(0), "History (46)");
    view.Destroy();
}

} // namespace
