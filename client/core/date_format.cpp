// Dates and times of the client (forms and month.dat in date_format.h).
#include "client/core/date_format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "client/core/replace_file.h"
#include "client/core/settings.h"
#include "server/foundation/dat.h"

namespace {

constexpr const char *kSection = "Date_Format";
// Both name tables are indexed by month - 1 and supply the names when no month file can be read.
const char *const kShortNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kLongNames[12] = {"January", "February", "March",     "April",
                                    "May",     "June",     "July",      "August",
                                    "September", "October", "November", "December"};
// Each line of the head starts with '!', which ReadMonthText skips, so the written file can be
// read back.
constexpr const char *kMonthFileHead = "!------------------------------->\n"
                                       "! Month Table\n"
                                       "!\n"
                                       "! 1) ID - 2\n"
                                       "! 2) Short - 3\n"
                                       "! 3) Month - up to 15\n"
                                       "!-+---+-------------------------\n";

// The text as n characters, '0' where it is shorter: a short text reads no further than its end.
std::string Padded(const char *text, size_t n) {
    // Padded("2024", 8) gives "20240000", and a null text gives all zeros. Callers can therefore
    // cut fixed columns with substr without checking the length again.
    std::string out(n, '0');
    for (size_t i = 0; text != nullptr && i < n && text[i] != '\0'; ++i) out[i] = text[i];
    return out;
}

// Two characters as a number; a character that is no digit counts as 0.
int TwoDigits(const char *p) {
    // "4x" gives 40 and "x4" gives 4, so callers that must refuse such text have to test the
    // digits themselves, as HhmmToOleDate does.
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : 0; };
    return digit(p[0]) * 10 + digit(p[1]);
}

// A setting that must be a whole number in 0..last; anything else gives 0.
int StyleSetting(const char *key, int last) {
    char text[11];
    ReadCommonSetting(kSection, key, "0", text, sizeof text, 1, false);
    char *end = nullptr;
    long value = std::strtol(text, &end, 10);
    // The number must fill the whole text: "12x" and an empty setting both give 0, as does a value
    // outside the range.
    if (end == text || *end != '\0' || value < 0 || value > last) return 0;
    return static_cast<int>(value);
}

// A one-character separator setting; "s" or "S" stands for a blank.
char SeparatorSetting(const char *key, const char *fallback) {
    char text[11];
    ReadCommonSetting(kSection, key, fallback, text, sizeof text, 1, true);
    // An empty setting takes the first character of the fallback, which goes through the same
    // translation: the fallback "s" of DateSeparator also ends as a blank.
    char c = text[0] != '\0' ? text[0] : fallback[0];
    return c == 's' || c == 'S' ? ' ' : c;
}

// The language becomes a directory name in the path of the month file, so only 1 to 8 letters or
// digits pass. Slashes and dots are refused.
bool SafeLanguage(const std::string &language) {
    if (language.empty() || language.size() > 8) return false;
    for (unsigned char c : language)
        if (!std::isalnum(c)) return false;
    return true;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long DaysFromCivil(int year, int month, int day) {
    // The year is counted from March, so January and February belong to the year before. The leap
    // day then falls at the very end of a year and needs no case of its own.
    year -= month <= 2;
    // Integer division truncates toward zero, so negative years are shifted by 399 first to round
    // down to their 400-year era.
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yoe = year - era * 400;
    const long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 days separate 1 March of year 0 from 1970-01-01. For
    // 1970-01-01 the era is 4 and doe is 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// Day 0 of OLE dates, -25569 when counted from 1970-01-01. Subtracting it turns a civil day number
// into an OLE one.
const long kOleEpoch = DaysFromCivil(1899, 12, 30);

std::tm LocalNow() {
    time_t now = DAT_Now();
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

} // namespace

// Constructing the object can write to disk: when the English month file cannot be read,
// LoadMonthNames creates it.
DateFormat::DateFormat() {
    LoadMonthNames("eng");
    ReadDisplayStyles();
    ReadSeparators();
}

// An empty result means that the language name was refused; the reader and the writer both take it
// as "no file". Reading looks the file up for the current program, while writing goes to the
// common install path.
std::string DateFormat::MonthFilePath(bool create) const {
    if (!SafeLanguage(language_)) return {};
    return create ? BuildInstallCommonPath({"tab", language_, "month.dat"})
                  : BuildPathFor(ProgramNumber(), 4, {"tab", language_, "month.dat"});
}

// The name is lowered, so "ENG" and "eng" use the same file. A null or refused language ends with
// the English names in memory and no file written.
void DateFormat::LoadMonthNames(const char *language) {
    language_ = language != nullptr ? language : "";
    for (char &c : language_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ReadMonthFile() == 0) WriteDefaultMonthFile();
}

int DateFormat::ReadMonthFile() {
    std::string path = MonthFilePath(false), text;
    if (path.empty() || !ReadWholeFile(path, text)) return 0;
    ReadMonthText(text);
    return 1;
}

void DateFormat::ReadMonthText(std::string_view text) {
    // All twelve months are cleared first, so a month the file leaves out stays blank instead of
    // keeping the name of the language loaded before.
    for (Month &m : months_) m = Month{};
    size_t at = 0;
    while (at < text.size()) {
        size_t newline = text.find('\n', at);
        bool ended = newline != std::string_view::npos;
        std::string_view line = text.substr(at, ended ? newline - at : std::string_view::npos);
        // A last line without a line end is still read; at then moves to the end of the text and
        // stops the loop.
        at = ended ? newline + 1 : text.size();
        if (ended && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t length = line.size() + (ended ? 1 : 0); // the line end counts
        if (line.empty() || line[0] == ' ' || line[0] == '!') continue;
        // The lower limit also protects the cuts below: a line of 8 with its line end has 7
        // characters, so substr(7) gives an empty name instead of throwing.
        if (length < 8 || length > 22) continue;
        if (!std::isdigit(static_cast<unsigned char>(line[0])) ||
            !std::isdigit(static_cast<unsigned char>(line[1])))
            continue;
        int month = (line[0] - '0') * 10 + (line[1] - '0');
        // Must come before months_ is indexed with month - 1. When a month appears twice, the
        // later line wins.
        if (month < 1 || month > 12) continue;
        // The columns are fixed: in "01 Jan January" the short name is characters 3 to 5 and the
        // long name starts at 7. Blanks that pad a shorter short name are trimmed.
        std::string shortName(line.substr(3, 3));
        while (!shortName.empty() && shortName.back() == ' ') shortName.pop_back();
        months_[month - 1].shortName = shortName;
        months_[month - 1].longName = std::string(line.substr(7));
    }
}

void DateFormat::WriteDefaultMonthFile() {
    std::string content = kMonthFileHead;
    for (int i = 0; i < 12; ++i) {
        // Memory is filled before the file is tried, so the names are usable whether or not the
        // write succeeds.
        months_[i] = {kShortNames[i], kLongNames[i]};
        char line[40];
        std::snprintf(line, sizeof line, "%02d %-3s %s\n", i + 1, kShortNames[i], kLongNames[i]);
        content += line;
    }
    std::string path = MonthFilePath(true);
    if (path.empty()) return; // the names stay in memory
    // The callback drops whatever the file held and puts the full default table in its place.
    ReplaceFileLocked(path, [&](std::string &old) {
        old = content;
        return true;
    });
}

void DateFormat::ReadDisplayStyles() {
    dateStyle_ = StyleSetting("DateDisplayStyle", 39);
    timeStyle_ = StyleSetting("TimeDisplayStyle", 7);
}

// The masks are derived from the separators and the sequence, so they are built last. With the
// defaults they are "##:##" and "## ## ####".
void DateFormat::ReadSeparators() {
    hourSeparator_ = SeparatorSetting("HourSeparator", ":");
    char sequence[11];
    ReadCommonSetting(kSection, "DateSequence", "dmy", sequence, sizeof sequence, 3, true);
    dateSequence_ = NormalizeSequence(sequence);
    dateSeparator_ = SeparatorSetting("DateSeparator", "s");
    timeMask_ = BuildTimeMask(hourSeparator_);
    dateMask_ = BuildDateMask(dateSequence_, dateSeparator_);
}

std::string DateFormat::BuildTimeMask(char separator) { return std::string("##") + separator + "##"; }

std::string DateFormat::BuildDateMask(const std::string &sequence, char separator) {
    std::string mask;
    for (size_t i = 0; i < sequence.size(); ++i) {
        // "dmy" with '/' gives "##/##/####", and "ymd" gives "####/##/##". The test i < 2 relies
        // on a sequence of three letters, which NormalizeSequence ensures.
        mask += sequence[i] == 'y' ? "####" : "##";
        if (i < 2) mask += separator;
    }
    return mask;
}

std::string DateFormat::NormalizeSequence(std::string_view text) {
    if (text.size() != 3) return "dmy";
    std::string out(text);
    for (char &c : out)
        if (c == 'D' || c == 'M' || c == 'Y') c = static_cast<char>(c - 'A' + 'a');
    // Three characters that include d, m and y leave no room for a repeat. "MDY" becomes "mdy",
    // while "ddy" lacks its m and falls back to "dmy".
    for (char wanted : {'d', 'm', 'y'})
        if (out.find(wanted) == std::string::npos) return "dmy";
    return out;
}

int DateFormat::SaveDisplayStyles(int dateStyle, int timeStyle) {
    // The members change at once, so the next FormatDate uses the new style without reading the
    // settings again. A date style outside 0..39 becomes 0.
    dateStyle_ = dateStyle >= 0 && dateStyle <= 39 ? dateStyle : 0;
    timeStyle_ = timeStyle >= 0 && timeStyle <= 39 ? timeStyle : 0;
    WriteCommonSetting(kSection, "DateDisplayStyle", std::to_string(dateStyle_).c_str());
    return WriteCommonSetting(kSection, "TimeDisplayStyle", std::to_string(timeStyle_).c_str());
}

// Copies the result into the object's one buffer, cut to fit. The returned pointer holds its text
// only until the next call that formats something, so a caller needing two results must copy the
// first.
const char *DateFormat::Output(const std::string &text) {
    size_t n = text.size() < sizeof output_ - 1 ? text.size() : sizeof output_ - 1;
    std::memcpy(output_, text.data(), n);
    output_[n] = '\0';
    return output_;
}

// Turns a style number into the order, separator and flags that FormatDate reads. The ranges 1-9,
// 11-19 and 21-29 differ in the separator; the last digit picks the layout. Style 13 shows
// 20240315 as 15/March/2024, style 23 as 15 March 2024.
void DateFormat::ApplyDateStyle(int style) {
    // The flags stay from the last call, so they are reset first; the cases below only switch them
    // on.
    monthAsName_ = longMonthName_ = fourDigitYear_ = false;
    currentDateSeparator_.clear();
    int v = style;
    if (v >= 1 && v <= 9) {
        currentDateSeparator_ = "-";
    } else if (v >= 11 && v <= 19) {
        v -= 10;
        currentDateSeparator_ = "/";
    } else if (v >= 21 && v <= 29) {
        v -= 20;
        currentDateSeparator_ = " ";
    } else if (v == kDottedStyle) {
        currentDateOrder_ = "dmy";
        currentDateSeparator_ = ".";
        fourDigitYear_ = true;
        return;
    } else if (v >= 31 && v <= 36) {
        // These six have no separator: the first three use a two-digit year, the others four
        // digits. Style 35 gives v = 5 and orders[1], so 20240315 becomes 03152024. The return
        // keeps v from being taken for a layout of the switch.
        v -= 30;
        static const char *const orders[] = {"dmy", "mdy", "ymd"};
        currentDateOrder_ = orders[(v - 1) % 3];
        fourDigitYear_ = v >= 4;
        return;
    }
    // Layouts 1-4 put the day first and 5-8 the month. Each group runs through a two-digit year, a
    // four-digit year, the long month name and the short one.
    switch (v) {
    case 1: currentDateOrder_ = "dmy"; break;
    case 2: currentDateOrder_ = "dmy", fourDigitYear_ = true; break;
    case 3: currentDateOrder_ = "dmy", fourDigitYear_ = monthAsName_ = longMonthName_ = true; break;
    case 4: currentDateOrder_ = "dmy", fourDigitYear_ = monthAsName_ = true; break;
    case 5: currentDateOrder_ = "mdy"; break;
    case 6: currentDateOrder_ = "mdy", fourDigitYear_ = true; break;
    case 7: currentDateOrder_ = "mdy", fourDigitYear_ = monthAsName_ = longMonthName_ = true; break;
    case 8: currentDateOrder_ = "mdy", fourDigitYear_ = monthAsName_ = true; break;
    default: // 0, 9 and every other value
        // Overrides the separator chosen above, so styles 9, 19 and 29 all look like style 0:
        // 15/03/24.
        currentDateSeparator_ = "/";
        currentDateOrder_ = "dmy";
        break;
    }
}

// Styles 4 to 7 repeat separators on the twelve-hour clock, and 0 and 7 have none. Style 1 shows
// 1405 as 14:05, style 4 as 02:05 PM.
void DateFormat::ApplyTimeStyle(int style) {
    static const char *const separators[] = {"", ":", "-", " ", ":", "-", " ", ""};
    bool known = style >= 0 && style <= 7;
    currentTimeSeparator_ = known ? separators[style] : "";
    twelveHour_ = known && style >= 4;
}

const char *DateFormat::FormatDate(const char *date) {
    if (date == nullptr || date[0] == '\0') return Output("");
    ApplyDateStyle(dateStyle_);
    // Short input is filled with zeros: "2024" is handled as month 00 and day 00.
    const std::string d = Padded(date, 8);
    std::string out;
    for (size_t i = 0; i < currentDateOrder_.size(); ++i) {
        switch (currentDateOrder_[i]) {
        case 'd': out += d.substr(6, 2); break;
        case 'm':
            if (d.compare(4, 2, "00") == 0) {
                out += "00";
            } else if (monthAsName_) {
                int month = TwoDigits(d.c_str() + 4);
                // A month without a name is shown as 00 when names are wanted, which also keeps
                // the lookup in range. The numeric styles print its two characters as they are.
                if (month < 1 || month > 12) out += "00";
                else out += longMonthName_ ? LongMonthName(month) : ShortMonthName(month);
            } else {
                out += d.substr(4, 2);
            }
            break;
        case 'y': out += fourDigitYear_ ? d.substr(0, 4) : d.substr(2, 2); break;
        }
        if (i < 2) out += currentDateSeparator_;
    }
    return Output(out);
}

const char *DateFormat::FormatDateNumber(long date) {
    char text[24];
    // The zeros bring the number to the eight columns FormatDate cuts. Zero becomes "00000000",
    // which is not empty, so it is shown as a date of zeros instead of an empty text.
    std::snprintf(text, sizeof text, "%08ld", date);
    return FormatDate(text);
}

const char *DateFormat::FormatTime(const char *time) {
    if (time == nullptr || time[0] == '\0') return Output("");
    ApplyTimeStyle(timeStyle_);
    const std::string t = Padded(time, 4);
    std::string out, suffix;
    if (!twelveHour_) {
        out = t.substr(0, 2);
    } else {
        // Only the hour is converted; the minutes are copied as typed. 0030 becomes hour 12 with
        // AM, and 1405 becomes 02 with PM.
        int hour = TwoDigits(t.c_str());
        int shown = hour;
        if (hour >= 13 && hour <= 23) shown = hour - 12, suffix = " PM";
        else if (hour == 12) suffix = " PM";
        else if (hour == 0 || hour == 24) shown = 12, suffix = " AM"; // midnight is 12 AM
        else if (hour <= 11) suffix = " AM";
        char digits[8];
        std::snprintf(digits, sizeof digits, "%02d", shown);
        out = hour > 24 ? t.substr(0, 2) : std::string(digits); // beyond 24: as typed, no suffix
    }
    out += currentTimeSeparator_ + t.substr(2, 2) + suffix;
    return Output(out);
}

const char *DateFormat::FormatTimeNumber(long time) {
    char text[24];
    // Restores the leading zeros a number loses: 905 becomes "0905", not hour 90.
    std::snprintf(text, sizeof text, "%04ld", time);
    return FormatTime(text);
}

// Gives the plain YYYYMMDD form, whatever the display style, in the same buffer that the
// formatting methods use.
const char *DateFormat::Today() {
    std::tm now = LocalNow();
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
    return Output(text);
}

long DateFormat::TodayNumber() { return std::strtol(Today(), nullptr, 10); }

const char *DateFormat::NowTime() {
    std::tm now = LocalNow();
    char text[24];
    std::snprintf(text, sizeof text, "%02d%02d", now.tm_hour, now.tm_min);
    return Output(text);
}

// 09:05 comes out as 905; FormatTimeNumber takes that form back.
long DateFormat::NowTimeNumber() { return std::strtol(NowTime(), nullptr, 10); }

// The first moment minus the second, so the result is positive when the first is later: 14:05
// against 14:00 of the same day gives 300. Both are local times, so a clock change between them
// counts in the elapsed seconds.
long DateFormat::SecondsBetween(long date1, long time1, long date2, long time2) {
    auto moment = [](long date, long time) {
        std::tm local{};
        local.tm_year = static_cast<int>(date / 10000) - 1900;
        local.tm_mon = static_cast<int>(date / 100 % 100) - 1;
        local.tm_mday = static_cast<int>(date % 100);
        local.tm_hour = static_cast<int>(time / 100);
        local.tm_min = static_cast<int>(time % 100);
        local.tm_isdst = -1; // the system decides
        return std::mktime(&local);
    };
    return static_cast<long>(std::trunc(std::difftime(moment(date1, time1), moment(date2, time2))));
}

// out needs room for 9 bytes, eight characters and the ending zero. "20240315" with "dmy" gives
// "15032024". Letters other than y, m and d are skipped, and a sequence with repeats is cut at
// eight characters.
void DateFormat::YmdToOrdered(const char *date, const char *sequence, char *out) {
    std::memset(out, 0, 9);
    const std::string d = Padded(date, 8);
    std::string ordered;
    for (const char *s = sequence; s != nullptr && *s != '\0' && ordered.size() < 8; ++s) {
        char c = char(std::tolower(static_cast<unsigned char>(*s)));
        if (c == 'y') ordered += d.substr(0, 4);
        else if (c == 'm') ordered += d.substr(4, 2);
        else if (c == 'd') ordered += d.substr(6, 2);
    }
    std::memcpy(out, ordered.data(), ordered.size() < 8 ? ordered.size() : 8);
}

// The reverse of YmdToOrdered, again with 9 bytes in out: "15032024" with "dmy" gives "20240315".
// Parts the sequence does not name stay zero.
void DateFormat::OrderedToYmd(const char *text, const char *sequence, char *out) {
    std::memset(out, 0, 9);
    const std::string t = Padded(text, 8);
    std::string ymd(8, '0');
    size_t at = 0;
    for (const char *s = sequence; s != nullptr && *s != '\0'; ++s) {
        char c = char(std::tolower(static_cast<unsigned char>(*s)));
        size_t width = c == 'y' ? 4 : 2;
        size_t place = c == 'y' ? 0 : (c == 'm' ? 4 : 6);
        // An unknown letter ends the reading here, because its width in the text is not known. A
        // field that would run past the eighth character ends it too.
        if ((c != 'y' && c != 'm' && c != 'd') || at + width > 8) break;
        ymd.replace(place, width, t, at, width);
        at += width;
    }
    std::memcpy(out, ymd.data(), 8);
}

double DateFormat::ToOleDate(const char *date) {
    // A null, short or impossible date gives 0, the same number as 30 December 1899. 20240315
    // gives 45366.
    if (date == nullptr || std::strlen(date) < 8) return 0;
    const std::string d = Padded(date, 8);
    int year = std::atoi(d.substr(0, 4).c_str()), month = TwoDigits(d.c_str() + 4),
        day = TwoDigits(d.c_str() + 6);
    if (IsValidDay(month, day, year) == 0) return 0;
    return static_cast<double>(DaysFromCivil(year, month, day) - kOleEpoch);
}

double DateFormat::TimeToOleDate(const char *time) {
    if (time == nullptr || std::strlen(time) < 4) return 0;
    int hour = TwoDigits(time), minute = TwoDigits(time + 2);
    if (hour > 23 || minute > 59) return 0;
    // The time is the fraction of a day on top of a fixed date, 1 January 1999, which is day
    // 36161. Noon gives 36161.5, so a valid time never equals the 0 that means failure.
    return static_cast<double>(DaysFromCivil(1999, 1, 1) - kOleEpoch) + (hour * 60 + minute) / 1440.0;
}

double DateFormat::HhmmToOleDate(const char *time, bool *valid) {
    // The length is tested before any character is read. The digit tests are needed because
    // TwoDigits takes other characters as 0 and would read "1x30" as 10:30.
    bool ok = time != nullptr && std::strlen(time) >= 4 && TwoDigits(time) <= 23 &&
              TwoDigits(time + 2) <= 59 && std::isdigit(static_cast<unsigned char>(time[0])) &&
              std::isdigit(static_cast<unsigned char>(time[1])) &&
              std::isdigit(static_cast<unsigned char>(time[2])) &&
              std::isdigit(static_cast<unsigned char>(time[3]));
    if (valid) *valid = ok;
    return ok ? TimeToOleDate(time) : 0;
}

int DateFormat::IsMaskPlaceholder(char c) {
    return c == '#' || c == '@' || c == 'A' || c == 'U' || c == 'a' ? 1 : 0;
}

std::string DateFormat::FillMask(const char *mask, const char *letters) {
    if (mask == nullptr) return {};
    std::string out = mask;
    // With null or empty letters the loop stops at once and the mask comes back unchanged.
    size_t length = letters == nullptr ? 0 : std::strlen(letters);
    size_t position = 0;
    for (char &c : out) {
        if (position >= length) break;
        if (IsMaskPlaceholder(c)) c = letters[position];
        else ++position;
    }
    return out;
}

// Judges a date while it is being typed over the previous one, and may correct the century in date
// itself. It does not check the length of the month; IsValidDay does that. With no previous date
// anything is accepted.
int CheckDateEntry(const char *previous, char *date) {
    if (previous == nullptr) return 1;
    if (date == nullptr || std::strlen(date) < 8) return 0;
    const std::string prev = Padded(previous, 8);
    // The length test above matters here: strchr also finds the ending zero, so an empty text
    // would otherwise pass.
    if (std::strchr("012", date[0]) == nullptr || std::strchr("089", date[1]) == nullptr) return 0;
    // Keeps the century at 19 or 20 when one of its digits changes. Typing 1 over the 2 of 2024
    // gives 1924, and so does typing 9 over its 0.
    if (date[0] != prev[0]) {
        if (date[0] == '1') date[1] = '9';
        if (date[0] == '2') date[1] = '0';
    }
    if (date[1] != prev[1]) {
        if (date[1] == '9') date[0] = '1';
        if (date[1] == '0') date[0] = '2';
    }
    int month = TwoDigits(date + 4);
    // Months 13 to 19 pass only when the tens digit has just changed: 1 typed over 03 gives 13
    // until the next digit follows. With the tens unchanged, 12 to 13 is refused.
    if (month >= 20 || (month >= 13 && date[4] == prev[4])) return 0;
    int day = TwoDigits(date + 6);
    // The same allowance for days: 3 typed over 15 gives 35 for the moment, but 31 to 32 is
    // refused.
    if (day >= 40 || (day >= 32 && date[6] == prev[6])) return 0;
    return 1;
}

int IsLeapYear(int year) { return DAT_LeapYear(year); }

int IsValidDay(int month, int day, int year) {
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes the table. The year is used only for February, so 29
    // February passes in 2024 and fails in 2023.
    if (day < 1 || month < 1 || month > 12) return 0;
    int length = lengths[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    return day <= length ? 1 : 0;
}
