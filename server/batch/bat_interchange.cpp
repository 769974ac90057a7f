// Borrower interchange and consortium synchronisation jobs.
// Until a command's service is built, its handler answers BAT_NotThere.
#include "server/batch/bat.h"

int BAT_ConsBalance(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_ConsRefresh(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_ConsUpload(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
