// Message and text tables: numbered messages and user-interface texts per language.
//
// The main configuration names one file per language in two sections:
//   (Messages)              (Texts)
//   ENG = path of file      ENG = path of file
//   GER = path of file      GER = path of file
// A language key is cut to its first three characters, and the path is looked up again under
// that shortened code. A language file is loaded (as a configuration set) the first time its
// language is selected and stays loaded until the table is closed.
//
// Language files are in the configuration syntax:
//   message file: sections by message area, keys "%04d" of the message number without its
//                 sign, values the texts (placeholders "&1", "%s" ... are the caller's);
//   text file:    sections by user, keys the names to translate; a value may be quoted in
//                 single quotes to keep leading and trailing blanks and commas ('' = one ').
// Texts in the files are Latin-1; lookups return them in the output character set.
#pragma once

#include <cstddef>
#include <cstdint>

struct LanguageTextTable;

/// One language of a table.
struct LanguageEntry {
    LanguageEntry *next;
    char code[4]; // at most three characters
    int set;      // configuration set of the loaded file; 0 while not loaded
};

// Capacities of the result buffers, terminator included.
constexpr int MSG_TEXT_SIZE = 512;
constexpr int GTX_TEXT_SIZE = 600;
// Longest unquoted part of a quoted text value.
constexpr int GTX_QUOTED_MAX = 200;

// Results.
constexpr int MSG_E_TABLE = -101;   // no table given
constexpr int MSG_E_MEMORY = -102;  // no memory for the entries
constexpr int MSG_E_SECTION = -103; // the configuration section cannot be listed

/// Builds the message table's language list from section Messages; loads no file. 0 also
/// when already open; -101, -102, -103.
int MSG_Open(LanguageTextTable *table);
/// The same for the text table from section Texts.
int GTX_Open(LanguageTextTable *table);
/// Releases every loaded language file and the entries; 0.
int MSG_Close(LanguageTextTable *table);
int GTX_Close(LanguageTextTable *table);

/// Selects the message language by code (case ignored; unknown or empty: the first); 0.
int MSG_Get(const char *code);
/// Selects the text language likewise; 0.
int GTX_Get(const char *code);

/// The message text of number (sign ignored) in section, converted for output; empty when no
/// language is loaded or the key is missing. A buffer that the next call overwrites.
const char *MSG_Text(const char *section, int number);
/// The user-interface text of key in section: the key itself when the language has none, an
/// empty text for a null key, a key beginning with a newline unchanged. A buffer that the next
/// call overwrites.
const char *GTX_Text(const char *section, const char *key);
/// Copies the selected text language's code (or the first one's) into code (4 bytes); empty
/// when there is none. Returns code, or null without a buffer.
char *GTX_GetLanguage(char *code);

/// A part of a given text: its first character and its length (no copy).
struct TextSlice {
    const char *text;
    uint32_t length;
};

/// The name for the current text language out of "CODE=name, CODE=name ..."; 0.
int UTL_SublibName(TextSlice *slice, const char *list);
