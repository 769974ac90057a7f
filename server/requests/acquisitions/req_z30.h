// The item transfer record "Z30": the fixed-width image of one item, 63 fields and 1768
// characters, that the generic input/output request answers for the record type "Z30".
//
//  #  width type content            #  width type content           #  width type content
//  1    9  N  title number         22  200  X  125 description    43    5  X  A63
//  2    6  N  item sequence        23  200  X  A98$b              44    9  N  HOL (holding)
//  3   30  X  120 barcode          24  200  X  A94                45    1  X  A81
//  4    5  X  SUB / owner code     25  200  X  A98$a              46-53 20  X  A82 A70 A84
//  5    5  X  A87                  26   30  X  ORD$a                           A75$d-h
//  6    2  X  A95                  27   20  X  115                54   20  X  A85
//  7    8  X  002                  28    8  X  A02$a              55-58 20  X  A76$j-m
//  8    8  X  003                  29    8  X  -                  59   30  X  A40
//  9   10  X  CAT$a                30   10  X  A86                60    1  X  -
// 10    8  X  -                    31    9  N  -                  61    5  X  A41
// 11    4  X  -                    32    5  N  -                  62    9  N  -
// 12   20  X  -                    33    5  N  A83                63    1  X  -
// 13    3  N  -                    34   20  X  -
// 14    1  X  "L"                  35   15  X  -
// 15    5  X  105                  36    5  N  -
// 16    1  X  100$t                37   30  X  A71
// 17-18 80  X  100$a (twice)       38    8  X  A72
// 19    1  X  107$t                39    8  X  A73
// 20-21 80  X  107$a (twice)       40    8  X  A02$b
//                                  41   10  X  STA (item status)
//                                  42    2  X  A97
// Field 4 is replaced by [Consort] VUZOwner_<pool letter> when that is set.
#pragma once

#include <cstdint>

constexpr int Z30_FIELDS = 63;
constexpr int Z30_LENGTH = 1768;

/// Writes the transfer record of the item (title, sequence) at cursor, advancing cursor and
/// length; answers the result of reading the item (the record is written also then, with
/// only fields 1, 2, 14 and the owner filled).
int Z30_Write(long title, long sequence, int32_t *length, char **cursor);
