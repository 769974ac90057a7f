// The pool's own fields of a link and of its sequence, read from the data dictionary.
#include "server/circulation/ciu_fields.h"

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/services/utl.h"

namespace {

// Looks up in the data dictionary which field links file from to file to and builds its reference,
// such as "BIB" or "BIB$L". Both public functions go through linkRef and differ just in the
// designation they ask for; fallback must not be null, because it becomes a std::string.
std::string linkRef(const char *from, const char *to, const char *fallback, bool sequence) {
    ApplDictFile *source = UTL_FindFile(from), *target = UTL_FindFile(to);
    if (source == nullptr || target == nullptr || source->dd_file == nullptr ||
        target->dd_file == nullptr)
        return fallback;
    for (DataDictLink *l = source->dd_file->links; l != nullptr; l = l->next) {
        if (l->target_file != target->dd_file || l->link_tags == nullptr) continue;
        const FieldDesignation &d = sequence ? l->link_tags->seq_tag : l->link_tags->link_tag;
        // A matching link without the wanted designation is passed over, so a later link to the
        // same file can still supply it.
        if (d.tag_entry == nullptr) continue;
        std::string ref = d.tag_entry->tag;
        if (d.subfield_entry != nullptr) ref += std::string("$") + d.subfield_entry->tag;
        return ref;
    }
    return fallback;
}

} // namespace

std::string CIU_LinkField(const char *from, const char *to, const char *fallback) {
    return linkRef(from, to, fallback, false);
}

std::string CIU_SequenceField(const char *from, const char *to, const char *fallback) {
    return linkRef(from, to, fallback, true);
}
