// Acquisitions and serials jobs: orders, claims, budgets, currencies, vendors, routing lists, subscriptions, binding and acquisition statistics.
// Until a command's service is built, its handler answers BAT_NotThere.
#include "server/batch/bat.h"

// Each handler here passes its command to BAT_NotThere and returns that call's result unchanged,
// so none of them reads a parameter, opens a pool or checks a right itself. The reply parameter
// has no name because nothing is put into it; a file name in the reply stays as the caller left
// it. The handlers share no state and need no order of calls.
int BAT_BindVolumes(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_BudgCrO(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_BudgList(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_SwapBudget(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_Claim(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_CurrList(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_IssueClaim(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_ItemLInv(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_ItemLNew(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_InvhList(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_Order(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_OrdrList(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_RtlItemList(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_RtlMember(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_RtlUserList(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_StOrdClaim(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_SubsRenew(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
// A handler that gains a real body keeps this signature and names the second parameter once it has
// something to report, as BAT_BorrList does with reply->filename.
int BAT_VendList(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
