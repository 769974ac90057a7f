// Helpers every batch job shares: choosing and opening the pool, choosing the file, message
// lines, the batch permission, window lines of the reply, number lists, dates and defaults,
// the record a command names, the sublibrary filter, index keys and the report of an
// update's check messages.
//
// Error list of a record update (BAT_UpdateError), entries one after the other:
//   offset  width  content (16-bit numbers big-endian)
//        0      2  entry length, counted from the entry's start
//        2      3  field tag
//        5      2  occurrence
//        7      2  message number
//        9      -  five parameters, each a 16-bit length and that many bytes
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/pool.h"
#include "server/dictionary/usp.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/uti.h"
#include "server/records/field_references.h"
#include "server/records/format_lookup.h"
#include "server/records/index_terms.h"
#include "server/records/list_lines.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/services/sys.h"

namespace {

// The data dictionary's name of the current pool serves twice: as the configuration section that
// describes the pool and as the name the storage layer knows it by. Null means that no pool is
// chosen or that the chosen one has no data dictionary entry; callers turn that into BAT_E_NO_POOL
// or an empty name.
const char *poolSection() {
    if (COMM.current_pool == nullptr || COMM.current_pool->dd_pool == nullptr) return nullptr;
    return COMM.current_pool->dd_pool->name;
}

} // namespace

// ---- Pools and permission ----

int BAT_OpenGen(BatchParmList *command, const char *recordType, char *language) {
    return BAT_OpenGenMode(command, recordType, language, 7);
}

// POOL must name a known pool. The file comes from recordType through the pool's name table or,
// only when recordType is empty, from FILE, so a recordType the table does not know gives
// BAT_E_NO_FILE even if the command carries FILE. The current pool is already switched when that
// error is returned.
int BAT_OpenGenMode(BatchParmList *command, const char *recordType, char *language, int mode) {
    char pool[2];
    BAT_ParmCopy(command, "POOL", pool, nullptr, 1, 1);
    ApplDictPool *p = pool[0] != '\0' ? GEN_ADPool(COMM.appl_dict.pools, pool) : nullptr;
    if (p == nullptr) return BAT_E_NO_POOL;
    COMM.current_pool = p;
    char file[4] = "";
    if (recordType != nullptr && recordType[0] != '\0') {
        const char *code = GEN_ADName(p->names, recordType);
        if (code != nullptr) std::snprintf(file, sizeof file, "%.3s", code);
    } else {
        BAT_ParmCopy(command, "FILE", file, nullptr, 3, 1);
    }
    if (file[0] == '\0') return BAT_E_NO_FILE;
    char lang[4];
    BAT_ParmCopy(command, "LANGUAGE", lang, nullptr, 3, 1);
    // The caller's buffer must hold four bytes, three characters and the terminator.
    if (language != nullptr) std::strcpy(language, lang);
    char key[16];
    // The file code is padded with blanks to three places: pool A with file code CA gives the key
    // "A-CA ".
    std::snprintf(key, sizeof key, "%c-%-3s", pool[0], file);
    // The request set-up forgets the user, the web end user and the sublibrary; the job keeps
    // running as the user who started it, for his end user, in its sublibrary.
    UserEntry *user = COMM.current_user;
    const int32_t endUser = COMM.end_user_id;
    char sublib[sizeof COMM.sublibrary];
    std::memcpy(sublib, COMM.sublibrary, sizeof sublib);
    int rc = SYS_GEN(key, lang, static_cast<uint16_t>(mode));
    COMM.current_user = user;
    COMM.end_user_id = endUser;
    std::memcpy(COMM.sublibrary, sublib, sizeof sublib);
    // Set after SYS_GEN has run and whatever it returned; BAT_PoolOpen takes the command's name
    // from here when it marks who holds the pool.
    COMM.batch_params = command;
    return rc;
}

// Opens the current pool's storage with the ring sizes and the save file of its configuration
// section; a negative result of a storage call is returned at once. 'N' for save switches the save
// file off, mode 'R' asks for the notice about an old save, and mode 'I' lets a mismatch found by
// POOL_Check pass.
int BAT_PoolOpen(char mode, char save, bool largeRings) {
    const char *section = poolSection();
    if (section == nullptr) return BAT_E_NO_POOL;
    const char *path = PAR_GetString(COMM.config_set, section, "Path");
    // A pool still open under this name is closed first, so that the open below takes effect with
    // the mode and ring sizes of this job.
    if (DBM_FindPool(section) != nullptr) DBM_ClosePool(section);
    // The two ring sizes of the pool's block cache, as the request layer opens the pool
    // (missing or 0: sized by the pool's size).
    int indexSlots = PAR_GetInt(COMM.config_set, section, "IndexSlots");
    int dataSlots = PAR_GetInt(COMM.config_set, section, "DataSlots");
    const int large = DBM_DefaultRingSlots(INT32_MAX);
    // Only a configured size is raised, and only when it is below the one for the largest pool. A
    // 0 stays 0 and leaves the choice to the pool's size.
    if (largeRings && indexSlots > 0 && indexSlots < large) indexSlots = large;
    if (largeRings && dataSlots > 0 && dataSlots < large) dataSlots = large;
    DBM_ConfigRingSlots(indexSlots, dataSlots);
    // The pool is held by this job until it closes it: a request refused meanwhile names it.
    DBM_HoldAs(COMM.batch_params != nullptr ? COMM.batch_params->command : nullptr);
    int rc = DBM_OpenPool(section, path, mode, mode == 'R' ? 'W' : ' ');
    DBM_SetRingSlots(0, 0);
    if (rc < 0) return rc;
    // An empty name, whether from save 'N' or from the configuration, reaches DBM_SetSave as null.
    const char *saveFile = save == 'N' ? "" : PAR_GetString(COMM.config_set, section, "SaveFile");
    rc = DBM_SetSave(section, saveFile[0] != '\0' ? saveFile : nullptr);
    if (rc < 0) return rc;
    UtiTimeKey initiated = 0, closed = 0, saved = 0;
    rc = DBM_PoolInfo(section, &initiated, &closed, &saved);
    if (rc < 0) return rc;
    int days = PAR_GetInt(COMM.config_set, section, "DaysLastSave");
    if (days <= 0) return rc;
    // A pool that was never saved is measured from the time it was initiated, so the notice can
    // come for it as well.
    UtiTimeKey last = saved != 0 ? saved : initiated;
    time_t t = UTI_GetTime(last);
    struct tm lt{};
    localtime_r(&t, &lt);
    char date[32];
    std::snprintf(date, sizeof date, "%02d.%02d.%04d", lt.tm_mday, lt.tm_mon + 1,
                  lt.tm_year + 1900);
    // With DaysLastSave=7 a save six days old passes silently and one seven days old brings
    // message 150. The message does not change the result.
    long since = 0;
    if (mode == 'R' && DAT_Diff(2, 0, date, nullptr, &since) == 0 && since >= days)
        BAT_MsgText(date, 150);
    int check = POOL_Check(COMM.current_pool->dd_pool);
    return check == POOL_MISMATCH && mode == 'I' ? 0 : check;
}

// The pool is opened before the right is tested, and closed again on refusal, so that a refused
// job does not go on holding it. On success the caller gets the result of BAT_PoolOpen.
int BAT_PoolOpenPerm(char mode, char save, int position) {
    int rc = BAT_PoolOpen(mode, save);
    if (rc < 0) return rc;
    int perm = BAT_Permission(COMM.current_user, position);
    if (perm < 0) {
        BAT_PoolClose();
        return perm;
    }
    return rc;
}

int BAT_PoolClose() {
    const char *section = poolSection();
    if (section == nullptr) return BAT_E_NO_POOL;
    // A pool that is not open is closed already: no storage error line for it.
    if (DBM_FindPool(section) == nullptr) return 0;
    // What the job changed is made durable before the close ([Storage] Sync): the close
    // writes without a sync, and the job's end finds no pool left to sync. The close's own
    // marks may still be lost, which only makes the next open check the pool.
    const int synced = DBM_SyncWanted() && DBM_Unsynced() ? DBM_SyncChanges() : 0;
    // The close is made even when the sync failed, so the pool does not stay open because of it;
    // the sync's error then outweighs the result of the close.
    const int closed = DBM_ClosePool(section);
    return synced < 0 ? synced : closed;
}

// An empty or null letter keeps the current pool, and an unknown letter is refused before anything
// changes. The current file is not touched, so after a change of pool it has to be selected anew.
int BAT_SelectPool(const char *letter) {
    if (letter != nullptr && letter[0] != '\0') {
        ApplDictPool *p = GEN_ADPool(COMM.appl_dict.pools, letter);
        if (p == nullptr) return BAT_E_NO_POOL;
        COMM.current_pool = p;
    }
    if (COMM.current_pool == nullptr || COMM.current_pool->dd_pool == nullptr) return BAT_E_NO_POOL;
    return 0;
}

int BAT_SelectPoolParm(const BatchParmList *command) {
    char pool[2];
    BAT_ParmCopy(command, "POOL", pool, nullptr, 1, 1);
    return BAT_SelectPool(pool);
}

// Needs a pool selected before it, because FILE is looked up among the files of COMM.current_pool.
// The current file changes only on success.
int BAT_SelectFile(const BatchParmList *command) {
    char file[4];
    BAT_ParmCopy(command, "FILE", file, nullptr, 3, 1);
    ApplDictFile *f = file[0] != '\0' ? GEN_ADFile(COMM.current_pool->files, file) : nullptr;
    if (f == nullptr || f->dd_file == nullptr) return BAT_E_NO_FILE;
    COMM.current_file = f;
    return 0;
}

// Text longer than BAT_MSG_LINE - 1 characters is cut, not refused.
std::string BAT_Format(const char *form, ...) {
    char line[BAT_MSG_LINE];
    va_list args;
    va_start(args, form);
    std::vsnprintf(line, sizeof line, form, args);
    va_end(args);
    return line;
}

// The user's profile is asked first. The tenth character of module decides: '1' grants each
// position, while '0', a blank or a string too short to have one leaves it to the batch string.
// Another character, like a profile that cannot be had, falls through to USR_CheckPerm.
int BAT_Permission(const UserEntry *user, int position) {
    if (user == nullptr) return BAT_E_PERMISSION;
    char module[USP_MODULE_LEN + 1];
    char batch[USP_BATCH_LEN + 1];
    if (COMM.current_pool != nullptr && USP_Get(user->name, nullptr, module, batch) == 0) {
        char adm = std::strlen(module) > 9 ? module[9] : '\0';
        if (adm == '1') return 0;
        if (adm == '0' || adm == '\0' || adm == ' ') {
            // position counts from 0, so position 17 needs a batch string of at least 18
            // characters with '1' as the eighteenth; a shorter string refuses.
            bool granted = position >= 0 && position < static_cast<int>(std::strlen(batch)) &&
                           batch[position] == '1';
            return granted ? 0 : BAT_E_PERMISSION;
        }
    }
    return USR_CheckPerm(user, 9) == 0 ? 0 : BAT_E_PERMISSION;
}

// ---- Parameters and defaults ----

void BAT_GetList(const char *text, int16_t *flags, int count) {
    if (flags == nullptr || count < 0) return;
    // flags needs count + 1 entries: index 0 stands for ALL, 1 to count for the numbers
    // themselves. With count 6 the text "1, 3-5 8" sets flags 1, 3, 4 and 5; the 8 lies past the
    // end and is ignored.
    for (int i = 0; i <= count; ++i)
        flags[i] = 0;
    if (text == nullptr) return;
    const char *p = text;
    // The && chain stops at the first character that differs, the terminator included, so a short
    // text is not read past its end.
    auto isAll = [](const char *s) {
        return std::toupper(static_cast<unsigned char>(s[0])) == 'A' &&
               std::toupper(static_cast<unsigned char>(s[1])) == 'L' &&
               std::toupper(static_cast<unsigned char>(s[2])) == 'L';
    };
    for (const char *s = text; *s != '\0'; ++s)
        if ((s == text || s[-1] == ' ' || s[-1] == ',') && isAll(s) &&
            (s[3] == '\0' || s[3] == ' ' || s[3] == ',')) {
            flags[0] = 1;
            break;
        }
    for (;;) {
        while (*p == ' ' || *p == ',')
            ++p;
        // Anything but a digit ends the reading, and what was flagged before it stays: "2,x,4"
        // flags only 2. The word ALL ends it in the same way, so numbers after it are not read.
        if (!std::isdigit(static_cast<unsigned char>(*p))) return;
        long a = std::strtol(p, const_cast<char **>(&p), 10);
        if (a <= 0) return;
        long b = a;
        const char *q = p;
        while (*q == ' ')
            ++q;
        if (*q == '-') {
            while (*q == '-' || *q == ' ')
                ++q;
            // Only a digit after the hyphen makes a range and moves p on. With "3-" p stays before
            // the hyphen, so 3 is flagged and the next turn ends the list there.
            if (std::isdigit(static_cast<unsigned char>(*q))) {
                b = std::strtol(q, const_cast<char **>(&q), 10);
                p = q;
            }
        }
        // Testing count as well as b keeps the writes inside flags and cuts off a huge upper
        // bound. A reversed range such as 5-3 flags nothing.
        for (long n = a; n <= b && n <= count; ++n)
            flags[n] = 1;
    }
}

// A missing or blank value means today. With fullDate set, a value of seven characters or fewer
// does too, so one of the shape mm.yyyy is examined only when fullDate is 0. date is emptied at
// the start and again after a failed conversion, so no partial date is left in it.
int BAT_ReadDate(BatchParmList *command, const char *name, char *date, int fullDate) {
    if (date == nullptr) return BAT_E_PARAM;
    date[0] = '\0';
    char value[BAT_VALUE_MAX + 1];
    BAT_ParmCopy(command, name, value, "", BAT_VALUE_MAX, 0);
    bool empty = true;
    for (const char *s = value; *s != '\0'; ++s)
        if (*s != ' ') empty = false;
    if ((fullDate != 0 && std::strlen(value) <= 7) || empty)
        return DAT_Convert(0, 6, nullptr, date);
    // A value that fits no form is refused rather than read as today.
    for (const char *s = value; *s != '\0'; ++s)
        if (!std::isdigit(static_cast<unsigned char>(*s)) && *s != '.' && *s != '/' && *s != ' ')
            return BAT_E_PARAM;
    char language[4] = "";
    GTX_GetLanguage(language);
    int form = DAT_Recognize(value, language);
    if (form <= 0) return BAT_E_PARAM;
    // Reached only for a value given in the command; a date that defaulted to today leaves the
    // remembered form as it was.
    COMM.batch_date_form = static_cast<char>(form);
    int rc = DAT_Convert(form, 6, value, date);
    if (rc != 0) date[0] = '\0';
    return rc;
}

namespace {

bool hasParm(const BatchParmList *command, const char *name) {
    for (int i = 0; i < command->count; ++i)
        if (strcasecmp(command->entries[i].name, name) == 0) return true;
    return false;
}

// Adds every key of the section that the command lacks; -11 when one finds no free slot.
int expandFrom(BatchParmList *command, ParamSet set, const char *section) {
    ParamList list;
    list.section = section;
    if (PAR_GetList(set, &list) != 0) return BAT_E_MEMORY;
    int rc = 0;
    for (ParamEntry *e = list.first; e != nullptr; e = e->next) {
        if (e->value == nullptr) continue;
        // What the command already has wins over the section, with names compared regardless of
        // case. The second test uses the name cut to BAT_NAME_MAX, so a key whose cut name is
        // already there is passed over too.
        if (hasParm(command, e->name)) continue;
        char name[BAT_NAME_MAX + 1];
        std::snprintf(name, sizeof name, "%s", e->name);
        if (hasParm(command, name)) continue;
        BAT_ParmExpand(command, e->name, e->value);
        // The loop goes on after a key that found no slot; rc keeps the failure until the list has
        // been freed.
        if (!hasParm(command, name)) rc = BAT_E_PARAM; // never dropped without a word
    }
    PAR_FreeList(&list);
    return rc;
}

} // namespace

// No block, no statistics file configured or one that cannot be read counts as nothing to add and
// gives 0; a result other than 0 comes from expandFrom alone.
int BAT_StatParm(BatchParmList *command, const char *block) {
    if (command == nullptr || block == nullptr || block[0] == '\0') return 0;
    const char *file = PAR_GetString(COMM.config_set, "Files", "Statistics");
    if (file[0] == '\0') return 0;
    ParamSet set = PAR_ReadFile(file, 0);
    if (set < 0) return 0;
    int rc = expandFrom(command, set, block);
    PAR_FreeMem(set);
    return rc;
}

int BAT_ImexParm(BatchParmList *command, const char *section) {
    if (command == nullptr) return BAT_E_PARAM;
    int rc = expandFrom(command, COMM.config_set, "Imex");
    if (section != nullptr && section[0] != '\0') {
        // The second section is read even after a failure in the first, and the first failure is
        // the one returned.
        int more = expandFrom(command, COMM.config_set, section);
        if (rc == 0) rc = more;
    }
    return rc;
}

// An IDN other than 0 is the record number itself, and the current pool and file stay as they are.
// Otherwise NUMBER picks from the set, counting from 1, so NUMBER=3 takes ids[2], and the current
// pool and file become those of the set. Both ways need a current file at the end.
int BAT_GetIdn(BatchParmList *command, BatchReply *reply, int32_t *recordNo) {
    if (recordNo == nullptr) return BAT_E_PARAM;
    *recordNo = 0;
    long idn = std::atol(BAT_Param(command, "IDN"));
    if (idn != 0) {
        *recordNo = static_cast<int32_t>(idn);
    } else {
        ResultSet set{};
        set.number = static_cast<int32_t>(std::atol(BAT_Param(command, "SET")));
        if (reply != nullptr) reply->setno = set.number;
        long number = std::atol(BAT_Param(command, "NUMBER"));
        int rc = SET_Get(&set);
        if (rc != 0) return rc;
        // Failures from here on are collected in result instead of returned at once, so that the
        // set is freed on each path.
        int result = 0;
        if (number <= 0 || static_cast<uint32_t>(number) > set.ids.count) {
            result = BAT_E_NO_RECORD;
        } else {
            ApplDictPool *pool = nullptr;
            ApplDictFile *file = nullptr;
            result = GEN_Int2Ext(set.pool, set.file, &pool, &file);
            if (result == 0) {
                COMM.current_pool = pool;
                COMM.current_file = file;
                *recordNo = set.ids.ids[number - 1];
            }
        }
        SET_Free(&set);
        if (result != 0) return result;
    }
    return COMM.current_file != nullptr ? 0 : BAT_E_NO_FILE;
}

// ---- Reply ----

int BAT_FrmLine(const char *text, DataBuffer *reply) {
    if (reply == nullptr) return BAT_E_PARAM;
    // The window form is found without a current pool too (a job's lines are written before
    // its POOL= is opened, and after a refused command closed it); a line that cannot be
    // written is a failure, never a line silently dropped.
    ApplDictFormat *form = FRM_GetTableForm("DEFAULT-1");
    if (form == nullptr) return COMM.current_pool == nullptr ? BAT_E_NO_POOL : BAT_E_NOT_THERE;
    // value only borrows the caller's text and owns no memory, so there is nothing to free; its
    // length leaves out the terminator.
    DataBuffer value{};
    value.data = const_cast<char *>(text != nullptr ? text : "");
    value.length = static_cast<uint32_t>(std::strlen(value.data));
    value.size = value.length;
    const DataBuffer *values[] = {&value};
    return WIN_Line(reply, form, WIN_KIND_DATA, 1, values, nullptr);
}

// Each call walks the reply from its first line to line *index and steps *index, so a caller
// starts with 0 and repeats until the result is not 0. key and value point into static strings
// that a later call overwrites. The split is at the first '=': "SET=12" gives "SET" and "12",
// while a line without one gives the key alone and a null value.
int BAT_GetNextReply(const DataBuffer *reply, char **key, char **value, int *index) {
    if (key != nullptr) *key = nullptr;
    if (value != nullptr) *value = nullptr;
    if (reply == nullptr || reply->data == nullptr || reply->length == 0 || index == nullptr)
        return BAT_E_PARAM;
    static std::string keyText, valueText;
    // Reads a decimal number of fixed width without needing a terminator. Too few bytes left or a
    // character that is no digit gives false, which ends the walk with -1.
    auto number = [&](uint32_t at, int width, long *out) {
        if (at + static_cast<uint32_t>(width) > reply->length) return false;
        long n = 0;
        for (int i = 0; i < width; ++i) {
            char c = reply->data[at + i];
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
            n = n * 10 + (c - '0');
        }
        *out = n;
        return true;
    };
    uint32_t at = 0;
    for (int line = 0;; ++line) {
        long length = 0, columns = 0;
        if (!number(at, 4, &length) || length == 0 || !number(at + 4, 3, &columns)) return -1;
        uint32_t end = at + static_cast<uint32_t>(length);
        if (end > reply->length || length < WIN_PREFIX_LEN) return -1;
        uint32_t col = at + WIN_PREFIX_LEN;
        bool found = false;
        std::string text;
        for (long c = 0; c < columns && col < end; ++c) {
            long element = 0;
            if (!number(col, 4, &element) || col + element > end) return -1;
            // An element's length counts its own head, so one no longer than WIN_SEGMENT_HEAD is
            // an empty column and the next is tried. The first filled column is the line's text.
            if (element > WIN_SEGMENT_HEAD) {
                text.assign(reply->data + col + WIN_SEGMENT_HEAD,
                            static_cast<size_t>(element - WIN_SEGMENT_HEAD));
                found = true;
                break;
            }
            col += static_cast<uint32_t>(element);
        }
        if (!found) return -1;
        if (line == *index) {
            size_t eq = text.find('=');
            keyText = text.substr(0, eq);
            if (key != nullptr) *key = keyText.data();
            if (eq != std::string::npos) {
                valueText = text.substr(eq + 1);
                if (value != nullptr) *value = valueText.data();
            }
            ++*index;
            return 0;
        }
        at = end;
    }
}

// ---- Records ----

int BAT_TestSub(Record *record, const char *tag, const char *sublibrary) {
    // The result 0 lets a record pass and 1 rejects it; a null, empty or "*" sublibrary sets no
    // condition.
    if (sublibrary == nullptr || std::strcmp(sublibrary, "*") == 0 || sublibrary[0] == '\0')
        return 0;
    bool any = false;
    // The first missing or empty occurrence ends the search. Comparison is on five characters,
    // without the trailing blanks of the record's value: a wanted "READING" is compared as
    // "READI". A record with no occurrence at all passes.
    for (int i = 1; i <= 100; ++i) {
        char ref[16];
        char value[6];
        std::snprintf(ref, sizeof ref, "%s.%d", tag, i);
        if (RCS_Get(record, ref, value, 5) != 0 || value[0] == '\0') break;
        any = true;
        std::string v = value;
        while (!v.empty() && v.back() == ' ')
            v.pop_back();
        if (v == std::string(sublibrary).substr(0, 5)) return 0;
    }
    return any ? 1 : 0;
}

// The list is compacted in place: kept never runs ahead of i, so no number is overwritten before
// it is read, and the order stays. A record that cannot be read is dropped too. The current pool
// and file must be those the list was made from.
int BAT_FilterListSub(IdList *list, const char *tag, const char *sublibrary) {
    if (list == nullptr || sublibrary == nullptr || std::strcmp(sublibrary, "*") == 0 ||
        list->count == 0 || COMM.current_pool == nullptr || COMM.current_file == nullptr)
        return 0;
    Record rec{};
    if (REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL) != 0) return 0;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list->count; ++i) {
        int32_t id = list->ids[i];
        int rc = REC_Read(COMM.current_pool->dd_pool, COMM.current_file->dd_file,
                          static_cast<uint32_t>(id), &rec, 0, REC_EXTERNAL); // reuses rec's buffer
        if (rc == 0 && BAT_TestSub(&rec, tag, sublibrary) == 0) list->ids[kept++] = id;
    }
    list->count = kept;
    REC_Free(&rec);
    return 0;
}

int BAT_FilterSub(ResultSet *set, const char *tag, const char *sublibrary) {
    if (set == nullptr) return 0;
    return BAT_FilterListSub(&set->ids, tag, sublibrary);
}

ApplDictIndex *BAT_IndexDef(const char *name) {
    if (COMM.current_file == nullptr || name == nullptr) return nullptr;
    return GEN_ADIndex(COMM.current_file->indexes, name, 'F');
}

int BAT_IndexValue(DataBuffer *key, const char *text, ApplDictIndex *index) {
    if (key == nullptr || index == nullptr || index->dd_index == nullptr) return BAT_E_PARAM;
    DataDictIndex *dd = index->dd_index;
    // The subfield's definition goes before the tag's when the index is built on a subfield.
    DataDictTag *tag = dd->source.subfield_entry != nullptr ? dd->source.subfield_entry
                                                             : dd->source.tag_entry;
    if (tag == nullptr) return BAT_E_PARAM;
    DataBuffer ext{};
    ext.data = const_cast<char *>(text != nullptr ? text : "");
    ext.length = ext.size = static_cast<uint32_t>(std::strlen(ext.data));
    DataBuffer internal{};
    MEM_DataInit(&internal, ext.length + 16);
    int rc = FLD_ExtToInt(tag, &ext, &internal, nullptr);
    if (rc < 0) {
        MEM_DataFree(&internal);
        return rc;
    }
    if (dd->term_rule != nullptr) {
        DataBuffer terms{};
        if (MEM_DataInit(&terms, 256) == nullptr) {
            MEM_DataFree(&internal);
            return BAT_E_MEMORY;
        }
        const char *pool = poolSection() != nullptr ? poolSection() : "";
        int n = TRM_Select(pool, internal.length, internal.data, nullptr, dd->term_rule, &terms,
                           'R', 1);
        if (n == -702) n = BAT_E_MEMORY;
        if (n > 0 && terms.length > 3) {
            // The first term less its head: two bytes of entry length and a flag byte.
            uint32_t len = static_cast<uint8_t>(terms.data[0]) * 256u +
                           static_cast<uint8_t>(terms.data[1]);
            // The entry length counts the three head bytes, so a stored 00 08 leaves 5 bytes of
            // term. The next line holds the copy inside terms even if the stored length claims
            // more.
            len = len >= 3 ? len - 3 : 0;
            if (len > terms.length - 3) len = terms.length - 3;
            if (MEM_DataMoveX(key, len, 256, terms.data + 3) != 0) n = BAT_E_MEMORY;
        }
        MEM_DataFree(&terms);
        MEM_DataFree(&internal);
        return n <= 0 ? n : 0;
    }
    MEM_DataFree(&internal);
    return 0;
}

// Runs the name table the other way round than BAT_OpenGenMode: from the first three characters of
// the current file's name to the first name listed for them. The pointer belongs to the dictionary
// and is not the caller's to free.
const char *BAT_GetFilenam() {
    if (COMM.current_pool == nullptr || COMM.current_file == nullptr) return nullptr;
    for (ApplDictName *n = COMM.current_pool->names; n != nullptr; n = n->next)
        if (n->value != nullptr && std::strncmp(n->value, COMM.current_file->name, 3) == 0)
            return n->name;
    return nullptr;
}

// Sends one line per entry to message and then frees the list, so it can be reported only once.
// Without a message function it is just freed. Tag 245 with occurrence 2 starts its line with
// "TAG: 245.2"; occurrence 0 is left out.
int BAT_UpdateError(DataBuffer *errors, void (*message)(const char *text, int number)) {
    if (errors == nullptr) return 0;
    // The unsigned casts keep a byte above 7F from turning negative; the bytes 01 2C give 300.
    auto word = [&](uint32_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(errors->data[at]) << 8 |
                                     static_cast<uint8_t>(errors->data[at + 1]));
    };
    uint32_t at = 0;
    while (errors->data != nullptr && at + 9 <= errors->length) {
        uint32_t length = word(at);
        // An entry shorter than its fixed head or reaching past the list ends the loop. The lower
        // limit also makes sure that at moves forward each time.
        if (length < 9 || at + length > errors->length) break;
        std::string tag(errors->data + at + 2, 3);
        uint32_t occurrence = word(at + 5);
        uint32_t number = word(at + 7);
        std::string parms[5];
        uint32_t p = at + 9;
        for (std::string &parm : parms) {
            // Parameters that are missing or run past the entry stay empty, and their place in the
            // text is filled with nothing. An entry with a single parameter of three bytes has
            // length 9 + 2 + 3 = 14.
            if (p + 2 > at + length) break;
            uint32_t n = word(p);
            p += 2;
            if (p + n > at + length) break;
            parm.assign(errors->data + p, n);
            p += n;
        }
        std::string text = MSG_Text("CAT_CHECK_ERROR", static_cast<int>(number));
        // The number is looked up among the errors first, and among the warnings only when no
        // error text is found.
        if (text.empty()) text = MSG_Text("CAT_CHECK_WARNING", static_cast<int>(number));
        // "&1" .. "&5" take the entry's parameters as they are; nothing is read as a format.
        std::string filled;
        // A '&' before any other character yields that character, so "&&" gives one '&', and a '&'
        // at the very end stays. Inserted parameters are not scanned again: an "&1" inside one is
        // printed as it stands.
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '&' && i + 1 < text.size()) {
                char c = text[++i];
                if (c >= '1' && c <= '5')
                    filled += parms[c - '1'];
                else
                    filled += c;
            } else {
                filled += text[i];
            }
        }
        std::string line = "TAG: " + tag;
        if (occurrence != 0) line += "." + std::to_string(occurrence);
        line += " " + filled;
        if (message != nullptr) message(line.c_str(), 0);
        at += length;
    }
    MEM_DataFree(errors);
    return 0;
}

int BAT_NotThere(const BatchParmList *command) {
    std::string line = std::string(command != nullptr ? command->command : "") +
                       ": this service is not there on this server";
    BAT_MsgText(line.c_str(), 0);
    return BAT_E_NOT_THERE;
}
