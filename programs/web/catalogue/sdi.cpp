// Selective dissemination profiles of the logged-in patron.
#include "programs/web/catalogue/sdi.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "programs/web/catalogue/dba.h"
#include "programs/web/catalogue/frm.h"
#include "programs/web/catalogue/frm_buttons.h"
#include "programs/web/catalogue/hist.h"
#include "programs/web/catalogue/pac.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

// Goes into the records made through fail below, so those errors carry this name.
constexpr const char *MODULE = "pac_sdi";

// Records the error and hands the same code back, so a caller can record and return in one
// statement.
int fail(const char *function, int line, int code, const char *text) {
    ERR_Appl(MODULE, function, line, code, text);
    return code;
}

// A missing field and a text that does not start with a number both give 0, so callers treat 0 as
// "not given".
long pairNumber(const char *name) {
    const char *v = WWW_GetValByName(name);
    return v != nullptr ? std::strtol(v, nullptr, 10) : 0;
}

// IDN of the form: the profile number, or -105 (recorded) when missing or 0.
long profileNumber(const char *function) {
    long idn = pairNumber("IDN");
    if (idn == 0) return fail(function, __LINE__, WWW_ERR_NULL, "IDN");
    return idn;
}

const char *userName() {
    return LOG_GetString(WWW_LibPrefix("USERNAME"));
}

// Text n as a format with the profile number in every placeholder, into slot.
int linkText(int n, long number, int slot) {
    // Every placeholder receives the same number: with 42, "a=%ld&b=%ld" becomes "a=42&b=42".
    std::string format = TXT_Get(n);
    if (format.empty())
        return fail("SDI_LinkText", __LINE__, PAC_ERR_TEXT, std::to_string(n).c_str());
    std::string digits = std::to_string(number), text;
    size_t at = 0, p;
    while ((p = format.find('%', at)) != std::string::npos) {
        text += format.substr(at, p - at);
        // A placeholder ends at the first d, s or u, at most three characters after the percent
        // sign: "%ld" and "%05d" qualify. Otherwise the percent sign is kept as text and the scan
        // goes on right behind it.
        size_t end = format.find_first_of("dsu", p + 1);
        if (end == std::string::npos || end > p + 3) {
            text += '%';
            at = p + 1;
            continue;
        }
        text += digits;
        at = end + 1;
    }
    text += format.substr(at);
    return WWW_AddSubstContent(slot, text.c_str());
}

int listCallback(const char *supplement) {
    long number = 0;
    int digits = 0;
    // At most nine digits are read, so the number stays at or below 999999999 and fits a 32-bit
    // long. Reading stops at the first other character: "000000123 X" gives 123.
    for (const char *p = supplement; digits < 9 && *p >= '0' && *p <= '9'; ++p, ++digits)
        number = number * 10 + (*p - '0');
    if (number == 0) return fail("SDI_ListCallback", __LINE__, WWW_ERR_NULL, supplement);
    int rc = linkText(259, number, 3000);
    if (rc == 0) rc = linkText(260, number, 3001);
    return rc;
}

} // namespace

int SDI_List() {
    long start = pairNumber("START");
    // A missing, zero or negative START shows the list from its first profile.
    if (start < 1) start = 1;
    long first = start;
    int more = 0;
    const DataBuffer *lines = nullptr;
    int rc = DBA_C9008_GetList(&first, &more, &lines);
    if (rc != 0) return rc;
    // The request uses one variable both ways: it goes in as the start position and is read here
    // as the number of profiles. The start is therefore kept apart for the buttons.
    long count = first;
    if (count > 0 && (rc = FRM_SimplePageButtons(more != 0, static_cast<int>(start))) != 0)
        return rc;
    WWW_AddContent(100, userName());
    if ((rc = WWW_FlushPage("bor-sdilist-open")) != 0) return rc;
    if (count > 0) {
        if ((rc = WWW_FlushPage("bor-sdilist-head")) != 0) return rc;
        if ((rc = WWW_ReadPages("bor-sdilist-row")) != 0) return rc;
        FRM_Numbering(100, 0);
        rc = FRM_VembaLine(lines, listCallback);
        // Released before the result is tested, so a failed row does not leave the template
        // loaded.
        WWW_FreePages(nullptr);
        if (rc != 0) return rc;
        if ((rc = FRM_SimplePageButtons(more != 0, static_cast<int>(start))) != 0) return rc;
    } else if ((rc = WWW_FlushPage("bor-emptylist")) != 0) {
        return rc;
    }
    return WWW_FlushPage("bor-sdilist-close");
}

int SDI_PrepForm() {
    long set = pairNumber("SET");
    WWW_AddContent(100, userName());
    WWW_AddContent(1013, "AC");
    // Without SET the form opens with no search filled in; with it, a failing history lookup ends
    // the handler before the page is written.
    if (set != 0) {
        int rc = HIST_AddQuery(set, 1002);
        if (rc != 0) return rc;
    }
    return WWW_FlushPage(LOG_GetString("CURPAGE"));
}

namespace {

// The change sent, then the list with the message.
int changeThenList(const char *action, const char *function, int message, bool needsNumber) {
    // Stays 0 for a new profile, which has no number yet.
    long idn = 0;
    if (needsNumber && (idn = profileNumber(function)) < 0) return static_cast<int>(idn);
    int rc = DBA_C9008(action, &idn);
    if (rc != 0) return rc;
    // Set only after the change has succeeded, and before the list that is to show it.
    PAC_MsgSet(message);
    return SDI_List();
}

} // namespace

int SDI_New() {
    return changeThenList("NEW", "SDI_New", 176, false);
}
int SDI_Modify() {
    return changeThenList("MODIFY", "SDI_Modify", 175, true);
}
int SDI_Delete() {
    return changeThenList("DELETE", "SDI_Delete", 177, true);
}

int SDI_Get() {
    long idn = profileNumber("SDI_Get");
    if (idn < 0) return static_cast<int>(idn);
    int rc = DBA_C9008("GET", &idn);
    if (rc != 0) return rc;
    WWW_AddContent(100, userName());
    const char *text = WWW_GetValByName("IDN");
    // Slot 200 gets the number as the request spelled it, not the parsed value.
    WWW_AddContent(200, text != nullptr ? text : "");
    return WWW_FlushPage(LOG_GetString("CURPAGE"));
}

int SDI_Run() {
    long idn = profileNumber("SDI_Run");
    if (idn < 0) return static_cast<int>(idn);
    // The batch command names any profile: Server shows it only to its own patron, so the run
    // follows only a GET of it for the session's patron.
    int rc = DBA_C9008("GET", &idn);
    // What the GET filled in is dropped before its result is tested, so profile fields reach
    // neither the list nor an error page.
    WWW_FreeContent(nullptr);
    if (rc != 0) return rc;
    char line[64];
    // Profile 123 gives SDI_RUN SELECT="IDN=123". The fixed text takes 21 characters and a 64-bit
    // long at most 20, so the line fits.
    std::snprintf(line, sizeof line, "SDI_RUN SELECT=\"IDN=%ld\"", idn);
    if ((rc = DBA_C9010(line, nullptr)) != 0) return rc;
    PAC_MsgSet(165);
    return SDI_List();
}
