// Holdings call numbers: the call number of a holdings record (field 852, subfields k, h, i
// and m joined) copied into subfield a of field 100 of the items linked to it along the
// holdings file's application link "MEX". An item whose field A81 begins with "Y" keeps its
// own call number.
#pragma once

#include "server/records/rec.h"

constexpr int HOL_CALL_MAX = 107; // call number bytes at most (an area of 108)

/// Updates the items of the holdings record rec (the current application file is the holdings
/// file). Every item is tried: 0 when all were updated (or there is nothing to do); else the
/// first negative result of reading or storing an item, or 1 when an item does not exist.
int HOL_Update(Record *rec);
