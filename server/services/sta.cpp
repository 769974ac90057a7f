// Statistics counters: collecting the keys of an event and applying them afterwards.
#include "server/services/sta.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/records/editing.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"

namespace {

// Turns an event on a record into counter-number-and-key entries, then changes the count stored
// under each key. STA_Prepare and STA_Arrival share collect, which has buildKey make the keys;
// STA_Count walks the entries and lets countOne find or create each statistics record and rewrite
// its field 101 through STA_Apply. An entry carries no pointer to its counter, which is looked up
// again by number in COMM.current_pool, so the same pool must be current in both steps.
constexpr uint32_t ENTRY_HEAD = 4;
constexpr int ARRIVAL_DATE_MAX = 19;

bool empty(const char *s) {
    return s == nullptr || s[0] == '\0';
}

// The clock date of the counter's period, or empty.
std::string clockPart(char period) {
    // Local time when the key is collected, not when it is counted: an operation that runs past
    // midnight still counts for the day it began.
    time_t now = DAT_Now();
    struct tm t;
    localtime_r(&now, &t);
    char buf[16];
    switch (period) {
    case 'D':
        std::strftime(buf, sizeof buf, "%Y%m%d", &t);
        break;
    case 'H':
        std::strftime(buf, sizeof buf, "%Y%m%d%H", &t);
        break;
    case 'M':
        std::strftime(buf, sizeof buf, "%Y%m", &t);
        break;
    case 'Y':
        std::strftime(buf, sizeof buf, "%Y", &t);
        break;
    default:
        // Without a known period the key has no date, so one record counts on without end.
        return std::string();
    }
    return buf;
}

// The key of one counter for rec; false when an arrival date rules the counter out.
bool buildKey(ApplDictCount *c, Record *rec, bool arrival, std::string *key) {
    key->clear();
    // The parts follow each other without separators: KEY= text "LN", sublibrary "MAIN" and period
    // M in March 2024 give "LNMAIN-202403", followed by whatever the tags yield.
    if (!empty(c->key)) *key += c->key;
    if (c->by_sublibrary == 'Y') {
        char sub[8] = {0};
        // The record's own SUB goes first; the request's sublibrary stands in when it is missing
        // or empty.
        if (RCS_Get(rec, "SUB", sub, 5) != 0 || sub[0] == '\0')
            std::snprintf(sub, sizeof sub, "%.5s", COMM.sublibrary);
        std::string s(sub);
        // a code field comes padded with blanks: the key fills it with "-" instead
        while (!s.empty() && s.back() == ' ') s.pop_back();
        // Exactly five characters, so that the parts behind it start at a fixed distance: "AB"
        // becomes "AB---".
        s.resize(5, '-');
        *key += s;
    }
    if (arrival) {
        char date[ARRIVAL_DATE_MAX + 1] = {0};
        if (RCS_Get(rec, "A02$a", date, ARRIVAL_DATE_MAX) != 0 || date[0] == '\0' ||
            std::strncmp(date, "0000", 4) == 0)
            return false;
        std::string d(date);
        // Periods other than M and Y keep the whole date as read. For M "20240315" becomes
        // "202403"; the min keeps a shorter date from being filled up with zero bytes.
        if (c->period == 'M')
            d.resize(std::min<size_t>(d.size(), 6));
        else if (c->period == 'Y')
            d.resize(std::min<size_t>(d.size(), 4));
        *key += d;
    } else {
        *key += clockPart(c->period);
    }
    // When the edit fails or yields nothing, the key simply goes without this part and the counter
    // still applies.
    if (c->tags != nullptr) {
        DataBuffer out;
        MEM_DataInit(&out, 0);
        if (EDT_Record(&out, c->tags, rec) == 0 && out.length > 0)
            key->append(out.data, out.length);
        MEM_DataFree(&out);
    }
    return true;
}

int collect(const char *event, const char *filter, bool arrival, ApplDictFile *file, Record *rec,
            DataBuffer *events) {
    if (events == nullptr) return 0;
    MEM_DataInit(events, STA_BUFFER_SIZE);
    // The zero count goes in before the checks below, so an early return still leaves a buffer
    // that STA_Count reads as having no entries.
    uint8_t zero[2] = {0, 0};
    if (MEM_DataMoveX(events, 2, STA_BUFFER_SIZE, zero) != 0) return 0;
    ApplDictPool *pool = COMM.current_pool;
    if (pool == nullptr || rec == nullptr || file == nullptr || file->dd_file == nullptr ||
        empty(event))
        return 0;
    int count = 0;
    for (ApplDictCount *c = pool->counts; c != nullptr; c = c->next) {
        if (c->source_file != file->dd_file->number || empty(c->action) ||
            std::strcmp(c->action, event) != 0)
            continue;
        // A null filter matches no counter here. As KEY= also opens the key, arrival keys begin
        // with the filter text.
        if (arrival && (filter == nullptr || c->key == nullptr || std::strcmp(c->key, filter) != 0))
            continue;
        std::string key;
        if (!buildKey(c, rec, arrival, &key) || key.empty()) continue;
        // The length has to fit the entry's 16-bit field; a longer key is cut, not dropped.
        if (key.size() > 0x7FFF) key.resize(0x7FFF);
        uint8_t head[ENTRY_HEAD];
        MEM_PutHW(head, c->number);
        MEM_PutHW(head + 2, static_cast<int32_t>(key.size()));
        if (MEM_DataMoveX(events, ENTRY_HEAD, STA_BUFFER_SIZE, head) != 0 ||
            MEM_DataMoveX(events, static_cast<uint32_t>(key.size()), STA_BUFFER_SIZE, key.data()) !=
                0)
            break;
        // Raised only once head and key are both in the buffer: a head left without its key by a
        // failed append is not covered by the count.
        ++count;
    }
    MEM_PutHW(events->data, count);
    return count;
}

int addField(Record *rec, const char *tag, uint8_t attr, const void *data, uint32_t length) {
    FieldDesc f;
    FLD_Init(&f);
    std::memcpy(f.tag, tag, 3);
    f.attr1 = attr;
    f.length = static_cast<uint16_t>(length);
    f.data = static_cast<uint8_t *>(const_cast<void *>(data));
    return REC_InsertField(rec, &f, nullptr);
}

// Counts one entry; 0 also when the entry is skipped.
int countOne(ApplDictPool *pool, uint16_t number, const char *key, uint32_t length) {
    // A counter or statistics file that cannot be found skips this entry with 0, so STA_Count goes
    // on to the next.
    ApplDictCount *c = GEN_ADCount(pool->counts, number);
    if (c == nullptr || length == 0 || pool->dd_pool == nullptr) return 0;
    DataDictFile *file = GEN_DDFile(pool->dd_pool->files, c->stat_file);
    if (file == nullptr) return 0;
    Record rec{}, old{};
    int rc = REC_Init(&rec, 1024, REC_INTERNAL);
    if (rc == 0) rc = REC_Init(&old, 1024, REC_INTERNAL);
    bool found = false;
    if (rc == 0) {
        rc = STA_FindRecord(pool, file, key, length, &rec);
        if (rc == 0) {
            found = true;
            rc = REC_Copy(&old, &rec);
            // The record found may be longer than the 1024 bytes old began with; the copy is tried
            // once more after growing it.
            if (rc == REC_E_MEMORY) {
                REC_Expand(&old, rec.length);
                rc = REC_Copy(&old, &rec);
            }
        } else if (rc == 1) {
            uint8_t start[STA_COUNT_LEN];
            // A new record starts at 0 and then takes the same path as a found one: with the
            // default increment its first event stores 1.
            STA_PutCount(start, 0);
            rec.id = 0;
            rc = addField(&rec, "100", 1, key, length);
            if (rc == 0) rc = addField(&rec, "101", 4, start, STA_COUNT_LEN);
            if (rc == 0 && !empty(c->name))
                rc = addField(&rec, "102", 1, c->name, static_cast<uint32_t>(std::strlen(c->name)));
        }
    }
    if (rc == 0) {
        FieldDesc f;
        FLD_Init(&f);
        std::memcpy(f.tag, "101", 3);
        // Checked before STA_GetCount, which reads five bytes whatever the field's length.
        if (REC_GetField(&rec, &f, nullptr) != 0 || f.length < STA_COUNT_LEN) {
            rc = STA_E_READ;
        } else {
            uint8_t value[STA_COUNT_LEN];
            STA_PutCount(value, STA_Apply(STA_GetCount(f.data), c->increment));
            FieldDesc n;
            FLD_Copy(&n, &f);
            n.data = value;
            n.length = STA_COUNT_LEN;
            rc = REC_UpdateField(&rec, &n, nullptr);
        }
    }
    // The untouched copy in old selects replacement; without it the record is inserted.
    if (rc == 0) rc = STA_StoreRecord(pool->dd_pool, file, &rec, found ? &old : nullptr);
    REC_Free(&rec);
    REC_Free(&old);
    return rc;
}

} // namespace

int STA_Prepare(const char *event, ApplDictFile *file, Record *rec, DataBuffer *events) {
    return collect(event, nullptr, false, file, rec, events);
}

int STA_Arrival(const char *event, const char *filter, ApplDictFile *file, Record *rec,
                DataBuffer *events) {
    return collect(event, filter, true, file, rec, events);
}

int STA_Count(DataBuffer *events) {
    if (events == nullptr) return 0;
    int rc = 0;
    ApplDictPool *pool = COMM.current_pool;
    if (pool != nullptr && events->data != nullptr && events->length >= 2) {
        const uint8_t *p = reinterpret_cast<const uint8_t *>(events->data);
        uint32_t n = static_cast<uint16_t>(MEM_GetHW(p));
        uint32_t pos = 2;
        // Both bounds checks keep reading inside the buffer whatever the stored numbers say. One
        // entry with an 8-byte key takes 2 + 4 + 8 = 14 bytes.
        for (uint32_t i = 0; i < n && pos + ENTRY_HEAD <= events->length; ++i) {
            uint16_t number = static_cast<uint16_t>(MEM_GetHW(p + pos));
            uint32_t len = static_cast<uint16_t>(MEM_GetHW(p + pos + 2));
            pos += ENTRY_HEAD;
            if (pos + len > events->length) break;
            rc = countOne(pool, number, events->data + pos, len);
            pos += len;
            // Entries applied before the error stay counted; the later ones are given up.
            if (rc < 0) break;
        }
    }
    MEM_DataFree(events);
    return rc < 0 ? rc : 0;
}

int STA_Free(DataBuffer *events) {
    if (events != nullptr) MEM_DataFree(events);
    return 0;
}

int32_t STA_Apply(int32_t value, const char *increment) {
    const char *inc = empty(increment) ? "+=1" : increment;
    char op = inc[0];
    const char *num = inc + 1;
    if (op == '=') {
        num = inc + 1;
    } else if ((op == '+' || op == '-' || op == '*' || op == '/') && inc[1] == '=') {
        num = inc + 2;
    } else {
        return value;
    }
    // Text without digits gives 0: "+=" then changes nothing, while "*=" and "=" set the count to
    // 0.
    int32_t n = static_cast<int32_t>(std::strtol(num, nullptr, 10));
    // Wrap-around in unsigned arithmetic: 32-bit signed results without undefined behaviour.
    uint32_t v = static_cast<uint32_t>(value), m = static_cast<uint32_t>(n);
    switch (op) {
    case '+':
        return static_cast<int32_t>(v + m);
    case '-':
        return static_cast<int32_t>(v - m);
    case '*':
        return static_cast<int32_t>(v * m);
    case '/':
        // INT32_MIN / -1 does not fit 32 bits and is undefined in C++, so it is kept out along
        // with division by zero. Other quotients round toward zero: -7 with "/=2" gives -3.
        if (n == 0 || (value == INT32_MIN && n == -1)) return value;
        return value / n;
    default:
        // Only "=" gets here, as unknown operators have already returned.
        return n;
    }
}

void STA_PutCount(uint8_t *out, int32_t value) {
    // -3 is stored as 1, 0, 0, 0, 3. Negating in unsigned arithmetic also gives INT32_MIN its
    // magnitude, 2147483648.
    out[0] = value < 0 ? 1 : 255;
    uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    MEM_PutFW(out + 1, static_cast<int32_t>(magnitude));
}

int32_t STA_GetCount(const uint8_t *in) {
    uint32_t magnitude = static_cast<uint32_t>(MEM_GetFW(in + 1));
    // Any sign byte other than 1 reads as zero or positive.
    return static_cast<int32_t>(in[0] == 1 ? 0u - magnitude : magnitude);
}
