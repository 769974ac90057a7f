// Warden's configuration pages: the gateway's targets and its downtime in farlink.cfg.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "programs/web/admin/steward/dba.h"
#include "programs/web/admin/steward/setup.h"
#include "programs/web/admin/warden/warden.h"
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
constexpr size_t BLOCK_MAX = 35;

int record(const char *function, int code, const std::string &value) {
    ERR_Appl(MODULE, function, __LINE__, code, value.c_str());
    return code;
}

// The keys of a target section the page may write.
constexpr const char *TARGET_KEYS[] = {"Target", "User", "Pass", "Charset", "CCLRules", "TranslIn",
                                       "Timeout", "RecordSyntax", "DebugOutput", "Scan", "Navigate"};

const char *targetKey(const char *name) {
    for (const char *k : TARGET_KEYS)
        if (STR_CmpNoCase(k, name) == 0) return k;
    return nullptr;
}

bool hasPair(const char *name) { return WWW_GetValByName(name) != nullptr; }

struct Change {
    std::string section, key, value;
};

// The posted target pairs as changes, checked whole before anything is written: 0 or -165.
int collect(std::vector<Change> &changes) {
    char *name = nullptr, *value = nullptr;
    int position = 0;
    std::string block;
    bool inBlock = false;
    std::vector<std::pair<std::string, std::string>> pairs;
    while (WWW_GetNextPair(&name, &value, &position) == 0)
        pairs.push_back({name != nullptr ? name : "", value != nullptr ? value : ""});
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto &[n, v] = pairs[i];
        if (STR_CmpNoCase(n.c_str(), "BLOCK") == 0) {
            if (v.size() > BLOCK_MAX || !WAZ_TargetName(v.c_str()))
                return record("CFG_TargetEdit", ADM_ERR_SETTING, "BLOCK " + v.substr(0, BLOCK_MAX));
            block = v;
            inBlock = true;
            // Check boxes named by NEEDS up to the next BLOCK: not posted anywhere, stored "N".
            for (size_t j = i + 1; j < pairs.size() && STR_CmpNoCase(pairs[j].first.c_str(), "BLOCK") != 0; ++j) {
                if (pairs[j].first != "NEEDS") continue;
                const char *key = targetKey(pairs[j].second.c_str());
                if (key == nullptr) return record("CFG_TargetEdit", ADM_ERR_SETTING, block + " " + pairs[j].second);
                if (!hasPair(pairs[j].second.c_str())) changes.push_back({block, key, "N"});
            }
            continue;
        }
        if (!inBlock || n == "NEEDS" || n == "ZLIB" || n == "PUT_TARGET" || n == "CMD" || n == "FORMTOKEN" ||
            v.empty())
            continue;
        const char *key = targetKey(n.c_str());
        if (key == nullptr) return record("CFG_TargetEdit", ADM_ERR_SETTING, block + " " + n);
        if (v.find_first_of("\r\n") != std::string::npos)
            return record("CFG_TargetEdit", ADM_ERR_SETTING, block + " " + key);
        changes.push_back({block, key, v});
    }
    return 0;
}

// PUT_TARGET: the checked changes made, then the set written to the working copy.
int targetEdit() {
    std::vector<Change> changes;
    int rc = collect(changes);
    if (rc != 0) return rc;
    const char *block = WWW_GetValByName("BLOCK");
    if (block != nullptr) LOG_PutString("TARGET", block);
    for (const Change &c : changes)
        if ((rc = SETUP_PutParm(c.section.c_str(), c.key.c_str(), c.value.c_str())) != 0)
            return record("CFG_TargetEdit", SETUP_ERR_WRITE, c.section + " " + c.key);
    return SETUP_WriteTable(SETUP_FARLINK);
}

int targetDelete() {
    std::string target = LOG_GetString("TARGET");
    if (!target.empty()) SETUP_DelBlock(target.c_str());
    return SETUP_WriteTable(SETUP_FARLINK);
}

void targetChoice() {
    char *name = nullptr, *value = nullptr;
    int position = 0;
    while (WWW_GetNextPair(&name, &value, &position) == 0) {
        if (name == nullptr || std::strcmp(name, "ZLIB") != 0 || value == nullptr || value[0] == 0) continue;
        if (WAZ_TargetName(value)) {
            std::string upper = value;
            for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            LOG_PutString("TARGET", upper.c_str());
        }
        return;
    }
}

// The select box of the set's target sections (texts 216 and 217; none preselected).
void targetList() {
    ParamList list;
    if (SETUP_GetList(&list, nullptr) != 0) return;
    std::string options;
    for (ParamEntry *e = list.first; e != nullptr; e = e->next) {
        if (e->name == nullptr || !WAZ_TargetName(e->name)) continue;
        std::string escaped = WWW_Escape(e->name, WWW_HTML_ATTR);
        options += "<option value=\"" + escaped + "\">" + escaped + "</option>\n";
    }
    PAR_FreeList(&list);
    WWW_AddRawContent(4, options.c_str());
}

void fillSlots() {
    targetList();
    auto put = [](int slot, const char *section, const char *key) {
        const char *v = SETUP_GetString(section, key);
        if (v[0] != 0) WWW_AddContent(slot, v);
    };
    put(10, "Shutdown", "Weekday");
    put(11, "Shutdown", "Time");
    put(12, "Communication", "Host");
    put(13, "Communication", "Port");
    std::string target = LOG_GetString("TARGET");
    if (target.empty()) target = PAR_GetString(PAR_MAINSET, "Webapp", "SetupTarget");
    if (target.empty()) return;
    const char *t = target.c_str();
    WWW_AddContent(14, t);
    put(15, t, "Target");
    put(16, t, "User");
    // 17: the target's Pass is never written into the page.
    put(18, t, "RecordSyntax");
    put(19, t, "CCLRules");
    put(20, t, "TranslIn");
    put(21, t, "Timeout");
    if (SETUP_GetString(t, "Scan")[0] == 'Y') WWW_AddRawContent(22, "CHECKED");
    if (SETUP_GetString(t, "Navigate")[0] == 'Y') WWW_AddRawContent(23, "CHECKED");
}

int present(bool downtime) {
    int rc = SETUP_OpenTable(SETUP_FARLINK);
    if (rc != 0) return rc;
    if (downtime) rc = ADM_DowntimeEdit(SETUP_FARLINK);
    else if (hasPair("PUT_TARGET")) rc = targetEdit();
    else if (hasPair("DEL_TARGET")) rc = targetDelete();
    else targetChoice();
    fillSlots();
    return SETUP_FreeTable(rc);
}

// The gateway checks the session's login with every call: a session whose user it no longer
// takes is shown nothing.
int checkLogin() {
    DBA_Clear();
    int rc = DBA_C9010(&DBA_Batch(), "GET_INFO");
    MEM_DataFree(&DBA_Batch().reply);
    return rc != 0 ? record("WAZ_Sysconf", ADM_ERR_LOGIN, LOG_GetString("ADMUSER")) : 0;
}

} // namespace

bool WAZ_TargetName(const char *name) {
    return name != nullptr && std::strlen(name) == 5 && name[1] == '-';
}

int WAZ_Sysconf() {
    const std::string command = ADM_Table[ADM_Current].name;
    bool send = command.rfind("SEND_", 0) == 0;
    bool downtime = command.find("DOWNTIME") != std::string::npos;
    bool change = send || (downtime ? ADM_DowntimePosted() : hasPair("PUT_TARGET") || hasPair("DEL_TARGET"));
    int rc = checkLogin();
    if (rc != 0) return rc;
    if (change && (rc = ADM_CheckForm("WAZ_Sysconf")) != 0) return rc;
    // A send applies the pairs posted with it first, so that the live file gets them.
    rc = present(downtime);
    if (rc == ADM_ERR_SETTING) return rc; // refused: its message, nothing written
    if (rc == 0 && send) rc = SETUP_WriteFile(SETUP_FARLINK);
    if (rc != 0) return rc;
    return WWW_FlushPage(ADM_Table[ADM_Current].page);
}
