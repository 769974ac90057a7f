// The record commands whose service is not built here yet.
// Until a command's service is built, its handler answers BAT_NotThere.
#include "server/batch/bat.h"


int BAT_Report(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
