// Database administration jobs: check, index and link rebuild, deletion, unload and load, save and restore, journal replay and release, pool formatting and protocol, number ranges, record update by script.
// Until a command's service is built, its handler answers BAT_NotThere.
#include "server/batch/bat.h"

int BAT_Check(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_Delete(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_DelRecord(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_DelMaster(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_Index(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_Link(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_DumpLoad(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_DumpUnload(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_PoolInit(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_PoolProt(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_Recover(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_Release(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_SaveReload(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_SaveUnload(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_SaveProt(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_StopLoad(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_NumbAdd(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_NumbDel(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_NumbList(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_NumbSet(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_NumbUpd(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_NumbExport(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_NumbImport(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_Update(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
