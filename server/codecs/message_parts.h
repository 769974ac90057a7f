// Flat-record part and consortium message.
//
// Flat-record part (Z00Record), embedded in the requests that carry a whole record:
//   off  width    field         kind
//     0      9    doc_number    number  record number
//     9      4    doc_nr_lines  number  lines (fields) in the flat text
//    13      6    doc_dlen      number  characters of flat text that follow
//    19  doc_dlen doc_data      text    the flat text, unchanged (no blank trimming)
//
// Consortium message (Z105Message), one line of the consortium's upload file. Written form,
// 69 characters:
//   off  width  field
//     0     16  timestamp        text
//    16      2  no_try           number
//    18      5  remote_library   text
//    23      1  msg_type         letter (below)
//    24      5  local_library    text
//    29      1  ":"
//    30      9  local_titidn     number
//    39      6  local_itmseq     number
//    45      1  " "
//    46      3  "$$a"
//    49     20  vemba_idn        text
// Read form: the addressee's library comes first, so local and remote change places:
//     0 timestamp 16, 16 no_try 2, 18 local_library 5, 23 msg_type 1, 24 remote_library 5,
//    29 one character passed; then by kind:
//   kind 0 ("1"):  vemba_sysno 9, 1 passed, rec_group 5, 4 passed, vemba_idn 20   (69)
//   kind 5 ("f"):  vemba_sysno 9, 13 passed, rec_group 5, 4 passed, vemba_idn 20  (81)
//   kind 3 ("g"):  vemba_sysno 9, 4 passed, vemba_idn 17, 4 passed, vemba_sysno2 9,
//                  4 passed, vemba_idn2 17                                         (94)
//   other kinds:   nothing further                                                 (30)
// Kind letters: 0 "1", 1 "5", 2 "2", 3 "g", 4 blank, 5 "f", 6 blank; an unknown letter (or a
// blank) reads as kind 6.
#pragma once

#include <cstdint>

#include "server/foundation/mem.h"

// One whole record in the flat text layout.
struct Z00Record {
    int32_t doc_number;
    int32_t doc_nr_lines;
    int32_t doc_dlen;
    DataBuffer doc_data; // terminated after its used length when read
};

/// Numbers 0 and doc_data set up with capacity bytes.
void Z00_Ini(Z00Record *part, uint32_t capacity);
/// Reads the three numbers and doc_dlen characters of text (at most what remains) into
/// doc_data; returns 0, or -1 when doc_data could not grow (the text is then passed).
int Z00_Get(int32_t &remaining, char *&cursor, Z00Record *part);
/// Writes the three numbers and, when doc_data holds text, doc_dlen characters of it (blanks
/// after a shorter text); then releases doc_data. Nothing of the part is written when it does
/// not fit the open write window (server/foundation/ifc.h).
void Z00_Put(int32_t &length, char *&cursor, Z00Record *part);
/// Trace print.
void Z00_Disp(const Z00Record *part);

// Consortium message kinds.
enum : int32_t {
    Z105_TITLE = 0,   // "1"
    Z105_ITEM = 1,    // "5"
    Z105_HOLDING = 2, // "2"
    Z105_MERGE = 3,   // "g"
    Z105_KIND4 = 4,   // blank
    Z105_GROUP = 5,   // "f"
    Z105_OTHER = 6,   // blank; any unknown letter
};

// Message about a changed title, item or holding between a library and its consortium.
struct Z105Message {
    char timestamp[17];
    char local_library[6];
    char remote_library[6];
    char rec_group[6];
    int32_t no_try;
    int32_t msg_type;
    int32_t vemba_sysno;
    int32_t vemba_sysno2;
    int32_t local_titidn;
    int32_t local_itmseq;
    char vemba_idn[21];
    char vemba_idn2[21];
};

// Characters of the written form.
constexpr int Z105_PUT_LEN = 69;

/// The wire letter of a kind (blank for 4, 6 and unknown kinds).
char Z105_Letter(int32_t kind);
/// Texts empty, numbers 0, msg_type 6.
void IFC_IniZ105(Z105Message *msg);
/// Writes the 69-character form.
void IFC_PutZ105(int32_t &length, char *&cursor, const Z105Message *msg);
/// Reads the read form; the letter decides msg_type and what follows.
void IFC_GetZ105(int32_t &remaining, char *&cursor, Z105Message *msg);
/// Trace print, one line per field.
void IFC_DispZ105(const Z105Message *msg);
