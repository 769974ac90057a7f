// The record display dialogs against the real Server on the demo runtime, driven through the
// headless back end: one record in full, steps through a set (the last disables NextDoc, a
// failing step keeps the lines shown), the short list of 600 records paged through
// placeholders with 501 lines chosen, and the full display opened from the short list.
#include "client/shared/record_display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/core/date_format.h"
#include "client/requests/cataloguing/common_requests.h"
#include "client/shared/testing/tests/server_support.h"
#include "client/transport/server_connection.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/screen_audit.h"
#include "client/ui/test_driver.h"

namespace {

SharedServer server;
const char *kLibrary = "L-BIB";

std::vector<std::string> Lines(AListBox *list) {
    std::vector<std::string> out;
    for (int i = 0; list != nullptr && i < list->Count(); ++i) {
        std::string line;
        list->GetLine(&line, i);
        out.push_back(line);
    }
    return out;
}

// The stored titles among the numbers 1 to 40, as Server lists them (it leaves out a number
// that names no title).
std::vector<int32_t> StoredTitles() {
    std::vector<int32_t> probe(40), stored;
    for (size_t i = 0; i < probe.size(); ++i) probe[i] = int32_t(i + 1);
    RequestC0154 &source = *RequestC0154::Instance();
    source.SetParams("L-BIB", probe.data(), int32_t(probe.size()));
    RequestResult out;
    source.ClearParams(out, 1, 40);
    for (int32_t i = 0; out.error_code == 0 && i < source.line_count; ++i)
        stored.push_back(int32_t(std::strtol(std::string(ScreenLineKey(source.lines[i])).substr(0, 9).c_str(), nullptr, 10)));
    return stored;
}

AListBox *ListOf(UiTestDriver &d, int id) { return dynamic_cast<AListBox *>(d.Control(id)); }

class RecordDisplayServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(server.Start("kv_client_record_display_", 2));
        CopyShipped({"tab_col.dat", "message.dat", "window.dat"});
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
    }
    void TearDown() override {
        for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
        CustomControl::UnregisterWindowClass();
        SetControlDates(nullptr);
        dates.reset();
        TabColLine::FreeColumnTable();
        driver.reset();
        app.reset();
    }
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    std::unique_ptr<DateFormat> dates;
};

TEST_F(RecordDisplayServer, OneRecordOpensTheFullDisplayWithoutSteps) {
    const int32_t numbers[] = {1};
    int32_t chosen[kShowDocMaxChosen] = {}, count = -1;
    size_t lines = 0;
    std::string title;
    driver->OnNextModal([&](UiTestDriver &d) {
        lines = Lines(ListOf(d, ShowDocFull::kList)).size();
        EXPECT_FALSE(d.Enabled(ShowDocFull::kPrev));
        EXPECT_FALSE(d.Enabled(ShowDocFull::kNext));
        EXPECT_EQ(d.Selection(ShowDocFull::kList), 0);
        title = d.Control(ShowDocFull::kList)->Parent()->Text();
        // Made as small as it lets itself, the dialog still holds the list's caption whole.
        UiWindow &dialog = *d.Control(ShowDocFull::kList)->Parent();
        AuditShrinkToSmallest(*app, dialog);
        for (const auto &f : AuditScreen(dialog, "record display")) ADD_FAILURE() << FormatAuditFinding("shared", f);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(RunShowDocDialog(nullptr, kLibrary, numbers, 1, chosen, &count, "001", false, true),
              IDCANCEL);
    EXPECT_EQ(lines, size_t(RequestC0141::Instance()->LineCount() - 1));
    EXPECT_GT(lines, 0u);
    EXPECT_EQ(title, "Record 1 of library L-BIB (1 of 1)");
    EXPECT_EQ(count, 1) << "the out count is 1 after every full display";

    // Select writes the record's number.
    driver->OnNextModal([&](UiTestDriver &d) { d.Press(ShowDocFull::kSelect); });
    EXPECT_EQ(RunShowDocDialog(nullptr, kLibrary, numbers, 1, chosen, &count, "001", false, true),
              IDOK);
    EXPECT_EQ(chosen[0], 1);
}

TEST_F(RecordDisplayServer, StepsThroughTheSetAndAFailingStepKeepsTheLines) {
    const int32_t numbers[] = {1, 2, 3, 4};
    int32_t chosen[kShowDocMaxChosen] = {}, count = -1;
    driver->OnNextModal([&](UiTestDriver &d) {
        auto *dialog = dynamic_cast<ShowDocFull *>(d.Control(ShowDocFull::kList)->Parent());
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(d.Enabled(ShowDocFull::kPrev));
        EXPECT_TRUE(d.Enabled(ShowDocFull::kNext));
        const std::vector<std::string> first = Lines(ListOf(d, ShowDocFull::kList));
        d.Press(ShowDocFull::kNext);
        EXPECT_EQ(dialog->Position(), 1);
        EXPECT_TRUE(d.Enabled(ShowDocFull::kPrev));
        EXPECT_NE(Lines(ListOf(d, ShowDocFull::kList)), first);
        EXPECT_EQ(dialog->Text(), "Record 2 of library L-BIB (2 of 4)");
        d.Press(ShowDocFull::kPrev);
        EXPECT_FALSE(d.Enabled(ShowDocFull::kPrev)) << "back at position 0";
        EXPECT_EQ(Lines(ListOf(d, ShowDocFull::kList)), first);
        d.Press(ShowDocFull::kNext);
        d.Press(ShowDocFull::kNext);
        EXPECT_TRUE(d.Enabled(ShowDocFull::kNext));
        const std::vector<std::string> third = Lines(ListOf(d, ShowDocFull::kList));
        // Server refuses the step: the error shows, the third record stays in view.
        const LoginState good = CurrentLogin();
        LoginState refused = good;
        refused.password = "WRONG-PASS";
        SetLoginState(refused);
        d.ExpectBox("", IDOK);
        d.Press(ShowDocFull::kNext);
        SetLoginState(good);
        EXPECT_EQ(dialog->Position(), 3);
        EXPECT_FALSE(d.Enabled(ShowDocFull::kNext)) << "the last position";
        EXPECT_EQ(Lines(ListOf(d, ShowDocFull::kList)), third);
        EXPECT_EQ(dialog->Text(), "Record 3 of library L-BIB (3 of 4)");
        d.Press(ShowDocFull::kPrev);
        EXPECT_EQ(dialog->Position(), 2);
        d.Press(ShowDocFull::kSelect);
    });
    EXPECT_EQ(RunShowDocDialog(nullptr, kLibrary, numbers, 4, chosen, &count, "001", true, false),
              IDOK);
    EXPECT_EQ(chosen[0], 3);
    EXPECT_EQ(count, 1);

    // A first record that Server refuses: the error, no dialog, answer 2.
    const LoginState good = CurrentLogin();
    LoginState refused = good;
    refused.password = "WRONG-PASS";
    SetLoginState(refused);
    driver->ExpectBox("", IDOK);
    EXPECT_EQ(RunShowDocDialog(nullptr, kLibrary, numbers, 1, chosen, &count, "001", false, false),
              2);
    SetLoginState(good);
}

// 600 records (the demo's stored titles over and over): placeholders up to the total; 501
// selected lines, most of them never fetched, give the first 500 numbers.
TEST_F(RecordDisplayServer, ShortListOfSixHundredPagesAndChoosesAtMostFiveHundred) {
    const std::vector<int32_t> stored = StoredTitles();
    ASSERT_GE(stored.size(), 3u);
    std::vector<int32_t> numbers(600);
    for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = stored[i % stored.size()];
    std::vector<int32_t> chosen(kShowDocMaxChosen + 10, -1);
    int32_t count = -1;
    driver->OnNextModal([&](UiTestDriver &d) {
        AListBox *list = ListOf(d, ShowDocShort::kMultiList);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->Visible());
        EXPECT_FALSE(d.Control(ShowDocShort::kSingleList)->Visible());
        ASSERT_EQ(list->Count(), 600);
        EXPECT_FALSE(list->IsEmptyLine(0));
        EXPECT_TRUE(list->IsEmptyLine(599)) << "a placeholder until it is needed";
        EXPECT_TRUE(list->IsSelected(0));
        // Selected as Shift+End would: most of the lines never shown, so not fetched yet.
        for (int row = 0; row <= 500; ++row) list->SetSelected(row, true);
        EXPECT_TRUE(list->IsEmptyLine(500));
        d.Press(IDOK);
    });
    EXPECT_EQ(RunShowDocDialog(nullptr, kLibrary, numbers.data(), 600, chosen.data(), &count,
                               "001", false, true),
              IDOK);
    ASSERT_EQ(count, kShowDocMaxChosen);
    for (int i = 0; i < kShowDocMaxChosen; ++i) ASSERT_EQ(chosen[size_t(i)], numbers[size_t(i)]) << i;
    EXPECT_EQ(chosen[kShowDocMaxChosen], -1) << "nothing past the 500th";
}

// Select opens the full display on the line; Cancel there keeps the short list (which followed
// the steps), Select there closes both with the number.
TEST_F(RecordDisplayServer, FullDisplayFromTheShortList) {
    const std::vector<int32_t> stored = StoredTitles();
    ASSERT_GE(stored.size(), 3u);
    const int32_t numbers[] = {stored[0], stored[1], stored[2]};
    int32_t chosen[kShowDocMaxChosen] = {}, count = -1, status = -1;
    ShowDocShort dialog(nullptr, kLibrary, numbers, 3, chosen, &count, "001", false, &status);
    ASSERT_EQ(status, 0);
    int afterCancel = -1;
    const int code = driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(d.Selection(ShowDocShort::kSingleList), 0);
        EXPECT_FALSE(d.Control(ShowDocShort::kMultiList)->Visible());
        d.ClickListLine(ShowDocShort::kSingleList, 1);
        d.OnNextModal([&](UiTestDriver &full) {
            auto *shown = dynamic_cast<ShowDocFull *>(full.Control(ShowDocFull::kList)->Parent());
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->Position(), 1);
            full.Press(ShowDocFull::kNext);
            full.Press(IDCANCEL);
        });
        d.Press(ShowDocShort::kSelect);
        d.ActIn(dialog); // the driver acted in the full display
        afterCancel = d.Selection(ShowDocShort::kSingleList);
        EXPECT_EQ(count, 1);
        d.OnNextModal([&](UiTestDriver &full) { full.Press(ShowDocFull::kSelect); });
        d.Press(ShowDocShort::kSelect);
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(afterCancel, 2) << "the short list followed the full display's step";
    EXPECT_EQ(chosen[0], numbers[2]);
    EXPECT_EQ(count, 1);
}

// The demo's list form has no heading: the short list begins with the first record's line.
TEST_F(RecordDisplayServer, ShortListWithoutAHeadingKeepsItsFirstRecord) {
    const std::vector<int32_t> stored = StoredTitles();
    ASSERT_GE(stored.size(), 3u);
    const int32_t numbers[] = {stored[1], stored[2]};
    char first[16], second[16];
    std::snprintf(first, sizeof first, "%09d", numbers[0]);
    std::snprintf(second, sizeof second, "%09d", numbers[1]);
    int32_t chosen[kShowDocMaxChosen] = {}, count = -1;
    driver->OnNextModal([&](UiTestDriver &d) {
        AListBox *list = ListOf(d, ShowDocShort::kSingleList);
        ASSERT_EQ(list->Count(), 2);
        std::string key;
        list->GetLineKey(&key, 0);
        EXPECT_EQ(key.substr(0, 9), first);
        list->GetLineKey(&key, 1);
        EXPECT_EQ(key.substr(0, 9), second);
        d.DoubleClickListLine(ShowDocShort::kSingleList, 1);
    });
    EXPECT_EQ(RunShowDocDialog(nullptr, kLibrary, numbers, 2, chosen, &count, "001", false, false),
              IDOK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(chosen[0], numbers[1]);
}

} // namespace
