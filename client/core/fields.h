// Fixed-width fields and terminated texts: how request records, reply records and local data
// files are filled and read, and the string helpers the client screens use.
//
// A field is n bytes inside a larger record, without terminator. Texts are left-justified and
// blank-padded (cut when longer); numbers are decimal, right-justified and zero-padded, a
// negative number with its sign first ("-00005" for -5 in 6 places). A number that needs more
// places keeps its first digits and the writer answers IFC_OVERFLOW (the foundation's field
// codec, which every peer reads). A text read back loses its trailing blanks and tabs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// ---- Fixed-width fields ----

/// Justification "L" or "R" (either case). L: copies min(n, sourceLength) bytes to the start and
/// fills the rest of the n bytes with fill. R: a longer source gives its rightmost n bytes; a
/// shorter one goes to the end, the start filled. Any other justification writes nothing.
void WriteField(const char *justification, char fill, char *field, const char *source, int n,
                int sourceLength);
/// The text left-justified and blank-padded into n bytes, no terminator.
void StringToField(char *field, const char *text, int n);
/// The n bytes, terminated, without trailing blanks and tabs (out holds n + 1 bytes).
void FieldToString(char *out, const char *field, int n);
/// The decimal value of the first n (at most 19) bytes: leading blanks and a sign allowed,
/// reading stops at the first non-digit; 0 for a null field.
int32_t FieldToInt(const char *field, int n);
int32_t FieldToLong(const char *field, int n);
double FieldToDouble(const char *field, int n);
/// The value in n places; 0, or IFC_OVERFLOW when it needs more (its first n characters kept).
int IntToField(int32_t value, char *field, int n);
int LongToField(int32_t value, char *field, int n);
/// The same, then a terminator after the n bytes (the field holds n + 1).
int IntToFieldTerminated(int32_t value, char *field, int n);
int LongToFieldTerminated(int32_t value, char *field, int n);

// ---- Terminated texts, changed in place ----

/// Removes one "\n" at the end; a null text is ignored.
void StripNewline(char *text);
/// Cuts trailing blanks and tabs.
void TrimRight(char *text);
/// Moves the text left over its leading blanks and tabs.
void TrimLeft(char *text);
/// Every run of blanks and tabs inside the text becomes one blank; leading ones and a trailing
/// one go. Returns the new length.
int CollapseBlanks(char *text);
/// The same on the first length bytes of a fixed area, not terminated: the bytes freed at the
/// end become blanks. Returns the new length.
int CollapseBlanksN(char *text, int length);
/// 1 when the text is empty or holds only blanks and tabs.
int IsBlank(const char *text);
/// Whether the text holds a blank or a tab.
bool ContainsBlank(const char *text);
/// Removes count characters at position (as many as exist there); later ones move left.
void DeleteChars(char *text, int position, int count);
/// The same inside a buffer of size bytes: the tail moves left, the freed end becomes blanks.
void RemoveBytes(char *buffer, int position, int count, int size);
/// Inserts insert at position (the end when position lies beyond it).
void InsertString(std::string &text, size_t position, std::string_view insert);
/// The texts joined.
std::string ConcatStrings(std::initializer_list<std::string_view> texts);
/// A copy of the text without its trailing characters of set (blanks and tabs unless named).
[[nodiscard]] std::string TrimmedEnd(std::string_view text, std::string_view set = " \t");
/// A copy without the leading and trailing characters of set.
[[nodiscard]] std::string TrimmedBothEnds(std::string_view text, std::string_view set = " \t");
/// A copy as CollapseBlanks leaves it: runs of blanks and tabs one blank, none at the ends.
[[nodiscard]] std::string CollapsedBlanks(std::string_view text);

// ---- Names and colours ----

/// Joins two name parts of a person by [Username_Format] FormatStyle of the common ini (read
/// at every call; values outside 0-3 count as 0): 0 and 2 the second part alone, 1 "second,
/// first", 3 "first second"; blanks collapsed, a separator dropped with an empty part.
std::string FormatUserName(const char *first, const char *second);
/// "rrr,ggg,bbb" of a colour value: red bits 0-7, green 8-15, blue 16-23, 3 digits each.
std::string ColorToText(uint32_t color);
