// The date picker over a grid cell (Enter, Escape, F12 between the zero date and today, an
// invalid or too long text) and the plain-text view (unsaved on a change, the file written
// with one CR LF per line whatever the text holds, a file that cannot be written).
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "apps/registrar/tables/date_ctrl.h"
#include "apps/registrar/tables/tests/tables_ui_support.h"
#include "apps/registrar/tables/text_view.h"
#include "client/core/date_format.h"
#include "client/core/replace_file.h"
#include "server/foundation/dat.h"

namespace {

time_t FixedNow() {
    std::tm day{};
    day.tm_year = 2026 - 1900;
    day.tm_mon = 2;
    day.tm_mday = 15;
    day.tm_hour = 12;
    return timegm(&day);
}

class DateAndText : public TablesUiTest {
protected:
    void SetUp() override {
        TablesUiTest::SetUp();
        DAT_SetClock(FixedNow);
    }
    void TearDown() override {
        DAT_SetClock(nullptr);
        TablesUiTest::TearDown();
    }
};

TEST_F(DateAndText, DatePickerEndsWithYmdAndF12MovesBetweenTheZeroDateAndToday) {
    FakeTable host;
    ASSERT_TRUE(driver->Open(host));
    CFloatDateCtrl date;
    ASSERT_TRUE(date.Create(&host.list, CFloatDateCtrl::kId, {10, 30, 110, 50}, "", UI_TABSTOP));
    const std::string mask = ControlDates().DateMask();

    date.BeginEdit(1, 2, "20240315");
    app->SetFocus(&date);
    EXPECT_EQ(date.Value(), "20240315");
    EXPECT_EQ(date.GetDate().size(), 8u);  // the digits, without separators
    EXPECT_EQ(date.displayFormat.size(), mask.size());
    Key(VK_RETURN);
    ASSERT_EQ(host.Ends().size(), 1u);
    EXPECT_EQ(host.Ends()[0].text, "20240315");
    EXPECT_EQ(host.Ends()[0].line, 1);
    app->SetFocus(&host.list);  // the owner hides it: no second end
    EXPECT_EQ(host.Ends().size(), 1u);

    date.BeginEdit(1, 2, "20240315");
    app->SetFocus(&date);
    Key(VK_ESCAPE);
    ASSERT_EQ(host.Ends().size(), 2u);
    EXPECT_FALSE(host.Ends()[1].has_text);

    // F4 drops the calendar down: a picked day is shown and the edit goes on.
    date.BeginEdit(1, 2, "20240315");
    app->SetFocus(&date);
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Control(CalendarPopup::kCalendarId)->Text(), "20240315");
        app->ChooseDay(d.Control(CalendarPopup::kCalendarId), "20240320");
    });
    Key(kVkF4);
    driver->ActIn(host);
    EXPECT_EQ(date.Value(), "20240320");
    EXPECT_EQ(app->Focus(), &date);
    EXPECT_EQ(host.Ends().size(), 2u);
    Key(VK_RETURN);
    ASSERT_EQ(host.Ends().size(), 3u);
    EXPECT_EQ(host.Ends()[2].text, "20240320");

    // F12 on a date: the zero date; again: today.
    date.BeginEdit(0, 2, "20240315");
    app->SetFocus(&date);
    Key(0x7B);
    EXPECT_EQ(date.Value(), "00000000");
    EXPECT_EQ(date.startText, "00000000");
    Key(0x7B);
    EXPECT_EQ(date.Value(), "20260315");
    // The focus leaving for the list ends the edit with the date shown.
    app->SetFocus(&host.list);
    ASSERT_EQ(host.Ends().size(), 4u);
    EXPECT_EQ(host.Ends()[3].text, "20260315");

    // An empty control: F12 shows the zero date.
    date.BeginEdit(0, 2, "20240315");
    date.Clear();
    EXPECT_EQ(date.Value(), "");
    app->SetFocus(&date);
    Key(0x7B);
    EXPECT_EQ(date.Value(), "00000000");
    // A text that makes no date shows the zero date; one longer than the mask changes nothing.
    date.SetDate("20241345");
    EXPECT_EQ(date.Value(), "00000000");
    date.SetDate("");
    EXPECT_EQ(date.Value(), "00000000");
    date.SetDate("20240101");
    date.SetDate(std::string(mask.size() + 1, '1'));
    EXPECT_EQ(date.Value(), "20240101");

    UiRect before = date.Rect();
    date.FitToCell();
    EXPECT_EQ(date.Rect(), (UiRect{before.left - 5, before.top - 5, before.right + 5, before.bottom + 5}));
    app->SetFocus(&host.list);
    date.Destroy();
    host.Destroy();
}

TEST_F(DateAndText, PlainTextViewWritesOneCrLfPerLineAndMarksChanges) {
    FakeTable host;
    ASSERT_TRUE(driver->Open(host));
    CEditCtrl view;
    ASSERT_TRUE(view.Create(&host, CEditCtrl::kId, {0, 0, 200, 100}, "", UI_TABSTOP | UI_MULTILINE));
    app->SetFocus(&view);
    driver->TypeInto(CEditCtrl::kId, "x");
    EXPECT_EQ(host.log.calls, (std::vector<std::string>{"unsaved"}));

    const std::string path = tree->Path("data/text.tbl");
    std::string file;
    // Lines ended by CR LF, LF, CR and the soft break CR CR LF each end in one CR LF.
    view.SetText("one\r\ntwo\nthree\rfour\r\r\nfive");
    ASSERT_TRUE(view.SaveTextFile(path));
    ASSERT_TRUE(ReadWholeFile(path, file));
    EXPECT_EQ(file, "Example text table\r\none\r\ntwo\r\nthree\r\nfour\r\nfive");
    host.headerLines = {"HELP", "Lines of text", "END_HELP"};
    view.SetText("last line\n");
    ASSERT_TRUE(view.SaveTextFile(path));
    ASSERT_TRUE(ReadWholeFile(path, file));
    EXPECT_EQ(file, "Example text table\r\nHELP\r\nLines of text\r\nEND_HELP\r\nlast line\r\n");

    // A file that cannot be written: the system error with the path, nothing written.
    const std::string bad = tree->Path("data/no-such-folder/text.tbl");
    tree->Common("eng", "message.dat",
                 MessageLine("IDE_FAILED_TO_OPEN_FOR_WRITING", "Tables", "O", ' ', 'W', "Cannot write %s: %s"));
    driver->ExpectBox("Cannot write " + bad + ": No such file or directory", IDOK);
    EXPECT_FALSE(view.SaveTextFile(bad));
    EXPECT_FALSE(std::filesystem::exists(bad));
    view.Destroy();
    host.Destroy();
}

}  // namespace
