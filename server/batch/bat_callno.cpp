// KEZSIGN: common call numbers "prefix n" for the items of multi-part works. GENLIST builds the
// counter file from the call numbers the items carry; SETSIGN walks the titles and numbers the
// items of each work from its head record's classification.
//
// Counter file (DATA, inside the data folder): one line per prefix, "prefix number" and a line
// feed, in the order the prefixes first appeared. It is written through a temporary file beside
// it and renamed, so a failed run never leaves it half written. A file that is there but cannot
// be read, or cannot be written back, ends the job with -13: numbering never starts again at 1
// and repeats call numbers. Counters hold 32-bit values, so a prefix does not wrap at 32,767.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/lst.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/link_expansion.h"
#include "server/records/rec.h"
#include "server/services/utl.h"

namespace {

constexpr int RIGHT_CALLNO = 3;     // KEZSIGN writes call numbers into items
constexpr int MSG_RECORDS = 170;    // Util: records processed
constexpr int PROGRESS_EVERY = 1000;
constexpr int LINE_MAX = 100;       // counter file lines read up to this length
constexpr int PREFIX_MAX = 100;
constexpr int CALL_MAX = 99;

struct Counter {
    std::string prefix;
    long number;
};

struct CallJob {
    std::vector<Counter> counters;
    ApplDictFile *titles = nullptr;
};

std::string field(Record *rec, const char *ref, int size) {
    return RCS_Text(rec, ref, size, RCS_KEEP);
}

Counter *findCounter(CallJob &job, const std::string &prefix) {
    for (Counter &c : job.counters)
        if (c.prefix == prefix) return &c;
    return nullptr;
}

// The next number of a prefix: raised by one, or 1 for a new prefix appended at the end.
std::string newCallNumber(CallJob &job, const std::string &prefix) {
    Counter *c = findCounter(job, prefix);
    long n = 1;
    if (c != nullptr) n = ++c->number;
    else job.counters.push_back({prefix, 1});
    return prefix + " " + std::to_string(n);
}

// Loads the counter file; a missing one leaves the list empty, one that is there but cannot
// be read is -13.
int loadCounters(const std::string &path, CallJob &job) {
    if (path.empty()) return 0;
    FILE *in = std::fopen(path.c_str(), "r");
    if (in == nullptr) return errno == ENOENT ? 0 : BAT_E_REFUSED;
    char line[LINE_MAX + 2];
    int rc = 0;
    while (std::fgets(line, sizeof line, in) != nullptr) {
        size_t n = std::strlen(line);
        bool whole = n > 0 && line[n - 1] == '\n';
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
        if (!whole) { // a longer line: the rest of it is passed over
            int ch;
            while ((ch = std::fgetc(in)) != EOF && ch != '\n') {
            }
        }
        const char *blank = std::strchr(line, ' ');
        if (blank == nullptr || blank == line) continue;
        std::string prefix(line, static_cast<size_t>(blank - line));
        long number = std::strtol(blank + 1, nullptr, 10);
        if (Counter *c = findCounter(job, prefix)) c->number = number;
        else job.counters.push_back({prefix, number});
    }
    if (std::ferror(in)) rc = BAT_E_REFUSED;
    std::fclose(in);
    return rc;
}

// Writes the list back (only when it holds entries): temporary file, synced, renamed.
int saveCounters(const std::string &path, const CallJob &job) {
    if (path.empty() || job.counters.empty()) return 0;
    std::string temp = path + ".tmp";
    FILE *out = std::fopen(temp.c_str(), "w");
    if (out == nullptr) {
        BAT_MsgText(BAT_Format("%s : %s", path.c_str(), std::strerror(errno)).c_str(), 0);
        return BAT_E_REFUSED;
    }
    bool ok = true;
    for (const Counter &c : job.counters)
        ok = ok && std::fprintf(out, "%s %ld\n", c.prefix.c_str(), c.number) > 0;
    ok = ok && std::fflush(out) == 0 && fsync(fileno(out)) == 0;
    ok = std::fclose(out) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return 0;
    BAT_MsgText(BAT_Format("%s : %s", path.c_str(), std::strerror(errno)).c_str(), 0);
    std::remove(temp.c_str());
    return BAT_E_REFUSED;
}

ApplDictFile *fileOf(const char *code) { return GEN_ADFile(COMM.current_pool->files, code); }

// Reads record id of file in external form (0, 1 not stored, or an error).
int readIn(ApplDictFile *file, uint32_t id, OwnedRecord &rec) {
    rec.release();
    int rc = REC_Init(&rec.rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc != 0) return rc;
    return REC_Read(COMM.current_pool->dd_pool, file->dd_file, id, &rec.rec, 0, REC_EXTERNAL);
}

// The records that link of the title id reaches, with the file they lie in.
int linked(CallJob &job, uint32_t id, const char *link, std::vector<uint32_t> *ids, ApplDictFile **file) {
    COMM.current_file = job.titles;
    OwnedList list;
    char target[4] = "";
    int rc = UTL_GetLinkList(id, link, target, &list.list);
    if (rc != 0) return rc;
    ids->clear();
    for (uint32_t i = 0; i < list.list.count; ++i) ids->push_back(static_cast<uint32_t>(list.list.ids[i]));
    if (file != nullptr) {
        *file = fileOf(target);
        if (*file == nullptr && !ids->empty()) return BAT_E_NO_FILE;
    }
    return 0;
}

struct ItemSet {
    ApplDictFile *file = nullptr;
    std::vector<uint32_t> ids;
    std::vector<std::string> calls; // "100$a" of each item
};

int readCalls(ItemSet &items) {
    items.calls.clear();
    for (uint32_t id : items.ids) {
        OwnedRecord rec;
        int rc = readIn(items.file, id, rec);
        if (rc < 0) return rc;
        items.calls.push_back(rc == 0 ? field(&rec.rec, "100$a", CALL_MAX) : "");
    }
    return 0;
}

// The set's call number when it is consistent: the first one begins with the prefix and every
// other item has exactly the same; else empty.
std::string consistent(const ItemSet &items, const std::string &prefix) {
    if (items.calls.empty() || items.calls[0].empty()) return "";
    if (items.calls[0].compare(0, prefix.size(), prefix) != 0) return "";
    for (const std::string &c : items.calls)
        if (c != items.calls[0]) return "";
    return items.calls[0];
}

// Writes call into each item of the set whose call number differs (onlyEmpty: only into items
// without one). The first failure ends the set.
int giveCall(ItemSet &items, const std::string &call, bool onlyEmpty) {
    for (size_t i = 0; i < items.ids.size(); ++i) {
        if (onlyEmpty ? !items.calls[i].empty() : items.calls[i] == call) continue;
        COMM.current_file = items.file;
        OwnedRecord rec;
        int rc = UTL_ReadRecord(items.ids[i], &rec.rec);
        if (rc == 0) rc = RCS_Put(&rec.rec, "100$a", call.c_str());
        if (rc == 0) rc = UTL_UpdateRecord(&rec.rec);
        if (rc != 0) return rc < 0 ? rc : BAT_E_NO_RECORD;
        items.calls[i] = call;
        BAT_MsgText(BAT_Format("Exemplar %u: Signatur %s geschrieben", items.ids[i], call.c_str()).c_str(), 0);
    }
    return 0;
}

int itemsOf(CallJob &job, uint32_t title, ItemSet &items) {
    int rc = linked(job, title, "MEX", &items.ids, &items.file);
    if (rc == 0) rc = readCalls(items);
    return rc;
}

int processHead(CallJob &job, uint32_t headId, Record *head) {
    std::string prefix = field(head, "700$a", PREFIX_MAX);
    if (prefix.empty()) return 0;
    ItemSet headItems;
    std::vector<uint32_t> partIds;
    int rc = itemsOf(job, headId, headItems);
    ApplDictFile *partFile = nullptr;
    if (rc == 0) rc = linked(job, headId, "BDE", &partIds, &partFile);
    if (rc != 0) return rc;

    if (partIds.empty()) {
        // A work of one record: only items without a call number get a new one.
        bool missing = false;
        for (const std::string &c : headItems.calls) missing = missing || c.empty();
        if (!missing) return 0;
        return giveCall(headItems, newCallNumber(job, prefix), true);
    }

    std::string work;
    if (!headItems.ids.empty()) {
        work = consistent(headItems, prefix);
        if (work.empty()) {
            work = newCallNumber(job, prefix);
            if ((rc = giveCall(headItems, work, false)) != 0) return rc;
        }
    }
    // The parts are the linked records that are volumes; the selection stops at one that
    // cannot be read.
    std::vector<ItemSet> parts;
    for (uint32_t id : partIds) {
        OwnedRecord part;
        if (readIn(partFile, id, part) != 0) break;
        std::string ldr = field(&part.rec, "LDR", 24);
        if (ldr.empty() || ldr.back() != 'u') continue;
        ItemSet items;
        if ((rc = itemsOf(job, id, items)) != 0) return rc;
        parts.push_back(std::move(items));
    }
    if (parts.empty()) return 0;
    bool anyItems = false;
    for (const ItemSet &p : parts) anyItems = anyItems || !p.ids.empty();
    if (!anyItems) return 0;
    if (work.empty()) {
        std::string common;
        bool agree = true;
        for (const ItemSet &p : parts) {
            if (p.ids.empty()) continue;
            std::string c = consistent(p, prefix);
            if (c.empty() || (!common.empty() && c != common)) agree = false;
            common = c;
        }
        work = agree && !common.empty() ? common : newCallNumber(job, prefix);
    }
    for (ItemSet &p : parts)
        if ((rc = giveCall(p, work, false)) != 0) return rc;
    return 0;
}

int processRecord(CallJob &job, uint32_t id, Record *rec) {
    COMM.current_file = job.titles;
    REC_ExpandLink(COMM.current_pool, job.titles, rec);
    std::string ldr = field(rec, "LDR", 24);
    char kind = ldr.empty() ? '\0' : ldr.back();
    if (kind == 'h') return processHead(job, id, rec);
    if (kind != 'u') return 0;
    std::vector<uint32_t> heads;
    int rc = linked(job, id, "GTI", &heads, nullptr);
    if (rc != 0 || heads.size() != 1) return rc;
    OwnedRecord head;
    rc = readIn(job.titles, heads[0], head);
    if (rc != 0) return rc < 0 ? rc : 0;
    COMM.current_file = job.titles;
    REC_ExpandLink(COMM.current_pool, job.titles, &head.rec);
    return processHead(job, heads[0], &head.rec);
}

// Walks the records of the current file from..to (0: to the last) in number order; a record
// that cannot be read ends the walk with its error.
template <typename Visit> int walk(uint32_t from, uint32_t to, Visit visit) {
    ApplDictFile *file = COMM.current_file;
    int32_t last = 0;
    int rc = DBM_LastId(COMM.current_pool->dd_pool->name, file->dd_file->number, &last);
    if (rc < 0) return rc;
    uint32_t end = static_cast<uint32_t>(last);
    if (to > 0 && to < end) end = to;
    for (uint32_t id = from > 0 ? from : 1; id <= end; ++id) {
        OwnedRecord rec;
        rc = readIn(file, id, rec);
        if (rc < 0) return rc;
        if (rc != 0) continue;
        rc = visit(id, &rec.rec);
        if (rc < 0) return rc;
        COMM.current_file = file;
    }
    return 0;
}

} // namespace

int BAT_KezSign(BatchParmList *command, BatchReply *) {
    int rc = BAT_OpenGen(command, nullptr, nullptr);
    if (rc < 0) return rc;
    struct Close {
        ~Close() { BAT_PoolClose(); }
    } close;
    rc = BAT_Permission(COMM.current_user, RIGHT_CALLNO);
    if (rc != 0) return rc;
    char mode[11];
    BAT_ParmCopy(command, "MODE", mode, nullptr, 10, 1);
    const char *data = BAT_Param(command, "DATA");
    char path[BAT_PATH_MAX] = "";
    if (data[0] != '\0' && (rc = BAT_SafePath(BAT_PATH_DATA, data, path)) != 0) return rc;
    const uint32_t from = static_cast<uint32_t>(std::strtoul(BAT_Param(command, "FROM"), nullptr, 10));
    const uint32_t to = static_cast<uint32_t>(std::strtoul(BAT_Param(command, "TO"), nullptr, 10));
    CallJob job;
    job.titles = COMM.current_file;

    if (std::strcmp(mode, "GENLIST") == 0) {
        BAT_MsgText("*** Modus: Liste erstellen", 0);
        rc = walk(0, 0, [&](uint32_t, Record *rec) {
            std::string call = field(rec, "100$a", CALL_MAX);
            size_t blank = call.find(' ');
            if (blank == std::string::npos || blank == 0) return 0;
            std::string prefix = call.substr(0, blank);
            long number = std::strtol(call.c_str() + blank + 1, nullptr, 10);
            if (Counter *c = findCounter(job, prefix)) {
                if (number > c->number) c->number = number;
            } else {
                job.counters.push_back({prefix, number});
            }
            return 0;
        });
        if (rc < 0) return rc;
        return saveCounters(path, job);
    }
    if (std::strcmp(mode, "SETSIGN") != 0) return 0;

    BAT_MsgText("*** Modus: Signaturen erzeugen", 0);
    if ((rc = loadCounters(path, job)) != 0) {
        BAT_MsgText(BAT_Format("%s : %s", data, "counter file cannot be read").c_str(), 0);
        return rc;
    }
    long count = 0;
    rc = walk(from, to, [&](uint32_t id, Record *rec) {
        ++count;
        if (count % PROGRESS_EVERY == 0) BAT_MsgLog(BAT_Format("%ld", count).c_str(), MSG_RECORDS);
        int r = processRecord(job, id, rec);
        if (r < 0) BAT_MsgError(BAT_Format("%u", id).c_str(), r);
        return 0; // a record that fails does not stop the walk
    });
    // The numbers handed out so far are written back even after a failed walk.
    int saved = saveCounters(path, job);
    BAT_MsgLog(BAT_Format("%ld", count).c_str(), MSG_RECORDS);
    if (rc < 0) return rc;
    return saved;
}
