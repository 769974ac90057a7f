// Terminated single-byte strings in caller-owned buffers, the trimmed copies, and the UTF-8
// tail cut.
//
// Letters are compared and folded as ASCII only; a blank is the space character alone.
// Functions that return a pointer return their destination or a position inside an argument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---- Comparison and case ----

/// ASCII case-insensitive comparison: negative, 0 or positive.
int STR_CmpNoCase(const char *a, const char *b);
/// The same over at most n characters.
int STR_nCmpNoCase(const char *a, const char *b, size_t n);
/// 0 when equal ignoring trailing blanks (a first character always counts), else 1.
int STR_CmpNoBlancs(const char *a, const char *b);
/// Turns A-Z into a-z in place; returns string.
char *STR_ToLower(char *string);
/// Turns a-z into A-Z in place; returns string.
char *STR_ToUpper(char *string);
/// 0 when every character before the first control character equals c, else 1.
int STR_Uniq(const char *string, char c);
/// The same over at most n characters.
int STR_nUniq(const char *string, char c, size_t n);

// ---- Blanks and characters ----

/// Removes blanks by mode letters ('L' leading, 'D' inner runs, 'T' trailing); returns new length.
size_t STR_ElimBlanc(char *string, const char *mode);
/// The same on the first length bytes, without terminating; returns the new length.
size_t STR_nElimBlanc(char *bytes, size_t length, const char *mode);
/// Removes every occurrence of c in place; returns string.
char *STR_ElimChar(char *string, char c);
/// Removes the n characters that begin at position; returns position.
char *STR_Delete(char *position, size_t n);

// ---- Search, copy and edit ----

/// Position of the first occurrence of pattern, or null (also for an empty pattern).
const char *STR_Find(const char *string, const char *pattern);
/// Position of the first occurrence of pattern, or null (also for an empty pattern).
char *STR_Find(char *string, const char *pattern);
/// Case-insensitive STR_Find; an empty pattern is found at the start of a non-empty string.
const char *STR_FindNoCase(const char *string, const char *pattern);
/// Case-insensitive STR_Find; an empty pattern is found at the start of a non-empty string.
char *STR_FindNoCase(char *string, const char *pattern);
/// Copies the part before separator into destination (of size bytes); separator position or null.
const char *STR_Left(const char *source, const char *separator, char *destination, size_t size);
/// Copies the part after separator into destination (of size bytes); separator position or null.
const char *STR_Right(const char *source, const char *separator, char *destination, size_t size);
/// Replaces the first oldText by newText, cut so the string keeps to maxLength characters; 0.
int STR_Replace(char *string, const char *oldText, const char *newText, size_t maxLength);
/// Inserts text at position within a buffer of bufferSize bytes; 1 when something was lost.
int STR_Insert(char *string, const char *text, char *position, size_t bufferSize);
/// Inserts the first n bytes of text at position; 1 when something was lost, else 0.
int STR_nInsert(char *string, const char *text, char *position, size_t bufferSize, size_t n);
/// Copies at most size-1 bytes and terminates, never splitting a UTF-8 sequence; destination.
char *STR_nCopy(char *destination, const char *source, size_t size);
/// Copies text into target of size bytes (size > 0), cut to size-1 bytes and terminated; null
/// copies as empty. Unlike STR_nCopy the cut falls at the byte, as in fixed-width fields.
void STR_CopyText(char *target, size_t size, const char *text);
void STR_CopyText(char *target, size_t size, const std::string &text);
/// The value of the width characters at text when each is a decimal digit, else -1; -1 too when
/// fewer than width characters are available.
long STR_Digits(const char *text, size_t width, int64_t available = INT64_MAX);
/// Reads the run of decimal digits at p (none: 0) and moves p past it; held at 65535.
uint16_t STR_DigitRun(const char *&p);
/// The int value of the first n characters (blanks, sign, digits; n cut to 29).
int STR_Int(const char *text, int n);
/// The long value of the first n characters (blanks, sign, digits; n cut to 29).
long STR_Long(const char *text, int n);
/// 1 when string matches the wildcard pattern ('?', '*', '\'), 0 when not, -1 for >29 stars.
int STR_Match(const char *string, const char *pattern);

// ---- Trimmed copies ----

/// A copy of text without its trailing blanks (null: empty): fixed-width wire and record
/// fields, whose leading blanks belong to the value.
std::string STR_TrimEnd(const char *text);
std::string STR_TrimEnd(std::string text);
/// A copy of text without its leading and trailing blanks (null: empty): typed values and
/// parameter texts.
std::string STR_Trim(const char *text);
std::string STR_Trim(const std::string &text);
/// A copy of text without the leading and trailing characters of set: typed values and
/// configuration lines where tabs and line ends count as blanks too.
std::string STR_TrimAny(const std::string &text, const char *set);

// ---- UTF-8 cut ----

/// The length without an incomplete UTF-8 sequence at the end.
size_t UTF_CutBuf(const char *bytes, size_t length);
/// UTF_CutBuf over text; terminates it at the returned length and returns that length.
size_t UTF_CutString(char *text);
