// The generic conversion routines that conversion tables name for ordinary moves (routine-table
// name in brackets). Each takes (target, source, source field, source subfield or none, entry)
// and returns 0 or a negative message number. "The value" is the source subfield when one is
// given, else the source field's data.
#pragma once

#include "server/interchange/conversion/cnv.h"

#define CNV_ROUTINE(name)                                                                      \
    int name(Record *target, Record *source, FieldDesc *field, FieldDesc *subfield,            \
             ConversionEntry *entry)

CNV_ROUTINE(CNV_PutField);   // [cnv_copy] a copy of the whole source field
CNV_ROUTINE(CNV_TabField);   // [cnv_norm] the value at the target, a new field by default
CNV_ROUTINE(CNV_UpdField);   // [cnv_update] replaces the target element, else inserts it
CNV_ROUTINE(CNV_CatField);   // [cnv_cat] appends to the target element after the separator
CNV_ROUTINE(CNV_DelField);   // [cnv_delete] drops the element
CNV_ROUTINE(CNV_PreField);   // [cnv_prefix] parameter + value
CNV_ROUTINE(CNV_SufField);   // [cnv_suffix] value + parameter
CNV_ROUTINE(CNV_GNDLink);    // [cnv_gndlink] parameter "value" with the source indicators
CNV_ROUTINE(CNV_IncField);   // [cnv_increm] under the first free tag, counting up by the step
CNV_ROUTINE(CNV_SubStr);     // [cnv_substr] start,length of the value
CNV_ROUTINE(CNV_AllSub);     // [cnv_all_subfields] the subfields joined by "/"
CNV_ROUTINE(CNV_ArrangeSub); // [cnv_arrange_subfd] codes[|separator]: subfields in that order
CNV_ROUTINE(CNV_TabKey);     // [cnv_tabkey] the label a table format gives the value as code
CNV_ROUTINE(CNV_EditField);  // [cnv_edit] a display format's text, or a linked record's value
CNV_ROUTINE(CNV_CondTag);    // [cnv_cond_tag] only when the source has a value at the reference
CNV_ROUTINE(CNV_CondNoTag);  // [cnv_cond_notag] only when it has none
CNV_ROUTINE(CNV_ShiftAuth);  // [cnv_shift_auth] one occurrence back when the target has the
                             // reference
