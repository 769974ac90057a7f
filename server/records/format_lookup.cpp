// Format lookup for the current pool and file.
#include "server/records/format_lookup.h"

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"

namespace {

ApplDictFormat *lookup(char kind, const char *name) {
    const char *pool = COMM.current_pool ? COMM.current_pool->name : nullptr;
    ApplDictFile *file = COMM.current_file;
    ApplDictFormat *f =
        GEN_ADFormat(COMM.appl_dict.formats, kind, name, pool, file ? file->name : nullptr);
    if (f == nullptr && file && file->format_file && file->format_file[0])
        f = GEN_ADFormat(COMM.appl_dict.formats, kind, name, pool, file->format_file);
    return f;
}

} // namespace

ApplDictFormat *FRM_GetDisplayForm(const char *name) {
    return lookup(AD_FORM_DISPLAY, name);
}
ApplDictFormat *FRM_GetListForm(const char *name) {
    return lookup(AD_FORM_LIST, name);
}
ApplDictFormat *FRM_GetPrintForm(const char *name) {
    return lookup(AD_FORM_PRINT, name);
}
ApplDictFormat *FRM_GetSortForm(const char *name) {
    return lookup(AD_FORM_SORT, name);
}

ApplDictFormat *FRM_GetTableForm(const char *name) {
    return GEN_ADFormat(COMM.appl_dict.formats, AD_FORM_TABLE, name,
                        COMM.current_pool ? COMM.current_pool->name : nullptr, nullptr);
}
