// The masked and date edits: fields and literals from a mask, the 99-character and ten-field
// limits, the mask characters, typed dates with their corrections, the caret keys, F12, the
// drawn caret and the greyed look, and the calendar button with its popup.
#include <gtest/gtest.h>

#include "client/controls/tests/fields_support.h"
#include "client/core/settings.h"
#include "client/text/fonts.h"
#include "client/ui/backend.h"
#include "client/ui/painter.h"
#include "server/foundation/dat.h"

#include <filesystem>
#include <fstream>

namespace {

using MaskedEditTest = FieldsTest;

TEST_F(MaskedEditTest, MaskGivesFieldsAndLiteralsWithinTheLimits) {
    AMaskedEdit edit;
    edit.SetMaskAndText("31122024", "##.##.####");
    EXPECT_EQ(edit.FieldCount(), 3);
    EXPECT_EQ(edit.CurrentText(), "31.12.2024");
    EXPECT_EQ(edit.Mask(), "##F##F####");
    EXPECT_EQ(edit.ValueText(), "31122024");
    char field[16];
    EXPECT_EQ(edit.GetField(2, field), 4);
    EXPECT_STREQ(field, "2024");
    EXPECT_EQ(edit.GetField(3, field), 0);
    char part[8];
    EXPECT_EQ(edit.GetText(part, 5), 4);  // only the whole fields that fit
    EXPECT_STREQ(part, "3112");

    // A value running out drops the rest of the mask; a longer value than the mask: nothing.
    edit.SetMaskAndText("311", "##.##.####");
    EXPECT_EQ(edit.CurrentText(), "31.1");
    edit.SetMaskAndText("123456789012", "##.##.####");
    EXPECT_EQ(edit.CurrentText(), "31.1");

    // A field that would reach 100 characters is refused and the rest goes on.
    std::string mask = std::string(60, '#') + "-" + std::string(60, '#') + "/##";
    std::string value(122, '7');
    edit.SetMaskAndText(value.c_str(), mask.c_str());
    EXPECT_EQ(edit.FieldCount(), 2);
    EXPECT_EQ(edit.CurrentText(), std::string(60, '7') + "-/77");
    EXPECT_EQ(edit.AddLiteral(std::string(40, 'x').c_str(), 40), 0);
    EXPECT_EQ(edit.AddField("12345678901234567890123456789012345", 35, std::string(35, '#').c_str()), 0 + 2);
    EXPECT_EQ(edit.CurrentText().size(), 99u);
    EXPECT_EQ(edit.AddLiteral("x", 1), 0);

    // Ten fields at most.
    edit.SetMaskAndText("12345678901", "#-#-#-#-#-#-#-#-#-#-#");
    EXPECT_EQ(edit.FieldCount(), 10);
    EXPECT_EQ(edit.CurrentText(), "1-2-3-4-5-6-7-8-9-0-");

    // SetText fills the field positions; a value longer than the mask changes nothing.
    edit.SetMaskAndText("00000000", "##/##/####");
    edit.SetText("150");
    EXPECT_EQ(edit.CurrentText(), "15/00/0000");
    edit.SetText("12345678901");
    EXPECT_EQ(edit.CurrentText(), "15/00/0000");
}

TEST_F(MaskedEditTest, MaskCharactersTakeTheirCharacters) {
    struct Row { char mask; const char *taken, *refused; } rows[] = {
        {'#', "09", "aZ -"}, {'@', "0aZ", " -"}, {'U', "0Z", "a -"},
        {'A', "AZ", "a0 "},  {'a', "aZ", "0 "},  {'x', "a0 -", ""}, {'F', "", "a0 "},
    };
    for (const Row &r : rows) {
        for (const char *c = r.taken; *c; ++c) EXPECT_TRUE(AMaskedEdit::MaskAccepts(r.mask, char32_t(*c))) << r.mask << *c;
        for (const char *c = r.refused; *c; ++c) EXPECT_FALSE(AMaskedEdit::MaskAccepts(r.mask, char32_t(*c))) << r.mask << *c;
    }
}

TEST_F(MaskedEditTest, DateEditShowsTheUserOrderAndReadsBack) {
    FieldsHost host;
    ASSERT_TRUE(driver->Open(host));
    ADateEdit *date = host.Date();
    ASSERT_NE(date, nullptr);
    date->SetDate("20240315");
    EXPECT_EQ(driver->Text(kDateId), "15 03 2024");
    EXPECT_EQ(date->GetDate(), "20240315");
    EXPECT_EQ(date->GetDateValue(), 20240315);
    date->SetDateValue(0);
    EXPECT_EQ(driver->Text(kDateId), "00 00 0000");
    EXPECT_EQ(date->GetDateValue(), 0);
    // Another order and mask given by the caller.
    date->SetDate("20240315", "ymd", "####-##-##");
    EXPECT_EQ(driver->Text(kDateId), "2024-03-15");
    EXPECT_EQ(date->GetDate(), "20240315");
    host.Destroy();
}

TEST_F(MaskedEditTest, TypedDatesAreCheckedAndCorrected) {
    FieldsHost host;
    ASSERT_TRUE(driver->Open(host));
    ADateEdit *date = host.Date();
    // "dd mm yyyy": the day at positions 0-1, the month at 3-4, the year at 6-9; steps are
    // Right presses from Home.
    struct Row {
        const char *start;
        int steps;
        const char *typed;
        const char *after;
        int beeps;
    } rows[] = {
        {"00000000", 4, "1", "19000000", 0},   // first year digit 1: 19..
        {"00000000", 4, "2", "20000000", 0},   // 2: 20..
        {"00000000", 4, "3", "00000000", 1},   // 3: refused
        {"19990000", 5, "0", "20990000", 0},   // second year digit 0 makes the first 2
        {"00000000", 2, "15", "00001000", 1},  // month 1 then 5 (15, first digit unchanged)
        {"00000000", 2, "3", "00000000", 1},   // month 3.: refused
        {"20240105", 0, "3", "20240135", 0},   // day 35 with its first digit just typed
        {"20240130", 1, "5", "20240130", 1},   // day 35 with the first digit unchanged
        {"20240100", 0, "4", "20240100", 1},   // day 40 and above: refused
        {"20240100", 0, "a", "20240100", 1},   // not a digit
    };
    for (const Row &r : rows) {
        date->SetDate(r.start);
        app->SetFocus(date);
        Key(VK_HOME);
        Key(VK_RIGHT, r.steps);
        Beeps();
        Type(r.typed);
        EXPECT_EQ(date->GetDate(), r.after) << r.start << " +" << r.typed;
        EXPECT_EQ(Beeps(), r.beeps) << r.start << " +" << r.typed;
    }

    // An accepted digit tells the owner 768 then 1344; a refused one nothing.
    date->SetDate("00000000");
    Key(VK_HOME);
    host.received.clear();
    Type("1");
    EXPECT_EQ(host.Notes(kDateId), (std::vector<std::string>{"768", "1344"}));
    host.received.clear();
    Type("x");
    EXPECT_TRUE(host.Notes(kDateId).empty());
    host.Destroy();
}

TEST_F(MaskedEditTest, CaretKeysStayOnFieldPositionsAndF12TogglesToday) {
    FieldsHost host;
    ASSERT_TRUE(driver->Open(host));
    ADateEdit *date = host.Date();
    date->SetDate("");
    app->SetFocus(date);
    Key(VK_END);
    EXPECT_EQ(date->Caret(), 9);  // the last field position, not after it
    Beeps();
    Key(VK_RIGHT);
    EXPECT_EQ(date->Caret(), 9);
    EXPECT_EQ(Beeps(), 0);  // a failed move is silent
    Key(VK_HOME);
    EXPECT_EQ(date->Caret(), 0);
    Key(VK_RIGHT, 2);
    EXPECT_EQ(date->Caret(), 3);  // over the blank
    Key(VK_BACK);
    EXPECT_EQ(date->Caret(), 1);  // Back moves, deletes nothing
    Key(VK_DELETE);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(date->GetDate(), "00000000");
    // A click right of the text lands on the last field position.
    app->MouseDown(date, date->Rect().Width() - 2, 5);
    EXPECT_EQ(date->Caret(), 9);

    DAT_SetClock([] { return static_cast<time_t>(1720991109); });  // 2024-07-14 21:05 UTC
    std::string today = dates->Today();
    host.received.clear();
    Key(kVkF12);
    EXPECT_EQ(date->GetDate(), today);
    Key(kVkF12);
    EXPECT_EQ(date->GetDate(), "00000000");
    EXPECT_EQ(host.Notes(kDateId), (std::vector<std::string>{"768", "1344", "768", "1344"}));
    DAT_SetClock(nullptr);
    host.Destroy();
}

TEST_F(MaskedEditTest, CaretBlinksOnTheVirtualClockAndGreyFollowsTheEnabledState) {
    FieldsHost host;
    ASSERT_TRUE(driver->Open(host));
    ADateEdit *date = host.Date();
    date->SetDate("20240315");
    ASSERT_EQ(app->Focus(), date);  // the first tab stop: blinking since the dialog opened
    PainterOf(*date).ClearOps();
    app->AdvanceClock(499);
    EXPECT_TRUE(Ops(*date, "line").empty());
    app->AdvanceClock(1);
    auto lines = Ops(*date, "line");
    ASSERT_EQ(lines.size(), 5u);
    int top, bottom;
    date->TextLine(&top, &bottom);
    // The bar one pixel right of the boundary before the first character, its flag at the foot.
    EXPECT_EQ(lines[0].rect, (UiRect{6, top + 1, 6, bottom - 1}));
    EXPECT_EQ(lines[1].rect, (UiRect{6, bottom - 1, 9, bottom - 3}));
    EXPECT_TRUE(date->CaretShown());
    PainterOf(*date).ClearOps();
    app->AdvanceClock(500);
    EXPECT_FALSE(date->CaretShown());
    auto erased = Ops(*date, "invalidate");
    ASSERT_EQ(erased.size(), 1u);
    EXPECT_EQ(erased[0].rect, (UiRect{5, 1, 10, date->Rect().Height() - 1}));
    app->AdvanceClock(500);
    EXPECT_TRUE(date->CaretShown());

    // Focus lost: the caret is erased and the blink stops.
    app->SetFocus(host.Number());
    EXPECT_FALSE(date->CaretShown());
    PainterOf(*date).ClearOps();
    app->AdvanceClock(2000);
    EXPECT_TRUE(Ops(*date, "line").empty());

    // Disabled: painted grey, its calendar button disabled; enabled: white again.
    date->Enable(false);
    auto fills = Ops(*date, "fill");
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills[0].colour, kLightGrey);
    EXPECT_FALSE(date->Button()->Enabled());
    Beeps();
    date->Enable(true);
    EXPECT_EQ(Ops(*date, "fill").at(0).colour, kWhite);
    EXPECT_TRUE(date->Button()->Enabled());
    host.Destroy();
}

TEST_F(MaskedEditTest, CalendarOpensBesideTheButtonAndPickingSetsTheDate) {
    static_cast<HeadlessBackend &>(app->Backend()).SetDesktop({0, 0, 1280, 1024}, {0, 0, 400, 984});
    FieldsHost host;
    ASSERT_TRUE(driver->Open(host));
    ADateEdit *date = host.Date();
    CalendarButton *button = date->Button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Id(), CalendarButton::kId);
    // At the edit's right end, 14 pixels wide; the edit narrowed by as much.
    EXPECT_EQ(button->Rect().left, date->Rect().right);
    EXPECT_EQ(button->Rect().Width(), 14);
    EXPECT_EQ(date->Rect().Width(), 140 - 14);
    EXPECT_EQ(button->BitmapFiles().at(0).substr(button->BitmapFiles()[0].size() - 7), "516.png");
    date->SetDate("20240315");

    UiRect opened;
    std::string shown;
    driver->OnNextModal([&](UiTestDriver &d) {
        UiWindow *popup = d.Control(CalendarPopup::kCalendarId)->Parent();
        opened = popup->Rect();
        shown = d.Control(CalendarPopup::kCalendarId)->Text();
        app->ChooseDay(d.Control(CalendarPopup::kCalendarId), "20240320");
    });
    app->SetFocus(date);
    host.received.clear();
    Key(kVkF4);
    driver->ActIn(host);
    UiRect b = ScreenRect(*button);
    // Right of the button, moved left to end at the work area's right edge.
    EXPECT_EQ(opened.right, 400);
    EXPECT_LT(opened.left, b.right);
    EXPECT_EQ(opened.top, b.top);
    EXPECT_EQ(shown, "20240315");
    EXPECT_EQ(date->GetDate(), "20240320");
    EXPECT_EQ(host.Notes(kDateId), (std::vector<std::string>{"768", "1344", "1135"}));
    EXPECT_EQ(app->Focus(), date);

    // Escape after a resize: nothing picked, 1135 all the same, the size kept for next time.
    driver->OnNextModal([&](UiTestDriver &d) {
        UiWindow *popup = d.Control(CalendarPopup::kCalendarId)->Parent();
        UiRect r = popup->Rect();
        popup->Move({r.left, r.top, r.left + 300, r.top + 250});
        EXPECT_EQ(d.Control(CalendarPopup::kCalendarId)->Rect().Width(), 300);
        // The arrows move the calendar's day; a changed selection alone does not close it.
        d.PressKey(VK_RIGHT);
        d.PressKey(VK_DOWN);
        EXPECT_EQ(d.Control(CalendarPopup::kCalendarId)->Text(), "20240328");
        for (int i = 0; i < 3; ++i) d.PressKey(VK_UP);
        EXPECT_EQ(d.Control(CalendarPopup::kCalendarId)->Text(), "20240307");
        d.PressKey(VK_UP);
        EXPECT_EQ(d.Control(CalendarPopup::kCalendarId)->Text(), "20240229");  // across a leap February
        d.PressKey(VK_ESCAPE);
    });
    host.received.clear();
    app->Click(button);
    EXPECT_EQ(date->GetDate(), "20240320");
    EXPECT_EQ(host.Notes(kDateId), (std::vector<std::string>{"1135"}));
    char value[16];
    ReadCommonZadIviSetting("Calendar", "XSize", "", value, sizeof value, 1, false);
    EXPECT_STREQ(value, "300");
    driver->OnNextModal([&](UiTestDriver &d) {
        opened = d.Control(CalendarPopup::kCalendarId)->Parent()->Rect();
        d.PressKey(VK_ESCAPE);
    });
    app->Click(button);
    EXPECT_EQ(opened.Width(), 300);
    EXPECT_EQ(opened.Height(), 250);
    host.Destroy();
}

TEST_F(MaskedEditTest, RightToLeftPutsTheButtonAndPopupOnTheLeft) {
    Write("install/vembacom/tab/conv_lng.dat", "ENG L English\nARA R Arabic\n");
    LanguageTable languages;
    ASSERT_EQ(languages.Select(1), 1);
    SetCurrentLanguageTable(&languages);
    FieldsHost host;
    ASSERT_TRUE(driver->Open(host));
    ADateEdit *date = host.Date();
    CalendarButton *button = date->Button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Rect().right, date->Rect().left);
    EXPECT_EQ(button->BitmapFiles().at(0).substr(button->BitmapFiles()[0].size() - 7), "512.png");
    UiRect at = host.Rect();
    host.Move({600, at.top, 600 + at.Width(), at.bottom});
    UiRect opened;
    driver->OnNextModal([&](UiTestDriver &d) {
        opened = d.Control(CalendarPopup::kCalendarId)->Parent()->Rect();
        d.PressKey(VK_ESCAPE);
    });
    app->Click(button);
    driver->ActIn(host);
    EXPECT_EQ(opened.right, ScreenRect(*button).left);
    // Moving the edit takes the button along, on its left.
    UiRect r = date->Rect();
    date->Move({r.left + 20, r.top, r.right + 20, r.bottom});
    EXPECT_EQ(button->Rect().left, date->Rect().left - 14);
    date->Show(false);
    EXPECT_FALSE(button->Visible());
    SetCurrentLanguageTable(nullptr);
    host.Destroy();
}

TEST_F(MaskedEditTest, ValidatorMayRefuseOrRewrite) {
    FieldsHost host;
    ASSERT_TRUE(driver->Open(host));
    // A validated edit on the time item: only even digits, and a 4 becomes 8.
    AValidatedEdit edit(&host, 9999);
    ASSERT_TRUE(edit.Create(&host, 9999, {0, 0, 100, 24}));
    edit.SetMaskAndText("00", "##");
    edit.SetValidator([](const char *, char *value) {
        for (char *c = value; *c; ++c) {
            if ((*c - '0') % 2) return 0;
            if (*c == '4') *c = '8';
        }
        return 1;
    });
    app->SetFocus(&edit);
    Beeps();
    Type("43");
    EXPECT_EQ(edit.CurrentText(), "80");
    EXPECT_EQ(Beeps(), 1);
}

}  // namespace
