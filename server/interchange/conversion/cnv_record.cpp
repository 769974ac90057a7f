// Field-by-field conversion of a record by the current table, conversion in place by a
// configured table, and the routine table.
#include <cstdio>
#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/par.h"
#include "server/foundation/uti.h"
#include "server/interchange/conversion/cnv.h"
#include "server/interchange/conversion/cnv_generic.h"
#include "server/interchange/conversion/cnv_layout.h"
#include "server/interchange/conversion/cnv_marc.h"
#include "server/records/rec.h"
#include "server/services/upd_svc.h"

// Converts a record by walking its fields and handing a field, or its subfields one by one, to the
// routine the loaded table names for it; the routines write into the target. CNV_Record converts
// in place: it takes the table name from the configuration, copies the record and lets CNV_ARecord
// refill the original from that copy. CNV_ARecord loads the table through CNV_TabRead and then
// works on entries in that shared table, so it must stay loaded during the walk. The table reader
// resolves routine names through CNV_GetRout, and CNV_InstallHooks opens the in-place conversion
// to the update service.
ConversionHooks CNV_HOOKS = {nullptr};

namespace {

struct RoutineRow {
    const char *name;
    ConversionRoutine routine;
};

const RoutineRow kRoutines[] = {
    {"cnv_copy", CNV_PutField},
    {"cnv_increm", CNV_IncField},
    {"cnv_norm", CNV_TabField},
    {"cnv_update", CNV_UpdField},
    {"cnv_cat", CNV_CatField},
    {"cnv_delete", CNV_DelField},
    {"cnv_prefix", CNV_PreField},
    {"cnv_suffix", CNV_SufField},
    {"cnv_edit", CNV_EditField},
    {"cnv_tabkey", CNV_TabKey},
    {"cnv_substr", CNV_SubStr},
    {"cnv_all_subfields", CNV_AllSub},
    {"cnv_arrange_subfd", CNV_ArrangeSub},
    {"cnv_marc006_mab", CNV_marc006_mab},
    {"cnv_marc007_mab", CNV_marc007_mab},
    {"cnv_marc008_mab", CNV_marc008_mab},
    {"cnv_mab025_marc", CNV_mab025_marc},
    {"cnv_mab030_marc", CNV_mab030_marc},
    {"cnv_mab050_marc", CNV_mab050_marc},
    {"cnv_mabGT_marc", CNV_mabGT_marc},
    {"cnv_mabQUE_marc", CNV_mabQUE_marc},
    {"cnv_mabSWT_marc", CNV_mabSWT_marc},
    {"cnv_mabLDR_marc", CNV_mabLDR_marc},
    {"cnv_mabTIT_marc", CNV_mabTIT_marc},
    {"cnv_punct_marc", CNV_punct_marc},
    {"cnv_marc440_nuv", CNV_marc440_nuv},
    {"cnv_mab072_nuv", CNV_mab072_nuv},
    {"cnv_mab100_nuv", CNV_mab100_nuv},
    {"cnv_swb200_nuv", CNV_swb200_nuv},
    {"cnv_mab451_nuv", CNV_mab451_nuv},
    {"cnv_mab502_nuv", CNV_mab502_nuv},
    {"cnv_mab526_nuv", CNV_mab526_nuv},
    {"cnv_mab540_nuv", CNV_mab540_nuv},
    {"cnv_mab700_nuv", CNV_mab700_nuv},
    {"cnv_swb710_nuv", CNV_swb710_nuv},
    {"cnv_mab800_nuv", CNV_mab800_nuv},
    {"cnv_mab902_nuv", CNV_mab902_nuv},
    {"cnv_swb902_nuv", CNV_swb902_nuv},
    {"cnv_swb902n_nuv", CNV_swb902n_nuv},
    {"cnv_vemba902_nuv", CNV_vemba902_nuv},
    {"cnv_cutVID_nuv", CNV_cutVID_nuv},
    {"cnv_mabVID_nuv", CNV_mabVID_nuv},
    {"cnv_mabItmVID_nuv", CNV_mabItmVID_nuv},
    {"cnv_hbzcjk_nuv", CNV_hbzcjk_nuv},
    {"cnv_nuv100_mab", CNV_nuv100_mab},
    {"cnv_nuv502_mab", CNV_nuv502_mab},
    {"cnv_nuv526_mab", CNV_nuv526_mab},
    {"cnv_nuv540_mab", CNV_nuv540_mab},
    {"cnv_nuv902_mab", CNV_nuv902_mab},
    {"cnv_nuvGT_mab", CNV_nuvGT_mab},
    {"cnv_nuvGTU_mab", CNV_nuvGTU_mab},
    {"cnv_cond_tag", CNV_CondTag},
    {"cnv_cond_notag", CNV_CondNoTag},
    {"cnv_mabldr", CNV_MabLdr},
    {"cnv_gndlink", CNV_GNDLink},
    {"cnv_gnd100_nuv", CNV_gnd100_nuv},
    {"cnv_gnd200_nuv", CNV_gnd200_nuv},
    {"cnv_gnd902_nuv", CNV_gnd902_nuv},
    {"cnv_gndswt_nuv", CNV_gndswt_nuv},
    {"cnv_shift_auth", CNV_ShiftAuth},
    {"", nullptr},
};
// A new routine goes before the empty row, where CNV_GetRout stops searching, and raises this
// count by one.
static_assert(sizeof kRoutines / sizeof kRoutines[0] == 61, "60 rows and the end row");

ParamSet configSet() { return COMM.config_set > 0 ? COMM.config_set : PAR_MAINSET; }

// An empty external record with storage, keeping what the record already holds.
int emptyRecord(Record *rec) {
    // Storage too small for a record head is replaced by REC_MaxRecLen() bytes. Anything larger is
    // reused and may still be shorter than the source, so CNV_ARecord expands the target before a
    // plain copy.
    if (rec->buffer == nullptr || rec->capacity < REC_HEAD_SIZE) {
        REC_Free(rec);
        int rc = REC_Init(rec, REC_MaxRecLen(), REC_EXTERNAL);
        if (rc != 0) return rc;
    } else {
        REC_Init(rec, 0, REC_EXTERNAL);
    }
    return 0;
}

int call(ConversionRoutine routine, Record *target, Record *source, FieldDesc *field,
         FieldDesc *subfield, ConversionEntry *entry) {
    // An entry whose routine is missing or unknown counts as done without writing, so its field is
    // left out of the target.
    if (routine == nullptr) return 0;
    // The routine gets copies, so that nothing it does moves the walk.
    FieldDesc f = *field, s;
    if (subfield != nullptr) s = *subfield;
    return routine(target, source, &f, subfield != nullptr ? &s : nullptr, entry);
}

void writeTest(Record *target) {
    const char *path = PAR_GetString(configSet(), "Convert", "ConvTest");
    if (path == nullptr || path[0] == '\0') return;
    if (CNV_HOOKS.write_test == nullptr) {
        // Reported once per process, since this point is reached after every table conversion; the
        // conversion still succeeds.
        static bool told = false;
        if (!told) UTI_Error("Convert ConvTest: the internal exchange format is not there", nullptr);
        told = true;
        return;
    }
    CNV_HOOKS.write_test(target, path); // a file that cannot be written is skipped
}

int convertByHook(Record *rec, const char *name) { return CNV_Record(rec, name); }

} // namespace

ConversionRoutine CNV_GetRout(const char *name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    for (const RoutineRow *r = kRoutines; r->name[0] != '\0'; ++r)
        if (std::strcmp(r->name, name) == 0) return r->routine;
    return nullptr;
}

// Target and source must be different records, because the target is emptied before the source is
// read.
int CNV_ARecord(Record *target, Record *source, const char *tableName) {
    if (target == nullptr || source == nullptr) return REC_E_ARGUMENT;
    int rc = emptyRecord(target);
    if (rc != 0) return rc;
    target->id = source->id;
    REC_PutHead(target);
    // With no name, or a table that cannot be opened, the source goes over unconverted, and
    // writeTest is not reached.
    if (tableName == nullptr || tableName[0] == '\0' || !CNV_TabRead(tableName)) {
        if (source->buffer == nullptr) return 0;
        if (target->capacity < source->length) {
            rc = REC_Expand(target, source->length);
            if (rc != 0) return rc;
        }
        return REC_Copy(target, source);
    }
    // Slot 0 is the DEFAULT entry. Its routine is null when the table has no DEFAULT line; fields
    // that match nothing are then dropped.
    ConversionEntry *fallback = CNV_TabGet(0);
    FieldDesc f;
    int result = 0;
    // Any nonzero result ends the walk before the next field, but only a negative one reaches the
    // caller: a routine returning 1 stops the conversion early and CNV_ARecord still returns 0.
    for (int more = REC_GetFirstField(source, &f); more == 0 && result == 0;
         more = REC_GetNextField(source, &f)) {
        // Routines receive the source record itself and may move its cursors. The position is kept
        // here and put back after the call, or REC_GetNextField would go on from wherever the
        // routine stopped.
        uint32_t fieldCursor = source->field_cursor;
        char tag[4] = {};
        std::memcpy(tag, f.tag, 3);
        int index = 0;
        int kind = CNV_FldInTab(tag, f.indicators, f.occurrence, &index);
        if (kind == 0) {
            if (fallback != nullptr) result = call(fallback->routine, target, source, &f, nullptr,
                                                   fallback);
        } else if (kind == 1) {
            ConversionEntry *e = CNV_TabGet(index);
            result = call(e->routine, target, source, &f, nullptr, e);
        } else {
            FieldDesc s;
            FLD_Init(&s);
            for (int sr = FLD_GetFirstSubfield(source, &f, &s); sr == 0;
                 sr = FLD_GetNextSubfield(source, &f, &s)) {
                uint32_t subCursor = source->subfield_cursor;
                // Each subfield searches from the start of the run, since subfields need not come
                // in table order. With $a in slot 5 and $b in slot 6, a field holding $b then $a
                // gets slot 6, then slot 5.
                int at = index;
                if (CNV_SubInTab(static_cast<char>(s.tag[0]), &at)) {
                    ConversionEntry *e = CNV_TabGet(at);
                    result = call(e->routine, target, source, &f, &s, e);
                } else if (fallback != nullptr) {
                    result = call(fallback->routine, target, source, &f, &s, fallback);
                }
                source->field_cursor = fieldCursor;
                source->subfield_cursor = subCursor;
            }
        }
        source->field_cursor = fieldCursor;
    }
    if (result < 0) return result;
    writeTest(target);
    return 0;
}

int CNV_Record(Record *rec, const char *name) {
    if (rec == nullptr) return REC_E_ARGUMENT;
    if (name == nullptr || name[0] == '\0') return 0;
    // A name without a configured table is no error: the record stays untouched and 0 is returned.
    const char *base = PAR_GetString(configSet(), "Convert", name);
    if (base == nullptr || base[0] == '\0') return 0;
    std::string tableName = base;
    // Each file can have its own table: a configured "conv" with current file "TIT" reads
    // "conv.TIT".
    if (COMM.current_file != nullptr && COMM.current_file->name != nullptr)
        tableName += std::string(".") + COMM.current_file->name;
    Record copy{};
    uint32_t size = REC_MaxRecLen();
    if (rec->length > size) size = rec->length;
    int rc = REC_Init(&copy, size, REC_EXTERNAL);
    if (rc == 0) rc = REC_Copy(&copy, rec);
    if (rc != 0) {
        REC_Free(&copy);
        return rc;
    }
    rc = CNV_ARecord(rec, &copy, tableName.c_str());
    // CNV_ARecord itself sets only the id, so the marker is brought back from the copy, even after
    // an error. The old fields are not restored then, and the record may be partly converted.
    rec->marker = copy.marker;
    REC_PutHead(rec);
    REC_Free(&copy);
    return rc;
}

void CNV_InstallHooks() { UPD_SetConvertHook(convertByHook); }
