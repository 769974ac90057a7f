// Sorting of id lists by sort formats, and the generic table sort.
#include "server/records/sorting.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/foundation/mem.h"
#include "server/foundation/trl.h"
#include "server/records/editing.h"
#include "server/records/format_lookup.h"
#include "server/records/rec.h"
#include "server/records/retrieval.h"
#include "server/records/index_terms.h"

namespace {

using Entry = std::array<uint8_t, SRT_ENTRY_LEN>;

// Makes a pool and file current for one operation and restores the former ones.
class CurrentSwitch {
public:
    // Saves the pool and file current at this moment, so the object has to exist before anything
    // changes them.
    CurrentSwitch() : pool_(COMM.current_pool), file_(COMM.current_file) {}
    ~CurrentSwitch() {
        COMM.current_pool = pool_;
        COMM.current_file = file_;
    }
    CurrentSwitch(const CurrentSwitch &) = delete;
    CurrentSwitch &operator=(const CurrentSwitch &) = delete;

    // COMM is changed only after the lookup has succeeded, so a nonzero result leaves the former
    // pool and file current.
    int to(const ResultSet *set) {
        ApplDictPool *p = nullptr;
        ApplDictFile *f = nullptr;
        int rc = GEN_Int2Ext(set->pool, static_cast<uint16_t>(set->file), &p, &f);
        if (rc != 0) return rc;
        COMM.current_pool = p;
        COMM.current_file = f;
        return 0;
    }

private:
    ApplDictPool *pool_;
    ApplDictFile *file_;
};

// Sort formats are looked up by a name of at least three digits: 7 becomes "007". The largest
// 16-bit number, 65535, also fits in the eight bytes.
ApplDictFormat *sortForm(uint16_t number) {
    char name[8];
    std::snprintf(name, sizeof name, "%03u", static_cast<unsigned>(number));
    return FRM_GetSortForm(name);
}

// The text as the pool's transliteration table gives it, or unchanged without one.
void transliterate(const ApplDictPool *pool, const DataBuffer &text, std::vector<char> *out) {
    const DataDictTransl *t = pool && pool->dd_pool ? pool->dd_pool->to_internal : nullptr;
    const char *src = reinterpret_cast<const char *>(text.data);
    int n = static_cast<int>(text.length);
    if (t && t->state == 1) {
        out->assign(text.length * 4 + 8, '\0');
        int room = static_cast<int>(out->size());
        int w = t->kind == DD_TRANSL_UTF8 ? TRU_Text(src, out->data(), n, room, t->name)
                                          : TRL_Text(src, out->data(), n, room, t->name, TRL_PLAIN);
        // A result of zero or less falls through to the plain copy below, so the key then uses the
        // text unchanged.
        if (w > 0) {
            out->resize(static_cast<size_t>(w));
            return;
        }
    }
    out->assign(src, src + n);
}

// Builds the key of one record into entry; 0 or an error.
int buildKey(ApplDictPool *pool, Record *rec, const uint16_t *keys, DataBuffer *text,
             DataBuffer *terms, Entry *entry) {
    // Counts the key bytes filled so far. The parts of the sort keys follow one another directly,
    // without separator or padding, and the bytes behind the last part stay zero because the
    // caller passes a zeroed entry.
    uint32_t used = 0;
    std::vector<char> tl;
    const DataDictTerm *rule = COMM.data_dict.sort_term;
    const char *poolName = pool && pool->dd_pool ? pool->dd_pool->name : "";
    for (int k = 0; k < SRT_MAX_KEYS && keys[k] != 0; ++k) {
        ApplDictFormat *form = sortForm(keys[k]);
        if (form == nullptr) return SRT_E_FORMAT;
        MEM_DataClear(text);
        int rc = EDT_Record(text, form->tags, rec);
        if (rc < 0) return rc;
        // A record without text for this format adds nothing, and the next key's text moves up
        // into its place.
        if (text->length == 0) continue;
        transliterate(pool, *text, &tl);
        const char *part = tl.data();
        uint32_t length = static_cast<uint32_t>(tl.size());
        if (rule != nullptr) {
            int n = TRM_Select(poolName, length, part, "", rule, terms, 'S', 1);
            if (n < 0) return n;
            // With a sort rule in force the raw text no longer counts: unless a usable term was
            // produced, the part stays empty.
            length = 0;
            if (n > 0 && terms->length >= 3) {
                // The first term entry begins with a half word giving its total length, and its
                // text starts at byte 3. A length of 8 therefore means 5 bytes of text; a length
                // below 3 or beyond the buffer's contents is ignored.
                uint32_t entryLen = static_cast<uint16_t>(MEM_GetHW(terms->data));
                if (entryLen >= 3 && entryLen <= terms->length) length = entryLen - 3;
                part = reinterpret_cast<const char *>(terms->data + 3);
            }
        }
        // used never exceeds SRT_KEY_LEN, so the subtraction cannot wrap. With 10 bytes left, a
        // part of 25 bytes is cut to 10; once the key is full, later keys add nothing.
        uint32_t take = std::min(length, SRT_KEY_LEN - used);
        if (take) std::memcpy(entry->data() + used, part, take);
        used += take;
    }
    return 0;
}

// Equal keys count as in order for both directions, which ends the inner loop of SRT_Table without
// a needless exchange. Direction 1 is ascending, 0 descending.
bool inOrder(const uint8_t *a, const uint8_t *b, uint32_t off, uint32_t len, int direction) {
    int c = MEM_Compare(a + off, len, b + off);
    return direction == 1 ? c <= 0 : c >= 0;
}

} // namespace

int SRT_Table(void *table, uint32_t count, uint32_t entrySize, uint32_t keyOffset,
              uint32_t keyLength, int direction, int method) {
    if (table == nullptr || direction < 0 || direction > 1 || method < 0 || method > 2)
        return SRT_E_ARGUMENT;
    if (count == 0 || entrySize == 0) return 0;
    // Subtracting after the offset check avoids an overflowing keyOffset + keyLength. For entries
    // of 10 bytes and offset 4, lengths up to 6 pass.
    if (keyOffset > entrySize || keyLength > entrySize - keyOffset) return SRT_E_ARGUMENT;
    std::vector<uint8_t> swap;
    try {
        swap.resize(entrySize);
    } catch (const std::bad_alloc &) {
        return SRT_E_MEMORY;
    }
    auto *t = static_cast<uint8_t *>(table);
    auto at = [&](uint32_t i) { return t + static_cast<size_t>(i) * entrySize; };
    auto exchange = [&](uint32_t i, uint32_t j) {
        std::memcpy(swap.data(), at(i), entrySize);
        std::memcpy(at(i), at(j), entrySize);
        std::memcpy(at(j), swap.data(), entrySize);
    };
    if (method == 1) {
        for (bool swapped = true; swapped;) {
            swapped = false;
            for (uint32_t i = 0; i + 1 < count; ++i) {
                // Strictly out of order only, so that equal keys stay where they are.
                int c = MEM_Compare(at(i) + keyOffset, keyLength, at(i + 1) + keyOffset);
                if (direction == 1 ? c > 0 : c < 0) {
                    exchange(i, i + 1);
                    swapped = true;
                }
            }
        }
        return 0;
    }
    // Methods 0 and 2 both take this shell sort. The gap halves down to 1, so 10 entries are
    // sorted with gaps 5, 2 and 1. Entries far apart are exchanged, so equal keys may change their
    // relative order.
    for (uint32_t gap = count / 2; gap > 0; gap /= 2) {
        for (uint32_t i = gap; i < count; ++i) {
            // b is signed and 64 bits wide so that it can drop below zero and end the loop; an
            // unsigned index would wrap.
            for (int64_t b = static_cast<int64_t>(i) - gap; b >= 0; b -= gap) {
                uint32_t lo = static_cast<uint32_t>(b);
                if (inOrder(at(lo), at(lo + gap), keyOffset, keyLength, direction)) break;
                exchange(lo, lo + gap);
            }
        }
    }
    return 0;
}

int SRT_SortIds(ApplDictPool *pool, ApplDictFile *file, IdList *list, const uint16_t *keys,
                char direction) {
    if (pool == nullptr || file == nullptr || list == nullptr || list->count == 0 ||
        list->ids == nullptr)
        return 0;
    if (pool->dd_pool == nullptr || file->dd_file == nullptr) return 0;
    static const uint16_t none[1] = {0};
    // Without keys each entry keeps a zeroed key, and the stable sort then leaves the ids in their
    // order, though the records are still read.
    if (keys == nullptr) keys = none;

    std::vector<Entry> table;
    DataBuffer text{}, terms{};
    try {
        table.assign(list->count, Entry{});
    } catch (const std::bad_alloc &) {
        return SRT_E_MEMORY;
    }
    MEM_DataInit(&text, SRT_KEY_LEN);
    uint32_t trmLen = COMM.max_trm_len ? COMM.max_trm_len : CTX_MAX_TRM_LEN;
    MEM_DataInit(&terms, trmLen);
    if (text.size == 0 || terms.size == 0) {
        MEM_DataFree(&text);
        MEM_DataFree(&terms);
        return SRT_E_MEMORY;
    }
    // Once this has succeeded, errors go into rc and end the loop instead of returning, so that
    // RET_End and the freeing of both buffers are reached.
    if (RET_Begin(pool, true) != 0) {
        MEM_DataFree(&text);
        MEM_DataFree(&terms);
        return SRT_E_MEMORY;
    }
    int rc = 0;
    for (uint32_t i = 0; i < list->count && rc == 0; ++i) {
        if (RET_TimeUp()) {
            rc = SRT_E_TIMEOUT;
            break;
        }
        int32_t id = list->ids[i];
        Record rec{};
        int r = REC_Read(pool->dd_pool, file->dd_file, static_cast<uint32_t>(id), &rec,
                         REC_MaxRecLen(), REC_EXTERNAL);
        if (r == 1) {
            rc = SRT_E_RECORD;
        } else if (r < 0) {
            rc = r;
        } else {
            rc = buildKey(pool, &rec, keys, &text, &terms, &table[i]);
            // The id travels behind the key, outside the SRT_KEY_LEN bytes compared, so it moves
            // with its entry without affecting the order.
            MEM_PutFW(table[i].data() + SRT_KEY_LEN, id);
        }
        REC_Free(&rec);
    }
    RET_End();
    MEM_DataFree(&text);
    MEM_DataFree(&terms);
    // The list is rewritten only after the sort, so an error return leaves its order as it was.
    if (rc != 0) return rc;

    // A stable sort: records with equal keys keep the order they had in the list.
    auto before = [direction](const Entry &a, const Entry &b) {
        int c = MEM_Compare(a.data(), SRT_KEY_LEN, b.data());
        // Only 'D' sorts descending; any other letter is ascending. The comparison is strict both
        // ways, as std::stable_sort requires.
        return direction == 'D' ? c > 0 : c < 0;
    };
    try {
        std::stable_sort(table.begin(), table.end(), before);
    } catch (const std::bad_alloc &) {
        return SRT_E_MEMORY;
    }
    for (uint32_t i = 0; i < list->count; ++i)
        list->ids[i] = MEM_GetFW(table[i].data() + SRT_KEY_LEN);
    return 0;
}

int SRT_Set(ResultSet *set, const uint16_t *keys, char direction) {
    if (set == nullptr) return 0;
    // A set whose pool or file is not in the data dictionary is left unsorted and reported as
    // success, before anything is switched.
    DataDictPool *dp = GEN_DDPool(COMM.data_dict.pools, set->pool);
    if (dp == nullptr || GEN_DDFile(dp->files, static_cast<uint16_t>(set->file)) == nullptr)
        return 0;
    CurrentSwitch current;
    int rc = current.to(set);
    if (rc != 0) return rc;
    set->sortDirection = direction;
    rc = SRT_SortIds(COMM.current_pool, COMM.current_file, &set->ids, keys, direction);
    if (rc == 0) {
        // Keys are recorded only after a successful sort. Copying stops with the first 0, which
        // ends the list, so slots behind it may keep older numbers.
        for (int k = 0; k < SET_SORTKEYS; ++k) {
            set->sortKeys[k] = keys ? keys[k] : 0;
            if (set->sortKeys[k] == 0) break;
        }
    }
    return rc;
}

int SRT_List(IdList *list, const uint16_t *keys, char direction) {
    if (COMM.current_pool == nullptr || COMM.current_file == nullptr) return 0;
    return SRT_SortIds(COMM.current_pool, COMM.current_file, list, keys, direction);
}

int SRT_Text(ResultSet *set, DataBuffer *out) {
    if (set == nullptr || out == nullptr) return SRT_E_INFO;
    CurrentSwitch current;
    int rc = current.to(set);
    if (rc != 0) return rc;
    // The sort description is built as a temporary record with fields SC1 to SC3 and DIR, which
    // the SORTINFO display format then turns into text in out.
    Record rec{};
    if (REC_Init(&rec, 100, REC_EXTERNAL) != 0) return SRT_E_MEMORY;
    bool any = false;
    auto put = [&](const char *tag, const char *value) {
        FieldDesc fld;
        FLD_Init(&fld);
        std::memcpy(fld.tag, tag, strnlen(tag, sizeof fld.tag - 1));
        fld.attr1 = 1;
        fld.length = static_cast<uint16_t>(std::strlen(value));
        fld.data = reinterpret_cast<uint8_t *>(const_cast<char *>(value));
        int r = REC_InsertField(&rec, &fld, nullptr);
        if (r == 0) any = true;
        return r;
    };
    for (int k = 0; k < 3 && rc == 0 && set->sortKeys[k] != 0; ++k) {
        ApplDictFormat *form = sortForm(set->sortKeys[k]);
        if (form == nullptr) {
            rc = SRT_E_FORMAT;
            break;
        }
        if (form->long_name && form->long_name[0]) {
            char tag[8];
            // The number comes from the key's position, so when the first format has no long name
            // the second still becomes SC2.
            std::snprintf(tag, sizeof tag, "SC%d", k + 1);
            rc = put(tag, GTX_Text("Forms", form->long_name));
        }
    }
    // DIR is left out when no key name was added. The cast keeps character codes above 127 from
    // counting as negative; zero and blank give no DIR field.
    if (rc == 0 && any && static_cast<unsigned char>(set->sortDirection) > ' ') {
        char dir[2] = {set->sortDirection, '\0'};
        rc = put("DIR", dir);
    }
    if (rc == 0) {
        ApplDictFormat *info = FRM_GetDisplayForm("SORTINFO");
        if (info == nullptr || EDT_Record(out, info->tags, &rec) < 0) rc = SRT_E_INFO;
    }
    REC_Free(&rec);
    if (rc == 0) {
        const char zero = '\0';
        if (MEM_DataMoveX(out, 1, 64, &zero) != 0) rc = SRT_E_MEMORY;
    }
    return rc;
}
