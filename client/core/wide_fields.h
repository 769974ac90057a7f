// UTF-16 twins of the fixed-width field and text helpers (fields.h), for the Unicode controls.
// Lengths count 16-bit units. White space: a unit below 256 that is a blank, tab, line feed,
// carriage return, vertical tab or form feed. Narrowing keeps each unit's low byte, which is
// meant for digits and ASCII.
#pragma once

/// Copies n units, terminates (out holds n + 1), cuts trailing white space.
void WideFieldToString(char16_t *out, const char16_t *field, int n);
/// The terminated text left-justified into n units, blank-padded, cut to n, no terminator.
void WideStringToField(char16_t *field, const char16_t *text, int n);
/// The same with the text's length given.
void WideStringToFieldN(char16_t *field, const char16_t *text, int n, int textLength);
/// The low bytes of the text's first units (up to 99) read as a decimal int.
int WideToInt(const char16_t *text);
/// Cuts trailing white space.
void WideTrimRight(char16_t *text);
/// The low byte of each of n units, terminated (out holds n + 1), trailing blanks and tabs cut.
void WideFieldToAnsi(char *out, const char16_t *field, int n);
/// Removes count units at position (as many as exist there); later units move left.
void DeleteWideChars(char16_t *text, int position, int count);
/// Inside a field of fieldLength units: the units after the removed ones move left and the
/// freed end becomes blanks; nothing for a position at or past the end or a count <= 0.
void DeleteWideCharsInField(char16_t *text, int position, int count, int fieldLength);
int IsWideDigit(char16_t unit);
int IsWideSpace(char16_t unit);
/// 1 when every unit of the terminated text is white space (also for an empty text).
int IsWideBlank(const char16_t *text);
int IsWideBlankN(const char16_t *units, int n);
/// Low byte of each unit, terminated.
void NarrowString(char *out, const char16_t *text);
/// Each byte zero-extended, terminated.
void WidenString(char16_t *out, const char *bytes);
/// n units' low bytes / n bytes zero-extended, no terminator.
void NarrowChars(char *out, const char16_t *units, int n);
void WidenChars(char16_t *out, const char *bytes, int n);
/// Fills n units with value.
void WideFill(char16_t *units, char16_t value, int n);
