// The exchange frame: format names, the reading of one record and the export pipeline.
#include "server/interchange/exchange/imex.h"

#include <cstdio>
#include <cstring>

#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/uti.h"
#include "server/interchange/conversion/cnv.h"
#include "server/interchange/formats/asf.h"
#include "server/interchange/formats/csv.h"
#include "server/interchange/formats/mab.h"
#include "server/interchange/formats/marc.h"
#include "server/interchange/formats/nuv.h"
#include "server/interchange/xml/xmarc.h"
#include "server/interchange/xml/xmlp.h"
#include "server/records/link_expansion.h"
#include "server/records/rec.h"

namespace {

ImexZizRunner zizRunner = nullptr;

// Without the batch framework a ZIZ script cannot run: the record is refused, never passed.
// The runner answers the script's exit status or the number of the error that ended it: any
// status but 0 is a failed step, never a count of records written.
int runZiz(const char *script, char save) {
    if (zizRunner != nullptr) {
        int rc = zizRunner(script, save);
        return rc > 0 ? IMEX_E_STEP : rc;
    }
    char line[200];
    std::snprintf(line, sizeof line, "%s ZIZ runner not there: script %.100s not run",
                  DAT_Sysdate(nullptr), script);
    UTI_Error(line, nullptr);
    return IMEX_E_NO_ZIZ;
}

bool named(const char *s) { return s != nullptr && s[0] != '\0'; }

// Empties rec in external form, keeping its storage.
int emptyRecord(Record *rec) {
    if (rec->buffer != nullptr && rec->capacity > 0) return REC_Init(rec, 0, REC_EXTERNAL);
    return REC_Init(rec, REC_MaxRecLen(), REC_EXTERNAL);
}

int read(BioFile *file, char *text, ImexFormat format, Record *rec, const char *inputTable,
         int decode, char *kind, const char *flags, int noConversion) {
    int rc = 0;
    switch (format) {
    case 0:
        rc = NUV_Read(file, text, inputTable, decode);
        if (rc != 0) return rc;
        rc = NUV_CnvToRec(text, rec, flags);
        break;
    case 1:
        rc = MAB2_Read(file, text, inputTable);
        if (rc != 0) return rc;
        rc = MAB2_CnvToRec(text, rec);
        break;
    case 2:
        rc = MARC_Read(file, text);
        if (rc != 0) return rc;
        rc = MARC_CnvToRec(text, rec, inputTable, noConversion);
        break;
    case 3:
        rc = ASF_Read(file, text, inputTable);
        if (rc != 0) return rc;
        rc = ASF_CnvToRec(text, rec, flags);
        break;
    case 4:
        rc = MABI_Read(file, text);
        if (rc != 0) return rc;
        rc = MABI_CnvToRec(text, rec, inputTable);
        break;
    case 5:
    case 6:
        return XMLP_GetNextRecord(rec, nullptr);
    case 7:
        rc = CSV_Read(file, text, inputTable);
        if (rc != 0) return rc;
        rc = CSV_CnvToRec(text, rec, flags);
        break;
    default:
        return IMEX_NONE;
    }
    // The MAB converters give the record kind letter, the others 0; a negative result is a
    // record that could not be built whole.
    if (rc < 0) return rc;
    *kind = static_cast<char>(rc);
    return 0;
}

// Builds the text of work into out by format; 0 or negative.
int build(DataBuffer *out, Record *work, Record *source, ImexFormat format, const char *outputTable,
          const char *table, long written, const char *flags, int generic) {
    switch (format) {
    case 0:
        return generic ? NUV_MakeFromRec(out, work) : NUV_CnvFromRec(out, work, flags);
    case 1: {
        int rc = MAB_InsertIdn(work, static_cast<long>(source->id), "027");
        if (rc == 0) rc = MAB_InsertDate(work, "004");
        return rc != 0 ? rc : MAB2_CnvFromRec(out, work, written + 1);
    }
    case 2:
        return MARC_CnvFromRec(out, work, outputTable);
    case 3:
        return ASF_CnvFromRec(out, work);
    case 4:
        return MABI_CnvFromRec(out, work, outputTable);
    case 5:
    case 6:
        return generic ? XMARC_MakeFromRec(work, out, nullptr, nullptr)
                       : XMARC_CnvFromRec(work, out, nullptr, nullptr);
    case 7:
        return CSV_CnvFromRec(out, work, flags, named(table) ? CNV_TabCount(table) : 0);
    default:
        return 0;
    }
}

int put(BioFile *file, DataBuffer *out, ImexFormat format, const char *outputTable) {
    const char *text = out->data != nullptr ? out->data : "";
    switch (format) {
    case 0:
        return NUV_Write(file, text, outputTable);
    case 1:
        return MAB2_Write(file, text, outputTable);
    case 2:
        return MARC_Write(file, out);
    case 3:
        return ASF_Write(file, text, outputTable);
    case 4:
        return MABI_Write(file, out);
    case 5:
    case 6:
        // An empty document element is no record.
        return out->length > 0 ? XMARC_WriteRecord(file, out) : 0;
    case 7:
        return CSV_Write(file, text, outputTable);
    default:
        return 0;
    }
}

} // namespace

void IMEX_SetZizRunner(ImexZizRunner runner) { zizRunner = runner; }

ImexZizRunner IMEX_ZizRunner() { return zizRunner; }

ImexFormat IMEX_Type(const char *name) {
    if (name == nullptr || name[0] == '\0') return 0;
    static const struct {
        const char *keyword;
        ImexFormat format;
    } keywords[] = {{"KORVELLA", 0}, {"MAB2", 1},    {"MARC21", 2}, {"VEMBA", 3},
                    {"MABI", 4},     {"XMARC21", 5}, {"XMAB2", 6},  {"CSV", 7}};
    for (const auto &k : keywords)
        if (std::strncmp(name, k.keyword, std::strlen(k.keyword)) == 0) return k.format;
    return IMEX_NONE;
}

int IMEX_RunZiz(const char *script, char save) {
    return runZiz(script, save);
}

int IMEX_ReadRecord(BioFile *file, char *text, ImexFormat format, Record *rec,
                    const char *inputTable, int decode, char *kind, const char *flags,
                    int noConversion) {
    char unused = 0;
    if (kind == nullptr) kind = &unused;
    int rc = (format < 0 || format > 7 || rec == nullptr)
                 ? IMEX_NONE
                 : read(file, text, format, rec, inputTable, decode, kind, flags, noConversion);
    if (rec != nullptr && flags != nullptr && flags[0] == 'I' && rec->buffer != nullptr) {
        rec->id = 0;
        REC_PutHead(rec);
    }
    return rc;
}

int IMEX_WriteRecord(BioFile *file, Record *work, Record *source, DataBuffer *out,
                     ImexFormat format, const char *outputTable, const char *table,
                     const char *procedure, const char *script, long written, const char *flags,
                     int generic) {
    if (work == nullptr || source == nullptr || out == nullptr) return REC_E_ARGUMENT;
    int rc = emptyRecord(work);
    if (rc != 0) return rc;
    if (flags != nullptr && std::strchr(flags, 'D') != nullptr) {
        rc = REC_DelLinkSource(COMM.current_pool, COMM.current_file, source);
        if (rc < 0) return rc;
    }
    rc = REC_ExpandLink(COMM.current_pool, COMM.current_file, source);
    if (rc < 0) return rc;
    work->id = source->id;
    REC_PutHead(work);
    rc = CNV_ARecord(work, source, named(table) ? table : nullptr);
    if (rc != 0) return rc;
    if (named(procedure)) {
        // The record script gives 1 when the procedure changed the record: that is no failure,
        // and passed up it would read as "one record written" with nothing written.
        rc = REC_Script(COMM.current_pool, COMM.current_file, work, nullptr, nullptr, procedure);
        if (rc < 0) return rc;
    }
    if (named(script)) {
        Record *saved = COMM.current_record;
        COMM.current_record = work;
        rc = runZiz(script, 'N');
        COMM.current_record = saved;
        if (rc != 0) return rc;
    }
    if (format < 0 || format > 7) return 0;
    // The caller's output area: a text that outgrows it is refused, so what is written never
    // depends on how far the builder grew the buffer. The XML builder sizes its buffer itself.
    uint32_t area = out->size;
    out->length = 0;
    if (out->data != nullptr && out->size > 0) out->data[0] = '\0';
    rc = build(out, work, source, format, outputTable, table, written, flags, generic);
    if (rc != 0) return rc;
    if (format != 5 && format != 6 && area > 0 && out->length + 1 > area) return IMEX_E_TOO_LONG;
    return put(file, out, format, outputTable);
}
