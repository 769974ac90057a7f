// The system index lists: one index of a file of the library (the file addressed by a 3-letter
// file code) shown page by page from a term, either walked with C9003 (browse mode) or searched
// with C9012 (find mode, for the codes of [SearchTerms] SYSFIND); each row links to the entry's
// full display, its counts to the linked records, and an entry with subordinate entries opens
// as a node of the tree view (tree.h), whose entries (C9005, link "UBG") follow it indented.
// "/sysfull" shows one entry with its lines collected into ten groups and their links.
//
// Only codes the catalogue publishes are served: an index code with its file code must be a
// code of [SearchTerms] SYSIDX or SYSFIND (a code without file code stands for the library's own
// file), so no list or full display reaches a file such as the patrons'.
#pragma once

#include <string>
#include <vector>

/// The SYSFIND tokens of value: capital letters and ":" collected, everything else (digits
/// too) skipped; a token ends at three characters not followed by ":", or at seven.
std::vector<std::string> SYS_FindTokens(const char *value);
/// 1 when code (index code, colon, file code) is a SYSFIND token of the library, else 0.
int SYS_IsFindCode(const std::string &code);
/// 1 when the index code (3) in the file (3, or "" for the library's own) is published.
int SYS_Published(const std::string &index, const std::string &file);
/// 1 when base is of this library (its first two characters) and its file code (characters 3
/// to 5, case ignored) is the file of a published code.
int SYS_BaseAllowed(const char *base);

/// "/sysix": SCAN_CODE, SCAN_START, START, SCAN_LASTID, SCAN_DIR.
int SYS_List();
/// "/sysfull": BASE (5 characters), IDN.
int SYS_Full();
/// The list again as last requested (after a tree change).
int SYS_RefreshList();
/// The indentation of a row at level: message 249 level - 1 times.
std::string SYS_Indent(int level);
