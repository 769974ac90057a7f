// Record search and list commands, the XML interface, linked sets, reports, publishing, selective dissemination, call numbers and link checks.
// Until a command's service is built, its handler answers BAT_NotThere.
#include "server/batch/bat.h"


int BAT_XFind(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_XGetRecord(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_XPutRecord(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_XNewRecord(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_XDelRecord(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_Report(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_OAIExport(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_TavroAvail(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
