// The search history of a web session: every search that finds records adds its result (set
// number, hits, pool, time, query) at the head of a small binary file in [Directories] Temp
// named by the session's FILE_HIST; the history page lists it (entries numbered from 1,
// newest first), shows the union of marked entries, deletes them, or combines two with AND,
// OR, NOT and NOT2 (NOT with the operands exchanged) into a new entry.
//
// File: the number of entries (32-bit big-endian), then per entry 271 bytes: set number and
// hit count (32-bit big-endian each), pool name (5, zero-filled), time "HH:MI:SS" (8), the
// first 250 bytes of the query (zero-filled).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct IdList;

constexpr int HIST_ENTRY_BYTES = 271;
constexpr int HIST_ERR_NOMARK = -142;  // view or delete without marked entries
constexpr int HIST_ERR_POOLS = -143;   // entries of different pools
constexpr int HIST_ERR_PAIR = -144;    // a combination page for other than two entries
constexpr int HIST_ERR_FILE = -154;    // no history, or its file unreadable or unwritable
constexpr int HIST_MSG_NOHITS = 160;   // the combination found nothing

struct HistoryEntry {
    char pool[6];
    char query[501];
    char time[9];
    int32_t set;
    int32_t hits;
};

/// 1 when id is one of the list's ids, else 0.
int SER_IdListHas(const IdList *list, int32_t id);

/// The entries of a history file's bytes, newest first; -1 when the count promises more
/// entries than the bytes hold (the whole entries read stay in entries).
int HIST_ReadAll(const unsigned char *bytes, size_t size, std::vector<HistoryEntry> &entries);
/// The bytes of a history file.
std::string HIST_WriteAll(const std::vector<HistoryEntry> &entries);

/// Adds the list set of G_PAC as the newest entry. 0, -154 or -102.
int HIST_AddSet();
/// The entry of the list set's number back into the list set, stored as FILE_BLST.
int HIST_PutSet();
/// The query of entry number into slot (nothing for a number not in the history).
int HIST_AddQuery(long number, int slot);

int HIST_Display();
int HIST_Exec();
int HIST_Cross();
