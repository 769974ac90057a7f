// Id lists: arrays of signed 32-bit record ids and their set operations.
//
// Record ids are positive; a caller marks an id by negating it in place. LST_Bool needs both
// inputs in descending order without duplicates (what LST_Sort gives) and keeps that order.
#pragma once

#include <cstdint>
#include <vector>

// List of record ids.
struct IdList {
    int32_t capacity; // id slots allocated
    uint32_t count;   // ids in use
    int32_t *ids;     // the slots, or null
};

/// Count 0 with room for n ids (500 when n is 0); 0, or -1 with capacity 0.
int LST_Alloc(IdList *list, int32_t n);
/// Frees the slots; capacity, count and pointer become 0; returns list.
IdList *LST_Free(IdList *list);
/// Adds n slots (100 when n is 0); 0, or -1 keeping slots and ids.
int LST_Expand(IdList *list, int32_t n);
/// Count 0 keeping the slots; returns list.
IdList *LST_Clear(IdList *list);
/// Appends id, adding 100 slots first when full; 0, or -1 (list unchanged).
int LST_Put(IdList *list, int32_t id);
/// Stores the id at 0-based index into *id and returns 0; -1 when index is not below count.
int LST_Get(const IdList *list, uint32_t index, int32_t *id);
/// Sorts descending and removes duplicates; returns list.
IdList *LST_Sort(IdList *list);
/// Sorts ascending, duplicates stay; returns list.
IdList *LST_Ascending(IdList *list);
/// Reverses the order of the ids in place; returns list.
IdList *LST_Reverse(IdList *list);
/// Exchanges capacity, count and slots of a and b; returns a.
IdList *LST_Swap(IdList *a, IdList *b);
/// Keeps only the marked (negative) ids, in order, made positive; returns list.
IdList *LST_Compress(IdList *list);
/// Keeps only the positive ids, in order; returns list.
IdList *LST_Remove(IdList *list);
/// result = a op b ('A'/'U' and, 'N' a without b, other or); 0, or -1 when an append fails.
int LST_Bool(IdList *result, const IdList *a, const IdList *b, char op);

/// Membership of the ids of a descending list as one bit an id over the range they span, for
/// AND and AND NOT of long lists of about equal length: built in one pass, each test a load
/// and a shift without a branch, so a scan of the other list costs the same whatever matches.
class IdBits {
public:
    /// Builds the bits of the n ids; false (nothing usable) when an id is not positive or the
    /// range is wide enough that the bits would take far more room than the ids.
    bool Build(const int32_t *ids, uint32_t n);
    /// The bits as plain values, for a loop that keeps them in registers.
    struct View {
        const uint64_t *words;
        uint32_t low, span;
        /// Whether id is one of the ids built (any id, inside the range or not).
        bool Has(int32_t id) const {
            const uint32_t d = static_cast<uint32_t>(id) - low;
            const bool in = d < span;
            const uint32_t at = in ? d : 0; // a test outside the range reads word 0, keeps nothing
            return in & static_cast<bool>((words[at >> 6] >> (at & 63)) & 1);
        }
    };
    View view() const { return {words_.data(), low_, span_}; }
    bool Has(int32_t id) const { return view().Has(id); }

private:
    std::vector<uint64_t> words_;
    uint32_t low_ = 0, span_ = 0;
};

/// The one owner of an id list's slots: frees them when it goes out of scope. It starts
/// without slots, or with LST_Alloc's 500 when made `OwnedList{OwnedList::Allocated}`.
struct OwnedList {
    enum Start { Empty, Allocated };
    IdList list{};
    explicit OwnedList(Start start = Empty) {
        if (start == Allocated) LST_Alloc(&list, 0);
    }
    OwnedList(const OwnedList &) = delete;
    OwnedList &operator=(const OwnedList &) = delete;
    ~OwnedList() { LST_Free(&list); }
};
