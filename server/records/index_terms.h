// Index terms: one rule, driven by a term definition (TERM=), turns a field value into the terms
// under which it is indexed (mode 'U'), a search value into the terms looked up ('R'), a field
// into the terms of a phrase check ('P') and a format's output into a sort term ('S').
//
// Term buffer (output of TRM_Select), one entry per term in the order of the value:
//   offset  width  content
//   0       2      entry length, unsigned half word (big-endian): 3 + text length
//   2       1      flag: 'N' plain, 'K' exempt from stop words, 'T' holds masks
//   3       ...    term text
//
// Control codes of a value after transliteration:
//   0x00 dropped; 0x01 ends a term (a character in sort mode); 0x02 ... 0x03 left out;
//   0x04 ... 0x04 or 0x03 left out (in phrase mode only the opening code is dropped);
//   0x05 dropped, marks the term 'K'; 0x06 dropped, a part boundary in update mode (at most 9);
//   0x08 one-character mask, 0x09 any-run mask: kept in modes 'R' and 'P' (term 'T'), else
//   dropped; any other byte, the blank too, is a character of the term.
#pragma once

#include <cstdint>

struct DataBuffer;
struct DataDictTerm;

constexpr int TRM_E_ARGUMENT = -701; // value, term definition or output missing
constexpr int TRM_E_FULL = -702;     // the term buffer cannot grow for the next entry

constexpr char TRM_FLAG_PLAIN = 'N';
constexpr char TRM_FLAG_KEEP = 'K';
constexpr char TRM_FLAG_MASK = 'T';

constexpr int TRM_MAX_PARTS = 9; // part boundaries kept per term

/// Splits the value into terms by the term definition and writes them to out (its length is
/// set to 0 first; the buffer grows as needed). kind is the data kind of the value's field
/// (1 text, 2 record number, 3 five-byte items, 4 signed number, 5 date, 6 date and time,
/// 7 uninterpreted). At most the definition's MAX= terms are kept (0: no limit). Returns the
/// number of terms, -701 for a missing argument, -702 when the buffer cannot grow (the terms
/// written until then stay), or an error of the stop-word lookup.
int TRM_Select(const char *pool, uint32_t valueLength, const char *value, const char *indicators,
               const DataDictTerm *term, DataBuffer *out, char mode, int kind);
/// The display form of a stored term into out (out->size is its capacity, out->length receives
/// the length; no terminator). 0, or -701 for a missing argument.
int TRM_Extern(uint32_t termLength, const char *stored, const DataDictTerm *term, DataBuffer *out,
               int kind);
