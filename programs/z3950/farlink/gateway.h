// The gateway's own handlers of the catalogue-search codes: each keeps the request and reply
// layout of Server's handler of its code and answers from the Z39.50 target named by the
// header's library code. They live in namespace farlink beside Server's handlers of the same
// names.
#pragma once

#include <cstdint>
#include <string>

namespace farlink {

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
/// Ten empty facet texts.
int IFC_C9014(int32_t &length, char *record);
/// The header alone.
int IFC_C9099(int32_t &length, char *record);

/// The target's sort specification of up to three sort codes (0 or blank: none): each sort
/// format "%03d" gives its sort text (COMMAND), followed by "d" for the sequence "D" and "a"
/// otherwise, the texts joined by blanks; 0, or -543 when a format is missing.
int ZUTI_SortText(const char codes[3][6], char sequence, std::string &spec);

} // namespace farlink
