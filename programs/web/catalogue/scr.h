// Lectern's screen builders: the code lists and option lines of the search forms, the
// libraries of the catalogue, the form pages, and the text helpers every result page uses to
// put values from Server, the form or the session into message formats (escaped for HTML,
// URL-encoded where they stand in an address).
#pragma once

#include <string>
#include <vector>

struct DataBuffer;

// ---- Text helpers ----

/// text as it may stand in HTML text or a quoted attribute: the web library's one escaping
/// (WWW_Escape), &, <, >, " and ' as character references.
std::string SCR_Html(const std::string &text);
/// text URL-encoded (mode 0: all but letters and digits, apostrophes dropped; mode 1: the
/// values of name=value pairs).
std::string SCR_Url(const std::string &text, int mode);
/// format with its conversions ("%s", "%d", "%ld", "%3s" ...) replaced by the values in turn
/// (a width right-justifies), "%%" by "%"; a conversion without a value writes nothing.
std::string SCR_Fill(const std::string &format, const std::vector<std::string> &values);
/// The number of conversions of format.
int SCR_Conversions(const std::string &format);
/// The slot's text, or "".
std::string SCR_Slot(int slot);
/// 1 when base may be searched: a key of [Libraries] or [Common] Library (case ignored).
int SCR_BaseAllowed(const char *base);

// ---- Code lists ----

/// The codes of a code-list value: upper-case letters, digits after a code's first character
/// and ":" are collected, anything else skipped; a code ends at three characters not followed
/// by ":", or at seven (a code, a colon and a sub-code such as TIT:ABC). Characters left over at
/// the end are dropped.
std::vector<std::string> SCR_CodeList(const char *value);
/// The codes of [SearchTerms<library letter>] key, else of [SearchTerms] key.
std::vector<std::string> SCR_Codes(const char *key);
/// 1 when code is a key of [Libraries] (case ignored), else 0.
int SCR_IsBibLibrary(const char *code);

// ---- Option lists (0 or a negative error) ----

/// The option lines (message 231) of the codes of SearchTerms key into the slot, the code
/// equal to the slot's text selected; -105 for an empty list, -111 without message 231.
int SCR_InsertAspects(const char *key, int slot);
/// Option lines of the first column of each reply line into the slot.
int SCR_SelectBox(const DataBuffer *reply, int slot);
/// Option lines of a server table (GET_INFO WHAT="table") into the slot.
int SCR_Table2Options(const char *table, int slot);
/// The libraries of [Libraries] into slot 2000 through message text.
int SCR_LibraryList(int text);

// ---- Form pages ----
int SCR_FindSimple();
int SCR_MultiField();
int SCR_FindKomplex();
int SCR_MultiServ();
int SCR_BaseList();
int SCR_Scan();
int SCR_SysIdx();
int SCR_ShortRefine();
int SCR_ScanTake();
/// Writes the page named by CURPAGE ("start" when none).
int SCR_WriteCurrent();
