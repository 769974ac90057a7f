// Small helpers of the common handlers (reqc_help.h).
#include "server/foundation/str.h"
#include "server/requests/common/reqc_help.h"

#include <cstdio>
#include <cstring>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/records/field_references.h"
#include "server/records/numbering.h"
#include "server/services/utl.h"

namespace {

// The field that one designation of the link of file `from` to file `to` names, else fallback.
std::string linkDesignation(const char *from, const char *to,
                            FieldDesignation DataDictLinkTag::*which, const char *fallback) {
    ApplDictFile *source = UTL_FindFile(from), *target = UTL_FindFile(to);
    if (source == nullptr || target == nullptr || source->dd_file == nullptr ||
        target->dd_file == nullptr)
        return fallback;
    for (DataDictLink *l = source->dd_file->links; l != nullptr; l = l->next) {
        if (l->target_file != target->dd_file || l->link_tags == nullptr) continue;
        const FieldDesignation &d = l->link_tags->*which;
        if (d.tag_entry == nullptr) continue;
        std::string ref = d.tag_entry->tag;
        if (d.subfield_entry != nullptr) ref += std::string("$") + d.subfield_entry->tag;
        return ref;
    }
    return fallback;
}

} // namespace

bool REQC_IsAction(const char *action, const char *word) {
    return std::strncmp(action, word, std::strlen(word)) == 0;
}

void REQC_SetText(char *target, size_t size, const std::string &value) {
    std::snprintf(target, size, "%s", value.c_str());
}

std::string REQC_LinkField(const char *from, const char *to, const char *fallback) {
    return linkDesignation(from, to, &DataDictLinkTag::link_tag, fallback);
}

std::string REQC_SequenceField(const char *from, const char *to, const char *fallback) {
    return linkDesignation(from, to, &DataDictLinkTag::seq_tag, fallback);
}

int REQC_NumberItemFields(const REQC_NumberRow *rows, size_t count) {
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    REQC_Record work;
    if ((rc = REC_Init(&work.rec, REC_MaxRecLen(), REC_EXTERNAL)) != 0) return rc;
    for (size_t i = 0; i < count; ++i)
        if (!STR_Trim(rows[i].value).empty() &&
            (rc = RCS_Put(&work.rec, rows[i].ref, STR_Trim(rows[i].value).c_str())) < 0)
            return rc;
    rc = NUMB_Record(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &work.rec, 'U');
    if (rc < 0) return rc;
    for (size_t i = 0; i < count; ++i) {
        char buf[256] = "";
        if (RCS_Get(&work.rec, rows[i].ref, buf, static_cast<int>(rows[i].size) - 1) == 0)
            REQC_SetText(rows[i].value, rows[i].size, buf);
    }
    return 0;
}
