// The users of the system (MAINT_USER: USER_INFO, USER_ADD, USER_UPD, USER_DEL with the check
// boxes of the permission areas) and the patrons' selective dissemination profiles (SDI_SEARCH,
// LIST_SDI, SDI_GET, SDI_PREPARE, SDI_NEW, SDI_MODIFY, SDI_DELETE and the profile form).
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "programs/web/admin/steward/dba.h"
#include "programs/web/admin/steward/prp.h"
#include "programs/web/admin/steward/steward.h"
#include "server/foundation/mem.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

constexpr int ERR_TEXT = -110;
constexpr int ERR_MEMORY = -102;
constexpr int MSG_USER_DELETED = 210;    // "The user %s has been deleted."
constexpr int MSG_PROFILE_DELETED = 213; // "... profile of user %s in pool %s ..."

int record(const char *module, const char *function, int code, const char *value) {
    ERR_Appl(module, function, __LINE__, code, value);
    return code;
}

struct Area {
    const char *code;
    int slot;
};

// The permission areas in the order of their slots 10 to 38.
const Area AREAS[] = {
    {"ADM", 10}, {"SEA", 11}, {"CAT", 12}, {"ITM", 13}, {"CIR", 14}, {"FRL", 15}, {"PRV", 16}, {"SER", 17},
    {"Z39", 18}, {"WWW", 19}, {"JOB", 20}, {"SAV", 21}, {"POL", 22}, {"NUM", 23}, {"EXP", 24}, {"IMP", 25},
    {"UPD", 26}, {"LST", 27}, {"STA", 28}, {"CLI", 29}, {"CDL", 30}, {"CRM", 31}, {"CRC", 32}, {"NUV", 33},
    {"ADL", 34}, {"ORD", 35}, {"ARM", 36}, {"BUD", 37}, {"SUB", 38}, {nullptr, -1},
};

// The "+"-joined values of every pair of the name, in form order.
std::string joined(const char *name) {
    std::string list;
    char *n = nullptr, *v = nullptr;
    for (int at = 0; WWW_GetNextPair(&n, &v, &at) == 0;)
        if (n != nullptr && std::strcmp(n, name) == 0 && v != nullptr && v[0] != 0) list += std::string("+") + v;
    return list;
}

bool hasPair(const char *name) {
    char *n = nullptr, *v = nullptr;
    for (int at = 0; WWW_GetNextPair(&n, &v, &at) == 0;)
        if (n != nullptr && std::strcmp(n, name) == 0) return true;
    return false;
}

const char *firstGiven(const char *name) {
    char *n = nullptr, *v = nullptr;
    for (int at = 0; WWW_GetNextPair(&n, &v, &at) == 0;)
        if (n != nullptr && std::strcmp(n, name) == 0 && v != nullptr && v[0] != 0) return v;
    return nullptr;
}

int send(const char *line) {
    DBA_Clear();
    return DBA_C9010(&DBA_Batch(), line);
}

// A reply value into its slot, when the reply has it.
void replySlot(const char *name, int slot) {
    const char *v = FRM_GetReplyVal(name);
    if (v != nullptr) WWW_AddContent(slot, v);
}

// ---- The profile form ----

enum class Kind { Text, List, Check };
struct SdiField {
    const char *name;
    int slot;
    Kind kind;
    int text;
};
const SdiField SDI_FIELDS[] = {
    {"BOR$a", 20, Kind::Text, 0}, {"100", 21, Kind::Text, 0}, {"109", 22, Kind::Text, 0},
    {"101", 23, Kind::Text, 0},   {"102", 24, Kind::Text, 0}, {"105", 25, Kind::Text, 0},
    {"106", 26, Kind::Text, 0},   {"107", 27, Kind::List, 240}, {"108", 28, Kind::List, 241},
    {"103", 29, Kind::List, 242}, {"104", 30, Kind::List, 243}, {"111", 31, Kind::Check, 244},
    {"002", 32, Kind::Text, 0},   {"003", 33, Kind::Text, 0}, {"110", 34, Kind::Text, 0},
    {"SUB", 35, Kind::List, 245}, {nullptr, 0, Kind::Text, 0},
};
constexpr int SDI_LINES_READ = 19;

// Next and previous buttons, the patron's barcode and name, then the list: head, rows, foot.
int sdiListPage(long start) {
    ADM_PageButtons(start);
    WWW_AddContent(6, LOG_GetString("SDIBARCODE"));
    WWW_AddContent(2, LOG_GetString("SDINAME"));
    int rc = WWW_FlushPage("SdiSearch");
    if (rc == 0) rc = FRM_TableOut("SdiTabRow", SDI_CreateLinks);
    if (rc == 0) rc = WWW_FlushPage("SdiFoot");
    MEM_DataFree(&DBA_Batch().reply);
    return rc;
}

} // namespace

std::string ADM_PermList() { return joined("PERM"); }
std::string ADM_FuncList() { return joined("FUNC"); }

int ADM_PermSlot(const char *code) {
    for (const Area *a = AREAS; a->code != nullptr; ++a)
        if (std::strncmp(a->code, code, 3) == 0) return a->slot;
    return -1;
}

void ADM_CheckPerms(const char *list) {
    for (const char *p = list != nullptr ? list : ""; (p = std::strchr(p, '+')) != nullptr; ++p) {
        if (std::strlen(p + 1) < 3) break;
        int slot = ADM_PermSlot(p + 1);
        if (slot > 0) WWW_AddContent(slot, "CHECKED");
    }
}

int ADM_MaintUser() {
    ADM_PoolSlot();
    ADM_SublibSlot();
    int rc = PRP_SelTable("USER-NAME", nullptr, 4);
    if (rc != 0) return rc;
    const char *name = firstGiven("NAME");
    if (name == nullptr) return WWW_FlushPage("MaintUser");
    const char *command = "USER_INFO";
    // Delete removes the user from the user table, whatever pool the form names; the user's
    // profile of one pool alone goes by its own button, which needs the pool.
    bool deleteUser = false, deleteProfile = false;
    if (hasPair("GET")) command = "USER_INFO";
    else if ((deleteUser = hasPair("DELETE"))) command = "USER_DEL";
    else if ((deleteProfile = hasPair("DELPROFILE"))) command = "USER_DEL";
    else if (hasPair("UPDATE")) command = "USER_UPD";
    else if (hasPair("ADD")) command = "USER_ADD";
    bool changes = std::strcmp(command, "USER_INFO") != 0;
    if (changes && (rc = ADM_CheckForm("ADM_MaintUser")) != 0) return rc;
    const char *pool = WWW_GetValByName("POOL");
    bool noPool = pool == nullptr || pool[0] == 0;
    if (deleteProfile && noPool) return record("adm_user", "ADM_MaintUser", WWW_ERR_NULL, "POOL");
    if (deleteUser) noPool = true;
    std::string perm = ADM_PermList(), func = ADM_FuncList();
    char line[ADM_LINE_MAX + 1];
    std::snprintf(line, sizeof line, "%s", command);
    if (noPool) std::strcat(line, " POOL=\"\"");
    else if ((rc = ADM_AddParm(line, "POOL", pool)) < 0) return rc;
    const char *group = WWW_GetValByName("GROUP"), *sublib = WWW_GetValByName("SUBLIB");
    if ((rc = ADM_AddParm(line, "NAME", name)) < 0 || (rc = ADM_AddParm(line, "GROUP", group)) < 0 ||
        (rc = ADM_AddParm(line, "SUBLIB", sublib)) < 0 || (rc = ADM_AddParm(line, "PERM", perm.c_str())) < 0 ||
        (rc = ADM_AddParm(line, "FUNC", func.c_str())) < 0)
        return rc;
    if ((rc = send(line)) != 0) return rc;
    if (std::strcmp(command, "USER_UPD") == 0 || std::strcmp(command, "USER_ADD") == 0) {
        // The stored user read back, so that the page shows what Server keeps.
        std::snprintf(line, sizeof line, "USER_INFO");
        if (noPool) std::strcat(line, " POOL=\"\"");
        else ADM_AddParm(line, "POOL", pool);
        ADM_AddParm(line, "NAME", name);
        if ((rc = send(line)) != 0) return rc;
    }
    if (std::strcmp(command, "USER_DEL") != 0) {
        replySlot("NAME", 6);
        replySlot("SUBLIB", 7);
        replySlot("POOL", 8);
        replySlot("GROUP", 9);
        const char *p = FRM_GetReplyVal("PERM");
        std::string permReply = p != nullptr ? p : "";
        const char *f = FRM_GetReplyVal("FUNC");
        std::string funcReply = f != nullptr ? f : "";
        ADM_CheckPerms(permReply.c_str());
        ADM_CheckPerms(funcReply.c_str());
    }
    // The user list again after a change: an added user is in it, a deleted one is not.
    if (changes) {
        MEM_DataFree(&DBA_Batch().reply);
        if ((rc = PRP_SelTable("USER-NAME", nullptr, 4)) != 0) return rc;
    }
    PRP_MakeProtLink(3);
    // A deletion says what went: the user, or the user's profile of the pool.
    std::string done = TXT_Get(2);
    char said[256];
    if (deleteUser) {
        std::snprintf(said, sizeof said, TXT_Get(MSG_USER_DELETED), name);
        done = said;
    } else if (deleteProfile) {
        std::string text = TXT_Get(MSG_PROFILE_DELETED);
        std::snprintf(said, sizeof said, text.c_str(), name, pool);
        done = said;
    }
    WWW_AddContent(1, done.c_str());
    rc = WWW_FlushPage("MaintUser");
    MEM_DataFree(&DBA_Batch().reply);
    return rc;
}

// ---- Profiles ----

int SDI_FillPage() {
    int rc = 0;
    const char *name = nullptr, *value = nullptr;
    for (int at = 0; at < SDI_LINES_READ && FRM_GetNextReply(&name, &value, &at) == 0;) {
        for (const SdiField *f = SDI_FIELDS; f->name != nullptr; ++f) {
            if (std::strcmp(f->name, name) != 0) continue;
            if (f->kind == Kind::Text) {
                WWW_AddContent(f->slot, value);
            } else if (f->kind == Kind::List) {
                std::string current = value;
                rc = PRP_Listbox(f->text, current.c_str(), f->slot);
            } else if (std::string(value) == TXT_Get(f->text)) {
                WWW_AddContent(f->slot, "CHECKED");
            }
            break;
        }
    }
    return rc;
}

int SDI_PrepPage() {
    int rc = 0;
    for (const SdiField *f = SDI_FIELDS; f->name != nullptr; ++f)
        if (f->kind == Kind::List) rc = PRP_Listbox(f->text, nullptr, f->slot);
    return rc;
}

int SDI_FillRec() {
    for (const SdiField *f = SDI_FIELDS; f->name != nullptr; ++f) {
        const char *posted = nullptr;
        char *n = nullptr, *v = nullptr;
        for (int at = 0; posted == nullptr && WWW_GetNextPair(&n, &v, &at) == 0;)
            if (n != nullptr && strcasecmp(n, f->name) == 0) posted = v != nullptr ? v : "";
        if (posted == nullptr && f->kind != Kind::Check) continue;
        int rc = FRM_AddPair(f->name, posted != nullptr ? posted : "NA");
        if (rc != 0) return rc;
    }
    return 0;
}

int SDI_CreateLinks(const char *supplement) {
    char *end = nullptr;
    long number = std::strtol(supplement != nullptr ? supplement : "", &end, 10);
    if (number <= 0 || end == supplement) {
        // A row without a profile's number (the heading) gets no links, nor the row's before.
        WWW_AddRawContent(18, "");
        WWW_AddRawContent(19, "");
        return 0;
    }
    for (int text = 233, slot = 18; text <= 234; ++text, ++slot) {
        std::string format = TXT_Get(text);
        if (format.empty()) return record("wad_sdi", "SDI_CreateLinks", ERR_TEXT, "SDI_DELETE/MODIFY");
        std::string link;
        for (size_t i = 0; i < format.size(); ++i) {
            if (format.compare(i, 3, "%ld") == 0) {
                link += std::to_string(number);
                i += 2;
            } else if (format.compare(i, 2, "%d") == 0) {
                link += std::to_string(number);
                i += 1;
            } else {
                link += format[i];
            }
        }
        if (WWW_AddSubstContent(slot, link.c_str()) != 0) return record("wad_sdi", "SDI_CreateLinks", ERR_MEMORY, nullptr);
    }
    return 0;
}

int ADM_SdiPage(const char *barcode) {
    char line[ADM_LINE_MAX + 1] = "SDI_SEARCH";
    int rc = 0;
    if (barcode != nullptr && barcode[0] != 0 && (rc = ADM_AddParm(line, "BARCODE", barcode)) < 0) return rc;
    LOG_PutString("SDIBARCODE", "");
    LOG_PutString("SDINAME", "");
    if ((rc = send(line)) != 0) return rc;
    if (barcode != nullptr) {
        LOG_PutString("SDIBARCODE", barcode);
        LOG_PutString("SDINAME", DBA_Batch().filename);
    }
    return sdiListPage(1);
}

int ADM_SdiSearch() {
    const char *barcode = WWW_GetValByName("BARCODE");
    if (barcode == nullptr) {
        int rc = WWW_FlushPage("SdiSearch");
        return rc != 0 ? rc : WWW_FlushPage("SdiFoot");
    }
    return ADM_SdiPage(barcode);
}

int ADM_SdiList() {
    long start = LOG_GetLong("SDIRECNO");
    if (start == 0) start = 1;
    if (WWW_GetValByName("NEXT") != nullptr) start += ADM_PAGE_LINES;
    if (WWW_GetValByName("PREV") != nullptr && start > 1) start -= ADM_PAGE_LINES;
    long total = LOG_GetLong("TOTAL");
    if (start > total) start = total - ADM_PAGE_LINES;
    if (start < 1) start = 1;
    char line[64];
    std::snprintf(line, sizeof line, "LIST_SET SETNO=%ld START=%ld", LOG_GetLong("SETNO"), start);
    int rc = send(line);
    if (rc != 0) return rc;
    LOG_PutLong("SDIRECNO", start);
    return sdiListPage(start);
}

int ADM_SdiGet() {
    char line[ADM_LINE_MAX + 1] = "SDI_GET";
    int rc = ADM_AddParm(line, "IDN", WWW_GetValByName("IDN"));
    if (rc < 0) return rc;
    if ((rc = send(line)) != 0) return rc;
    LOG_PutString("SDINAME", DBA_Batch().filename);
    const char *barcode = FRM_GetReplyVal("BOR$a");
    if (barcode != nullptr) LOG_PutString("SDIBARCODE", barcode);
    WWW_AddContent(2, LOG_GetString("SDINAME"));
    const char *idn = WWW_GetValByName("IDN");
    if (idn != nullptr) WWW_AddContent(6, idn);
    if ((rc = SDI_FillPage()) != 0) {
        MEM_DataFree(&DBA_Batch().reply);
        return rc;
    }
    // Server's reply may name the owner by number only: the barcode of the patron whose list
    // led here fills the field, so that saving the form keeps the profile's owner.
    if (barcode == nullptr) WWW_AddContent(20, LOG_GetString("SDIBARCODE"));
    rc = WWW_FlushPage("SdiForm");
    MEM_DataFree(&DBA_Batch().reply);
    return rc;
}

int ADM_SdiPrepare() {
    WWW_AddContent(2, LOG_GetString("SDINAME"));
    WWW_AddContent(6, LOG_GetString("SDIBARCODE"));
    SDI_PrepPage();
    return WWW_FlushPage("SdiNew");
}

namespace {

// The profile of the form sent by the command; the barcode of its patron as the reply names it.
int sendProfile(const char *command, bool withIdn, std::string &barcode) {
    int rc = ADM_CheckForm("ADM_SdiModify");
    if (rc != 0) return rc;
    char line[ADM_LINE_MAX + 1];
    std::snprintf(line, sizeof line, "%s", command);
    if (withIdn && (rc = ADM_AddParm(line, "IDN", WWW_GetValByName("IDN"))) < 0) return rc;
    DBA_Clear();
    if ((rc = SDI_FillRec()) != 0) {
        MEM_DataFree(&DBA_Batch().reply);
        return rc;
    }
    if ((rc = DBA_C9010(&DBA_Batch(), line)) != 0) return rc;
    const char *b = FRM_GetReplyVal("BOR$a");
    barcode = b != nullptr ? b : "";
    MEM_DataFree(&DBA_Batch().reply);
    return 0;
}

} // namespace

int ADM_SdiNew() {
    std::string barcode;
    int rc = sendProfile("SDI_NEW", false, barcode);
    return rc != 0 ? rc : ADM_SdiPage(barcode.c_str());
}

int ADM_SdiModify() {
    bool asNew = WWW_GetValByName("NEW") != nullptr;
    std::string barcode;
    int rc = sendProfile(asNew ? "SDI_NEW" : "SDI_MODIFY", !asNew, barcode);
    return rc != 0 ? rc : ADM_SdiPage(barcode.c_str());
}

int ADM_SdiDelete() {
    int rc = ADM_CheckForm("ADM_SdiDelete");
    if (rc != 0) return rc;
    char line[ADM_LINE_MAX + 1] = "SDI_DELETE";
    if ((rc = ADM_AddParm(line, "IDN", WWW_GetValByName("IDN"))) < 0) return rc;
    if ((rc = send(line)) != 0) return rc;
    MEM_DataFree(&DBA_Batch().reply);
    return ADM_SdiPage(nullptr);
}
