// Circulation jobs: notices, loan and hold lists, cash lists, block dates, lender statistics and the RFID command.
// Until a command's service is built, its handler answers BAT_NotThere.
#include "server/batch/bat.h"

int BAT_Appeal(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_BorrList(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_Blockdate(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_BibLoans(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_CashDel(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_CashList(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_LenderHits(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_DDNotify(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_HoldDel(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_HoldList(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_LoanOver(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_CashPaid(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_Recall(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_Remind(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_RFID(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
