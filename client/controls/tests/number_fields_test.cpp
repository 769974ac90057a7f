// The number edit's digits, point, Back and Delete; values too wide for it; the displays; the
// time edit's text forms and F12; and the control kinds the table makes for these fields.
#include <gtest/gtest.h>

#include <cstring>

#include "client/controls/tests/fields_support.h"
#include "client/ui/painter.h"
#include "server/foundation/dat.h"

namespace {

using NumberFieldsTest = FieldsTest;

TEST_F(NumberFieldsTest, TypingDigitsPointBackAndDelete) {
    FieldsHost host;
    ASSERT_TRUE(driver->Open(host));
    ANumberEdit *number = host.Number();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(driver->Text(kNumberId), "0.00");
    struct Row {
        double start;
        const char *keys;  // digits and '.' typed; B Back, D Delete, R Right, L Left
        const char *shown;
        int beeps;
    } rows[] = {
        {0, "1234", "123.40", 0},  // the fourth digit flows into the fraction
        {0, "5.2", "5.20", 0},
        {12.5, "RRD", "12.00", 0},  // Delete at the end of the integer part
        {12.5, "RRRB", "12.50", 0}, // Back at the first fraction position steps over "."
        {12.5, "RRRRB", "12.00", 0},
        {12.5, "RB", "2.50", 0},
        {5, "RB", "0.00", 0},       // an emptied integer part becomes 0
        {0, "B", "0.00", 1},
        {0, "D", "0.00", 1},        // Delete on "0"
        {12.5, "RRRRRD", "12.50", 1},  // Delete at the last position
        {12.5, "RRRRD", "12.50", 1},   // only zeros from the caret on
        {0, "12345", "123.45", 0},
        {0, "123456", "123.45", 1},    // the fraction is full
        {0, "1..", "1.00", 1},         // a second point
        {0, "x", "0.00", 1},
        {0, "L", "0.00", 1},
    };
    for (const Row &r : rows) {
        number->SetValue(r.start);
        app->SetFocus(nullptr);
        app->SetFocus(number);  // the caret at integer position 0
        Beeps();
        for (const char *k = r.keys; *k; ++k) {
            switch (*k) {
            case 'B': Key(VK_BACK); break;
            case 'D': Key(VK_DELETE); break;
            case 'R': Key(VK_RIGHT); break;
            case 'L': Key(VK_LEFT); break;
            default: Type(std::string(1, *k)); break;
            }
        }
        EXPECT_EQ(driver->Text(kNumberId), r.shown) << r.start << " " << r.keys;
        EXPECT_EQ(Beeps(), r.beeps) << r.start << " " << r.keys;
    }
    // Delete at the end of the integer part leaves the caret after the point.
    number->SetValue(12.5);
    app->SetFocus(nullptr);
    app->SetFocus(number);
    Key(VK_RIGHT, 2);
    Key(VK_DELETE);
    EXPECT_FALSE(number->CaretInInteger());
    EXPECT_EQ(number->FractionCaret(), 0);
    EXPECT_DOUBLE_EQ(number->GetValue(), 12.0);

    // Back and Delete tell the owner even when they changed nothing.
    number->SetValue(0);
    host.received.clear();
    Key(VK_BACK);
    Type("7");
    EXPECT_EQ(host.Notes(kNumberId), (std::vector<std::string>{"768", "1344", "768", "1344"}));
    host.received.clear();
    Type("x");
    EXPECT_TRUE(host.Notes(kNumberId).empty());
    host.Destroy();
}

TEST_F(NumberFieldsTest, WidthsBoundsAndValuesTooWide) {
    ANumberEdit tiny(nullptr, 1, 0, 0);
    tiny.Initialize();
    EXPECT_EQ(tiny.IntegerWidth(), 1);
    EXPECT_EQ(tiny.Decimals(), 2);
    EXPECT_EQ(tiny.DisplayText(), "0.00");

    FieldsHost host;
    ASSERT_TRUE(driver->Open(host));
    ANumberEdit *number = host.Number();
    number->SetValue(12345);
    EXPECT_EQ(driver->Text(kNumberId), "###.00");
    EXPECT_DOUBLE_EQ(number->GetValue(), 12345);
    number->SetValue(-123);  // the sign counts
    EXPECT_EQ(driver->Text(kNumberId), "###.00");
    EXPECT_DOUBLE_EQ(number->GetValue(), -123);
    number->SetValue(12345);
    app->SetFocus(number);
    Type("7");  // typing starts afresh
    EXPECT_EQ(driver->Text(kNumberId), "7.00");
    EXPECT_DOUBLE_EQ(number->GetValue(), 7);
    number->SetValue(-12.344);
    EXPECT_EQ(driver->Text(kNumberId), "-12.34");
    EXPECT_DOUBLE_EQ(number->GetValue(), -12.34);

    // A click after the point puts the caret into the fraction.
    number->SetValue(12.5);
    int x = 5 + number->PrefixWidth(4) + 1;  // on the "0" of "12.50"
    app->MouseDown(number, x, 5);
    EXPECT_FALSE(number->CaretInInteger());
    EXPECT_EQ(number->FractionCaret(), 1);
    host.Destroy();
}

TEST_F(NumberFieldsTest, DisplaysShowAndReadBack) {
    FieldsHost host;
    ASSERT_TRUE(driver->Open(host));
    auto *percent = static_cast<ANumberDisplay *>(host.table.GetControl(kNumberShowId, BDLG_FLOAT_DISPLAY));
    percent->SetPercentMode(true).SetValue(12.5);
    EXPECT_EQ(driver->Text(kNumberShowId), "12.5 %");
    EXPECT_DOUBLE_EQ(percent->GetValue(), 12.5);
    percent->SetPercentMode(false).SetValue(3.14159);
    EXPECT_EQ(driver->Text(kNumberShowId), "3.1");

    auto *date = static_cast<ADateDisplay *>(host.table.GetControl(kDateShowId, BDLG_DATE_DISPLAY));
    date->SetDateValue(20240315);
    EXPECT_EQ(driver->Text(kDateShowId), std::string(dates->FormatDate("20240315")));
    EXPECT_NE(driver->Text(kDateShowId), "");
    char buffer[16];
    date->GetDate(buffer);
    EXPECT_STREQ(buffer, "20240315");
    EXPECT_EQ(date->GetDateValue(), 20240315);

    auto *time = static_cast<ATimeDisplay *>(host.table.GetControl(kTimeShowId, BDLG_TIME_DISPLAY));
    time->SetTimeValue(905);
    EXPECT_EQ(driver->Text(kTimeShowId), std::string(dates->FormatTime("0905")));
    EXPECT_EQ(time->GetTimeValue(), 905);
    host.Destroy();
}

TEST_F(NumberFieldsTest, TimeEditFormsAndF12) {
    FieldsHost host;
    ASSERT_TRUE(driver->Open(host));
    ATimeEdit *time = host.Time();
    char untouched[8] = "7777";
    time->GetTime(untouched);  // nothing shown yet: the buffer stays
    EXPECT_STREQ(untouched, "7777");
    EXPECT_EQ(time->GetTimeValue(), 0);

    struct Row { const char *in, *shown; } rows[] = {
        {"1405", "14:05"}, {"2400", "24:00"}, {"", "00:00"}, {"2575", "00:00"}, {"0000", "00:00"},
    };
    for (const Row &r : rows) {
        char caller[8];
        std::strcpy(caller, r.in);
        time->SetTime(caller);
        EXPECT_EQ(driver->Text(kTimeId), r.shown) << r.in;
        EXPECT_STREQ(caller, r.in);  // the caller's text is left as it was
    }
    EXPECT_EQ(time->Format(), "HH:mm");
    time->SetTime("1405");
    char out[8] = {};
    time->GetTime(out);
    EXPECT_STREQ(out, "1405");
    // The end of the day shows as 24:00 and reads back as 2400; typed, 24:00 is the end of the
    // day too, and hour 24 takes no minutes.
    time->SetTimeValue(2400);
    time->GetTime(out);
    EXPECT_STREQ(out, "2400");
    EXPECT_EQ(time->GetTimeValue(), 2400);
    app->SetFocus(time);
    Key(VK_HOME);
    Type("2359");
    EXPECT_EQ(driver->Text(kTimeId), "23:59");
    EXPECT_EQ(time->GetTimeValue(), 2359);
    Key(VK_HOME);
    Type("2400");
    EXPECT_EQ(driver->Text(kTimeId), "24:00");
    EXPECT_EQ(time->GetTimeValue(), 2400);
    Key(VK_HOME);
    Type("2430");
    EXPECT_EQ(driver->Text(kTimeId), "24:00");
    EXPECT_EQ(time->GetTimeValue(), 2400);

    DAT_SetClock([] { return static_cast<time_t>(1720991109); });
    std::string now = dates->NowTime();
    time->SetMidnight();
    app->SetFocus(time);
    host.received.clear();
    Key(kVkF12);
    EXPECT_EQ(time->GetTimeValue(), std::stol(now));
    Key(kVkF12);
    EXPECT_EQ(driver->Text(kTimeId), "00:00");
    EXPECT_EQ(host.Notes(kTimeId), (std::vector<std::string>{"768", "1344", "768", "1344"}));
    DAT_SetClock(nullptr);

    // Typing overtypes hour and minute as a picker takes them.
    Key(VK_HOME);
    Beeps();
    Type("29");
    EXPECT_EQ(driver->Text(kTimeId), "23:00");
    Type("7");
    EXPECT_EQ(driver->Text(kTimeId), "23:00");
    EXPECT_EQ(Beeps(), 1);
    time->SetReadOnly(true);
    EXPECT_FALSE(time->Enabled());
    host.Destroy();
}

TEST_F(NumberFieldsTest, TableMakesTheFieldKindsAndTheirSetUp) {
    TableHost host(kFieldsTemplate, "FieldsDlg");
    for (int kind : {BDLG_DATE_EDIT, BDLG_FLOAT_EDIT, BDLG_TIME_EDIT, BDLG_DATE_DISPLAY,
                     BDLG_FLOAT_DISPLAY, BDLG_TIME_DISPLAY})
        EXPECT_TRUE(ControlKindRegistered(kind)) << ControlKindName(kind);
    host.table.AddOfKind(kDateId, BDLG_DATE_EDIT);
    host.table.AddOfKind(kNumberId, BDLG_FLOAT_EDIT);
    host.table.AddOfKind(kDateShowId, BDLG_DATE_DISPLAY);
    ASSERT_TRUE(driver->Open(host));
    auto *date = dynamic_cast<ADateEdit *>(host.table.GetControl(kDateId, BDLG_DATE_EDIT));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->Owner(), &host);
    EXPECT_NE(host.Item(CalendarButton::kId), nullptr);  // the set-up made the button
    auto *number = dynamic_cast<ANumberEdit *>(host.table.GetControl(kNumberId, BDLG_FLOAT_EDIT));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->DisplayText(), "0.00");  // Initialize: (0, 0) as (1, 2)
    EXPECT_NE(dynamic_cast<ADateDisplay *>(host.table.GetControl(kDateShowId, BDLG_DATE_DISPLAY)), nullptr);
    // An unregistered "Custom" item is a bare self-drawn window; it paints white, grey when
    // disabled.
    auto *bare = dynamic_cast<CustomControl *>(host.Item(kTimeId));
    ASSERT_NE(bare, nullptr);
    app->Paint(bare);
    EXPECT_EQ(Ops(*bare, "fill").at(0).colour, kWhite);
    bare->Enable(false);
    EXPECT_EQ(Ops(*bare, "fill").at(0).colour, kLightGrey);
    host.Destroy();
}

}  // namespace
