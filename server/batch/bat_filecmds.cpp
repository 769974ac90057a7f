// File transfer, print directory and mail commands.
// Until a command's service is built, its handler answers BAT_NotThere.
#include "server/batch/bat.h"

int BAT_DelFile(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_FilePut(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_FileGet(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_MailDir(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_MailFile(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_PrintDir(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
