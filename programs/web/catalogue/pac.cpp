// Lectern's run, its function table and dispatch, the options and the small handlers.
#include "programs/web/catalogue/pac.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "programs/web/catalogue/basket.h"
#include "programs/web/catalogue/bor.h"
#include "programs/web/catalogue/com.h"
#include "programs/web/catalogue/dba.h"
#include "programs/web/catalogue/file.h"
#include "programs/web/catalogue/find.h"
#include "programs/web/catalogue/frm_buttons.h"
#include "programs/web/catalogue/full.h"
#include "programs/web/catalogue/hist.h"
#include "programs/web/catalogue/items.h"
#include "programs/web/catalogue/list.h"
#include "programs/web/catalogue/scan.h"
#include "programs/web/catalogue/scr.h"
#include "programs/web/catalogue/sdi.h"
#include "programs/web/catalogue/self.h"
#include "programs/web/catalogue/sysix.h"
#include "programs/web/catalogue/tree.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

// Runs one request from start to finish: PAC_Main loads the configuration, the form pairs and the
// session, then PAC_Request picks a table row by path prefix and calls its handler. The handlers
// here fill numbered content slots and end by flushing a template, so a slot has to be filled
// before its page is shown. G_PAC carries state between functions within the run, while session
// values such as CURPAGE, POOL, SETS and the options carry it to the next one. A negative result
// travels back up to PAC_Main, which turns it into an error page through PAC_ErrOut.
PacGlobals G_PAC;

namespace {

constexpr const char *REQUEST = "pac_request";
constexpr const char *MAIN = "pac_main";

int PAC_NA() { return PAC_NotAvailable(); }

} // namespace

// clang-format off
const PacFunction PAC_Functions[PAC_FUNCTION_ROWS + 1] = {
    {"", PAC_StartPage, "start", 0},
    {"/form/find-simple", SCR_FindSimple, "find-simple", 0},
    {"/form/find-fix", SCR_MultiField, "find-fix", 0},
    {"/form/find-multibase", SCR_MultiServ, "find-multibase", 0},
    {"/form/refine", SCR_ShortRefine, "refine", 0},
    {"/form/find-complex", SCR_FindKomplex, "find-complex", 0},
    {"/form/find-ccl", PAC_PathPage, nullptr, 0},
    {"/form/sysix", SCR_SysIdx, "sysix", 0},
    {"/form/scan", SCR_Scan, "scan", 0},
    {"/form/end-session", PAC_PathPage, nullptr, 0},
    {"/form/basket-note", PAC_FormBasketNote, nullptr, 1},
    {"/form/feedback", PAC_FormFeedback, nullptr, 0},
    {"/form/short-mail", PAC_FormShortMail, nullptr, 0},
    {"/form/full-mail", PAC_FormBasketNote, nullptr, 0},
    {"/form/basket-mail", PAC_PathPage, nullptr, 0},
    {"/form/bor-verify", PAC_PathPage, nullptr, 0},
    {"/form/bor-chgpass", PAC_PathPage, nullptr, 0},
    {"/form/sdi-new", SDI_PrepForm, "sdi-new", 0},
    {"/form/filter-", PAC_PathPage, nullptr, 0},
    {"/form/custom-", PAC_PathPage, nullptr, 0},
    {"/help", PAC_PathPage, nullptr, 0},
    {"/jscalendar", PAC_PathPage, nullptr, 0},
    {"/base-list", SCR_BaseList, "base-list", 0},
    {"/bor-verify", BOR_Verify, "start", 1},
    {"/bor-info", BOR_Info, nullptr, 0},
    {"/bor-loanlist", BOR_Loans, nullptr, 0},
    {"/bor-holdlist", BOR_Holds, nullptr, 0},
    {"/bor-cashlist", BOR_Cash, nullptr, 0},
    {"/bor-orderlist", BOR_Orders, nullptr, 0},
    {"/bor-loandetail", BOR_LoanDetails, "loan-detail", 0},
    {"/bor-holddetail", BOR_HoldDetails, "hold-detail", 0},
    {"/bor-orderdetail", BOR_OrderDetails, "order-detail", 0},
    {"/bor-getaddr", BOR_GetAddress, "bor-address", 1},
    {"/bor-putaddr", BOR_PutAddress, nullptr, 1},
    {"/bor-chgpass", BOR_ChgPassword, nullptr, 1},
    {"/loan-renew", BOR_LoanRenew, nullptr, 1},
    {"/hold-delete", BOR_HoldDelete, nullptr, 1},
    {"/hold-request", BOR_HoldCheck, nullptr, 0},
    {"/hold-send", BOR_HoldSend, nullptr, 1},
    {"/all-renew", BOR_RenewAll, nullptr, 1},
    {"/end-session", PAC_EndSession, "bye", 1},
    {"/option-lang", OPT_Display, "option-lang", 0},
    {"/option-display", OPT_Display, "option-display", 0},
    {"/item-global", ITEM_List, nullptr, 0},
    {"/item-sublib", ITEM_SubList, nullptr, 0},
    {"/item-local", ITEM_Local, nullptr, 0},
    {"/item-detail", ITEM_Detail, nullptr, 0},
    {"/facet", FIND_Facet, nullptr, 0},
    {"/filter", FIND_Filter, nullptr, 0},
    {"/find-simple", FIND_Simple, nullptr, 0},
    {"/find-fix", FIND_FixField, nullptr, 0},
    {"/find-complex", FIND_Komplex, "find-complex-result", 0},
    {"/find-multibase", FIND_MultiServ, nullptr, 0},
    {"/find-ccl", FIND_Expert, nullptr, 0},
    {"/sendmail", FILE_SendMail, nullptr, 1},
    {"/short-mail", FILE_ShortMailHandler, nullptr, 1},
    {"/full-mail", FILE_FullMail, nullptr, 1},
    {"/scan-start", PAC_ScanStart, nullptr, 0},
    {"/scan-continue", PAC_ScanNext, nullptr, 0},
    {"/scan-previous", PAC_ScanPrevious, nullptr, 0},
    {"/scan-supp", PAC_ScanSupp, nullptr, 0},
    {"/scan-take", SCR_ScanTake, nullptr, 0},
    {"/short-jump", PAC_ShortJump, nullptr, 0},
    {"/short-sort", PAC_ShortSort, nullptr, 0},
    {"/short-select", PAC_ShortSelect, nullptr, 0},
    {"/short-basket", PAC_ShortBasket, nullptr, 1},
    {"/select-all", PAC_SelectAll, nullptr, 0},
    {"/select-filter", PAC_SelectFilter, nullptr, 0},
    {"/self-service", SELF_Form, "self-service", 0},
    {"/self-getitem", SELF_Check, nullptr, 1},
    {"/self-loan", SELF_LoanItem, nullptr, 1},
    {"/self-return", SELF_ReturnItem, nullptr, 1},
    {"/deselect-all", PAC_DeselectAll, nullptr, 0},
    {"/present-current", PAC_Present, nullptr, 0},
    {"/present-set", PAC_PresentSet, nullptr, 0},
    {"/full-set", PAC_FullSet, nullptr, 0},
    {"/full-record", PAC_DirectFull, "full-record-open", 0},
    {"/find-scan", PAC_FindScan, nullptr, 0},
    {"/history-exec", HIST_Exec, nullptr, 0},
    {"/history-cross", HIST_Cross, nullptr, 1},
    {"/history", HIST_Display, nullptr, 0},
    {"/view-selected", PAC_ViewSelected, nullptr, 0},
    {"/create-subset", PAC_NA, nullptr, 0},
    {"/basket-display", BASKET_Display, nullptr, 0},
    {"/basket-delete", BASKET_DeleteOne, nullptr, 0},
    {"/basket-clear", BASKET_Clear, nullptr, 0},
    {"/basket-store", BASKET_AddOne, nullptr, 1},
    {"/basket-mail", BASKET_Mail, nullptr, 1},
    {"/basket-getorder", BASKET_OrderGet, "basket-order", 0},
    {"/basket-sendorder", BASKET_OrderSend, nullptr, 1},
    {"/link-list", FIND_Linked, nullptr, 0},
    {"/option", OPT_Set, "start", 0},
    {"/sysix", SYS_List, "sysix", 0},
    {"/sysfull", SYS_Full, nullptr, 0},
    {"/bor-sdilist", SDI_List, nullptr, 0},
    {"/sdi-get", SDI_Get, "sdi-modify", 0},
    {"/sdi-prepare", SDI_PrepForm, "sdi-new", 0},
    {"/sdi-new", SDI_New, nullptr, 1},
    {"/sdi-modify", SDI_Modify, nullptr, 1},
    {"/sdi-run", SDI_Run, nullptr, 1},
    {"/sdi-delete", SDI_Delete, nullptr, 1},
    {"/node-open", TREE_OpenNode, nullptr, 0},
    {"/node-close", TREE_CloseNode, nullptr, 0},
    {nullptr, nullptr, nullptr, 0},
};
// clang-format on

const PacOption PAC_Options[PAC_OPTION_ROWS] = {
    {"SHORT-NO-LINES", 100, &G_PAC.shortLines},
    {"AUTO-FULL", 200, &G_PAC.autoFull},
    {"SHORT-FORMAT", 300, &G_PAC.shortFormat},
    {"LANGUAGE", 500, nullptr},
    {"FORCE_MOBILE", 0, nullptr},
    {"DOC-LNG", 0, nullptr},
};

// PAC_GetSet calls this when the form's RES pair names a set other than the stored list set. With
// a null pointer PAC_GetSet reports the function as not available instead.
int (*PAC_LoadSet)(long number) = DBA_C1011Load;

namespace {

// The row being dispatched (its template is the page of the path-page handlers).
int currentRow = 0;
std::string language; // the session's LANGUAGE, kept for the message texts

// Shows the page and stores its name as CURPAGE.
int showPage(const char *name) {
    // The name goes into the session before the page is flushed, so a later run that ends in
    // showCurrent comes back to this page.
    LOG_PutString("CURPAGE", name);
    return WWW_FlushPage(name);
}

// The page named by CURPAGE ("start" when none is stored).
int showCurrent() {
    std::string page = LOG_GetString("CURPAGE");
    if (page.empty()) page = "start";
    return WWW_FlushPage(page.c_str());
}

// A request without BASE leaves the POOL chosen earlier in place.
void storePool() {
    const char *base = WWW_LookFor("BASE");
    if (base != nullptr) LOG_PutString("POOL", base);
}

// Nine digits is the limit because the value later goes through atoi into a 32-bit field:
// 999999999 still fits, while ten digits could overflow. An empty string is refused here, so a
// caller that allows empty values must test for them first.
bool allDigits(const char *v) {
    if (*v == 0 || std::strlen(v) > 9) return false;
    for (; *v != 0; ++v)
        if (!std::isdigit(static_cast<unsigned char>(*v))) return false;
    return true;
}

// The cast to unsigned char matters, since isalpha is undefined for the negative values a plain
// char can hold for bytes above 127.
bool allLetters(const char *v, size_t max) {
    if (*v == 0 || std::strlen(v) > max) return false;
    for (; *v != 0; ++v)
        if (!std::isalpha(static_cast<unsigned char>(*v))) return false;
    return true;
}

// PAC_Main calls this on each of its ways out, after WWW_SendAnswer, because the pairs, slots and
// pages are needed until the answer has gone.
void freeRun() {
    WWW_ClearPairs(nullptr);
    WWW_FreeContent(nullptr);
    WWW_FreePages(nullptr);
}

} // namespace

// ---- Options ----

const char *OPT_Value(const char *name) {
    // An option stored as an empty string counts as not set, which is how clearing an option
    // brings back the configured default.
    const char *v = LOG_GetString(name);
    if (v[0] != 0) return v;
    return PAR_GetString(PAR_MAINSET, "Options", name);
}

// Options without a numeric field, such as LANGUAGE, are passed over. Text that does not start
// with a number becomes 0, as atoi gives it.
int OPT_ReadComm(int value) {
    for (const PacOption &o : PAC_Options)
        if (o.field != nullptr) *o.field = std::atoi(OPT_Value(o.name));
    return value;
}

// A language is accepted only when [WebMessage] has a non-empty entry under that name, so letters
// alone are not enough. Names not handled by one of the special cases are the numeric options and
// fall through to the digit test.
bool OPT_Fits(const char *name, const char *value) {
    if (value[0] == 0) return true; // an empty value clears the option
    if (std::strcmp(name, "LANGUAGE") == 0)
        return allLetters(value, 8) && PAR_GetString(PAR_MAINSET, "WebMessage", value)[0] != 0;
    if (std::strcmp(name, "DOC-LNG") == 0) return allLetters(value, 8);
    if (std::strcmp(name, "FORCE_MOBILE") == 0)
        return std::strcmp(value, "Y") == 0 || std::strcmp(value, "N") == 0;
    return allDigits(value);
}

int OPT_AddCookies(int value) {
    // Only a leading n or N switches cookies off; with the key empty they are taken.
    char first = PAR_GetString(PAR_MAINSET, "Webapp", "Cookies")[0];
    if (first == 'n' || first == 'N') return value;
    const char *cookies = std::getenv("HTTP_COOKIE");
    if (cookies == nullptr) return value;
    std::string text = cookies;
    size_t at = 0;
    // Traced with "LANGUAGE=ENG; AUTO-FULL=1": the first ";" is at 12, so the item is
    // "LANGUAGE=ENG" and at moves to 13, then past the blank to 14. The second item has no ";"
    // after it, so at becomes size + 1 and the loop ends. An item without "=" is skipped.
    while (at <= text.size()) {
        size_t end = text.find(';', at);
        std::string item = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() + 1 : end + 1;
        while (at < text.size() && text[at] == ' ') ++at;
        size_t eq = item.find('=');
        if (eq == std::string::npos) continue;
        std::string name = item.substr(0, eq);
        // The split is at the first "=", so any further "=" stays in the value and is judged by
        // OPT_Fits with the rest.
        std::string v = item.substr(eq + 1);
        for (const PacOption &o : PAC_Options) {
            if (name != o.name) continue;
            // A value that does not fit is dropped and the session keeps what it had for that
            // option.
            if (!OPT_Fits(o.name, v.c_str())) break;
            // An empty cookie value clears the option, but it is written only when the session
            // holds something to clear.
            if (!v.empty())
                LOG_PutString(o.name, v.c_str());
            else if (LOG_GetString(o.name)[0] != 0)
                LOG_PutString(o.name, "");
            break;
        }
    }
    return value;
}

// Only options present in the form are touched; one sent empty is stored empty and so falls back
// to its configured value in OPT_Value. A failed store ends the loop, yet the page is still shown.
int OPT_Set() {
    for (const PacOption &o : PAC_Options) {
        const char *v = WWW_LookFor(o.name);
        if (v == nullptr) continue;
        if (LOG_PutString(o.name, v) != 0) break;
    }
    storePool();
    return showCurrent();
}

int OPT_Display() {
    for (const PacOption &o : PAC_Options) {
        const char *v = OPT_Value(o.name);
        // Slot 0 marks an option with no place on the page, and an empty value leaves its slot
        // unfilled.
        if (o.slot == 0 || v[0] == 0) continue;
        if (WWW_AddContent(o.slot, v) != 0) break;
    }
    // PAC_Request has already stored the row's template as CURPAGE, so one handler serves both
    // "/option-lang" and "/option-display".
    return showCurrent();
}

// ---- Dispatch ----

int PAC_FindFunction(const char *path) {
    if (path == nullptr || path[0] == 0) return 0;
    // The first matching prefix wins, so in the table a longer name must stand before a shorter
    // one that begins it. "/history-exec" comes before "/history" for this reason; the other way
    // round, its requests would all reach HIST_Display. The search starts at row 1 because the
    // empty name of row 0 would match every path.
    for (int i = 1; PAC_Functions[i].name != nullptr; ++i) {
        size_t n = std::strlen(PAC_Functions[i].name);
        if (STR_nCmpNoCase(path, PAC_Functions[i].name, static_cast<int>(n)) == 0 &&
            std::strlen(path) >= n)
            return i;
    }
    ERR_Appl(REQUEST, "PAC_FindFunction", __LINE__, PAC_ERR_FUNCTION, path);
    return PAC_ERR_FUNCTION;
}

// Can run more than once in a run: PAC_Refresh makes the remembered request current and calls this
// again, so nothing here may assume a first call.
int PAC_Request() {
    const char *path = LOG_GetPathInfo();
    int row = PAC_FindFunction(path);
    if (row < 0) return row;
    currentRow = row;
    // The patron's name is put on the page only for a logged-in session, which is one with a
    // USERID above 0.
    if (LOG_GetInt(WWW_LibPrefix("USERID")) > 0) {
        const char *name = LOG_GetString(WWW_LibPrefix("USERNAME"));
        if (name[0] != 0) WWW_AddContent(PAC_SLOT_PATRON, name);
    }
    const PacFunction &f = PAC_Functions[row];
    // Stored before the handler runs, because handlers that end in showCurrent read it back. A row
    // without a template leaves the previous CURPAGE standing.
    if (f.page != nullptr) LOG_PutString("CURPAGE", f.page);
    int rc = f.handler();
    // Only a plain 0 is turned into 1, so errors and a handler's own 1 pass through unchanged. The
    // 1 keeps PAC_Main from saving the request, and a refresh then cannot repeat a renewal or a
    // mail.
    if (rc == 0 && f.flag != 0) rc = 1;
    return rc;
}

void PAC_Reset() {
    CloseConnection(); // the run's one Server connection ends with the run
    // Both sets must be cleared before G_PAC is overwritten, since the assignment would lose the
    // pointers to id lists they own. The assignment also drops the kept server replies.
    PAC_SetClear(&G_PAC.listSet);
    PAC_SetClear(&G_PAC.selectionSet);
    G_PAC = PacGlobals{};
    currentRow = 0;
    FRM_ButtonReset();
    TREE_Forget();
}

// The exit code is 1 when the run ends before dispatch and 0 once PAC_Request has been called,
// even if the handler failed and an error page was sent.
int PAC_Main() {
    // The page is built in memory and sent once at the end of the run.
    WWW_HoldAnswer();
    if (PAR_Config("lectern.cfg") != 0) WWW_HardErr("Error reading configuration!");
    // A language is set from the configuration this early because the exits below may need message
    // texts before the session's own language is known.
    TXT_Lang(PAR_GetString(PAR_MAINSET, "Webapp", "Application"));
    if (WWW_ReadPairs() == WWW_ERR_TOOBIG) {
        // Past the bounds of a request: the error page, and the session is not touched.
        WWW_ErrOut(nullptr);
        WWW_SendAnswer();
        freeRun();
        PAR_FreeCfg();
        return 1;
    }
    ERR_Clear(nullptr); // a GET without a query is no error of the run
    int rc = LOG_In();
    if (rc == WWW_ERR_SESSIONID) {
        if (WWW_FlushPage("restart") < 0) WWW_HardErr(TXT_Get(305));
        WWW_SendAnswer();
        freeRun();
        PAR_FreeCfg();
        return 1;
    }
    if (rc != 0) {
        PAC_ErrOut(rc);
        WWW_SendAnswer();
        freeRun();
        LOG_Off();
        PAR_FreeCfg();
        return 1;
    }
    // The cookies need an open session to be stored in, and they come before LANGUAGE is read so
    // that a language cookie already applies to this page. With no LANGUAGE in the session, the
    // configured one stays.
    OPT_AddCookies(0);
    language = LOG_GetString("LANGUAGE");
    if (!language.empty()) TXT_Lang(language.c_str());
    G_PAC.refreshCount = 0;
    rc = PAC_Request();
    // After a refresh the current request may be the recovered one, so it is not saved again. This
    // also covers handlers that return 0 after PAC_MsgOut, as PAC_CheckSelection does. A result of
    // 1 takes neither branch.
    if (rc == 0 && G_PAC.refreshCount == 0)
        PAC_SaveCGI(nullptr);
    else if (rc < 0)
        PAC_ErrOut(rc);
    WWW_SendAnswer();
    freeRun();
    LOG_Off();
    // Has to follow the dispatch and any refresh, because handlers read G_PAC and the kept replies
    // up to that point.
    PAC_Reset();
    PAR_FreeCfg();
    return 0;
}

// ---- Small handlers ----

int PAC_NotAvailable() {
    ERR_Appl(REQUEST, "PAC_NotAvailable", __LINE__, PAC_ERR_NOTAVAIL, LOG_GetPathInfo());
    return PAC_ERR_NOTAVAIL;
}

int PAC_StartPage() {
    storePool();
    return showPage("start");
}

// The template is the last part of the path: "/form/find-ccl" shows "find-ccl". Dispatch matches
// prefixes only, so "/help/intro" arrives here too and shows "intro", while "/help/" leaves an
// empty name and is refused with -109.
int PAC_PathPage() {
    const char *path = LOG_GetPathInfo();
    const char *slash = std::strrchr(path, '/');
    std::string name = slash != nullptr ? slash + 1 : path;
    // The name becomes a template file name: letters, digits, "_" and "-" only, and no
    // longer than the template layer keeps.
    bool good = !name.empty() && name.size() <= WWW_PAGENAME_MAX;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') good = false;
    if (!good) {
        ERR_Appl(REQUEST, "PAC_PathPage", __LINE__, PAC_ERR_FUNCTION, name.c_str());
        return PAC_ERR_FUNCTION;
    }
    return showPage(name.c_str());
}

int PAC_FormBasketNote() {
    const char *base = WWW_LookFor("BASE");
    const char *idn = WWW_LookFor("IDN");
    if (base != nullptr) WWW_AddContent(100, base);
    if (idn != nullptr) WWW_AddContent(200, idn);
    return PAC_PathPage();
}

// The patron's address goes into slot 100 and the name into slot 200; either slot stays unfilled
// when its text is empty. An error from BOR_NameEmail is returned before a page is shown.
int PAC_FormFeedback() {
    std::string name, mail;
    int rc = BOR_NameEmail(&name, &mail);
    if (rc != 0) return rc;
    if (!mail.empty()) WWW_AddContent(100, mail.c_str());
    if (!name.empty()) WWW_AddContent(200, name.c_str());
    return PAC_PathPage();
}

int PAC_FormShortMail() {
    int rc = PAC_CheckSelection(0);
    // Only 1 means go on. On 0 the message and a refreshed page are already in the answer, so a
    // second page must not follow.
    if (rc != 1) return rc;
    return PAC_PathPage();
}

namespace {

// The set number of the form's "SET", refused with -151 unless Server gave it to this session
// (Server does not tie result sets to sessions).
long givenSet(const char *function) {
    const char *pair = WWW_GetValByName("SET");
    // A missing or unreadable SET becomes 0 and is refused like an unknown number. Accepted
    // numbers are above 0 and the refusal is negative, so callers need only test the sign.
    long number = pair != nullptr ? std::strtol(pair, nullptr, 10) : 0;
    if (number > 0 && PAC_SetGiven(number)) return number;
    ERR_Appl(REQUEST, function, __LINE__, PAC_ERR_SET, pair != nullptr ? pair : "");
    return PAC_ERR_SET;
}

} // namespace

int PAC_PresentSet() {
    long number = givenSet("PAC_PresentSet");
    if (number < 0) return static_cast<int>(number);
    // HIST_PutSet takes no argument, so the number is placed in the list set before the call. If
    // it fails, NEWRESULT and SCAN_SEQ keep their old values.
    G_PAC.listSet.number = static_cast<int32_t>(number);
    int rc = HIST_PutSet();
    if (rc != 0) return rc;
    LOG_PutInt("NEWRESULT", 1);
    LOG_PutInt("SCAN_SEQ", 0);
    return PAC_Present();
}

int PAC_ShortSort() {
    long number = givenSet("PAC_ShortSort");
    if (number < 0) return static_cast<int>(number);
    const char *key = WWW_GetValByName("KEY");
    // The sort comes before the key is stored, so a failed one leaves the session's SORT as it
    // was.
    int rc = DBA_C1021(number, key != nullptr ? key : "");
    if (rc != 0) return rc;
    LOG_PutString("SORT", key); // the next sort by the same key reverses the order
    return PAC_Present();
}

int PAC_SelectFilter() {
    // This fills G_PAC.listSet, from the stored set or from the one RES names, and the number is
    // read from there below.
    int rc = PAC_GetSet("FILE_BLST");
    if (rc != 0) return rc;
    char text[24];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(G_PAC.listSet.number));
    WWW_AddContent(100, text);
    return PAC_PathPage();
}

// Returns 1 when the caller may go on, 0 when a message page has already been produced, or the
// negative error of PAC_GetSet. With minimum 2 and one tick, the count 1 is too small, so
// PAC_MsgOut re-runs the last remembered request with the message on it. A minimum of 0 still
// refuses an empty selection, which is tested first.
int PAC_CheckSelection(int minimum) {
    int rc = PAC_GetSet("FILE_SELC");
    if (rc != 0) return rc;
    const ResultSet &s = G_PAC.selectionSet;
    if (s.number != 0 && s.ids.count != 0) {
        if (static_cast<int>(s.ids.count) >= minimum) return 1;
        PAC_MsgOut(PAC_MSG_FEWTICKS);
        return 0;
    }
    PAC_MsgOut(PAC_MSG_NOTICKS);
    return 0;
}

int PAC_Logout() { return DBA_C9099("LOGOUT"); }

int PAC_EndSession() {
    // Copied before the logout and LOG_Out, so the goodbye page can still name the library
    // afterwards.
    std::string library = WWW_Library();
    PAC_Logout();
    // An error recorded by the logout request is dropped, so a refusal by the server does not stop
    // the session from ending.
    ERR_Clear(nullptr);
    LOG_Out();
    WWW_AddContent(100, library.c_str());
    return WWW_FlushPage("bye");
}

// ---- Set numbers given to this session ----

int PAC_NoteSet(long number) {
    // A number already listed keeps its place and is not moved to the newest end.
    if (number <= 0 || PAC_SetGiven(number)) return 0;
    std::string sets = LOG_GetString("SETS");
    sets += (sets.empty() ? "" : ",") + std::to_string(number);
    // The session line keeps about 190 characters: the oldest numbers give way.
    while (sets.size() > 180) {
        size_t comma = sets.find(',');
        if (comma == std::string::npos) break;
        sets.erase(0, comma + 1);
    }
    return LOG_PutString("SETS", sets.c_str());
}

// Whole list items are compared, never parts: 12 is not found in "112,120", because "112" and
// "120" both differ from "12". An empty list gives one empty item, which matches no number.
bool PAC_SetGiven(long number) {
    std::string sets = LOG_GetString("SETS");
    std::string want = std::to_string(number);
    size_t at = 0;
    while (at <= sets.size()) {
        size_t end = sets.find(',', at);
        if (sets.compare(at, end == std::string::npos ? std::string::npos : end - at, want) == 0) return true;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return false;
}
