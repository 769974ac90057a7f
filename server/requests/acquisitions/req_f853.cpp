// Issue prediction from 853 patterns (see req_f853.h for the subfields).
#include "server/requests/acquisitions/req_f853.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/records/editing.h"
#include "server/records/field_references.h"
#include "server/records/format_lookup.h"
#include "server/services/utl.h"

namespace {

// Works out the next issue from a pattern and a current issue held in one working record, and
// turns that issue into text. The date is stepped by the frequency until the regularity rule
// accepts it and is then stored; numbers and chronology move on afterwards, because the chronology
// is derived from the stored date. Rollover positions live in the caller's level table, not in the
// record, so one table has to be filled before a run and passed along through all of it.
constexpr int DATE_FORM = 6; // YYYYMMDD
// Ends the search when a regularity rule rejects every date; with a daily frequency it spans one
// leap year.
constexpr int STEP_LIMIT = 366;
constexpr size_t CAPTION_MAX = 50;

// A failed read and an absent subfield both come back as an empty string, so callers test for
// empty only. Trailing blanks are kept.
std::string get(Record *rec, const std::string &ref, int max) {
    std::string buf(static_cast<size_t>(max) + 1, '\0');
    if (RCS_Get(rec, ref.c_str(), buf.data(), max) != 0) return {};
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

// Text that does not start with a number counts as 0, and reading stops at the first non-digit:
// "12-13" gives 12.
long numberOf(const std::string &text) {
    return std::strtol(text.substr(0, 10).c_str(), nullptr, 10);
}

// Century years are leap only when divisible by 400: 2000 is, 1900 is not.
bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, since it indexes the table directly.
int monthDays(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// "YYYYMMDD" into its parts; false for a text that is no valid date.
bool splitDate(const char *text, int *y, int *m, int *d) {
    // Longer text is accepted, but only its first eight characters are read.
    if (text == nullptr || std::strlen(text) < 8) return false;
    for (int i = 0; i < 8; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    *y = (text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
    *m = (text[4] - '0') * 10 + (text[5] - '0');
    *d = (text[6] - '0') * 10 + (text[7] - '0');
    // The month range is tested before monthDays is called, which keeps its table index in bounds.
    return *y >= 1 && *m >= 1 && *m <= 12 && *d >= 1 && *d <= monthDays(*y, *m);
}

// The frequency step: months, days, or semimonthly; none for letters without a fixed step.
struct Step {
    // The kind decides how amount is read: as months, as days, or not at all for the other two.
    enum Kind { None, Months, Days, Semimonthly } kind;
    int amount;
};

// Months and days are kept apart because months differ in length: 'm' keeps the day of the month,
// while 'e' moves exactly 14 days.
Step stepOf(char letter) {
    switch (letter) {
    case 'a':
        return {Step::Months, 12};
    case 'b':
        return {Step::Months, 2};
    case 'd':
        return {Step::Days, 1};
    case 'e':
        return {Step::Days, 14};
    case 'f':
        return {Step::Months, 6};
    case 'g':
        return {Step::Months, 24};
    case 'h':
        return {Step::Months, 36};
    case 'm':
        return {Step::Months, 1};
    case 'q':
        return {Step::Months, 3};
    case 's':
        return {Step::Semimonthly, 0};
    case 't':
        return {Step::Months, 4};
    case 'w':
        return {Step::Days, 7};
    default:
        return {Step::None, 0};
    }
}

// One step of date (in place); false when the date cannot be read.
bool applyStep(const Step &step, char *date) {
    int y, m, d;
    if (!splitDate(date, &y, &m, &d)) return false;
    switch (step.kind) {
    case Step::Months:
        return F853_AddMonths(date, date, step.amount) == 0;
    case Step::Days: {
        char next[DAT_MAXTEXT];
        if (DAT_AddDays(DATE_FORM, DATE_FORM, date, next, step.amount) != 0) return false;
        // Nine bytes are the eight digits and the terminator. The separate buffer leaves date
        // intact when the day arithmetic fails.
        std::memcpy(date, next, 9);
        return true;
    }
    // Issues fall on the 1st and the 15th. From the 1st the step goes to the 15th of the same
    // month, from any other day to the 1st of the next: 20241215 becomes 20250101.
    case Step::Semimonthly:
        if (d != 1) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        } else {
            d = 15;
        }
        std::snprintf(date, 9, "%04d%02d%02d", y, m, d);
        return true;
    case Step::None:
        break;
    }
    return false;
}

// Replaces the first occurrence of pattern in text by value, keeping text within limit.
void replaceFirst(std::string &text, const std::string &pattern, const std::string &value,
                  size_t limit) {
    size_t at = text.find(pattern);
    if (at == std::string::npos) return;
    // The room is what the limit leaves once the pattern is taken out. With limit 50, a text of 48
    // characters and the pattern "^", 3 characters of the value fit, so "1234" goes in as "123".
    size_t room = limit + pattern.size() > text.size() ? limit + pattern.size() - text.size() : 0;
    text.replace(at, pattern.size(), value.substr(0, room));
    if (text.size() > limit) text.resize(limit);
}

// The document's language for the month and season names: the display form DOCLANG of the
// title file applied to the working record; empty without pool, form or value.
std::string documentLanguage(Record *rec) {
    if (COMM.current_pool == nullptr) return {};
    // UTL_SetFile changes the shared current file, so it is saved here and put back on every path
    // below.
    ApplDictFile *saved = COMM.current_file;
    std::string code;
    if (UTL_SetFile("BIBLS") == 0) {
        ApplDictFormat *form = FRM_GetDisplayForm("DOCLANG");
        if (form != nullptr) {
            DataBuffer out{};
            MEM_DataInit(&out, 256);
            EDT_Record(&out, form->tags, rec);
            code.assign(out.data != nullptr ? out.data : "", out.length);
            MEM_DataFree(&out);
        }
    }
    COMM.current_file = saved;
    while (!code.empty() && std::isspace(static_cast<unsigned char>(code.back())))
        code.pop_back();
    size_t start = code.find_first_not_of(" \t\r\n");
    return start == std::string::npos ? std::string() : code.substr(start);
}

// Switches the GUI-text language for the life of the object when the document has another.
struct LanguageSwitch {
    char saved[8] = {};
    bool switched = false;
    // An empty code or the language already in use, compared without regard to case, leaves
    // switched false, and the destructor then does nothing.
    explicit LanguageSwitch(const std::string &code) {
        if (code.empty()) return;
        GTX_GetLanguage(saved);
        if (strcasecmp(saved, code.c_str()) == 0) return;
        GTX_Get(code.c_str());
        switched = true;
    }
    ~LanguageSwitch() {
        if (switched) GTX_Get(saved);
    }
};

} // namespace

int F853_AddMonths(const char *in, char *out, int months) {
    int y, m, d;
    if (!splitDate(in, &y, &m, &d)) return -1;
    // Counting months from year 0 makes the year carry fall out of the division: 20231115 plus 3
    // is 2023 * 12 + 10 + 3 = 24289, which gives year 2024, remainder 1, so 20240215. A total
    // below 12 would mean year 0 and is refused.
    long total = static_cast<long>(y) * 12 + (m - 1) + months;
    if (total < 12) return -1;
    y = static_cast<int>(total / 12);
    m = static_cast<int>(total % 12) + 1;
    if (y > 9999) return -1;
    int last = monthDays(y, m);
    if (d > last) d = last;
    std::snprintf(out, 9, "%04d%02d%02d", y, m, d);
    return 0;
}

int F853_Exist(Record *rec) {
    FieldDesc f;
    FLD_Init(&f);
    std::strcpy(f.tag, "853");
    if (REC_GetField(rec, &f, nullptr) != 0) return 0;
    FLD_Init(&f);
    std::strcpy(f.tag, "863");
    return REC_GetField(rec, &f, nullptr) == 0 ? 1 : 0;
}

int F853_Check() {
    return 0;
}

int F853_GetLevels(Record *rec, PatternLevel *levels) {
    // Level a has no units of its own, so F853_NextNumber leaves it out of its loop and advances
    // it only when the carry gets past level b.
    levels[0] = {0, 0, ' ', 'a'};
    for (int n = 1; n < F853_LEVELS; ++n) {
        std::string units = get(rec, "853$u." + std::to_string(n), 10);
        std::string cont = get(rec, "853$v." + std::to_string(n), 1);
        // Missing, non-numeric and negative units all become 0, which takes the level out of the
        // numbering.
        long u = numberOf(units);
        levels[n] = {0, static_cast<int32_t>(u > 0 ? u : 0), cont.empty() ? ' ' : cont[0],
                     static_cast<char>('a' + n)};
    }
    return 0;
}

int F853_GetCount(Record *rec) {
    long sum = 0;
    for (int n = 1; n < F853_LEVELS; ++n)
        sum += numberOf(get(rec, "853$u." + std::to_string(n), 10));
    return static_cast<int>(sum);
}

int F853_GetDate(Record *rec, char *target) {
    std::string d = get(rec, "863$3", 8);
    std::snprintf(target, 9, "%s", d.c_str());
    return 0;
}

int F853_SetDate(Record *rec, const char *date) {
    return RCS_Put(rec, "863$3", date != nullptr ? date : "");
}

int F853_Increm(Record *rec, char letter) {
    std::string ref = std::string("863$") + letter;
    // An absent or non-numeric value counts as 0 and becomes "1"; leading zeros are lost, so "007"
    // becomes "8".
    long n = numberOf(get(rec, ref, 50)) + 1;
    return RCS_Put(rec, ref.c_str(), std::to_string(n).c_str());
}

int F853_Reset(Record *rec, char letter) {
    return RCS_Put(rec, (std::string("863$") + letter).c_str(), "1");
}

int F853_ValidDate(Record *rec, const char *date) {
    std::string when = date != nullptr && date[0] != 0 ? std::string(date) : get(rec, "863$3", 8);
    std::string rule = get(rec, "853$y", 100);
    // A rule needs the mode, the type and at least one character of values; anything shorter, like
    // an unknown mode letter, restricts nothing.
    if (rule.size() <= 2) return 1;
    int mode;
    if (rule[0] == 'p')
        mode = 1;
    else if (rule[0] == 'o')
        mode = 0;
    else
        return 1;
    char type = rule[1];
    int weekday = DAT_Weekday(DATE_FORM, when.c_str());
    int season = DAT_GetSeason(DATE_FORM, when.c_str());
    std::string mmdd = when.size() >= 8 ? when.substr(4, 4) : std::string();
    std::string mm = when.size() >= 6 ? when.substr(4, 2) : std::string();
    int match = 0;
    size_t pos = 2;
    // Walks the comma-separated values until one matches. For "pd0101,0701" and 20240701 the first
    // value fails, pos moves to 7 and "0701" matches.
    while (!match && pos <= rule.size()) {
        size_t comma = rule.find(',', pos);
        std::string value =
            rule.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        switch (type) {
        case 'D':
            match = !value.empty() && std::atoi(value.c_str()) == weekday;
            break;
        case 'd':
            match = value.size() >= 4 && value.compare(0, 4, mmdd) == 0;
            break;
        case 'm':
            match = value.size() >= 2 && value.compare(0, 2, mm) == 0;
            break;
        case 's':
            match = !value.empty() && std::atoi(value.c_str()) == season;
            break;
        default:
            break;
        }
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    // With "p" only listed dates are valid, with "o" only unlisted ones, so the date passes when
    // match equals mode.
    return mode == match ? 1 : 0;
}

int F853_NextDate(Record *rec, char *date) {
    char work[9];
    if (date[0] != 0)
        std::snprintf(work, sizeof work, "%s", date);
    else
        F853_GetDate(rec, work);
    std::string w = get(rec, "853$w", 1);
    Step step = stepOf(w.empty() ? ' ' : w[0]);
    // A letter without a fixed step gives no next date: repeating the start date would make
    // every following issue fall on the same day.
    if (step.kind == Step::None) return F853_NO_DATE;
    // Each round steps on from the date just rejected. With frequency "m" and rule "om07",
    // 20240615 goes to 20240715, which is omitted, and then to 20240815, which is returned. The
    // caller's buffer is written only on success.
    for (int count = 1; count <= STEP_LIMIT; ++count) {
        if (!applyStep(step, work)) return F853_NO_DATE;
        if (F853_ValidDate(rec, work)) {
            std::memcpy(date, work, sizeof work);
            return 0;
        }
    }
    return F853_NO_DATE;
}

int F853_NextNumber(Record *rec, PatternLevel *levels) {
    bool carry = true;
    // Runs from the lowest level upwards, like an odometer, and stops at the first level that has
    // not filled its units. With b at 4, units 4, position 3 and continuity "r", b rolls over to 1
    // and the carry advances a: volume 12 number 4 is followed by volume 13 number 1. Without "r"
    // the number keeps counting, but the carry still happens.
    for (int n = F853_LEVELS - 1; n >= 1 && carry; --n) {
        PatternLevel &level = levels[n];
        if (level.units == 0) continue;
        F853_Increm(rec, level.code);
        if (++level.position < level.units) {
            carry = false;
            break;
        }
        level.position = 0;
        if (level.continuity == 'r') F853_Reset(rec, level.code);
    }
    // The alternative numbering advances with each issue, whether or not a level rolled over.
    if (!get(rec, "853$g", 10).empty()) F853_Increm(rec, 'g');
    std::string date = get(rec, "863$3", 8);
    // Chronology values are rebuilt from 863$3, so the new date must already be stored. A caption
    // with none of the known units leaves its value alone.
    for (char c = 'i'; c <= 'm'; ++c) {
        std::string caption = get(rec, std::string("853$") + c, 99);
        if (caption.empty()) continue;
        std::string value;
        if (caption.find("(year)") != std::string::npos)
            value = date.substr(0, 4);
        else if (caption.find("(month)") != std::string::npos)
            value = date.size() >= 6 ? date.substr(4, 2) : std::string();
        else if (caption.find("(day)") != std::string::npos)
            value = date.size() >= 8 ? date.substr(6, 2) : std::string();
        else if (caption.find("(week)") != std::string::npos)
            value = std::to_string(DAT_GetWeek(DATE_FORM, date.c_str()));
        else if (caption.find("(season)") != std::string::npos)
            value = std::to_string(DAT_GetSeason(DATE_FORM, date.c_str()));
        else
            continue;
        RCS_Put(rec, (std::string("863$") + c).c_str(), value.c_str());
    }
    if (!carry) return 0;
    F853_Increm(rec, 'a');
    return 1;
}

int F853_NextIssue(Record *rec, PatternLevel *levels) {
    char date[9] = "";
    // Without a next date the issue stays as it is: an issue without a date cannot be
    // expected, claimed or told apart from the next one.
    if (F853_NextDate(rec, date) != 0) return F853_NO_DATE;
    // Has to come before F853_NextNumber, which takes the chronology from this date.
    F853_SetDate(rec, date);
    return F853_NextNumber(rec, levels);
}

int F853_GetNumber(Record *rec, char *target, int capacity) {
    if (capacity < 0) capacity = 0;
    std::string out;
    std::string language;
    bool languageRead = false;
    static const char subfields[] = "abcdefgijklm";
    for (const char *c = subfields; *c != 0; ++c) {
        std::string caption = get(rec, std::string("853$") + *c, static_cast<int>(CAPTION_MAX));
        if (caption.empty()) continue;
        std::string value = get(rec, std::string("863$") + *c, static_cast<int>(CAPTION_MAX));
        // Enumeration captions take the number at "^": "v.^" with value 12 gives "v.12".
        // Chronology captions take the value at their unit in parentheses.
        if (*c <= 'g') {
            replaceFirst(caption, "^", value, CAPTION_MAX);
        } else {
            if (caption.find("(month)") != std::string::npos ||
                caption.find("(season") != std::string::npos) {
                // The language is looked up at most once per call, and only if a caption needs a
                // month or season name.
                if (!languageRead) {
                    language = documentLanguage(rec);
                    languageRead = true;
                }
                char key[16];
                std::snprintf(key, sizeof key, "M%02ld", numberOf(value));
                // Lives to the end of this block, so the text is fetched and copied into value
                // before the previous language is restored.
                LanguageSwitch sw(language);
                value = GTX_Text("Months", key);
            }
            for (const char *unit : {"(year)", "(month)", "(week)", "(day)", "(season)"})
                replaceFirst(caption, unit, value, CAPTION_MAX);
        }
        out += caption;
        out += ' ';
    }
    size_t underscore = out.find('_');
    if (underscore != std::string::npos) out[underscore] = ' ';
    if (out.size() > static_cast<size_t>(capacity)) out.resize(static_cast<size_t>(capacity));
    std::memcpy(target, out.c_str(), out.size() + 1);
    return 0;
}
