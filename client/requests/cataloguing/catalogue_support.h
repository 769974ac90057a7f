// Steps the cataloguing request classes share: fixed-width copies out of a record, the "Y"
// flag, the offline answer, the split of a window-line list into a header and rows, and the
// check-number fields (a two-digit count, then four digits per number).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "client/requests/request_base.h"

namespace cataloguing {

/// At most width characters of text (null: empty) into a field of width + 1.
void CopyText(char *field, size_t width, const char *text);
/// Whether the flag begins with "Y".
bool IsYes(const char *flag);
/// The offline answer: -96, message 0, empty texts; the record stays untouched.
RequestResult Offline(RequestBase &request, RequestResult &out);
/// Splits a list field: the first entry into header (when given), then up to room entries of
/// count into rows; the number of rows. The walk stops at the field's end and at a length
/// below 4 (SplitList).
int32_t SplitLines(DataBuffer &field, char **header, int32_t count, char **rows, int32_t room);

/// A check-number field of 162: the count (at most 40) as two digits, each number as four,
/// "0" after them.
std::string CheckNumbersField(const int32_t *numbers, int32_t count);
/// The numbers of a check-number field: the two-digit count (0 when it is no number), then
/// that many four-digit numbers as far as the text holds them, at most room; the numbers read.
int32_t ReadCheckNumbers(const char *field, int32_t *numbers, int32_t room);

} // namespace cataloguing
