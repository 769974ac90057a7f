// User parameters per pool: each user's home sublibrary and pool-specific module and batch
// flags, kept as plain keyed entries in the pool's user parameter file (USERPERM= of the
// pool in the data dictionary).
//
// Entry of the user parameter file:
//
//   part          offset  width  content
//   key           0       10     user name, left-justified, blank-padded, cut at 10, case kept
//   sublibrary    0       5      home sublibrary in this pool, blank-padded; blank when none
//   module flags  5       20     "1"/"0" per module permission number; character 0 unused
//   batch flags   25      30     "1"/"0" per batch permission number; character 0 unused
//
// The data part is 55 characters. Flag strings handed in and out are terminated texts.
//
// Results of the entry operations: 0 done, 1 empty user name, no current pool or no entry,
// 2 no user parameter file, negative storage errors.
#pragma once

constexpr int USP_KEY_LEN = 10;
constexpr int USP_SUBLIB_LEN = 5;
constexpr int USP_MODULE_LEN = 20;
constexpr int USP_BATCH_LEN = 30;
constexpr int USP_DATA_LEN = USP_SUBLIB_LEN + USP_MODULE_LEN + USP_BATCH_LEN; // 55

// Flag positions that other modules test.
constexpr int USP_MOD_CATALOGUE = 2;
constexpr int USP_MOD_CIRCULATION = 4;
constexpr int USP_MOD_ACQUISITION = 6;
constexpr int USP_MOD_ADMIN = 9;
constexpr int USP_BAT_FOREIGN_SUBLIB = 18;
constexpr int USP_BAT_CHARGE_BUDGET = 24;

/// Reads the user's entry in the current pool. Outputs (each may be null) are emptied first:
/// sublibrary (6 bytes of room, trailing blanks removed), module flags (21), batch flags (31).
int USP_Get(const char *user, char *sublibrary, char *moduleFlags, char *batchFlags);
/// Writes the user's entry: updates an existing one, else inserts it. The data starts as 5
/// blanks and 50 "0"; the given parts (each may be null) are copied over their places, cut at
/// their widths. 1 or 2 as USP_Get, else the storage result.
int USP_Put(const char *user, const char *sublibrary, const char *moduleFlags,
            const char *batchFlags);
/// Deletes the user's entry; 0 also when there is none. 1 or 2 as USP_Get.
int USP_Del(const char *user);
/// 1 when the asked flags are set (module position and/or batch position; -1 = not asked),
/// 0 when one is not or nothing is asked, -1 when the user has no entry.
int USP_Check(const char *user, int modulePos, int batchPos);
/// Sets the flag at the position to "1" (on) or "0". A null string, a negative position or
/// one at or beyond the string's end is left alone.
void USP_Set(char *flags, int position, int on);
/// Writes count characters "1" (on) or "0" and a terminator; a null string is left alone.
void USP_Init(char *flags, int count, int on);
/// Derives the 30 default batch flags (out, 31 bytes of room) from the module flags.
void USP_Default(const char *moduleFlags, char *batchFlags);
