// Sum lists: the in-memory tables that statistics and report jobs count into. One entry per
// distinct key (at most 31 characters), ten columns each; KeySumList keeps counts,
// KeyAmountList a count and an amount per column. Keys are found by a linear search, the
// storage grows by ten entries at a time, and sorting orders the entries by the first 30
// bytes of their keys (unsigned, shell sort). The sum operations add every column of the
// entries in use into a total entry of the list's entry layout.
#pragma once

#include <cstdint>

constexpr int SLIST_COLUMNS = 10;
constexpr int SLIST_KEY_SIZE = 32; // 31 characters and the terminating zero
constexpr int SLIST_SORT_KEY = 30; // bytes of the key that the sort compares
constexpr int SLIST_GROWTH = 10;   // entries allocated at the start and added at a time
constexpr int SLIST_E_COLUMN = -2; // a column above 9
constexpr int SLIST_E_MEMORY = -1; // the list cannot grow

/// Entry of a KeySumList: 72 bytes.
struct KeySumEntry {
    char key[SLIST_KEY_SIZE];
    int32_t counters[SLIST_COLUMNS];
};
static_assert(sizeof(KeySumEntry) == 72);

/// Entry of a KeyAmountList: 152 bytes.
struct KeyAmountEntry {
    char key[SLIST_KEY_SIZE];
    int32_t counters[SLIST_COLUMNS];
    double amounts[SLIST_COLUMNS];
};
static_assert(sizeof(KeyAmountEntry) == 152);

struct KeySumList {
    int count;    // entries in use
    int capacity; // entries allocated
    KeySumEntry *entries;
};

struct KeyAmountList {
    int count;
    int capacity;
    KeyAmountEntry *entries;
};

/// Allocates the first ten entries: 0, or -1 (the list is then empty with capacity 0).
int SLIST_Init(KeySumList *list);
/// Adds value to the column of key's entry (a new entry for a new key; the key is cut to 31
/// characters): 0, -2 for a column above 9, -1 when the list cannot grow.
int SLIST_AddValue(KeySumList *list, const char *key, int column, int32_t value);
/// Sorts the entries in use by the first 30 bytes of their keys: 0 or the sort's error.
int SLIST_Sort(KeySumList *list);
/// Clears total and adds every column of the entries in use into it; returns list.
KeySumList *SLIST_Sum(KeySumList *list, KeySumEntry *total);
/// Releases the entries; the list is empty with capacity 0 and may be initialised again.
KeySumList *SLIST_Free(KeySumList *list);

/// The one owner of a KeySumList's storage: frees it when it goes out of scope.
struct OwnedSums {
    KeySumList list{};
    OwnedSums() = default;
    OwnedSums(const OwnedSums &) = delete;
    OwnedSums &operator=(const OwnedSums &) = delete;
    ~OwnedSums() { SLIST_Free(&list); }
};

int SDLIST_Init(KeyAmountList *list);
/// As SLIST_AddValue, adding count and amount to the column.
int SDLIST_AddValue(KeyAmountList *list, const char *key, int column, int32_t count,
                    double amount);
int SDLIST_Sort(KeyAmountList *list);
KeyAmountList *SDLIST_Sum(KeyAmountList *list, KeyAmountEntry *total);
KeyAmountList *SDLIST_Free(KeyAmountList *list);

/// The one owner of a KeyAmountList's storage: frees it when it goes out of scope.
struct OwnedAmounts {
    KeyAmountList list{};
    OwnedAmounts() = default;
    OwnedAmounts(const OwnedAmounts &) = delete;
    OwnedAmounts &operator=(const OwnedAmounts &) = delete;
    ~OwnedAmounts() { SDLIST_Free(&list); }
};
