// The server configuration page and the downtime editor: korvella.cfg changed through the
// session's working copy (SETUP_), sent over the live file by SEND_SYSCONF and SEND_DOWNTIME.
// Only the settings the page shows can be written, each in its own section and with a value
// of its kind: the file also holds the address filters, the keys and the folders, which a form
// must never reach.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "programs/web/admin/steward/setup.h"
#include "programs/web/admin/steward/steward.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/www.h"

namespace {

constexpr const char *MODULE = "wad_sysconf";
constexpr size_t BLOCK_MAX = 35;

enum class Kind { Text, Number, Check, Time, Weekday, Host };

struct Setting {
    int slot;
    const char *section, *key;
    Kind kind;
};

const Setting SETTINGS[] = {
    {10, "Shutdown", "Weekday", Kind::Weekday},     {11, "Shutdown", "Time", Kind::Time},
    {12, "Communication", "Host", Kind::Host},      {13, "Communication", "Port", Kind::Number},
    {14, "Communication", "MaxConns", Kind::Number}, {15, "Communication", "Mail", Kind::Text},
    {16, "WebApp", "MailFrom", Kind::Text},          {20, "PoolSave", "Directory", Kind::Text},
    {21, "PoolSave", "Confirm", Kind::Check},        {25, "Sublibs", "SublibMode", Kind::Check},
    {26, "Sublibs", "Default", Kind::Text},          {27, "Acquisition", "Currency", Kind::Text},
    {28, "Acquisition", "PublDescription", Kind::Text}, {29, "Acquisition", "CheckBudget", Kind::Check},
    {30, "Acquisition", "CreateItem", Kind::Check},  {31, "Acquisition", "VendorArrival", Kind::Check},
    {32, "Circulation", "Storeroom", Kind::Text},    {33, "Circulation", "HoldAvail", Kind::Check},
    {34, "Circulation", "ForceSelfService", Kind::Check}, {35, "TreeView", "MaxLevel", Kind::Number},
    {36, "TreeView", "MaxRecords", Kind::Number},    {37, "TreeView", "InvertRecords", Kind::Check},
    {38, "Limits", "MaxPrintList", Kind::Number},    {39, "Limits", "LoanHistory", Kind::Number},
    {40, "Limits", "MaxJobNo", Kind::Number},
};

const char *const DAY_NAMES[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

int record(const char *function, int code, const std::string &value) {
    ERR_Appl(MODULE, function, __LINE__, code, value.c_str());
    return code;
}

const Setting *findSetting(const char *section, const char *key) {
    for (const Setting &s : SETTINGS)
        if (strcasecmp(s.section, section) == 0 && strcasecmp(s.key, key) == 0) return &s;
    return nullptr;
}

bool isDay(const std::string &name) {
    for (const char *d : DAY_NAMES)
        if (name == d) return true;
    return false;
}

// "HH:MI" of a day's time.
bool isTime(const std::string &v) {
    return v.size() == 5 && std::isdigit(static_cast<unsigned char>(v[0])) && std::isdigit(static_cast<unsigned char>(v[1])) &&
           v[2] == ':' && std::isdigit(static_cast<unsigned char>(v[3])) && std::isdigit(static_cast<unsigned char>(v[4])) &&
           (v[0] - '0') * 10 + (v[1] - '0') <= 23 && v[3] <= '5';
}

// Weekday names separated by blanks ("Mon Wed Fri"), or one range ("Mon-Fri").
bool isWeekdays(const std::string &v) {
    if (v.size() == 7 && v[3] == '-') return isDay(v.substr(0, 3)) && isDay(v.substr(4, 3));
    size_t at = 0, names = 0;
    while (at < v.size()) {
        if (v[at] == ' ') {
            ++at;
            continue;
        }
        size_t end = v.find(' ', at);
        if (end == std::string::npos) end = v.size();
        if (!isDay(v.substr(at, end - at))) return false;
        ++names;
        at = end;
    }
    return names > 0;
}

bool valueFits(Kind kind, const std::string &v) {
    if (v.find_first_of("\r\n") != std::string::npos) return false;
    switch (kind) {
    case Kind::Number:
        if (v.empty() || v.size() > 9) return false;
        for (char c : v)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        return true;
    case Kind::Check: return v == "Y" || v == "N";
    case Kind::Time: return isTime(v);
    case Kind::Weekday: return isWeekdays(v);
    case Kind::Host:
        if (v.empty() || v.size() > 253) return false;
        for (char c : v)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':') return false;
        return true;
    case Kind::Text: return true;
    }
    return false;
}

// A pair of the request by name (null when none).
bool hasPair(const char *name) {
    char *n = nullptr, *v = nullptr;
    for (int at = 0; WWW_GetNextPair(&n, &v, &at) == 0;)
        if (n != nullptr && std::strcmp(n, name) == 0) return true;
    return false;
}

bool frameField(const char *name) { return strcasecmp(name, "CMD") == 0 || strcasecmp(name, "FORMTOKEN") == 0; }

struct Change {
    const Setting *setting;
    std::string value;
};

// The block editor's changes of the request, checked whole before any is made: a pair of a
// key the page does not show, a value not of its setting's kind or a BLOCK too long refuses
// the request (recorded naming it).
int collectBlocks(std::vector<Change> &changes) {
    std::vector<std::pair<std::string, std::string>> pairs;
    char *n = nullptr, *v = nullptr;
    for (int at = 0; WWW_GetNextPair(&n, &v, &at) == 0;) pairs.emplace_back(n != nullptr ? n : "", v != nullptr ? v : "");
    std::string section;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto &[name, value] = pairs[i];
        if (strcasecmp(name.c_str(), "BLOCK") == 0) {
            if (value.size() > BLOCK_MAX) return record("CFG_BlockEdit", ADM_ERR_SETTING, "BLOCK " + value.substr(0, BLOCK_MAX) + "...");
            section = value;
            // Check boxes of this block that the request does not post at all are "N".
            for (size_t j = i + 1; j < pairs.size() && strcasecmp(pairs[j].first.c_str(), "BLOCK") != 0; ++j) {
                if (pairs[j].first != "NEEDS" || pairs[j].second.empty()) continue;
                if (hasPair(pairs[j].second.c_str())) continue;
                const Setting *s = section.empty() ? nullptr : findSetting(section.c_str(), pairs[j].second.c_str());
                if (s == nullptr || s->kind != Kind::Check) return record("CFG_BlockEdit", ADM_ERR_SETTING, section + " " + pairs[j].second);
                changes.push_back({s, "N"});
            }
            continue;
        }
        if (section.empty() || name == "NEEDS" || value.empty() || frameField(name.c_str())) continue;
        const Setting *s = findSetting(section.c_str(), name.c_str());
        if (s == nullptr || !valueFits(s->kind, value)) return record("CFG_BlockEdit", ADM_ERR_SETTING, section + " " + name);
        changes.push_back({s, value});
    }
    return 0;
}

int applyChanges(const std::vector<Change> &changes) {
    for (const Change &c : changes) {
        int rc = SETUP_PutParm(c.setting->section, c.setting->key, c.value.c_str());
        if (rc != 0) return record("CFG_BlockEdit", SETUP_ERR_WRITE, std::string(c.setting->section) + " " + c.setting->key);
    }
    return 0;
}

// The block editor: the checked changes made, then the set always written to the working copy
// (the first visit of the page makes it).
int blockEdit() {
    std::vector<Change> changes;
    int rc = collectBlocks(changes);
    if (rc != 0) return rc;
    if ((rc = applyChanges(changes)) != 0) return rc;
    return SETUP_WriteTable(SETUP_CONFIG);
}

bool downtimePosted() { return hasPair("CLEAR") || hasPair("TIME") || hasPair("WEEKDAY"); }

// The downtime editor: CLEAR removes the shutdown, TIME (its first five characters) and
// WEEKDAY set it, a weekday without a time stops at "00:00". Written only when one of them came.
int downtimeEdit(int identifier = SETUP_CONFIG) {
    if (!downtimePosted()) return 0;
    if (hasPair("CLEAR")) {
        SETUP_DelParm("Shutdown", "Time");
        SETUP_DelParm("Shutdown", "Weekday");
        return SETUP_WriteTable(identifier);
    }
    std::vector<Change> changes;
    const char *time = WWW_GetValByName("TIME");
    std::string t = time != nullptr ? std::string(time).substr(0, 5) : "";
    // An empty field removes its key (the writer leaves keys without value out).
    if (time != nullptr) {
        if (!t.empty() && !valueFits(Kind::Time, t)) return record("CFG_Downtime", ADM_ERR_SETTING, "Shutdown Time");
        changes.push_back({findSetting("Shutdown", "Time"), t});
    }
    const char *weekday = WWW_GetValByName("WEEKDAY");
    if (weekday != nullptr) {
        if (weekday[0] != 0 && !valueFits(Kind::Weekday, weekday)) return record("CFG_Downtime", ADM_ERR_SETTING, "Shutdown Weekday");
        changes.push_back({findSetting("Shutdown", "Weekday"), weekday});
        if (t.empty() && weekday[0] != 0) changes.push_back({findSetting("Shutdown", "Time"), "00:00"});
    }
    int rc = applyChanges(changes);
    return rc != 0 ? rc : SETUP_WriteTable(identifier);
}

// The settings of the open set into their slots.
void fillSlots() {
    for (const Setting &s : SETTINGS) {
        const char *value = SETUP_GetString(s.section, s.key);
        if (s.kind == Kind::Check) {
            if (value[0] == 'Y') WWW_AddContent(s.slot, "CHECKED");
        } else if (value[0] != 0) {
            WWW_AddContent(s.slot, value);
        }
    }
}

enum class Step { Edit, Write };

// The open set changed by the command's editor (Edit), or only written to the working copy
// (Write: the configuration page's first visit makes it); then the slots filled from it.
int present(bool downtime, Step step) {
    int rc = SETUP_OpenTable(SETUP_CONFIG);
    if (rc != 0) return rc;
    if (step == Step::Write) rc = SETUP_WriteTable(SETUP_CONFIG);
    else rc = downtime ? downtimeEdit() : blockEdit();
    fillSlots();
    return SETUP_FreeTable(rc);
}

bool workingCopy() { return LOG_GetString("FILE_CONFIG")[0] != 0; }

} // namespace

int ADM_DowntimeEdit(int identifier) { return downtimeEdit(identifier); }
bool ADM_DowntimePosted() { return downtimePosted(); }

int ADM_Sysconf() {
    const std::string command = ADM_Table[ADM_Current].name;
    bool send = command.rfind("SEND_", 0) == 0;
    bool downtime = command.find("DOWNTIME") != std::string::npos;
    // A change comes by POST with the session's form token: a send, or posted settings.
    bool change = send || (downtime ? downtimePosted() : hasPair("BLOCK"));
    int rc = 0;
    if (change && (rc = ADM_CheckForm("ADM_Sysconf")) != 0) return rc;
    if (send) {
        // Without a working copy nothing is sent: the page shows the live file and makes one.
        if (workingCopy()) {
            // The pairs posted with the send go into the working copy first, so that the page
            // shows what the live file then holds.
            if ((rc = present(downtime, Step::Edit)) != 0) return rc;
            if ((rc = SETUP_WriteFile(SETUP_CONFIG)) != 0) return rc;
        }
        rc = present(downtime, Step::Write);
    } else {
        rc = present(downtime, Step::Edit);
    }
    if (rc == ADM_ERR_SETTING) return rc; // refused: its message, nothing written
    if (rc != 0) ERR_Appl(MODULE, "CFG_Present", __LINE__, rc, command.c_str());
    return WWW_FlushPage(ADM_Table[ADM_Current].page);
}
