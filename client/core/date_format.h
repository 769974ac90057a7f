// Dates and times of the client: the display styles the user chose, today and now, the
// conversions of the date and time controls, and the month names of the current language.
//
// Internal forms: a date is the 8-digit text YYYYMMDD (or the number); "00000000", 0 or an
// empty text mean no date. A time is the 4-digit text HHMM (or the number).
//
// Settings: section "Date_Format" of the common ini. Month names: one file per language,
// <installation root>/vembacom/tab/<language in lower case>/month.dat, a text of lines:
//   a line whose first character is a blank, "!" or the line end is a comment; a line shorter
//   than 8 or longer than 22 characters (its line end counted) is skipped;
//   columns 1-2  month number 01 to 12 (another number: the line is skipped)
//   columns 4-6  short name, trailing blanks cut
//   column 8 to the end of the line  long name
// When the file cannot be read, the English names are used and written as that language's
// file (replaced whole under a lock); when that fails they stay in memory only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class DateFormat {
public:
    /// Reads month.dat of "eng" (writing the default file when needed), the display styles and
    /// the separators.
    DateFormat();
    virtual ~DateFormat() = default;

    // ---- Settings and month names ----

    /// Stores the language (lower case) and reads its month.dat, or writes the default file.
    /// A code that is not 1 to 8 letters and digits names no file: the English names are kept
    /// in memory.
    void LoadMonthNames(const char *language);
    /// The language switch of the frame: LoadMonthNames.
    void SetLanguage(const char *language) { LoadMonthNames(language); }
    /// 1 when the month file of the current language was read, 0 when it cannot be opened.
    int ReadMonthFile();
    /// Puts the English names into the table and writes them as the language's month.dat.
    void WriteDefaultMonthFile();
    /// Clears the month table and reads the lines of a month.dat text into it.
    void ReadMonthText(std::string_view text);
    void ReadDisplayStyles();
    void ReadSeparators();
    /// "##", the hour separator, "##".
    static std::string BuildTimeMask(char separator);
    /// Per letter of the sequence "##" for d or m and "####" for y, the separator after the
    /// first and the second part.
    static std::string BuildDateMask(const std::string &sequence, char separator);
    /// A text of other than 3 characters becomes "dmy"; capitals D, M, Y are lowered; without
    /// each of d, m, y it becomes "dmy".
    static std::string NormalizeSequence(std::string_view text);
    /// Stores and writes both styles (each outside 0 to 39 as 0); the result of the second write.
    int SaveDisplayStyles(int dateStyle, int timeStyle);

    // ---- Formatting: each returns the output text, which the next call overwrites ----

    const char *FormatDate(const char *date);
    const char *FormatDateNumber(long date);
    const char *FormatTime(const char *time);
    const char *FormatTimeNumber(long time);
    /// Style 37: day, month and four-digit year with points between (DD.MM.YYYY).
    static constexpr int kDottedStyle = 37;
    void ApplyDateStyle(int style);
    void ApplyTimeStyle(int style);

    // ---- Today and now (local time of the foundation's clock) ----

    const char *Today();
    long TodayNumber();
    const char *NowTime();
    long NowTimeNumber();
    /// Whole seconds from the second moment to the first, both local times with daylight
    /// saving as the system decides; negative when the first is earlier.
    static long SecondsBetween(long date1, long time1, long date2, long time2);

    // ---- Conversions of the date and time controls ----

    /// The parts of the date in the sequence's order (y four digits, m and d two; capitals
    /// alike, other letters nothing) into out (9).
    static void YmdToOrdered(const char *date, const char *sequence, char *out);
    /// The inverse: text holds the parts in the sequence's order; out (9) gets YYYYMMDD.
    static void OrderedToYmd(const char *text, const char *sequence, char *out);
    /// Days since 1899-12-30 of that day at 00:00; 0 for a text that is no valid date.
    static double ToOleDate(const char *date);
    /// 1 January 1999 at that hour and minute; 0 for a text that is no valid time.
    static double TimeToOleDate(const char *time);
    /// TimeToOleDate with its status: valid false (and 0) for hours above 23, minutes above 59
    /// or fewer than four characters.
    static double HhmmToOleDate(const char *time, bool *valid);
    /// The mask with each placeholder replaced by the letter at the current position; each
    /// other character stays and moves to the next letter ("##:##" with "Hm" gives "HH:mm").
    static std::string FillMask(const char *mask, const char *letters);
    static int IsMaskPlaceholder(char c);

    // ---- What the settings gave ----

    const std::string &TimeMask() const { return timeMask_; }
    const std::string &DateMask() const { return dateMask_; }
    const std::string &DateSequence() const { return dateSequence_; }
    char DateSeparator() const { return dateSeparator_; }
    char HourSeparator() const { return hourSeparator_; }
    int DateDisplayStyle() const { return dateStyle_; }
    int TimeDisplayStyle() const { return timeStyle_; }
    const std::string &ShortMonthName(int month) const { return months_[Index(month)].shortName; }
    const std::string &LongMonthName(int month) const { return months_[Index(month)].longName; }
    const std::string &MonthFileLanguage() const { return language_; }

private:
    struct Month {
        std::string shortName; // 3 characters
        std::string longName;
    };
    static int Index(int month) { return month >= 1 && month <= 12 ? month - 1 : 0; }
    std::string MonthFilePath(bool create) const;
    const char *Output(const std::string &text);

    std::string timeMask_, dateMask_;
    std::string dateSequence_ = "dmy";
    char dateSeparator_ = ' ', hourSeparator_ = ':';
    int dateStyle_ = 0, timeStyle_ = 0;
    char output_[32] = {};
    // Set by ApplyDateStyle and ApplyTimeStyle.
    std::string currentDateSeparator_, currentDateOrder_ = "dmy", currentTimeSeparator_;
    bool monthAsName_ = false, longMonthName_ = false, fourDigitYear_ = false;
    bool twelveHour_ = false;
    Month months_[12];
    std::string language_;
};

/// After a keystroke in a date edit control (both texts in internal order): 1 accepted, 0
/// refused; one typed century digit completes the other (19 or 20) in date.
int CheckDateEntry(const char *previous, char *date);
/// The date edit's name for CheckDateEntry.
inline int CheckTypedDate(const char *previous, char *date) { return CheckDateEntry(previous, date); }
/// Divisible by 4 and not by 100, or by 400.
int IsLeapYear(int year);
/// 1 when the day exists in that month of that year.
int IsValidDay(int month, int day, int year);
