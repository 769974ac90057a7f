// OAI publishing: PUBLISH writes an OAI-PMH ListRecords file of a range of titles, of a search
// result, or of the titles changed since the last run ("NEXT"), and moves the time of the last
// run when every record was read; TAVROAVL answers one title in the same form inside a
// "publish-avail" element.
//
// The export is written into a temporary file beside DATA (inside the data folder) and renamed
// to DATA only when the run ends without failure, so that a stopped or killed run leaves the
// previous export whole.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/bio.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/xmlw.h"
#include "server/interchange/oai/oai.h"
#include "server/records/find_filter.h"
#include "server/records/link_expansion.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"

namespace {

constexpr int RIGHT_PUBLISH = 7;
constexpr int MSG_HANDLED = 152;  // Util: records handled
constexpr int MSG_EXPORTED = 101; // Util: entries written
constexpr int E_TOO_MANY = -30;
constexpr int E_CREATE = -13;

long numberParm(BatchParmList *command, const char *name, long fallback) {
    const char *v = BAT_Param(command, name);
    return v[0] != '\0' ? std::atol(v) : fallback;
}

// Reads title id with its links expanded: 0 read, 1 not stored, negative a read error.
int readTitle(uint32_t id, OwnedRecord &rec) {
    rec.release();
    int rc = REC_Init(&rec.rec, REC_MaxRecLen() * 2, REC_EXTERNAL);
    if (rc != 0) return rc;
    rc = REC_Read(COMM.current_pool->dd_pool, COMM.current_file->dd_file, id, &rec.rec, 0, REC_EXTERNAL);
    if (rc == 0) REC_ExpandLink(COMM.current_pool, COMM.current_file, &rec.rec);
    return rc;
}

// A record without fields under its number: published as deleted.
void emptyRecord(OwnedRecord &rec, uint32_t id) {
    rec.release();
    REC_Init(&rec.rec, REC_HEAD_SIZE * 2, REC_EXTERNAL);
    rec.rec.id = id;
}

} // namespace

int BAT_OAIExport(BatchParmList *command, BatchReply *) {
    char language[4] = "";
    int rc = BAT_OpenGenMode(command, "BIBLS", language, 15);
    if (rc < 0) return rc;
    struct Close {
        ~Close() { BAT_PoolClose(); }
    } close;
    if ((rc = BAT_Permission(COMM.current_user, RIGHT_PUBLISH)) != 0) return rc;
    const char *data = BAT_Param(command, "DATA");
    if (data[0] == '\0') return BAT_E_PARAM;
    char path[BAT_PATH_MAX];
    if ((rc = BAT_SafePath(BAT_PATH_DATA, data, path)) != 0) return rc;
    BAT_MsgLog(BAT_Format("POOL=%s DATA=%s", COMM.current_pool->name, data).c_str(), 0);

    const std::string select = BAT_Param(command, "SELECT");
    const long recmess = numberParm(command, "RECMESS", 0);
    const long maxError = numberParm(command, "MAXERROR", std::atol(BAT_ParmDefault(command, "MAXERROR")));
    long from = numberParm(command, "FROM", 1);
    long to = numberParm(command, "TO", 0);

    // The export goes into a temporary file beside the target.
    const std::string temp = std::string(path) + ".tmp";
    BioFile out{};
    out.descriptor = BIO_NO_FD;
    std::snprintf(out.name, sizeof out.name, "%s", temp.c_str());
    if (OAI_OpenFile(&out) != 0) return E_CREATE;
    bool renamed = false;
    struct Finish {
        BioFile *file;
        const std::string *temp;
        bool *renamed;
        ~Finish() {
            OAI_CloseFile(file);
            if (!*renamed) std::remove(temp->c_str());
        }
    } finish{&out, &temp, &renamed};

    OwnedSet set;
    SET_Prepare(&set.set);
    const bool setMode = !select.empty();
    bool next = false;
    long total = 0;
    int32_t last = 0;
    int lastRc = 0;
    // The time of this run, taken before the marks are read: a change made while the run goes
    // on is offered again by the next "NEXT".
    const std::string runTime = DAT_Sysdate("YYYYMMDDHHMISS");
    if (setMode) {
        next = strcasecmp(select.c_str(), "NEXT") == 0;
        rc = next ? OAI_MakeSet(runTime.c_str(), &set.set) : FND_Execute(select.c_str(), &set.set);
        if (rc < 0) return rc;
        total = static_cast<long>(set.set.ids.count);
    } else {
        lastRc = DBM_LastId(COMM.current_pool->dd_pool->name, COMM.current_file->dd_file->number, &last);
        if (lastRc < 0 || last <= 0) {
            to = 0;
            from = 1;
        } else if (to <= 0 || to > last) {
            to = last;
        }
        total = to >= from ? to - from + 1 : 0;
    }
    long handled = 0, exported = 0, failed = 0;
    auto progress = [&]() {
        BAT_MsgText(BAT_Format("%ld/%ld", handled, total).c_str(), MSG_HANDLED);
        if (handled != 0) BAT_MsgLog(BAT_Format("%ld/%ld", exported, total).c_str(), MSG_EXPORTED);
    };
    BatchBuffer buffer(REC_MaxRecLen() * 2);
    int result = 0;
    const long count = setMode ? total : (to >= from ? to - from + 1 : 0);
    for (long i = 0; i < count; ++i) {
        if (recmess > 0 && handled > 0 && handled % recmess == 0) progress();
        uint32_t id = setMode ? static_cast<uint32_t>(set.set.ids.ids[i]) : static_cast<uint32_t>(from + i);
        OwnedRecord rec;
        int r = readTitle(id, rec);
        if (r == 1) {
            if (!setMode) continue; // a number without a record
            emptyRecord(rec, id);   // a hit that no longer exists: deleted
        } else if (r < 0) {
            ++failed;
            if (failed > maxError) {
                result = E_TOO_MANY;
                break;
            }
            continue;
        }
        rec.rec.id = id;
        ++handled;
        MEM_DataClear(&buffer.b);
        lastRc = OAI_CnvFromRec(&rec.rec, &buffer.b);
        if (lastRc == 0) lastRc = OAI_FlushBuffer(&out, &buffer.b);
        if (lastRc == 0) ++exported;
        if (failed > maxError) {
            result = E_TOO_MANY;
            break;
        }
    }
    if (result == 0 && setMode && next && failed == 0 && lastRc == 0) rc = OAI_Fix(runTime.c_str());
    else rc = 0;
    progress();
    if (result == 0 && lastRc < 0) result = lastRc;
    if (result == 0 && rc < 0) result = rc;
    if (result != 0) return result;
    // A harvest that finds no record is answered with the protocol's noRecordsMatch.
    if (exported == 0) {
        if (OAI_CloseFileNoRecords(&out) != 0) return E_CREATE;
    } else {
        OAI_CloseFile(&out);
    }
    if (std::rename(temp.c_str(), path) != 0) return E_CREATE;
    renamed = true;
    return 0;
}

int BAT_TavroAvail(BatchParmList *command, BatchReply *reply) {
    char language[4] = "";
    int rc = BAT_OpenGen(command, "BIBLS", language);
    if (rc < 0) return rc;
    struct Close {
        ~Close() { BAT_PoolClose(); }
    } close;
    long idn = std::atol(BAT_Param(command, "IDN"));
    if (idn <= 0) return BAT_E_PARAM;
    OwnedRecord rec;
    rc = readTitle(static_cast<uint32_t>(idn), rec);
    if (rc != 0) emptyRecord(rec, static_cast<uint32_t>(idn));
    rec.rec.id = static_cast<uint32_t>(idn);
    XML_DocOpen(&reply->reply, nullptr);
    MEM_DataClear(&reply->reply);
    OAI_DocOpen(&reply->reply, "publish-avail");
    OAI_CnvFromRec(&rec.rec, &reply->reply);
    OAI_DocClose(&reply->reply);
    return 0;
}
