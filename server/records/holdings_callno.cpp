// Copying a holdings record's call number into its items.
#include "server/records/holdings_callno.h"

#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/lst.h"
#include "server/records/linked_retrieval.h"
#include "server/records/field_references.h"
#include "server/records/rec_store.h"

namespace {

// The first subfield code of the field, or an empty text.
std::string subfield(Record *rec, FieldDesc *fld, char code) {
    FieldDesc sub;
    FLD_Init(&sub);
    sub.tag[0] = code;
    sub.occurrence = 1;
    if (FLD_GetSubfield(rec, fld, &sub) != 0) return "";
    return std::string(reinterpret_cast<const char *>(sub.data), sub.length);
}

// The call number of the holdings record; empty when its first 852 has no subfield h.
std::string callNumber(Record *rec) {
    FieldDesc fld;
    FLD_Init(&fld);
    std::strcpy(fld.tag, "852");
    fld.occurrence = 1;
    if (REC_GetField(rec, &fld, nullptr) != 0) return "";
    FieldDesc h;
    FLD_Init(&h);
    h.tag[0] = 'h';
    h.occurrence = 1;
    if (FLD_GetSubfield(rec, &fld, &h) != 0) return "";
    std::string call;
    for (char code : {'k', 'h', 'i', 'm'})
        call += subfield(rec, &fld, code);
    if (call.size() > static_cast<size_t>(HOL_CALL_MAX)) call.resize(HOL_CALL_MAX);
    return call;
}

// Keeps the first negative result, else the first positive one.
void note(int *result, int rc) {
    if (rc < 0 && *result >= 0) *result = rc;
    if (rc > 0 && *result == 0) *result = rc;
}

} // namespace

int HOL_Update(Record *rec) {
    if (rec == nullptr) return REC_E_ARGUMENT;
    ApplDictPool *pool = COMM.current_pool;
    ApplDictFile *holdings = COMM.current_file;
    if (pool == nullptr || pool->dd_pool == nullptr || holdings == nullptr) return 0;
    const std::string call = callNumber(rec);
    if (call.empty()) return 0;
    ApplDictLink *link = GEN_ADLink(holdings->links, "MEX");
    if (link == nullptr || link->dd_link == nullptr) return 0;
    DataDictPool *dd = pool->dd_pool;
    DataDictFile *owner = GEN_DDFile(dd->files, link->dd_file_no);
    if (owner == nullptr) owner = holdings->dd_file;
    IdList ids{};
    if (RET_GetLinkList(pool, owner, link->dd_link, static_cast<int32_t>(rec->id), &ids,
                        link->direct) != 0) {
        LST_Free(&ids);
        return 0;
    }
    const char *name = GEN_ADName(pool->names, "ITEMS");
    ApplDictFile *items = GEN_ADFile(pool->files, name ? name : "ITEMS");
    int result = 0;
    Record item{};
    for (uint32_t i = 0; i < ids.count; ++i) {
        // A failed item is reported, and the others are still brought up to date.
        if (items == nullptr || items->dd_file == nullptr) {
            result = AD_NO_FILE;
            break;
        }
        int rc = REC_Read(dd, items->dd_file, static_cast<uint32_t>(ids.ids[i]), &item,
                          REC_MaxRecLen(), REC_EXTERNAL);
        if (rc != 0) {
            note(&result, rc);
            continue;
        }
        char own[2] = "";
        if (RCS_Get(&item, "A81", own, 1) == 0 && own[0] == 'Y') {
            REC_Free(&item);
            continue;
        }
        rc = RCS_Put(&item, "100$a", call.c_str());
        if (rc == 0) rc = REC_Update(dd, items->dd_file, &item, nullptr);
        REC_Free(&item);
        note(&result, rc);
    }
    LST_Free(&ids);
    return result;
}
