// Steward's run: the command table, the dispatcher, the login and the navigation handlers.
#include "programs/web/admin/steward/steward.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "programs/web/admin/steward/dba.h"
#include "programs/web/catalogue/com.h"
#include "programs/web/admin/steward/prp.h"
#include "programs/web/admin/steward/seal.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/interchange/web/cnt.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

constexpr const char *MODULE = "wad_adm";

int record(const char *function, int code, const char *value) {
    ERR_Appl(MODULE, function, __LINE__, code, value);
    return code;
}

// The language of the run's texts, kept here: the text layer holds it by reference.
char runLanguage[16];

const AdmCommand &row() { return ADM_Table[ADM_Current]; }

bool posted() {
    const char *method = std::getenv("REQUEST_METHOD");
    return method != nullptr && std::strcmp(method, "POST") == 0;
}

// A page name from a form: letters, digits, "_" and "-" only, so that it never becomes a path.
bool pageNameAllowed(const char *name) {
    if (name == nullptr || name[0] == 0) return false;
    for (const char *p = name; *p != 0; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_' && *p != '-') return false;
    return true;
}

// The session's pool name (POOL without its letter) into slot 1, when a pool is set.
int poolSlot() {
    const char *pool = LOG_GetString("POOL");
    return pool[0] != 0 ? WWW_AddContent(1, pool + 1) : 0;
}

int showRowPage() { return WWW_FlushPage(row().page != nullptr ? row().page : ""); }

} // namespace

const AdmCommand ADM_Commands[] = {
    {"APPEAL", "Appeal", ADM_BatchCommand, "SELECT", 0},
    {"BALANCE", "Balance", ADM_BatchCommand, "RECMESS", 0},
    {"BIND_VOLS", "BindVolumes", ADM_BatchCommand, "SUBLIB", 0},
    {"BLOCKDATE", "Blockdate", ADM_BatchCommand, "SELECT", 0},
    {"BORR_LIST", "ListBorr", ADM_BatchCommand, "MODE", 0},
    {"BUDG_CRO", "BudYear", ADM_BatchCommand, "SELECT", 0},
    {"BUDG_LIST", "ListBudg", ADM_BatchCommand, "MODE", 0},
    {"CASH_DEL", "DelFine", ADM_BatchCommand, "SELECT", 0},
    {"CASH_LIST", "ListCash", ADM_BatchCommand, "MODE", 0},
    {"CHECK", "CheckPool", ADM_BatchCommand, "FILES", 0},
    {"CHECK_URL", "CheckUrl", ADM_BatchCommand, "TYPE", 1},
    {"CLAIM", "Claim", ADM_BatchCommand, "SELECT", 0},
    {"CLAIM_ISS", "ClaimIss", ADM_BatchCommand, "SELECT", 0},
    {"CURR_LIST", "ListCurr", ADM_BatchCommand, "SELECT", 0},
    {"DDNOTIFY", "Ddnotify", ADM_BatchCommand, "SELECT", 0},
    {"DELETE", "DoDelete", ADM_BatchCommand, "FILES", 0},
    {"DEL_FILE", "DelFile", ADM_BatchCommand, "NAME", 0},
    {"DELMASTER", "DelMaster", ADM_BatchCommand, "FILE", 1},
    {"EXECUTE", "Execute", ADM_BatchCommand, "COMMAND", 0},
    {"EXPORT", "Export", ADM_BatchCommand, "DATA", 1},
    {"EXPLINK", "ExpLink", ADM_BatchCommand, "DATA", 1},
    {"FILTER", "Filter", ADM_BatchCommand, "QUERY", 0},
    {"HOLD_LIST", "ListHold", ADM_BatchCommand, "SELECT", 0},
    {"HOLD_DEL", "DelHold", ADM_BatchCommand, "STATUS", 0},
    {"IMPORT", "Import", ADM_BatchCommand, "DATA", 1},
    {"INDEX", "DoIndex", ADM_BatchCommand, "FILE", 1},
    {"ITEM_INV", "ListInv", ADM_BatchCommand, "MODE", 0},
    {"ITEM_NEW", "ListNew", ADM_BatchCommand, "MODE", 0},
    {"INVH_LIST", "ListInvh", ADM_BatchCommand, "MODE", 0},
    {"LINK", "DoLink", ADM_BatchCommand, "FILE", 1},
    {"LIST", "Listing", ADM_BatchCommand, "OUTPUT", 1},
    {"XLIST", "Listing", ADM_BatchCommand, "SELECT", 1},
    {"LOAN_OVER", "ListOver", ADM_BatchCommand, "MODE", 0},
    {"MAIL_FILE", "MailFile", ADM_BatchCommand, "NAME", 0},
    {"NUMB_DEL", "NumbDel", ADM_BatchCommand, "NAME", 0},
    {"NUMB_LIST", "NumbList", ADM_BatchCommand, "FILE", 0},
    {"NUMB_SET", "NumbSet", ADM_BatchCommand, "NAME", 0},
    {"ORDER", "Order", ADM_BatchCommand, "SUBLIB", 0},
    {"ORDR_LIST", "ListOrd", ADM_BatchCommand, "MODE", 0},
    {"PAY_LIST", "ListPaid", ADM_BatchCommand, "MODE", 0},
    {"PLIF_EXP", "PlifExp", ADM_BatchCommand, "DATA", 0},
    {"PLIF_IMP", "PlifImp", ADM_BatchCommand, "DATA", 0},
    {"POOL_PROT", "ProtPool", ADM_BatchCommand, "FILES", 0},
    {"PUBLISH", "Publish", ADM_BatchCommand, "DATA", 0},
    {"PURGE", "Purge", ADM_BatchCommand, "FILE", 0},
    {"RECALL", "Recall", ADM_BatchCommand, "START", 0},
    {"RECOVER", "Recover", ADM_BatchCommand, "START", 0},
    {"RELEASE", "Release", ADM_BatchCommand, "START", 0},
    {"REMIND", "Reminder", ADM_BatchCommand, "SELECT", 0},
    {"ROUT_ITEM", "RoutItem", ADM_BatchCommand, "MODE", 0},
    {"ROUT_MEMB", "RoutMemb", ADM_BatchCommand, "FROM", 0},
    {"ROUT_USER", "RoutUser", ADM_BatchCommand, "SELECT", 0},
    {"RUN_ZIZ", "RunZIZ", ADM_BatchCommand, "SCRIPT", 0},
    {"SAVE", "SavePool", ADM_BatchCommand, "PATH", 0},
    {"SAVE_PROT", "ProtSav", ADM_BatchCommand, "FROM", 0},
    {"SCAN", "Scan", ADM_BatchCommand, "QUERY", 1},
    {"SDI_ALL", "SdiExec", ADM_BatchCommand, "SELECT", 0},
    {"SDI_RUN", "SdiRun", ADM_BatchCommand, "SELECT", 0},
    {"SEARCH", "Search", ADM_BatchCommand, "QUERY", 1},
    {"STOP_LOAD", "LoadStop", ADM_BatchCommand, "DATA", 0},
    {"STORD_CLM", "StOrdClaim", ADM_BatchCommand, "SUBLIB", 0},
    {"SUBS_RENEW", "SubsRenew", ADM_BatchCommand, "FROM", 0},
    {"UPDATE", "Update", ADM_BatchCommand, "SCRIPT", 1},
    {"UPLOAD", "Upload", ADM_BatchCommand, "RECMESS", 0},
    {"USER_COPY", "CopyUser", ADM_BatchCommand, "NAME", 0},
    {"USER_LIST", "ListUser", ADM_BatchCommand, nullptr, 0},
    {"VEND_LIST", "ListVend", ADM_BatchCommand, "MODE", 0},
    {"BATCH", "Batch", ADM_TextCommand, nullptr, 0},
    {"PARM_EXP", "ParmExport", ADM_TextCommand, nullptr, 0},
    {"PARM_IMP", "ParmImport", ADM_TextCommand, nullptr, 0},
    {"TAB_EXP", "TabExport", ADM_TextCommand, nullptr, 0},
    {"TAB_IMP", "TabImport", ADM_TextCommand, nullptr, 0},
    {"STAT_Purveyor", nullptr, ADM_Statistic, "FROM", 0},
    {"STAT_Bor", nullptr, ADM_Statistic, "YEAR", 0},
    {"STAT_Item", nullptr, ADM_Statistic, "YEAR", 0},
    {"STAT_Loan", nullptr, ADM_Statistic, "YEAR", 0},
    {"STAT_Statistic", nullptr, ADM_Statistic, "FROM", 1},
    {"STAT_Report", nullptr, ADM_StatReport, "LINES", 1},
    {"DISPLAY", "Display", ADM_Display, "NO", 0},
    {"DUMP", "DumpPool", ADM_Dump, "FILES", 0},
    {"GET", "ListSet", ADM_Get, "LINK", 0},
    {"LIST_SET", "ListSet", ADM_ListSet, "START", 0},
    {"NUMB_ADD", "NumbAdd", ADM_NumbAdd, "NAME", 0},
    {"POOL_INIT", "InitPool", ADM_PoolInit, "START", 0},
    {"RESTORE", "LoadPool", ADM_Restore, nullptr, 0},
    {"SETSHUT", "SetShut", ADM_SetShut, "TIME", 0},
    {"XGETREC", "XEdit", ADM_XGetRec, nullptr, 0},
    {"XPUTREC", "XEdit", ADM_XPutRec, nullptr, 0},
    {"XNEWREC", "XEdit", ADM_XNewRec, nullptr, 0},
    {"FILE_PUT", "Fileio", ADM_FileIo, nullptr, 0},
    {"FILE_GET", "Fileio", ADM_FileIo, nullptr, 0},
    {"FILE_VIEW", "FileView", ADM_FileView, "PATH", 0},
    {"VIEWSTAT", "ViewStat", ADM_ViewStat, nullptr, 0},
    {"VIEWPROT", "ViewProt", ADM_ViewProt, "JOBNO", 0},
    {"VIEWLOG", "Plain", ADM_ViewLog, nullptr, 0},
    {"LIST_DIR", "ListDir", ADM_ListDir, nullptr, 0},
    {"PRINT_DIR", "PrintDir", ADM_ListDir, nullptr, 0},
    {"MAIL_DIR", "MailDir", ADM_MailDir, nullptr, 0},
    {"MAINT_USER", "MaintUser", ADM_MaintUser, nullptr, 0},
    {"SDI_SEARCH", "SdiSearch", ADM_SdiSearch, "BARCODE", 0},
    {"LIST_SDI", "SdiSearch", ADM_SdiList, nullptr, 0},
    {"SDI_GET", "SdiForm", ADM_SdiGet, nullptr, 0},
    {"SDI_PREPARE", "SdiNew", ADM_SdiPrepare, nullptr, 0},
    {"SDI_DELETE", "SdiSearch", ADM_SdiDelete, nullptr, 0},
    {"SDI_MODIFY", "SdiSearch", ADM_SdiModify, nullptr, 0},
    {"SDI_NEW", "SdiSearch", ADM_SdiNew, nullptr, 0},
    {"LOGIN", "Logged", ADM_Login, nullptr, 0},
    {"LOGOUT", "Index", ADM_Logout, nullptr, 0},
    {"LANGUAGE", "Logged", ADM_Language, nullptr, 0},
    {"Top", "Logged", ADM_Top, nullptr, 0},
    {"ServiceMenu", "Top", ADM_ServiceMenu, nullptr, 0},
    {"StartAdmi", "Top", ADM_StartMenu, nullptr, 0},
    {"StartLender", "Top", ADM_StartMenu, nullptr, 0},
    {"StartPurveyor", "Top", ADM_StartMenu, nullptr, 0},
    {"StartSeri", "Top", ADM_StartMenu, nullptr, 0},
    {"StartStat", "Top", ADM_StartMenu, nullptr, 0},
    {"StartBatch", "Top", ADM_StartMenu, nullptr, 0},
    {"StartSetup", "Top", ADM_StartMenu, nullptr, 0},
    {"StartIntf", "Top", ADM_StartMenu, nullptr, 0},
    {"StartProf", "Top", ADM_StartMenu, nullptr, 0},
    {"SELPOOL", "SelPool", ADM_SelPool, nullptr, 0},
    {"SETPOOL", nullptr, ADM_SetPool, nullptr, 0},
    {"SELSUBL", "SelSublib", ADM_SelSublib, nullptr, 0},
    {"SETSUBL", nullptr, ADM_SetSublib, nullptr, 0},
    {"FLUSH", nullptr, ADM_Flush, "NAME", 0},
    {"OPENING", "Calendar", ADM_Calendar, nullptr, 0},
    {"DEL_CLOSED", "Calendar", ADM_Calendar, nullptr, 0},
    {"LOAD_KAL", "Calendar", ADM_Calendar, nullptr, 0},
    {"SYSCONF", "Sysconf", ADM_Sysconf, nullptr, 0},
    {"SEND_SYSCONF", "Sysconf", ADM_Sysconf, nullptr, 0},
    {"DOWNTIME", "Downtime", ADM_Sysconf, nullptr, 0},
    {"SEND_DOWNTIME", "Downtime", ADM_Sysconf, nullptr, 0},
    {"TABLES", "Tables", ADM_Tables, nullptr, 0},
    {"DEL_TABENT", "Tables", ADM_Tables, nullptr, 0},
    {"LOAD_TABLE", "Tables", ADM_Tables, nullptr, 0},
    {"PERIODS", "Periods", ADM_ParmTable, nullptr, 0},
    {"DEL_PERIOD", "Periods", ADM_ParmTable, nullptr, 0},
    {"LOAD_PERIODS", "Periods", ADM_ParmTable, nullptr, 0},
    {"IPERIODS", "ItemPeriods", ADM_ParmTable, nullptr, 0},
    {"DEL_IPERIOD", "ItemPeriods", ADM_ParmTable, nullptr, 0},
    {"LOAD_IPERIODS", "ItemPeriods", ADM_ParmTable, nullptr, 0},
    {"BPERIODS", "BorrPeriods", ADM_ParmTable, nullptr, 0},
    {"DEL_BPERIOD", "BorrPeriods", ADM_ParmTable, nullptr, 0},
    {"LOAD_BPERIODS", "BorrPeriods", ADM_ParmTable, nullptr, 0},
    {"LIMITS", "Limits", ADM_ParmTable, nullptr, 0},
    {"DEL_LIMIT", "Limits", ADM_ParmTable, nullptr, 0},
    {"LOAD_LIMITS", "Limits", ADM_ParmTable, nullptr, 0},
    {"IPERMS", "ItemPerms", ADM_ParmTable, nullptr, 0},
    {"DEL_IPERM", "ItemPerms", ADM_ParmTable, nullptr, 0},
    {"LOAD_IPERMS", "ItemPerms", ADM_ParmTable, nullptr, 0},
    {"BPERMS", "BorrPerms", ADM_ParmTable, nullptr, 0},
    {"DEL_BPERM", "BorrPerms", ADM_ParmTable, nullptr, 0},
    {"LOAD_BPERMS", "BorrPerms", ADM_ParmTable, nullptr, 0},
    {"FINES", "Fines", ADM_ParmTable, nullptr, 0},
    {"DEL_FINE", "Fines", ADM_ParmTable, nullptr, 0},
    {"LOAD_FINES", "Fines", ADM_ParmTable, nullptr, 0},
    {"BFINES", "BorrFines", ADM_ParmTable, nullptr, 0},
    {"DEL_BFINE", "BorrFines", ADM_ParmTable, nullptr, 0},
    {"LOAD_BFINES", "BorrFines", ADM_ParmTable, nullptr, 0},
    {"REMINDS", "Reminds", ADM_ParmTable, nullptr, 0},
    {"DEL_REMIND", "Reminds", ADM_ParmTable, nullptr, 0},
    {"LOAD_REMIND", "Reminds", ADM_ParmTable, nullptr, 0},
    {"SUBLIBS", "Sublibs", ADM_ParmTable, nullptr, 0},
    {"DEL_SUBLIB", "Sublibs", ADM_ParmTable, nullptr, 0},
    {"ADDRESS", "Address", ADM_ParmTable, nullptr, 0},
    {"LOAD_ADDRESS", "Address", ADM_ParmTable, nullptr, 0},

    {nullptr, nullptr, nullptr, nullptr, 0},
};

const AdmCommand *ADM_Table = ADM_Commands;
int (*ADM_BareNamePath)(const char *name) = ADM_BareName;
int ADM_Current = -1;
char ADM_CommandLine[ADM_LINE_MAX + 1];

int ADM_FindCommand(const char *name) {
    if (name == nullptr) return -1;
    for (int i = 0; ADM_Table[i].name != nullptr; ++i)
        if (STR_CmpNoCase(ADM_Table[i].name, name) == 0) return i;
    return -1;
}

int ADM_RunRow(int index) {
    ADM_Current = index;
    ADM_CommandLine[0] = 0;
    DBA_Batch().header.action[0] = 0;
    return ADM_Table[index].handler();
}

int ADM_ShowRowPage() { return showRowPage(); }
bool ADM_PageNameAllowed(const char *name) { return pageNameAllowed(name); }

int ADM_BareName(const char *name) {
    if (!pageNameAllowed(name)) return record("ADM_BareName", ADM_ERR_UNKNOWN, name);
    if (LOG_GetString("ADMUSER")[0] == 0) {
        LOG_PutString("TASK", name);
        if (STR_nCmpNoCase(name, "Start", 5) == 0 || STR_nCmpNoCase(name, "Top", 3) == 0)
            return WWW_FlushPage("AdmiLogin");
        return LOG_Check();
    }
    int index = ADM_FindCommand(name);
    if (index < 0) return record("ADM_BareName", ADM_ERR_UNKNOWN, name);
    if (int rc = ADM_CheckAdmin(); rc != 0) return rc;
    return ADM_RunRow(index);
}

int ADM_Request() {
    char *name = nullptr, *value = nullptr;
    int position = 0;
    if (WWW_GetNextPair(&name, &value, &position) != 0) return WWW_FlushPage("Index");
    if (name != nullptr && name[0] != 0 && value == nullptr) return ADM_BareNamePath(name);
    const char *cmd = WWW_GetValByName("CMD");
    if (cmd == nullptr || cmd[0] == 0) return record("ADM_Request", ADM_ERR_NOCMD, nullptr);
    if (STR_CmpNoCase(cmd, "LOGIN") != 0) {
        int rc = LOG_Check();
        if (rc != 0) return rc;
    }
    int index = ADM_FindCommand(cmd);
    if (index < 0) return record("ADM_Request", ADM_ERR_UNKNOWN, cmd);
    // Every page but the login's (and the logout) asks Server first whether the session's user
    // still holds the administrator right: a right taken away shows nothing more.
    if (STR_CmpNoCase(cmd, "LOGIN") != 0 && STR_CmpNoCase(cmd, "LOGOUT") != 0) {
        if (int rc = ADM_CheckAdmin(); rc != 0) return rc;
    }
    return ADM_RunRow(index);
}

// A request a browser sent from a page of another site names that site in Origin; one of
// Steward's own pages names this host (a request without Origin, as older browsers and tools
// send it, is judged by the token alone).
bool foreignOrigin() {
    const char *origin = std::getenv("HTTP_ORIGIN");
    if (origin == nullptr || origin[0] == 0) return false;
    const char *host = std::getenv("HTTP_HOST");
    if (host == nullptr || host[0] == 0) return true;
    const char *https = std::getenv("HTTPS");
    bool secure = https != nullptr && (STR_CmpNoCase(https, "on") == 0 || std::strcmp(https, "1") == 0);
    return std::string(origin) != std::string(secure ? "https://" : "http://") + host;
}

int ADM_CheckAdmin() {
    // USER_INFO is for administrators only: Server's answer is the check of the right.
    char line[64];
    std::snprintf(line, sizeof line, "USER_INFO NAME=\"%.10s\" POOL=\"\"", LOG_GetString("ADMUSER"));
    // The check is no command of the page: the job, set and line count that the session keeps
    // from the page's last command stay as they were.
    const char *kept[] = {"JOBNO", "SETNO", "TOTAL"};
    std::string before[3];
    for (int i = 0; i < 3; ++i) before[i] = LOG_GetString(kept[i]);
    DBA_Clear();
    int rc = DBA_C9010(&DBA_Batch(), line);
    MEM_DataFree(&DBA_Batch().reply);
    for (int i = 0; i < 3; ++i) {
        if (before[i].empty()) LOG_DelString(kept[i]);
        else LOG_PutString(kept[i], before[i].c_str());
    }
    return rc != 0 ? record("ADM_CheckAdmin", ADM_ERR_LOGIN, LOG_GetString("ADMUSER")) : 0;
}

int ADM_CheckForm(const char *function) {
    if (foreignOrigin()) return record(function, ADM_ERR_FORM, std::getenv("HTTP_ORIGIN"));
    // Compared in full whatever the first difference, so the time tells nothing of the token.
    const char *sent = posted() ? WWW_GetValByName("FORMTOKEN") : nullptr;
    std::string kept = LOG_GetString("form_token");
    bool same = sent != nullptr && kept.size() == ADM_FORM_TOKEN && std::strlen(sent) == kept.size();
    unsigned char diff = 0;
    for (size_t i = 0; same && i < kept.size(); ++i)
        diff |= static_cast<unsigned char>(sent[i] ^ kept[i]);
    if (same && diff == 0) return 0;
    return record(function, ADM_ERR_FORM, nullptr);
}

int ADM_Login() {
    // The login is read from a POST body only: a query string lands in the web server's log.
    const char *user = posted() ? WWW_GetValByName("ADMUSER") : nullptr;
    const char *password = posted() ? WWW_GetValByName("ADMPASS") : nullptr;
    if (user == nullptr) return record("ADM_Login", ADM_ERR_FIELD, "ADMUSER");
    if (user[0] == 0) {
        WWW_MsgOut(156);
        return 0;
    }
    if (password == nullptr) return record("ADM_Login", ADM_ERR_FIELD, "ADMPASS");
    if (password[0] == 0) {
        WWW_MsgOut(156);
        return 0;
    }

    char formUser[11], formPassword[11];
    std::snprintf(formUser, sizeof formUser, "%.10s", user);
    std::snprintf(formPassword, sizeof formPassword, "%.10s", password);
    // Sealed before anything is sent: without its key no login is kept, so none is made.
    std::string sealed;
    int rc = ADM_SealPassword(formPassword, &sealed);
    if (rc != 0) return rc;
    // A session that holds a login already sends that one (DBA_C9010), and keeps it.
    bool first = LOG_GetString("ADMUSER")[0] == 0;
    // The login of a user without the administrator right is refused: Server answers
    // USER_INFO to administrators only.
    char check[64];
    std::snprintf(check, sizeof check, "USER_INFO NAME=\"%s\" POOL=\"\"", first ? formUser : LOG_GetString("ADMUSER"));
    DBA_Clear();
    std::memcpy(DBA_Batch().header.user_name, formUser, sizeof formUser);
    std::memcpy(DBA_Batch().header.user_password, formPassword, sizeof formPassword);
    rc = DBA_C9010(&DBA_Batch(), check);
    MEM_DataFree(&DBA_Batch().reply);
    if (rc != 0) {
        std::memset(formPassword, 0, sizeof formPassword);
        return rc;
    }
    DBA_Clear();
    std::memcpy(DBA_Batch().header.user_name, formUser, sizeof formUser);
    std::memcpy(DBA_Batch().header.user_password, formPassword, sizeof formPassword);
    rc = DBA_C9010(&DBA_Batch(), "GET_INFO");
    std::memset(formPassword, 0, sizeof formPassword);
    if (rc != 0) return rc;
    if (first) {
        // A new session id for the logged-in session: an id known before the login is no key.
        rc = LOG_NewId();
        if (rc == 0) rc = LOG_PutString("ADMUSER", formUser);
        if (rc == 0) rc = LOG_PutString("ADMPASS", sealed.c_str());
        if (rc != 0) return rc;
        // Server keeps the result sets of the session's calls under this id (DBA_C9010).
        std::string server;
        rc = ADM_ServerSession(LOG_GetSessionId(), &server);
        if (rc == 0) rc = LOG_PutString("SRVSESSION", server.c_str());
        // The forms that change something carry it ("&form_token" of the pages).
        std::string token;
        if (rc == 0) rc = ADM_FormToken(LOG_GetSessionId(), &token);
        if (rc == 0) rc = LOG_PutString("form_token", token.c_str());
        if (rc != 0) return rc;
    }
    const char *file = FRM_GetReplyVal("FILE");
    if (file != nullptr) LOG_PutString("EXTF", file);
    const char *sublib = FRM_GetReplyVal("SUBLIB");
    if (sublib != nullptr) LOG_PutString("SUBLIB", sublib);
    const char *pool = FRM_GetReplyVal("POOL");
    if (pool != nullptr) {
        std::string kept = pool;
        LOG_PutString("POOL", kept.c_str());
        WWW_AddContent(1, kept.c_str() + 1);
    }
    MEM_DataFree(&DBA_Batch().reply);
    LOG_PutString("LANGUAGE", PAR_GetString(PAR_MAINSET, "Webapp", "Application"));
    std::string task = LOG_GetString("TASK");
    int index = task.size() > 5 ? ADM_FindCommand(task.c_str()) : -1;
    if (index > 0) {
        ADM_Current = index;
        return ADM_StartMenu();
    }
    return showRowPage();
}

int ADM_Logout() {
    LOG_Out();
    return showRowPage();
}

int ADM_StartMenu() {
    std::string name = row().name;
    std::string menu = (name.size() > 5 ? name.substr(5) : "") + "Menu";
    LOG_PutString("MENU", menu.c_str());
    LOG_DelString("TASK");
    WWW_AddContent(1, menu.c_str());
    return showRowPage();
}

// The page of the request is still in the language its texts were read in: the new one is
// stored after the page was written, for the requests that follow.
int showInLanguage(const char *language) {
    poolSlot();
    std::string next = language != nullptr ? language : "";
    int rc = showRowPage();
    if (language != nullptr) LOG_PutString("LANGUAGE", next.c_str());
    return rc;
}

int ADM_Top() { return showInLanguage(WWW_GetValByName("LANGUAGE")); }

int ADM_Language() {
    const char *language = WWW_GetValByName("NAME");
    if (language == nullptr) language = WWW_GetValByName("LANGUAGE");
    return showInLanguage(language);
}

int ADM_ServiceMenu() {
    poolSlot();
    std::string menu = LOG_GetString("MENU");
    return WWW_FlushPage(menu.c_str());
}

int ADM_SelPool() {
    int rc = PRP_SelPool(1);
    return rc != 0 ? rc : showRowPage();
}

int ADM_SetPool() {
    const char *pool = WWW_GetValByName("POOL");
    if (pool != nullptr) LOG_PutString("POOL", pool);
    return ADM_ServiceMenu();
}

int ADM_SelSublib() {
    std::string current = LOG_GetString("SUBLIB");
    int rc = PRP_SelTable("SUB-LIBRARY", current.c_str(), 1);
    return rc != 0 ? rc : showRowPage();
}

int ADM_SetSublib() {
    const char *sublib = WWW_GetValByName("SUBLIB");
    if (sublib != nullptr) LOG_PutString("SUBLIB", sublib);
    return ADM_ServiceMenu();
}

int ADM_Flush() {
    const char *name = WWW_GetValByName("NAME");
    if (!pageNameAllowed(name)) return record("ADM_Flush", ADM_ERR_UNKNOWN, name);
    return WWW_FlushPage(name);
}

int ADM_Main(const char *config) {
    if (PAR_Config(config) != 0) WWW_HardErr("Error reading configuration!");
    if (WWW_ReadPairs() == WWW_ERR_TOOBIG) {
        // Past the bounds of a request: the error page, and the session is not touched.
        TXT_Lang(PAR_GetString(PAR_MAINSET, "Webapp", "Application"));
        WWW_ErrOut(nullptr);
        PAR_FreeCfg();
        return 1;
    }
    int rc = LOG_In();
    if (rc == WWW_ERR_SESSIONID) {
        if (WWW_FlushPage("Restart") != 0) WWW_ErrOut(nullptr);
        return 1;
    }
    if (rc != 0) {
        WWW_ErrOut(nullptr);
        return 1;
    }
    std::snprintf(runLanguage, sizeof runLanguage, "%s", LOG_GetString("LANGUAGE"));
    TXT_Lang(runLanguage);
    rc = ADM_Request();
    CNT_Access();
    WWW_FreeContent(nullptr);
    WWW_FreePages(nullptr);
    if (rc != 0 && rc != 1) WWW_ErrOut(nullptr);
    DBA_EndRun();
    WWW_ClearPairs(nullptr);
    LOG_Off();
    CloseConnection(); // the run's one Server connection ends with the run
    PAR_FreeCfg();
    return 0;
}
