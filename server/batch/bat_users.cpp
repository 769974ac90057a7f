// Users and their rights: USER_ADD, USER_UPD, USER_COPY, USER_LIST, USER_INFO and USER_DEL,
// for administrators only (the user table's flag 9).
//
// Application rights are the user table's permission flags and, per pool, the application
// flags of the user's pool parameters; batch function rights live only in the pool
// parameters. Code lists (PERM=, FUNC=) are three-letter codes, each after optional blanks
// or "+"; printed lists are "+" and the code of each right.
//
// A new user's password is PASS=; without it the user's name, while [Batch] NameAsPassword
// is not "N". Passwords go only to the user table's salted hash, never to a log or a reply.
// USER_COPY onto an existing user keeps that user's password.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usp.h"
#include "server/dictionary/usr.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"

namespace {

// Keeps the user table and the per-pool user parameters through batch commands. Every handler
// starts with admin(), reads its parameters and works on COMM.user_table, whose entries form a
// linked list. A change to the table goes through USR_Create, USR_Update or USR_Delete and is
// followed by reload(), which replaces the entries; pointers from findUser must not be used after
// that, so handlers keep a UserEntry copy. Rights travel as strings of "0" and "1" indexed by
// position, converted from and to code lists through two tables. Pool parameters are written last,
// after the table is in order.
constexpr int ADM_FLAG = 9;

// The position is the index into a flag string and, for application rights, also the 1-based bit
// number in UserEntry::permissions. Position 0 cannot be used, because positionOf returns 0 for an
// unknown code.
struct Right {
    const char *code;
    int position;
};

const Right kApplication[] = {{"SEA", 1}, {"CAT", 2},  {"ITM", 3},  {"CIR", 4},
                              {"FRL", 5}, {"PRV", 6},  {"SER", 7},  {"OWN", 8},
                              {"ADM", 9}, {"Z39", 10}, {"WWW", 11}, {"JOB", 12},
                              // Marks of service users: a front end that names its end
                              // users' addresses, and the web front end.
                              {"FRE", 13}, {"WFE", 14}};

// The order of the rows is the order of printed lists, so "DWN" comes first although its position
// is 5. Positions without a row, such as 14 to 16 and 19, cannot be given by a code and are never
// printed.
const Right kFunctions[] = {{"DWN", 5},  {"POL", 6},  {"SAV", 1},  {"USR", 4},  {"NUM", 2},
                            {"UPD", 3},  {"EXP", 7},  {"IMP", 8},  {"LST", 9},  {"CLI", 10},
                            {"CRM", 12}, {"CRC", 13}, {"CDL", 11}, {"STA", 17}, {"SUB", 18},
                            {"NUV", 20}, {"ADL", 21}, {"ARM", 22}, {"ORD", 23}, {"BUD", 24}};

// Compares exactly three characters, so the code may point into the middle of a longer list and
// needs no terminator after it. Case matters: "sea" is unknown.
template <size_t N> int positionOf(const Right (&table)[N], const char *code) {
    for (const Right &r : table)
        if (std::strncmp(r.code, code, 3) == 0) return r.position;
    return 0;
}

// Flags ("0"/"1", index = position) of the codes of a list; unknown codes are passed over.
template <size_t N> std::string flagsOf(const Right (&table)[N], const char *list, int width) {
    // The width counts index 0, so the highest position kept is width - 1. That is why callers
    // filling the user table's flags pass USR_PERMISSIONS + 1.
    std::string flags(static_cast<size_t>(width), '0');
    const char *p = list;
    for (;;) {
        while (*p == ' ' || *p == '+')
            ++p;
        // Fewer than three characters end the list, so a trailing "SE" is dropped. "+SEA +CAT"
        // sets positions 1 and 2 and stops at the empty rest.
        if (std::strlen(p) < 3) break;
        int position = positionOf(table, p);
        if (position > 0 && position < width) flags[static_cast<size_t>(position)] = '1';
        // The step is three for unknown codes as well, which guarantees the loop ends. "SEARCH" is
        // read as "SEA", which sets position 1, and "RCH", which is passed over.
        p += 3;
    }
    return flags;
}

// The reverse of flagsOf: with positions 1 and 2 set, the application table gives "+SEA+CAT". A
// position beyond the end of the string counts as not granted, so shorter flag strings are
// accepted.
template <size_t N> std::string printed(const Right (&table)[N], const std::string &flags) {
    std::string out;
    for (const Right &r : table)
        if (static_cast<size_t>(r.position) < flags.size() && flags[r.position] == '1')
            out += std::string("+") + r.code;
    return out;
}

// Flags are numbered from 1, eight to a byte, lowest bit first: flag 9 is bit 0 of byte 1. A
// number below 1 would index before the array.
bool hasPermission(const UserEntry &u, int n) {
    return (u.permissions[(n - 1) / 8] >> ((n - 1) % 8) & 1) != 0;
}

// Clears the whole array first, so a right absent from the flags is withdrawn and not merely left
// alone. Index 0 of the string is skipped, and the second loop bound keeps the writes inside the
// array when the string is longer.
void setPermissions(UserEntry *u, const std::string &flags) {
    std::memset(u->permissions, 0, sizeof u->permissions);
    for (size_t n = 1; n < flags.size() && n <= static_cast<size_t>(USR_PERMISSIONS); ++n)
        if (flags[n] == '1') u->permissions[(n - 1) / 8] |= static_cast<uint8_t>(1u << ((n - 1) % 8));
}

// The result has the width the pool parameters use for application rights, so it can stand in for
// a missing PERM list. Flags numbered USP_MODULE_LEN or higher are left out.
std::string permissionFlags(const UserEntry &u) {
    std::string flags(USP_MODULE_LEN, '0');
    for (int n = 1; n < USP_MODULE_LEN; ++n)
        if (hasPermission(u, n)) flags[static_cast<size_t>(n)] = '1';
    return flags;
}

// The batch function rights BAT_Permission grants the user in the current pool.
std::string grantedFunctions(const UserEntry &u) {
    // The pool is not an argument, so the caller must have set COMM.current_pool before. A new row
    // in kFunctions needs a position below USP_BATCH_LEN, since the flag is stored without a range
    // test.
    std::string flags(USP_BATCH_LEN, '0');
    for (const Right &r : kFunctions)
        if (BAT_Permission(&u, r.position) == 0) flags[static_cast<size_t>(r.position)] = '1';
    return flags;
}

// Names match without regard to case and the first match wins. The pointer leads into the table
// itself and is stale after reload().
UserEntry *findUser(const char *name) {
    for (UserEntry *u = COMM.user_table.entries; u != nullptr; u = u->next)
        if (STR_CmpNoCase(u->name, name) == 0) return u;
    return nullptr;
}

// Compares names and not pointers, because the current user's entry need not be the one in the
// table; reload() tells the two cases apart.
bool isCurrent(const char *name) {
    return COMM.current_user != nullptr && STR_CmpNoCase(COMM.current_user->name, name) == 0;
}

// The table is loaded again from the file and the current user found again by name.
int reload() {
    // The name is copied before USR_Close, since current_user may point to an entry that does not
    // survive the call.
    std::string current = COMM.current_user != nullptr ? COMM.current_user->name : "";
    // Only a current user that is the table's own entry has to be found again; one held elsewhere
    // keeps its pointer.
    bool inTable = COMM.current_user != nullptr && findUser(current.c_str()) == COMM.current_user;
    USR_Close(&COMM.user_table);
    int rc = USR_Open(PAR_GetString(COMM.config_set, "Files", "UserTab"), &COMM.user_table);
    // Runs even when the open failed, so that current_user does not keep pointing at an old entry.
    // It becomes null when the name is no longer found, a case isCurrent allows for.
    if (inTable) COMM.current_user = findUser(current.c_str());
    return rc;
}

// The password of a new user: PASS=, else the name while the setting allows it; -125 when
// there is none or it is longer than the table keeps.
int newPassword(BatchParmList *command, const char *name, char *password) {
    const char *pass = BAT_Param(command, "PASS");
    if (pass[0] == '\0') {
        if (PAR_GetChar(COMM.config_set, "Batch", "NameAsPassword") == 'N') return USR_E_PASSWORD;
        pass = name;
    }
    // A password that is too long is refused and not cut, because a shortened one would differ
    // from what the user was given. The caller's buffer must hold USR_PASSWORD_LEN + 1 bytes.
    if (std::strlen(pass) > static_cast<size_t>(USR_PASSWORD_LEN)) return USR_E_PASSWORD;
    std::snprintf(password, USR_PASSWORD_LEN + 1, "%s", pass);
    return 0;
}

// An empty name succeeds and leaves the current pool as it is; an unknown one fails without
// changing it. Callers for whom "no pool" means something else must test for it themselves.
int choosePool(const char *pool) {
    if (pool[0] == '\0') return 0;
    ApplDictPool *p = GEN_ADPool(COMM.appl_dict.pools, pool);
    if (p == nullptr) return BAT_E_NO_POOL;
    COMM.current_pool = p;
    return 0;
}

// USP_Put is given no pool, so the target must be current and open for update before it. With an
// empty pool name this would write to whatever pool is current, which is why both callers return
// earlier in that case.
int writePoolParams(const char *pool, const char *name, const char *sublib,
                    const std::string &application, const std::string &functions) {
    int rc = choosePool(pool);
    if (rc != 0) return rc;
    rc = BAT_PoolOpen('U', ' ');
    if (rc < 0) return rc;
    char sub[USP_SUBLIB_LEN + 1];
    std::snprintf(sub, sizeof sub, "%s", sublib);
    rc = USP_Put(name, sub, application.c_str(), functions.c_str());
    // Closed before the result is looked at, so a failed USP_Put does not leave the pool open.
    BAT_PoolClose();
    return rc;
}

// Each array is one byte larger than the width readParams passes for it, leaving room for the
// terminator; change both together.
struct UserParams {
    char pool[2];
    char name[USR_NAME_LEN + 1];
    char group[3];
    char sublib[9];
    char perm[101];
    char func[101];
};

// A user name becomes a line of the user table: printable characters without blanks only,
// and no "*" first (a comment line).
bool validName(const char *name) {
    if (name[0] == '*') return false;
    for (const char *c = name; *c != '\0'; ++c)
        if (static_cast<unsigned char>(*c) <= ' ' || static_cast<unsigned char>(*c) > '~')
            return false;
    return true;
}

// The logged line is built from name, group and pool alone; PASS= is read separately by
// newPassword and so stays out of it. The name is checked after logging, so a refused name can
// still be seen in the log.
int readParams(BatchParmList *command, UserParams *p) {
    BAT_ParmCopy(command, "POOL", p->pool, nullptr, 1, 1);
    BAT_ParmCopy(command, "NAME", p->name, nullptr, USR_NAME_LEN, 1);
    BAT_ParmCopy(command, "GROUP", p->group, nullptr, 2, 0);
    char line[BAT_MSG_LINE];
    std::snprintf(line, sizeof line, "NAME=%s GROUP=%s POOL=%s", p->name, p->group, p->pool);
    BAT_MsgLog(line, 0);
    BAT_ParmCopy(command, "SUBLIB", p->sublib, nullptr, 8, 1);
    BAT_ParmCopy(command, "PERM", p->perm, nullptr, 100, 1);
    BAT_ParmCopy(command, "FUNC", p->func, nullptr, 100, 1);
    return p->name[0] == '\0' || !validName(p->name) ? USR_E_USER : 0;
}

// Text that is no number gives group 0, as does an empty one; anything outside 0 to 9 becomes 9,
// so "12" and "-1" both end there.
uint8_t groupOf(const char *text) {
    int g = std::atoi(text);
    return static_cast<uint8_t>(g < 0 || g > 9 ? 9 : g);
}

// Pool parameters of USER_ADD and USER_UPD.
int poolParamsFrom(const UserParams &p, const UserEntry &user) {
    if (p.pool[0] == '\0') return 0;
    // Without PERM= the pool gets the flags of the entry passed in. For USER_ADD on a known user
    // these are the stored rights; for USER_UPD the entry was already set from the same empty
    // list, so all are "0".
    std::string application =
        p.perm[0] != '\0' ? flagsOf(kApplication, p.perm, USP_MODULE_LEN) : permissionFlags(user);
    std::string functions;
    // The word is tested before the list is parsed, since flagsOf would read it as the codes "DEF"
    // and "AUL". The default functions are derived from the application flags found above.
    if (std::strcmp(p.func, "DEFAULT") == 0) {
        char batch[USP_BATCH_LEN + 1];
        USP_Default(application.c_str(), batch);
        functions = batch;
    } else {
        // An empty FUNC= gives a string of zeros, so the user gets no function right in this pool.
        functions = flagsOf(kFunctions, p.func, USP_BATCH_LEN);
    }
    return writePoolParams(p.pool, user.name, p.sublib, application, functions);
}

// Reduces results of zero and above to 0, because the handlers treat any other value as a refusal.
int admin() {
    int rc = USR_CheckPerm(COMM.current_user, ADM_FLAG);
    return rc < 0 ? rc : 0;
}

// Sublibrary, application and function lists of a user in the current pool.
struct PoolRights {
    char sublib[USP_SUBLIB_LEN + 1] = "";
    std::string application, functions;
};

// The pool must be current and open. Without parameters in it the user's table flags serve as
// application rights, and the function list stays empty.
PoolRights poolRights(const UserEntry &u) {
    PoolRights r;
    char module[USP_MODULE_LEN + 1];
    char batch[USP_BATCH_LEN + 1];
    if (USP_Get(u.name, r.sublib, module, batch) == 0) {
        r.application = printed(kApplication, module);
        r.functions = printed(kFunctions, grantedFunctions(u));
    } else {
        // Cleared again so that nothing a failed USP_Get may have written there is returned.
        r.sublib[0] = '\0';
        r.application = printed(kApplication, permissionFlags(u));
    }
    return r;
}

} // namespace

// For a name already in the table, only the pool parameters are written: the stored password,
// group and flags stay, and GROUP= has no effect. This is how a known user gets rights in a
// further pool.
int BAT_UserAdd(BatchParmList *command, BatchReply *) {
    int rc = admin();
    if (rc != 0) return rc;
    UserParams p{};
    rc = readParams(command, &p);
    if (rc != 0) return rc;
    UserEntry *existing = findUser(p.name);
    UserEntry entry{};
    if (existing == nullptr) {
        std::snprintf(entry.name, sizeof entry.name, "%s", p.name);
        rc = newPassword(command, p.name, entry.password);
        if (rc != 0) return rc;
        entry.group = groupOf(p.group);
        setPermissions(&entry, flagsOf(kApplication, p.perm, USR_PERMISSIONS + 1));
        rc = USR_Create(&entry);
        // Wiped before the result is tested, so the plain password is gone from the entry on the
        // error path too.
        std::memset(entry.password, 0, sizeof entry.password);
        if (rc != 0) return rc;
        rc = reload();
        if (rc != 0) return rc;
    } else {
        entry = *existing;
        entry.next = nullptr;
    }
    return poolParamsFrom(p, entry);
}

// Replaces group and flags as a whole: a missing GROUP= sets group 0 and a missing PERM= takes
// away every application right. Callers must therefore send the full state, not just the changes.
int BAT_UserUpd(BatchParmList *command, BatchReply *) {
    int rc = admin();
    if (rc != 0) return rc;
    UserParams p{};
    rc = readParams(command, &p);
    if (rc != 0) return rc;
    if (std::strcmp(p.name, "SYS") == 0) return USR_E_PERM;
    UserEntry *existing = findUser(p.name);
    if (existing == nullptr) return USR_E_USER;
    UserEntry entry = *existing;
    entry.next = nullptr;
    entry.new_password = 0; // the stored password stays
    entry.group = groupOf(p.group);
    setPermissions(&entry, flagsOf(kApplication, p.perm, USR_PERMISSIONS + 1));
    // Has to come before USR_Update: it stops administrators from taking flag 9 from themselves,
    // after which admin() would refuse their next command.
    if (isCurrent(p.name) && !hasPermission(entry, ADM_FLAG)) return USR_E_APPEND;
    rc = USR_Update(&entry);
    if (rc != 0) return rc;
    rc = reload();
    if (rc != 0) return rc;
    return poolParamsFrom(p, entry);
}

int BAT_UserCopy(BatchParmList *command, BatchReply *) {
    int rc = admin();
    if (rc != 0) return rc;
    char pool[2], name[USR_NAME_LEN + 1], to[USR_NAME_LEN + 1];
    BAT_ParmCopy(command, "POOL", pool, nullptr, 1, 1);
    BAT_ParmCopy(command, "NAME", name, nullptr, USR_NAME_LEN, 1);
    BAT_ParmCopy(command, "TO", to, nullptr, USR_NAME_LEN, 1);
    char line[BAT_MSG_LINE];
    std::snprintf(line, sizeof line, "NAME=%s POOL=%s TO=%s", name, pool, to);
    BAT_MsgLog(line, 0);
    if (name[0] == '\0' || to[0] == '\0' || !validName(to)) return USR_E_USER;
    UserEntry *source = findUser(name);
    if (source == nullptr) return USR_E_USER;
    if (std::strcmp(to, "SYS") == 0) return USR_E_PERM;
    // The source's flag is tested because the target receives the source's rights: the current
    // user may not be overwritten from a user without flag 9.
    if (isCurrent(to) && !hasPermission(*source, ADM_FLAG)) return USR_E_APPEND;
    PoolRights rights;
    if (pool[0] != '\0') {
        rc = choosePool(pool);
        if (rc == 0) rc = BAT_PoolOpen('I', 'N') < 0 ? BAT_E_NO_POOL : 0;
        if (rc != 0) return rc;
        // Read before any write, because reload() below makes the source pointer stale. The lists
        // are kept as text and outlive the closed pool.
        rights = poolRights(*source);
        BAT_PoolClose();
    }
    UserEntry entry{};
    UserEntry *target = findUser(to);
    if (target != nullptr) {
        entry = *target; // its password stays
        entry.next = nullptr;
        entry.new_password = 0;
        entry.group = source->group;
        std::memcpy(entry.permissions, source->permissions, sizeof entry.permissions);
        rc = USR_Update(&entry);
    } else {
        std::snprintf(entry.name, sizeof entry.name, "%s", to);
        rc = newPassword(command, to, entry.password);
        if (rc != 0) return rc;
        entry.group = source->group;
        std::memcpy(entry.permissions, source->permissions, sizeof entry.permissions);
        rc = USR_Create(&entry);
        std::memset(entry.password, 0, sizeof entry.password);
    }
    if (rc != 0) return rc;
    rc = reload();
    if (rc != 0 || pool[0] == '\0') return rc;
    // The printed lists are turned back into flags here. If the source had no parameters in the
    // pool, the target gets the source's table flags as application rights and no functions.
    return writePoolParams(pool, to, rights.sublib,
                           flagsOf(kApplication, rights.application.c_str(), USP_MODULE_LEN),
                           flagsOf(kFunctions, rights.functions.c_str(), USP_BATCH_LEN));
}

int BAT_UserList(BatchParmList *command, BatchReply *) {
    int rc = admin();
    if (rc != 0) return rc;
    char pool[2];
    BAT_ParmCopy(command, "POOL", pool, nullptr, 1, 1);
    // Put back only on the path without a pool, where current_pool is set to null for the loop. A
    // pool named in the command stays current afterwards.
    ApplDictPool *saved = COMM.current_pool;
    if (pool[0] != '\0') {
        rc = choosePool(pool);
        if (rc == 0) rc = BAT_PoolOpen('I', 'N');
        if (rc < 0) return rc;
    } else {
        COMM.current_pool = nullptr; // no pool: no pool parameters
    }
    for (UserEntry *u = COMM.user_table.entries; u != nullptr; u = u->next) {
        PoolRights r;
        if (pool[0] != '\0') {
            r = poolRights(*u);
        } else {
            // Without a pool the sublibrary and application columns stay empty; flag 9 still shows
            // as "ADM" in the head line.
            r.functions = printed(kFunctions, grantedFunctions(*u));
        }
        char head[64];
        std::snprintf(head, sizeof head, "%10.10s  %02d  %5.5s  %s", u->name, u->group,
                      r.sublib, hasPermission(*u, ADM_FLAG) ? "ADM" : "");
        BAT_MsgText(head, 0);
        BAT_MsgText(("          " + r.application).c_str(), 0);
        BAT_MsgText(("          " + r.functions).c_str(), 0);
    }
    if (pool[0] != '\0')
        BAT_PoolClose();
    else
        COMM.current_pool = saved;
    return 0;
}

int BAT_UserInfo(BatchParmList *command, BatchReply *reply) {
    int rc = admin();
    if (rc != 0) return rc;
    char pool[2], name[USR_NAME_LEN + 1];
    BAT_ParmCopy(command, "POOL", pool, nullptr, 1, 1);
    rc = choosePool(pool);
    if (rc != 0) return rc;
    BAT_ParmCopy(command, "NAME", name, nullptr, USR_NAME_LEN, 1);
    char line[BAT_MSG_LINE];
    std::snprintf(line, sizeof line, "NAME=%s POOL=%s", name, pool);
    BAT_MsgLog(line, 0);
    UserEntry *u = name[0] != '\0' ? findUser(name) : nullptr;
    if (u == nullptr) return USR_E_USER;
    PoolRights r;
    if (pool[0] != '\0') {
        rc = BAT_PoolOpen('I', 'N');
        if (rc < 0) return rc;
        r = poolRights(*u);
        BAT_PoolClose();
    }
    // The window lines take their form from a pool: without one the first pool serves.
    if (COMM.current_pool == nullptr) COMM.current_pool = COMM.appl_dict.pools;
    char group[8];
    std::snprintf(group, sizeof group, "%02d", u->group);
    const std::string lines[] = {std::string("NAME=") + u->name, std::string("GROUP=") + group,
                                 std::string("POOL=") + pool,    std::string("SUBLIB=") + r.sublib,
                                 "PERM=" + r.application,        "FUNC=" + r.functions};
    for (const std::string &l : lines) {
        rc = BAT_FrmLine(l.c_str(), &reply->reply);
        if (rc < 0) return rc;
    }
    // Must equal the number of elements in the array above, which is written line by line to the
    // reply.
    reply->number_lines = reply->total_number_lines = 6;
    return 0;
}

// With POOL= only the parameters in that pool are deleted and the user remains; without it the
// user leaves the table, and pool parameters are not touched here. The current user is refused in
// both cases.
int BAT_UserDel(BatchParmList *command, BatchReply *) {
    int rc = admin();
    if (rc != 0) return rc;
    char pool[2], name[USR_NAME_LEN + 1];
    BAT_ParmCopy(command, "POOL", pool, nullptr, 1, 1);
    BAT_ParmCopy(command, "NAME", name, nullptr, USR_NAME_LEN, 1);
    char line[BAT_MSG_LINE];
    std::snprintf(line, sizeof line, "NAME=%s POOL=%s", name, pool);
    BAT_MsgLog(line, 0);
    if (name[0] == '\0' || findUser(name) == nullptr) return USR_E_USER;
    if (isCurrent(name)) return USR_E_APPEND;
    if (pool[0] != '\0') {
        rc = choosePool(pool);
        if (rc != 0) return rc;
        rc = BAT_PoolOpen('U', ' ');
        if (rc < 0) return rc;
        rc = USP_Del(name);
        BAT_PoolClose();
        return rc;
    }
    rc = USR_Delete(name);
    if (rc != 0) return rc;
    return reload();
}
