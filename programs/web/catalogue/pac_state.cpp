// Page state between runs: the request files, the set files, the error and message slots
// and the refreshes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "programs/web/catalogue/pac.h"
#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

constexpr const char *UTI = "pac_uti";

std::string recoveredPath; // the function path a recovered request made current
std::string locateValue;

// A new temporary file name in [Directories] Temp, the file created exclusively; "" when
// none can be made.
std::string tmpName() {
    char *name = BIO_TmpFile(PAR_GetString(PAR_MAINSET, "Directories", "Temp"), 1);
    if (name == nullptr) return {};
    std::string path = name;
    MEM_Free(name);
    return path;
}

// The key's file: the session's value, else a new temporary name.
std::string fileOf(const char *key) {
    std::string path = LOG_GetString(key);
    return path.empty() ? tmpName() : path;
}

// The whole file; false when it cannot be read or is larger than max bytes.
bool readWhole(const std::string &path, int64_t max, std::string &bytes) {
    int64_t size = BIO_GetLength(path.c_str());
    if (size < 0 || size > max) return false;
    BioFile f;
    BIO_Init(&f);
    if (BIO_Open(&f, path.c_str(), 'I', 'B') != 0) return false;
    bytes.assign(static_cast<size_t>(size), '\0');
    bool read = size == 0 || BIO_Read(&f, bytes.data(), static_cast<int>(size)) == static_cast<int>(size);
    BIO_Close(&f);
    return read;
}

} // namespace

int PAC_ReadCGI(const unsigned char *bytes, size_t size, std::string &path, std::string &input) {
    if (size < PAC_CGI_HEAD) return -1;
    int32_t length = MEM_GetFW(bytes + PAC_PATH_BYTES);
    // The length word must fit the bytes the file holds, so nothing is read beyond them.
    if (length < 0 || size - PAC_CGI_HEAD < static_cast<size_t>(length)) return -1;
    const char *text = reinterpret_cast<const char *>(bytes);
    path.assign(text, strnlen(text, PAC_PATH_BYTES));
    input.assign(text + PAC_CGI_HEAD, static_cast<size_t>(length));
    return 0;
}

int PAC_ReadSet(const unsigned char *bytes, size_t size, ResultSet *set) {
    *set = ResultSet{};
    if (size < SET_RECORD_HEADER) return -1;
    int32_t capacity = MEM_GetFW(bytes + 18);
    int32_t count = MEM_GetFW(bytes + 22);
    // A set that stays on the server (capacity 0) keeps its hit count in the count word; an id
    // list announces no more ids than it has room for, and the file holds them all.
    if (count < 0 || capacity < 0 || capacity > PAC_SET_CAPACITY_MAX) return -1;
    if (capacity != 0 && (count > capacity || size - SET_RECORD_HEADER < 4 * static_cast<size_t>(count)))
        return -1;
    std::memcpy(set->pool, bytes, SET_POOLNAME_LEN - 1);
    set->file = static_cast<int16_t>(MEM_GetHW(bytes + 12));
    set->number = MEM_GetFW(bytes + 14);
    for (int k = 0; k < 3; ++k) set->sortKeys[k] = static_cast<uint16_t>(MEM_GetHW(bytes + 26 + 2 * k));
    set->sortDirection = static_cast<char>(bytes[32]);
    std::memcpy(set->query, bytes + 33, SET_QUERY_LEN);
    set->ids.count = static_cast<uint32_t>(count);
    if (capacity == 0) return 0;
    IdList ids{};
    if (LST_Alloc(&ids, static_cast<uint32_t>(capacity)) != 0) {
        *set = ResultSet{};
        return -1;
    }
    for (int32_t i = 0; i < count; ++i) ids.ids[i] = MEM_GetFW(bytes + SET_RECORD_HEADER + 4 * i);
    ids.count = static_cast<uint32_t>(count);
    set->ids = ids;
    set->listOwned = 1;
    return 0;
}

namespace {
} // namespace

ResultSet *PAC_SetRecord(const char *key) {
    if (key != nullptr && std::strcmp(key, "FILE_BLST") == 0) return &G_PAC.listSet;
    if (key != nullptr && std::strcmp(key, "FILE_SELC") == 0) return &G_PAC.selectionSet;
    ERR_Appl(UTI, "PAC_SetRecord", __LINE__, PAC_ERR_SETKEY, key);
    return nullptr;
}

void PAC_SetClear(ResultSet *set) {
    if (set->listOwned != 0) LST_Free(&set->ids);
    *set = ResultSet{};
}

// ---- Request files ----

int PAC_SaveCGI(const char *key) {
    if (key == nullptr) key = "FILE_CGI";
    std::string path = fileOf(key);
    if (path.empty()) return -1;
    BioFile f;
    BIO_Init(&f);
    int rc = BIO_OpenMode(&f, path.c_str(), 'O', 'B', BIO_PRIVATE);
    if (rc != 0) return rc;
    unsigned char head[PAC_CGI_HEAD] = {};
    const char *function = LOG_GetPathInfo();
    size_t n = std::strlen(function);
    std::memcpy(head, function, n < PAC_PATH_BYTES ? n : PAC_PATH_BYTES);
    const char *raw = WWW_GetBuff();
    size_t length = raw != nullptr ? std::strlen(raw) : 0;
    MEM_PutFW(head + PAC_PATH_BYTES, static_cast<int32_t>(length));
    bool ok = BIO_Write(&f, head, PAC_CGI_HEAD) == 0 &&
              (length == 0 || BIO_Write(&f, raw, static_cast<int>(length)) == 0);
    if (BIO_Close(&f) != 0) ok = false;
    if (!ok) return -1;
    return LOG_PutString(key, path.c_str());
}

int PAC_RecoverCGI(const char *key) {
    if (key == nullptr) key = "FILE_CGI";
    std::string path = LOG_GetString(key);
    if (path.empty()) return PAC_ERR_NOREQUEST;
    std::string bytes, input;
    if (!readWhole(path, PAC_CGI_MAX, bytes) ||
        PAC_ReadCGI(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), recoveredPath, input) != 0)
        return -1;
    char *copy = static_cast<char *>(MEM_Alloc(input.size() + 1));
    if (copy == nullptr) return -1;
    std::memcpy(copy, input.c_str(), input.size() + 1);
    LOG_PutPathInfo(recoveredPath.c_str());
    WWW_PutBuff(copy);
    return 0;
}

int PAC_FixCGI(const char *path, int clear) {
    static std::string fixed;
    fixed = path != nullptr ? path : "";
    LOG_PutPathInfo(fixed.c_str());
    if (clear != 0) {
        char *empty = static_cast<char *>(MEM_Alloc(1));
        if (empty != nullptr) {
            empty[0] = 0;
            WWW_PutBuff(empty);
        }
    }
    return PAC_SaveCGI("FILE_CGI");
}

// ---- Set files ----

int PAC_Store(const char *key, long number, long count, const char *text, const char *pool,
              const IdList *list) {
    ResultSet *set = PAC_SetRecord(key);
    if (set == nullptr) return PAC_ERR_SETKEY;
    // The texts may be the record's own (a caller storing the record as it stands).
    std::string query = std::string(text != nullptr ? text : "").substr(0, 250);
    std::string name = std::string(pool != nullptr ? pool : "").substr(0, 11);
    if (set->listOwned != 0) LST_Free(&set->ids);
    set->listOwned = 0;
    set->ids = IdList{};
    std::memset(set->query, 0, sizeof set->query);
    std::memcpy(set->query, query.data(), query.size());
    std::memset(set->pool, 0, sizeof set->pool);
    std::memcpy(set->pool, name.data(), name.size());
    set->number = static_cast<int32_t>(number);
    set->file = 0;
    set->ids.count = static_cast<uint32_t>(count);
    if (list != nullptr && list->capacity != 0) {
        if (LST_Alloc(&set->ids, list->capacity) != 0) return -1;
        set->listOwned = 1;
        set->ids.count = list->count;
        if (list->count > 0) std::memcpy(set->ids.ids, list->ids, list->count * sizeof(int32_t));
    }
    std::string path = fileOf(key);
    if (path.empty()) {
        ERR_Appl(UTI, "PAC_Store", __LINE__, PAC_ERR_TMPNAME, key);
        return PAC_ERR_TMPNAME;
    }
    BioFile f;
    BIO_Init(&f);
    int rc = BIO_OpenMode(&f, path.c_str(), 'O', 'B', BIO_PRIVATE);
    if (rc != 0) return rc;
    rc = SET_Write(set, &f);
    if (BIO_Close(&f) != 0 && rc == 0) rc = -1;
    if (rc != 0) return rc;
    return LOG_PutString(key, path.c_str());
}

int PAC_PutSet(const char *key, long number, long count, const char *text, const char *pool) {
    return PAC_Store(key, number, count, text, pool, nullptr);
}

int PAC_GetSet(const char *key) {
    ResultSet *set = PAC_SetRecord(key);
    if (set == nullptr) return PAC_ERR_SETKEY;
    PAC_SetClear(set);
    const char *res = WWW_GetValByName("RES");
    long wanted = res != nullptr ? std::strtol(res, nullptr, 10) : 0;
    std::string path = LOG_GetString(key);
    if (!path.empty()) {
        std::string bytes;
        if (!readWhole(path, SET_RECORD_HEADER + 4 * static_cast<int64_t>(PAC_SET_CAPACITY_MAX), bytes) ||
            PAC_ReadSet(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), set) != 0) {
            ERR_Appl(UTI, "PAC_GetSet", __LINE__, PAC_ERR_SET, path.c_str());
            return PAC_ERR_SET;
        }
    }
    if (wanted != 0 && wanted != G_PAC.listSet.number) {
        // Server keeps no owner of a result set: only a set it gave this session is loaded.
        if (!PAC_SetGiven(wanted)) {
            ERR_Appl(UTI, "PAC_GetSet", __LINE__, PAC_ERR_SET, res);
            return PAC_ERR_SET;
        }
        if (PAC_LoadSet == nullptr) return PAC_NotAvailable();
        return PAC_LoadSet(wanted);
    }
    if (set->pool[0] != 0) LOG_PutString("POOL", set->pool);
    return 0;
}

// ---- Errors, messages and refreshes ----

int PAC_ErrSet(int error) {
    // The whole record (module, file, line, number) goes to the protocol log only; the page
    // gets the error's own words.
    LOG_Prot(ERR_LogForm(TXT_Language()));
    std::string format = TXT_Get(1);
    std::string text = ERR_Form(format.empty() ? nullptr : format.c_str());
    // A refusal of Server: its own words (the reply's text).
    if (text.empty()) text = ERR_Form("%T");
    // Messages 1 to 3 are the formats around an error, never its text.
    if (text.empty() && (error < -3 || error > 3)) text = TXT_Get(error);
    if (text.empty()) text = TXT_Get(198);
    WWW_AddContent(PAC_SLOT_ERROR, text.c_str());
    std::string beside = TXT_Get(2);
    if (!beside.empty()) WWW_AddSubstContent(PAC_SLOT_EXPLAIN, beside.c_str());
    return error;
}

int PAC_Refresh() {
    // Whatever the failed request had written goes: the answer is one whole page.
    WWW_DropAnswer();
    int rc = -1;
    if (G_PAC.refreshCount++ < PAC_REFRESH_MAX) {
        rc = PAC_RecoverCGI("FILE_CGI");
        if (rc == 0) {
            rc = PAC_Request();
            if (rc < 0) PAC_ErrSet(rc);
        }
    }
    if (rc >= 0) return 0;
    WWW_DropAnswer();
    return WWW_FlushPage("error");
}

int PAC_ErrOut(int error) {
    PAC_ErrSet(error);
    std::string shown = WWW_GetContent(PAC_SLOT_ERROR) != nullptr ? WWW_GetContent(PAC_SLOT_ERROR) : "";
    if (PAC_Refresh() < 0) WWW_HardErr(shown.c_str());
    return error;
}

const char *PAC_MsgSet(int n) {
    std::string beside = TXT_Get(3);
    if (!beside.empty()) WWW_AddSubstContent(PAC_SLOT_EXPLAIN, beside.c_str());
    const char *text = TXT_Get(n);
    if (text[0] != 0) WWW_AddContent(PAC_SLOT_ERROR, text);
    return text;
}

int PAC_MsgOut(int n) {
    std::string text = PAC_MsgSet(n);
    if (PAC_Refresh() < 0) WWW_HardErr(text.c_str());
    return n;
}

const char *PAC_LocateParm(int number, const char *key, const char *base) {
    std::string section = "Locate";
    if (base != nullptr && base[0] != 0) section += std::string(base).substr(0, 3);
    section += std::to_string(number);
    locateValue = PAR_GetString(PAR_MAINSET, section.c_str(), key);
    return locateValue.c_str();
}
