// The checkers of the record model (the stored record layout, rec.h) and of result sets
// (result_sets.h), run where a record is read from or written to storage and where a set is
// stored or loaded.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "server/foundation/mem.h"
#include "server/foundation/uti.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"

namespace {

// Names the fault in why (when given) and returns the record layer's argument error.
template <typename... Args>
int fault(char *why, size_t size, const char *format, Args... args) {
    // A caller that wants only the result may pass no buffer. A message longer than size is cut
    // and still terminated.
    if (why != nullptr && size > 0) std::snprintf(why, size, format, args...);
    return REC_E_ARGUMENT;
}

constexpr uint32_t kFieldHead = 8;
constexpr uint32_t kSubfieldHead = 6;

} // namespace

int REC_Check(const Record *rec, char *why, size_t size) {
    if (rec == nullptr) return fault(why, size, "no record");
    if (rec->buffer == nullptr) return fault(why, size, "no buffer");
    // A capacity of 0 is taken as not known and skips the upper bound; the lower bound holds in
    // any case, because byte 10 of the head is read next.
    if (rec->length < REC_HEAD_SIZE || (rec->capacity != 0 && rec->length > rec->capacity))
        return fault(why, size, "length %u with capacity %u", rec->length, rec->capacity);
    const uint8_t *b = rec->buffer;
    const bool ordered = b[10] != REC_UNORDERED;
    const uint8_t *previousTag = nullptr;
    uint32_t pos = REC_HEAD_SIZE;
    while (pos < rec->length) {
        // pos is below length here, so the unsigned difference cannot wrap.
        if (rec->length - pos < kFieldHead)
            return fault(why, size, "field at %u: %u bytes left for its 8-byte head", pos,
                         rec->length - pos);
        // The sign matters: stored bytes 0x80 0x00 become -32768 and are refused below instead of
        // passing as a large length.
        const int len = static_cast<int16_t>(MEM_GetHW(b + pos + 3));
        const int indicators = b[pos + 7] & 3;
        if (len < 0 || indicators > 2 || len < indicators ||
            len > static_cast<int>(rec->length - pos - kFieldHead))
            return fault(why, size, "field %.3s at %u: length %d with %d indicators", b + pos, pos,
                         len, indicators);
        // Only a descending tag is a fault; equal tags are repeated fields and may follow each
        // other.
        if (previousTag != nullptr && std::memcmp(previousTag, b + pos, 3) > 0)
            return fault(why, size, "field %.3s at %u after field %.3s", b + pos, pos, previousTag);
        previousTag = b + pos;
        const uint32_t data = pos + kFieldHead + static_cast<uint32_t>(indicators);
        // The element length includes the indicators. A field at 12 with element length 6 and one
        // indicator has its data from 21 up to 26, where the next field begins.
        const uint32_t end = pos + kFieldHead + static_cast<uint32_t>(len);
        if (data < end && b[data] == REC_SUBFIELD_MARK) {
            // Starts below every byte value, so the first code passes whatever it is.
            int previousCode = -1;
            for (uint32_t s = data; s < end;) {
                if (end - s < kSubfieldHead || b[s] != REC_SUBFIELD_MARK)
                    return fault(why, size, "field %.3s: subfield at %u cut or unmarked", b + pos, s);
                const int n = static_cast<int16_t>(MEM_GetHW(b + s + 2));
                // Compared with what is left behind the 6-byte head, so s can reach end but never
                // pass it.
                if (n < 0 || static_cast<uint32_t>(n) > end - s - kSubfieldHead)
                    return fault(why, size, "field %.3s: subfield %c of length %d", b + pos, b[s + 1],
                                 n);
                if (ordered && b[s + 1] < previousCode)
                    return fault(why, size, "field %.3s: subfield %c after %c", b + pos, b[s + 1],
                                 previousCode);
                previousCode = b[s + 1];
                s += kSubfieldHead + static_cast<uint32_t>(n);
            }
        }
        // Each end was checked against the record length, so the loop finishes exactly at the
        // length or with a fault.
        pos = end;
    }
    return 0;
}

namespace {

// A fault found at an operation: aborts with KV_CHECKS (the test build), else logged.
void enforce(const char *line) {
#ifdef KV_CHECKS
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
    std::abort();
#else
    // Logging does not stop the operation: the caller of REC_Checked or SET_Checked goes on with
    // the record or set as it is.
    UTI_Error(line, nullptr);
#endif
}

} // namespace

void REC_Checked(const Record *rec, const char *where) {
    char why[160] = "";
    // why holds the first fault only, since REC_Check returns at once; a sound record costs no
    // formatting.
    if (REC_Check(rec, why, sizeof why) == 0) return;
    char line[240];
    std::snprintf(line, sizeof line, "REC: CHECK FAILED, record %u, %s: %s",
                  rec != nullptr ? rec->id : 0u, where, why);
    enforce(line);
}

int SET_Check(const ResultSet *set, char *why, size_t size) {
    // Reuses the formatting of fault but replaces the record layer's result by the one for result
    // sets.
    auto bad = [&](const char *format, auto... args) {
        fault(why, size, format, args...);
        return SET_E_NUMBER;
    };
    if (set == nullptr) return bad("no set");
    // The terminator is searched inside the array only, so a name filling it completely is
    // reported and not read past its end.
    if (std::memchr(set->pool, 0, sizeof set->pool) == nullptr) return bad("pool name not terminated");
    if (set->query[SET_QUERY_LEN] != 0) return bad("query not terminated");
    if (set->listOwned > 1) return bad("list-owned mark %d", set->listOwned);
    const IdList &l = set->ids;
    // A list without an array is sound only when its count is 0, and the count may not exceed the
    // capacity. A negative capacity is refused on its own.
    if (l.capacity < 0 || (l.ids == nullptr && l.count != 0) ||
        l.count > static_cast<uint32_t>(l.capacity > 0 ? l.capacity : 0))
        return bad("%u ids in %d slots", l.count, l.capacity);
    // Ids must be positive; their order and duplicates are not tested.
    for (uint32_t i = 0; i < l.count; ++i)
        if (l.ids[i] <= 0) return bad("id %d at %u", l.ids[i], i);
    return 0;
}

void SET_Checked(const ResultSet *set, const char *where) {
    char why[160] = "";
    if (SET_Check(set, why, sizeof why) == 0) return;
    char line[240];
    std::snprintf(line, sizeof line, "SET: CHECK FAILED, result set %d, %s: %s",
                  set != nullptr ? set->number : 0, where, why);
    enforce(line);
}
