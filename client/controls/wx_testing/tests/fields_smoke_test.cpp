// The self-drawn fields as a user meets them on a display: the "Fields" screen shown, native
// keys typed into the number edit, the calendar opened from the date edit's button and a day
// chosen; a screenshot of the screen and of the open calendar kept among the build's test
// artifacts.
#include <gtest/gtest.h>

#include <wx/uiaction.h>
#include <wx/wx.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "client/controls/grid_list.h"
#include "client/controls/tests/fields_support.h"
#include "client/controls/unicode_edit.h"
#include "client/controls/wx_testing/wx_fields.h"
#include "client/ui/wx/tests/artifacts.h"

namespace {

// Fixture that keeps the setup of FieldsTest but replaces the app and driver it made with a pair
// running on the wx back end.
class WxFields : public FieldsTest {
protected:
    void SetUp() override {
        FieldsTest::SetUp();
        // The same client tree, on wx.
        driver.reset();
        // The driver was built on a reference to the app, so it goes first. The old app is then
        // destroyed before the next one is built, so the two never exist side by side.
        app.reset();
        app = std::make_unique<UiApp>(MakeFieldsWxBackend());
        driver = std::make_unique<UiTestDriver>(*app);
    }
    // A PNG starts with one non-letter byte followed by the letters PNG, hence the compare from
    // sig + 1. A file that cannot be read leaves sig all zero and fails the first check.
    static void ExpectPng(const std::string &png) {
        std::ifstream in(png, std::ios::binary);
        char sig[8] = {};
        in.read(sig, 8);
        EXPECT_EQ(std::string(sig + 1, 3), "PNG") << png;
        EXPECT_GT(std::filesystem::file_size(png), 500u) << png;
    }
    // Runs the native events until the condition holds; false after ten seconds.
    template <class Pred>
    bool SpinUntil(Pred done) {
        // The limit runs on the real steady clock, not the app's virtual one, because native
        // events arrive in real time. The condition is tested before the deadline, so one that
        // already holds returns true without running any events.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            wxTheApp->Yield(true);
            app->RunUntilIdle();
        }
        return true;
    }
};

TEST_F(WxFields, ScreenAndItsCalendarOnADisplay) {
    ASSERT_STREQ(app->Backend().Name(), "wx");
    FieldsHost host;
    // Latin, Hebrew and Arabic in one line.
    host.table.AddUnicodeEdit(7168, "Title \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 2024", 60, 0);
    ASSERT_TRUE(driver->Open(host));
    host.Date()->SetDate("20240315");
    host.Time()->SetTime("1405");
    // The casts are unchecked: each id must be asked for with the kind of control that was created
    // under it.
    auto *percent = static_cast<ANumberDisplay *>(host.table.GetControl(kNumberShowId, BDLG_FLOAT_DISPLAY));
    percent->SetPercentMode(true).SetValue(12.5);
    static_cast<ADateDisplay *>(host.table.GetControl(kDateShowId, BDLG_DATE_DISPLAY))->SetDate("20240315");
    static_cast<ATimeDisplay *>(host.table.GetControl(kTimeShowId, BDLG_TIME_DISPLAY))->SetTime("1405");
    ATabControl *tabs = host.Tabs();
    const char *names[] = {"Title", "Author", "Subject", "Series", "Notes", "Copies", "Orders", "Loans", "Fines", "Links"};
    // Ten tabs at four to a row need three rows, which puts several rows in the picture. Indexes
    // count from 0, so the selected tab 2 is "Subject".
    tabs->SetTabCount(10);
    tabs->SetTabsPerRow(4);
    tabs->SetRowHeight(25);
    for (int i = 0; i < 10; ++i) tabs->SetTabText(i, names[i]);
    tabs->SetSelectedTab(2);

    // Native keys reach the self-drawn number edit.
    auto *w = static_cast<wxWindow *>(host.peer);
    w->Raise();
    wxUIActionSimulator sim;
    wxPoint corner = w->GetScreenRect().GetPosition() + wxPoint(20, 20);
    sim.MouseMove(corner);
    // The simulated move travels through the display, so the pointer position is polled until it
    // has arrived before any key is sent.
    ASSERT_TRUE(SpinUntil([&] { return wxGetMousePosition() == corner; }));
    driver->FocusOn(kNumberId);
    sim.Text("42.5");
    // The edit shows two decimals, so "42.5" reads back as "42.50". Waiting for that text also
    // waits for the last of the four keys.
    EXPECT_TRUE(SpinUntil([&] { return driver->Text(kNumberId) == "42.50"; })) << driver->Text(kNumberId);
    app->AdvanceClock(500);  // the caret shows

    std::string screen = Artifact("controls_wx_fields.png");
    ASSERT_TRUE(app->Backend().Capture(host, screen));
    ExpectPng(screen);

    std::string calendar_png = Artifact("controls_wx_calendar.png");
    bool captured = false;
    std::string shown;
    // The handler must be registered before the click that opens the modal calendar. It stores its
    // findings in locals, which are checked once the calendar is done.
    driver->OnNextModal([&](UiTestDriver &d) {
        UiWindow *calendar = d.Control(CalendarPopup::kCalendarId);
        shown = d.Text(CalendarPopup::kCalendarId);  // what the native calendar shows
        captured = app->Backend().Capture(*calendar->Parent(), calendar_png);
        // The day is chosen last, so that the text and the picture are taken while the calendar
        // still shows the old date.
        app->ChooseDay(calendar, "20240320");
    });
    // Drops the messages gathered so far, so that the comparison below sees just those caused by
    // the choice, in their exact order.
    host.received.clear();
    app->Click(host.Date()->Button());
    driver->ActIn(host);
    EXPECT_EQ(shown, "20240315");
    ASSERT_TRUE(captured);
    ExpectPng(calendar_png);
    EXPECT_EQ(host.Date()->GetDate(), "20240320");
    EXPECT_EQ(driver->Text(kDateId), "20 03 2024");
    EXPECT_EQ(host.Notes(kDateId), (std::vector<std::string>{"768", "1344", "1135"}));
    host.Destroy();
}

TEST_F(WxFields, GridWithItsCurrentCellAndAnEditorOnADisplay) {
    // Plays the part of the grid's owner: a begin notice places and opens the shared editor over
    // the cell, and an end notice with text writes that text back into the grid.
    class Owner : public UiDialog {
    public:
        Owner() : UiDialog(7000) {}
        AGridListCtrl grid;
        FloatEdit edit;
        std::string ended;
        int64_t OnMessage(const UiEvent &event) override {
            // lparam is read as a pointer only above 0x10000; smaller values are left to the base
            // class.
            if (event.message == UI_NOTIFY && event.lparam > 0x10000) {
                auto *info = reinterpret_cast<const ListDisplayInfo *>(event.lparam);
                if (info->code == kLvnBeginLabelEdit) {
                    grid.PlaceEditor(&edit, info->row, info->column);
                    edit.Open(info->row, info->column, info->text ? info->text : "", "UPPER", 10);
                } else if (info->code == kLvnEndLabelEdit && info->text) {
                    ended = info->text;
                    grid.SetCellText(info->row, info->column, info->text);
                }
                return 0;
            }
            return UiDialog::OnMessage(event);
        }
    } owner;
    ASSERT_TRUE(driver->Open(owner));
    AGridListCtrl &grid = owner.grid;
    ASSERT_TRUE(grid.Create(&owner, 7100, {10, 10, 420, 200}, "", UI_TABSTOP));
    // The editor is a child of the grid, so the grid is created first. It starts hidden with a
    // token size, and PlaceEditor puts it over a cell.
    ASSERT_TRUE(owner.edit.Create(&grid, 7101, {0, 0, 10, 10}, "", UI_HIDDEN));
    grid.AddColumn("Name", 120);
    grid.AddColumn("Code", 80);
    grid.AddColumn("Note", 150);
    grid.AddRow({"Austen", "A1", "first"});
    grid.AddRow({"Bronte", "B2", "second"}, kMarkData1);
    grid.AddRow({"Carroll", "C3", "third"}, kMarkData2);
    ASSERT_TRUE(grid.SetColumnOrder({1, 0, 2}));  // the header shows Code first
    grid.ClickCell(0, 0);
    grid.ClickCell(0, 0);  // the second click asks for an edit
    // Column 0 is still Name although the header shows it second: cells are addressed by the
    // column's own index, not by its place on the screen.
    ASSERT_EQ(owner.edit.Text(), "Austen");
    owner.edit.Show(true);
    driver->TypeInto(7101, "x");
    driver->PressKey(VK_RETURN);
    // The typed "x" is appended as "X" under the "UPPER" format. The first check proves that the
    // end notice came, the second that the owner stored its text.
    EXPECT_EQ(owner.ended, "AustenX");
    EXPECT_EQ(grid.CellText(0, 0), "AustenX");
    owner.edit.Show(false);
    std::string png = Artifact("controls_wx_grid.png");
    ASSERT_TRUE(app->Backend().Capture(owner, png));
    ExpectPng(png);
    owner.Destroy();
}

}  // namespace
