// The conversion routines between MARC 21 and MAB2 (routine-table name in brackets), with the
// functions they share.
//
// MARC 21 to MAB2: 006, 007 and 008 set single positions of the MAB coded fields 050 (14
// places), 051 (7), 052 (15) and 057 (11), which start as vertical bars when the target has
// none, and put 425 (date) and 037/b (language). A MARC position past the end of its field
// reads as a blank.
//
// MAB2 to MARC 21: the leader, 008 from the coded fields (a coded field shorter than the
// positions read counts as padded with "|"), the cataloguing rules, identifiers, the title
// and its punctuation, series, host item and subject headings from the linked TIT and SWT
// records.
#pragma once

#include "server/interchange/conversion/cnv_generic.h"

/// The leader template; "#" of the MARC documentation is written as a blank.
constexpr const char *CNV_LEADER_TEMPLATE = "00000namaa2200000 a 4500";

// ---- Shared ----

/// Fills the work buffer with the text of a $w link to the linked record: its id as nine
/// digits (empty parameter), its value at the reference after ":", or the text of the display
/// format the parameter names. 0, or -455 when the format is missing.
int CNV_LinkValue(const ConversionEntry *entry, uint32_t id, Record *linked);
/// First indicator "0", or "1" when the source's 030 is longer than 10 characters with "1" or
/// "2" at position 11; a descriptor without a first indicator loses its second one.
void CNV_Ind245(Record *source, FieldDesc *field);
/// A 245 with $a from the work buffer when the target has none, or its missing $a.
int CNV_Title245(Record *source, Record *target);
/// Appends the entry's parameter to the last subfield of the target field the entry names,
/// when that subfield is longer than the parameter and does not end with it yet.
int CNV_EndPunct(Record *target, const FieldDesc *field, const ConversionEntry *entry);

// ---- MARC 21 to MAB2 ----

CNV_ROUTINE(CNV_marc006_mab); // [cnv_marc006_mab]
CNV_ROUTINE(CNV_marc007_mab); // [cnv_marc007_mab]
CNV_ROUTINE(CNV_marc008_mab); // [cnv_marc008_mab]

// ---- MAB2 to MARC 21 ----

CNV_ROUTINE(CNV_mab025_marc); // [cnv_mab025_marc] identifier with its source in $2
CNV_ROUTINE(CNV_mab030_marc); // [cnv_mab030_marc] cataloguing-rules code
CNV_ROUTINE(CNV_mab050_marc); // [cnv_mab050_marc] 008 from the coded fields
CNV_ROUTINE(CNV_mabGT_marc);  // [cnv_mabGT_marc] series 800, 810 or 830 with 490
CNV_ROUTINE(CNV_mabQUE_marc); // [cnv_mabQUE_marc] host item
CNV_ROUTINE(CNV_mabSWT_marc); // [cnv_mabSWT_marc] subject heading 6XX and chain 689
CNV_ROUTINE(CNV_mabLDR_marc); // [cnv_mabLDR_marc] the leader
CNV_ROUTINE(CNV_mabTIT_marc); // [cnv_mabTIT_marc] title subfields of 245
CNV_ROUTINE(CNV_punct_marc);  // [cnv_punct_marc] end punctuation, then as cnv_norm
