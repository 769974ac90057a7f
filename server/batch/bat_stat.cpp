// Shared steps of the statistics and report jobs.
#include "server/batch/bat_stat.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/msg.h"
#include "server/foundation/charset.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/interchange/report/xprt.h"
#include "server/records/editing.h"
#include "server/records/field_references.h"
#include "server/records/format_lookup.h"
#include "server/records/rec.h"

// Reads application records one by one or as a whole file and turns their fields into bounded text
// for reports. BAT_StatWalk drives BAT_StatRead over the record numbers, and its callback draws
// values through BAT_StatValue or BAT_StatField, which both end in BAT_StatCut. The pool comes
// from COMM.current_pool, so a pool must be current before a read. The print helpers serve the
// later stage: header text, opening the output, and filling records built in memory.
int BAT_StatRead(ApplDictFile *file, uint32_t id, Record *rec) {
    ApplDictPool *pool = COMM.current_pool;
    if (pool == nullptr || pool->dd_pool == nullptr || file == nullptr || file->dd_file == nullptr)
        return BAT_E_NO_FILE;
    int rc = REC_Read(pool->dd_pool, file->dd_file, id, rec, 0, REC_EXTERNAL);
    return rc > 0 ? 1 : rc;
}

int BAT_StatWalk(ApplDictFile *file, const std::function<int(Record *rec)> &each) {
    ApplDictPool *pool = COMM.current_pool;
    if (pool == nullptr || pool->dd_pool == nullptr || file == nullptr || file->dd_file == nullptr)
        return BAT_E_NO_FILE;
    int32_t last = 0;
    if (DBM_LastId(pool->dd_pool->name, file->dd_file->number, &last) != 0 || last <= 0) return 0;
    // One record buffer serves the whole walk and is overwritten by the next read, so the callback
    // must copy whatever it wants to keep.
    OwnedRecord rec;
    if (REC_Init(&rec.rec, REC_MaxRecLen(), REC_EXTERNAL) != 0) return BAT_E_MEMORY;
    for (int32_t id = 1; id <= last; ++id) {
        if (int stop = BAT_Yield(); stop < 0) return stop;
        int rc = BAT_StatRead(file, static_cast<uint32_t>(id), &rec.rec);
        // Record numbers may have gaps; a number with nothing stored under it is passed over,
        // while a read error ends the walk.
        if (rc == 1) continue;
        if (rc < 0) return rc;
        rc = each(&rec.rec);
        if (rc < 0) return rc;
    }
    return 0;
}

std::string BAT_StatCut(const std::string &text, size_t bytes) {
    if (text.size() <= bytes) return text;
    // text[n] is the first byte left out. For "aé" (61 C3 A9) cut to 2 bytes, text[2] is the
    // continuation byte A9, so n falls to 1 and "a" remains.
    size_t n = bytes;
    // back over continuation bytes so that no character is cut in two
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

std::string BAT_StatField(Record *rec, const char *ref, int size) {
    if (rec == nullptr || ref == nullptr || ref[0] == '\0') return std::string();
    // Three bytes beyond size are requested so that BAT_StatCut can see whether a character
    // crosses the limit. size must not be negative.
    std::string buf(static_cast<size_t>(size) + 4, '\0');
    if (RCS_Get(rec, ref, buf.data(), size + 3) != 0) return std::string();
    buf.resize(std::strlen(buf.c_str()));
    return BAT_StatCut(buf, static_cast<size_t>(size));
}

std::string BAT_StatValue(const char *name, Record *rec, int size) {
    if (name == nullptr || name[0] == '\0') return std::string();
    ApplDictFormat *form = FRM_GetDisplayForm(name);
    if (form != nullptr && form->tags != nullptr) {
        DataBuffer out;
        MEM_DataInit(&out, 0);
        std::string value;
        // Once a form with a procedure is found, its result stands: failed or empty editing gives
        // an empty value, not the field of the same name.
        if (EDT_Record(&out, form->tags, rec) == 0 && out.data != nullptr)
            value.assign(out.data, out.length);
        MEM_DataFree(&out);
        return BAT_StatCut(value, static_cast<size_t>(size));
    }
    return BAT_StatField(rec, name, size);
}

std::string BAT_StatHeader(const BatchParmList *command, const char *dflt) {
    std::string header = BAT_Param(command, "HEADER");
    if (header.empty()) header = dflt != nullptr ? dflt : "";
    if (header.empty()) return header;
    const char *text = GTX_Text("Text", header.c_str());
    // A header without an entry in "Text" is returned as it was given, so HEADER= may hold either
    // a text name or the wording itself.
    return text != nullptr && text[0] != '\0' ? std::string(text) : header;
}

int BAT_StatPrintOpen(const char *path, const char *form, const char *mode, const char *language) {
    char latin[BAT_PATH_MAX] = "";
    // length goes in as the room available and comes back as the bytes written; the one byte held
    // back takes the terminating NUL below.
    int length = static_cast<int>(sizeof latin) - 1;
    UTF_StrToIso(path, static_cast<int>(std::strlen(path)), latin, &length);
    if (length < 0 || length > 100) return BAT_E_PARAM;
    latin[length] = '\0';
    int rc = XPRT_Open(latin, form);
    if (rc != 0) return rc;
    char value[32];
    if (mode != nullptr && mode[0] != '\0') {
        std::snprintf(value, sizeof value, "%s", mode);
        XPRT_Param(XPRT_OPT_TYPE, value);
    }
    value[0] = '\0';
    XPRT_Param(XPRT_OPT_ACCEPTED, value);
    if (language != nullptr && language[0] != '\0') {
        std::snprintf(value, sizeof value, "%s", language);
        XPRT_Param(XPRT_OPT_LANGUAGE, value);
    }
    return 0;
}

void BAT_StatPut(Record *rec, const char *tag, const std::string &text) {
    RCS_Put(rec, tag, text.c_str());
}

std::string BAT_StatToday(const char *strftimeForm) {
    time_t now = DAT_Now();
    struct tm t{};
    localtime_r(&now, &t);
    char buf[32];
    // The expanded form must fit in 31 characters plus the NUL; "%Y%m%d" needs 8.
    std::strftime(buf, sizeof buf, strftimeForm, &t);
    return buf;
}
