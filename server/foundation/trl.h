// Named conversion tables loaded from text files: byte translation tables (TRL_) and UTF-8
// transliteration tables (TRU_).
//
// Both file kinds are read line by line (at most 100 characters a line); a byte value is written
// in decimal and a sequence joins up to 8 values with "+":
//
//   LETPASS=ALL          before the first mapping line: TRL writes list targets unchecked,
//                        TRU passes every character that has no entry
//   LETPASS=ASCII        (TRU only) passes ASCII characters that have no entry
//   65+66<TAB>88         mapping line: source, blanks or tabs, target
//   anything else        ignored
//
// TRL: a byte maps through a 256-byte map (0 no translation, 255 look in the sequence list);
// sequence entries are source length (1), source (8), target length (1), target (8). A later
// line for the same first byte goes before the earlier ones, so it wins.
// TRU: the source is exactly one UTF-8 character; a target value of 0 deletes the character. The
// target follows the first blank or tab; only one separator is skipped, so with more blanks only
// the first target value is read. At most 2,000 entries a table.
//
// Tables are kept in process-wide lists in loading order; a name (at most 19 characters) finds
// the first table of that name. The marker ("protype") character, default backslash, stands
// before the three decimal digits of a byte that has no translation.
#pragma once

// TRL_Text / TRL_Buf modes.
constexpr int TRL_PLAIN = 0;       // translate only
constexpr int TRL_DECODE = 1;      // marker codes in the source stand for their byte
constexpr int TRL_MARK = 2;        // untranslatable bytes become marker codes
constexpr int TRL_DECODE_MARK = 3; // both

// ---- Byte translation tables ----

/// Loads the table file under name and appends it to the list; 0, or -1 for a null argument, no
/// memory or a file that cannot be opened (nothing is loaded then).
int TRL_Open(const char *name, const char *file);
/// Removes and frees the first table of that name; nothing when there is none.
void TRL_Close(const char *name);
/// Translates srcLen bytes into dst (room bytes, no terminator); the bytes written, 0 when the
/// table is unknown.
int TRL_Text(const char *src, char *dst, int srcLen, int room, const char *name, int mode);
/// TRL_Text into new storage (MEM_Alloc, terminated, freed by the caller with MEM_Free): *out and
/// *outLen receive it and its length, which is also the result; -1 when memory runs out, 0 with
/// *out null when the table is unknown.
int TRL_Buf(const char *src, char **out, int srcLen, int *outLen, const char *name, int mode);
/// TRL_Buf without new storage: *out points into storage of the tables that holds the result
/// (not terminated) until the next TRL_Buf, TRL_Staged, TRU_Buf or TRU_Staged call. For code
/// that translates value after value and uses each result at once.
int TRL_Staged(const char *src, const char **out, int srcLen, int *outLen, const char *name,
               int mode);
/// Sets the marker when c lies above 32 and not above 255; otherwise keeps it.
void TRL_SetProtypeChar(int c);
/// The current marker.
int TRL_GetProtypeChar();
/// Latin-1 text to the output character set: through the table named "ISOSet" when the
/// configuration's Templates entry ISOSet names a loadable file (decided once per process), else
/// as UTF-8. Terminated; *room (in/out) becomes the length written. Returns that length.
int TRL_IsoText(const char *text, int len, char *out, int *room);

// ---- UTF-8 transliteration tables ----

/// Loads a transliteration table; 0 or -1 as TRL_Open.
int TRU_Open(const char *name, const char *file);
/// Removes and frees the first table of that name.
void TRU_Close(const char *name);
/// Transliterates srcLen UTF-8 bytes into dst; at most room - 1 bytes, no terminator; the bytes
/// written (0 when the table is unknown).
int TRU_Text(const char *src, char *dst, int srcLen, int room, const char *name);
/// TRU_Text into new storage as TRL_Buf; -1 when memory runs out, 0 with *out null when the
/// table is unknown.
int TRU_Buf(const char *src, char **out, int srcLen, int *outLen, const char *name);
/// TRU_Buf without new storage, as TRL_Staged.
int TRU_Staged(const char *src, const char **out, int srcLen, int *outLen, const char *name);
