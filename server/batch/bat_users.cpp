// Users and their rights.
// Until a command's service is built, its handler answers BAT_NotThere.
#include "server/batch/bat.h"

int BAT_UserAdd(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_UserCopy(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_UserDel(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_UserInfo(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_UserList(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_UserUpd(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
