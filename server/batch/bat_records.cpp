// Record search and list commands, the XML interface, linked sets, reports, publishing, selective dissemination, call numbers and link checks.
// Until a command's service is built, its handler answers BAT_NotThere.
#include "server/batch/bat.h"


int BAT_XFind(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_XGetRecord(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_XPutRecord(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_XNewRecord(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_XDelRecord(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_OAIExport(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_TavroAvail(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_KezSign(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_SdiGet(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_SdiNew(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_SdiModify(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_SdiDelete(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_SdiSearch(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_SdiAll(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_SdiRun(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
