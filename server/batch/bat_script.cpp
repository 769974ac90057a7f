// The ZIZ script command RUN_ZIZ and BAT_ExecZIZ, the entry that the import, export and
// conversion steps share: a script read with its includes runs with the file built-ins;
// what it prints becomes protocol lines.
#include <cctype>
#include <cstdio>
#include <string>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/usr.h"
#include "server/foundation/mem.h"
#include "server/script/ziz/ziz.h"

namespace {

constexpr int ADM_FLAG = 9; // scripts read and write files and records: administrators only

// The script prints in pieces; each finished line becomes one protocol and console line.
std::string pending;

void scriptOutput(const char *text) {
    pending += text != nullptr ? text : "";
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        BAT_MsgText(pending.substr(0, end).c_str(), 0);
        pending.erase(0, end + 1);
    }
}

void flushOutput() {
    if (!pending.empty()) BAT_MsgText(pending.c_str(), 0);
    pending.clear();
}

// A message or error report is a line of its own.
void scriptLine(const char *text) {
    flushOutput();
    std::string t = text != nullptr ? text : "";
    while (!t.empty() && t.back() == '\n')
        t.pop_back();
    BAT_MsgText(t.c_str(), 0);
}

// A program that gives no database built-ins: a script that calls one ends with the
// interpreter's unknown-name error, and the protocol says why.
int databaseNotThere(int release) {
    if (release == 0) BAT_MsgProt("ZIZ database built-ins not there", 0);
    return 0;
}

} // namespace

int BAT_ExecZIZ(const char *script, char save) {
    ApplDictPool *pool = COMM.current_pool;
    ApplDictFile *file = COMM.current_file;
    DataBuffer *source = nullptr;
    int rc;
    if (script == nullptr || ZIZ_ReadSource(script, &source, scriptLine) != 0 ||
        source == nullptr) {
        ZIZ_ClearSource(0);
        rc = BAT_E_SCRIPT;
    } else {
        psiextension = inst_fioext;
        psiext2 = BAT_Services.ziz_database != nullptr ? BAT_Services.ziz_database
                                                       : databaseNotThere;
        if (psisetup(0, 0, 0) == 0) {
            rc = BAT_E_MEMORY;
        } else {
            rc = ziz(static_cast<int>(source->length), source->data, save, scriptOutput,
                     scriptLine, nullptr);
            flushOutput();
            psiclear();
        }
        ZIZ_ClearSource(0);
    }
    COMM.current_pool = pool;
    COMM.current_file = file;
    return rc;
}

int BAT_RunZIZ(BatchParmList *command, BatchReply *) {
    int rc = USR_CheckPerm(COMM.current_user, ADM_FLAG);
    if (rc < 0) return rc;
    rc = BAT_OpenGen(command, nullptr, nullptr);
    if (rc < 0) return rc;
    char name[101];
    char save[2];
    BAT_ParmCopy(command, "SCRIPT", name, nullptr, 100, 0);
    BAT_ParmCopy(command, "SAVE", save, BAT_ParmDefault(command, "SAVE"), 1, 1);
    if (save[0] == '\0') save[0] = 'Y', save[1] = '\0';
    char line[160];
    std::snprintf(line, sizeof line, "SCRIPT=%s SAVE=%s", name, save);
    BAT_MsgLog(line, 0);
    // The script is taken only from the ZIZ script folder.
    char path[BAT_PATH_MAX];
    if (name[0] == '\0' || BAT_SafePath(BAT_PATH_SCRIPT, name, path) != 0) {
        BAT_MsgText("script outside the script folder refused", 0);
        return BAT_E_PARAM;
    }
    return BAT_ExecZIZ(path, save[0]);
}
