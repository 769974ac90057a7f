// An arrival run over more lines than the check-in list's first page, headless in Purveyor's
// frame against the real Server on a runtime of its own: title 25 gets a fourth subscription
// without routing list and 45 expected issues on it. Server's day is set through the clock.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/serials/check_in.h"
#include "apps/purveyor/serials/serial_tab.h"
#include "apps/purveyor/serials/serials_views.h"
#include "apps/purveyor/serials/testing/tests/serials_test_support.h"
#include "client/controls/list_box.h"
#include "client/requests/request_base.h"
#include "client/shared/key_parsers.h"
#include "client/shared/record_requests.h"
#include "server/requests/wire/demo_runtime.h"

namespace {

// Checks that an arrival run started with the whole list selected also covers lines that were not
// yet fetched when they were selected. The suite's set-up appends a subscription and its issues to
// the demo records and starts one server for the suite. The test then works the list and its form
// through their buttons, collects the items it arrived, and reads each back from the server, so
// the result does not rest on the screen alone.
ClientServerFixture server;
constexpr int32_t kTitle = int32_t(WIRE_SERIAL_TITLE);
constexpr int kSubscription = 4, kIssues = 45;

class PurveyorCheckInPages : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(StartSerialsServer(server, "checkin_pages", [](DemoRuntime &demo) {
            std::ofstream subs(demo.dir() + "/records/subscriptions.txt", std::ios::app);
            subs << "\n104 20040101\nBIB 000000025\nSEQ " << kSubscription << "\nSUB ZB\nVEN 000000002\n";
            std::ofstream items(demo.dir() + "/records/serial_expected_issues.txt", std::ios::app);
            // Numbers the issues v.8 no.1 to v.8 no.45. The eight zeros and the subscription
            // number make a nine-digit key, 000000004, which holds only while kSubscription is a
            // single digit.
            for (int i = 1; i <= kIssues; ++i)
                items << "\n125 v.8 no." << i << "\nA73 20260301\nABO    $L 00000000" << kSubscription
                      << "\nBIB 000000025\nSTA 02\nSUB ZB\n";
        }));
    }
    static void TearDownTestSuite() {
        StopSerialsServer(server);
    }

protected:
    void Press(ABaseFormView &view, int id) { PressButton(*app, view, id); }
};

TEST_F(PurveyorCheckInPages, ArrivalRunCoversTheLinesBeyondTheFirstPage) {
    ASSERT_TRUE(StartFrame());
    PurveyorSettings &s = frame->Settings();
    s.filterCheckinSublibs = "";
    s.logOnArrival = false;
    ASSERT_EQ(s.SelectItem(kTitle, 1), 1);
    frame->SelectMainTabPage(PurveyorMainFrame::kSerialPage, -1);
    auto &layout = static_cast<SerialTabLayout &>(frame->SerialLayout());
    layout.ShowCommand(2);
    auto *list = dynamic_cast<CheckInList *>(layout.Upper(2));
    auto *form = dynamic_cast<CheckInListExpand *>(layout.Lower(2));
    ASSERT_TRUE(list && form);
    app->Send(list, kMsgShowScreen, 1, 0);
    AListBox &lines = *list->ActiveList();
    ASSERT_GT(lines.Count(), 40);
    ASSERT_TRUE(lines.IsEmptyLine(lines.Count() - 1)) << "the last page is not fetched yet";
    // Selects the still empty lines too; these are what the run has to fill in before it can open
    // them.
    for (int i = 0; i < lines.Count(); ++i) lines.SetSelected(i, true);
    list->UpdateButtons();

    // The run opens every expected line; the runtime's own are arrived, the others skipped.
    std::set<int32_t> arrived;
    Press(*list, CheckInList::kArrive);
    // The form stays in mode 4 while the run goes on; the guard ends the loop after 200 steps, so
    // a run that never finishes fails the checks below instead of hanging.
    for (int guard = 0; form->Mode() == 4 && guard < 200; ++guard) {
        const CheckInKey k = form->Key();
        if (k.subscription_sequence == kSubscription) {
            // Noted before the button press, which moves the form on. Being a set, it counts an
            // issue opened twice once, so the later size check asks for 45 different issues.
            arrived.insert(k.item_sequence);
            Press(*form, CheckInListExpand::kUpdate);
        } else if (form->Item(CheckInListExpand::kSkip)->Visible()) {
            Press(*form, CheckInListExpand::kSkip);
        } else {
            Press(*form, CheckInListExpand::kCancel);
        }
    }
    EXPECT_EQ(list->RunPosition(), -1);
    EXPECT_EQ(int(arrived.size()), kIssues);
    EXPECT_EQ(int(list->Log().size()), kIssues + 1) << "two lines for the first arrival, then one each";
    // Server holds each of them arrived.
    for (int32_t item : arrived) {
        // The C0138 instance is shared and reused for each item, so its record is checked before
        // the next Get.
        RequestResult out;
        RequestC0138::Instance()->Get(out, s.library, kTitle, item);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_NE(RequestC0138::Instance()->Item().a02_b[0], '\0') << "item " << item;
    }
}

}  // namespace
