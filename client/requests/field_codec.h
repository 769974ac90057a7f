// Field codec of the client request records: one field moved between the wire buffer (fixed
// width, no terminator) and its unpacked form. Every operation takes the wire buffer, the
// field's offset, the unpacked field and the width, and stays within the field.
//
// Wire forms (those of the codec engine, so Server reads what a client writes):
//   text    left-justified, blank-padded, cut to the width
//   long    "%0*ld": zero-filled, a minus sign first ("-005" for -5 in 4); a value too long
//           for the width keeps its first width characters and is reported (IFC_OVERFLOW)
//   amount  the money form: the absolute value in hundredths, zero-filled, no sign
//           (number: the same in units)
#pragma once

#include <cstdint>

namespace FieldCodec {

/// The width characters, trailing blanks and tabs cut; leading and inner blanks stay.
void GetText(const char *wire, int32_t offset, char *text, int width);
/// The text cut to the width, blanks after it.
void PutText(char *wire, int32_t offset, const char *text, int width);
/// Leading blanks, an optional sign, digits up to the first other character; blanks give 0.
void GetLong(const char *wire, int32_t offset, int32_t &value, int width);
/// 0, or IFC_OVERFLOW when the value needs more characters than the width.
int PutLong(char *wire, int32_t offset, int32_t value, int width);
/// The money form read in hundredths; blanks give 0, a sign is dropped (the absolute value).
void GetAmount(const char *wire, int32_t offset, double &value, int width);
/// 0, or IFC_OVERFLOW when the hundredths need more digits than the width (the leading
/// width digits are written).
int PutAmount(char *wire, int32_t offset, double value, int width);
/// As GetAmount and PutAmount in whole units.
void GetNumber(const char *wire, int32_t offset, double &value, int width);
int PutNumber(char *wire, int32_t offset, double value, int width);
/// The width characters unchanged, terminated.
void GetRaw(const char *wire, int32_t offset, char *text, int width);
/// The text when its length is exactly the width, else width zeros.
void PutFixed(char *wire, int32_t offset, const char *text, int width);
/// Width blanks.
void PutBlanks(char *wire, int32_t offset, int width);
/// Lowers length past every trailing blank and tab of text.
void TrimmedLength(const char *text, int32_t &length);

} // namespace FieldCodec
