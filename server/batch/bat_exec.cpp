// The batch command table, the executor BAT_Exec and EXECUTE (BAT_Cmnd).
//
// A command line's name is looked up exactly in the table (HELP's order); the row says
// whether the command gets a job entry with a job protocol and START/END job lines. Command
// files of EXECUTE: one command per line, lines beginning with NUL, newline, CR, '!' or '*'
// skipped; POOL=, SUBLIB= and LANGUAGE= carry from line to line; the lines run inside the
// EXECUTE job (no job entry of their own).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "server/foundation/storage/dbm.h"
#include "server/batch/bat.h"
#include "server/batch/bat_task.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/job.h"
#include "server/dictionary/usr.h"
#include "server/foundation/mem.h"

namespace {

// Under Server's loop every command runs as a batch task: the long ones yield in their record
// loops (BAT_Yield), so the loop serves the other connections between slices. A row says why
// where a long command does not yield.
const BatchCommandEntry table[] = {
    {"APPEAL", 'Y', 'Y', {0, 0}, BAT_Appeal},
    {"PRV_METHOD", 'Y', 'Y', {0, 0}, BAT_PurveyorMethod},
    {"BALANCE", 'Y', 'Y', {0, 0}, BAT_ConsBalance},
    {"REFRESH", 'Y', 'Y', {0, 0}, BAT_ConsRefresh},
    {"BIND_VOLS", 'Y', 'Y', {0, 0}, BAT_BindVolumes},
    {"BORR_LIST", 'Y', 'Y', {0, 0}, BAT_BorrList},
    {"BLOCKDATE", 'Y', 'Y', {0, 0}, BAT_Blockdate},
    {"BIB_LOANS", 'Y', 'Y', {0, 0}, BAT_BibLoans},
    {"BUDG_CRO", 'Y', 'Y', {0, 0}, BAT_BudgCrO},
    {"BUDG_LIST", 'Y', 'Y', {0, 0}, BAT_BudgList},
    {"BUDG_SWAP", 'Y', 'Y', {0, 0}, BAT_SwapBudget},
    {"CASH_DEL", 'Y', 'Y', {0, 0}, BAT_CashDel},
    {"CASH_LIST", 'Y', 'Y', {0, 0}, BAT_CashList},
    // Yields per item; the storage engine's own walk of the pool at the end is one call.
    {"CHECK", 'Y', 'Y', {0, 0}, BAT_Check},
    {"LEND_HITS", 'Y', 'Y', {0, 0}, BAT_LenderHits},
    {"CLAIM", 'Y', 'Y', {0, 0}, BAT_Claim},
    {"CURR_LIST", 'Y', 'Y', {0, 0}, BAT_CurrList},
    {"DDNOTIFY", 'Y', 'Y', {0, 0}, BAT_DDNotify},
    {"DELETE", 'Y', 'Y', {0, 0}, BAT_Delete},
    {"DEL_FILE", 'Y', 'Y', {0, 0}, BAT_DelFile},
    {"DELREC", 'Y', 'Y', {0, 0}, BAT_DelRecord},
    {"DELMASTER", 'Y', 'Y', {0, 0}, BAT_DelMaster},
    {"DISPLAY", 'N', 'N', {0, 0}, BAT_Display},
    {"DOWN", 'N', 'N', {0, 0}, BAT_Shutdown},
    {"END", 'N', 'N', {0, 0}, nullptr},
    {"EXECUTE", 'Y', 'Y', {0, 0}, BAT_Cmnd},
    {"EXPORT", 'Y', 'Y', {0, 0}, BAT_Export},
    {"EXPLINK", 'Y', 'Y', {0, 0}, BAT_ExpLink},
    {"FILTER", 'N', 'N', {0, 0}, BAT_Filter},
    {"FILE_PUT", 'N', 'N', {0, 0}, BAT_FilePut},
    {"FILE_GET", 'N', 'N', {0, 0}, BAT_FileGet},
    {"MAIL_DIR", 'N', 'N', {0, 0}, BAT_MailDir},
    {"MAIL_FILE", 'Y', 'Y', {0, 0}, BAT_MailFile},
    {"PUBLISH", 'Y', 'Y', {0, 0}, BAT_OAIExport},
    {"HELP", 'N', 'N', {0, 0}, nullptr},
    {"HOLD_DEL", 'Y', 'Y', {0, 0}, BAT_HoldDel},
    {"HOLD_LIST", 'Y', 'Y', {0, 0}, BAT_HoldList},
    {"GET_INFO", 'N', 'N', {0, 0}, BAT_GetInfo},
    {"KEZSIGN", 'Y', 'Y', {0, 0}, BAT_KezSign},
    {"IMPORT", 'Y', 'Y', {0, 0}, BAT_Import},
    {"INDEX", 'Y', 'Y', {0, 0}, BAT_Index},
    {"ARRIVSTAT", 'Y', 'Y', {0, 0}, BAT_ArrivStat},
    {"CLAIM_ISS", 'Y', 'Y', {0, 0}, BAT_IssueClaim},
    {"ITEM_INV", 'Y', 'Y', {0, 0}, BAT_ItemLInv},
    {"ITEM_NEW", 'Y', 'Y', {0, 0}, BAT_ItemLNew},
    {"INVH_LIST", 'Y', 'Y', {0, 0}, BAT_InvhList},
    {"LINK", 'Y', 'Y', {0, 0}, BAT_Link},
    {"LIST", 'Y', 'Y', {0, 0}, BAT_List},
    {"XLIST", 'Y', 'Y', {0, 0}, BAT_List},
    {"LIST_SET", 'N', 'N', {0, 0}, BAT_ListSet},
    {"LOAD", 'Y', 'Y', {0, 0}, BAT_DumpLoad},
    {"LOAN_OVER", 'Y', 'Y', {0, 0}, BAT_LoanOver},
    {"LOGIN", 'N', 'N', {0, 0}, nullptr},
    {"NUMB_ADD", 'Y', 'Y', {0, 0}, BAT_NumbAdd},
    {"NUMB_DEL", 'Y', 'Y', {0, 0}, BAT_NumbDel},
    {"NUMB_LIST", 'Y', 'Y', {0, 0}, BAT_NumbList},
    {"NUMB_SET", 'Y', 'Y', {0, 0}, BAT_NumbSet},
    {"NUMB_UPD", 'Y', 'Y', {0, 0}, BAT_NumbUpd},
    {"NUMB_EXP", 'Y', 'Y', {0, 0}, BAT_NumbExport},
    {"NUMB_IMP", 'Y', 'Y', {0, 0}, BAT_NumbImport},
    {"ORDER", 'Y', 'Y', {0, 0}, BAT_Order},
    {"ORDR_LIST", 'Y', 'Y', {0, 0}, BAT_OrdrList},
    {"PAY_LIST", 'Y', 'Y', {0, 0}, BAT_CashPaid},
    {"PLIF_IMP", 'Y', 'Y', {0, 0}, BAT_PlifImp},
    {"TAVROAVL", 'N', 'N', {0, 0}, BAT_TavroAvail},
    {"PRINT_DIR", 'N', 'N', {0, 0}, BAT_PrintDir},
    {"PLIF_EXP", 'Y', 'Y', {0, 0}, BAT_PlifExp},
    {"POOL_INIT", 'Y', 'Y', {0, 0}, BAT_PoolInit},
    {"POOL_PROT", 'Y', 'Y', {0, 0}, BAT_PoolProt},
    {"PURGE", 'Y', 'Y', {0, 0}, BAT_Purge},
    {"RECALL", 'Y', 'Y', {0, 0}, BAT_Recall},
    {"RECOVER", 'Y', 'Y', {0, 0}, BAT_Recover},
    {"RELEASE", 'Y', 'Y', {0, 0}, BAT_Release},
    {"REMIND", 'Y', 'Y', {0, 0}, BAT_Remind},
    {"REPORT", 'Y', 'Y', {0, 0}, BAT_Report},
    // No yield: it writes the pool's files under the pool's lock, and a request between
    // slices would open the pool and read files half written.
    {"RESTORE", 'Y', 'Y', {0, 0}, BAT_SaveReload},
    {"ROUT_ITEM", 'Y', 'Y', {0, 0}, BAT_RtlItemList},
    {"ROUT_MEMB", 'Y', 'Y', {0, 0}, BAT_RtlMember},
    {"ROUT_USER", 'Y', 'Y', {0, 0}, BAT_RtlUserList},
    {"RUN_ZIZ", 'Y', 'Y', {0, 0}, BAT_RunZIZ},
    // No yield: the copies must be of one moment of the pool, which a request between slices
    // would change (the lock is the process's own and keeps no request of Server out).
    {"SAVE", 'Y', 'Y', {0, 0}, BAT_SaveUnload},
    {"SAVE_PROT", 'Y', 'Y', {0, 0}, BAT_SaveProt},
    {"SCAN", 'N', 'N', {0, 0}, BAT_Scan},
    {"SDI_GET", 'N', 'N', {0, 0}, BAT_SdiGet},
    {"SDI_NEW", 'N', 'N', {0, 0}, BAT_SdiNew},
    {"SDI_MODIFY", 'N', 'N', {0, 0}, BAT_SdiModify},
    {"SDI_DELETE", 'N', 'N', {0, 0}, BAT_SdiDelete},
    {"SDI_SEARCH", 'N', 'N', {0, 0}, BAT_SdiSearch},
    {"SDI_ALL", 'Y', 'Y', {0, 0}, BAT_SdiAll},
    {"SDI_RUN", 'Y', 'Y', {0, 0}, BAT_SdiRun},
    // No yield: the query is one call of the search engine below the batch jobs; its window
    // lines are one page.
    {"SEARCH", 'N', 'N', {0, 0}, BAT_Search},
    {"GET", 'N', 'N', {0, 0}, BAT_Get},
    {"SETSHUT", 'N', 'N', {0, 0}, BAT_SetShut},
    {"SETUP_EXP", 'Y', 'Y', {0, 0}, BAT_SetupExp},
    {"SETUP_IMP", 'Y', 'Y', {0, 0}, BAT_SetupImp},
    {"SETUP_LOD", 'Y', 'Y', {0, 0}, BAT_SetupLod},
    {"SETUP_GET", 'N', 'N', {0, 0}, BAT_SetupGet},
    {"SETUP_PUT", 'Y', 'Y', {0, 0}, BAT_SetupPut},
    {"SETUP_DEL", 'Y', 'Y', {0, 0}, BAT_SetupDelEnt},
    {"SETUP_DLB", 'Y', 'Y', {0, 0}, BAT_SetupDelBlk},
    {"STAT_GRP", 'Y', 'Y', {0, 0}, BAT_StatGrp},
    {"STATISTIC", 'Y', 'Y', {0, 0}, BAT_Statistic},
    {"STOP_LOAD", 'Y', 'Y', {0, 0}, BAT_StopLoad},
    {"STORD_CLM", 'Y', 'Y', {0, 0}, BAT_StOrdClaim},
    {"SUBS_RENEW", 'Y', 'Y', {0, 0}, BAT_SubsRenew},
    {"TABLE_EXP", 'Y', 'Y', {0, 0}, BAT_TableExp},
    {"TABLE_IMP", 'Y', 'Y', {0, 0}, BAT_TableImp},
    {"TABLE_UPG", 'Y', 'Y', {0, 0}, BAT_TableUpg},
    {"TABLE_LOD", 'Y', 'Y', {0, 0}, BAT_TableLod},
    {"TABLE_GET", 'N', 'N', {0, 0}, BAT_TableGet},
    {"TABLE_PUT", 'Y', 'Y', {0, 0}, BAT_TablePut},
    {"TABLE_DEL", 'Y', 'Y', {0, 0}, BAT_TableDelEnt},
    {"TABLE_DLT", 'Y', 'Y', {0, 0}, BAT_TableDelTab},
    {"UNLOAD", 'Y', 'Y', {0, 0}, BAT_DumpUnload},
    {"UPDATE", 'Y', 'Y', {0, 0}, BAT_Update},
    // UPLOAD, BALANCE and REFRESH yield between queue entries and records; each call of the
    // partner itself waits for its answer (its time-out) inside the slice.
    {"UPLOAD", 'Y', 'Y', {0, 0}, BAT_ConsUpload},
    {"CHECK_URL", 'Y', 'Y', {0, 0}, BAT_URLCheck},
    {"USER_ADD", 'Y', 'Y', {0, 0}, BAT_UserAdd},
    {"USER_COPY", 'Y', 'Y', {0, 0}, BAT_UserCopy},
    {"USER_DEL", 'Y', 'Y', {0, 0}, BAT_UserDel},
    // USER_INFO changes nothing and answers in its window lines: no job entry (the web
    // administration sends it on every page view). USER_LIST writes its list to the job's
    // protocol.
    {"USER_INFO", 'N', 'N', {0, 0}, BAT_UserInfo},
    {"USER_LIST", 'Y', 'Y', {0, 0}, BAT_UserList},
    {"USER_UPD", 'Y', 'Y', {0, 0}, BAT_UserUpd},
    {"VEND_LIST", 'Y', 'Y', {0, 0}, BAT_VendList},
    {"VIEWLOG", 'N', 'N', {0, 0}, BAT_LogInfo},
    {"XFIND", 'N', 'N', {0, 0}, BAT_XFind},
    {"XGETREC", 'N', 'N', {0, 0}, BAT_XGetRecord},
    {"XPUTREC", 'N', 'N', {0, 0}, BAT_XPutRecord},
    {"XNEWREC", 'N', 'N', {0, 0}, BAT_XNewRecord},
    {"XGETBOR", 'N', 'N', {0, 0}, BAT_XGetPlif},
    {"XPUTBOR", 'N', 'N', {0, 0}, BAT_XPutPlif},
    {"XDELREC", 'N', 'N', {0, 0}, BAT_XDelRecord},
    {"XINFO", 'N', 'N', {0, 0}, BAT_XGetInfo},
    {"XGET", 'N', 'N', {0, 0}, BAT_XGet},
    {"RFID", 'Y', 'Y', {0, 0}, BAT_RFID},    {"", 'N', 'N', {0, 0}, nullptr},
};

// Depth of EXECUTE calls in progress.
int executeDepth = 0;

void listCommands() {
    for (const BatchCommandEntry *row = table; row->name[0] != '\0'; ++row)
        BAT_MsgText(row->name, 0);
}

void invalidCommand(const char *name) {
    std::string line = std::string("Invalid command \"") + name +
                       "\" - type \"help\" for list of services";
    BAT_MsgText(line.c_str(), 0);
}

bool isHelp(const char *name) {
    const char *h = "HELP";
    for (; *name != '\0' && *h != '\0'; ++name, ++h)
        if (std::toupper(static_cast<unsigned char>(*name)) != *h) return false;
    return *name == '\0' && *h == '\0';
}

bool named(const BatchParmList *list, const char *name) {
    for (int i = 0; i < list->count; ++i)
        if (std::strcmp(list->entries[i].name, name) == 0) return true;
    return false;
}

// Adds a carried value the line does not name; false when it found no free slot.
bool carry(BatchParmList *list, const char *name, const char *value) {
    if (value[0] == '\0' || named(list, name)) return true;
    BAT_ParmExpand(list, name, value);
    return named(list, name);
}

} // namespace

int BAT_CarryParms(BatchParmList *line, BatchCarried *carried) {
    bool ok = carry(line, "POOL", carried->pool) && carry(line, "SUBLIB", carried->sublib) &&
              carry(line, "LANGUAGE", carried->language);
    return ok ? 0 : BAT_E_PARAM;
}

void BAT_CarryTake(const BatchParmList *line, BatchCarried *carried) {
    BAT_ParmCopy(line, "POOL", carried->pool, nullptr, 1, 1);
    BAT_ParmCopy(line, "SUBLIB", carried->sublib, nullptr, 10, 1);
    BAT_ParmCopy(line, "LANGUAGE", carried->language, nullptr, 3, 1);
}

namespace {

struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};

// The current batch command goes back to what it was when the scope ends.
struct CurrentCommand {
    BatchParmList *saved;
    explicit CurrentCommand(BatchParmList *now) : saved(COMM.batch_params) {
        COMM.batch_params = now;
    }
    ~CurrentCommand() { COMM.batch_params = saved; }
};

} // namespace

const BatchCommandEntry *BAT_Table() { return table; }

const BatchCommandEntry *BAT_Lookup(const char *name) {
    const BatchCommandEntry *row = table;
    if (name == nullptr) name = "";
    for (; row->name[0] != '\0'; ++row)
        if (std::strcmp(row->name, name) == 0) break;
    return row;
}

int BAT_Exec(BatchParmList *command, BatchReply *reply) {
    if (command == nullptr) return BAT_E_PARAM;
    const BatchCommandEntry *row = BAT_Lookup(command->command);
    // The list is the current command while it runs; afterwards nothing points into it.
    COMM.batch_params = command;
    command->job_number = 0;
    if (row->job == 'Y') {
        const char *user = COMM.current_user != nullptr ? COMM.current_user->name : "";
        JOB_Open(&command->job_number, row->name, user);
        BAT_MsgProtOpen(command->job_number);
    }
    if (row->message == 'Y') BAT_MsgJob(command->job_number, row->name, 1);

    const char *sublib = BAT_Param(command, "SUBLIB");
    if (sublib[0] != '\0')
        std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "%.*s", CTX_SUBLIBRARY_MAX, sublib);

    int result = 0;
    // A line without a required parameter is refused before the handler runs, naming it.
    const char *missing = row->handler != nullptr ? BAT_MissingParam(command) : nullptr;
    if (missing != nullptr) {
        result = BAT_E_MISSING;
        if (reply != nullptr)
            std::snprintf(reply->error_text, sizeof reply->error_text, "%s",
                          BAT_MissingText(missing).c_str());
    } else if (row->handler != nullptr) {
        result = BAT_CommandRight(command);
        if (result == 0) result = row->handler(command, reply);
        // What the job wrote before it stopped stays; the job ends as cancelled.
        if (BAT_TaskCancelled()) {
            BAT_MsgLog("The job's connection closed: the job is cancelled", 0);
            result = BAT_E_CANCELLED;
        }
    } else if (command->command[0] != '\0') {
        if (isHelp(command->command))
            listCommands();
        else
            invalidCommand(command->command);
    }

    // What the job changed is synced before its end is reported ([Storage] Sync).
    if (DBM_SyncWanted()) {
        const int synced = DBM_SyncChanges();
        if (synced < 0 && result >= 0) result = synced;
    }
    if (row->message == 'Y') {
        if (result < 0 && reply != nullptr && reply->error_text[0] != '\0')
            BAT_MsgErrorText(row->name, result, reply->error_text);
        else if (result < 0)
            BAT_MsgError(row->name, result);
        BAT_MsgJob(command->job_number, row->name, result);
    }
    if (row->job == 'Y') {
        BAT_MsgProtClose();
        JOB_Close(command->job_number, result);
    }
    BAT_PoolClose();
    COMM.batch_params = nullptr; // the list may be gone when the caller goes on
    return result;
}

int BAT_NextCommandLine(FILE *file, char *line, bool &cut) {
    while (std::fgets(line, BAT_LINE_MAX + 2, file) != nullptr) {
        size_t len = std::strlen(line);
        cut = len > 0 && line[len - 1] != '\n' && !std::feof(file);
        if (cut) {
            int c;
            while ((c = std::fgetc(file)) != EOF && c != '\n') {
            }
        }
        char c0 = line[0];
        if (c0 == '\0' || c0 == '\n' || c0 == '\r' || c0 == '!' || c0 == '*') continue;
        line[std::strcspn(line, "\r\n")] = '\0';
        return 1;
    }
    cut = false;
    return 0;
}

int BAT_Cmnd(BatchParmList *command, BatchReply *outer) {
    const char *name = BAT_Param(command, "COMMAND");
    if (name[0] == '\0') return BAT_E_PARAM;
    if (executeDepth >= BAT_EXECUTE_DEPTH) {
        BAT_MsgText("EXECUTE nested too deep", 0);
        return BAT_E_PARAM;
    }
    char path[BAT_PATH_MAX];
    if (BAT_SafePath(BAT_PATH_SCRIPT, name, path) != 0) return BAT_E_PARAM;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path, "r"));
    if (!file) return BAT_E_PARAM;
    std::string log = std::string("COMMAND=") + name;
    BAT_MsgLog(log.c_str(), 0);

    BatchCarried carried{};
    BAT_CarryTake(command, &carried);

    // The lines' replies stay here; the caller of EXECUTE never sees them.
    BatchReply reply{};
    MEM_DataInit(&reply.reply, 10000);
    struct ReplyFree {
        DataBuffer *b;
        ~ReplyFree() { MEM_DataFree(b); }
    } replyFree{&reply.reply};

    ++executeDepth;
    int first = 0;
    char line[BAT_LINE_MAX + 2];
    bool cut = false;
    while (BAT_Yield() == 0 && BAT_NextCommandLine(file.get(), line, cut) == 1) {

        BatchParm entries[BAT_MAX_PARMS];
        BatchParmList list{};
        list.entries = entries;
        reply.error_text[0] = '\0';
        int result = cut ? BAT_E_PARAM : BAT_Parmlist(&list, line);
        if (result == 0) result = BAT_CarryParms(&list, &carried);
        if (result == 0) {
            const BatchCommandEntry *row = BAT_Lookup(list.command);
            BAT_MsgLog(list.command, 0);
            reply.filename[0] = '\0';
            reply.reply.length = 0;
            reply.start = reply.number_lines = reply.total_number_lines = 0;
            list.job_number = command->job_number;
            const char *missing = row->handler != nullptr ? BAT_MissingParam(&list) : nullptr;
            if (missing != nullptr) {
                result = BAT_E_MISSING;
                std::snprintf(reply.error_text, sizeof reply.error_text, "%s",
                              BAT_MissingText(missing).c_str());
            } else if (row->handler != nullptr) {
                CurrentCommand current(&list);
                result = BAT_CommandRight(&list);
                if (result == 0) result = row->handler(&list, &reply);
            }
            BAT_CarryTake(&list, &carried);
        }
        if (result < 0) {
            if (reply.error_text[0] != '\0') BAT_MsgErrorText(line, result, reply.error_text);
            else BAT_MsgError(line, result);
            if (first == 0) {
                first = result;
                // The first failure's own text is the text of the EXECUTE job's failure.
                if (outer != nullptr)
                    std::snprintf(outer->error_text, sizeof outer->error_text, "%s",
                                  reply.error_text);
            }
        }
        BAT_PoolClose();
    }
    --executeDepth;
    return first;
}
