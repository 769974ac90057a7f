// The conversion routines between MAB2 (and the regional-network and authority-file variants
// of it) and the system's own record layout, with the functions they share (routine-table name
// in brackets).
//
// Marks inside MAB2 text, compared and written as UTF-8 bytes:
//   C2 88      U+0088, start of a non-sorting part (old form)
//   C2 AC      U+00AC, a blank and C2 AC open a non-sorting part, C2 AC closes it
//   E2 80 A1   U+2021, double dagger, a lead-in of a field
//
// "?VID=" and an identifier in a link field is a link placeholder: record preparation resolves
// it through the identifier instead of a record number.
#pragma once

#include <cstdint>

#include "server/interchange/conversion/cnv_generic.h"

// ---- Shared ----

/// The text of the element from position start after its lead-in: "|" skips one byte, a double
/// dagger its three bytes, anything else up to 20 characters; then blanks. Sets *length (0 when
/// start is at or beyond the end) and returns where the text starts.
const uint8_t *CNV_SkipLead(const FieldDesc *element, uint32_t start, uint32_t *length);
/// A short identifier from position start: the first 20 bytes with leading, trailing and doubled
/// blanks removed, accepted at 1 to 12 characters. Writes it NUL-terminated into out (13 bytes)
/// and returns its length; 0 when there is none (start at the end, or "|" there).
int CNV_ShortValue(const FieldDesc *element, uint32_t start, char out[13]);
/// The first of S01 to S20, GT1 to GT5, 800 to 805, or 451, 461, 471, 481, 491 that rec lacks,
/// into tag (4 bytes); 1 found, 0 all there.
int CNV_FreeSTag(Record *rec, char tag[4]);
int CNV_FreeGTTag(Record *rec, char tag[4]);
int CNV_Free8Tag(Record *rec, char tag[4]);
int CNV_FreeSeriesTag(Record *rec, char tag[4]);
/// 1 when a subfield of that code in occurrences 1 to 10 of the tag (stopping at the first
/// missing one) equals the work buffer's text, or when all ten occurrences exist; else 0.
int CNV_HasLinkValue(Record *rec, const char *tag, char code);
/// 1 when the current file is the one the pool's name entry BIBLS stands for.
int CNV_IsBiblsFile();
/// 1 when code is "h" or one of the parameter's leading lower-case letters.
int CNV_CodeSelected(char code, const char *parameter);

// ---- Into the own layout ----

CNV_ROUTINE(CNV_mab100_nuv);    // [cnv_mab100_nuv] name up to the bracketed role, role in $b
CNV_ROUTINE(CNV_mab800_nuv);    // [cnv_mab800_nuv] the same after the lead-in
CNV_ROUTINE(CNV_swb200_nuv);    // [cnv_swb200_nuv] identification number, else the field
CNV_ROUTINE(CNV_mab700_nuv);    // [cnv_mab700_nuv] the text after the lead-in
CNV_ROUTINE(CNV_mab451_nuv);    // [cnv_mab451_nuv] up to the last ";"
CNV_ROUTINE(CNV_mab502_nuv);    // [cnv_mab502_nuv] "p: a" split into $a and $p
CNV_ROUTINE(CNV_mab526_nuv);    // [cnv_mab526_nuv] the same, with a double dagger as ":"
CNV_ROUTINE(CNV_mab072_nuv);    // [cnv_mab072_nuv] a copy and the code of position 4
CNV_ROUTINE(CNV_mab540_nuv);    // [cnv_mab540_nuv] standard number without prefix, rest in $b
CNV_ROUTINE(CNV_marc440_nuv);   // [cnv_marc440_nuv] a series title into the first free GT tag
CNV_ROUTINE(CNV_mab902_nuv);    // [cnv_mab902_nuv] subject chain text with its code in $1
CNV_ROUTINE(CNV_swb902_nuv);    // [cnv_swb902_nuv] "?VID=" placeholder in an S tag, once
CNV_ROUTINE(CNV_swb902n_nuv);   // [cnv_swb902n_nuv] chain text when an S tag is free
CNV_ROUTINE(CNV_swb710_nuv);    // [cnv_swb710_nuv] the value when an S tag is free
CNV_ROUTINE(CNV_cutVID_nuv);    // [cnv_cutVID_nuv] "?VID=" and a short identifier, once
CNV_ROUTINE(CNV_vemba902_nuv);  // [cnv_vemba902_nuv] placeholder from $9, else a subfield text
CNV_ROUTINE(CNV_mabVID_nuv);    // [cnv_mabVID_nuv] the value with the leader's record kind
CNV_ROUTINE(CNV_mabItmVID_nuv); // [cnv_mabItmVID_nuv] "M" or "L" and the value
CNV_ROUTINE(CNV_hbzcjk_nuv);    // [cnv_hbzcjk_nuv] parallel-script field A00 to G99
CNV_ROUTINE(CNV_gnd100_nuv);    // [cnv_gnd100_nuv] authority heading of a person
CNV_ROUTINE(CNV_gnd200_nuv);    // [cnv_gnd200_nuv] authority heading of a corporate body
CNV_ROUTINE(CNV_gnd902_nuv);    // [cnv_gnd902_nuv] authority heading in a subject chain
CNV_ROUTINE(CNV_gndswt_nuv);    // [cnv_gndswt_nuv] subject headings into 800 to 805

// ---- Back to MAB2 ----

CNV_ROUTINE(CNV_nuv100_mab); // [cnv_nuv100_mab] name with the non-sorting role, number +2
CNV_ROUTINE(CNV_nuv502_mab); // [cnv_nuv502_mab] "p: a"
CNV_ROUTINE(CNV_nuv526_mab); // [cnv_nuv526_mab] "|p: a" or "p: a"
CNV_ROUTINE(CNV_nuv540_mab); // [cnv_nuv540_mab] prefix by the tag's last digit, a and b
CNV_ROUTINE(CNV_nuv902_mab); // [cnv_nuv902_mab] padded code, "|" and the chain text
CNV_ROUTINE(CNV_nuvGT_mab);  // [cnv_nuvGT_mab] series group: title, number +2, volume +4, +5
CNV_ROUTINE(CNV_nuvGTU_mab); // [cnv_nuvGTU_mab] the field into the first free series tag
CNV_ROUTINE(CNV_MabLdr);     // [cnv_mabldr] the leader with "----" in front
