// The ZIZ script command.
// Until a command's service is built, its handler answers BAT_NotThere.
#include "server/batch/bat.h"

int BAT_RunZIZ(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
