// C0424: an item's status, sublibrary, collection, locations and process status. "GET"
// answers the request; "CHECK" shows the new values in display form "CHGITEM" (with its
// heading line when the form has one) without storing anything; "PUT" changes the item: a
// value "-" removes its field, an empty value keeps it, and a change that makes the item a
// double of another one is refused (-906) with the record left as it was.
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/desk.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/records/format_lookup.h"
#include "server/records/list_lines.h"
#include "server/records/rec.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu_fields.h"
#include "server/services/util/dsp.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

// The codec's own structure: the fixed-field table points into it.
C0424Message &changeMsg = *IFC_GetReqC0424();

// The request's table with the title link and the sequence under the pool's own fields.
struct ItemTable {
    std::vector<FixedField> rows;
    std::string title, sequence;
    ItemTable() {
        title = CIU_LinkField("ITEMS", "BIBLS", "BIB$L");
        sequence = CIU_SequenceField("ITEMS", "BIBLS", "BIB$s");
        for (FixedField *r = IFC_GetFixC0424(); r->value != nullptr; ++r) {
            FixedField row = *r;
            if (row.ref != nullptr && std::strcmp(row.ref, "BIB$L") == 0) row.ref = title.c_str();
            else if (row.ref != nullptr && std::strcmp(row.ref, "BIB$s") == 0)
                row.ref = sequence.c_str();
            rows.push_back(row);
        }
        rows.push_back(FixedField{nullptr, 0, 0, 0, nullptr, 0});
    }
    ItemTable(const ItemTable &) = delete;
    ItemTable &operator=(const ItemTable &) = delete;
};

int preview() {
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    ApplDictFormat *form = FRM_GetDisplayForm("CHGITEM");
    if (form == nullptr) return UTL_E_NO_FORM;
    ItemTable table;
    FIX_SetCurlen(table.rows.data());
    Record rec{};
    rc = REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc == 0) rc = FIX_PutRecord(&rec, table.rows.data(), 'N');
    int count = 0;
    if (rc == 0) {
        if (form->head == 'Y' && WIN_Header(&changeMsg.dsp, form, nullptr) == 0 &&
            changeMsg.dsp.length > 0)
            count = 1;
        int lines = 0;
        rc = FRM_RecFull(&changeMsg.dsp, form, &rec, &lines);
        count += lines;
    }
    changeMsg.no_lines = count;
    REC_Free(&rec);
    return rc;
}

int change() {
    long item = 0;
    int rc = UTL_GetMexId(changeMsg.doc_number, changeMsg.item_sequence, &item);
    if (rc != 0) return rc;
    // The values stored now, in the order of the request's table.
    char status[3] = "", sub[6] = "", collection[6] = "", location[81] = "", location2[81] = "",
         process[3] = "";
    FixedField old[] = {{status, 'X', 2, 0, "A95", 0},       {sub, 'X', 5, 0, "SUB", 0},
                        {collection, 'X', 5, 0, "105", 0},   {location, 'X', 80, 0, "100$a", 0},
                        {location2, 'X', 80, 0, "107$a", 0}, {process, 'X', 2, 0, "A97", 0},
                        {nullptr, 0, 0, 0, nullptr, 0}};
    Record rec{};
    rc = UTL_ReadRecFix("ITEMS", item, old, &rec);
    if (rc != 0) {
        REC_Free(&rec);
        return rc;
    }
    FixedField *table = IFC_GetFixC0424();
    FIX_SetCurlen(table);
    FixedField *from = FIX_LookFor(table, changeMsg.item_status);
    for (FixedField *row = from; rc == 0 && row != nullptr && row->value != nullptr; ++row) {
        if (row->ref == nullptr || std::strcmp(row->ref, "-") == 0 || row->length == 0) continue;
        FixedField *before = nullptr;
        for (FixedField *o = old; o->value != nullptr; ++o)
            if (std::strcmp(o->ref, row->ref) == 0) before = o;
        if (before == nullptr) continue;
        FixedField now = *row;
        char *text = static_cast<char *>(row->value);
        if (std::strcmp(text, "-") == 0) now.length = 0; // removal
        rc = FIX_CompField(&rec, before, &now);
    }
    if (rc == 0) {
        FixedField none[] = {{nullptr, 0, 0, 0, nullptr, 0}};
        rc = FIX_CSUpdateRecord(&rec, none, &changeMsg.header, "PUT");
    }
    REC_Free(&rec);
    return rc > 0 ? 0 : rc;
}

int work() {
    const char *action = changeMsg.header.action;
    if (std::strncmp(action, "CHECK", 5) == 0) return preview();
    if (std::strncmp(action, "PUT", 3) == 0) return change();
    return 0; // "GET" and any other action: the request comes back as it is
}

} // namespace

int IFC_C0424(int32_t &length, char *record) {
    MEM_DataFree(&changeMsg.dsp);
    IFC_IniC0424(&changeMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0424(remaining, in, &changeMsg);
    if (result == 0) result = work();
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &changeMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0424(written, out, &changeMsg);
    length = written;
    MEM_DataFree(&changeMsg.dsp);
    return result;
}
