// Numeric conversions: money amounts between texts, doubles and their wire form, and a few
// binary forms of numbers.
//
// Amount wire form: the absolute value scaled by 10 to the power of its decimals, written as
// unsigned zero-filled digits of a given width ("%0*.f", rounded).
//
// Decimal form of CON_StrToDec, 9 bytes:
//   offset  width  content
//   0       1      sign: 255 positive, 1 negative
//   1       4      integer part, full word (big-endian)
//   5       4      decimal part filled to the given number of digits, full word (big-endian)
//
// Texts that are not numbers convert to 0; nothing here reports errors.
#pragma once

#include <cstddef>
#include <cstdint>

// Size of the decimal form written by CON_StrToDec.
constexpr int CON_DEC_SIZE = 9;

/// The first min(length, 15) characters, the first comma read as a point; 0.0 for length 0.
void CON_NumToDob(const char *text, int length, double *value);
/// "%*.*f" with field width (width - decimals) and the decimals, the point written as a comma.
void CON_DobToNum(double value, char *text, int width, int decimals);
/// As CON_DobToNum with a decimal point.
void CON_DobToExt(double value, char *text, int width, int decimals);
/// The wire form of |value| with the decimals, zero-filled to width, into text of size bytes
/// (terminated; a form longer than size - 1 characters keeps its leading ones).
void CON_DobToIfc(double value, char *text, size_t size, int width, int decimals);
/// The value of a wire-form text with the decimals (always positive).
void CON_IfcToDob(const char *text, double *value, int decimals);
/// Rounds to two decimals through the text form (width 14, 2 decimals).
void CON_DobRound(double *value);
/// -1, 0 or 1 comparing the two values as whole cents.
int CON_DobCompare(double a, double b);
/// Removes the first point (or else the first comma) of the first min(length, 15) characters
/// and writes the rest right-aligned into 14 zero-filled characters and a terminator.
void CON_NumToIfc(const char *text, int length, char *out);
/// "%d" in a static buffer, overwritten by the next call.
const char *CON_IntToString(int value);
/// The byte of two hexadecimal digits (either case; other characters count as 0).
int CON_StrToByte(const char *hex);
/// Two upper-case hexadecimal digits, no terminator.
void CON_ByteToStr(char *out, unsigned char byte);
/// Decimal text of value (terminated); returns the number of digits.
int CON_HWToStr(char *out, uint16_t value);
/// Decimal text of value (terminated); returns the number of digits.
int CON_FWToStr(char *out, uint32_t value);
/// The digits of up to 19 characters (blanks skipped, ending at another non-digit) as a full
/// word in out[0..3]; returns the number of characters looked at.
int CON_StrToBin(unsigned char *out, const char *text, int length);
/// The decimal form (see above) of a signed number with up to 10 integer digits and the given
/// decimals (at most 10); returns the number of characters consumed.
int CON_StrToDec(unsigned char *out, const char *text, int length, int decimals);
/// Packs count digits two to a byte into the outLength bytes of out, filling from the last
/// byte backwards (an odd count leaves the first digit alone in the low half of the leftmost
/// byte written); bytes before those written are unchanged. Returns the bytes written.
int CON_StrToPack(unsigned char *out, int outLength, const char *digits, int count);
