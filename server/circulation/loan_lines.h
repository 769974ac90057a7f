// Texts of the fast desk and the offline upload read field by field: the desk's offline lines
// (C0434) and the check lines of the error information (C0453).
//
// Offline line, 113 characters, texts left-justified and blank-padded:
//   offset  width  content
//   0       8      date of the transaction, YYYYMMDD
//   8       4      time, HHMM
//   12      1      kind: "L" loan, "R" return, anything else skipped
//   13      80     item key (barcode or any key CIU_FindMexFix accepts)
//   93      20     patron key (loans only)
//
// Fast-desk answer entry: "%04d%04d%cL" (entry length 10 + text length, message number, "Y"
// confirmable or "N" the request's own message), then the text. A reply counts its entries in
// two digits, so it carries at most LOAN_FAST_ENTRIES_MAX.
//
// Error-information line: a length of 4 digits (counting itself), a segment count of 3, a type
// letter, the segments, then the line's key; a segment: a length of 4 (counting its head of
// 13), a width of 3, an attribute of 6, then its text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DataBuffer;

constexpr int LOAN_OFFLINE_LINE_LEN = 113;
constexpr int LOAN_FAST_ENTRIES_MAX = 99;

struct LoanOfflineLine {
    char date[9];
    char hour[5];
    char kind[2];
    char item[81];
    char patron[21];
};

/// Line index (0-based) of a block of lines: each field with its trailing blanks (and NUL
/// bytes) dropped; a line that the block does not hold, or its missing part, reads as blanks.
/// Always 0.
int LOAN_OfflineLine(const char *block, uint32_t size, int index, LoanOfflineLine *line);

/// The texts of the segments longer than their head, line by line, appended to segments (a
/// blank segment gives a blank text). Reading stops at a length of 0 or one that is not a
/// number, and never passes size. The number of texts appended.
int LOAN_ErrorSegments(const char *text, uint32_t size, std::vector<std::string> *segments);

/// Appends one answer entry to reply and counts it; a reply that holds LOAN_FAST_ENTRIES_MAX
/// entries takes no more. 0 appended, 1 left out, -1 no memory.
int LOAN_FastEntry(DataBuffer *reply, int32_t *count, int number, const std::string &text,
                   char flag);
