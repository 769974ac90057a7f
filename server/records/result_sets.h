// Result sets and set files. A search's ResultSet (server/records/set_file.h) is stored under
// a set number; later requests name the number again. Numbers run cyclically from 1 to
// MaxSets; numbers 1..H (H = (MaxSets + 1) / 2) live in set file 1, H+1..MaxSets in file 2.
//
// Set files: the configured [Files] SetFile path with "1" or "2" and then "." and the process
// id appended, so that every process that shares a configuration keeps sets of its own.
// Each file starts with a directory of H + 1 full words (big-endian), then set records
// (layout in set_file.h) appended one after the other:
//   word 0     file 1: the last set number issued (0 none); file 2: unused (0)
//   word k     byte offset of the latest record of set k (file 1) or set H + k (file 2);
//              0 = not stored; an offset inside the directory is invalid
// A set stored again is appended anew and its word repointed; the older record stays unused
// until the numbering re-enters that half, which recreates the file empty. A stored set
// belongs to its owner (SET_SetOwnerHook).
#pragma once

#include <cstddef>
#include <cstdint>

#include "server/records/set_file.h"

constexpr int SET_E_MEMORY = -551; // no memory for an id list or a directory
constexpr int SET_E_OPEN = -552;   // set file not open or cannot be opened
constexpr int SET_E_READ = -553;   // stored set unreadable
constexpr int SET_E_WRITE = -554;  // set file write failure
constexpr int SET_E_NUMBER = -555; // set number not usable, or a set without list

/// Opens (creates with a zeroed directory) both set files of this process; -552, -551, -554.
int SET_Open();
/// Closes both set files and deletes them. Always 0.
int SET_Close();
/// Number 0, no sort order, the pool name (empty for null) and file, query zeroed, a new
/// id list with room for capacity ids (500 for 0) that the set owns; -551 no memory.
int SET_Init(ResultSet *set, const char *pool, int file, int32_t capacity);
/// As SET_Init with the pool and file of the request being served and an empty list without
/// storage.
int SET_Prepare(ResultSet *set);
/// Frees the id list when the set owns it. Always 0.
int SET_Free(ResultSet *set);
/// The number of ids; 0 for a null set or one without list. Always 0.
int SET_Count(const ResultSet *set, uint32_t *count);
/// Loads the stored set of set->number (the set then owns its list; a list it owned before is
/// freed). -555 files not open, number 0 or above MaxSets, not stored; -553 unreadable.
int SET_Get(ResultSet *set);

/// Checks a result set's invariants (rec_check.cpp): pool name and query terminated, the
/// list-owned mark 0 or 1, count ids within the list's slots (a list without slots has none),
/// every id positive (the marks of a running operation are gone). 0 sound, else SET_E_NUMBER
/// with the first fault in why (size bytes). O(ids).
int SET_Check(const ResultSet *set, char *why, size_t size);
/// SET_Check where a set is stored or loaded: with KV_CHECKS a fault aborts naming the set,
/// otherwise it is logged.
void SET_Checked(const ResultSet *set, const char *where);

/// The one owner of a result set: frees the list the set owns when it goes out of scope. It
/// starts zeroed (no list), or as SET_Prepare leaves a set when made
/// `OwnedSet{OwnedSet::Prepared}` (rc holds SET_Prepare's result).
struct OwnedSet {
    enum Start { Empty, Prepared };
    ResultSet set{};
    int rc = 0;
    explicit OwnedSet(Start start = Empty) {
        if (start == Prepared) rc = SET_Prepare(&set);
    }
    OwnedSet(const OwnedSet &) = delete;
    OwnedSet &operator=(const OwnedSet &) = delete;
    ~OwnedSet() { SET_Free(&set); }
    /// Replaces the set by the stored set `number` (SET_Get's result).
    int load(int32_t number) {
        SET_Free(&set);
        set = ResultSet{};
        set.number = number;
        return SET_Get(&set);
    }
    uint32_t count() const { return set.ids.count; }
    bool holds(int32_t id) const {
        for (uint32_t i = 0; i < set.ids.count; ++i)
            if (set.ids.ids[i] == id) return true;
        return false;
    }
    /// Appends the ids of `ids` (after a failed start: its rc); SET_E_MEMORY when one fails.
    int fill(const IdList &ids) {
        if (rc != 0) return rc;
        for (uint32_t i = 0; i < ids.count; ++i)
            if (LST_Put(&set.ids, ids.ids[i]) != 0) return SET_E_MEMORY;
        return 0;
    }
};
/// Clears sort order and query and empties the id list (keeping its storage). Always 0.
int SET_Clear(ResultSet *set);
/// Stores the set, giving it the next number when it has none. -555 no list, number above
/// MaxSets or new number's slot not free; -552 files not open; -554 write failure.
int SET_Put(ResultSet *set);
/// Marks the set as not stored; a number of 0 or above MaxSets is ignored. -552, -554.
int SET_Delete(const int32_t *number);
/// Names the owner of the sets stored from now on: a set belongs to the owner that stored it,
/// and SET_Get, SET_Put and SET_Delete of another owner find it not stored (-555; a delete
/// leaves it). Server names the connection or the web session of the request being served;
/// without a hook every set has the same (empty) owner.
void SET_SetOwnerHook(const char *(*owner)());
