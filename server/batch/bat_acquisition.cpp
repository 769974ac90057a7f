// Acquisitions and serials jobs: orders, claims, budgets, currencies, vendors, routing lists, subscriptions, binding and acquisition statistics.
// Until a command's service is built, its handler answers BAT_NotThere.
#include "server/batch/bat.h"

int BAT_PurveyorMethod(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_ArrivStat(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_StatGrp(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_Statistic(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
