// Setup parameter (SETUP_) and code table (TABLE_) commands, for administrators only (the
// user table's flag 9).
//
// A change of a sublibrary's block or of a code table is preceded by a backup into
// [Directories] Backup, one per block (or table), sublibrary and day:
//   block  <Block><SUBLIB>_YYMMDD.par   (the parameter-file form of the sublibrary export)
//   table  Table<file>[<table>]_YYMMDD.tab   (every language, in the table-file form)
// SETUP_LOD and TABLE_LOD replace the block or the whole table by that day's backup. Without
// a backup folder changes go on without backup and the loads change nothing.
// Files named by DATA= are read inside the data folder; exports are placed by the export's
// own rule (a bare name in its export folder).
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/gen_edit.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/tab.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/records/format_lookup.h"
#include "server/records/locate_export.h"
#include "server/services/imp.h"

namespace {

constexpr int ADM_FLAG = 9;
constexpr int E_NO_BACKUP = -31; // no backup of today to load
constexpr int E_NO_TABLE = -142; // TABNO= missing or 0
constexpr int LIST_LIMIT = 1000; // lists stop once more lines than this are written
constexpr int UTIL_LOADED = 100; // Util message: entries loaded
constexpr int UTIL_WRITTEN = 101; // Util message: entries written
constexpr int UTIL_TOO_LONG = 189; // Util message: a table value the table file cannot hold

// An entry whose value the table file cannot hold, named in the protocol; it is not written.
void refusedEntry(int table, const char *code, const char *key) {
    char what[200];
    std::snprintf(what, sizeof what, "Table %d %s key '%.100s'", table, code != nullptr ? code : "",
                  key != nullptr ? key : "");
    BAT_MsgText(what, UTIL_TOO_LONG);
}

// The block words of the sublibrary tables; a block named in another case is the same block
// and gets the same backup file.
const char *const kBlocks[] = {"Opening",    "Weekdays",   "Limit",          "Permission",
                               "ItemPermission", "BorrPermission", "Period", "ItemPeriod",
                               "BorrPeriod", "ItemFines",  "BorrFines",      "Reminder",
                               "Address",    "Sublib"};

// The block word as the store names it; another word as given.
std::string canonicalBlock(const std::string &block) {
    for (const char *b : kBlocks)
        if (STR_CmpNoCase(b, block.c_str()) == 0) return b;
    return block;
}

// Block and sublibrary are parts of a backup file's name: letters, digits and "#-_" only.
bool plainCode(const char *code) {
    for (const char *p = code; *p != '\0'; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && std::strchr("#-_", *p) == nullptr)
            return false;
    return true;
}

bool exists(const std::string &path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
}

// The backup folder as a real path (the exports take absolute paths only inside it); empty
// when none is configured.
std::string backupFolder() {
    const char *dir = PAR_GetString(COMM.config_set, "Directories", "Backup");
    if (dir[0] == '\0') return "";
    char real[BAT_PATH_MAX];
    return BAT_RealPath(dir, real) == 0 ? std::string(real) : std::string(dir);
}

std::string today() { return DAT_Sysdate("YYMMDD"); }

void logCount(int32_t count, int message) {
    BAT_MsgLog(std::to_string(count).c_str(), message);
}

void logLine(const char *format, ...) __attribute__((format(printf, 1, 2)));
void logLine(const char *format, ...) {
    char line[BAT_MSG_LINE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    BAT_MsgLog(line, 0);
}

int admin() {
    int rc = USR_CheckPerm(COMM.current_user, ADM_FLAG);
    return rc < 0 ? rc : 0;
}

// POOL= makes its pool current; -151 for an unknown pool.
int choosePool(BatchParmList *command) {
    char pool[2];
    BAT_ParmCopy(command, "POOL", pool, nullptr, 1, 1);
    if (pool[0] != '\0') {
        ApplDictPool *p = GEN_ADPool(COMM.appl_dict.pools, pool);
        if (p == nullptr) return BAT_E_NO_POOL;
        COMM.current_pool = p;
    }
    return 0;
}

const DataDictPool *ddPool() {
    return COMM.current_pool != nullptr ? COMM.current_pool->dd_pool : nullptr;
}

const char *poolLetter() { return COMM.current_pool != nullptr ? COMM.current_pool->name : ""; }

// Opens the current pool: 'U' with its journal, or 'I'.
int openPool(char mode) {
    if (ddPool() == nullptr) return BAT_E_NO_POOL;
    int rc = BAT_PoolOpen(mode, mode == 'U' ? ' ' : 'N');
    return rc < 0 ? rc : 0;
}

// A file number parameter, or the pool's file when it is 0 or absent.
int fileNumber(BatchParmList *command, uint16_t DataDictPool::*member) {
    int file = std::atoi(BAT_Param(command, "FILE"));
    if (file <= 0 && ddPool() != nullptr) file = ddPool()->*member;
    return file;
}

// ---- Setup blocks ----

struct Block {
    char sublib[SUP_SUBLIB_SIZE];
    std::string block;
    int file = 0;
};

int selectBlock(BatchParmList *command, Block *b) {
    int rc = choosePool(command);
    if (rc != 0) return rc;
    BAT_ParmCopy(command, "SUBLIB", b->sublib, COMM.sublibrary, SUP_SUBLIB_SIZE - 1, 1);
    char block[51];
    BAT_ParmCopy(command, "BLOCK", block, nullptr, 50, 0);
    b->block = canonicalBlock(block);
    if (b->block.empty() || !plainCode(b->block.c_str()) || !plainCode(b->sublib))
        return BAT_E_PARAM;
    rc = admin();
    if (rc != 0) return rc;
    rc = openPool('U');
    if (rc != 0) return rc;
    b->file = ddPool()->setup_file;
    return 0;
}

std::string blockBackupPath(const Block &b) {
    std::string dir = backupFolder();
    if (dir.empty()) return "";
    return dir + "/" + b.block + b.sublib + "_" + today() + ".par";
}

int backupBlock(const Block &b) {
    std::string path = blockBackupPath(b);
    if (path.empty() || exists(path)) return 0;
    logLine("POOL=%s SUBLIB=%s BLOCK=%s PATH=%s", poolLetter(), b.sublib, b.block.c_str(),
            path.c_str());
    int32_t count = 0;
    int rc = EXP_Params(ddPool()->name, b.file, path.c_str(), b.sublib, b.block.c_str(), &count);
    if (rc != 0) {
        std::remove(path.c_str()); // a partial backup must not pass for the day's backup
        return rc;
    }
    logCount(count, UTIL_WRITTEN);
    return 0;
}

// ---- Code tables ----

struct Table {
    int file = 0;
    uint16_t number = 0;
    char language[4] = "";
};

int selectTable(BatchParmList *command, Table *t) {
    int rc = choosePool(command);
    if (rc != 0) return rc;
    t->file = fileNumber(command, &DataDictPool::table_file);
    if (t->file <= 0) return BAT_E_NO_FILE;
    long number = std::atol(BAT_Param(command, "TABNO"));
    if (number <= 0 || number > 999) return E_NO_TABLE;
    t->number = static_cast<uint16_t>(number);
    BAT_ParmCopy(command, "LANGUAGE", t->language, nullptr, 3, 1);
    if (t->language[0] == '\0') {
        char code[8] = "";
        GTX_GetLanguage(code);
        std::snprintf(t->language, sizeof t->language, "%.3s", code);
        for (char *c = t->language; *c != '\0'; ++c)
            if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    }
    rc = admin();
    if (rc != 0) return rc;
    return openPool('U');
}

std::string tableBackupPath(const Table &t) {
    std::string dir = backupFolder();
    if (dir.empty()) return "";
    char name[64];
    std::snprintf(name, sizeof name, "/Table%d[%d]_%s.tab", t.file, t.number, today().c_str());
    return dir + name;
}

int backupTable(const Table &t) {
    std::string path = tableBackupPath(t);
    if (path.empty() || exists(path)) return 0;
    logLine("POOL=%s FILE=%d TABNO=%d PATH=%s", poolLetter(), t.file, t.number, path.c_str());
    int32_t count = 0;
    int rc = EXP_Table(ddPool()->name, t.file, path.c_str(), t.number, nullptr, &count,
                       refusedEntry);
    if (rc != 0) {
        std::remove(path.c_str());
        return rc;
    }
    logCount(count, UTIL_WRITTEN);
    return 0;
}

// A key=value window line: counted in the reply's line numbers.
int listLine(BatchReply *reply, const std::string &text) {
    int rc = BAT_FrmLine(text.c_str(), &reply->reply);
    if (rc < 0) return rc;
    ++reply->number_lines;
    ++reply->total_number_lines;
    return 0;
}

// The value of item name in "NAME=value,NAME=value": blanks and '=' after the name skipped,
// cut to the entries' width; empty when missing.
std::string item(const std::string &list, const char *name) {
    size_t at = 0;
    size_t n = std::strlen(name);
    while (at <= list.size()) {
        size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        size_t p = at;
        while (p < end && list[p] == ' ')
            ++p;
        if (end - p >= n && strncasecmp(list.c_str() + p, name, n) == 0 &&
            (p + n == end || list[p + n] == '=' || list[p + n] == ' ')) {
            p += n;
            while (p < end && (list[p] == ' ' || list[p] == '='))
                ++p;
            return list.substr(p, std::min(end - p, static_cast<size_t>(TAB_TEXT_MAX)));
        }
        at = end + 1;
    }
    return "";
}

// DATA= as a file to read inside the data folder; -11 when missing or leading out.
int dataFile(BatchParmList *command, char *path) {
    return BAT_SafePath(BAT_PATH_DATA, BAT_Param(command, "DATA"), path);
}

bool isoYes(BatchParmList *command) {
    char c = BAT_Param(command, "ISO")[0];
    return c == 'Y' || c == 'y';
}

} // namespace

// ---- Setup commands ----

int BAT_SetupGet(BatchParmList *command, BatchReply *reply) {
    Block b;
    int rc = selectBlock(command, &b);
    if (rc != 0) return rc;
    char sub[SUP_SUBLIB_SIZE];
    char table[SUP_TABLE_NAME_SIZE];
    char key[TAB_LINE_KEY_SIZE] = "";
    char value[SUP_TEXT_SIZE] = "";
    std::snprintf(sub, sizeof sub, "%s", b.sublib);
    std::snprintf(table, sizeof table, "%s", b.block.c_str());
    for (const char *mode = "SET";; mode = "GET") {
        if (SUP_GetSeq(mode, ddPool()->name, b.file, sub, table, key, value) != 0) break;
        if (STR_CmpNoCase(sub, b.sublib) != 0 || STR_CmpNoCase(table, b.block.c_str()) != 0)
            break;
        if (value[0] == '\0') continue;
        rc = listLine(reply, std::string(key) + "=" + value);
        if (rc != 0) break;
    }
    BAT_PoolClose();
    return rc;
}

int BAT_SetupPut(BatchParmList *command, BatchReply *reply) {
    Block b;
    int rc = selectBlock(command, &b);
    if (rc != 0) return rc;
    logLine("POOL=%s SUBLIB=%s BLOCK=%s", poolLetter(), b.sublib, b.block.c_str());
    rc = backupBlock(b);
    char *key = nullptr;
    char *value = nullptr;
    int index = 0;
    while (rc == 0 && BAT_GetNextReply(&reply->reply, &key, &value, &index) == 0) {
        if (value == nullptr) continue; // a line without '='
        std::string k = key, v = value;
        rc = SUP_UpdLine(ddPool()->name, b.file, b.sublib, b.block.c_str(), k.c_str(), v.c_str());
        if (rc == 1)
            rc = SUP_PutLine(ddPool()->name, b.file, b.sublib, b.block.c_str(), k.c_str(),
                             v.c_str());
    }
    BAT_PoolClose();
    return rc;
}

int BAT_SetupDelEnt(BatchParmList *command, BatchReply *) {
    char entry[51];
    BAT_ParmCopy(command, "ENTRY", entry, nullptr, 50, 0);
    if (entry[0] == '\0') return BAT_E_PARAM;
    Block b;
    int rc = selectBlock(command, &b);
    if (rc != 0) return rc;
    logLine("POOL=%s SUBLIB=%s BLOCK=%s ENTRY=%s", poolLetter(), b.sublib, b.block.c_str(),
            entry);
    rc = backupBlock(b);
    if (rc == 0) rc = SUP_DelLine(ddPool()->name, b.file, b.sublib, b.block.c_str(), entry);
    BAT_PoolClose();
    return rc;
}

int BAT_SetupDelBlk(BatchParmList *command, BatchReply *) {
    Block b;
    int rc = selectBlock(command, &b);
    if (rc != 0) return rc;
    logLine("POOL=%s SUBLIB=%s BLOCK=%s", poolLetter(), b.sublib, b.block.c_str());
    rc = backupBlock(b);
    if (rc == 0) rc = SUP_DelBlock(ddPool()->name, b.file, b.sublib, b.block.c_str());
    BAT_PoolClose();
    return rc;
}

int BAT_SetupLod(BatchParmList *command, BatchReply *) {
    Block b;
    int rc = selectBlock(command, &b);
    if (rc != 0) return rc;
    std::string path = blockBackupPath(b);
    if (path.empty()) {
        BAT_PoolClose();
        return 0;
    }
    if (!exists(path)) {
        BAT_PoolClose();
        return E_NO_BACKUP;
    }
    logLine("POOL=%s SUBLIB=%s BLOCK=%s PATH=%s", poolLetter(), b.sublib, b.block.c_str(),
            path.c_str());
    int count = 0;
    rc = SUP_DelBlock(ddPool()->name, b.file, b.sublib, b.block.c_str());
    if (rc == 0) rc = IMP_Params(ddPool()->name, b.file, path.c_str(), &count, 0);
    BAT_PoolClose();
    logCount(count, UTIL_LOADED);
    return rc;
}

int BAT_SetupImp(BatchParmList *command, BatchReply *) {
    int rc = choosePool(command);
    if (rc == 0) rc = admin();
    if (rc == 0) rc = openPool('U');
    if (rc != 0) return rc;
    int file = fileNumber(command, &DataDictPool::setup_file);
    char path[BAT_PATH_MAX];
    logLine("POOL=%s FILE=%d ISO=%s DATA=%s", poolLetter(), file, isoYes(command) ? "Y" : "N",
            BAT_Param(command, "DATA"));
    rc = dataFile(command, path);
    int count = 0;
    if (rc == 0) rc = IMP_Params(ddPool()->name, file, path, &count, isoYes(command) ? 1 : 0);
    BAT_PoolClose();
    logCount(count, UTIL_LOADED);
    return rc;
}

int BAT_SetupExp(BatchParmList *command, BatchReply *) {
    int rc = choosePool(command);
    if (rc == 0) rc = admin();
    if (rc == 0) rc = openPool('I');
    if (rc != 0) return rc;
    int file = fileNumber(command, &DataDictPool::setup_file);
    const char *data = BAT_Param(command, "DATA");
    logLine("POOL=%s FILE=%d DATA=%s", poolLetter(), file, data);
    char sublib[SUP_SUBLIB_SIZE];
    char block[51];
    BAT_ParmCopy(command, "SUBLIB", sublib, nullptr, SUP_SUBLIB_SIZE - 1, 1);
    BAT_ParmCopy(command, "BLOCK", block, nullptr, 50, 0);
    int32_t count = 0;
    rc = EXP_Params(ddPool()->name, file, data, sublib[0] != '\0' ? sublib : nullptr,
                    block[0] != '\0' ? block : nullptr, &count);
    BAT_PoolClose();
    logCount(count, UTIL_WRITTEN);
    return rc;
}

// ---- Code table commands ----

int BAT_TableGet(BatchParmList *command, BatchReply *reply) {
    Table t;
    int rc = selectTable(command, &t);
    if (rc != 0) return rc;
    uint16_t number = t.number;
    char code[TAB_CODE_SIZE] = "", key[TAB_LINE_KEY_SIZE] = "";
    char text[TAB_TEXT_SIZE] = "", info[TAB_TEXT_SIZE] = "";
    int count = 0;
    for (const char *mode = "SET"; count <= LIST_LIMIT; mode = "GET") {
        if (TAB_GetSeq(mode, ddPool()->name, t.file, &number, code, key, text, info) != 0 ||
            number != t.number)
            break;
        // The header (no key) is the table's title, not an entry.
        if (key[0] == '\0' || STR_CmpNoCase(code, t.language) != 0) continue;
        rc = listLine(reply, std::string(key) + "=INFO=" + info + ",TEXT=" + text);
        if (rc != 0) break;
        ++count;
    }
    BAT_PoolClose();
    return rc;
}

int BAT_TablePut(BatchParmList *command, BatchReply *reply) {
    Table t;
    int rc = selectTable(command, &t);
    if (rc != 0) return rc;
    logLine("POOL=%s FILE=%d TABNO=%d LANGUAGE=%s", poolLetter(), t.file, t.number, t.language);
    rc = backupTable(t);
    char *key = nullptr;
    char *value = nullptr;
    int index = 0;
    while (rc == 0 && BAT_GetNextReply(&reply->reply, &key, &value, &index) == 0) {
        if (value == nullptr) continue;
        std::string k = key, list = value;
        std::string text = item(list, "TEXT"), info = item(list, "INFO");
        rc = TAB_UpdLine(ddPool()->name, t.file, t.number, t.language, k.c_str(), text.c_str(),
                         info.c_str());
        if (rc == 1)
            rc = TAB_PutLine(ddPool()->name, t.file, t.number, t.language, k.c_str(),
                             text.c_str(), info.c_str());
    }
    BAT_PoolClose();
    return rc;
}

int BAT_TableDelEnt(BatchParmList *command, BatchReply *) {
    char name[51];
    BAT_ParmCopy(command, "NAME", name, nullptr, 50, 0);
    if (name[0] == '\0') return BAT_E_PARAM;
    Table t;
    int rc = selectTable(command, &t);
    if (rc != 0) return rc;
    logLine("POOL=%s FILE=%d TABNO=%d LANGUAGE=%s NAME=%s", poolLetter(), t.file, t.number,
            t.language, name);
    rc = backupTable(t);
    if (rc == 0) rc = TAB_DelLine(ddPool()->name, t.file, t.number, t.language, name);
    BAT_PoolClose();
    return rc;
}

int BAT_TableDelTab(BatchParmList *command, BatchReply *) {
    Table t;
    int rc = selectTable(command, &t);
    if (rc != 0) return rc;
    logLine("POOL=%s FILE=%d TABNO=%d", poolLetter(), t.file, t.number);
    rc = backupTable(t);
    if (rc == 0) rc = TAB_DelTable(ddPool()->name, t.file, t.number);
    BAT_PoolClose();
    return rc;
}

int BAT_TableLod(BatchParmList *command, BatchReply *) {
    Table t;
    int rc = selectTable(command, &t);
    if (rc != 0) return rc;
    std::string path = tableBackupPath(t);
    if (path.empty()) {
        BAT_PoolClose();
        return 0;
    }
    if (!exists(path)) {
        BAT_PoolClose();
        return E_NO_BACKUP;
    }
    logLine("POOL=%s FILE=%d TABNO=%d PATH=%s", poolLetter(), t.file, t.number, path.c_str());
    // The table goes first in every language, so that entries added after the backup do not
    // outlive the restore.
    int count = 0;
    rc = TAB_DelTable(ddPool()->name, t.file, t.number);
    if (rc == 0) rc = IMP_Table(ddPool()->name, t.file, path.c_str(), &count, 0);
    BAT_PoolClose();
    logCount(count, UTIL_LOADED);
    return rc;
}

int BAT_TableImp(BatchParmList *command, BatchReply *) {
    int rc = choosePool(command);
    if (rc != 0) return rc;
    int file = fileNumber(command, &DataDictPool::table_file);
    if (file <= 0) return BAT_E_NO_FILE;
    rc = admin();
    if (rc == 0) rc = openPool('U');
    if (rc != 0) return rc;
    char path[BAT_PATH_MAX];
    logLine("POOL=%s FILE=%d ISO=%s DATA=%s", poolLetter(), file, isoYes(command) ? "Y" : "N",
            BAT_Param(command, "DATA"));
    rc = dataFile(command, path);
    int count = 0;
    if (rc == 0) rc = IMP_Table(ddPool()->name, file, path, &count, isoYes(command) ? 1 : 0);
    BAT_PoolClose();
    logCount(count, UTIL_LOADED);
    return rc;
}

int BAT_TableExp(BatchParmList *command, BatchReply *) {
    int rc = choosePool(command);
    if (rc != 0) return rc;
    int file = fileNumber(command, &DataDictPool::table_file);
    if (file <= 0) return BAT_E_NO_FILE;
    rc = admin();
    if (rc == 0) rc = openPool('I');
    if (rc != 0) return rc;
    const char *data = BAT_Param(command, "DATA");
    logLine("POOL=%s FILE=%d DATA=%s", poolLetter(), file, data);
    int32_t count = 0;
    rc = EXP_Table(ddPool()->name, file, data, std::atoi(BAT_Param(command, "TABLE")), nullptr,
                   &count, refusedEntry);
    BAT_PoolClose();
    logCount(count, UTIL_WRITTEN);
    return rc;
}

int BAT_TableUpg(BatchParmList *command, BatchReply *) {
    int rc = choosePool(command);
    if (rc == 0) rc = admin();
    if (rc == 0) rc = openPool('I');
    if (rc != 0) return rc;
    const char *name = BAT_Param(command, "NAME");
    logLine("POOL=%s NAME=%s DATA=%s", poolLetter(), name, BAT_Param(command, "DATA"));
    ApplDictFormat *form = FRM_GetTableForm(name);
    char path[BAT_PATH_MAX];
    FILE *out = nullptr;
    if (form != nullptr && dataFile(command, path) == 0) out = std::fopen(path, "a");
    if (out == nullptr) {
        BAT_PoolClose();
        return 0;
    }
    int number = std::atoi(BAT_Param(command, "TABLE"));
    int32_t count = 0;
    bool failed = false, refused = false;
    // A line the table file cannot hold would be read back cut: it is refused and named.
    auto add = [&](std::string *lines, const char *code, const char *key, const char *text,
                   const char *info) {
        std::string line;
        if (!EXP_TableLine(number, code, key, text, info, &line)) {
            refusedEntry(number, code, key);
            refused = true;
            return;
        }
        *lines += line + "\n";
        ++count;
    };
    for (LanguageEntry *l = COMM.text_table.entries; l != nullptr; l = l->next) {
        GTX_Get(l->code);
        std::string lines;
        add(&lines, l->code, "", "", name);
        for (EditNode *n = form->tags; n != nullptr; n = n->next) {
            const char *text = n->text != nullptr ? GTX_Text("Text", n->text) : "";
            add(&lines, l->code, n->name_text != nullptr ? n->name_text : "",
                text != nullptr ? text : "", n->info != nullptr ? n->info : "");
        }
        if (std::fputs(lines.c_str(), out) < 0) failed = true;
    }
    if (std::fclose(out) != 0) failed = true;
    BAT_PoolClose();
    logCount(count, UTIL_WRITTEN);
    if (failed) return IMP_E_OPEN;
    return refused ? EXP_E_VALUE : 0;
}
