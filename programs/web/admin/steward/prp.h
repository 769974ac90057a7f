// Select lists and links of the web administration pages, put into numbered content slots.
//
// Options are web message texts 216 (not selected) and 217 (selected), each with exactly two
// "%s": the value, then the label; both are HTML-escaped before they are put in. A list is
// the options one after the other, each followed by a newline; a slot is filled only when at
// least one option was built. Most lists come from the reply lines of the batch command
// GET_INFO; PRP_Listbox reads a web message text of entries value=label separated by "\".
#pragma once

#include <cstddef>

// Results besides 0 (negative web message numbers, recorded).
constexpr int PRP_ERR_NOTEXT = -110; // a needed message text is empty
constexpr int PRP_ERR_FORMAT = -111; // an option text without exactly two "%s"
constexpr int PRP_ERR_MEMORY = -102;
constexpr int PRP_ERR_LONG = -124;   // a table name or type too long for the command

/// Room of the GET_INFO command of PRP_SelInfo.
constexpr size_t PRP_INFO_MAX = 100;

/// The pools (reply lines POOL of GET_INFO): value the whole entry, label without its letter;
/// selected when its letter is that of the session's POOL.
int PRP_SelPool(int slot);
/// The files (lines FILE): value the 3-character code, label the rest; selected when the code
/// is the first three characters of the session's EXTF.
int PRP_SelFile(int slot);
/// PRP_SelInfo of the table, without type.
int PRP_SelTable(const char *table, const char *current, int slot);
/// PRP_SelInfo of "INDEXES" and the type.
int PRP_SelIndexTable(const char *type, const char *current, int slot);
/// GET_INFO WHAT="what" (TYPE="type" when given): one option per reply line, value its name,
/// label its value; selected when current is not empty and the name begins with it.
int PRP_SelInfo(const char *what, const char *type, const char *current, int slot);
/// The link aspects of record number of the set (GET_INFO WHAT=RECLINKS), none selected.
int PRP_SelLinkAspects(long set, long number, int slot);
/// Options from the entries of web message text: selected when current is not empty and the
/// entry's value begins with it.
int PRP_Listbox(int text, const char *current, int slot);
/// The gateway targets among the sections of the configuration being edited (names of five
/// characters with "-" second). Until the setup files are built no section list can be had:
/// nothing is filled and 0 is returned.
int PRP_ZTargets(const char *current, int slot);
/// Text 205 with the session's JOBNO into the slot, when JOBNO is not 0 and the text is set.
int PRP_MakeProtLink(int slot);
/// The text with number into the slot, when the text is set.
int PRP_MakePageLink(int text, long number, int slot);
/// *option becomes a new text (MEM_Alloc, freed by the caller): the option text formatted with
/// the escaped value and label (none counts as empty). 0, -110, -111 or -102.
int PRP_Option(char **option, int text, const char *value, const char *label);
/// The entry at *position of the list text: value before its first "=", label after its last
/// (no "=": the whole entry, empty label); *position moves past it. 1, or 0 at the end.
int PRP_NextEntry(const char *list, char **value, char **label, size_t *position);
