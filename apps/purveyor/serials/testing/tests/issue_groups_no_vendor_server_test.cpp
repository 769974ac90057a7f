// The issue groups' Arrive on the sub-library tab when Server does not arrive by vendor
// ([Acquisition] VendorArrival "N"), headless against the real Server on a runtime of its own:
// title 25's second and a fourth subscription (vendor 1) share an open issue. The labels go to a
// CUPS queue of the test's own.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/serials/check_in.h"
#include "apps/purveyor/serials/issue_groups.h"
#include "apps/purveyor/serials/serial_tab.h"
#include "apps/purveyor/serials/serials_views.h"
#include "apps/purveyor/serials/testing/tests/serials_test_support.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/request_base.h"
#include "client/requests/serials/issue_requests.h"
#include "client/transport/library_directory.h"
#include "server/requests/wire/demo_runtime.h"

namespace {

// One Server runs for the suite, set not to arrive by vendor. Arriving a group must then walk
// through the arrival dialog item by item, without asking for the vendor and without the automatic
// arrival. The request record and the vendor counter below show which way was taken.
ClientServerFixture server;
constexpr int32_t kTitle = int32_t(WIRE_SERIAL_TITLE);

std::vector<std::string> sent;
int vendorAsked = 0;

// Every request is recorded as "code action" and goes on to Server unchanged. The action is
// blank-padded, so the trailing blanks are cut to let the prefixes match.
int Requests(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    std::string code(buffer, 5), action(buffer + 10, 10);
    action.erase(action.find_last_not_of(' ') + 1);
    sent.push_back(code + " " + action);
    return RequestDirectory()->ServerCall(library, buffer, length, size, cache);
}

int Count(const std::string &prefix) { return CountSent(sent, prefix); }

class PurveyorIssueGroupsNoVendor : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(StartSerialsServer(server, "issue_groups_no_vendor", [](DemoRuntime &demo) {
            std::ofstream(demo.dir() + "/records/subscriptions.txt", std::ios::app)
                << "\n104 20040101\nBIB 000000025\nSEQ 4\nSUB ZB\nVEN 000000001\n";
            std::ofstream items(demo.dir() + "/records/serial_expected_issues.txt", std::ios::app);
            // Both issues have the same text and date but belong to subscriptions 2 and 4. Only
            // the second of these was given vendor 1 above.
            for (int sub : {2, 4})
                items << "\n125 Plain issue\nA70 1\nA73 20260301\nA82 7\nABO    $L 00000000" << sub
                      << "\nBIB 000000025\nSTA 02\nSUB ZB\n";
            std::string config = demo.config();
            const size_t at = config.find("(Acquisition)\n");
            ASSERT_NE(at, std::string::npos);
            // "(Acquisition)" and its line break are 14 characters, so the setting becomes the
            // first line of that section. The ASSERT before it stops the callback if the section
            // is not found.
            config.insert(at + 14, "VendorArrival     = N\n");
            ASSERT_TRUE(demo.writeConfig(config));
        }));
        // The vendor question is replaced by a counter that agrees at once. If the question were
        // asked after all, the count would show it and no prompt would hold up the test.
        SetGroupVendorArrival([](UiWindow *, const std::string &, const std::string &, int *) {
            ++vendorAsked;
            return true;
        });
    }
    static void TearDownTestSuite() {
        SetGroupVendorArrival(nullptr);
        StopSerialsServer(server);
    }
    // The hook and the label setting outlive the test, so they are reset before the frame is taken
    // down.
    void TearDown() override {
        SetRequestServerCall(nullptr);
        WriteProgramSetting("GroupList", "ArrivePrintLabel", nullptr);
        PurveyorFrameTest::TearDown();
    }
};

TEST_F(PurveyorIssueGroupsNoVendor, SubLibraryTabWalksTheArrivalDialogAndPrintsTheLabels) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("groups")) << cups.Errors();
    CupsDeskPrinting desk(cups, "groups", "ItemLabel");
    ASSERT_TRUE(desk.Ready());
    WriteProgramSetting("GroupList", "ArrivePrintLabel", "Y");
    ASSERT_TRUE(StartFrame());
    SetRequestServerCall(Requests);
    PurveyorSettings &s = frame->Settings();
    // With the log off, the arrival dialog is the one modal the handler below has to deal with.
    s.logOnArrival = false;
    ASSERT_EQ(s.SelectItem(kTitle, 1), 1);
    frame->SelectMainTabPage(PurveyorMainFrame::kSerialPage, -1);
    auto &layout = static_cast<SerialTabLayout &>(frame->SerialLayout());
    layout.ShowCommand(3);
    auto *list = dynamic_cast<GroupList *>(layout.Upper(3));
    ASSERT_NE(list, nullptr);
    list->Refresh();
    app->Send(list, kMsgShowScreen, 1, 0);
    ASSERT_EQ(list->ActiveTab(), 1);
    // The vendor's line of the fourth subscription.
    AListBox &lines = *list->ActiveList();
    int line = -1;
    for (int i = 0; i < lines.Count() && line < 0; ++i) {
        std::string text;
        lines.GetLine(&text, i);
        if (text.find("Plain issue") != std::string::npos) line = i;
    }
    ASSERT_GE(line, 0);
    lines.SetSelection(line);
    // Setting the selection is followed by the change notice, which lets the list work out its key
    // and enable Arrive.
    app->Send(list, UI_COMMAND, MakeCommandParam(GroupList::kListSub, UI_LBN_SELCHANGE), 0);
    ASSERT_TRUE(list->Item(GroupList::kArrive)->Enabled());
    // A copy taken before the arrival; the check at the end asks Server for the same group with
    // it.
    const IssueGroupKey key = list->Key();
    ASSERT_EQ(key.expected, 1) << "one vendor's item";
    sent.clear();
    int opened = 0;
    // The dialog runs inside the Arrive command, so the handler is registered first. It has no
    // pointer to the dialog: it finds the window by its title, takes the barcode field and climbs
    // its parents until one is the issue form.
    driver->OnNextModal([&](UiTestDriver &) {
        UiWindow *top = app->FindTopLevel("Issue");
        UiWindow *field = top ? top->FindChild(CheckInListExpand::kBarcode) : nullptr;
        CheckInListExpand *form = nullptr;
        for (UiWindow *w = field; w && !form; w = w->Parent()) form = dynamic_cast<CheckInListExpand *>(w);
        // Leaving here keeps opened at 0, so a missing form or one not in arrival mode fails the
        // check below.
        if (!form || form->Mode() != 4) return;
        ++opened;
        // The group has one expected item, so this single Update completes the run.
        app->Send(form, UI_COMMAND, MakeCommandParam(CheckInListExpand::kUpdate, UI_BN_CLICKED), 0);
    });
    app->Send(list, UI_COMMAND, MakeCommandParam(GroupList::kArrive, UI_BN_CLICKED), 0);
    EXPECT_EQ(vendorAsked, 0) << "Server arrives without the vendor";
    EXPECT_EQ(opened, 1);
    // One PUT for the one item shows that the dialog did the storing, and AUTO must not occur at
    // all. The labels are asked for once for the group through C0306, not per issue through C0309.
    EXPECT_EQ(Count("C0309 PUT"), 1) << ::testing::PrintToString(sent);
    EXPECT_EQ(Count("C0309 AUTO"), 0);
    EXPECT_EQ(Count("C0306 LABELS"), 1);
    // The arrived item's slip, read back from the queue.
    const std::string label = desk.PdfText("Plain issue");
    EXPECT_NE(label.find("Issue Plain issue"), std::string::npos) << label << cups.Errors();
    RequestResult out;
    RequestC0306 &group = *RequestC0306::Instance();
    // Asks Server itself, using the key copied before the arrival, and expects a single item back.
    group.Keys(out, s.library, key.text, kTitle, key.sequence, "A");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(group.KeyCount(), 1);
}

}  // namespace
