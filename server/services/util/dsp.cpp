// Display helpers and sublibrary checks (dsp.h).
#include "server/services/util/dsp.h"

#include <cstdio>
#include <cstring>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_edit.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/tab.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usp.h"
#include "server/dictionary/usr.h"
#include "server/services/utl.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"
#include "server/foundation/par.h"
#include "server/records/editing.h"
#include "server/records/format_lookup.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/services/util/rdr.h"

// Builds display texts from records through named forms and answers questions about sublibraries,
// table entries and list positions. UTL_WinDecoration does the rendering for the title, bar and
// node texts: it needs a current pool and file in COMM and gives UTL_E_NO_FORM when the form is
// absent, has no tags or cannot be rendered. Return values differ: UTL_OwnItem and
// UTL_ValidateSublib give 1 for yes, while UTL_CheckSubPerm and UTL_GetTabentry give 0 for
// success.
int UTL_WinDecoration(Record *rec, const char *form, char *out, size_t size) {
    if (out != nullptr && size > 0) out[0] = 0;
    if (COMM.current_pool == nullptr || COMM.current_file == nullptr) return UTL_E_NO_FORM;
    ApplDictFormat *format = FRM_GetDisplayForm(form);
    if (format == nullptr || format->tags == nullptr) return UTL_E_NO_FORM;
    DataBuffer text{};
    int rc = EDT_Record(&text, format->tags, rec);
    if (rc != 0) {
        MEM_DataFree(&text);
        return UTL_E_NO_FORM;
    }
    if (out != nullptr && size > 0) {
        size_t n = text.length < size ? text.length : size;
        // An empty result may come without any storage.
        if (n > 0) std::memcpy(out, text.data, n);
        out[n] = 0;
    }
    MEM_DataFree(&text);
    return 0;
}

int UTL_TitInfo(long number, const char *form, char *out, size_t size) {
    // Kept so that the caller's current file stands again on return, whether or not the read and
    // the rendering worked.
    ApplDictFile *caller = COMM.current_file;
    Record rec{};
    int rc = UTL_ReadRecFix("BIBLS", number, nullptr, &rec);
    if (rc == 0) {
        rc = UTL_WinDecoration(&rec, form, out, size);
        REC_Free(&rec);
    }
    COMM.current_file = caller;
    return rc;
}

int UTL_BarInfo(Record *rec, char *out, size_t size) {
    return UTL_WinDecoration(rec, "BARINFO", out, size);
}

int UTL_NodeInfo(Record *rec, char *out, size_t size) {
    return UTL_WinDecoration(rec, "NODEINFO", out, size);
}

int UTL_CopyTag(Record *source, const char *ref, Record *target, const char *ref2) {
    char value[1024];
    // An absent or empty source field is no error: the target stays untouched and 0 comes back, so
    // 0 does not prove that a copy was made.
    if (RCS_Get(source, ref, value, 1023) != 0 || value[0] == 0) return 0;
    return RCS_Put(target, ref2, value);
}

int UTL_OwnItem(long item) {
    const char *mode = PAR_GetString(COMM.config_set, "Sublibs", "SublibMode");
    // Unless SublibMode begins with Y, every item counts as own and no record is read.
    if (mode == nullptr || mode[0] != 'Y') return 1;
    Record rec{};
    if (UTL_ReadRecFix("ITEMS", item, nullptr, &rec) != 0) return 0;
    char sub[16] = "";
    RCS_Get(&rec, "SUB", sub, 10);
    REC_Free(&rec);
    // A fixed-width sublibrary field is blank-filled.
    for (size_t n = std::strlen(sub); n > 0 && sub[n - 1] == ' ';)
        sub[--n] = 0;
    // With COMM.sublibrary "LAW", a stored "LAW" followed by two blanks is cut from 5 to 3
    // characters and matches; upper and lower case differ.
    return std::strcmp(sub, COMM.sublibrary) == 0 ? 1 : 0;
}

int UTL_CheckSubPerm(const char *sublibrary) {
    if (sublibrary == nullptr || sublibrary[0] == 0 || std::strcmp(sublibrary, COMM.sublibrary) == 0)
        return 0;
    const char *user = COMM.current_user != nullptr ? COMM.current_user->name : "";
    int granted = USP_Check(user, USP_MOD_ADMIN, -1);
    // A 0 for the admin module is not yet a refusal: USP_BAT_FOREIGN_SUBLIB can still allow it,
    // but only with an answer of exactly 1.
    if (granted == 0) return USP_Check(user, -1, USP_BAT_FOREIGN_SUBLIB) == 1 ? 0 : -1;
    if (granted == 1) return 0;
    // Reached for answers other than 0 and 1: a nonzero USR_CheckPerm refuses with -1, otherwise
    // that answer itself goes back to the caller.
    return USR_CheckPerm(COMM.current_user, USP_MOD_ADMIN) != 0 ? -1 : granted;
}

int UTL_ValidateSublib(const char *code) {
    if (code == nullptr || code[0] == 0 || COMM.current_pool == nullptr ||
        COMM.current_pool->dd_pool == nullptr)
        return 0;
    DataDictPool *pool = COMM.current_pool->dd_pool;
    char sub[SUP_SUBLIB_SIZE] = "";
    char table[SUP_TABLE_NAME_SIZE] = "SUBLIB";
    char key[TAB_LINE_KEY_SIZE] = "";
    char text[SUP_TEXT_SIZE] = "";
    // The first pass asks with SET and blank keys, later ones with GET; the line from SET is
    // tested too, so the first code is not skipped.
    for (const char *mode = "SET";; mode = "GET") {
        if (SUP_GetSeq(mode, pool->name, pool->setup_file, sub, table, key, text) != 0) return 0;
        // The table's lines carry no sublibrary; past them the walk is over.
        if (sub[0] != 0 || STR_CmpNoCase(table, "SUBLIB") != 0) return 0;
        if (std::strcmp(key, code) == 0) return 1;
    }
}

int UTL_GetTabentry(const char *form, const char *code, char *out, size_t size) {
    if (out != nullptr && size > 0) out[0] = 0;
    if (COMM.current_pool == nullptr || code == nullptr) return 1;
    ApplDictFormat *format = FRM_GetTableForm(form);
    if (format == nullptr) return 1;
    for (EditNode *e = format->tags; e != nullptr; e = e->next) {
        // The first entry with this code wins; one without text still returns 0, with out empty.
        if (e->info == nullptr || std::strcmp(e->info, code) != 0) continue;
        if (out != nullptr && size > 0)
            std::snprintf(out, size, "%s", e->text != nullptr ? GTX_Text("Text", e->text) : "");
        return 0;
    }
    return 1;
}

long UTL_SetLineNumber(long number, long sequence, const char *file, const char *linked,
                       const IdList *list, int *line) {
    // 1 also stays when the lookup fails or the number is not in the list, so line alone does not
    // prove a match.
    if (line != nullptr) *line = 1;
    uint32_t found = 0;
    if (UTL_GetId(file != nullptr ? file : "BIBLS", linked, static_cast<uint32_t>(number), sequence,
                  &found) != 0)
        return 0;
    // Positions count from 1: with ids 40, 17, 93 and found 17, i is 1 and line becomes 2.
    for (uint32_t i = 0; list != nullptr && line != nullptr && i < list->count; ++i)
        if (static_cast<uint32_t>(list->ids[i]) == found) {
            *line = static_cast<int>(i) + 1;
            break;
        }
    return static_cast<long>(found);
}
