// The steps the circulation jobs share (bat_circ.h): the job's sublibrary, the index walk
// over a date index and the letter files.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/batch/bat_circ.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/interchange/report/xprt.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"

namespace batcirc {

namespace {

constexpr uint32_t LIST_PIECE = 10000;

uint32_t getBE(const uint8_t *p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

} // namespace

SublibScope::SublibScope(const char *sublib) {
    std::snprintf(saved_, sizeof saved_, "%s", COMM.sublibrary);
    std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "%s", sublib);
}

SublibScope::~SublibScope() { std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "%s", saved_); }

// SUBLIB: up to 8 characters, upper-cased; the current sublibrary when absent.
std::string sublibParam(BatchParmList *command) {
    char s[9];
    BAT_ParmCopy(command, "SUBLIB", s, COMM.sublibrary, 8, 1);
    return s;
}

// ---- Index walk ----

// The index of a name when it has its list file, else null.
ApplDictIndex *listIndex(const char *name) {
    ApplDictIndex *index = BAT_IndexDef(name);
    if (index == nullptr || index->dd_index == nullptr || index->dd_index->list_file == nullptr)
        return nullptr;
    return index;
}

// The index key of a text: the index's prefix and its term, in the list file's key length.
int indexKey(ApplDictIndex *index, const char *text, std::vector<uint8_t> *key) {
    DataDictIndex *dd = index->dd_index;
    size_t length = dd->list_file->index_len;
    DataBuffer term{};
    if (MEM_DataInit(&term, 256) == nullptr) return BAT_E_MEMORY;
    int rc = BAT_IndexValue(&term, text, index);
    if (rc < 0) {
        MEM_DataFree(&term);
        return rc;
    }
    std::string k = dd->prefix != nullptr ? dd->prefix : "";
    k.append(term.data != nullptr ? term.data : "", term.length);
    MEM_DataFree(&term);
    key->assign(length, 0);
    std::memcpy(key->data(), k.data(), k.size() < length ? k.size() : length);
    return 0;
}

// Takes the index entries from start on (end: stop at the first key not below it) and hands
// every readable record of the current file to test; a negative read or test ends the walk.
int walkIndex(ApplDictIndex *index, const std::vector<uint8_t> &start,
              const std::vector<uint8_t> *end, const RecordTest &test) {
    DataDictIndex *dd = index->dd_index;
    const char *pool = COMM.current_pool->dd_pool->name;
    DataDictFile *records = COMM.current_file->dd_file;
    const int file = dd->list_file->number;
    std::vector<uint8_t> key = start;
    std::vector<uint8_t> data(LIST_PIECE);
    if (key.empty()) return BAT_E_PARAM;
    DbmCursor cursor{};
    DbmContinuation cont{};
    DbmDatum k{static_cast<uint32_t>(key.size()), key.data()};
    DbmDatum d{static_cast<uint32_t>(data.size()), data.data()};
    OwnedRecord rec;
    if (REC_Init(&rec.rec, REC_MaxRecLen(), REC_EXTERNAL) != 0) return BAT_E_MEMORY;
    int rc = DBM_Set(pool, file, &k, &cursor, &d, &cont);
    while (rc == DBM_OK || rc == DBM_MORE) {
        if (end != nullptr && std::memcmp(key.data(), end->data(), key.size()) >= 0) break;
        std::vector<uint32_t> ids;
        for (;;) {
            for (uint32_t at = 0; at + 4 <= d.length; at += 4) ids.push_back(getBE(data.data() + at, 4));
            if (rc != DBM_MORE) break;
            d = {static_cast<uint32_t>(data.size()), data.data()};
            rc = DBM_Next(pool, file, &d, &cont);
            if (rc < 0) return rc;
        }
        for (uint32_t id : ids) {
            int r = REC_Read(COMM.current_pool->dd_pool, records, id, &rec.rec, 0, REC_EXTERNAL);
            if (r < 0) return r;
            if (r != 0) continue;
            r = test(id, &rec.rec);
            if (r < 0) return r;
        }
        if (int y = BAT_YieldCursor(pool, file, &k, &cursor); y != 0) return y < 0 ? y : 0;
        d = {static_cast<uint32_t>(data.size()), data.data()};
        rc = DBM_Get(pool, file, &k, &cursor, &d, &cont);
    }
    return rc < 0 ? rc : 0;
}

// ---- Letter files ----

int LetterFile::begin(const char *language, const char *email) {
    int rc = 0;
    if (!created_)
        rc = XPRT_Open(path_.c_str(), form_);
    else if (!begun_)
        rc = XPRT_Reopen(form_);
    if (rc != 0) return rc;
    created_ = open_ = true;
    begun_ = false;
    std::string lang = language != nullptr ? language : "";
    if (!lang.empty()) XPRT_Param(XPRT_OPT_LANGUAGE, lang.data());
    std::string mail = email != nullptr ? email : "";
    if (!mail.empty()) XPRT_Param(XPRT_OPT_EMAIL, mail.data());
    return 0;
}

int LetterFile::finish() {
    int rc = XPRT_Reopen(form_);
    if (rc == 0) begun_ = true;
    return rc;
}

int LetterFile::close(bool keep) {
    if (!open_) return 0;
    open_ = false;
    if (begun_ || !keep) { // the printout begun after the last letter, or a cut letter
        std::vector<char> name(path_.begin(), path_.end());
        name.push_back('\0');
        XPRT_Param(XPRT_OPT_FILE, name.data());
        XPRT_Close();
        return 0;
    }
    return XPRT_Close();
}

// The letter file of a pass, refused when it is there already (job numbers wrap).
int letterPath(BatchParmList *command, const char *name, char suffix, std::string *path) {
    int error = 0;
    const char *p = BAT_LetterFile(command, name, suffix, &error);
    if (p == nullptr) return error != 0 ? error : BAT_E_PARAM;
    *path = p;
    return 0;
}

} // namespace batcirc
