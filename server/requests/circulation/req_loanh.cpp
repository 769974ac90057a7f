// The newest loan-history record of an item.
#include "server/requests/circulation/req_loanh.h"

#include "server/foundation/lst.h"
#include "server/services/utl.h"

int LOAN_LatestHistory(long item, long *history) {
    *history = 0;
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    IdList links{};
    if (LST_Alloc(&links, 0) != 0) return -501;
    rc = UTL_GetLinkList(static_cast<uint32_t>(item), "LNH", nullptr, &links);
    if (rc == UTL_E_NO_LINK) rc = 0;
    // The newest record is the one stored last: the highest number, whatever order the
    // link list keeps.
    for (uint32_t i = 0; rc == 0 && i < links.count; ++i)
        if (links.ids[i] > *history) *history = links.ids[i];
    LST_Free(&links);
    if (rc != 0) return rc;
    return *history != 0 ? 0 : UTL_E_NOT_STORED;
}
