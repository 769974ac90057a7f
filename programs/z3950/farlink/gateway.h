// The gateway's own handlers of the catalogue-search codes: each keeps the request and reply
// layout of Server's handler of its code and answers from the Z39.50 target named by the
// header's library code. They live in namespace farlink beside Server's handlers of the same
// names.
#pragma once

#include <cstdint>
#include <string>

struct BatchParmList;
struct BatchReply;

namespace farlink {

/// The batch request C9010 through the gateway's own command table and executor.
int IFC_C9010(int32_t &length, char *record);
/// Runs one parsed command through the gateway's table: job entry, protocol and job lines
/// by the row, then the handler; 0 for a name without handler or not in the table.
int BAT_Exec(BatchParmList *command, BatchReply *reply);
/// EXECUTE: the lines of the command file COMMAND= (inside [Directories] Command) through the
/// table, POOL, SUBLIB and LANGUAGE carried; an error line for each failing line; 0, or -11
/// for a file that is not there or lies outside the folder.
int BAT_Cmnd(BatchParmList *command, BatchReply *reply);
/// EXPORT: the records that SELECT finds on the target "%c-%.3s" of the request's pool and
/// file, written raw into DATA (inside [Directories] Export) as TYPE MARC21 (default) or
/// MABI; 0, -11 for a wrong parameter, 999 with the target's text, -30 past MAXERROR (100)
/// missing records, -456 for a file not writable, or the set store's error.
int BAT_Export(BatchParmList *command, BatchReply *reply);

/// Find on the target (actions LOAD-SET and SPELLING as Server; FILTER is refused with 99).
int IFC_C1011(int32_t &length, char *record);
/// Sort of a found set on the target: the set keeps its number.
int IFC_C1021(int32_t &length, char *record);
/// List lines of the request's entries (-457 at a record the target does not deliver).
int IFC_C0154(int32_t &length, char *record);
/// List lines of a stored set (SET) or of the request's entries (DOCS); a record the target
/// does not deliver is listed empty.
int IFC_C1005(int32_t &length, char *record);
/// Index scan on the target (its section's Scan "Y", else -37); the terms go to the browse
/// list.
int IFC_C1020(int32_t &length, char *record);
/// Find from browse-list entries (-703 without hits).
int IFC_C1012(int32_t &length, char *record);
/// Find from one browse-list entry.
int IFC_C9009(int32_t &length, char *record);
/// The tree information of a remote record (display format TREEINFO).
int IFC_C0141(int32_t &length, char *record);
/// The tree information as XML (TREEINFO), at most 50,000 characters.
int IFC_C1502(int32_t &length, char *record);
/// A remote record's full display in a format, from a line on.
int IFC_C1001(int32_t &length, char *record);
/// The formatted record of a set entry (or of an entry number).
int IFC_C9001(int32_t &length, char *record);
/// A remote record in the flat form of the editor, with a field Z39 holding the library code.
int IFC_C0202(int32_t &length, char *record);
/// Record check (CHECK-CAT: nothing) and fixing (SORT, FIX...: the update engine's rules).
int IFC_C0203(int32_t &length, char *record);
/// The locate query of a remote record or of the request's flat record.
int IFC_C1016(int32_t &length, char *record);
/// Print or mail of a set's remote records (SETENTRY: the set's entries at the request's
/// positions); the reply is the header, print_id and the print file's name.
int IFC_C1013(int32_t &length, char *record);
/// The basket: records of several targets, each through its own session of this client,
/// listed with the format BASKET or printed ("FILE").
int IFC_C9004(int32_t &length, char *record);
/// Ten empty facet texts.
int IFC_C9014(int32_t &length, char *record);
/// The header alone.
int IFC_C9099(int32_t &length, char *record);

/// The target's sort criteria, from up to three sort codes (0 or blank: none): each sort
/// format "%03d" gives its sort text (COMMAND), followed by "d" for the sequence "D" and "a"
/// otherwise, the texts joined by blanks; 0, or -543 when a format is missing.
int ZUTI_SortText(const char codes[3][6], char sequence, std::string &spec);

} // namespace farlink
