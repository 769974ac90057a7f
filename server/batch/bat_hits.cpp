// LEND_HITS and BIB_LOANS: the titles with the highest counts of one counter in one period,
// printed highest first, each title record carrying its count in field HIT.
//
// LEND_HITS walks the counter file's index KEY over every key that begins with the counter's
// prefix (name, sublibrary part, period); BIB_LOANS looks up the counter record of each title
// of a search. The hit table keeps GROUP entries: a free entry takes a new title, else the
// entry of the lowest count (the first of equal ones) gives way to a higher count.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/batch/bat_stat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/records/sorting.h"

namespace {

// The position BAT_Permission tests in the user's batch string; counted from 0, it is the
// eighteenth character.
constexpr int HITS_RIGHT = 17;
constexpr int HITS_E_MEMORY = -12;
constexpr size_t KEY_WIDTH = 64;
constexpr int KEY_ROOM = 256;

// One entry: count and title record number, both 32-bit big-endian; title 0 is free.
struct HitEntry {
    // With the count first and its high byte first, comparing bytes orders counts that are not
    // negative by size: 300 is 00 00 01 2C and ranks above 255, 00 00 00 FF.
    uint8_t count[4];
    uint8_t title[4];
};

// entries gets its full size before the first call of enter and does not grow after that. Only the
// first used of them are filled, and sorting and printing look at those alone.
struct HitTable {
    std::vector<HitEntry> entries;
    uint32_t used = 0;
    void enter(int32_t count, int32_t title) {
        if (entries.empty()) return;
        if (used < entries.size()) {
            MEM_PutFW(entries[used].count, count);
            MEM_PutFW(entries[used].title, title);
            ++used;
            return;
        }
        size_t lowest = 0;
        for (size_t i = 1; i < entries.size(); ++i)
            if (MEM_GetFW(entries[i].count) < MEM_GetFW(entries[lowest].count)) lowest = i;
        // An equal count does not displace. In a full table of 5, 2, 2 another 2 changes nothing,
        // while a 4 replaces the first 2 and leaves 5, 4, 2.
        if (MEM_GetFW(entries[lowest].count) < count) {
            MEM_PutFW(entries[lowest].count, count);
            MEM_PutFW(entries[lowest].title, title);
        }
    }
    int sort() {
        if (used <= 1) return 0;
        return SRT_Table(entries.data(), used, sizeof(HitEntry), 0, 4, 0, 0) != 0 ? HITS_E_MEMORY : 0;
    }
};

// What both jobs read first.
struct Hits {
    // Each buffer is one byte longer than the length its parameter is read with, for the
    // terminator, so the two must change together. The pointers below refer to dictionary entries
    // that Hits does not own.
    char name[31] = "", language[4] = "", sublib[9] = "", mode[11] = "", format[31] = "",
         from[9] = "", to[9] = "", material[2] = "";
    ApplDictPool *pool = nullptr;
    ApplDictFile *titles = nullptr;
    ApplDictCount *counter = nullptr;
    long group = 0;
};

// NAME comes first because its statistics block can supply the parameters read after it. The pool
// is chosen before the permission test, which looks at the current pool. pool and titles are
// remembered here because both jobs later make the counter file current.
int begin(BatchParmList *command, Hits *h) {
    BAT_ParmCopy(command, "NAME", h->name, nullptr, 30, 1);
    if (h->name[0] != '\0') BAT_StatParm(command, h->name);
    int rc = BAT_OpenGen(command, "BIBLS", h->language);
    if (rc < 0) return rc;
    rc = BAT_Permission(COMM.current_user, HITS_RIGHT);
    if (rc != 0) return rc;
    h->pool = COMM.current_pool;
    h->titles = COMM.current_file;
    BAT_ParmCopy(command, "SUBLIB", h->sublib, COMM.sublibrary, 8, 1);
    BAT_ParmCopy(command, "MODE", h->mode, nullptr, 10, 1);
    BAT_ParmCopy(command, "FORMAT", h->format, BAT_ParmDefault(command, "FORMAT"), 30, 1);
    if (h->format[0] == '\0') std::strcpy(h->format, "LENDERHITS");
    BAT_ParmCopy(command, "FROM", h->from, nullptr, 8, 0);
    // A missing FROM becomes today's date in eight digits, whereas a missing TO stays empty; TO is
    // only shown in the page head and limits nothing.
    if (h->from[0] == '\0')
        std::snprintf(h->from, sizeof h->from, "%s", BAT_StatToday("%Y%m%d").c_str());
    BAT_ParmCopy(command, "TO", h->to, nullptr, 8, 0);
    BAT_ParmCopy(command, "MATERIAL", h->material, nullptr, 1, 1);
    BAT_MsgLog(BAT_Format("POOL=%s SUBLIB=%s NAME=%s", h->pool->name, h->sublib, h->name).c_str(), 0);
    const char *group = BAT_Param(command, "GROUP");
    h->group = std::atol(group[0] != '\0' ? group : BAT_ParmDefault(command, "GROUP"));
    // With 0 both jobs end with result 0, before a table or a printout is made.
    if (h->group < 0) h->group = 0;
    return 0;
}

// The counter of COUNT: 0, or -11 without one.
int counterOf(BatchParmList *command, Hits *h) {
    long number = std::atol(BAT_Param(command, "COUNT"));
    // The range is tested before the number is narrowed to 16 bits; 65537 would otherwise become 1
    // and pick another counter.
    if (number <= 0 || number > 65535) return BAT_E_PARAM;
    h->counter = GEN_ADCount(h->pool->counts, static_cast<uint16_t>(number));
    return h->counter != nullptr ? 0 : BAT_E_PARAM;
}

// The key prefix: name, sublibrary part, period part; month: append the current month when
// FROM gives fewer characters than the period needs.
std::string prefixOf(const Hits &h, bool month) {
    std::string p = h.counter->key != nullptr ? h.counter->key : "";
    if (h.counter->by_sublibrary == 'Y') p += BAT_StatSubPart(h.sublib);
    // With a period length of 6, a FROM of the form YYYYMMDD contributes YYYYMM. One that holds
    // just YYYY gets the current month behind it when month is set, and stays short when it is
    // not.
    size_t length = static_cast<size_t>(BAT_StatPeriodLength(h.counter->period));
    std::string from = h.from;
    p += from.substr(0, std::min(length, from.size()));
    if (month && from.size() < length) p += BAT_StatToday("%m");
    return p;
}

// The title number and the serial mark of a counter key after the prefix.
int32_t titleOf(const std::string &key, size_t at, bool *serial) {
    *serial = at < key.size() && key[at] == '&';
    // After a prefix of 10 characters, a key going on with "&000001234" is a serial and gives
    // title 1234; without the '&' the digits start at once and give the same number. A key that
    // ends with the prefix gives 0.
    size_t from = at + (*serial ? 1 : 0);
    return from < key.size() ? static_cast<int32_t>(std::atol(key.c_str() + from)) : 0;
}

// The kept titles with field HIT, through the printout; listSizeLate: BIB_LOANS sets the
// list size after the page head and ends the list at the first title it cannot read.
int print(BatchParmList *command, BatchReply *reply, const Hits &h, HitTable &table,
          const char *defaultName, const std::string &shownFrom, bool bibLoans) {
    // BAT_LenderHits arrives with the counter file still current, but what follows prints titles.
    COMM.current_file = h.titles;
    char path[BAT_PATH_MAX];
    int rc = BAT_OutputFile(command, path, defaultName);
    if (rc != 0) return rc;
    std::snprintf(reply->filename, sizeof reply->filename, "%s", path);
    OwnedRecord head;
    if (REC_Init(&head.rec, 4000, REC_EXTERNAL) != 0) return BAT_E_MEMORY;
    BAT_StatPut(&head.rec, "010", h.name);
    BAT_StatPut(&head.rec, "011", h.pool->name);
    BAT_StatPut(&head.rec, "012", h.sublib);
    BAT_StatPut(&head.rec, "013", h.titles->name);
    BAT_StatPut(&head.rec, "014", std::to_string(h.group));
    BAT_StatPut(&head.rec, "015", shownFrom);
    BAT_StatPut(&head.rec, "016", h.to);
    BAT_StatPut(&head.rec, "017", BAT_StatHeader(command, ""));
    rc = BAT_StatPrintOpen(path, h.format, h.mode, h.language);
    if (rc == 0) rc = XPRT_PageHead(h.format, &head.rec);
    COMM.list_record_no = 0;
    if (!bibLoans || rc == 0) COMM.list_record_count = static_cast<int32_t>(table.used);
    XPRT_TagOpen("REPLIST");
    char none[1] = "";
    OwnedRecord title;
    REC_Init(&title.rec, REC_MaxRecLen(), REC_EXTERNAL);
    for (uint32_t i = 0; rc == 0 && i < table.used; ++i) {
        int32_t id = MEM_GetFW(table.entries[i].title);
        if (bibLoans) COMM.list_record_no = static_cast<int32_t>(i + 1);
        int read = BAT_StatRead(h.titles, static_cast<uint32_t>(id), &title.rec);
        if (read != 0) {
            if (bibLoans) break;           // the list ends at the first title not read
            if (read == 1) continue;       // a title that is gone is passed over
            rc = read;
            break;
        }
        // HIT goes into the record in memory for the printout only; nothing here writes the title
        // back.
        RCS_Insert(&title.rec, "HIT", std::to_string(MEM_GetFW(table.entries[i].count)).c_str());
        // Counted after a successful read, so titles passed over leave no gap in the numbering,
        // while list_record_count stays the number of table entries.
        if (!bibLoans) ++COMM.list_record_no;
        rc = XPRT_Record(id, &title.rec, h.format);
        if (i == 0) XPRT_Param(XPRT_OPT_NO_COLUMNS, none);
    }
    // The printout is closed after a failure too, and a negative rc from before outweighs the
    // result of the close.
    int closed = XPRT_Close();
    return rc < 0 ? rc : closed;
}

} // namespace

int BAT_LenderHits(BatchParmList *command, BatchReply *reply) {
    Hits h;
    int rc = begin(command, &h);
    if (rc != 0) return rc;
    if (h.group == 0) return 0;
    HitTable table;
    table.entries.assign(static_cast<size_t>(h.group), HitEntry{});
    rc = counterOf(command, &h);
    if (rc != 0) return rc;
    ApplDictFile *counters = nullptr;
    // The counter knows its file by number only, so the pool's files are searched for it, and that
    // file's indexes for KEY.
    for (ApplDictFile *f = h.pool->files; f != nullptr && counters == nullptr; f = f->next)
        if (f->dd_file != nullptr && f->dd_file->number == h.counter->stat_file) counters = f;
    ApplDictIndex *index = nullptr;
    for (ApplDictIndex *i = counters != nullptr ? counters->indexes : nullptr; i != nullptr; i = i->next)
        if (i->name != nullptr && std::strcmp(i->name, "KEY") == 0 && i->dd_index != nullptr) index = i;
    if (index == nullptr || index->dd_index->list_file == nullptr) return BAT_E_PARAM;
    COMM.current_file = counters;

    const std::string prefix = prefixOf(h, true);
    std::string text = prefix;
    // The search text is filled up with blanks, which in ASCII come before the '&' and the digits
    // that follow the prefix in a counter key.
    text.resize(std::max(text.size(), KEY_WIDTH), ' ');
    DataBuffer value{};
    MEM_DataInit(&value, KEY_ROOM);
    const char *indexPrefix = index->dd_index->prefix != nullptr ? index->dd_index->prefix : "";
    MEM_DataMoveX(&value, static_cast<uint32_t>(std::strlen(indexPrefix)), KEY_ROOM, indexPrefix);
    rc = BAT_IndexValue(&value, text.c_str(), index);
    if (rc != 0) {
        MEM_DataFree(&value);
        COMM.current_file = h.titles;
        return rc;
    }
    // the bytes of the search key that every key of the prefix begins with
    const size_t compared = std::strlen(indexPrefix) + std::min(prefix.size(), static_cast<size_t>(value.length));
    std::vector<uint8_t> search(value.data, value.data + value.length);
    MEM_DataFree(&value);

    const char *poolName = h.pool->dd_pool->name;
    const int listFile = index->dd_index->list_file->number;
    int keyLength = 0;
    // An unknown key length, or one beyond the buffer, falls back to KEY_ROOM, so that k does not
    // describe more bytes than key has.
    if (DBM_FileInfo(poolName, listFile, nullptr, nullptr, &keyLength, nullptr) < 0 ||
        keyLength <= 0 || keyLength > KEY_ROOM)
        keyLength = KEY_ROOM;
    uint8_t key[KEY_ROOM] = {};
    std::memcpy(key, search.data(), std::min(search.size(), static_cast<size_t>(keyLength)));
    std::vector<uint8_t> buffer(DBM_CONTENT_SIZE);
    DbmCursor cursor{};
    DbmDatum k{static_cast<uint32_t>(keyLength), key};
    DbmDatum d{static_cast<uint32_t>(buffer.size()), buffer.data()};
    DbmContinuation cont{};
    OwnedRecord rec;
    REC_Init(&rec.rec, REC_MaxRecLen(), REC_EXTERNAL);
    int status = DBM_Set(poolName, listFile, &k, &cursor, &d, &cont);
    // Status 1 is treated like a hit: the padded search key is a place to start from and need not
    // be stored itself.
    if (status == 1) status = 0;
    while (status == 0 || status == DBM_MORE) {
        // The walk goes upward through the keys, so the first one whose leading bytes exceed those
        // of the search key ends it.
        if (std::memcmp(key, search.data(), std::min(compared, static_cast<size_t>(keyLength))) > 0)
            break;
        // The record list of one key can come in several pieces; while status is DBM_MORE,
        // DBM_Next brings the next piece into the same buffer.
        for (;;) {
            for (uint32_t at = 0; at + 4 <= d.length; at += 4) {
                // An entry has four bytes and the record number is in the lower three: 05 00 00 10
                // gives 16.
                uint32_t id = static_cast<uint32_t>(MEM_GetFW(buffer.data() + at)) & 0x00FFFFFFu;
                if (BAT_StatRead(counters, id, &rec.rec) != 0) continue;
                std::string counterKey = BAT_StatField(&rec.rec, "100", 255);
                bool serial = false;
                int32_t title = titleOf(counterKey, prefix.size(), &serial);
                // MATERIAL S keeps only serials, another letter only titles without the serial
                // mark, and an empty one keeps both.
                if (h.material[0] == 'S' && !serial) continue;
                if (h.material[0] != '\0' && h.material[0] != 'S' && serial) continue;
                int32_t count = static_cast<int32_t>(std::atol(BAT_StatField(&rec.rec, "101", 20).c_str()));
                if (title != 0 && count != 0) table.enter(count, title);
            }
            if (status != DBM_MORE) break;
            // d.length tells how much the last call delivered, so the full room of the buffer is
            // set again before each further read.
            d = {static_cast<uint32_t>(buffer.size()), buffer.data()};
            status = DBM_Next(poolName, listFile, &d, &cont);
        }
        if (status != 0) break;
        k = {static_cast<uint32_t>(keyLength), key};
        // A result other than 0 ends the walk, and the hits gathered so far are still sorted and
        // printed.
        if (BAT_YieldCursor(poolName, listFile, &k, &cursor) != 0) break;
        d = {static_cast<uint32_t>(buffer.size()), buffer.data()};
        status = DBM_Get(poolName, listFile, &k, &cursor, &d, &cont);
    }
    if (table.sort() != 0) {
        COMM.current_file = h.titles;
        return HITS_E_MEMORY;
    }
    return print(command, reply, h, table, BAT_ParmDefault(command, "OUTPUT"), h.from, false);
}

int BAT_BibLoans(BatchParmList *command, BatchReply *reply) {
    Hits h;
    int rc = begin(command, &h);
    if (rc != 0) return rc;
    // MATERIAL has no effect in this job: counter records with the serial mark are left out
    // further down in any case.
    h.material[0] = '\0';
    if (h.group == 0) return 0;
    HitTable table;
    table.entries.assign(static_cast<size_t>(h.group), HitEntry{});
    rc = counterOf(command, &h);
    if (rc != 0) return rc;
    BatchSet found;
    // QUERY has to run while the title file is current, before the switch to the counter file that
    // the KEY= searches rely on.
    rc = FND_Execute(BAT_Param(command, "QUERY"), &found.set);
    if (rc != 0) return rc;
    ApplDictFile *counters = GEN_ADFile(h.pool->files, "CNT");
    if (counters == nullptr) return BAT_E_NO_FILE;
    size_t length = static_cast<size_t>(BAT_StatPeriodLength(h.counter->period));
    // FROM is shortened in h itself, so the page head shows the same period as the keys that are
    // looked up.
    if (std::strlen(h.from) > length) h.from[length] = '\0';
    const std::string prefix = prefixOf(h, false);

    COMM.current_file = counters;
    OwnedRecord rec;
    REC_Init(&rec.rec, REC_MaxRecLen(), REC_EXTERNAL);
    int last = 0;
    for (uint32_t i = 0; i < found.set.ids.count; ++i) {
        if (BAT_Yield() < 0) break;
        char query[200];
        // The title number takes nine digits with leading zeros: title 1234 with the prefix P is
        // searched as KEY=P000001234.
        std::snprintf(query, sizeof query, "KEY=%s%09d", prefix.c_str(),
                      static_cast<int>(found.set.ids.ids[i]));
        BatchSet hit;
        last = FND_Execute(query, &hit.set);
        // A title without a counter record for the period does not enter the table; where several
        // are found, the first is used.
        if (last != 0 || hit.set.ids.count == 0) continue;
        if (BAT_StatRead(counters, static_cast<uint32_t>(hit.set.ids.ids[0]), &rec.rec) != 0) continue;
        bool serial = false;
        int32_t title = titleOf(BAT_StatField(&rec.rec, "100", 255), prefix.size(), &serial);
        if (serial) continue;
        table.enter(static_cast<int32_t>(std::atol(BAT_StatField(&rec.rec, "101", 20).c_str())), title);
    }
    // Put back before the results are tested, so that the error returns leave the title file
    // current as well.
    COMM.current_file = h.titles;
    if (last < 0) return last;
    if (table.sort() != 0) return HITS_E_MEMORY;
    return print(command, reply, h, table, BAT_ParmDefault(command, "OUTPUT"), h.from, true);
}
