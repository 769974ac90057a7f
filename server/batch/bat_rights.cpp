// The user-table rights of the batch commands that change records, users, tables or files:
// each asks the right of the request that makes the same change, before its own batch
// function right (BAT_Permission), whichever way it came (Console, C9010, EXECUTE).
//
// Record changes of the file named by FILE= (or of the current file) ask that file's right (USR_FileNameRight: titles
// and holdings the cataloguing right, as C0203 asks it, items the items right, patrons the
// circulation right ...); the circulation, items, serials and acquisitions jobs that change
// their records ask that right; print files the jobs right (as C1204); replication of partner
// records the cataloguing right. Users, tables, set-ups, pools, journals, number ranges,
// shutdown, scripts and file transfer ask the administration right.
#include <cstring>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/dictionary/usr_rights.h"

namespace {

constexpr int FILE_RIGHT = -1; // the right of the file named by FILE=

struct CommandRight {
    const char *command;
    int right;
};

constexpr CommandRight kRights[] = {
    // records of the file named by FILE=
    {"XPUTREC", FILE_RIGHT}, {"XNEWREC", FILE_RIGHT}, {"XDELREC", FILE_RIGHT},
    {"DELREC", FILE_RIGHT}, {"DELMASTER", FILE_RIGHT}, {"DELETE", FILE_RIGHT},
    {"UPDATE", FILE_RIGHT}, {"IMPORT", FILE_RIGHT}, {"PURGE", FILE_RIGHT},
    // patrons and what is kept about them
    {"XPUTBOR", USR_RIGHT_CIRCULATION}, {"PLIF_IMP", USR_RIGHT_CIRCULATION},
    {"HOLD_DEL", USR_RIGHT_CIRCULATION}, {"CASH_DEL", USR_RIGHT_CIRCULATION},
    {"BLOCKDATE", USR_RIGHT_CIRCULATION}, {"SDI_NEW", USR_RIGHT_CIRCULATION},
    {"SDI_MODIFY", USR_RIGHT_CIRCULATION}, {"SDI_DELETE", USR_RIGHT_CIRCULATION},
    {"REMIND", USR_RIGHT_CIRCULATION}, {"RECALL", USR_RIGHT_CIRCULATION},
    {"DDNOTIFY", USR_RIGHT_CIRCULATION}, {"APPEAL", USR_RIGHT_CIRCULATION},
    {"RFID", USR_RIGHT_CIRCULATION},
    // items, serials, acquisitions
    {"KEZSIGN", USR_RIGHT_ITEMS}, {"SUBS_RENEW", USR_RIGHT_SERIALS},
    {"CLAIM_ISS", USR_RIGHT_SERIALS}, {"BIND_VOLS", USR_RIGHT_SERIALS},
    {"ROUT_MEMB", USR_RIGHT_SERIALS}, {"ORDER", USR_RIGHT_ACQUISITIONS},
    {"CLAIM", USR_RIGHT_ACQUISITIONS}, {"BUDG_CRO", USR_RIGHT_ACQUISITIONS},
    {"BUDG_SWAP", USR_RIGHT_ACQUISITIONS},
    // partner records replicated into the catalogue
    {"UPLOAD", USR_RIGHT_CATALOGUE}, {"BALANCE", USR_RIGHT_CATALOGUE},
    {"REFRESH", USR_RIGHT_CATALOGUE},
    // print files
    {"DEL_FILE", USR_RIGHT_JOBS}, {"MAIL_FILE", USR_RIGHT_JOBS},
    // users, tables, set-ups, pools, journals, number ranges, shutdown, scripts, files
    {"USER_ADD", USR_RIGHT_ADMIN}, {"USER_COPY", USR_RIGHT_ADMIN},
    {"USER_DEL", USR_RIGHT_ADMIN}, {"USER_UPD", USR_RIGHT_ADMIN},
    {"TABLE_IMP", USR_RIGHT_ADMIN}, {"TABLE_UPG", USR_RIGHT_ADMIN},
    {"TABLE_LOD", USR_RIGHT_ADMIN}, {"TABLE_PUT", USR_RIGHT_ADMIN},
    {"TABLE_DEL", USR_RIGHT_ADMIN}, {"TABLE_DLT", USR_RIGHT_ADMIN},
    {"SETUP_IMP", USR_RIGHT_ADMIN}, {"SETUP_LOD", USR_RIGHT_ADMIN},
    {"SETUP_PUT", USR_RIGHT_ADMIN}, {"SETUP_DEL", USR_RIGHT_ADMIN},
    {"SETUP_DLB", USR_RIGHT_ADMIN}, {"POOL_INIT", USR_RIGHT_ADMIN},
    {"LOAD", USR_RIGHT_ADMIN}, {"STOP_LOAD", USR_RIGHT_ADMIN},
    {"INDEX", USR_RIGHT_ADMIN}, {"LINK", USR_RIGHT_ADMIN},
    {"RESTORE", USR_RIGHT_ADMIN}, {"RECOVER", USR_RIGHT_ADMIN},
    {"RELEASE", USR_RIGHT_ADMIN}, {"NUMB_ADD", USR_RIGHT_ADMIN},
    {"NUMB_DEL", USR_RIGHT_ADMIN}, {"NUMB_SET", USR_RIGHT_ADMIN},
    {"NUMB_UPD", USR_RIGHT_ADMIN}, {"NUMB_IMP", USR_RIGHT_ADMIN},
    {"DOWN", USR_RIGHT_ADMIN}, {"SETSHUT", USR_RIGHT_ADMIN},
    {"RUN_ZIZ", USR_RIGHT_ADMIN}, {"FILE_PUT", USR_RIGHT_ADMIN},
};

// Commands that read the records of the file named by FILE= (or of the current file): for
// patrons and what is kept about them, the circulation right, so that a login that only reads
// the catalogue (the XML interface's) never reads a patron.
constexpr const char *kReads[] = {"EXPORT", "XGETREC", "XGET", "XFIND", "XGETBOR"};

// The pool a command names with POOL=, else the current one.
const ApplDictPool *commandPool(const BatchParmList *command) {
    const char *letter = BAT_Param(command, "POOL");
    if (letter[0] != '\0') return GEN_ADPool(COMM.appl_dict.pools, letter);
    return COMM.current_pool;
}

} // namespace

int BAT_CommandRight(const BatchParmList *command) {
    if (command == nullptr) return 0;
    // The right of the records of the command's file.
    auto fileRight = [command] {
        char file[4] = "";
        BAT_ParmCopy(command, "FILE", file, nullptr, 3, 1);
        // Without FILE= the command works on the current file (a request's library).
        if (file[0] == '\0' && COMM.current_file != nullptr && COMM.current_file->name != nullptr)
            std::strncpy(file, COMM.current_file->name, 3);
        return USR_FileNameRight(commandPool(command), file);
    };
    for (const char *read : kReads) {
        if (std::strcmp(read, command->command) != 0) continue;
        if (std::strcmp(read, "XGETBOR") != 0 && fileRight() != USR_RIGHT_CIRCULATION) break;
        if (COMM.current_user == nullptr || USR_CheckPerm(COMM.current_user, USR_RIGHT_CIRCULATION) != 0) {
            BAT_MsgText(BAT_Format("%s of patron records needs permission %d of the user table", read,
                                   USR_RIGHT_CIRCULATION)
                            .c_str(),
                        0);
            return BAT_E_PERMISSION;
        }
        break;
    }
    for (const CommandRight &r : kRights) {
        if (std::strcmp(r.command, command->command) != 0) continue;
        int right = r.right;
        if (right == FILE_RIGHT) right = fileRight();
        if (COMM.current_user == nullptr || USR_CheckPerm(COMM.current_user, right) != 0) {
            BAT_MsgText(BAT_Format("%s needs permission %d of the user table", r.command, right)
                            .c_str(),
                        0);
            return BAT_E_PERMISSION;
        }
        return 0;
    }
    return 0;
}
