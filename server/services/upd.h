// Update rules and replication: a whole record sent as flat text (Z00 lines) becomes a record
// of the current file, is checked and then stored, deleted, checked only, re-sorted or run
// through a script, as the update rule named by the request's action says; records arriving
// from a partner server are stored, merged, deleted or fused with a duplicate.
//
// Flat text read here: lines of a 4-digit length n, then n characters: tag (3), indicators
// (2), one attribute character (not read), data (n - 6). Data beginning with "$$" is a row of
// subfields "$$" code text; other data is the field's text as a whole.
//
// Rules, in the order they are chosen (the first whose name begins with the action; an action
// beginning with "FIX" is FIX):
//   name        kind  check mode  store
//   CHECK       0     C           -
//   DELETE      1     D           delete
//   DELETE-CHK  2     D           delete
//   NEW         3     blank       insert
//   NEW-CHK     4     N           insert
//   SORT        5     -           -
//   UPDATE      6     blank       update
//   UPDATE-CHK  7     U           update
//   FIX         8     -           -
#pragma once

#include <cstdint>

struct ApplDictFile;
struct DataBuffer;
struct Record;

constexpr int UPD_E_NO_CONTEXT = -902; // no flat text, no current pool or no current file
constexpr int UPD_E_NO_RULE = -903;
constexpr int UPD_E_CHANGED = -904; // the stored record was changed since it was read
constexpr int UPD_E_NOT_STORED = -457;
constexpr int UPD_CHECK_FOUND = 20; // replication: check entries stopped the storing
constexpr int UPD_DUPLICATE_MSG = 2502;
constexpr int UPD_MAX_DUPLICATES = 10;

/// Check error outputs of UPD_Execute (reply fields, appended to).
struct UpdErrors {
    DataBuffer *numbers;
    DataBuffer *params;
    DataBuffer *lines;
};

/// The rule index for an action (0..8), or -903.
int UPD_Rule(const char *action);
/// Runs the rule named by action on the flat text of the current file; id and flat text are
/// handed back for the storing rules. 0 (also when check entries were found: they are in
/// errors and nothing is stored) or a negative message number.
int UPD_Execute(const char *action, int32_t *id, DataBuffer *flat, int *lines, int checkPos,
                UpdErrors *errors);
/// Reads flat text (length bytes) into rec (external form) with number id. 0 or the error of
/// adding a field.
int UPD_Z00ToInt(int32_t id, const char *text, int32_t length, Record *rec, ApplDictFile *file,
                 int keepBlanks);
/// A changed record, a deletion (field DEL $a) or a fusion (duplicate above 0) from a partner.
/// errors receives the check entries (a message buffer), parents the records its links name
/// that are not here (when asked for). 0 or a negative message number.
int UPD_Replic(int32_t id, DataBuffer *flat, const char *vid, int32_t duplicate, int *lines,
               DataBuffer *errors, int *parentCount, DataBuffer *parents, int *updated,
               int *deleted);
/// A new record from a partner: stored under the file's next number. 0 or a negative number.
int UPD_NewRepl(DataBuffer *flat, int *lines, DataBuffer *errors, int *parentCount,
                DataBuffer *parents, int *created);
