// System settings and request set-up (configuration keys and order in sys.h).
#include "server/services/sys.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/gen_parse.h"
#include "server/dictionary/job.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/pool.h"
#include "server/dictionary/usr.h"
#include "server/foundation/bio.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/trl.h"
#include "server/foundation/uti.h"

namespace {

constexpr const char *kDefaultConfig = "../etc/korvella.cfg";
constexpr int kNotTried = 1;

struct SysState {
    int services[SYS_SVC_COUNT];
    ParamSet own_set = 0; // a configuration set that SYS_INI read itself
    SysState() { resetServices(); }
    void resetServices() {
        for (int &s : services)
            s = kNotTried;
    }
};

SysState gSys;

void diagnostic(const char *text) {
    char line[256];
    std::snprintf(line, sizeof line, "%s System set-up: %s", DAT_Sysdate(nullptr), text);
    UTI_Error(line, nullptr);
}

// ---- Step 1: the record cleared, with the tables a failed earlier run left loaded ----

void clearRecord() {
    const UserTable users = COMM.user_table;
    const LanguageTextTable messages = COMM.message_table;
    const LanguageTextTable texts = COMM.text_table;
    CTX_Clear(&COMM);
    if (users.loaded) COMM.user_table = users;
    if (messages.loaded) COMM.message_table = messages;
    if (texts.loaded) COMM.text_table = texts;
}

// ---- Steps 3 to 5: limits and defaults ----

template <class T> void readLimit(T *limit, const char *key) {
    long value = PAR_GetLong(COMM.config_set, "Limits", key);
    // Out of the field's range counts as not given: the default follows.
    *limit = value > 0 && value <= static_cast<long>(std::numeric_limits<T>::max())
                 ? static_cast<T>(value)
                 : T{0};
}

void readLimits() {
    readLimit(&COMM.max_rec_len, "MaxRecLen");
    readLimit(&COMM.max_fld_len, "MaxFldLen");
    readLimit(&COMM.max_trm_len, "MaxTrmLen");
    readLimit(&COMM.max_qry_len, "MaxQryLen");
    readLimit(&COMM.max_results, "MaxResults");
    readLimit(&COMM.max_sets, "MaxSets");
    readLimit(&COMM.max_ret_time, "MaxRetTime");
    readLimit(&COMM.max_scan_cnt, "MaxScanCnt");
    readLimit(&COMM.max_aspects, "MaxAspects");
    readLimit(&COMM.max_edt_stk, "MaxEdtStk");
    readLimit(&COMM.idx_buf_len, "IdxBufLen");
    readLimit(&COMM.ret_buf_len, "RetBufLen");
    CTX_LimitDefaults(&COMM);
}

// A configured text that fits max characters, else the default.
void readText(char *target, size_t max, const char *section, const char *key, const char *dflt) {
    const char *value = PAR_GetString(COMM.config_set, section, key);
    if (std::strlen(value) > max || value[0] == '\0') value = dflt;
    std::snprintf(target, max + 1, "%s", value);
}

// ---- Steps 9 and 10: the definition files of a dictionary ----

// Every non-empty value of the repeated key in the order the file gives them; false when
// there are more than the list holds.
bool definitionFiles(const char *key, std::vector<std::string> *files) {
    files->clear();
    int n = 0;
    for (const char *v = PAR_GetNext(COMM.config_set, "Files", key, &n); v != nullptr;
         v = PAR_GetNext(COMM.config_set, "Files", key, &n))
        if (v[0] != '\0') files->insert(files->begin(), v); // values come newest first
    if (files->size() <= static_cast<size_t>(SYS_DICT_FILES_MAX)) return true;
    char text[128];
    std::snprintf(text, sizeof text, "more than %d %s files configured - not loaded",
                  SYS_DICT_FILES_MAX, key);
    diagnostic(text);
    return false;
}

std::vector<const char *> fileList(const std::vector<std::string> &files) {
    std::vector<const char *> list;
    for (const std::string &f : files)
        list.push_back(f.c_str());
    list.push_back(nullptr);
    return list;
}

// ---- Services that do not stop the set-up ----

int startService(SysService service) {
    switch (service) {
    case SYS_SVC_MESSAGES:
        return MSG_Open(&COMM.message_table);
    case SYS_SVC_TEXTS:
        return GTX_Open(&COMM.text_table);
    case SYS_SVC_SETS:
        return SYSR_SetOpen();
    case SYS_SVC_TEMP_INDEX:
        return SYSR_TmpOpenIndex();
    case SYS_SVC_JOB_LOG:
        return JOB_Init(PAR_GetString(COMM.config_set, "Files", "JobLog"),
                        PAR_GetString(COMM.config_set, "Files", "JobSeq"));
    case SYS_SVC_CIRCULATION:
        return LENDER_Open();
    case SYS_SVC_XSLT:
        return SYSX_XmlInit();
    case SYS_SVC_COUNT:
        break;
    }
    return kNotTried;
}

int start(SysService service) {
    int rc = startService(service);
    gSys.services[service] = rc;
    return rc;
}

// ---- Server log ----

void serverLog(const char *event) {
    const char *path = PAR_GetString(COMM.config_set, "Files", "ServerLog");
    if (path[0] == '\0') return;
    BioFile f;
    BIO_Init(&f);
    if (BIO_OpenMode(&f, path, 'E', 'T', BIO_PRIVATE) != 0) return;
    std::string line = DAT_Sysdate("YYYY/MM/DD HH:MI:SS");
    line += ' ';
    line += event;
    line += '\n';
    BIO_PutLine(&f, line.c_str());
    BIO_Close(&f);
}

bool printable(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u > 32 && u != 127;
}

} // namespace

// ---- Set-up ----

int SYS_INI(const char *config) {
    if (COMM.initialised == 1) return 0;
    SYSR_InstallHooks();
    clearRecord(); // 1

    // 2: the configuration set; a set read by an earlier failed run goes first.
    if (gSys.own_set > 0) PAR_FreeMem(gSys.own_set);
    gSys.own_set = 0;
    if (config == nullptr) {
        COMM.config_set = CTX_MAIN_CONFIG_SET;
    } else {
        int set = PAR_ReadFile(config[0] != '\0' ? config : kDefaultConfig, 1);
        if (set <= 0) return SYS_E_CONFIG;
        COMM.config_set = set;
        gSys.own_set = set;
    }

    readLimits(); // 3
    readText(COMM.default_sublibrary, CTX_DEFAULT_SUBLIB_MAX, "Sublibs", "Default",
             CTX_DEFAULT_SUBLIBRARY); // 4
    std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "%s", COMM.default_sublibrary);
    readText(COMM.date_template, CTX_DATE_TEMPLATE_MAX, "Templates", "Date",
             CTX_DEFAULT_DATE_TEMPLATE); // 5

    start(SYS_SVC_MESSAGES); // 6: its failure is remembered, not returned

    int rc = USR_Open(PAR_GetString(COMM.config_set, "Files", "UserTab"), &COMM.user_table); // 7
    if (rc != 0) return rc;

    GEN_TestMode(1); // 8

    std::vector<std::string> files; // 9
    if (!definitionFiles("DataDict", &files)) return DD_NO_ARGUMENT;
    rc = GEN_DDOpen(fileList(files).data(), &COMM.data_dict);
    if (rc != 0) return rc;

    if (!definitionFiles("ApplDict", &files)) { // 10
        GEN_DDClose(&COMM.data_dict);
        return AD_NO_ARGUMENT;
    }
    rc = GEN_ADOpen(fileList(files).data(), &COMM.data_dict, &COMM.appl_dict);
    if (rc != 0) {
        GEN_DDClose(&COMM.data_dict);
        return rc;
    }

    start(SYS_SVC_TEXTS); // 11
    start(SYS_SVC_SETS);
    start(SYS_SVC_TEMP_INDEX);
    start(SYS_SVC_JOB_LOG); // 12

    // 13: a failure here is answered to the requests that need the service (SYS_Service);
    // the others are served.
    if (start(SYS_SVC_CIRCULATION) != 0) diagnostic("circulation parameters not opened");
    start(SYS_SVC_XSLT);

    COMM.initialised = 1; // 14

    char ignore = PAR_GetChar(COMM.config_set, "Limits", "IgnoreTimeout"); // 15
    SYSR_RetSetTimeout(COMM.max_ret_time, ignore == 'Y' || ignore == 'y' ? 1 : 0);

    serverLog("START"); // 16

    int protype = PAR_GetInt(COMM.config_set, "Convert", "Protype"); // 17
    if (protype != 0) TRL_SetProtypeChar(protype);
    return 0;
}

// ---- Request set-up ----

void SYS_SplitLibrary(const char *library, char *pool, char *file) {
    pool[0] = '\0';
    file[0] = '\0';
    if (library == nullptr) return;
    size_t head = std::strcspn(library, "-");
    size_t n = head < static_cast<size_t>(SYS_POOL_NAME_MAX) ? head : SYS_POOL_NAME_MAX;
    std::memcpy(pool, library, n);
    pool[n] = '\0';
    if (library[head] != '-') return;
    const char *rest = library + head + 1;
    if (!printable(rest[0])) return;
    size_t m = strnlen(rest, SYS_FILE_NAME_MAX);
    std::memcpy(file, rest, m);
    file[m] = '\0';
}

namespace {

// The settings a request opens its pool's storage with: looked up in the configuration once
// per pool and per state of the configuration (PAR_Changes), not on every request.
struct StorageSettings {
    std::string path;
    char mode = 0;
    int index_slots = 0;
    int data_slots = 0;
    std::string save;
    int journal_warning = 0; // MB of journal past which the pool logs a warning
};

// The pool is open here in another mode: a batch job holds it. The refusal names the job and
// since when it holds the pool.
void heldBy(const char *pool) {
    char job[16];
    int64_t since = 0;
    if (DBM_PoolHolder(pool, job, sizeof job, &since) != DBM_OK) return;
    const time_t at = static_cast<time_t>(since);
    std::tm tm{};
    localtime_r(&at, &tm);
    std::snprintf(COMM.refusal_text, sizeof COMM.refusal_text,
                  "Pool %s is held by %s since %02d:%02d:%02d: it is served again when that "
                  "job ends",
                  pool, job, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

const StorageSettings &storageSettings(const char *name) {
    static std::vector<std::pair<std::string, StorageSettings>> kept;
    static uint64_t keptAt = 0;
    static ParamSet keptSet = 0;
    if (PAR_Changes() != keptAt || COMM.config_set != keptSet) {
        kept.clear();
        keptAt = PAR_Changes();
        keptSet = COMM.config_set;
    }
    for (const auto &[pool, settings] : kept)
        if (pool == name) return settings;
    StorageSettings s;
    s.path = PAR_GetString(COMM.config_set, name, "PATH");
    s.mode = PAR_GetChar(COMM.config_set, name, "OpenMode");
    s.index_slots = PAR_GetInt(COMM.config_set, name, "IndexSlots");
    s.data_slots = PAR_GetInt(COMM.config_set, name, "DataSlots");
    s.save = PAR_GetString(COMM.config_set, name, "SaveFile");
    s.journal_warning = PAR_GetInt(COMM.config_set, name, "JournalWarning");
    kept.emplace_back(name, std::move(s));
    return kept.back().second;
}

} // namespace

int SYS_GEN(const char *library, const char *language, uint16_t flags) {
    if (COMM.initialised == 1) { // tables that failed at set-up are tried again
        if (gSys.services[SYS_SVC_MESSAGES] != 0) start(SYS_SVC_MESSAGES);
        if (gSys.services[SYS_SVC_TEXTS] != 0) start(SYS_SVC_TEXTS);
    }

    char pool[SYS_POOL_NAME_MAX + 1];
    char file[SYS_FILE_NAME_MAX + 1];
    SYS_SplitLibrary(library, pool, file); // 1

    // 2: nothing of the previous request survives, its user included.
    COMM.current_pool = nullptr;
    COMM.current_file = nullptr;
    COMM.current_record = nullptr;
    COMM.batch_params = nullptr;
    COMM.current_user = nullptr;
    COMM.client_address[0] = '\0';
    COMM.refusal_text[0] = '\0';
    COMM.list_record_no = 0;
    COMM.list_record_count = 0;
    std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "%s", COMM.default_sublibrary);
    COMM.request_flags = flags;

    MSG_Get(language); // 3
    GTX_Get(language);
    COMM.end_user_id = -1; // 4

    if (flags == 0 || flags == SYS_FLAG_USER || pool[0] == '\0') return 0; // 5

    COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, pool); // 6
    if (COMM.current_pool == nullptr) return SYS_E_NO_POOL;
    if (printable(file[0])) { // 7
        COMM.current_file = GEN_ADFile(COMM.current_pool->files, file);
        if (COMM.current_file == nullptr) return SYS_E_NO_FILE;
    }
    const DataDictPool *storage = COMM.current_pool->dd_pool; // 8
    if (storage == nullptr) return SYS_E_NO_POOL;
    if ((flags & SYS_FLAG_OPEN) == 0) return 0; // 9

    const StorageSettings &settings = storageSettings(storage->name); // 10
    // The two ring sizes of the pool's block cache (missing or 0: sized by the pool's size).
    DBM_ConfigRingSlots(settings.index_slots, settings.data_slots);
    int rc = DBM_OpenPool(storage->name, settings.path.c_str(), settings.mode, ' ');
    DBM_SetRingSlots(0, 0);
    if (rc == DBM_E_INUSE) heldBy(storage->name);
    if (rc < 0) return rc;

    if (rc == 0) { // 11: checked once per opening
        int check = POOL_Check(storage);
        if (check < 0 && !(check == POOL_MISMATCH && (flags & SYS_FLAG_MISMATCH) != 0)) {
            DBM_ClosePool(storage->name);
            return check;
        }
    }

    const std::string &save = settings.save; // 12
    // The journal is cut only by a save: past JournalWarning MB (default 1,024) a warning.
    constexpr int64_t kDefaultWarningMb = 1024;
    DBM_SetJournalWarning(storage->name,
                          (settings.journal_warning > 0 ? settings.journal_warning : kDefaultWarningMb) << 20);
    return DBM_SetSave(storage->name, !save.empty() ? save.c_str() : nullptr);
}

// ---- Recovery at start ----

int SYS_RecoverPools(std::string *report) {
    if (report != nullptr) report->clear();
    auto say = [&](const std::string &line) {
        if (report != nullptr) *report += line + "\n";
        diagnostic(line.c_str());
    };
    for (const DataDictPool *pool = COMM.data_dict.pools; pool != nullptr; pool = pool->next) {
        const StorageSettings &settings = storageSettings(pool->name);
        if (settings.path.empty() || (settings.mode != 'U' && settings.mode != 'u')) continue;
        const char *path = settings.path.c_str();
        char open = 0, error = 0;
        int rc = DBM_PoolMark(path, &open, &error);
        if (rc == DBM_E_INUSE) {
            say(std::string("pool ") + pool->name + " (" + path +
                ") is held by another process: its requests are refused until it lets go");
            continue;
        }
        if (rc < 0) continue; // not built yet, or unreadable: its first request reports it
        if (open == 'O') {
            // The last process that had it open for update ended without closing it: the
            // repair of CHECK (counters, free chain, indexes, lost blocks, then the pool check).
            say(std::string("pool ") + pool->name + " (" + path +
                ") was left in use by a process that ended without closing it: repairing it as "
                "CHECK does");
            DBM_ConfigRingSlots(settings.index_slots, settings.data_slots);
            rc = DBM_OpenPool(pool->name, path, 'C', ' ');
            DBM_SetRingSlots(0, 0);
            if (rc >= 0) rc = DBM_ClosePool(pool->name);
            if (rc >= 0 && DBM_PoolMark(path, &open, &error) == DBM_OK && open != 'O' &&
                error != 'E') {
                say(std::string("pool ") + pool->name + " repaired and sound: served again");
                continue;
            }
            if (rc >= 0) rc = DBM_E_FAULTY;
        } else if (error == 'E') {
            rc = DBM_E_FAULTY; // a repair failed before: no open for update
        } else {
            continue;
        }
        char line[400];
        std::snprintf(line, sizeof line,
                      "pool %s (%s) cannot be recovered (Mess=%03d): restore its last save and "
                      "replay its journal in Console (RESTORE POOL=%c RECOVER=Y), check it "
                      "(CHECK POOL=%c), then start Server again",
                      pool->name, path, -rc, pool->name[0], pool->name[0]);
        say(line);
        return rc;
    }
    return 0;
}

// ---- Shutdown ----

int SYS_END() {
    if (COMM.initialised != 1) return 0;
    LENDER_Close();
    serverLog("END");
    JOB_End();
    SYSR_FndFree();
    SYSR_TmpCloseIndex();
    SYSR_SetClose();
    GTX_Close(&COMM.text_table);
    GEN_ADClose(&COMM.appl_dict);
    GEN_DDClose(&COMM.data_dict);
    USR_Close(&COMM.user_table);
    MSG_Close(&COMM.message_table);
    if (COMM.config_set > 0) PAR_FreeMem(COMM.config_set);
    // The request part must not keep pointers into the tables just freed: a later call that
    // looks up a file or a user would read them.
    COMM.current_user = nullptr;
    COMM.message_language = nullptr;
    COMM.text_language = nullptr;
    COMM.current_pool = nullptr;
    COMM.current_file = nullptr;
    gSys.own_set = 0;
    if (gSys.services[SYS_SVC_XSLT] == 0) SYSX_XmlEnd();
    gSys.resetServices();
    COMM.initialised = 0;
    return 0;
}

// ---- Services ----

int SYS_Service(SysService service) {
    if (service < 0 || service >= SYS_SVC_COUNT) return kNotTried;
    if (gSys.services[service] != 0 && COMM.initialised == 1) start(service);
    return gSys.services[service];
}

int SYS_ServiceState(SysService service) {
    if (service < 0 || service >= SYS_SVC_COUNT) return kNotTried;
    return gSys.services[service];
}
