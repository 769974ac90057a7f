// The loan history of an item: its newest history record.
#pragma once

/// Selects "ITEMS" and gives in *history the newest loan-history record of item (of its "LNH"
/// links the one stored last, the highest number): 0, or -457 with *history 0 when the item has none (also when the pool
/// defines no such link); a link-list error otherwise.
int LOAN_LatestHistory(long item, long *history);
