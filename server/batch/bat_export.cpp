// Record export. Kept in a file of its own: a program with its own export links the other handlers without it.
// Until a command's service is built, its handler answers BAT_NotThere.
#include "server/batch/bat.h"

int BAT_Export(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
