// The opening calendar of the session's sub-library: the setup blocks "Weekdays" (Mon ... Sun,
// "O" open or "C" closed; a day without entry is open) and "Opening" (closed days YYYYMMDD,
// or ####MMDD every year, value "C"), changed and shown on the page Calendar.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "programs/web/admin/steward/dba.h"
#include "programs/web/admin/steward/setup.h"
#include "programs/web/admin/steward/steward.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

constexpr const char *MODULE = "wad_kal";
constexpr const char *DAYS[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr int ERR_MISSING = -105;
constexpr int ERR_TEXT = -110;

int record(const char *function, int code, const char *value) {
    ERR_Appl(MODULE, function, __LINE__, code, value);
    return code;
}

const char *given(const char *first, const char *second) {
    const char *v = WWW_GetValByName(first);
    if (v == nullptr || v[0] == 0) v = WWW_GetValByName(second);
    return v != nullptr && v[0] != 0 ? v : nullptr;
}

// A number of at most digits digits, nothing else; -1 otherwise.
long number(const char *text, size_t digits) {
    size_t n = std::strlen(text);
    if (n == 0 || n > digits) return -1;
    for (size_t i = 0; i < n; ++i)
        if (text[i] < '0' || text[i] > '9') return -1;
    return std::atol(text);
}

int delClosed() {
    const char *date = WWW_GetValByName("DATE");
    if (date == nullptr) return record("KAL_DelClosed", ERR_MISSING, "DATE");
    return PSUP_DelParm("Opening", PSUP_EntryName(date).c_str());
}

int load() {
    int opening = PSUP_Load("Opening");
    MEM_DataFree(&DBA_Batch().reply);
    int weekdays = PSUP_Load("Weekdays");
    MEM_DataFree(&DBA_Batch().reply);
    // A block not changed today has no saved copy: one restore failing is normal.
    return opening == 0 || weekdays == 0 ? 0 : weekdays;
}

int addClosed() {
    const char *month = given("FMONTH", "VMONTH");
    if (month == nullptr) return record("KAL_AddClosed", ERR_MISSING, "MONTH");
    const char *day = given("FDAY", "VDAY");
    if (day == nullptr) return record("KAL_AddClosed", ERR_MISSING, "DAY");
    const char *year = WWW_GetValByName("YEAR");
    bool dated = year != nullptr && year[0] != 0;
    // Texts that are no numbers of their length are refused before the name is made.
    long m = number(month, 2), d = number(day, 2), y = dated ? number(year, 4) : 0;
    if (m < 0) return record("KAL_AddClosed", ERR_MISSING, "MONTH");
    if (d < 0) return record("KAL_AddClosed", ERR_MISSING, "DAY");
    if (y < 0) return record("KAL_AddClosed", ERR_MISSING, "YEAR");
    // Bounded above: at most 4, 2 and 2 digits.
    char name[32];
    if (dated) std::snprintf(name, sizeof name, "%04d%02d%02d", int(y % 10000), int(m % 100), int(d % 100));
    else std::snprintf(name, sizeof name, "####%02d%02d", int(m % 100), int(d % 100));
    // A day of every year is checked in the current year: the 29th of February only in a leap year.
    char check[32];
    std::snprintf(check, sizeof check, "%s", name);
    if (!dated) std::memcpy(check, DAT_Sysdate("YYYY"), 4);
    if (DAT_Check(6, check) != 0) return record("KAL_AddClosed", ERR_MISSING, name);
    int rc = PSUP_GetList("Opening");
    if (rc != 0) return rc;
    const char *stored = FRM_GetReplyVal(name);
    bool there = stored != nullptr && stored[0] != 0;
    MEM_DataFree(&DBA_Batch().reply);
    if (there) return 0;
    PSUP_InitList();
    if ((rc = FRM_AddPair(name, "C")) != 0) return rc;
    return PSUP_WriteList("Opening");
}

int updateWeekdays() {
    PSUP_InitList();
    for (const char *day : DAYS) {
        bool open = false;
        char *n = nullptr, *v = nullptr;
        for (int at = 0; !open && WWW_GetNextPair(&n, &v, &at) == 0;)
            open = n != nullptr && std::strcmp(n, "WDAY") == 0 && v != nullptr && strcasecmp(v, day) == 0;
        if (FRM_AddPair(day, open ? "O" : "C") != 0) break;
    }
    return PSUP_WriteList("Weekdays");
}

// The closed day's date as the page shows it: dated in the form of the language's date
// template, every year as day and month of that form.
std::string displayDate(const std::string &entry) {
    char tmpl[32];
    std::snprintf(tmpl, sizeof tmpl, "%s", PAR_GetString(PAR_MAINSET, "Templates", "Date"));
    int form = tmpl[0] != 0 ? DAT_Recognize(tmpl, LOG_GetString("LANGUAGE")) : 0;
    if (form <= 0) form = 6;
    bool yearly = entry.compare(0, 4, "####") == 0;
    std::string date = yearly ? "2000" + entry.substr(4, 4) : entry.substr(0, 8);
    char out[DAT_MAXTEXT] = "";
    if (DAT_Convert(6, form, date.c_str(), out) != 0) return entry;
    std::string shown = out;
    if (!yearly) return shown;
    // Day and month only: a form that begins with the year loses it and its separator.
    if (shown.compare(0, 4, "2000") == 0) {
        shown.erase(0, 4);
        if (!shown.empty() && (shown[0] < '0' || shown[0] > '9')) shown.erase(0, 1);
        return shown;
    }
    return shown.substr(0, 6);
}

std::string urlEncoded(const std::string &text) {
    return WWW_Escape(text, WWW_URL_PART);
}

int present() {
    if (PSUP_GetList("Weekdays") == 0) {
        for (int i = 0; i < 7; ++i) {
            const char *v = FRM_GetReplyVal(DAYS[i]);
            if (v == nullptr || v[0] == 'O') WWW_AddContent(30 + i, "CHECKED");
        }
    }
    MEM_DataFree(&DBA_Batch().reply);
    int rc = PSUP_GetList("Opening");
    if (rc != 0) return rc;
    std::string yearly, dated;
    const char *name = nullptr, *value = nullptr;
    rc = 0;
    for (int at = 0; FRM_GetNextReply(&name, &value, &at) == 0;) {
        if (value[0] != 'C') continue;
        std::string entry = name;
        const char *line = TXT_Get(220);
        if (line == nullptr || line[0] == 0) {
            rc = record("KAL_Present", ERR_TEXT, "DAYSCLOSED");
            continue;
        }
        if (entry.size() < 8) {
            rc = record("KAL_Present", ERR_MISSING, entry.c_str());
            continue;
        }
        // The template's two "%s": the date shown and the entry name for the link; both made
        // of digits, separators and percent codes only.
        std::string date = displayDate(entry), link = urlEncoded(entry), text;
        int args = 0;
        for (const char *p = line; *p != 0; ++p) {
            if (p[0] == '%' && p[1] == 's' && args < 2) {
                text += args++ == 0 ? date : link;
                ++p;
            } else {
                text += *p;
            }
        }
        // A day's delete button is a form with the session's address and token, longer than a
        // link: cut only where the other table lines are, never inside the installation's form.
        if (text.size() > 2047) text.resize(2047);
        (entry.compare(0, 4, "####") == 0 ? yearly : dated) += text + "\n";
        rc = 0;
    }
    MEM_DataFree(&DBA_Batch().reply);
    if (rc == 0) {
        WWW_AddSubstContent(37, yearly.c_str());
        WWW_AddSubstContent(38, dated.c_str());
    }
    return rc;
}

} // namespace

int ADM_Calendar() {
    std::string command = ADM_Table[ADM_Current].name;
    int rc = 0;
    bool change = command == "DEL_CLOSED" || command == "LOAD_KAL" || WWW_GetValByName("ADD_CLOSED") != nullptr ||
                  WWW_GetValByName("YEAR") != nullptr;
    if (change && (rc = ADM_CheckForm("ADM_Calendar")) != 0) return rc;
    if (command == "DEL_CLOSED") rc = delClosed();
    else if (command == "LOAD_KAL") rc = load();
    else if (WWW_GetValByName("ADD_CLOSED") != nullptr) rc = addClosed();
    else if (WWW_GetValByName("YEAR") != nullptr) rc = updateWeekdays();
    if (rc != 0) return rc;
    if (WWW_GetValByName("SUBLIB") == nullptr) WWW_AddContent(7, LOG_GetString("SUBLIB"));
    present(); // the page is shown whatever the calendar's reading gave
    return WWW_FlushPage("Calendar");
}
