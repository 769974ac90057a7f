// The circulation policy tables of the session's sub-library: one setup block per table on
// Server, one entry per row whose name is made of the item status (II), the borrower status
// (BB) and, for reminders, the level; the value a comma-separated list of column items. Each
// page saves the rows the form posted, then lists the block through its line template.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "programs/web/admin/steward/circ.h"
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

constexpr int ERR_MISSING = -105;
constexpr int ERR_TEXT = -110;
constexpr size_t LIST_MAX = 511;
constexpr size_t SHOWN_MAX = 10;

enum class Member { Period, Limit, Fine, Perm, Remind };
// Which statuses make the key: item status, borrower status, or both.
enum class Keys { Item, Borr, Both };

struct Table {
    const char *block, *keyField;
    int text;
    const char *templateName, *module;
    Member member;
    Keys keys;
    std::vector<const char *> values, flags;
};

const Table TABLES[] = {
    {"Reminder", "II", 230, "REMINDLINE", "wad_remind", Member::Remind, Keys::Both, {"PERIOD", "FINE"}, {"LETTER"}},
    {"Limit", "II", 225, "LIMITLINE", "wad_limit", Member::Limit, Keys::Both, {"LOAN", "HOLD", "RENEW", "FINE"}, {}},
    {"Period", "II", 222, "PERIODLINE", "wad_period", Member::Period, Keys::Both,
     {"LOAN", "LOANHOLD", "LATE", "RECALLMIN", "RECALLMAX", "RENEWMIN", "RENEWMAX"}, {}},
    {"ItemPeriod", "II", 223, "PERIODLINE", "wad_period", Member::Period, Keys::Item, {"HSHELF", "RESERVE"}, {}},
    {"BorrPeriod", "BB", 224, "PERIODLINE", "wad_period", Member::Period, Keys::Borr, {"EXPIRE", "RENEW"}, {}},
    {"ItemFines", "II", 228, "FINELINE", "wad_fine", Member::Fine, Keys::Both, {"LOAN", "RENEW", "HOLD", "LATE"}, {}},
    {"BorrFines", "BB", 229, "FINELINE", "wad_fine", Member::Fine, Keys::Borr, {"CARD", "ANNUAL", "POSTAGE", "EMAIL"}, {}},
    {"ItemPermission", "II", 226, "PERMLINE", "wad_perm", Member::Perm, Keys::Item, {"AGE"},
     {"LOAN", "HOLD", "MHOLD", "RENEW", "RECALL", "RESERVE"}},
    {"BorrPermission", "BB", 227, "PERMLINE", "wad_perm", Member::Perm, Keys::Borr, {"AGE"},
     {"LOAN", "HOLD", "MHOLD", "RENEW", "LATE", "OVERRIDE", "RECALL", "RESERVE", "CLRENEW", "RROOM", "SLOAN", "SRETURN"}},
};

struct Control {
    const char *show, *del, *load;
    int table;
};
const Control CONTROLS[] = {
    {"PERIODS", "DEL_PERIOD", "LOAD_PERIODS", 2},  {"IPERIODS", "DEL_IPERIOD", "LOAD_IPERIODS", 3},
    {"BPERIODS", "DEL_BPERIOD", "LOAD_BPERIODS", 4}, {"LIMITS", "DEL_LIMIT", "LOAD_LIMITS", 1},
    {"FINES", "DEL_FINE", "LOAD_FINES", 5},        {"BFINES", "DEL_BFINE", "LOAD_BFINES", 6},
    {"IPERMS", "DEL_IPERM", "LOAD_IPERMS", 7},     {"BPERMS", "DEL_BPERM", "LOAD_BPERMS", 8},
    {"REMINDS", "DEL_REMIND", "LOAD_REMIND", 0},
};

int record(const Table &t, const char *function, int code, const char *value) {
    ERR_Appl(t.module, function, __LINE__, code, value);
    return code;
}

bool contains(const std::vector<const char *> &names, const char *name) {
    for (const char *n : names)
        if (std::strcmp(n, name) == 0) return true;
    return false;
}

// A decimal number whether written with a point or a comma ("2,5" is 2.5).
double decimal(const std::string &text) {
    std::string s = text;
    for (char &c : s)
        if (c == ',') c = '.';
    return std::atof(s.c_str());
}

bool needsBorrower(const Table &t) {
    return t.keys == Keys::Both && (t.member == Member::Period || t.member == Member::Limit || t.member == Member::Fine);
}

int process(const Table &t) {
    PSUP_InitList();
    char *n = nullptr, *v = nullptr;
    int at = 0;
    bool pending = WWW_GetNextPair(&n, &v, &at) == 0;
    int refused = 0;
    while (pending && refused == 0) {
        if (n == nullptr || strcasecmp(n, t.keyField) != 0 || v == nullptr || v[0] == 0) {
            pending = WWW_GetNextPair(&n, &v, &at) == 0;
            continue;
        }
        std::string key = std::string(v).substr(0, 2), list;
        bool borrower = false;
        std::vector<bool> seen(t.flags.size(), false);
        while ((pending = WWW_GetNextPair(&n, &v, &at) == 0)) {
            if (v == nullptr || v[0] == 0) continue;
            if (n == nullptr) break;
            if (std::strcmp(n, "BB") == 0 && t.keys == Keys::Both) {
                key += std::string(v).substr(0, 2);
                borrower = true;
                continue;
            }
            if (std::strcmp(n, "LEVEL") == 0 && t.member == Member::Remind) {
                key += v[0];
                continue;
            }
            bool flag = contains(t.flags, n);
            if (!flag && !contains(t.values, n)) break;
            std::string value = STR_TrimAny(v, " \t");
            for (size_t f = 0; f < t.flags.size(); ++f)
                if (std::strcmp(t.flags[f], n) == 0) seen[f] = true;
            char number[64];
            if (std::strcmp(n, "PERIOD") == 0 || (std::strcmp(n, "AGE") == 0 && t.member == Member::Perm)) {
                std::snprintf(number, sizeof number, "%d", static_cast<int>(decimal(value)));
                value = number;
            } else if (std::strcmp(n, "FINE") == 0 && t.member == Member::Remind) {
                std::snprintf(number, sizeof number, "%.2f", decimal(value));
                value = number;
            }
            // Checked after the numbers are made: a decimal comma is read, any other comma
            // or a line break would split the stored list.
            if (value.find_first_of(",\r\n") != std::string::npos) {
                refused = record(t, "SETUP_Process", ERR_MISSING, n);
                break;
            }
            if (!list.empty()) list += ",";
            list += std::string(n) + "=" + value;
        }
        if (refused != 0) break;
        if (list.empty()) continue; // a row without values changes nothing
        // A row of a table keyed by both statuses needs the borrower status: a key of the item
        // status alone could not be listed again.
        if (needsBorrower(t) && !borrower) {
            refused = record(t, "SETUP_Process", ERR_MISSING, "BB");
            break;
        }
        for (size_t f = 0; f < t.flags.size(); ++f)
            if (!seen[f]) list += std::string(",") + t.flags[f] + "=N";
        if (t.member == Member::Remind) {
            if (key.size() < 4) {
                refused = record(t, "SETUP_Process", ERR_MISSING, key.c_str());
                break;
            }
            if (key.size() == 4 || key[4] < '0' || key[4] > '9') key = key.substr(0, 4) + "0";
            key.resize(5);
        }
        if (list.size() > LIST_MAX) {
            refused = record(t, "SETUP_Process", ERR_MISSING, key.c_str());
            break;
        }
        if (FRM_AddPair(key.c_str(), list.c_str()) != 0) break;
    }
    if (refused != 0) {
        // Nothing of a form holding a refused row is stored.
        MEM_DataFree(&DBA_Batch().reply);
        return refused;
    }
    return PSUP_WriteList(t.block);
}

// One line argument: a text (escaped) or a number.
struct Arg {
    enum { Text, Int, Real } kind;
    std::string text;
    long whole = 0;
    double real = 0;
};

// A cell's text for HTML. Not through the page output's conversion, which makes every "##"
// a line break: "##" is the key of any status.
std::string escaped(const std::string &text) {
    return WWW_Escape(text, WWW_HTML_TEXT);
}

std::string urlEncoded(const std::string &text) {
    return WWW_Escape(text, WWW_URL_PART);
}

// The template's conversions filled in order, each with the argument of its kind: "%s" any
// argument as text, "%d"/"%ld" and "%f" (with flags, width and precision) as numbers.
std::string formatLine(const char *format, const std::vector<Arg> &args) {
    std::string out;
    size_t used = 0;
    for (const char *p = format; *p != 0; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        const char *spec = p + 1;
        size_t len = std::strspn(spec, "-+ #0123456789.l");
        char conv = spec[len];
        if (conv == '%') {
            out += '%';
            p = spec + len;
            continue;
        }
        if (std::strchr("sdfi", conv) == nullptr || conv == 0 || used >= args.size()) {
            out += *p;
            continue;
        }
        const Arg &a = args[used++];
        std::string flags(spec, len);
        flags.erase(std::remove(flags.begin(), flags.end(), 'l'), flags.end());
        char buf[128];
        if (conv == 's') {
            out += a.kind == Arg::Text ? a.text : a.kind == Arg::Int ? std::to_string(a.whole) : std::to_string(a.real);
        } else if (conv == 'f') {
            double d = a.kind == Arg::Real ? a.real : a.kind == Arg::Int ? double(a.whole) : decimal(a.text);
            std::snprintf(buf, sizeof buf, ("%" + flags + "f").c_str(), d);
            out += buf;
        } else {
            long w = a.kind == Arg::Int ? a.whole : a.kind == Arg::Real ? long(a.real) : std::atol(a.text.c_str());
            std::snprintf(buf, sizeof buf, ("%" + flags + "ld").c_str(), w);
            out += buf;
        }
        p = spec + len;
    }
    return out;
}

Arg text(const std::string &s) { return {Arg::Text, escaped(s.substr(0, SHOWN_MAX))}; }

int display(const Table &t) {
    bool item = t.keys != Keys::Borr, borr = t.keys != Keys::Item;
    int rc = 0;
    if (item && (rc = PRP_SelTable("ITEM-STATUS", nullptr, 8)) != 0) return rc;
    if (borr && (rc = PRP_SelTable("BOR-STATUS", nullptr, 9)) != 0) return rc;
    if ((rc = PSUP_GetList(t.block)) != 0) return rc;
    std::string shown;
    const char *name = nullptr, *value = nullptr;
    for (int at = 0; FRM_GetNextReply(&name, &value, &at) == 0;) {
        std::string line = TXT_Get(t.text);
        if (line.empty()) {
            rc = record(t, "SETUP_Display", ERR_TEXT, t.templateName);
            break;
        }
        std::string entry = name;
        size_t least = t.member == Member::Remind ? 5 : (t.keys == Keys::Both && t.member != Member::Fine) ? 4 : 2;
        if (entry.size() < least) {
            rc = record(t, "SETUP_Display", ERR_MISSING, entry.c_str());
            break;
        }
        std::vector<Arg> args;
        if (t.keys == Keys::Borr) {
            args.push_back(text(entry.substr(0, 2)));
        } else {
            args.push_back(text(entry.substr(0, 2)));
            if (t.keys == Keys::Both) args.push_back(text(entry.size() >= 4 ? entry.substr(2, 2) : ""));
        }
        auto item = [&](const char *column) { return std::string(PSUP_CutValue(value, column)); };
        switch (t.member) {
        case Member::Remind:
            args.push_back({Arg::Int, "", std::atol(entry.c_str() + 4)});
            args.push_back({Arg::Int, "", std::atol(item("PERIOD").c_str())});
            args.push_back({Arg::Real, "", 0, decimal(item("FINE"))});
            args.push_back({Arg::Text, item("LETTER")[0] == 'Y' ? "CHECKED" : ""});
            break;
        case Member::Fine:
            for (const char *c : t.values) args.push_back({Arg::Real, "", 0, decimal(item(c))});
            break;
        case Member::Perm:
            for (const char *c : t.flags) args.push_back({Arg::Text, item(c)[0] == 'Y' ? "CHECKED" : ""});
            args.push_back(text(item("AGE")));
            break;
        default:
            for (const char *c : t.values) args.push_back(text(item(c)));
        }
        args.push_back({Arg::Text, urlEncoded(entry)});
        std::string formatted = formatLine(line.c_str(), args);
        if (formatted.size() > 2047) formatted.resize(2047);
        shown += formatted + "\n";
    }
    MEM_DataFree(&DBA_Batch().reply);
    if (rc == 0) WWW_AddSubstContent(10, shown.c_str());
    return rc;
}

} // namespace

int CIRC_Control(const char *command) {
    for (const Control &c : CONTROLS) {
        const Table &t = TABLES[c.table];
        int rc = 0;
        if (std::strcmp(command, c.show) == 0) {
            bool posted = false;
            char *n = nullptr, *v = nullptr;
            for (int at = 0; !posted && WWW_GetNextPair(&n, &v, &at) == 0;)
                posted = n != nullptr && strcasecmp(n, t.keyField) == 0 && v != nullptr && v[0] != 0;
            if (posted && (rc = ADM_CheckForm("ADM_ParmTable")) != 0) return rc;
            rc = posted ? process(t) : 0;
        } else if (std::strcmp(command, c.del) == 0) {
            if ((rc = ADM_CheckForm("ADM_ParmTable")) != 0) return rc;
            const char *status = WWW_GetValByName("STATUS");
            if (status == nullptr) return record(t, "SETUP_Control", ERR_MISSING, "STATUS");
            rc = PSUP_DelParm(t.block, PSUP_EntryName(status).c_str());
            MEM_DataFree(&DBA_Batch().reply);
        } else if (std::strcmp(command, c.load) == 0) {
            if ((rc = ADM_CheckForm("ADM_ParmTable")) != 0) return rc;
            rc = PSUP_Load(t.block);
            MEM_DataFree(&DBA_Batch().reply);
        } else {
            continue;
        }
        return rc != 0 ? rc : display(t);
    }
    ERR_Appl("wad_supctl", "SETUP_Control", __LINE__, -109, command);
    return -109;
}
