// Information, job log and shutdown commands.
// Until a command's service is built, its handler answers BAT_NotThere.
#include "server/batch/bat.h"

int BAT_Display(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_Shutdown(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_GetInfo(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_SetShut(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_LogInfo(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
