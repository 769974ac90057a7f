// Record import (IMPORT): an exchange file read record by record, converted, checked, looked
// up for doubles and stored in the current file; rejects go to an error and a doubles file in
// the form they were read.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "server/batch/bat.h"
#include "server/batch/bat_import_modes.h"
#include "server/batch/bat_task.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/msg.h"
#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/interchange/conversion/cnv.h"
#include "server/interchange/exchange/imex.h"
#include "server/interchange/formats/asf.h"
#include "server/interchange/formats/mab.h"
#include "server/interchange/formats/marc.h"
#include "server/interchange/formats/nuv.h"
#include "server/interchange/xml/xmlp.h"
#include "server/interchange/xml/xslt.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/record_checks.h"
#include "server/records/record_scripts.h"
#include "server/records/duplicate_search.h"
#include "server/records/record_prep.h"
#include "server/records/rec_store.h"
#include "server/foundation/lst.h"
#include "server/services/sta.h"
#include "server/services/util/file.h"

namespace {

constexpr int kRight = 8;
constexpr int kTooManyErrors = -30;
constexpr int kOpenError = BAT_E_REFUSED; // -13
constexpr int kReadError = BAT_E_READ;    // -15
constexpr int kFormatInternal = 0;
constexpr int kFormatMab2 = 1;
constexpr int kFormatMarc21 = 2;
constexpr int kFormatVemba = 3;
constexpr int kFormatMabi = 4;
constexpr int kFormatXmarc21 = 5;
constexpr int kFormatXmab2 = 6;
constexpr int kFormatCsv = 7;

// The records of an import's group and the groups between its syncs (BAT_TestImportGroups).
struct ImportGroups {
    // 2,048 records of about 12 changes each fill the demo's cache rings about once: a long
    // group writes a block that many records change (a common term's list, the rightmost
    // leaves) once for all of them, and groups much longer only add writes of slots needed
    // again (groups of 8,192: 0.65 times the block writes at 10^5 records; at 10^6 not
    // measurably faster, and 1.33 and 1.44 times the files' size written against 1.31-1.32).
    int records = 2048;
    // 262,144 records, about ten seconds of an import: the most a power cut takes back.
    int checkpoint = 128;
} importGroups;

bool isXml(ImexFormat f) { return f == kFormatXmarc21 || f == kFormatXmab2; }
bool isMab(ImexFormat f) { return f == kFormatMab2 || f == kFormatMabi; }

std::string param(BatchParmList *command, const char *name) { return BAT_Param(command, name); }

// The switches a run changes in the process, as they were before it.
struct Switches {
    int32_t quickLink = COMM.quick_link;
    int statistics = IMEX_Statistics();
    ~Switches() {
        COMM.quick_link = quickLink;
        IMEX_SetStatistics(statistics);
    }
};

struct PoolOpen {
    bool open = false;
    ~PoolOpen() {
        if (open) BAT_PoolClose();
    }
};

// Files made from the input for the XML forms (translated or transformed copies).
struct TempFiles {
    std::vector<std::string> paths;
    ~TempFiles() {
        for (const std::string &p : paths)
            std::remove(p.c_str());
    }
};

struct Import {
    ImexFormat format = 0;
    char mode = ' ';
    char doubleMode = 'R';
    char save = 'Y';
    std::string flags, rectype, table, scriptIn, scriptPost, psiIn, psiPost, translIn, translOut;
    std::string errorPath, doublePath, input;
    std::string key, source, target; // mode S
    char force = 'N';
    int decode = 0;
    long from = 0, to = 0, recmess = 0, maxerror = 100;
    long read = 0, inserted = 0, updated = 0, errors = 0, doubles = 0, lost = 0, lostDoubles = 0;
    long failed = 0; // records whose conversion or script step failed
    int failure = 0; // the code that ends the run
    BioFile in{};
    int64_t inputSize = 0;
    std::vector<char> text;
    OwnedRecord record, stored, head, middle, hierarchy;
    bool haveHead = false, haveMiddle = false;
    DataBuffer messages{};
    ImexMergeRule *rules = nullptr;
    XmlParser *parser = nullptr;
    BatchParmList *command = nullptr;
    char language[4] = "";
    // The records stored since the pool's group was begun: each record's changes are a group
    // of their own inside it, and the pool writes them every importGroups.records records.
    const char *groupPool = nullptr;
    int groupRecords = 0;
    // The groups are synced every importGroups.checkpoint groups and after the last (the
    // journal and then the pool files: the journal's checkpoint, what a power cut leaves the
    // pool as, with whole groups). Checkpoints far apart write a block that the groups between
    // change once, not once a sync: with a sync every 16 groups an import of 10^6 records
    // wrote 2.7 times the size of the pool and its journal, with one every 128 groups 1.3
    // times. A sync of the journal alone every 16 groups in between was no cheaper (1.9 times
    // in its run; the file system's commit of the journal may write out the pool files' new
    // blocks with it). The pool runs without its redo log meanwhile (redoPool), so that its
    // blocks are written once.
    int groupsUnsynced = 0;
    const char *redoPool = nullptr;

    // The sync of the pool files of the group before, on a thread of its own while the next
    // group is converted and stored (its journal entries were synced before the group ended).
    DbmSyncPlan *syncing = nullptr;
    std::thread syncer;
    // The engine's flushes went through the file's mapping before the run (restored at its end).
    int byMapping = -1;

    ~Import() {
        (void)syncDone();
        if (redoPool != nullptr) (void)DBM_PoolRedo(redoPool, true);
        if (byMapping >= 0) DBM_BatchByMapping(byMapping != 0);
        BIO_Close(&in);
        MEM_DataFree(&messages);
        IMEX_MergeClose(rules);
        XMLP_Delete(parser);
    }

    // Waits for the pool files' sync under way: 0 or its error.
    int syncDone() {
        if (syncing == nullptr) return 0;
        if (syncer.joinable()) syncer.join();
        DbmSyncPlan *plan = syncing;
        syncing = nullptr;
        return DBM_SyncFinish(plan);
    }

    // Ends the pool's group: what its records changed goes to the disk (journal entries in one
    // write, then the blocks, a record's key after its entries), synced unless [Storage] Sync
    // is off: the journal before the next record is read, so that the group's records are
    // durable; the pool files (the journal's checkpoint) while the next group is stored,
    // waited for at that group's end, and at once after the last group (last). 0 or the
    // write's or sync's error (a sync's error may be that of the group before).
    int writeGroup(bool last) {
        if (groupPool == nullptr) return last ? syncDone() : 0;
        const char *name = groupPool;
        groupPool = nullptr;
        groupRecords = 0;
        int rc = DBM_GroupEnd(name);
        if (rc >= 0 && !BAT_TaskActive()) DBM_JournalWriteBehind(name);
        const int before = syncDone();
        if (rc >= 0) rc = before;
        // In a task of Server's loop the loop syncs before its replies (group commit).
        if (rc < 0 || BAT_TaskActive() || !DBM_SyncWanted()) return rc;
        if (!last && ++groupsUnsynced < importGroups.checkpoint) return rc;
        groupsUnsynced = 0;
        DbmSyncPlan *plan = DBM_SyncStart();
        if (plan == nullptr) return rc;
        DBM_SyncRunJournals(plan);
        syncing = plan;
        if (!last) {
            try {
                syncer = std::thread(DBM_SyncRun, plan);
                return rc;
            } catch (const std::system_error &) {
                // No thread to be had: the sync runs here.
            }
        }
        DBM_SyncRun(plan);
        return syncDone();
    }

    // The share of the input read so far, in percent; -1 when it cannot be told.
    int share() {
        if (isXml(format) || inputSize <= 0 || in.stream == nullptr) return -1;
        int64_t at = BIO_GetPos(&in);
        if (at < 0) return -1;
        return static_cast<int>(at * 100 / inputSize);
    }

    void summary(bool progress) {
        char line[64];
        int pct = progress ? share() : -1;
        if (pct >= 0)
            std::snprintf(line, sizeof line, "%ld (%d%%)", read, pct);
        else
            std::snprintf(line, sizeof line, "%ld", read);
        BAT_MsgText(line, 152);
        auto one = [&](long n, int number, bool log) {
            if (n == 0) return;
            std::snprintf(line, sizeof line, "%ld", n);
            if (log)
                BAT_MsgLog(line, number);
            else
                BAT_MsgText(line, number);
        };
        one(inserted, 100, true);
        one(updated, 151, true);
        one(errors, 153, false);
        one(doubles, 154, false);
        if (lost != 0) {
            std::snprintf(line, sizeof line, "%ld", lost);
            BAT_MsgText(line, 186);
        }
        one(failed, 188, false);
    }

    // A step that failed for the record read last: counted, named in the protocol with its
    // result, and the run goes on. Before the import step the record is not stored and goes
    // to the error file; after it the record is counted by what the import step did.
    void stepFailed(const char *step, const std::string &name, int rc, bool after,
                    bool storedAlready = false) {
        ++failed;
        char line[BAT_MSG_LINE];
        std::snprintf(line, sizeof line, "[%09ld]  %s%s%.200s failed (%d); %s", read, step,
                      name.empty() ? "" : "=", name.c_str(), rc,
                      storedAlready ? "the record is stored" : "the record is not stored");
        BAT_MsgText(line, 0);
        if (!after && !keep(errorPath)) {
            ++lost;
            BAT_MsgError(errorPath.c_str(), BAT_E_WRITE);
        }
    }

    // Appends the record as it was read to the error or doubles file; false when it could
    // not be written there (no name counts as written: the caller asked for none).
    bool keep(const std::string &path) {
        if (path.empty() || format == kFormatCsv) return true;
        BioFile out{};
        BIO_Init(&out);
        std::strncpy(out.name, path.c_str(), sizeof out.name - 1);
        if (path.size() >= sizeof out.name || BIO_Open(&out, out.name, 'E', 'B') != 0) return false;
        int rc = 0;
        const char *raw = text.data();
        DataBuffer b{};
        switch (format) {
        case kFormatInternal:
            rc = NUV_Write(&out, raw, translOut.c_str());
            break;
        case kFormatMab2:
            rc = MAB2_Write(&out, raw, translOut.c_str());
            break;
        case kFormatVemba:
            rc = ASF_Write(&out, raw, translOut.c_str());
            break;
        case kFormatMarc21:
        case kFormatMabi:
            MEM_DataInit(&b, 0);
            MEM_DataMove(&b, static_cast<uint32_t>(std::strlen(raw)), raw);
            rc = format == kFormatMarc21 ? MARC_Write(&out, &b) : MABI_Write(&out, &b);
            MEM_DataFree(&b);
            break;
        default: // the XML forms: the record read, in the internal text format
            MEM_DataInit(&b, 0);
            rc = NUV_MakeFromRec(&b, &record.rec);
            if (rc >= 0) rc = NUV_Write(&out, b.data != nullptr ? b.data : "", translOut.c_str());
            MEM_DataFree(&b);
            break;
        }
        bool flushed = std::fflush(out.stream) == 0 && std::ferror(out.stream) == 0;
        bool closed = BIO_Close(&out) == 0;
        return rc >= 0 && flushed && closed;
    }

    void reject(const std::string &path, long *counter) {
        ++*counter;
        if (keep(path)) return;
        // A reject that cannot be kept is named here and counts as an error of the run.
        ++lost;
        if (counter == &doubles) ++lostDoubles;
        char line[BAT_MSG_LINE];
        std::snprintf(line, sizeof line, "[%09ld]  %s", read, path.c_str());
        BAT_MsgText(line, 0);
        BAT_MsgError(path.c_str(), BAT_E_WRITE);
    }

    void listMessages() {
        uint32_t offset = 0;
        CheckError e;
        bool first = true;
        while (CHK_Next(&messages, &offset, &e) == 0) {
            if (first) {
                char head[32];
                std::snprintf(head, sizeof head, "[%09ld]  ", read);
                BAT_MsgText(head, 0);
                first = false;
            }
            std::string line;
            if (std::strcmp(e.tag, "000") != 0) line = std::string("Tag ") + e.tag + ": ";
            std::string message = MSG_Text("Cat_Check_Error", e.number);
            if (message.empty()) message = MSG_Text("Cat_Check_Warning", e.number);
            for (size_t i = 0; i < message.size(); ++i) {
                char c = i + 1 < message.size() ? message[i + 1] : '\0';
                if (message[i] == '&' && c >= '1' && c <= '5') {
                    const char *p = e.params[c - '1'];
                    if (p != nullptr) line += p;
                    ++i;
                } else {
                    line += message[i];
                }
            }
            if (line.size() > 300) line.resize(300);
            BAT_MsgText(line.c_str(), 0);
        }
    }

    int script(const std::string &name) {
        if (name.empty()) return 0;
        int rc = REC_Script(COMM.current_pool, COMM.current_file, &stored.rec, nullptr, nullptr,
                            name.c_str());
        // A procedure that changed the record says so with 1: no failure.
        return rc < 0 ? rc : 0;
    }

    // 0, IMEX_E_STEP for a script that failed or ended with a status other than 0 (its
    // reports are in the protocol), or a negative result.
    int ziz(const std::string &name) {
        if (name.empty()) return 0;
        Record *saved = COMM.current_record;
        COMM.current_record = &stored.rec;
        int rc = BAT_ExecZIZ(name.c_str(), save);
        COMM.current_record = saved;
        if (rc > 0) rc = IMEX_E_STEP;
        if (rc != 0) return rc;
        // The script may have chosen another pool or file.
        rc = BAT_OpenGen(command, nullptr, language);
        if (rc < 0) return rc;
        if (save == 'N') DBM_SetSave(COMM.current_pool->dd_pool->name, nullptr);
        return 0;
    }

    // Whether what was read is a record of the import's type: every field tag of printable
    // characters, and the record as it is to be stored holds a field the file defines (item
    // mode stores item records, which its own step checks).
    bool parsed(Record &read, Record &toStore) {
        FieldDesc f;
        FLD_Init(&f);
        for (int rc = REC_GetFirstField(&read, &f); rc == 0; rc = REC_GetNextField(&read, &f))
            for (const char *t = f.tag; *t != '\0'; ++t)
                if (static_cast<unsigned char>(*t) <= 0x20 || static_cast<unsigned char>(*t) >= 0x7F)
                    return false;
        const DataDictFile *dd = COMM.current_file->dd_file;
        if (mode == 'H') return true;
        FLD_Init(&f);
        for (int rc = REC_GetFirstField(&toStore, &f); rc == 0; rc = REC_GetNextField(&toStore, &f)) {
            if (dd == nullptr) return true; // no definitions to look at
            if (std::strcmp(f.tag, "LDR") != 0 && GEN_DDTag(dd->tags, f.tag) != nullptr) return true;
        }
        return false;
    }

    // One record read: the steps up to its counting. 0 to go on, 1 to end the loop; a step
    // that fails sets failure and ends the loop.
    int one() {
        int rc = steps();
        if (rc < 0) failure = rc;
        return rc == 0 ? 0 : 1;
    }

    int steps() {
        char kind = 0;
        int got = IMEX_ReadRecord(&in, text.data(), format, &record.rec, translIn.c_str(), decode,
                                  &kind, flags.c_str(), table.empty() ? 1 : 0);
        if (got > 0) return 1;
        if (got == -2) return kReadError;
        if (got < 0) {
            // A damaged record: an error of the run, and reading goes on after it.
            ++read;
            reject(errorPath, &errors);
            char line[64];
            std::snprintf(line, sizeof line, "[%09ld]  damaged record (%d)", read, got);
            BAT_MsgText(line, 0);
            return 0;
        }
        if (!rectype.empty() && kind != 0 && rectype.find(kind) == std::string::npos) {
            ++read;
            return 0;
        }
        bool subordinate = false;
        bool headRecord = false;
        if (isMab(format)) {
            char ldr[48] = "";
            RCS_Get(&record.rec, "LDR", ldr, 40);
            if (std::strlen(ldr) > 23 && ldr[5] == 'd') {
                ++read;
                return 0;
            }
            if (kind == 'h') {
                char any[4];
                if (RCS_Get(&record.rec, "599", any, 1) != 0) {
                    REC_Copy(&head.rec, &record.rec);
                    haveHead = true;
                    haveMiddle = false;
                    headRecord = true;
                }
            } else if (kind == 'u') {
                OwnedRecord none;
                REC_Init(&none.rec, 1000, REC_EXTERNAL);
                hierarchy.release();
                REC_Init(&hierarchy.rec, REC_MaxRecLen(), REC_EXTERNAL);
                int rc = MAB_InsertHY(&hierarchy.rec, &record.rec, haveHead ? &head.rec : &none.rec,
                                      haveMiddle ? &middle.rec : &none.rec);
                if (rc < 0) return rc;
                subordinate = haveHead;
            } else if (kind == 'y') {
                REC_Copy(&middle.rec, &record.rec);
                haveMiddle = true;
                ++read;
                return 0;
            }
        }
        ++read;
        if (to > 0 && read > to) return 1;
        if (from > 0 && read < from) return 0;

        int rc = CNV_ARecord(&stored.rec, &record.rec, table.empty() ? nullptr : table.c_str());
        if (rc != 0) {
            stepFailed("CONVIN", table, rc, false);
            return 0;
        }
        if (!parsed(record.rec, stored.rec)) {
            // Bytes that are no record of the import's type: refused, nothing is stored.
            reject(errorPath, &errors);
            char line[80];
            std::snprintf(line, sizeof line, "[%09ld]  not a record of the import's type", read);
            BAT_MsgText(line, 0);
            return 0;
        }
        stored.rec.id = format == kFormatInternal || format == kFormatVemba ? record.rec.id : 0;
        REC_PutHead(&stored.rec);
        if (isMab(format)) {
            MAB_UpdateLdr(&stored.rec);
            MAB_InsertFmt(&stored.rec, nullptr);
            if (subordinate) REC_Include(&stored.rec, &hierarchy.rec);
        }
        rc = script(scriptIn);
        if (rc != 0) {
            stepFailed("SCRIPTIN", scriptIn, rc, false);
            return 0;
        }
        rc = ziz(psiIn);
        if (rc != 0) {
            stepFailed("PSIIN", psiIn, rc, false);
            return 0;
        }
        long merged = 0;
        int result = 0;
        ApplDictPool *pool = COMM.current_pool;
        ApplDictFile *file = COMM.current_file;
        // The record's changes go to the disk with those of the records stored just before
        // it (the job's group): their journal entries in one write, then their blocks in the
        // write-back order, each record's key after its entries, so that a killed run leaves
        // every record either whole or unnamed, and a rerun stores each one once.
        const char *poolName = pool->dd_pool->name;
        if (groupPool == nullptr) {
            if (redoPool == nullptr && !BAT_TaskActive() && DBM_SyncWanted() &&
                DBM_PoolRedo(poolName, false) == DBM_OK)
                redoPool = poolName;
            groupPool = poolName;
            DBM_GroupBegin(poolName);
        }
        DBM_GroupBegin(poolName);
        switch (mode) {
        case 'M':
            result = BAT_ImportMerge(pool, file, &stored.rec, &messages, rules, &merged);
            break;
        case 'H':
            result = BAT_ImportItem(pool, file, &stored.rec, &messages, rules, &merged);
            break;
        case 'S':
            result = BAT_ImportUnion(pool, file, &stored.rec, key.c_str(), source.c_str(),
                                     target.c_str(), force, read);
            break;
        default:
            result = IMEX_ImportRecord(pool, file, &stored.rec, &messages, doubleMode, format,
                                       mode, rules);
            break;
        }
        int written = DBM_GroupEnd(poolName);
        // Inside a task of Server's loop every record is written before the next may yield:
        // other requests between the slices must not join the job's group.
        if (written >= 0 && (++groupRecords >= importGroups.records || BAT_TaskActive()))
            written = writeGroup(false);
        if (result >= 0 && written < 0) result = written;
        if (result < 0) return result;
        rc = ziz(psiPost);
        const char *step = "PSIPOST";
        const std::string *stepName = &psiPost;
        if (rc == 0) {
            rc = script(scriptPost);
            step = "SCRIPTPOST";
            stepName = &scriptPost;
        }
        // The record is counted below by what the import step did with it.
        if (rc != 0) stepFailed(step, *stepName, rc, true, result == 0 || result == 1 || result == 4);
        if (headRecord && (result == 0 || result == 1)) {
            head.rec.id = stored.rec.id;
            REC_PutHead(&head.rec);
        }
        switch (result) {
        case 0:
            ++inserted;
            break;
        case 1:
            ++updated;
            break;
        case 2:
            reject(doublePath, &doubles);
            break;
        case 3:
            reject(errorPath, &errors);
            break;
        case 4:
            updated += merged;
            break;
        default:
            break;
        }
        listMessages();
        return 0;
    }
};

// RECERROR and RECDOUBLE: empty (or not given) the default suffix, a value beginning with "."
// a suffix of DATA, anything else a name inside the data folder. -11 for one that leads out.
int companion(BatchParmList *command, const char *name, const char *suffix,
              const std::string &data, std::string *path) {
    std::string value = param(command, name);
    if (value.empty()) value = suffix;
    if (value[0] == '.') {
        // A suffix of DATA; one that climbs out of DATA's folder is refused.
        *path = data + value;
        return BAT_HasDotDot(value.c_str()) ? BAT_E_PARAM : 0;
    }
    char resolved[BAT_PATH_MAX];
    if (BAT_SafePath(BAT_PATH_DATA, value.c_str(), resolved) != 0) return BAT_E_PARAM;
    *path = resolved;
    return 0;
}

} // namespace

void BAT_TestImportGroups(int records, int checkpoint) {
    const ImportGroups defaults;
    importGroups.records = records > 0 ? records : defaults.records;
    importGroups.checkpoint = checkpoint > 0 ? checkpoint : defaults.checkpoint;
}

int BAT_Import(BatchParmList *command, BatchReply *) {
    char type[9];
    BAT_ParmCopy(command, "TYPE", type, nullptr, 8, 1);
    int rc = BAT_ImexParm(command, type);
    if (rc < 0) return rc;
    Import job;
    job.command = command;
    rc = BAT_OpenGen(command, nullptr, job.language);
    if (rc < 0) return rc;
    rc = BAT_Permission(COMM.current_user, kRight);
    if (rc < 0) return rc;
    if (COMM.current_pool == nullptr || COMM.current_file == nullptr) return BAT_E_NO_FILE;
    job.format = IMEX_Type(type);
    if (job.format == IMEX_NONE) return BAT_E_PARAM;

    char mode[9], flags[19], rectype[20], dbl[2], statistic[2], save[2], qlink[2];
    BAT_ParmCopy(command, "MODE", mode, nullptr, 8, 1);
    BAT_ParmCopy(command, "FLAGS", flags, nullptr, 18, 1);
    BAT_ParmCopy(command, "RECTYPE", rectype, nullptr, 19, 0);
    BAT_ParmCopy(command, "DOUBLE", dbl, BAT_ParmDefault(command, "DOUBLE"), 1, 1);
    BAT_ParmCopy(command, "STATISTIC", statistic, BAT_ParmDefault(command, "STATISTIC"), 1, 1);
    BAT_ParmCopy(command, "SAVE", save, BAT_ParmDefault(command, "SAVE"), 1, 1);
    BAT_ParmCopy(command, "QLINK", qlink, BAT_ParmDefault(command, "QLINK"), 1, 1);
    job.mode = mode[0];
    job.flags = flags;
    job.rectype = rectype;
    job.doubleMode = std::strchr("IOEM", dbl[0]) != nullptr && dbl[0] != '\0' ? dbl[0] : 'R';
    job.save = save[0] == 'N' ? 'N' : 'Y';
    char key[10], source[10], target[10], force[2];
    BAT_ParmCopy(command, "KEY", key, BAT_ParmDefault(command, "KEY"), 9, 0);
    BAT_ParmCopy(command, "SOURCE", source, BAT_ParmDefault(command, "SOURCE"), 9, 0);
    BAT_ParmCopy(command, "TARGET", target, BAT_ParmDefault(command, "TARGET"), 9, 0);
    BAT_ParmCopy(command, "FORCE", force, BAT_ParmDefault(command, "FORCE"), 1, 1);
    char reference[16];
    BAT_ImportReference(key, reference, sizeof reference);
    job.key = reference;
    BAT_ImportReference(source, reference, sizeof reference);
    job.source = reference;
    BAT_ImportReference(target, reference, sizeof reference);
    job.target = reference;
    job.force = force[0] == 'Y' ? 'Y' : 'N';

    std::string data = param(command, "DATA");
    if (data.empty()) return BAT_E_PARAM;
    char path[BAT_PATH_MAX];
    if (BAT_SafePath(BAT_PATH_DATA, data.c_str(), path) != 0) return BAT_E_PARAM;
    job.input = path;
    std::string xslt = param(command, "XSLT");
    // A style sheet is named, never given as a path.
    if (!xslt.empty() && (xslt.find('/') != std::string::npos ||
                          xslt.find('\\') != std::string::npos || BAT_HasDotDot(xslt.c_str())))
        return BAT_E_PARAM;
    rc = companion(command, "RECERROR", BAT_ParmDefault(command, "RECERROR"), job.input,
                   &job.errorPath);
    if (rc == 0)
        rc = companion(command, "RECDOUBLE", BAT_ParmDefault(command, "RECDOUBLE"), job.input,
                       &job.doublePath);
    if (rc != 0) return rc;

    PoolOpen pool;
    // The largest rings the engine sizes by itself (64 MB for both): with the demo's 12 MB a
    // group's changed blocks overflow them and are written out mid-group and read again, and
    // each such write drains the journal entries before it: 10^5 records took 420,000 block
    // writes and 140,000 journal writes, with the large rings 280,000 and 3,000 (10^6 records:
    // a sixth less time). Inside Server's loop the pool stays as Server configured it.
    rc = BAT_PoolOpen('U', job.save, !BAT_TaskActive());
    if (rc < 0) return rc;
    pool.open = true;
    Switches switches; // restored when the run ends, however it ends
    if (qlink[0] == 'N') COMM.quick_link = 0;
    IMEX_SetStatistics(statistic[0] == 'Y');

    std::string line = std::string("POOL=") + COMM.current_pool->name + " FILE=" +
                       COMM.current_file->name + " DATA=" + path + " TYPE=" + type + " MODE=" +
                       mode + " DOUBLE=" + job.doubleMode + " STATISTIC=" + statistic +
                       " FLAGS=" + flags + " SAVE=" + job.save + " QLINK=" + qlink;
    BAT_MsgLog(line.c_str(), 0);
    if (job.mode == 'S') {
        line = std::string("KEY=") + key + " SOURCE=" + source + " TARGET=" + target +
               " FORCE=" + job.force;
        BAT_MsgLog(line.c_str(), 0);
    }

    // Mode S stores nothing of the record but the identifier: no conversion table.
    std::string convin = job.mode == 'S' ? std::string() : param(command, "CONVIN");
    if (!convin.empty()) job.table = convin + "." + COMM.current_file->name;
    job.scriptIn = param(command, "SCRIPTIN");
    job.scriptPost = param(command, "SCRIPTPOST");
    // The ZIZ scripts are looked up inside the script folder, as RUN_ZIZ looks them up.
    for (auto [name, target] : {std::pair<const char *, std::string *>{"PSIIN", &job.psiIn},
                                {"PSIPOST", &job.psiPost}}) {
        std::string value = param(command, name);
        if (value.empty()) continue;
        char resolved[BAT_PATH_MAX];
        if (BAT_SafePath(BAT_PATH_SCRIPT, value.c_str(), resolved) != 0) return BAT_E_PARAM;
        *target = resolved;
    }
    char translin[65], translout[65];
    BAT_ParmCopy(command, "TRANSLIN", translin, nullptr, 64, 1);
    BAT_ParmCopy(command, "TRANSLOUT", translout, nullptr, 64, 1);
    job.translIn = translin;
    job.translOut = translout;

    std::string merge = param(command, "MERGE");
    if (!merge.empty()) {
        char rulesPath[BAT_PATH_MAX];
        std::string name = merge + "." + COMM.current_file->name;
        if (BAT_SafePath(BAT_PATH_DATA, name.c_str(), rulesPath) != 0) return BAT_E_PARAM;
        job.rules = IMEX_MergeOpen(rulesPath);
    }

    TempFiles temps;
    if (isXml(job.format)) {
        std::string current = job.input;
        if (!job.translIn.empty()) {
            std::string next = current + "_";
            temps.paths.push_back(next);
            rc = UTL_TranslFile(current.c_str(), next.c_str(), job.translIn.c_str());
            if (rc != 0) return rc == UTL_E_FILE ? kOpenError : rc;
            current = next;
            job.translIn.clear(); // the text is translated now
        }
        if (!xslt.empty()) {
            std::string next = current + "_";
            temps.paths.push_back(next);
            if (XML_FileTransform(current.c_str(), xslt.c_str(), next.c_str()) != 0)
                return kOpenError;
            current = next;
        }
        job.parser = XMLP_Create();
        if (job.parser == nullptr) return BAT_E_MEMORY;
        if (XMLP_ParseFile(current.c_str(), job.parser) != 0 || job.parser->errors.sawErrors()) {
            BAT_MsgError(current.c_str(), kOpenError);
            return kOpenError;
        }
    } else {
        BIO_Init(&job.in);
        std::strncpy(job.in.name, path, sizeof job.in.name - 1);
        if (std::strlen(path) >= sizeof job.in.name || BIO_Open(&job.in, path, 'I', 'B') != 0) {
            BAT_MsgError(path, kOpenError);
            return kOpenError;
        }
        struct stat st{};
        if (stat(path, &st) == 0) job.inputSize = st.st_size;
        unsigned char bom[3] = {0, 0, 0};
        size_t n = std::fread(bom, 1, 3, job.in.stream);
        if (n < 3 && std::ferror(job.in.stream) != 0) return kReadError;
        if (!(n == 3 && bom[0] == 0xEF && bom[1] == 0xBB && bom[2] == 0xBF))
            BIO_SetPos(&job.in, 0, 'A');
    }
    uint32_t max = REC_MaxRecLen();
    try {
        job.text.assign(2 * static_cast<size_t>(max) + 1, '\0');
    } catch (...) {
        return REC_E_MEMORY;
    }
    if (REC_Init(&job.record.rec, max, REC_EXTERNAL) != 0 ||
        REC_Init(&job.stored.rec, max, REC_EXTERNAL) != 0 ||
        REC_Init(&job.head.rec, max, REC_EXTERNAL) != 0 ||
        REC_Init(&job.middle.rec, max, REC_EXTERNAL) != 0)
        return REC_E_MEMORY;
    MEM_DataInit(&job.messages, 2000);
    if (job.format == kFormatVemba) ASF_Init(0);

    job.from = std::atol(param(command, "FROM").c_str());
    job.to = std::atol(param(command, "TO").c_str());
    job.recmess = std::atol(param(command, "RECMESS").c_str());
    job.maxerror = std::atol(param(command, "MAXERROR").c_str());
    if (job.maxerror <= 0) job.maxerror = std::atol(BAT_ParmDefault(command, "MAXERROR"));
    std::string protyp = param(command, "PROTYP");
    job.decode = protyp[0] == 'Y' || protyp[0] == 'y';

    rc = 0;
    long block = 0;
    // The import writes its blocks by pwrite: through the mapping each block takes a fault on
    // its page whenever the kernel's writer has cleaned it, and so written an import of 10^6
    // records was no faster and wrote up to 1.56 times the files' size under other disk load
    // (1.31 times by pwrite).
    if (!BAT_TaskActive() && DBM_SyncWanted()) job.byMapping = DBM_BatchByMapping(false) ? 1 : 0;
    for (;;) {
        if ((rc = BAT_Yield()) < 0) break;
        if (job.one() != 0) {
            rc = job.failure;
            break;
        }
        // Rejects that could not be kept and records whose steps failed count as errors too.
        if (job.errors + job.lostDoubles + job.failed > job.maxerror) {
            rc = kTooManyErrors;
            break;
        }
        if (job.recmess > 0 && job.read / job.recmess > block) {
            block = job.read / job.recmess;
            job.summary(true);
        }
    }
    // The records of the last group go to the disk before the run reports them.
    const int written = job.writeGroup(true);
    if (rc == 0 && written < 0) rc = written;
    if (rc != 0) BAT_MsgError(path, rc);
    job.summary(false);
    // Records whose steps failed make the run a failure, with their count in the summary.
    if (rc == 0 && job.failed > 0) rc = BAT_E_RECORDS_FAILED;
    return rc;
}
