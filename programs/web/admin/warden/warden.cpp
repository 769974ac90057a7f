// Warden's table and handlers on Steward's frame.
#include "programs/web/admin/warden/warden.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "programs/web/admin/steward/dba.h"
#include "programs/web/admin/steward/prp.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

constexpr const char *MODULE = "waz_cmd";
constexpr uint32_t REPLY_FULL = 99999;
constexpr int PROT_LINES = 999;

int record(const char *function, int code, const char *value) {
    ERR_Appl(MODULE, function, __LINE__, code, value);
    return code;
}

const AdmCommand &row() { return ADM_Table[ADM_Current]; }

// The page of the form's PAGE (a page name only), else the row's.
const char *formPage() {
    const char *page = WWW_GetValByName("PAGE");
    return ADM_PageNameAllowed(page) ? page : (row().page != nullptr ? row().page : "");
}

// ` name="value"` with the value as posted (not trimmed), its quotes doubled and its line
// breaks turned into blanks (a batch line ends at one): 1 written, 0 the line full, -126 a value
// longer than a batch parameter keeps.
int addParm(char *line, const char *name, const char *value) {
    if (std::strlen(value) > ADM_VALUE_MAX) return record("WAZ_MakeCmdLine", ADM_ERR_VALUE, name);
    std::string quoted;
    for (const char *p = value; *p != 0; ++p) {
        if (*p == '"') quoted += '"';
        quoted += (*p == '\r' || *p == '\n') ? ' ' : *p;
    }
    size_t used = std::strlen(line);
    if (used + std::strlen(name) + quoted.size() + 4 > ADM_PARM_LINE) return 0;
    std::snprintf(line + used, ADM_LINE_MAX + 1 - used, " %s=\"%s\"", name, quoted.c_str());
    return 1;
}

} // namespace

const AdmCommand WAZ_Commands[] = {
    {"BATCH", "ZBatch", ADM_TextCommand, nullptr, 0},
    {"EXECUTE", "ZExecute", WAZ_BatchCommand, "COMMAND", 0},
    {"EXPORT", "ZExport", WAZ_BatchCommand, "SELECT", 1},
    {"FILE_PUT", "ZFileio", WAZ_FileIo, nullptr, 0},
    {"FILE_GET", "ZFileio", WAZ_FileIo, nullptr, 0},
    {"LANGUAGE", "ZLogged", ADM_Language, nullptr, 0},
    {"LOGIN", "ZLogged", WAZ_Login, nullptr, 0},
    {"LOGOUT", "Index", ADM_Logout, nullptr, 0},
    {"SELPOOL", "SelPool", ADM_SelPool, nullptr, 0},
    {"SETPOOL", nullptr, ADM_SetPool, nullptr, 0},
    {"SETSHUT", "ZSetShut", WAZ_SetShut, "TIME", 0},
    {"ServiceMenu", "ZTop", ADM_ServiceMenu, nullptr, 0},
    {"StartAdmz", "ZTop", WAZ_StartMenu, nullptr, 0},
    {"StartSetupz", "ZTop", WAZ_StartMenu, nullptr, 0},
    {"Top", "ZLogged", ADM_Top, nullptr, 0},
    {"USER_LIST", "ListUser", WAZ_BatchCommand, nullptr, 0},
    {"VIEWLOG", "Plain", WAZ_ViewLog, nullptr, 0},
    {"VIEWPROT", "ZViewProt", WAZ_ViewProt, "JOBNO", 0},
    {"DOWNTIME", "ZDowntime", WAZ_Sysconf, nullptr, 0},
    {"SEND_DOWNTIME", "ZDowntime", WAZ_Sysconf, nullptr, 0},
    {"SYSCONF", "ZSysconf", WAZ_Sysconf, nullptr, 0},
    {"SEND_SYSCONF", "ZSysconf", WAZ_Sysconf, nullptr, 0},
    {nullptr, nullptr, nullptr, nullptr, 0},
};

int WAZ_Main() {
    ADM_Table = WAZ_Commands;
    ADM_BareNamePath = WAZ_BareName;
    return ADM_Main("farlink.cfg");
}

int WAZ_BareName(const char *name) {
    if (!ADM_PageNameAllowed(name)) return record("WAZ_BareName", ADM_ERR_UNKNOWN, name);
    if (LOG_GetString("ADMUSER")[0] == 0) {
        if (STR_nCmpNoCase(name, "Start", 5) == 0 || STR_nCmpNoCase(name, "Top", 3) == 0)
            return WWW_FlushPage("AdmizLogin");
        return LOG_Check();
    }
    int index = ADM_FindCommand(name);
    if (index < 0) return record("WAZ_BareName", ADM_ERR_UNKNOWN, name);
    // A bare name runs its row as CMD does: after the gateway has taken the session's user as
    // an administrator (its batch row asks the right of every call).
    if (int rc = ADM_CheckAdmin(); rc != 0) return rc;
    return ADM_RunRow(index);
}

int WAZ_Login() {
    // Steward's login (POST only, the password sealed, a new session id, the form token); it
    // shows the row's page, as Warden keeps no pending task.
    LOG_DelString("TASK");
    return ADM_Login();
}

int WAZ_StartMenu() {
    std::string name = row().name;
    std::string menu = name.substr(5) + "Menu";
    LOG_PutString("MENU", menu.c_str());
    WWW_AddContent(1, menu.c_str());
    // The frame page, then the menu's own page after it.
    int rc = ADM_ShowRowPage();
    return rc != 0 ? rc : WWW_FlushPage(menu.c_str());
}

const char *WAZ_MakeCmdLine() {
    const char *action = DBA_Batch().header.action;
    const char *cmd = WWW_GetValByName("CMD");
    std::snprintf(ADM_CommandLine, sizeof ADM_CommandLine, "%s",
                  action[0] != 0 ? action : (cmd != nullptr ? cmd : ""));
    char *name = nullptr, *value = nullptr;
    int position = 0;
    bool period = false, full = false;
    while (WWW_GetNextPair(&name, &value, &position) == 0) {
        std::string pair = name != nullptr ? name : "";
        if (pair == "CMD" || pair == "CALL" || pair == "YEAR" || pair == "MONTH" || pair == "DAY" ||
            pair == "FORMTOKEN" || pair == "PAGE")
            continue;
        if (pair == "PERIOD_FROM" || pair == "PERIOD_TO") {
            period = true;
            continue;
        }
        if (full || value == nullptr || value[0] == 0) continue;
        int rc = addParm(ADM_CommandLine, name, value);
        if (rc < 0) return nullptr;
        if (rc == 0) full = true;
    }
    const char *from = WWW_GetValByName("PERIOD_FROM");
    if (period && from != nullptr && from[0] != 0) {
        const char *to = WWW_GetValByName("PERIOD_TO");
        std::string select = std::string(from) + " < " + (to != nullptr && to[0] != 0 ? to : DAT_Sysdate("YYYYMMDD"));
        if (!full && addParm(ADM_CommandLine, "SELECT", select.c_str()) < 0) return nullptr;
    }
    return ADM_CommandLine;
}

int WAZ_BatchCommand() {
    int rc;
    if (row().fileList != 0 && (rc = PRP_SelFile(4)) != 0) return rc;
    if (WWW_GetValByName("POOL") == nullptr) {
        char library[6];
        std::snprintf(library, sizeof library, "%.5s", WWW_Library());
        WWW_AddContent(8, library);
    }
    if (row().required != nullptr && WWW_GetValByName(row().required) == nullptr)
        return WWW_FlushPage(formPage());
    // Every batch command a form sends needs the session's form token (some replace files).
    if ((rc = ADM_CheckForm("WAZ_BatchCommand")) != 0) return rc;
    std::string action = DBA_Batch().header.action;
    if (WAZ_MakeCmdLine() == nullptr) return ADM_ERR_VALUE;
    std::string line = ADM_CommandLine;
    const char *file = WWW_GetValByName("FILE");
    if (row().fileList != 0 && file != nullptr) {
        LOG_PutString("EXTF", file);
        LOG_DelString("FORMAT");
    }
    DBA_Clear();
    if ((rc = DBA_C9010(&DBA_Batch(), line.c_str())) != 0) return rc;
    if (DBA_Batch().filename[0] != 0) LOG_PutString(row().name, DBA_Batch().filename);
    char *rows = nullptr;
    if (FRM_ReplyList(&rows) == 0 && rows != nullptr) {
        WWW_AddRawContent(9, rows);
        MEM_Free(rows);
    }
    PRP_MakeProtLink(3);
    if (row().required != nullptr) {
        const char *required = WWW_GetValByName(row().required);
        if (required != nullptr) WWW_AddContent(6, required);
    }
    if (row().fileList != 0 && (rc = PRP_SelFile(4)) != 0) return rc;
    WWW_AddSubstContent(1, TXT_Get(2));
    rc = WWW_FlushPage(formPage());
    MEM_DataFree(&DBA_Batch().reply);
    return rc;
}

int WAZ_SetShut() {
    std::snprintf(DBA_Batch().header.action, sizeof DBA_Batch().header.action, "%s",
                  WWW_GetValByName("DOWN") != nullptr ? "DOWN" : "SETSHUT");
    return WAZ_BatchCommand();
}

// Steward's file transfer page without the ISO switch (the gateway has none).
int WAZ_FileIo() { return ADM_FileTransferPage("WAZ_FileIo", false); }

int WAZ_ViewProt() {
    const char *form = WWW_GetValByName("JOBNO");
    if (form == nullptr) return WWW_FlushPage(row().page);
    long job = std::atol(form);
    char number[32];
    std::snprintf(number, sizeof number, "%04ld", job);
    WWW_AddContent(3, number);
    std::string base = PAR_GetString(PAR_MAINSET, "Files", "UtilProt");
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%04ld", job);
    std::string path = (base.empty() ? std::string("../temp/prot") : base) + suffix;
    WWW_AddContent(1, path.c_str());
    std::ifstream in(path, std::ios::binary);
    if (!in) return record("WAZ_ViewProt", ADM_ERR_PROT, path.c_str());
    std::string text, lineText;
    int lines = 0;
    while (std::getline(in, lineText)) {
        if (++lines > PROT_LINES) {
            text += "\nMORE ...";
            break;
        }
        text += lineText + "\n";
    }
    WWW_AddContent(2, text.c_str());
    return WWW_FlushPage(row().page);
}

// The line's leading job number (six characters) linked by text 206 (number, the six
// characters), whether or not the job's protocol is there; a template empty or over 87
// characters links nothing.
std::string WAZ_LinkLogLine(const std::string &line) { return ADM_JobLinkOf(line); }

int WAZ_ViewLog() {
    std::snprintf(ADM_CommandLine, sizeof ADM_CommandLine, "VIEWLOG");
    for (const char *name : {"JOBNO", "PAGE"}) {
        int rc = ADM_AddParm(ADM_CommandLine, name, WWW_GetValByName(name));
        if (rc < 0) return rc;
    }
    std::string line = ADM_CommandLine;
    DBA_Clear();
    int rc = DBA_C9010(&DBA_Batch(), line.c_str());
    if (rc != 0) return rc;
    char *copy = nullptr;
    FRM_GetReplyVal("JOBLOG", &copy);
    std::string log = copy != nullptr ? copy : "";
    MEM_Free(copy);
    // The lines escaped first, then linked: the links are the only markup.
    std::string escaped = WWW_Escape(log, WWW_HTML_TEXT), linked;
    size_t start = 0;
    while (start < escaped.size()) {
        size_t end = escaped.find('\n', start);
        std::string one = escaped.substr(start, end == std::string::npos ? std::string::npos : end - start);
        linked += WAZ_LinkLogLine(one);
        if (end == std::string::npos) break;
        linked += '\n';
        start = end + 1;
    }
    WWW_AddSubstContent(2, linked.c_str());
    const char *job = FRM_GetReplyVal("JOBNO");
    long n = job != nullptr ? std::atol(job) : 0;
    PRP_MakePageLink(211, n, 4);
    PRP_MakePageLink(212, n, 5);
    MEM_DataFree(&DBA_Batch().reply);
    return WWW_FlushPage(row().page);
}

