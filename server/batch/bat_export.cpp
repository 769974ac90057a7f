// Record export (EXPORT): the records of a search, of a file of numbers or of a range of the
// current file, written into an exchange file through the exchange frame. Kept in a file of
// its own: a program with its own export links the other handlers without it.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/interchange/exchange/imex.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/services/utl.h"

namespace {

constexpr int kRight = 7;          // batch position of the export jobs
constexpr int kTooManyErrors = -30; // more unreadable records than MAXERROR
constexpr int kOpenError = BAT_E_REFUSED;
constexpr int kFormatMarc21 = 2;
constexpr int kFormatXmarc21 = 5;
constexpr int kFormatXmab2 = 6;

// 'h' head record, 'u' subordinate record, ' ' any other: position 23 of LDR.
char recordKind(Record *rec, ImexFormat format) {
    if (format == kFormatMarc21) return ' ';
    char ldr[64] = "";
    if (RCS_Get(rec, "LDR", ldr, 60) != 0 || std::strlen(ldr) <= 23) return ' ';
    return ldr[23] == 'h' || ldr[23] == 'u' ? ldr[23] : ' ';
}

uint32_t headOf(Record *rec) {
    char text[16] = "";
    if (RCS_Get(rec, "GT0$L", text, 12) != 0) return 0;
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
}

// The number a line of a LIST file names: its leading digits (blanks before them skipped);
// 0 when it names none.
uint32_t listNumber(const std::string &line) {
    size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    uint64_t n = 0;
    size_t digits = 0;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) && digits < 10) {
        n = n * 10 + static_cast<uint64_t>(line[at++] - '0');
        ++digits;
    }
    return n > static_cast<uint64_t>(REC_MAX_ID) ? 0 : static_cast<uint32_t>(n);
}

// The records an export names, in the order it writes them.
struct Selection {
    std::vector<uint32_t> ids; // for SELECT and LIST
    uint32_t from = 0, to = 0; // the range otherwise (from above to: nothing)
    bool range = false;
    uint32_t total() const { return range ? (to >= from ? to - from + 1 : 0) : ids.size(); }
    uint32_t at(uint32_t i) const { return range ? from + i : ids[i]; }
};

struct Export {
    ImexFormat format = 0;
    char mode = ' ';
    std::string flags, table, procedure, script, translout;
    int generic = 0;
    OwnedRecord work, source, head;
    DataBuffer text{};
    BioFile *out = nullptr;
    long processed = 0, written = 0, unreadable = 0, failed = 0;
    std::string psiout;
    BatchParmList *command = nullptr;

    ~Export() { MEM_DataFree(&text); }

    // 0 a record in rec, 1 none stored under id, -1 stored but unreadable.
    int read(uint32_t id, Record *rec) {
        ApplDictPool *pool = COMM.current_pool;
        ApplDictFile *file = COMM.current_file;
        if (pool == nullptr || file == nullptr || pool->dd_pool == nullptr || file->dd_file == nullptr)
            return -1;
        int rc = REC_Read(pool->dd_pool, file->dd_file, id, rec, 0, REC_EXTERNAL);
        if (rc == 0) return 0;
        if (rc < 0) return -1;
        // The record layer does not tell a missing record from an unreadable one: ask storage.
        uint8_t key[4];
        MEM_PutFW(key, static_cast<int32_t>(id));
        uint8_t probe[16];
        DbmDatum k{4, key};
        DbmDatum d{sizeof probe, probe};
        DbmContinuation cont{};
        return DBM_Read(pool->dd_pool->name, file->dd_file->number, &k, &d, &cont) == DBM_NOTFOUND
                   ? 1
                   : -1;
    }

    // Hands rec to the writer. A record whose step or build fails is counted, named in the
    // protocol with the failure, and the run goes on (MAXERROR bounds them); memory running
    // out ends it.
    int write(Record *rec) {
        ++processed;
        int rc = IMEX_WriteRecord(out, &work.rec, rec, &text, format, translout.c_str(),
                                  table.c_str(), procedure.c_str(), psiout.c_str(), written,
                                  flags.c_str(), generic);
        if (rc == BAT_E_MEMORY) return rc;
        if (rc < 0) {
            ++failed;
            char name[64];
            std::snprintf(name, sizeof name, "[%09ld]  record %lu not written", processed,
                          static_cast<unsigned long>(rec->id));
            BAT_MsgError(name, rc);
            return 0;
        }
        if (rc == 1) ++written;
        return 0;
    }

    // A head record's subordinate records through the link BDE, those that name it only.
    int writeSubordinates(uint32_t headId) {
        if (COMM.current_file == nullptr || GEN_ADLink(COMM.current_file->links, "BDE") == nullptr)
            return 0;
        OwnedList list;
        if (LST_Alloc(&list.list, 0) != 0) return BAT_E_MEMORY;
        if (UTL_GetLinkList(headId, "BDE", nullptr, &list.list) < 0) return 0;
        for (uint32_t i = 0; i < list.list.count; ++i) {
            uint32_t id = static_cast<uint32_t>(list.list.ids[i]);
            int got = read(id, &head.rec);
            if (got != 0) {
                if (got < 0) ++unreadable;
                continue;
            }
            if (headOf(&head.rec) != headId || recordKind(&head.rec, format) != 'u') continue;
            int rc = write(&head.rec);
            if (rc < 0) return rc;
        }
        return 0;
    }

    int one(uint32_t id) {
        int got = read(id, &source.rec);
        if (got == 1) return 0;
        if (got < 0) {
            ++unreadable;
            return 0;
        }
        char kind = recordKind(&source.rec, format);
        if (kind == 'h') {
            int rc = write(&source.rec);
            if (rc == 0 && mode == 'U') rc = writeSubordinates(id);
            return rc;
        }
        if (kind == 'u') {
            if (mode == 'U') return 0;
            if (mode == 'H') {
                uint32_t headId = headOf(&source.rec);
                if (headId != 0) {
                    int h = read(headId, &head.rec);
                    if (h < 0) ++unreadable;
                    if (h == 0) {
                        int rc = write(&head.rec);
                        if (rc < 0) return rc;
                    }
                }
            }
        }
        return write(&source.rec);
    }
};

std::string param(BatchParmList *command, const char *name) { return BAT_Param(command, name); }

void progress(long processed, uint32_t total, long written) {
    char line[64];
    std::snprintf(line, sizeof line, "%ld/%lu", processed, static_cast<unsigned long>(total));
    BAT_MsgText(line, 152);
    std::snprintf(line, sizeof line, "%ld", written);
    BAT_MsgLog(line, 101);
}

void summary(long processed, long written, long failed) {
    char line[32];
    std::snprintf(line, sizeof line, "%ld", processed);
    BAT_MsgText(line, 152);
    if (written != 0) {
        std::snprintf(line, sizeof line, "%ld", written);
        BAT_MsgLog(line, 101);
    }
    if (failed != 0) {
        std::snprintf(line, sizeof line, "%ld", failed);
        BAT_MsgText(line, 188);
    }
}

// The numbers of a LIST file: -13 when it cannot be opened.
int readList(const char *path, std::vector<uint32_t> *ids) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return kOpenError;
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > 20) line.resize(20);
        uint32_t n = listNumber(line);
        if (n >= 1) ids->push_back(n);
    }
    return 0;
}

} // namespace

int BAT_Export(BatchParmList *command, BatchReply *reply) {
    char type[9];
    BAT_ParmCopy(command, "TYPE", type, nullptr, 8, 1);
    int rc = BAT_ImexParm(command, type);
    if (rc < 0) return rc;
    char language[4] = "";
    rc = BAT_OpenGenMode(command, nullptr, language, 15);
    if (rc < 0) return rc;
    rc = BAT_Permission(COMM.current_user, kRight);
    if (rc < 0) return rc;
    if (COMM.current_pool == nullptr || COMM.current_file == nullptr) return BAT_E_NO_FILE;

    Export job;
    job.command = command;
    job.format = IMEX_Type(type);
    if (job.format == IMEX_NONE) return BAT_E_PARAM;
    char mode[9], flags[19];
    BAT_ParmCopy(command, "MODE", mode, nullptr, 8, 1);
    BAT_ParmCopy(command, "FLAGS", flags, nullptr, 18, 1);
    job.mode = mode[0];
    job.flags = flags;
    std::string data = param(command, "DATA");
    if (data.empty()) return BAT_E_PARAM;
    char path[BAT_PATH_MAX];
    if (BAT_SafePath(BAT_PATH_DATA, data.c_str(), path) != 0) return BAT_E_PARAM;

    std::string line = std::string("POOL=") + COMM.current_pool->name + " FILE=" +
                       COMM.current_file->name + " TYPE=" + type + " MODE=" + mode + " FLAGS=" +
                       flags + " DATA=" + path;
    BAT_MsgLog(line.c_str(), 0);

    std::string generic = param(command, "GENERIC");
    job.generic = generic[0] == 'Y' || generic[0] == 'y';
    std::string convout = param(command, "CONVOUT");
    if (!convout.empty()) job.table = convout + "." + COMM.current_file->name;
    job.procedure = param(command, "SCRIPTOUT");
    std::string psiout = param(command, "PSIOUT");
    if (!psiout.empty()) {
        // Looked up inside the script folder, as RUN_ZIZ looks its scripts up.
        char resolved[BAT_PATH_MAX];
        if (BAT_SafePath(BAT_PATH_SCRIPT, psiout.c_str(), resolved) != 0) return BAT_E_PARAM;
        job.psiout = resolved;
    }

    uint32_t max = REC_MaxRecLen();
    if (REC_Init(&job.work.rec, max, REC_EXTERNAL) != 0 ||
        REC_Init(&job.source.rec, max, REC_EXTERNAL) != 0 ||
        REC_Init(&job.head.rec, max, REC_EXTERNAL) != 0)
        return BAT_E_MEMORY;
    MEM_DataInit(&job.text, 2 * max);

    bool xml = job.format == kFormatXmarc21 || job.format == kFormatXmab2;
    BatchOutFile output;
    rc = BAT_OutOpen(&output, path, xml ? 1 : 0);
    if (rc != 0) {
        BAT_MsgError(path, rc);
        return rc;
    }
    job.out = &output.file;

    Selection selection;
    std::string select = param(command, "SELECT");
    std::string list = param(command, "LIST");
    if (!select.empty()) {
        BatchSet found;
        rc = FND_Execute(select.c_str(), &found.set);
        if (rc > 0) rc = 0; // nothing found
        for (uint32_t i = 0; rc == 0 && i < found.set.ids.count; ++i)
            selection.ids.push_back(static_cast<uint32_t>(found.set.ids.ids[i]));
    } else if (!list.empty()) {
        char listPath[BAT_PATH_MAX];
        rc = BAT_SafePath(BAT_PATH_DATA, list.c_str(), listPath);
        if (rc == 0) rc = readList(listPath, &selection.ids);
        if (rc == kOpenError) BAT_MsgError(listPath, rc);
    } else {
        selection.range = true;
        long from = std::atol(param(command, "FROM").c_str());
        long to = std::atol(param(command, "TO").c_str());
        int32_t last = 0;
        if (DBM_LastId(COMM.current_pool->dd_pool->name, COMM.current_file->dd_file->number,
                       &last) != 0 ||
            last <= 0) {
            selection.from = 1; // nothing to export
            selection.to = 0;
        } else {
            selection.from = from > 0 ? static_cast<uint32_t>(from) : 1;
            selection.to = to <= 0 || to > last ? static_cast<uint32_t>(last)
                                                : static_cast<uint32_t>(to);
        }
    }
    if (rc != 0) {
        BAT_OutClose(&output, 0, nullptr);
        return rc;
    }

    long recmess = std::atol(param(command, "RECMESS").c_str());
    long maxerror = std::atol(param(command, "MAXERROR").c_str());
    if (maxerror <= 0) maxerror = std::atol(BAT_ParmDefault(command, "MAXERROR"));
    char translout[65];
    BAT_ParmCopy(command, "TRANSLOUT", translout, nullptr, 64, 1);
    // The XML forms are translated as a whole file at the end; the others record by record.
    if (!xml) job.translout = translout;

    uint32_t total = selection.total();
    long block = 0; // the last multiple of RECMESS reported
    for (uint32_t i = 0; i < total && rc == 0; ++i) {
        if ((rc = BAT_Yield()) < 0) break;
        if (!job.psiout.empty()) {
            // The script of the previous record may have chosen another pool or file.
            rc = BAT_OpenGenMode(command, nullptr, language, 15);
            if (rc < 0) break;
            rc = 0;
        }
        rc = job.one(selection.at(i));
        if (rc == 0 && job.unreadable + job.failed > maxerror) rc = kTooManyErrors;
        // Head and subordinate records can advance the count by more than one.
        if (recmess > 0 && job.processed / recmess > block) {
            block = job.processed / recmess;
            progress(job.processed, total, job.written);
        }
    }

    int closed = BAT_OutClose(&output, rc == 0 ? 1 : 0, xml ? translout : nullptr);
    if (closed != 0) BAT_MsgError(path, closed);
    summary(job.processed, job.written, job.failed);
    if (rc == 0 && closed == 0 && job.failed > 0) rc = BAT_E_RECORDS_FAILED;
    // The reply names the file and the records written into it.
    if (reply != nullptr && rc == 0 && closed == 0) {
        std::snprintf(reply->filename, sizeof reply->filename, "%s", path);
        reply->total_number_lines = static_cast<int32_t>(job.written);
    }
    return rc != 0 ? rc : closed;
}
