// Date and time formats: the display styles, the settings, month.dat, today and now through the
// clock seam, the entry checks, and the calendar against Python's datetime.
#include "client/core/date_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/core/tests/core_support.h"
#include "server/foundation/dat.h"

namespace {

namespace fs = std::filesystem;

// Sets TZ for the test's life and puts the old one back.
class ZoneScope {
public:
    explicit ZoneScope(const char *zone) {
        const char *old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope() {
        if (had_) ::setenv("TZ", old_.c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

class ClientDates : public ::testing::Test {
protected:
    void SetUp() override { UseRoots(dir_, 3); }
    void TearDown() override {
        DAT_SetClock(nullptr);
        ClearRoots();
    }
    std::string MonthFile(const char *language) const {
        return dir_.File("install") + "/vembacom/tab/" + language + "/month.dat";
    }
    TempDir dir_;
};

TEST_F(ClientDates, DateStylesZeroToThirtyNine) {
    const char *expected[40] = {
        "15/03/24",      "15-03-24",    "15-03-2024",    "15-March-2024", "15-Mar-2024",
        "03-15-24",      "03-15-2024",  "March-15-2024", "Mar-15-2024",   "15/03/24",
        "15/03/24",      "15/03/24",    "15/03/2024",    "15/March/2024", "15/Mar/2024",
        "03/15/24",      "03/15/2024",  "March/15/2024", "Mar/15/2024",   "15/03/24",
        "15/03/24",      "15 03 24",    "15 03 2024",    "15 March 2024", "15 Mar 2024",
        "03 15 24",      "03 15 2024",  "March 15 2024", "Mar 15 2024",   "15/03/24",
        "15/03/24",      "150324",      "031524",        "240315",        "15032024",
        "03152024",      "20240315",    "15.03.2024",    "15/03/24",      "15/03/24",
    };
    DateFormat dates;
    for (int style = 0; style < 40; ++style) {
        dates.SaveDisplayStyles(style, 0);
        EXPECT_STREQ(dates.FormatDate("20240315"), expected[style]) << style;
    }
    // Edge cases of the forms.
    dates.SaveDisplayStyles(4, 0);
    EXPECT_STREQ(dates.FormatDate(""), "");
    EXPECT_STREQ(dates.FormatDate("20240005"), "05-00-2024");
    EXPECT_STREQ(dates.FormatDate("20241305"), "05-00-2024");
    EXPECT_STREQ(dates.FormatDateNumber(20241224), "24-Dec-2024");
    EXPECT_STREQ(dates.FormatDateNumber(0), "00-00-0000");
    EXPECT_STREQ(dates.FormatDate("2024"), "00-00-2024"); // a short text reads no further
    dates.SaveDisplayStyles(1, 0);
    EXPECT_STREQ(dates.FormatDate("00000000"), "00-00-00");
    // Out of range styles are stored as 0.
    dates.SaveDisplayStyles(40, -1);
    EXPECT_EQ(dates.DateDisplayStyle(), 0);
    EXPECT_EQ(dates.TimeDisplayStyle(), 0);
    EXPECT_EQ(DateFormat().DateDisplayStyle(), 0);
}

TEST_F(ClientDates, TimeStylesZeroToSeven) {
    struct Row {
        int style;
        const char *time, *shown;
    } rows[] = {
        {0, "1405", "1405"},     {1, "1405", "14:05"},    {2, "1405", "14-05"},
        {3, "1405", "14 05"},    {4, "1405", "02:05 PM"}, {5, "1405", "02-05 PM"},
        {6, "1405", "02 05 PM"}, {7, "1405", "0205 PM"},
        {4, "0030", "12:30 AM"}, // midnight's hour shows as 12
        {4, "2400", "12:00 AM"}, {4, "1200", "12:00 PM"}, {4, "1159", "11:59 AM"},
        {4, "0100", "01:00 AM"}, {4, "2359", "11:59 PM"}, {1, "2400", "24:00"},
        {4, "", ""},             {1, "9", "90:00"},       {4, "2500", "25:00"},
        {8, "1405", "1405"},     {39, "1405", "1405"}, // time styles 8 to 39 format as 0
    };
    DateFormat dates;
    for (const Row &row : rows) {
        dates.SaveDisplayStyles(0, row.style);
        EXPECT_STREQ(dates.FormatTime(row.time), row.shown) << row.style << " " << row.time;
    }
    dates.SaveDisplayStyles(0, 4);
    EXPECT_STREQ(dates.FormatTimeNumber(5), "12:05 AM");
    EXPECT_STREQ(dates.FormatTimeNumber(1730), "05:30 PM");
    // The saved styles are read at the next start; a time style of 8 reads back as 0.
    dates.SaveDisplayStyles(24, 8);
    DateFormat again;
    EXPECT_EQ(again.DateDisplayStyle(), 24);
    EXPECT_EQ(again.TimeDisplayStyle(), 0);
}

TEST_F(ClientDates, SettingsGiveSeparatorsSequenceAndMasks) {
    struct Row {
        const char *sequence, *dateSeparator, *hourSeparator, *dateStyle;
        const char *dateMask, *timeMask, *normalised;
        int style;
    } rows[] = {
        {nullptr, nullptr, nullptr, nullptr, "## ## ####", "##:##", "dmy", 0},
        {"ymd", "-", ".", "36", "####-##-##", "##.##", "ymd", 36},
        {"dmx", "/", "s", "41", "##/##/####", "## ##", "dmy", 0},
        {"MDY", "S", "::", "abc", "## ## ####", "##:##", "mdy", 0},
        {"dm", "--", "-", "7", "## ## ####", "##-##", "dmy", 7},
        {"yMd", ".", ":", " 5", "####.##.##", "##:##", "ymd", 5},
        {"dmy", ".", ":", "37", "##.##.####", "##:##", "dmy", 37},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.dateMask);
        WriteCommonSetting("Date_Format", "DateSequence", row.sequence);
        WriteCommonSetting("Date_Format", "DateSeparator", row.dateSeparator);
        WriteCommonSetting("Date_Format", "HourSeparator", row.hourSeparator);
        WriteCommonSetting("Date_Format", "DateDisplayStyle", row.dateStyle);
        DateFormat dates;
        EXPECT_EQ(dates.DateMask(), row.dateMask);
        EXPECT_EQ(dates.TimeMask(), row.timeMask);
        EXPECT_EQ(dates.DateSequence(), row.normalised);
        EXPECT_EQ(dates.DateDisplayStyle(), row.style);
    }
    EXPECT_EQ(DateFormat::NormalizeSequence("ddd"), "dmy");
    EXPECT_EQ(DateFormat::NormalizeSequence("YDM"), "ydm");
    EXPECT_EQ(DateFormat::FillMask("##:##", "Hm"), "HH:mm");
    EXPECT_EQ(DateFormat::FillMask("##/##/####", "dMy"), "dd/MM/yyyy");
    EXPECT_EQ(DateFormat::FillMask("##-##", "d"), "dd-##");
    EXPECT_EQ(DateFormat::FillMask("", "dMy"), "");
    EXPECT_EQ(DateFormat::FillMask("@Ua#", "x"), "xxxx");
}

TEST_F(ClientDates, MonthFileIsReadOrWrittenWhenMissing) {
    // Missing: the English names, written as the language's file.
    DateFormat dates;
    EXPECT_EQ(dates.MonthFileLanguage(), "eng");
    EXPECT_EQ(ReadText(MonthFile("eng")),
              "!------------------------------->\n! Month Table\n!\n! 1) ID - 2\n! 2) Short - 3\n"
              "! 3) Month - up to 15\n!-+---+-------------------------\n"
              "01 Jan January\n02 Feb February\n03 Mar March\n04 Apr April\n05 May May\n"
              "06 Jun June\n07 Jul July\n08 Aug August\n09 Sep September\n10 Oct October\n"
              "11 Nov November\n12 Dec December\n");
    EXPECT_EQ(dates.LongMonthName(9), "September");

    // A language's own file: comments, lines of the wrong length or number, a short name with
    // blanks, a long name without line end, CR LF.
    fs::create_directories(fs::path(MonthFile("ger")).parent_path());
    WriteText(MonthFile("ger"), "! Monate\n"
                                " 01 comment\n"
                                "01 Jan Januar\r\n"
                                "02 Feb\n"                 // 7 characters with its end: skipped
                                "13 Xxx Thirteen\n"
                                "xx Xxx Letters\n"
                                "03 Mr  M\xC3\xA4rz\n"
                                "05 Mai Mai\n"
                                "09 Sep Septemberxxxxxxx\n" // 24 characters: skipped
                                "12 Dez Dezember");
    dates.LoadMonthNames("GER");
    EXPECT_EQ(dates.MonthFileLanguage(), "ger");
    EXPECT_EQ(dates.LongMonthName(1), "Januar");
    EXPECT_EQ(dates.ShortMonthName(3), "Mr");
    EXPECT_EQ(dates.LongMonthName(3), "M\xC3\xA4rz");
    EXPECT_EQ(dates.LongMonthName(12), "Dezember");
    EXPECT_EQ(dates.LongMonthName(2), "");
    EXPECT_EQ(dates.LongMonthName(9), "");
    dates.SaveDisplayStyles(3, 0);
    EXPECT_STREQ(dates.FormatDate("20241224"), "24-Dezember-2024");
    EXPECT_STREQ(dates.FormatDate("20240224"), "24--2024"); // a name the file lacks is empty

    // The language folder cannot be made (a file stands in its place): the names stay in
    // memory and nothing is written.
    WriteText(dir_.File("install") + "/vembacom/tab/fre", "not a folder");
    dates.LoadMonthNames("fre");
    EXPECT_EQ(dates.ShortMonthName(5), "May");
    EXPECT_EQ(ReadText(dir_.File("install") + "/vembacom/tab/fre"), "not a folder");
    // A code that would leave the tab folder names no file.
    dates.LoadMonthNames("../../x");
    EXPECT_EQ(dates.LongMonthName(1), "January");
    EXPECT_FALSE(fs::exists(dir_.File("install") + "/x"));
    EXPECT_FALSE(fs::exists(dir_.File("install") + "/vembacom/x"));
}

TEST_F(ClientDates, TodayAndNowReadTheClockSeam) {
    ZoneScope zone("UTC");
    DAT_SetClock([] { return static_cast<time_t>(1720991109); }); // 2024-07-14 21:05:09 UTC
    DateFormat dates;
    EXPECT_STREQ(dates.Today(), "20240714");
    EXPECT_EQ(dates.TodayNumber(), 20240714);
    EXPECT_STREQ(dates.NowTime(), "2105");
    EXPECT_EQ(dates.NowTimeNumber(), 2105);
    ZoneScope tokyo("Asia/Tokyo");
    EXPECT_STREQ(dates.Today(), "20240715");
    EXPECT_STREQ(dates.NowTime(), "0605");
}

TEST_F(ClientDates, SecondsBetweenCountsTheDaylightSavingChange) {
    ZoneScope zone("Europe/Berlin");
    // 2024-03-31 02:00 local time did not exist: 01:00 to 03:00 is one hour.
    EXPECT_EQ(DateFormat::SecondsBetween(20240331, 300, 20240331, 100), 3600);
    EXPECT_EQ(DateFormat::SecondsBetween(20240331, 100, 20240331, 300), -3600);
    // 2024-10-27: 00:00 to 04:00 is five hours.
    EXPECT_EQ(DateFormat::SecondsBetween(20241027, 400, 20241027, 0), 5 * 3600);
    EXPECT_EQ(DateFormat::SecondsBetween(20240102, 1230, 20240101, 1200), 86400 + 1800);
    ZoneScope utc("UTC");
    EXPECT_EQ(DateFormat::SecondsBetween(20240331, 300, 20240331, 100), 7200);
}

TEST_F(ClientDates, DateEntryChecksAndCalendarDays) {
    struct Row {
        const char *previous, *typed, *after;
        int accepted;
    } rows[] = {
        {nullptr, "xx", "xx", 1},
        {"20240101", "10240101", "19240101", 1}, // one century digit completes the other
        {"19240101", "29240101", "20240101", 1},
        {"20240101", "29240101", "19240101", 1}, // a typed 9 makes it 19
        {"19240101", "10240101", "20240101", 1},
        {"20240101", "30240101", "30240101", 0},
        {"20240101", "21240101", "21240101", 0},
        {"18240101", "18240101", "18240101", 1},
        {"20240101", "20241501", "20241501", 1}, // 15 while typing the month's first digit
        {"20241001", "20241501", "20241501", 0},
        {"20240101", "20242001", "20242001", 0},
        {"20240101", "20240135", "20240135", 1},
        {"20240131", "20240135", "20240135", 0},
        {"20240101", "20240140", "20240140", 0},
        {"20240101", "2024", "2024", 0},
    };
    for (const Row &row : rows) {
        char typed[16];
        std::strcpy(typed, row.typed);
        EXPECT_EQ(CheckDateEntry(row.previous, typed), row.accepted) << row.typed;
        EXPECT_STREQ(typed, row.after) << row.typed;
    }
    struct Day {
        int month, day, year, valid;
    } days[] = {{2, 29, 1900, 0}, {2, 29, 2000, 1}, {1, 31, 2023, 1}, {4, 31, 2023, 0},
                {2, 29, 2024, 1}, {2, 28, 2023, 1}, {13, 1, 2023, 0}, {0, 1, 2023, 0},
                {1, 0, 2023, 0},  {12, 31, 1, 1},   {6, 30, 2100, 1}, {2, 29, 2100, 0}};
    for (const Day &d : days)
        EXPECT_EQ(IsValidDay(d.month, d.day, d.year), d.valid) << d.month << "/" << d.day << "/" << d.year;

    char ordered[9];
    DateFormat::YmdToOrdered("20240315", "dmy", ordered);
    EXPECT_STREQ(ordered, "15032024");
    DateFormat::YmdToOrdered("20240315", "mdy", ordered);
    EXPECT_STREQ(ordered, "03152024");
    char ymd[9];
    DateFormat::OrderedToYmd("03152024", "mdy", ymd);
    EXPECT_STREQ(ymd, "20240315");
    DateFormat::OrderedToYmd("20240315", "ymd", ymd);
    EXPECT_STREQ(ymd, "20240315");
    DateFormat::OrderedToYmd("1503", "dmy", ymd); // a short text: the rest as zeros
    EXPECT_STREQ(ymd, "00000315");
    DateFormat::YmdToOrdered("20240315", "DxMY", ordered); // capitals count, others copy nothing
    EXPECT_STREQ(ordered, "15032024");
    DateFormat::OrderedToYmd("15032024", "DMY", ymd);
    EXPECT_STREQ(ymd, "20240315");

    // The typed-date check of the date edit is this check.
    char typed[9] = "10240101";
    EXPECT_EQ(CheckTypedDate("20240101", typed), 1);
    EXPECT_STREQ(typed, "19240101");

    struct Time {
        const char *text;
        bool valid;
    } times[] = {{"0000", true}, {"2359", true}, {"2400", false}, {"1260", false},
                 {"12", false},  {"1a30", false}};
    for (const Time &t : times) {
        bool valid = !t.valid;
        double v = DateFormat::HhmmToOleDate(t.text, &valid);
        EXPECT_EQ(valid, t.valid) << t.text;
        EXPECT_EQ(v, t.valid ? DateFormat::TimeToOleDate(t.text) : 0.0) << t.text;
    }
}

TEST_F(ClientDates, LeapYearsAndOleDatesAgreeWithPythonsDatetime) {
    if (!HaveTool("python3")) GTEST_SKIP() << "python3 not installed";
    std::string leaps = RunTool("python3 -c \"import calendar; "
                                "print(''.join('1' if calendar.isleap(y) else '0' for y in range(1, 4001)))\"",
                                "");
    ASSERT_EQ(leaps.size(), 4001u);
    for (int year = 1; year <= 4000; ++year)
        ASSERT_EQ(IsLeapYear(year), leaps[static_cast<size_t>(year - 1)] - '0') << year;

    const std::vector<std::string> dates = {"18991230", "18991229", "19000101", "19000301",
                                            "19700101", "19991231", "20000229", "20240315",
                                            "00010101", "99991231", "21000301", "18000101"};
    std::string script = "import datetime,sys\n"
                         "base=datetime.date(1899,12,30)\n"
                         "for d in sys.stdin.read().split():\n"
                         "  print((datetime.date(int(d[:4]),int(d[4:6]),int(d[6:]))-base).days)\n"
                         "for h in range(24):\n"
                         "  for m in (0,1,30,59):\n"
                         "    t=datetime.datetime(1999,1,1,h,m)-datetime.datetime(1899,12,30)\n"
                         "    print(repr(t.total_seconds()/86400))\n";
    TempDir dir;
    WriteText(dir.File("ole.py"), script);
    std::string input;
    for (const std::string &d : dates) input += d + "\n";
    std::istringstream answers(RunTool("python3 " + Quoted(dir.File("ole.py")), input));
    for (const std::string &d : dates) {
        double days = 0;
        answers >> days;
        EXPECT_EQ(DateFormat::ToOleDate(d.c_str()), days) << d;
    }
    for (int h = 0; h < 24; ++h) {
        for (int m : {0, 1, 30, 59}) {
            double value = 0;
            answers >> value;
            char time[8];
            std::snprintf(time, sizeof time, "%02d%02d", h, m);
            EXPECT_NEAR(DateFormat::TimeToOleDate(time), value, 1e-9) << time;
        }
    }
    EXPECT_EQ(DateFormat::ToOleDate("20230229"), 0);
    EXPECT_EQ(DateFormat::ToOleDate("00000000"), 0);
    EXPECT_EQ(DateFormat::ToOleDate(""), 0);
    EXPECT_EQ(DateFormat::TimeToOleDate("2400"), 0);
}

} // namespace
