// Dates: the numbered forms, calendar arithmetic and templates (see dat.h).
#include "server/foundation/dat.h"

#include <cstdio>
#include <cstring>

#include "server/foundation/par.h"
#include "server/foundation/str.h"

namespace {

DatClock g_clock = nullptr;

// Month lengths; February follows the year of the last leap test.
int g_monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Result buffer of DAT_Sysdate and DAT_Format.
constexpr size_t kResultSize = 100;
char g_result[kResultSize];

const char *const kDefaultTemplate = "DD.MM.YYYY HH:MI:SS";

// Input patterns by form: 'n' a digit, every other character literally.
const char *const kPattern[11] = {
    "",         "nn.nn.nn", "nn.nn.nnnn", "nn/nn/nn", "nn/nn/nnnn", "nnnnnn",
    "nnnnnnnn", "nnnnn",    "nnnnnnn",    "nn/nn/nn", "nn/nn/nnnn",
};

constexpr int kMaxYear = 9999;
constexpr long kDaysPer400Years = 146097;

// A date with a four-digit year; month and day 0 (with year 0) is the empty date.
struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
};

// Leap test that also sets February in the month table.
int leapTest(int year) {
    int leap = DAT_LeapYear(year);
    g_monthDays[1] = leap ? 29 : 28;
    return leap;
}

int yearLength(int year) {
    return DAT_LeapYear(year) ? 366 : 365;
}

int monthLength(int year, int month) // month 1..12
{
    leapTest(year);
    return g_monthDays[month - 1];
}

// Day of the year of a valid date (0 for the empty date).
int dayOfYear(const Date &d) {
    if (d.month == 0) return d.day;
    leapTest(d.year);
    int doy = d.day;
    for (int m = 1; m < d.month; ++m)
        doy += g_monthDays[m - 1];
    return doy;
}

// Month and day from a day of the year; 0 gives month 0, beyond the year month 13.
void fromDayOfYear(int year, int doy, Date *d) {
    d->year = year;
    if (doy == 0) {
        d->month = 0;
        d->day = 0;
        return;
    }
    leapTest(year);
    int m = 1;
    while (m <= 12 && doy > g_monthDays[m - 1]) {
        doy -= g_monthDays[m - 1];
        ++m;
    }
    d->month = m;
    d->day = doy;
}

// Days from 1 January of year 0 to the start of year (year >= 0), Gregorian throughout.
long daysBeforeYear(long year) {
    return 365 * year + (year + 3) / 4 - (year + 99) / 100 + (year + 399) / 400;
}

long dayNumber(const Date &d) {
    return daysBeforeYear(d.year) + dayOfYear(d);
}

bool fitsPattern(const char *text, const char *pattern) {
    size_t n = strlen(pattern);
    if (strlen(text) != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (pattern[i] == 'n' ? (text[i] < '0' || text[i] > '9') : text[i] != pattern[i])
            return false;
    }
    return true;
}

void today(Date *d) {
    time_t now = DAT_Now();
    struct tm tm {};
    localtime_r(&now, &tm);
    d->year = tm.tm_year + 1900;
    d->month = tm.tm_mon + 1;
    d->day = tm.tm_mday;
}

// Reads a date of any input form and validates it.
int parse(int form, const char *text, Date *d) {
    *d = Date{};
    if (form == 0) {
        today(d);
        return DAT_OK;
    }
    if (form < 0 || form > 10 || text == nullptr || !fitsPattern(text, kPattern[form]))
        return DAT_FORM;

    bool twoDigitYear = form % 2 == 1;
    int year = 0;
    int month = 0;
    int day = 0;
    int doy = -1;
    switch (form) {
    case 1:
    case 2:
    case 9:
    case 10:
        day = STR_Digits(text, 2);
        month = STR_Digits(text + 3, 2);
        year = STR_Digits(text + 6, twoDigitYear ? 2 : 4);
        break;
    case 3:
    case 4:
        month = STR_Digits(text, 2);
        day = STR_Digits(text + 3, 2);
        year = STR_Digits(text + 6, twoDigitYear ? 2 : 4);
        break;
    case 5:
    case 6: {
        int yl = twoDigitYear ? 2 : 4;
        year = STR_Digits(text, yl);
        month = STR_Digits(text + yl, 2);
        day = STR_Digits(text + yl + 2, 2);
        break;
    }
    default: { // 7, 8
        int yl = twoDigitYear ? 2 : 4;
        year = STR_Digits(text, yl);
        doy = STR_Digits(text + yl, 3);
        break;
    }
    }

    int yy = twoDigitYear ? year : year % 100;
    if (twoDigitYear) year += 2000;
    if (doy >= 0) {
        Date tmp;
        fromDayOfYear(year, doy, &tmp);
        month = tmp.month;
        day = tmp.day;
    }
    if (yy == 0 && month == 0 && day == 0) {
        *d = Date{}; // the empty date, zeros in every form
        return DAT_OK;
    }
    leapTest(year);
    if (month < 1 || month > 12 || day < 1 || day > g_monthDays[month - 1]) return DAT_RANGE;
    d->year = year;
    d->month = month;
    d->day = day;
    return DAT_OK;
}

// Writes a date in an output form; output holds DAT_MAXTEXT bytes.
int write(int form, const Date &d, char *output) {
    if (form < 1 || form > 10) return DAT_FORM;
    if (d.year < 0 || d.year > kMaxYear) return DAT_RANGE;
    int y4 = d.year;
    int y2 = d.year % 100;
    switch (form) {
    case 1:
        snprintf(output, DAT_MAXTEXT, "%02d.%02d.%02d", d.day, d.month, y2);
        break;
    case 2:
        snprintf(output, DAT_MAXTEXT, "%02d.%02d.%04d", d.day, d.month, y4);
        break;
    case 3:
        snprintf(output, DAT_MAXTEXT, "%02d/%02d/%02d", d.month, d.day, y2);
        break;
    case 4:
        snprintf(output, DAT_MAXTEXT, "%02d/%02d/%04d", d.month, d.day, y4);
        break;
    case 5:
        snprintf(output, DAT_MAXTEXT, "%02d%02d%02d", y2, d.month, d.day);
        break;
    case 6:
        snprintf(output, DAT_MAXTEXT, "%04d%02d%02d", y4, d.month, d.day);
        break;
    case 7:
        snprintf(output, DAT_MAXTEXT, "%02d%03d", y2, dayOfYear(d));
        break;
    case 8:
        snprintf(output, DAT_MAXTEXT, "%04d%03d", y4, dayOfYear(d));
        break;
    case 9:
        snprintf(output, DAT_MAXTEXT, "%02d/%02d/%02d", d.day, d.month, y2);
        break;
    default:
        snprintf(output, DAT_MAXTEXT, "%02d/%02d/%04d", d.day, d.month, y4);
        break;
    }
    return DAT_OK;
}

// Adds days to a date through its day of the year; -1 when the year leaves 0..9999.
int addDays(Date *d, long days) {
    long year = d->year;
    long doy = dayOfYear(*d) + days;
    // Whole 400-year cycles have a fixed length; step over them first.
    if (doy > kDaysPer400Years || doy < -kDaysPer400Years) {
        long cycles = doy / kDaysPer400Years;
        doy -= cycles * kDaysPer400Years;
        year += 400 * cycles;
    }
    while (doy < 1 && year >= 0) {
        --year;
        doy += yearLength(static_cast<int>(year));
    }
    while (year <= kMaxYear && doy > yearLength(static_cast<int>(year))) {
        doy -= yearLength(static_cast<int>(year));
        ++year;
    }
    if (year < 0 || year > kMaxYear) return DAT_RANGE;
    fromDayOfYear(static_cast<int>(year), static_cast<int>(doy), d);
    return DAT_OK;
}

bool startsWith(const char *text, const char *prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// Formats by a template into the result buffer. Without clock fields the time tokens give "00"
// and the day-of-year tokens are not recognised.
void format(const char *tmpl, const Date &d, int yday, int hour, int minute, int second,
            bool withClock) {
    size_t n = 0;
    auto put = [&](const char *text) {
        for (; *text && n + 1 < kResultSize; ++text)
            g_result[n++] = *text;
    };
    char num[16];
    for (const char *p = tmpl; *p && n + 1 < kResultSize;) {
        if (startsWith(p, "YYYY") || startsWith(p, "JJJJ")) {
            snprintf(num, sizeof num, "%04d", d.year);
            p += 4;
        } else if (startsWith(p, "YY") || startsWith(p, "JJ")) {
            snprintf(num, sizeof num, "%02d", d.year % 100);
            p += 2;
        } else if (startsWith(p, "MM")) {
            snprintf(num, sizeof num, "%02d", d.month);
            p += 2;
        } else if (withClock && (startsWith(p, "DDD") || startsWith(p, "TTT"))) {
            snprintf(num, sizeof num, "%03d", yday);
            p += 3;
        } else if (startsWith(p, "DD") || startsWith(p, "TT")) {
            snprintf(num, sizeof num, "%02d", d.day);
            p += 2;
        } else if (startsWith(p, "HH")) {
            snprintf(num, sizeof num, "%02d", hour);
            p += 2;
        } else if (startsWith(p, "MI")) {
            snprintf(num, sizeof num, "%02d", minute);
            p += 2;
        } else if (startsWith(p, "SS")) {
            snprintf(num, sizeof num, "%02d", second);
            p += 2;
        } else {
            num[0] = *p++;
            num[1] = '\0';
        }
        put(num);
    }
    g_result[n] = '\0';
}

} // namespace

// ---- Clock seam ----

void DAT_SetClock(DatClock clock) {
    g_clock = clock;
}

time_t DAT_Now() {
    return g_clock ? g_clock() : time(nullptr);
}

// ---- Conversions and checks ----

int DAT_LeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0;
}

int DAT_Convert(int in, int out, const char *text, char *output) {
    output[0] = '\0';
    if (out < 1 || out > 10) return DAT_FORM;
    Date d;
    int rc = parse(in, text, &d);
    if (rc != DAT_OK) return rc;
    return write(out, d, output);
}

int DAT_Check(int form, const char *text) {
    char scratch[DAT_MAXTEXT];
    return DAT_Convert(form, 6, text, scratch);
}

// ---- Arithmetic ----

int DAT_AddDays(int in, int out, const char *text, char *output, int days) {
    // The date is read before the output is emptied: output may be the date itself.
    Date d;
    int rc = parse(in, text, &d);
    output[0] = '\0';
    if (rc == DAT_OK) rc = addDays(&d, days);
    if (rc == DAT_OK) rc = write(out, d, output);
    return rc;
}

int DAT_AddMonth(int in, int out, const char *text, char *output, int months) {
    Date d;
    int rc = parse(in, text, &d);
    output[0] = '\0';
    if (rc != DAT_OK) return rc;
    // More months than four-digit years hold cannot give a date.
    if (months > 12 * (kMaxYear + 1)) return DAT_RANGE;
    // Each month passed counts with its own length; February by the year it falls in.
    long days = 0;
    int first = (d.month < 1 ? 1 : d.month) - 1;
    for (int k = 0; k < months; ++k) {
        int index = first + k;
        days += monthLength(d.year + index / 12, index % 12 + 1);
    }
    rc = addDays(&d, days);
    if (rc == DAT_OK) rc = write(out, d, output);
    return rc;
}

int DAT_Diff(int formA, int formB, const char *a, const char *b, long *days) {
    *days = 0;
    Date da;
    Date db;
    int rc = parse(formA, a, &da);
    if (rc == DAT_OK) rc = parse(formB, b, &db);
    if (rc != DAT_OK) return rc;
    *days = dayNumber(db) - dayNumber(da);
    return DAT_OK;
}

int DAT_Weekday(int form, const char *text) {
    Date d;
    int rc = parse(form, text, &d);
    if (rc != DAT_OK) return rc;
    // 1 January 2000 was a Saturday (6).
    long delta = dayNumber(d) - (daysBeforeYear(2000) + 1);
    long w = (delta % 7 + 7 + 6) % 7;
    return static_cast<int>(w);
}

int DAT_GetWeek(int form, const char *text) {
    Date d;
    int rc = parse(form, text, &d);
    if (rc != DAT_OK) return rc;
    return dayOfYear(d) / 7 + 1;
}

int DAT_GetSeason(int form, const char *text) {
    int month = 0;
    if (form == 6) {
        if (text == nullptr || strlen(text) < 6 || text[4] < '0' || text[4] > '9' ||
            text[5] < '0' || text[5] > '9')
            return DAT_FORM;
        month = STR_Digits(text + 4, 2);
    } else {
        Date d;
        int rc = parse(form, text, &d);
        if (rc != DAT_OK) return rc;
        month = d.month;
    }
    if (month == 12 || month == 1 || month == 2) return 24;
    if (month >= 3 && month <= 5) return 21;
    if (month >= 6 && month <= 8) return 22;
    if (month >= 9 && month <= 11) return 23;
    return DAT_RANGE;
}

int DAT_Age(int form, const char *birth, char *age) {
    if (age == nullptr) return DAT_OK;
    age[0] = '\0';
    Date b;
    int rc = parse(form, birth, &b);
    if (rc != DAT_OK) return rc;
    Date t;
    today(&t);
    // Whole years: the birthday of this year counts once its month and day are reached.
    int years = t.year - b.year;
    if (t.month < b.month || (t.month == b.month && t.day < b.day)) --years;
    if (years >= 0) snprintf(age, 12, "%d", years);
    return DAT_OK;
}

// ---- Formatting and recognition ----

const char *DAT_Sysdate(const char *tmpl) {
    time_t now = DAT_Now();
    struct tm tm {};
    localtime_r(&now, &tm);
    Date d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    format(tmpl ? tmpl : kDefaultTemplate, d, tm.tm_yday + 1, tm.tm_hour, tm.tm_min, tm.tm_sec,
           true);
    return g_result;
}

std::string DAT_Today() { return DAT_Sysdate("YYYYMMDD"); }

namespace {

// The configured date template: [Templates] of the main configuration, key Date or Date plus
// the first three characters of a language code.
const char *configuredTemplate(const char *language) {
    if (language != nullptr && *language != '\0') {
        char key[8];
        snprintf(key, sizeof key, "Date%.3s", language);
        const char *tmpl = PAR_GetString(PAR_MAINSET, "Templates", key);
        if (*tmpl != '\0') return tmpl;
    }
    return PAR_GetString(PAR_MAINSET, "Templates", "Date");
}

} // namespace

const char *DAT_Format(const char *date, const char *tmpl) {
    g_result[0] = '\0';
    if (date == nullptr || strnlen(date, 8) < 8) return g_result;
    char first8[9];
    memcpy(first8, date, 8);
    first8[8] = '\0';
    Date d;
    if (parse(6, first8, &d) != DAT_OK) return g_result;
    if (tmpl == nullptr)
        tmpl = kDefaultTemplate;
    else if (*tmpl == '\0')
        tmpl = configuredTemplate(nullptr);
    format(tmpl, d, 0, 0, 0, 0, false);
    return g_result;
}

int DAT_Recognize(char *text, const char *language) {
    const char *tmpl = configuredTemplate(language);
    bool dayFirst = strlen(tmpl) > 6 && (startsWith(tmpl, "DD") || startsWith(tmpl, "TT"));

    char copy[kResultSize];
    if (text == nullptr) {
        if (*tmpl == '\0') return 0;
        snprintf(copy, sizeof copy, "%s", tmpl);
        text = copy;
    }
    size_t n = STR_ElimBlanc(text, "LTD");
    bool points = n >= 6 && text[2] == '.' && text[5] == '.';
    bool slashes = n >= 6 && text[2] == '/' && text[5] == '/';
    switch (n) {
    case 5:
        return 7;
    case 6:
        return 5;
    case 7:
        return 8;
    case 8:
        if (strchr(text, '.') == nullptr && strchr(text, '/') == nullptr) return 6;
        if (points) return 1;
        if (slashes) return dayFirst ? 9 : 3;
        return 0;
    case 10:
        if (points) return 2;
        if (slashes) return dayFirst ? 10 : 4;
        return 0;
    default:
        return 0;
    }
}
