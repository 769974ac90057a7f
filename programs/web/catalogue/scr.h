// Lectern's screen builders: the code lists of the search forms and the libraries of the
// catalogue.
#pragma once

#include <string>
#include <vector>

/// The codes of a code-list value: upper-case letters, digits after a code's first character
/// and ":" are collected, anything else skipped; a code ends at three characters not followed
/// by ":", or at seven (a code, a colon and a sub-code such as TIT:ABC). Characters left over at
/// the end are dropped.
std::vector<std::string> SCR_CodeList(const char *value);
/// The codes of [SearchTerms<library letter>] key, else of [SearchTerms] key.
std::vector<std::string> SCR_Codes(const char *key);
/// 1 when code is a key of [Libraries] (case ignored), else 0.
int SCR_IsBibLibrary(const char *code);
