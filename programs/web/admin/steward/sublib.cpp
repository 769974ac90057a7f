// The setup table pages run by ADM_ParmTable: the sub-library names (block "SUBLIB", shared
// by the whole library) and the five addresses of the session's sub-library (block "Address").
// Each run saves what the form posted, then reads the block again and lists it; the
// circulation tables' commands go to CIRC_Control.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "programs/web/admin/steward/circ.h"
#include "programs/web/admin/steward/dba.h"
#include "programs/web/admin/steward/setup.h"
#include "programs/web/admin/steward/steward.h"
#include "programs/web/catalogue/frm.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

constexpr int ERR_MEMORY = -102;
constexpr int ERR_MISSING = -105;
constexpr int ERR_TEXT = -110;
constexpr size_t NAME_SHOWN = 50; // bytes of a sub-library name on the page

struct Kind {
    const char *name;
    int slot;
};
constexpr Kind KINDS[] = {{"EXT", 10}, {"CIR", 11}, {"PURVEYOR", 12}, {"SER", 13}, {"INT", 14}};
constexpr int ADDRESS_LINES = 9;

int record(const char *module, const char *function, int code, const char *value) {
    ERR_Appl(module, function, __LINE__, code, value);
    return code;
}

// The value as the page may show it (the one output helper of the web programs); "" stays "".
std::string escaped(const std::string &text) {
    return WWW_Escape(text, WWW_HTML_TEXT);
}

std::string urlEncoded(const std::string &text) {
    return WWW_Escape(text, WWW_URL_PART);
}

// A value that would split the stored item list or add lines.
bool splits(const std::string &value) { return value.find_first_of(",\r\n") != std::string::npos; }

// The keys of [WebMessage] (the web languages), sorted.
std::vector<std::string> languages() {
    std::vector<std::string> keys;
    ParamList list;
    list.section = "WebMessage";
    if (PAR_GetList(PAR_MAINSET, &list) == 0)
        for (ParamEntry *e = list.first; e != nullptr; e = e->next)
            if (e->name != nullptr) keys.emplace_back(e->name);
    PAR_FreeList(&list);
    std::sort(keys.begin(), keys.end());
    return keys;
}

int sublibProcess() {
    PSUP_InitList();
    char *n = nullptr, *v = nullptr;
    int at = 0;
    bool pending = WWW_GetNextPair(&n, &v, &at) == 0;
    int refused = 0;
    while (pending) {
        if (n == nullptr || strcasecmp(n, "SHORT") != 0 || v == nullptr || v[0] == 0) {
            pending = WWW_GetNextPair(&n, &v, &at) == 0;
            continue;
        }
        std::string code = STR_TrimAny(v, " \t"), items;
        bool bad = splits(code) || code.empty();
        if (bad) refused = record("wad_sublib", "SUBLIB_Process", ERR_MISSING, "SHORT");
        while ((pending = WWW_GetNextPair(&n, &v, &at) == 0)) {
            if (v == nullptr || v[0] == 0) continue;
            if (n == nullptr || std::strncmp(n, "NAME_", 5) != 0) break;
            std::string value = STR_TrimAny(v, " \t");
            if (splits(value)) {
                refused = record("wad_sublib", "SUBLIB_Process", ERR_MISSING, n);
                bad = true;
            }
            if (!items.empty()) items += ",";
            items += std::string(n + 5) + "=" + value;
        }
        if (refused != 0) break;
        if (!bad && !items.empty() && FRM_AddPair(code.c_str(), items.c_str()) != 0) break;
    }
    if (refused != 0) {
        // Nothing of a form holding a refused value is stored.
        MEM_DataFree(&DBA_Batch().reply);
        return refused;
    }
    return PSUP_WriteList("SUBLIB");
}

int sublibDisplay() {
    int rc = PSUP_GetList("SUBLIB");
    if (rc != 0) return rc;
    const char *line = TXT_Get(231);
    int args = line != nullptr ? FRM_CheckForm(line) : 0;
    std::vector<std::string> keys = languages();
    std::string text;
    const char *name = nullptr, *value = nullptr;
    for (int at = 0; FRM_GetNextReply(&name, &value, &at) == 0;) {
        if (line == nullptr || line[0] == 0 || args < 3 || args > 7) {
            rc = record("wad_sublib", "SUBLIB_Display", ERR_TEXT, "SUBLIBLINE");
            break;
        }
        std::vector<std::string> values{name};
        for (size_t k = 0; k < 5 && values.size() < static_cast<size_t>(args - 1); ++k) {
            char cut[NAME_SHOWN + 1] = "";
            if (k < keys.size()) {
                std::snprintf(cut, sizeof cut, "%s", PSUP_CutValue(value, keys[k].c_str()));
                UTF_CutString(cut);
            }
            values.emplace_back(cut);
        }
        while (values.size() < static_cast<size_t>(args - 1)) values.emplace_back("");
        values.emplace_back(name);
        // Every argument escaped; the code last also as a link parameter.
        std::string out;
        size_t used = 0;
        for (const char *p = line; *p != 0; ++p) {
            if (p[0] == '%' && p[1] == 's' && used < values.size()) {
                bool last = used + 1 == values.size();
                out += last ? urlEncoded(values[used]) : escaped(values[used]);
                ++used;
                ++p;
            } else {
                out += *p;
            }
        }
        text += out + "\n";
    }
    MEM_DataFree(&DBA_Batch().reply);
    if (rc == 0) WWW_AddSubstContent(10, text.c_str());
    return rc;
}

// The address's lines: ended by a carriage return (a line feed right after it skipped) or, in
// a text without carriage returns left, by a line feed; at most nine.
std::vector<std::string> addressLines(const std::string &text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (lines.size() < static_cast<size_t>(ADDRESS_LINES)) {
        bool crLeft = text.find('\r', at) != std::string::npos;
        size_t end = text.find(crLeft ? '\r' : '\n', at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
        if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
        if (at >= text.size()) break;
    }
    return lines;
}

int addressProcess() {
    if (WWW_GetValByName("EXT") == nullptr) return 0;
    // The old entries first, so that the ones not posted again can go after the save.
    int rc = PSUP_GetList("Address");
    if (rc != 0) return rc;
    std::vector<std::string> old;
    const char *name = nullptr, *value = nullptr;
    for (int at = 0; FRM_GetNextReply(&name, &value, &at) == 0;) old.emplace_back(name);
    MEM_DataFree(&DBA_Batch().reply);
    PSUP_InitList();
    std::vector<std::string> posted;
    for (const Kind &k : KINDS) {
        const char *text = WWW_GetValByName(k.name);
        if (text == nullptr) continue;
        std::vector<std::string> lines = addressLines(text);
        for (size_t i = 0; i < lines.size(); ++i) {
            char entry[16];
            std::snprintf(entry, sizeof entry, "%3.3s%02d", k.name, static_cast<int>(i + 1));
            if (FRM_AddPair(entry, lines[i].c_str()) != 0) {
                MEM_DataFree(&DBA_Batch().reply);
                return record("wad_address", "ADDRESS_Process", ERR_MEMORY, entry);
            }
            posted.emplace_back(entry);
        }
    }
    // Stored first: a refused save leaves the old addresses whole.
    if ((rc = PSUP_WriteList("Address")) != 0) return rc;
    MEM_DataFree(&DBA_Batch().reply);
    for (const std::string &e : old) {
        if (std::find(posted.begin(), posted.end(), e) != posted.end()) continue;
        rc = PSUP_DelParm("Address", e.c_str());
        MEM_DataFree(&DBA_Batch().reply);
        if (rc != 0) return rc;
    }
    return 0;
}

int addressDisplay() {
    int rc = PSUP_GetList("Address");
    if (rc != 0) return rc;
    std::string texts[5];
    int lastLine[5] = {0, 0, 0, 0, 0};
    const char *name = nullptr, *value = nullptr;
    for (int at = 0; FRM_GetNextReply(&name, &value, &at) == 0;) {
        for (int k = 0; k < 5; ++k) {
            if (std::strlen(name) < 4 || std::strncmp(name, KINDS[k].name, 3) != 0) continue;
            int number = STR_Int(name + 3, 2);
            // The server lists no empty line: a gap between shown lines stands for empty ones.
            if (lastLine[k] > 0)
                for (int gap = lastLine[k] + 1; gap < number; ++gap) texts[k] += "\n";
            if (number > lastLine[k]) lastLine[k] = number;
            texts[k] += escaped(value) + "\n";
            break;
        }
    }
    MEM_DataFree(&DBA_Batch().reply);
    for (int k = 0; k < 5; ++k) WWW_AddSubstContent(KINDS[k].slot, texts[k].c_str());
    return 0;
}

} // namespace

int ADM_ParmTable() {
    const std::string command = ADM_Table[ADM_Current].name;
    bool sublibs = command == "SUBLIBS" || command == "DEL_SUBLIB";
    bool address = command == "ADDRESS" || command == "LOAD_ADDRESS";
    int rc = 0;
    if (!sublibs && !address) {
        if ((rc = CIRC_Control(command.c_str())) != 0) return rc;
        if (WWW_GetValByName("SUBLIB") == nullptr) WWW_AddContent(7, escaped(LOG_GetString("SUBLIB")).c_str());
        return WWW_FlushPage(ADM_Table[ADM_Current].page);
    }
    // A change comes by POST with the session's form token.
    bool change = command.rfind("DEL_", 0) == 0 || command.rfind("LOAD_", 0) == 0 ||
                  (sublibs && WWW_GetValByName("SHORT") != nullptr) || (address && WWW_GetValByName("EXT") != nullptr);
    if (change && (rc = ADM_CheckForm("ADM_ParmTable")) != 0) return rc;
    if (command == "DEL_SUBLIB") {
        const char *status = WWW_GetValByName("STATUS");
        if (status == nullptr) return record("wad_sublib", "SETUP_Control", ERR_MISSING, "STATUS");
        rc = PSUP_DelParm("SUBLIB", PSUP_EntryName(status).c_str());
        MEM_DataFree(&DBA_Batch().reply);
    } else if (command == "LOAD_ADDRESS") {
        rc = PSUP_Load("Address");
        MEM_DataFree(&DBA_Batch().reply);
    } else {
        rc = sublibs ? sublibProcess() : addressProcess();
    }
    if (rc != 0) return rc;
    if ((rc = sublibs ? sublibDisplay() : addressDisplay()) != 0) return rc;
    if (WWW_GetValByName("SUBLIB") == nullptr) WWW_AddContent(7, escaped(LOG_GetString("SUBLIB")).c_str());
    return WWW_FlushPage(ADM_Table[ADM_Current].page);
}
