// The parameter tables page: one numbered code table of Server in the session's language,
// listed and changed through the batch commands TABLE_GET, TABLE_PUT, TABLE_DEL, TABLE_DLT and
// TABLE_LOD (PTAB_), saved from the page's entries (TABLE_).
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "programs/web/admin/steward/dba.h"
#include "programs/web/admin/steward/prp.h"
#include "programs/web/admin/steward/setup.h"
#include "programs/web/admin/steward/steward.h"
#include "server/foundation/mem.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"
#include "server/foundation/str.h"

namespace {

constexpr const char *MODULE = "wad_table";
constexpr int ERR_MISSING = -105;
constexpr int ERR_TEXT = -110;
constexpr int ERR_LONG = -124;
constexpr size_t LIST_MAX = 1023;
constexpr size_t NAME_MAX = 10;
constexpr int LINE_TEXT = 215;
constexpr int REFUSED_TEXT = 214;

int record(const char *function, int code, const std::string &value) {
    ERR_Appl(MODULE, function, __LINE__, code, value.c_str());
    return code;
}

// The command of the operation on the table, LANGUAGE the session's; "" when it does not fit
// the command buffer.
std::string tableLine(const char *op, unsigned number) {
    char line[PSUP_LINE_MAX + 1];
    std::snprintf(line, sizeof line, "TABLE_%s TABNO=%u", op, number & 0xFFFFu);
    std::string r = line;
    const char *language = LOG_GetString("LANGUAGE");
    if (language[0] != 0) r += std::string(" LANGUAGE=\"") + language + "\"";
    return r;
}

int send(const char *function, const std::string &line, bool keep) {
    if (line.empty() || line.size() > PSUP_LINE_MAX) return record(function, ERR_LONG, line.substr(0, 40));
    DBA_Clear();
    int rc = DBA_C9010(&DBA_Batch(), line.c_str());
    if (!keep) MEM_DataFree(&DBA_Batch().reply);
    return rc;
}

// An entry name of letters, digits and the listed signs: no blank, comma, quote or byte past
// ASCII, which the stored list or the command line would not carry, and no "=", which would
// split the pair "name=list" that carries the entry at the name; at most the 10 characters of
// Server's entry key, which refuses a longer one and with it the rest of the save.
bool nameAllowed(const std::string &name) {
    static const char signs[] = "!#$%&()*+-./:;<>?[\\]^_{|}~";
    if (name.empty() || name.size() > NAME_MAX) return false;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 128) return false;
        if (!std::isalnum(u) && std::strchr(signs, c) == nullptr) return false;
    }
    return true;
}

std::string urlEncoded(const std::string &text) {
    return WWW_Escape(text, WWW_URL_PART);
}

// Saves the entries of the form (a NAME, then its TEXT and INFO pairs); the names refused by
// the character check are collected for the page's message.
int process(unsigned number, std::vector<std::string> &refused) {
    PTAB_InitList();
    char *n = nullptr, *v = nullptr;
    int at = 0;
    bool pending = WWW_GetNextPair(&n, &v, &at) == 0;
    int rc = 0;
    while (pending && rc == 0) {
        if (n == nullptr || strcasecmp(n, "NAME") != 0 || v == nullptr || v[0] == 0) {
            pending = WWW_GetNextPair(&n, &v, &at) == 0;
            continue;
        }
        std::string name = v, list;
        bool info = false;
        while ((pending = WWW_GetNextPair(&n, &v, &at) == 0)) {
            if (v == nullptr || v[0] == 0) continue;
            if (n == nullptr || (std::strcmp(n, "TEXT") != 0 && std::strcmp(n, "INFO") != 0)) break;
            std::string item = std::string(n) + "=" + STR_TrimAny(v, " \t");
            if (!list.empty()) item = "," + item;
            if (list.size() + item.size() <= LIST_MAX) list += item;
            info = info || std::strcmp(n, "INFO") == 0;
        }
        if (!nameAllowed(name)) {
            refused.push_back(name);
            continue;
        }
        // Every accepted entry is sent: without INFO its name stands for it.
        if (!info) list += (list.empty() ? "INFO=" : ",INFO=") + name;
        if (FRM_AddPair(name.c_str(), list.c_str()) != 0) {
            rc = record("TABLE_Process", FRM_ERR_MEMORY, name);
            break;
        }
    }
    int sent = PTAB_WriteList(number);
    return sent != 0 ? sent : rc;
}

int display(unsigned number) {
    int rc = PTAB_GetList(number);
    if (rc != 0) return rc;
    std::string shown;
    const char *name = nullptr, *value = nullptr;
    for (int at = 0; FRM_GetNextReply(&name, &value, &at) == 0;) {
        std::string format = TXT_Get(LINE_TEXT);
        if (format.empty()) {
            rc = record("TABLE_Display", ERR_TEXT, "TABLINE");
            break;
        }
        std::string entry = name;
        std::string text = PTAB_CutValue(value, "TEXT"), info = PTAB_CutValue(value, "INFO");
        const std::string args[] = {WWW_Escape(entry, WWW_HTML_TEXT), WWW_Escape(text, WWW_HTML_TEXT), WWW_Escape(info, WWW_HTML_TEXT), urlEncoded(entry)};
        std::string line;
        size_t used = 0;
        for (size_t i = 0; i < format.size(); ++i) {
            if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && used < 4) {
                line += args[used++];
                ++i;
            } else {
                line += format[i];
            }
        }
        if (line.size() > 2047) line.resize(2047);
        shown += line + "\n";
    }
    MEM_DataFree(&DBA_Batch().reply);
    if (rc == 0) WWW_AddSubstContent(10, shown.c_str());
    return rc;
}

// The number of a TABNO text: 0 to 65535, else -1.
long tableNumber(const char *text) {
    if (text == nullptr || text[0] == 0) return -1;
    char *end = nullptr;
    long n = std::strtol(text, &end, 10);
    while (end != nullptr && *end == ' ') ++end;
    return end != nullptr && *end == 0 && n >= 0 && n <= 65535 ? n : -1;
}

} // namespace

int PTAB_GetList(unsigned number) { return send("PTAB_GetList", tableLine("GET", number), true); }

int PTAB_DelEntry(unsigned number, const char *name) {
    std::string line = tableLine("DEL", number) + " NAME=\"";
    for (const char *p = name != nullptr ? name : ""; *p != 0; ++p) {
        if (*p == '"') line += '"';
        line += *p;
    }
    return send("PTAB_DelEntry", line + "\"", false);
}

int PTAB_DelTable(unsigned number) { return send("PTAB_DelTable", tableLine("DLT", number), false); }

void PTAB_InitList() { DBA_Clear(); }

int PTAB_WriteList(unsigned number) {
    int rc = 0;
    if (DBA_Batch().reply.data != nullptr && DBA_Batch().reply.length > 0) {
        std::string line = tableLine("PUT", number);
        if (line.size() > PSUP_LINE_MAX) rc = record("PTAB_WriteList", ERR_LONG, line.substr(0, 40));
        else rc = DBA_C9010(&DBA_Batch(), line.c_str());
    }
    MEM_DataFree(&DBA_Batch().reply);
    return rc;
}

int PTAB_Load(unsigned number) { return send("PTAB_Load", tableLine("LOD", number), false); }

const char *PTAB_CutValue(const char *text, const char *name) {
    static char buffer[PSUP_LINE_MAX + 1];
    std::snprintf(buffer, sizeof buffer, "%s", PSUP_CutValue(text, name));
    return buffer;
}

int ADM_Tables() {
    const std::string command = ADM_Table[ADM_Current].name;
    long stored = LOG_GetInt("TABNO");
    long posted = tableNumber(WWW_GetValByName("TABNO"));
    int rc = 0;
    std::vector<std::string> refused;
    if (posted >= 0 && posted != stored) {
        // Another table chosen: only the switch, the form's entries belong to the one before.
        LOG_PutLong("TABNO", posted);
        stored = posted;
    } else if (command == "DEL_TABENT") {
        if ((rc = ADM_CheckForm("ADM_Tables")) != 0) return rc;
        const char *name = WWW_GetValByName("NAME");
        if (name == nullptr || name[0] == 0) return record("TABLE_DelEntry", ERR_MISSING, "NAME");
        std::string entry = PSUP_EntryName(name);
        if (!nameAllowed(entry)) return record("TABLE_DelEntry", ERR_MISSING, entry);
        if ((rc = PTAB_DelEntry(static_cast<unsigned>(stored), entry.c_str())) != 0) return rc;
    } else if (command == "LOAD_TABLE") {
        if ((rc = ADM_CheckForm("ADM_Tables")) != 0) return rc;
        if ((rc = PTAB_Load(static_cast<unsigned>(stored))) != 0) return rc;
    } else {
        bool entries = false;
        char *n = nullptr, *v = nullptr;
        for (int at = 0; !entries && WWW_GetNextPair(&n, &v, &at) == 0;)
            entries = n != nullptr && strcasecmp(n, "NAME") == 0 && v != nullptr && v[0] != 0;
        if (entries && stored != 0) {
            if ((rc = ADM_CheckForm("ADM_Tables")) != 0) return rc;
            if ((rc = process(static_cast<unsigned>(stored), refused)) != 0) return rc;
        }
    }
    if (!refused.empty()) {
        // The refused names are named on the page; the others were saved.
        std::string names;
        for (const std::string &r : refused) names += (names.empty() ? "" : ", ") + WWW_Escape("\"" + r + "\"", WWW_HTML_TEXT);
        std::string text = TXT_Get(REFUSED_TEXT);
        WWW_AddRawContent(11, (WWW_Escape(text, WWW_HTML_TEXT) + " " + names).c_str());
    }
    if (stored != 0 && (rc = display(static_cast<unsigned>(stored))) != 0) return rc;
    char current[24];
    std::snprintf(current, sizeof current, "%03ld", stored);
    if ((rc = PRP_SelTable("TABHEADER", current, 8)) != 0) return rc;
    return WWW_FlushPage("Tables");
}
