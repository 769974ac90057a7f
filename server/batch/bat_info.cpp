// Information, job log and shutdown commands: GET_INFO lists what the administration
// builds its selection lists from, VIEWLOG pages the job log, DOWN and SETSHUT reach the
// program's shutdown setter. None has a job entry.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/gen_edit.h"
#include "server/dictionary/job.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/tab.h"
#include "server/dictionary/usr.h"
#include "server/foundation/lst.h"
#include "server/foundation/str.h"
#include "server/records/format_lookup.h"
#include "server/records/linked_retrieval.h"

namespace {

const char *noShutdown(const char *, const char *) {
    BAT_MsgProt("shutdown setter not there in this program", 0);
    return nullptr;
}
const char *noApplication() { return nullptr; }
const char *noSession() { return nullptr; }

constexpr int INFO_LIMIT = 1000; // lists stop once more lines than this are written
constexpr int ADM_FLAG = 9;      // the user table's administration flag
constexpr int LOG_PAGE = 30;     // job log entries a VIEWLOG page shows

// A key=value line; counts it.
int line(BatchReply *reply, const std::string &key, const std::string &value) {
    int rc = BAT_FrmLine((key + "=" + value).c_str(), &reply->reply);
    if (rc >= 0) ++reply->number_lines;
    return rc < 0 ? rc : 0;
}

// The text of name in section, or the name when the section has none.
std::string text(const char *section, const char *name) {
    if (name == nullptr) return "";
    const char *t = GTX_Text(section, name);
    return t != nullptr && t[0] != '\0' ? t : name;
}

void firstPoolCurrent() {
    if (COMM.current_pool == nullptr) COMM.current_pool = COMM.appl_dict.pools;
}

int overview(BatchReply *reply) {
    ApplDictPool *first = COMM.appl_dict.pools;
    if (first == nullptr) return BAT_E_NO_POOL;
    COMM.current_pool = first;
    for (ApplDictPool *p = first; p != nullptr; p = p->next) {
        std::string key = "POOL";
        int rc = line(reply, key, std::string(1, p->name[0]) + text("Pools", p->long_name));
        if (rc < 0) return rc;
    }
    int rc = line(reply, "SUBLIB", COMM.sublibrary);
    if (rc < 0) return rc;
    for (ApplDictFile *f = first->files; f != nullptr; f = f->next) {
        char code[4];
        std::snprintf(code, sizeof code, "%.3s", f->name);
        rc = line(reply, "FILE", code + text("Files", f->long_name));
        if (rc < 0) return rc;
    }
    return 0;
}

int userNames(BatchReply *reply) {
    // Every user name of the system: for administrators only.
    int rc = USR_CheckPerm(COMM.current_user, ADM_FLAG);
    if (rc < 0) return rc;
    firstPoolCurrent();
    for (UserEntry *u = COMM.user_table.entries; u != nullptr; u = u->next) {
        rc = line(reply, u->name, u->name);
        if (rc < 0) return rc;
    }
    return 0;
}

bool fileFits(const ApplDictFormat *form) {
    const ApplDictFile *f = COMM.current_file;
    if (form->file == nullptr || f == nullptr) return form->file == nullptr;
    if (std::strncmp(form->file, f->name, 3) == 0 && std::strlen(form->file) <= 3) return true;
    return f->format_file != nullptr && std::strcmp(form->file, f->format_file) == 0;
}

int forms(BatchReply *reply, char kind) {
    firstPoolCurrent();
    if (COMM.current_pool == nullptr) return BAT_E_NO_POOL;
    int count = 0;
    for (ApplDictFormat *f = COMM.appl_dict.formats; f != nullptr && count <= INFO_LIMIT;
         f = f->next) {
        if (f->name == nullptr || f->kind != kind) continue;
        if (f->pool != nullptr && std::strcmp(f->pool, COMM.current_pool->name) != 0) continue;
        if (!fileFits(f)) continue;
        if (kind == AD_FORM_DISPLAY && (f->rec_form != 'F' || f->column_count <= 1)) continue;
        int rc = line(reply, f->name, f->long_name != nullptr ? text("Forms", f->long_name)
                                                               : std::string(f->name));
        if (rc < 0) return rc;
        ++count;
    }
    return 0;
}

// The storage name of the current pool: its data-dictionary pool's, else its own.
const char *storageName() {
    const ApplDictPool *p = COMM.current_pool;
    return p->dd_pool != nullptr ? p->dd_pool->name : p->name;
}

// Opens the current (or first) pool for reading; the pool is closed again by the caller.
int openForReading() {
    firstPoolCurrent();
    if (COMM.current_pool == nullptr) return BAT_E_NO_POOL;
    int rc = BAT_PoolOpen('I', 'N');
    return rc < 0 ? rc : 0;
}

std::string guiLanguage() {
    char code[8] = "";
    GTX_GetLanguage(code);
    return std::string(code, strnlen(code, 3));
}

int sublibraries(BatchReply *reply) {
    int rc = openForReading();
    if (rc < 0) return rc;
    const DataDictPool *dd = COMM.current_pool->dd_pool;
    int setup = dd != nullptr ? dd->setup_file : 0;
    char sub[SUP_SUBLIB_SIZE] = "";
    char table[SUP_TABLE_NAME_SIZE] = "SUBLIB";
    char key[TAB_LINE_KEY_SIZE] = "";
    char value[SUP_TEXT_SIZE] = "";
    // The block of the lines for no particular sublibrary: one line per sublibrary code.
    for (const char *mode = "SET";; mode = "GET") {
        if (SUP_GetSeq(mode, storageName(), setup, sub, table, key, value) != 0) break;
        if (sub[0] != '\0' || STR_CmpNoCase(table, "SUBLIB") != 0) break;
        TextSlice name{};
        UTL_SublibName(&name, value);
        rc = line(reply, key, name.length > 0 ? std::string(name.text, name.length) : key);
        if (rc < 0) break;
    }
    BAT_PoolClose();
    return rc < 0 ? rc : 0;
}

int tableTitles(BatchParmList *command, BatchReply *reply) {
    int rc = openForReading();
    if (rc < 0) return rc;
    const DataDictPool *dd = COMM.current_pool->dd_pool;
    int file = static_cast<int>(std::strtol(BAT_Param(command, "FILE"), nullptr, 10));
    if (file <= 0) file = dd != nullptr ? dd->table_file : 0;
    if (file <= 0) {
        BAT_PoolClose();
        return BAT_E_NO_FILE;
    }
    std::string language = guiLanguage();
    uint16_t table = 0;
    char code[TAB_CODE_SIZE] = "", key[TAB_LINE_KEY_SIZE] = "";
    char textBuf[TAB_TEXT_SIZE] = "", info[TAB_TEXT_SIZE] = "";
    int count = 0;
    for (const char *mode = "SET"; count <= INFO_LIMIT; mode = "GET") {
        if (TAB_GetSeq(mode, storageName(), file, &table, code, key, textBuf, info) != 0) break;
        // A table's title is its line without key in the language.
        if (key[0] != '\0' || info[0] == '\0' || language != code) continue;
        char number[8];
        std::snprintf(number, sizeof number, "%03d", table);
        rc = line(reply, number, info);
        if (rc < 0) break;
        ++count;
    }
    BAT_PoolClose();
    return rc < 0 ? rc : 0;
}

int recordLinks(BatchParmList *command, BatchReply *reply) {
    int32_t id = 0;
    int rc = BAT_GetIdn(command, reply, &id);
    if (rc != 0) return rc;
    rc = openForReading();
    if (rc < 0) return rc;
    ApplDictFile *file = COMM.current_file;
    IdList linked{};
    for (ApplDictLink *l = file->links; l != nullptr; l = l->next) {
        if (l->dd_link == nullptr) continue;
        // A link whose list cannot be read counts as one without records.
        if (RET_GetLinkList(COMM.current_pool, file->dd_file, l->dd_link, id, &linked, 'B') != 0)
            continue;
        if (linked.count == 0) continue;
        rc = line(reply, l->name,
                  text("Links", l->long_name) + " (" + std::to_string(linked.count) + ")");
        if (rc < 0) break;
    }
    LST_Free(&linked);
    BAT_PoolClose();
    return rc < 0 ? rc : 0;
}

// WHAT= naming a table form: the entries of its code table, or the names of its steps.
int tableForm(const char *name, BatchReply *reply) {
    int rc = openForReading();
    if (rc < 0) return rc;
    ApplDictFormat *form = FRM_GetTableForm(name);
    EditNode *first = form != nullptr ? form->tags : nullptr;
    int count = 0;
    if (first != nullptr && first->system_value == EDT_SV_TABLE) {
        std::string language = guiLanguage();
        uint16_t table = first->table_no;
        char code[TAB_CODE_SIZE] = "", key[TAB_LINE_KEY_SIZE] = "";
        char textBuf[TAB_TEXT_SIZE] = "", info[TAB_TEXT_SIZE] = "";
        std::snprintf(code, sizeof code, "%s", language.c_str());
        for (const char *mode = "SET"; first->table_file != 0 && count <= INFO_LIMIT;
             mode = "GET") {
            if (TAB_GetSeq(mode, storageName(), first->table_file, &table, code, key, textBuf,
                           info) != 0 ||
                table != first->table_no)
                break;
            if (key[0] == '\0' || language != code) continue;
            rc = line(reply, info, textBuf);
            if (rc < 0) break;
            ++count;
        }
    } else {
        for (EditNode *n = first; n != nullptr && count <= INFO_LIMIT; n = n->next) {
            if (n->name_text == nullptr || n->name_text[0] == '\0') continue;
            rc = line(reply, n->name_text, n->text != nullptr ? text("Text", n->text) : "");
            if (rc < 0) break;
            ++count;
        }
    }
    BAT_PoolClose();
    return rc < 0 ? rc : 0;
}

int indexes(BatchParmList *command, BatchReply *reply) {
    firstPoolCurrent();
    if (COMM.current_file == nullptr && COMM.current_pool != nullptr)
        COMM.current_file = COMM.current_pool->files;
    if (COMM.current_file == nullptr) return BAT_E_NO_FILE;
    // Only the upper-case words select a kind; any other TYPE= lists them all.
    std::string type = BAT_Param(command, "TYPE");
    int count = 0;
    for (ApplDictIndex *ix = COMM.current_file->indexes; ix != nullptr && count <= INFO_LIMIT;
         ix = ix->next) {
        if (type == "FIND" && !ix->find) continue;
        if (type == "SCAN" && !ix->scan) continue;
        if (type == "DIRECT" && !ix->direct) continue;
        int rc = line(reply, ix->name, text("Indexes", ix->long_name));
        if (rc < 0) return rc;
        ++count;
    }
    return 0;
}

} // namespace

BatchServices BAT_Services = {noShutdown, noApplication, noSession, nullptr};
BatchAcqServices BAT_AcqServices = {};


int BAT_GetInfo(BatchParmList *command, BatchReply *reply) {
    std::string what = BAT_Param(command, "WHAT");
    if (what.empty()) return overview(reply);
    if (what == "USER-NAME") return userNames(reply);
    if (what == "FORM") return forms(reply, AD_FORM_DISPLAY);
    if (what == "LIST") return forms(reply, AD_FORM_LIST);
    if (what == "PRINT") return forms(reply, AD_FORM_PRINT);
    if (what == "INDEXES") return indexes(command, reply);
    if (what == "SUB-LIBRARY") return sublibraries(reply);
    if (what == "TABHEADER") return tableTitles(command, reply);
    if (what == "RECLINKS") return recordLinks(command, reply);
    return tableForm(what.c_str(), reply);
}

int BAT_LogInfo(BatchParmList *command, BatchReply *reply) {
    // Every job's command and user: for administrators only.
    int rc = USR_CheckPerm(COMM.current_user, ADM_FLAG);
    if (rc < 0) return rc;
    int32_t job = static_cast<int32_t>(std::strtol(BAT_Param(command, "JOBNO"), nullptr, 10));
    if (job < 0) job = 0;
    char entry[JOB_TEXT_SIZE];
    char page = BAT_Param(command, "PAGE")[0];
    if (page == 'F' || page == 'f') {
        JOB_GetNext(&job, entry);
    } else if (page == 'B' || page == 'b') {
        for (int i = 0; i < 2 * LOG_PAGE - 1; ++i) {
            int32_t next = job;
            if (JOB_GetNext(&next, entry) != 0) break;
            job = next;
        }
    }
    std::string log;
    int32_t reached = job;
    int32_t firstShown = 0;
    for (int i = 0; i < LOG_PAGE; ++i) {
        int32_t prev = reached;
        if (JOB_GetPrev(&prev, entry) != 0) break;
        // A ring smaller than a page is full: once round, every job is shown.
        if (prev == firstShown) break;
        if (firstShown == 0) firstShown = prev;
        reached = prev;
        log += entry;
        log += "\n";
    }
    firstPoolCurrent();
    int32_t lines = reply->number_lines;
    rc = line(reply, "JOBNO", std::to_string(reached));
    if (rc == 0) rc = line(reply, "JOBLOG", log);
    reply->number_lines = lines;
    return rc;
}

int BAT_Shutdown(BatchParmList *, BatchReply *) {
    int rc = USR_CheckPerm(COMM.current_user, ADM_FLAG);
    if (rc < 0) return rc;
    BAT_Services.set_shutdown("DOWN", "");
    return 0;
}

int BAT_SetShut(BatchParmList *command, BatchReply *) {
    int rc = USR_CheckPerm(COMM.current_user, ADM_FLAG);
    if (rc < 0) return rc;
    char time[6];
    char days[11];
    std::snprintf(time, sizeof time, "%s", BAT_Param(command, "TIME"));
    std::snprintf(days, sizeof days, "%s", BAT_Param(command, "WEEKDAY"));
    BAT_Services.set_shutdown(time, days);
    return 0;
}
