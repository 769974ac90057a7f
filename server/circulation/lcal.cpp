// The library calendar (lcal.h).
#include "server/circulation/lcal.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/tab.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/str.h"

namespace {

// Rule walks and closed-day tests read this code. LCAL_GetDueDate replaces it on each call,
// LCAL_NextOpened and LCAL_ValidatePeriod when their sublibrary is not null, and the new value
// stays after they return. A code longer than 11 characters is cut.
char gSublib[12] = "";
LcalRuleWalker gWalker = nullptr;
// The pointer itself is kept, so a store given to LCAL_TestDays must live until it is replaced;
// null selects the pool's data file.
const LcalDayStore *gDays = nullptr;

// Indexed by the result of DAT_Weekday, so Sunday must stay at 0.
const char *const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

void copy(char *to, size_t size, const char *from) {
    std::snprintf(to, size, "%s", from != nullptr ? from : "");
}

// ---- The pool's tables ----

const DataDictPool *ddPool() {
    const ApplDictPool *pool = COMM.current_pool;
    return pool != nullptr ? pool->dd_pool : nullptr;
}

// Without a pool the answer is 1, the walk's end, so readEntries then reports LCAL_NO_RULES and
// not an error.
int poolWalk(const char *mode, char *sublib, char *table, char *key, char *text) {
    const DataDictPool *p = ddPool();
    if (p == nullptr) return 1;
    return SUP_GetSeq(mode, p->name, p->setup_file, sublib, table, key, text);
}

// Gives 0, 1 for no usable entry, or the storage engine's negative error. data needs LCAL_DATA_LEN
// + 1 bytes because a terminator is added. A pool with period_file 0 simply has no entries.
int poolDayRead(const char *key, char *data) {
    const DataDictPool *p = ddPool();
    if (p == nullptr || p->period_file == 0) return 1;
    uint8_t k[LCAL_KEY_LEN];
    std::memcpy(k, key, LCAL_KEY_LEN);
    uint8_t buffer[DBM_MAX_ENTRY_DATA + LCAL_DATA_LEN];
    DbmDatum kd{LCAL_KEY_LEN, k};
    // The length goes in as the buffer's capacity and is read back below as the length of the
    // entry found.
    DbmDatum dd{sizeof buffer, buffer};
    DbmContinuation cont{0, 0, 0};
    int rc = DBM_Read(p->name, p->period_file, &kd, &dd, &cont);
    if (rc < 0) return rc;
    // DBM_MORE is accepted because the first 52 bytes are all that is used; an entry shorter than
    // that counts as none.
    if ((rc != DBM_OK && rc != DBM_MORE) || dd.length < LCAL_DATA_LEN) return 1;
    std::memcpy(data, buffer, LCAL_DATA_LEN);
    data[LCAL_DATA_LEN] = 0;
    return 0;
}

// Unlike the read, a pool without a period file is a failure here, which LCAL_Write turns into
// LCAL_STORE_FAILED.
int poolDayWrite(const char *key, const char *data) {
    const DataDictPool *p = ddPool();
    if (p == nullptr || p->period_file == 0) return -1;
    uint8_t k[LCAL_KEY_LEN];
    uint8_t d[LCAL_DATA_LEN];
    std::memcpy(k, key, LCAL_KEY_LEN);
    std::memcpy(d, data, LCAL_DATA_LEN);
    DbmDatum kd{LCAL_KEY_LEN, k};
    DbmDatum dd{LCAL_DATA_LEN, d};
    int rc = DBM_Update(p->name, p->period_file, &kd, &dd);
    // The key holds the statuses and today's date, so a second store on the same day updates the
    // entry; the first one finds no key and inserts it.
    if (rc == DBM_NOTFOUND) rc = DBM_Insert(p->name, p->period_file, &kd, &dd);
    return rc;
}

int walk(const char *mode, char *sublib, char *table, char *key, char *text) {
    return (gWalker != nullptr ? gWalker : poolWalk)(mode, sublib, table, key, text);
}

int dayRead(const char *key, char *data) {
    return gDays != nullptr ? gDays->read(key, data) : poolDayRead(key, data);
}

int dayWrite(const char *key, const char *data) {
    return gDays != nullptr ? gDays->write(key, data) : poolDayWrite(key, data);
}

// ---- Rules ----

struct Rule {
    std::string key;
    std::string value;
};

// The Period lines of the calendar sublibrary in key order: 0, or the walk's error.
int periodLines(std::vector<Rule> &rules) {
    char sublib[SUP_SUBLIB_SIZE];
    char table[SUP_TABLE_NAME_SIZE];
    char key[TAB_LINE_KEY_SIZE];
    char text[SUP_TEXT_SIZE];
    copy(sublib, sizeof sublib, gSublib);
    copy(table, sizeof table, "Period");
    // "SET" starts the walk at the table and already yields a line; the later rounds continue with
    // "GET" from the values that the last call left in the buffers.
    const char *mode = "SET";
    for (;;) {
        // Cleared before each call so that a line without key or text cannot show the values of
        // the line before.
        text[0] = 0;
        key[0] = 0;
        int rc = walk(mode, sublib, table, key, text);
        mode = "GET";
        if (rc < 0) return rc;
        if (rc != 0) return 0;
        std::string s = sublib;
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        // The walk may run on into the next table or sublibrary. A line that belongs to neither
        // "Period" nor the chosen sublibrary ends the list and is not kept.
        if (s != gSublib || STR_CmpNoCase(table, "Period") != 0) return 0;
        rules.push_back({key, text});
    }
}

// The due date moved past closed days: false after LCAL_SEARCH_DAYS closed days or a date
// that cannot be moved.
bool pastClosed(char *date) {
    // Each round adds one day and tests again, so a Friday due date with a closed Friday, Saturday
    // and Sunday becomes Monday. An open date is left as it is.
    for (int i = 0; LCAL_Closed(date) != 0; ++i) {
        if (i >= LCAL_SEARCH_DAYS) return false;
        char next[DAT_MAXTEXT];
        if (DAT_AddDays(6, 6, date, next, 1) != 0) return false;
        copy(date, 9, next);
    }
    return true;
}

// One half of an entry (the fields from kind to due hour) from the text after "LOAN=" or
// "LOANHOLD=". False for a date that cannot be read or moved.
bool parseHalf(const char *text, char *kind, char *period, char *due, char *hourKind,
               char *hourPeriod, char *dueHour) {
    // A rule text such as "+14(+2:30)" is split into datePart "+14" and hourPart "+2:30".
    // Characters beyond the 12 kept for the date are skipped by the second loop, so the
    // parenthesis is still found.
    std::string datePart, hourPart;
    const char *p = text;
    while (*p != 0 && *p != ',' && *p != '(' && datePart.size() < 12)
        datePart += *p++;
    while (*p != 0 && *p != ',' && *p != '(')
        ++p;
    if (*p == '(') {
        ++p;
        while (*p != 0 && *p != ',' && *p != ')' && hourPart.size() < 6)
            hourPart += *p++;
    }
    while (!datePart.empty() && datePart.back() == ' ')
        datePart.pop_back();
    std::string now = DAT_Today();
    char out[DAT_MAXTEXT] = "";
    // A relative part keeps its number of days as the period and gets its due date from today:
    // "+14" gives kind "+", period "00000014" and a due date 14 days ahead.
    if (!datePart.empty() && datePart[0] == '+') {
        int days = std::atoi(datePart.c_str() + 1);
        copy(kind, 2, "+");
        std::snprintf(period, 9, "%08d", days);
        if (DAT_AddDays(6, 6, now.c_str(), out, days) != 0) return false;
    } else {
        // An absolute part may be typed in a form that DAT_Recognize knows; it must convert to
        // eight characters, and the period then holds that date itself.
        char typed[16];
        copy(typed, sizeof typed, datePart.c_str());
        int form = DAT_Recognize(typed, nullptr);
        if (form <= 0 || DAT_Convert(form, 6, typed, out) != 0 || std::strlen(out) != 8)
            return false;
        copy(kind, 2, "A");
        copy(period, 9, out);
    }
    copy(due, 9, out);
    // Without an hour part the hour fields keep what defaults() put there: kind "A" and "0000"
    // twice.
    if (!hourPart.empty()) {
        bool relative = hourPart[0] == '+';
        const char *h = hourPart.c_str() + (relative ? 1 : 0);
        int hours = std::atoi(h);
        const char *colon = std::strchr(h, ':');
        int minutes = colon != nullptr ? std::atoi(colon + 1) : 0;
        if (hours < 0) hours = 0;
        if (minutes < 0) minutes = 0;
        // The remainders by 100 keep the text at four digits, which is what the field holds.
        std::snprintf(hourPeriod, 5, "%02d%02d", hours % 100, minutes % 100);
        if (relative) {
            std::string hm = DAT_Sysdate("HHMI");
            int nowH = std::atoi(hm.substr(0, 2).c_str());
            int nowM = std::atoi(hm.substr(2, 2).c_str());
            int m = nowM + minutes;
            // Minutes carry into hours and hours into days. At 20:50 a part "+30:15" gives 65
            // minutes, so m is 5 and hh is 20 + 30 + 1 = 51; the date moves by 2 days and the due
            // hour is "0305".
            int hh = nowH + hours + m / 60;
            m %= 60;
            if (hh > 23) {
                // More than a day ahead moves the date by every whole day, not by one only.
                char moved[DAT_MAXTEXT];
                if (DAT_AddDays(6, 6, due, moved, hh / 24) != 0) return false;
                copy(due, 9, moved);
                hh %= 24;
            }
            copy(hourKind, 2, "+");
            std::snprintf(dueHour, 5, "%02d%02d", hh, m);
        } else {
            copy(hourKind, 2, "A");
            std::snprintf(dueHour, 5, "%02d%02d", hours % 100, minutes % 100);
        }
    }
    // Done last, because the carry from the hours can itself land on a closed day. The due hour is
    // not changed when the date moves.
    return pastClosed(due);
}

// A half that the rule's text does not name keeps these values, so a rule with "LOAN=" alone has
// "00000000" as its hold due date.
void defaults(LcalEntry &e) {
    copy(e.loan_type, sizeof e.loan_type, "+");
    copy(e.loan_period, sizeof e.loan_period, "00000000");
    copy(e.loan_due_date, sizeof e.loan_due_date, "00000000");
    copy(e.loan_hour_type, sizeof e.loan_hour_type, "A");
    copy(e.loan_hour_period, sizeof e.loan_hour_period, "0000");
    copy(e.loan_due_hour, sizeof e.loan_due_hour, "0000");
    copy(e.held_type, sizeof e.held_type, "+");
    copy(e.held_period, sizeof e.held_period, "00000000");
    copy(e.held_due_date, sizeof e.held_due_date, "00000000");
    copy(e.held_hour_type, sizeof e.held_hour_type, "A");
    copy(e.held_hour_period, sizeof e.held_hour_period, "0000");
    copy(e.held_due_hour, sizeof e.held_due_hour, "0000");
}

// The stored fields of an entry, in data order.
struct StoredField {
    // Place of the field in LcalEntry and its width in the data; the field itself needs one byte
    // more, as fromStored writes a terminator after it.
    size_t offset;
    int width;
};
// The order here is the layout of the stored data. Each half takes 1 + 8 + 8 + 1 + 4 + 4 = 26
// bytes, and both together must equal LCAL_DATA_LEN.
const StoredField kStored[] = {
    {offsetof(LcalEntry, loan_type), 1},        {offsetof(LcalEntry, loan_period), 8},
    {offsetof(LcalEntry, loan_due_date), 8},    {offsetof(LcalEntry, loan_hour_type), 1},
    {offsetof(LcalEntry, loan_hour_period), 4}, {offsetof(LcalEntry, loan_due_hour), 4},
    {offsetof(LcalEntry, held_type), 1},        {offsetof(LcalEntry, held_period), 8},
    {offsetof(LcalEntry, held_due_date), 8},    {offsetof(LcalEntry, held_hour_type), 1},
    {offsetof(LcalEntry, held_hour_period), 4}, {offsetof(LcalEntry, held_due_hour), 4},
};

// Short statuses are filled with blanks and long ones cut, so the key has 12 characters for an
// eight-character date: "01" and "02" on 15 March 2024 give "010220240315". The date in the key is
// why an entry is no longer found the next day.
std::string dayKey(const LcalEntry &e) {
    char key[LCAL_KEY_LEN + 1];
    std::snprintf(key, sizeof key, "%-2.2s%-2.2s%-8.8s", e.item_status, e.bor_status,
                  DAT_Today().c_str());
    return key;
}

// Cuts the data into fields by the widths of kStored and removes the blanks with which toStored
// filled them.
void fromStored(LcalEntry &e, const char *data) {
    const char *p = data;
    for (const StoredField &f : kStored) {
        char *field = reinterpret_cast<char *>(&e) + f.offset;
        std::memcpy(field, p, static_cast<size_t>(f.width));
        field[f.width] = 0;
        for (int n = f.width; n > 0 && field[n - 1] == ' '; --n)
            field[n - 1] = 0;
        p += f.width;
    }
}

std::string toStored(const LcalEntry &e) {
    std::string data;
    for (const StoredField &f : kStored) {
        const char *field = reinterpret_cast<const char *>(&e) + f.offset;
        // The length is bounded by the width, so an overlong field cannot push the following ones
        // out of place.
        std::string v(field, strnlen(field, static_cast<size_t>(f.width)));
        v.resize(static_cast<size_t>(f.width), ' ');
        data += v;
    }
    return data;
}

// The entries of the calendar sublibrary's rules: 0, 100, 101 (entries holds those read
// before the bad rule) or the walk's error.
int readEntries(std::vector<LcalEntry> &entries) {
    std::vector<Rule> rules;
    int rc = periodLines(rules);
    if (rc < 0) return rc;
    if (rules.empty()) return LCAL_NO_RULES;
    for (const Rule &r : rules) {
        if (r.key.size() != 4) return LCAL_BAD_RULE;
        LcalEntry e{};
        copy(e.item_status, sizeof e.item_status, r.key.substr(0, 2).c_str());
        copy(e.bor_status, sizeof e.bor_status, r.key.substr(2, 2).c_str());
        char stored[LCAL_DATA_LEN + 1];
        // An entry stored today replaces the rule's text, which is then not even looked at. Any
        // other result of the read, an error included, falls back to the rule.
        if (dayRead(dayKey(e).c_str(), stored) == 0) {
            fromStored(e, stored);
            entries.push_back(e);
            continue;
        }
        if (r.value.empty()) return LCAL_BAD_RULE;
        defaults(e);
        // This search cannot hit "LOANHOLD=", where an H and not "=" follows "LOAN".
        const char *loan = std::strstr(r.value.c_str(), "LOAN=");
        if (loan != nullptr &&
            !parseHalf(loan + 5, e.loan_type, e.loan_period, e.loan_due_date, e.loan_hour_type,
                       e.loan_hour_period, e.loan_due_hour))
            return LCAL_BAD_RULE;
        const char *held = std::strstr(r.value.c_str(), "LOANHOLD=");
        if (held != nullptr &&
            !parseHalf(held + 9, e.held_type, e.held_period, e.held_due_date, e.held_hour_type,
                       e.held_hour_period, e.held_due_hour))
            return LCAL_BAD_RULE;
        entries.push_back(e);
    }
    return 0;
}

} // namespace

void LCAL_SelectSublib(const char *sublib) {
    copy(gSublib, sizeof gSublib, sublib);
}

void LCAL_SetSublib(const C0401Message *msg) {
    LCAL_SelectSublib(msg->sub_library[0] != 0 ? msg->sub_library : msg->header.library);
}

const char *LCAL_Sublib() {
    return gSublib;
}

int LCAL_Closed(const char *date) {
    // A "C" here closes the date whatever its weekday, but an "Opening" line with another letter
    // does not open a closed weekday, since the weekday is still tested.
    if (LENDER_GetDateLine("Opening", gSublib, date)[0] == 'C') return 1;
    int day = DAT_Weekday(6, date);
    // A date without a weekday counts as open.
    if (day < 0 || day > 6) return 0;
    return LENDER_GetParmLine("Weekdays", gSublib, kWeekdays[day])[0] == 'C' ? 1 : 0;
}

// The result can be LCAL_BAD_RULE while the message still receives the entries read before that
// rule, so a caller must look at both.
int LCAL_Read(C0401Message *msg) {
    std::vector<LcalEntry> entries;
    int rc = readEntries(entries);
    // The old lines are freed first, so lines must be null or come from MEM_Alloc when the message
    // is passed in.
    MEM_Free(msg->lines);
    msg->lines = nullptr;
    msg->no_lines = 0;
    if (!entries.empty()) {
        msg->lines = static_cast<LcalEntry *>(MEM_Alloc(sizeof(LcalEntry) * entries.size()));
        if (msg->lines == nullptr) return LCAL_NO_MEMORY;
        std::memcpy(msg->lines, entries.data(), sizeof(LcalEntry) * entries.size());
        msg->no_lines = static_cast<int32_t>(entries.size());
    }
    return rc;
}

// Works entry by entry and stops at the first failure; the entries before it stay stored.
int LCAL_Write(const C0401Message *msg) {
    for (int32_t i = 0; msg->lines != nullptr && i < msg->no_lines; ++i) {
        const LcalEntry &e = msg->lines[i];
        // A relative hour cannot be kept for the day.
        if (e.loan_hour_type[0] == '+' || e.held_hour_type[0] == '+') continue;
        int rc = LCAL_ValidatePeriod(e.loan_due_date, nullptr);
        // LCAL_TOO_FAR is accepted for both dates, but the hold date must still be tested when the
        // loan date gave it.
        if (rc == 0 || rc == LCAL_TOO_FAR) rc = LCAL_ValidatePeriod(e.held_due_date, nullptr);
        if (rc == LCAL_TOO_FAR) rc = 0;
        if (rc != 0) return rc;
        if (dayWrite(dayKey(e).c_str(), toStored(e).c_str()) != 0) return LCAL_STORE_FAILED;
    }
    return 0;
}

int LCAL_GetDueDate(const char *sublib, const char *borStatus, const char *itemStatus,
                    char *dueDate, char *dueHour, int kind) {
    copy(dueDate, 9, "00000000");
    copy(dueHour, 5, "0000");
    // Selected before the rules are read, since both the walk and the closed days depend on it.
    LCAL_SelectSublib(sublib);
    std::vector<LcalEntry> entries;
    readEntries(entries); // a bad rule leaves the rules read before it
    // Scores one status: 2 for the same code, 1 for "##", 0 for no match. A null or empty status
    // can match "##" only.
    auto half = [](const char *entry, const char *given) {
        if (given != nullptr && given[0] != 0 && std::strcmp(entry, given) == 0) return 2;
        return std::strcmp(entry, "##") == 0 ? 1 : 0;
    };
    int best = -1, bestScore = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        int a = half(entries[i].item_status, itemStatus);
        int b = half(entries[i].bor_status, borStatus);
        if (a == 0 || b == 0) continue;
        // For item status "01" and borrower status "02" the rule "0102" scores 4, "01##" and
        // "##02" score 3 and "####" scores 2. The comparison is strict, so of equal scores the
        // rule read first wins.
        if (a + b > bestScore) {
            bestScore = a + b;
            best = static_cast<int>(i);
        }
    }
    if (best < 0) return -1;
    const LcalEntry &e = entries[static_cast<size_t>(best)];
    copy(dueDate, 9, kind == 2 ? e.held_due_date : e.loan_due_date);
    copy(dueHour, 5, kind == 2 ? e.held_due_hour : e.loan_due_hour);
    return best;
}

const char *LCAL_NextOpened(char *date, const char *sublib, int *days) {
    if (sublib != nullptr) LCAL_SelectSublib(sublib);
    std::string now = DAT_Today();
    // With *days 14 and days 14 and 15 closed, the third round returns day 16 and leaves *days at
    // 16. The last round does not count up, so after a null result *days has grown by
    // LCAL_SEARCH_DAYS.
    for (int tried = 0; tried <= LCAL_SEARCH_DAYS; ++tried) {
        char out[DAT_MAXTEXT];
        if (DAT_AddDays(6, 6, now.c_str(), out, *days) != 0) return nullptr;
        copy(date, 9, out);
        if (LCAL_Closed(date) == 0) return date;
        if (tried < LCAL_SEARCH_DAYS) ++*days;
    }
    return nullptr;
}

int LCAL_ValidatePeriod(const char *date, const char *sublib) {
    if (sublib != nullptr) LCAL_SelectSublib(sublib);
    if (date == nullptr || std::strlen(date) != 8) return LCAL_INVALID_DATE;
    // Checked before the date functions and the text comparison below, which rely on eight digits.
    // The cast is needed because isdigit is undefined for negative char values.
    for (int i = 0; i < 8; ++i)
        if (!std::isdigit(static_cast<unsigned char>(date[i]))) return LCAL_INVALID_DATE;
    if (DAT_Check(6, date) != 0) return LCAL_INVALID_DATE;
    std::string now = DAT_Today();
    // Text order equals date order for YYYYMMDD. Today itself passes.
    if (std::strcmp(date, now.c_str()) < 0) return LCAL_BEFORE_TODAY;
    char a[DAT_MAXTEXT], b[DAT_MAXTEXT];
    if (DAT_Convert(6, 8, date, a) != 0 || DAT_Convert(6, 8, now.c_str(), b) != 0)
        return LCAL_INVALID_DATE;
    // A date this far ahead returns before the closed-day test, so LCAL_TOO_FAR says nothing about
    // whether the day is open.
    if (std::atol(a) - std::atol(b) >= 1000) return LCAL_TOO_FAR;
    if (LCAL_Closed(date) != 0) return LCAL_CLOSED;
    return 0;
}

void LCAL_TestRules(LcalRuleWalker walker) {
    gWalker = walker;
}

void LCAL_TestDays(const LcalDayStore *store) {
    gDays = store;
}
