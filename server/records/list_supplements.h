// List supplements: the fixed-layout key at the end of every data line of a record list, by
// which the client knows what the line stands for. The handler picks one supplement code (a
// character) for the whole list; each code stands for one layout, made from the record, from
// records reached through its access links and from the list context (COMM). Any code without
// a layout of its own, a blank among them, gives "%09ld" of the record id.
//
// Layouts in printf notation; text(w) is a field value (its first 200 characters) blank-padded
// or cut to w, number(w) the value read as a decimal number in w zero-padded digits (the low
// w digits when it has more), link(X) the id and sequence of the access link to the named file
// X. The supplement holds at most 500 characters.
//
//   #  %06ld list position                                     6
//   A  %011ld!%02ld link(USERS)                                14
//   B  text(20) 100, text(150) 102                             170
//   C  %06ld%04ld0000%c seq of link(BIBLS), VOR links of the record and of its title, loan
//      status (N for none or R); text(30) 120, "00000"        50
//   D  %1s-%3s%09ld%5s%5s%1s%09ld%05ld pool, file, id, 853, 853, "", 0, 863$9   35 + names
//   E  text(50) 100, text(5) 104, text(2) 105, blank           58
//   G  number(12) BOR$L, %015ld id, number(9) BIB$L, text(1) 110, Y, text(1) 201, 202 in
//      14 digits                                               53
//   H  %1s-%3s%09ld pool, file, id                             10 + names
//   I  O, link(BIBLS) of order ORD$L %09ld%05ld, %015ld id, number(8) 301   38
//   K  link(BIBLS) of the item of the same id %09ld%06ld, number(8) 103, number(4) 104,
//      text(1) 100                                             28
//   M  characters 4-15 of a 15-character KEY, else nothing     12 or 0
//   N  text(20) VDR$a and text(30) 100 of the invoice of link(INVHD) after link expansion,
//      seq of link(INVHD) %05ld, link(BIBLS) of order ORD$L %09ld%05ld   69
//   O  link(BIBLS) %09ld%05ld, text(30) 102 (NUM when empty), text(20) 118, text(1) 115, text(1) 116,
//      Y/N 103 begins CLS, text(1) 100, number(5) 129          73
//   Q  Y/N budget BUD$L has 105 = AC, text(50) of its 100, %015ld id   66
//   R  %09ld%06ld%04ld01 title id, item sequence, hold sequence       21
//   S  %06ldN%04ld blank: seq of link(BIBLS), list position    12
//   T  text(4) 100                                             4
//   V  link(BIBLS) of the item of the same id %09ld%06ld, number(12) BOR$L, text(30) 120 of
//      that item, number(8) 103, number(4) 104                 69
//   X  %09ld%05ld%03ld link(BIBLS) of the order of link(ORDER), seq of link(ORDER)   17
//   Y  text(3) 100, text(8) 110, number(6) 102, text(50) 101, text(12) of 111 x 1e6 "%6.6f"
//                                                              79
//   Z  Y/N 204 begins Y, text(5) SUB                           6
//   a  %09ld%06ld%05ld%03ld%c link(BIBLS), seq of link(BIBLS) of subscription ABO$L, 0,
//      Y when A02$b is set and not 00000000 else blank         24
//   b  %09ld%05ld%03ld%09ld%05ld link(BIBLS), 1, the title id, 0   31
//   c  %1s-%3s%09ld%5s%1s%09ld%04ld pool, file, id, 853, "", 0, 0   29 + names
//   d  %09ld%06ld%-20s%09ld%09ld%5s%5s%-20s BIB$L, BIB$s, SUBLIB when VDR is set, ITM, ITA,
//      "", "", VDR                                             83
//   e  %09ld000000 id, text(31) 120, text(80) 100$a            126
//   h  %1s-%3s%09ld%c pool, file, id, Y/N records linked through ABO   11 + names
//   i  as I with C and subscription ABO$L                      38
//   m  %09ld%05ld%02ld%011ld! routing list RTL$L: link(BIBLS) of its subscription, routing
//      sequence, BEN$L                                         28
//   n  text(30) 100                                            30
//   o  text(40) 100 of the invoice of link(INVHD), text(200) 205 ("-" when empty)   240
//   r  %09ld%05ld%02ld link(BIBLS) of subscription ABO$L, seq of link(ABONN) in ROUTL   16
//   u  %011ld! id, text(20) 100, text(100) 102                 132
//
// Codes K and V without an items file, R without a holds or items file or when a link lookup
// fails, and r without a routing-list or subscription file give an empty supplement.
#pragma once

struct DataBuffer;
struct Record;

constexpr int LSI_MAX_LEN = 500;

/// Initialises out (500 bytes; the caller frees it) and writes the supplement of code for the
/// record of the list. Always 0.
int LSI_Supplement(DataBuffer *out, Record *record, char code);
