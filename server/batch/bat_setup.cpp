// Setup parameter and code table commands.
// Until a command's service is built, its handler answers BAT_NotThere.
#include "server/batch/bat.h"

int BAT_SetupExp(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_SetupImp(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_SetupLod(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_SetupGet(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_SetupPut(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_SetupDelEnt(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_SetupDelBlk(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_TableExp(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_TableImp(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_TableUpg(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_TableLod(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_TableGet(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_TablePut(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_TableDelEnt(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_TableDelTab(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
