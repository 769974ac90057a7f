// Text encodings of the client: UTF-8 as first defined (RFC 2279), UTF-16 units, and the
// numbered code pages through the system's converter (iconv).
//
// UTF-8 byte classes: 0x00-0x7F a single byte; 0xC0-0xDF lead of 2; 0xE0-0xEF lead of 3;
// 0xF0-0xF7 lead of 4; 0xF8-0xFB lead of 5; 0xFC-0xFD lead of 6; 0x80-0xBF continuation.
// Sequences decode without a test for overlong forms, and encoding takes the shortest form of
// up to 31 bits; so the five- and six-byte forms, which later UTF-8 and iconv refuse, are read
// and written here. UTF-16 to UTF-8 encodes every unit by itself (a surrogate pair becomes two
// three-byte sequences, which decode back to the same pair); UTF-8 to UTF-16 writes a code
// point above U+FFFF as a surrogate pair.
//
// On this platform the client's windows work in UTF-8, so its ANSI code page is UTF-8
// (Utf8ToAnsi and AnsiToUtf8InPlace copy). Numbered code pages: 1250-1258, 874, 932, 936, 949,
// 950 ("CP<n>"), 28591-28606 ("ISO-8859-<n - 28590>"), 1200 ("UTF-16LE"); 0 and 65001 are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// One sequence at bytes, of which left are readable: 1 with the code point and the length, or
/// 0 with length 1 when the byte is no lead or a continuation byte is missing or wrong.
int Utf8DecodeChar(const unsigned char *bytes, int left, uint32_t &codePoint, int &length);
/// The shortest sequence of the code point (up to 31 bits) into out (6 bytes), its length.
void Utf8EncodeChar(uint32_t codePoint, unsigned char *out, int &length);
/// Appends the code point's UTF-8 form to text.
void Utf8Append(std::string &text, uint32_t codePoint);

/// Decodes the terminated UTF-8 text into out (room for n + 1 units), terminated. Each invalid
/// byte, and each sequence of a value beyond U+10FFFF (no UTF-16 form), becomes one blank. 1;
/// or 0 when n units were written before the text ended (a surrogate pair is never split).
int Utf8ToUtf16(char16_t *out, const char *text, int n);
/// Encodes the terminated UTF-16 text into out (room for n + 1 bytes), terminated. 1; or 0 when
/// a unit's sequence would pass n bytes (the output ends before it). n <= 0: no limit.
int Utf16ToUtf8(char *out, const char16_t *text, int n);
/// The bytes Utf16ToUtf8 writes for the text (without the terminator).
int Utf8Length(const char16_t *text);
/// The text cut to at most n bytes without splitting a sequence (the cut goes back over
/// continuation bytes to the lead before it).
std::string Utf8Cut(std::string text, size_t n);

/// The UTF-8 text (length bytes; -1: terminated) in the code page, terminated (a terminator of
/// the code page's width), into out of outSize bytes (-1: three bytes per input byte). The text
/// is decoded as Utf8ToUtf16 does; a character the code page lacks becomes defaultChar (null:
/// "?") and sets *usedDefault. The bytes written, terminator included; 0 for an unknown code
/// page or an output that does not fit (out then empty).
int Utf8ToCodePage(int codePage, const char *text, int length, char *out, int outSize,
                   const char *defaultChar, bool *usedDefault);
/// The text of the code page (length bytes; -1: terminated) in UTF-8 through UTF-16, into out,
/// with Utf16ToUtf8's limit (0 or less: none). A byte the code page does not define becomes
/// U+FFFD. The number of UTF-16 characters converted, or -1 for an unknown code page. text and
/// out may be the same buffer.
int CodePageToUtf8(int codePage, const char *text, int length, char *out, int limit);

/// The UTF-8 text as the windows show it (a copy here); a null text gives "".
std::string Utf8ToAnsi(const char *text);
/// The window text as UTF-8 (unchanged here).
void AnsiToUtf8InPlace(std::string &text);

/// The ANSI code page of a keyboard language (primary language number, sublanguage number),
/// 0 when none applies.
int KeyboardCodePageFor(int primary, int sub);
/// Gives the current keyboard layout's language numbers; false when none is known.
using KeyboardLanguageSource = bool (*)(int &primary, int &sub);
/// The UI layer installs its source; null removes it.
void SetKeyboardLanguageSource(KeyboardLanguageSource source);
/// The code page of the current keyboard layout; 0 while no source is installed.
int KeyboardCodePage();
