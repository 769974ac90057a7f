// C0402: quick cataloguing at the desk. "GET" gives the lines of the brief title form
// "BRIEFCAT" (at most 50) and the default circulation note; "WRITE" checks the lines and the
// item values (each finding a warning that stops the write), stores the title and then its
// one item; "DELETE" takes them away again, but only a title that has no further items, no
// holds and no loans: anything else is refused and nothing is deleted.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/desk.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_edit.h"
#include "server/dictionary/msg.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/format_lookup.h"
#include "server/records/link_expansion.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu.h"
#include "server/circulation/ciu_fields.h"
#include "server/services/util/err.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

// The codec's own structure: the fixed-field table points into it.
C0402Message &briefMsg = *IFC_GetReqC0402();

constexpr int kRows = 50;
constexpr int kNoForm = 100;        // "BRIEFCAT" missing or without fields
constexpr int kRequired = 107;      // a required value is missing
constexpr int kNoteDefault = 138;   // default text of the circulation note "A94"
constexpr int kNoTitle = 1;         // the title to delete is not stored
constexpr int kTitleInUse = 171;    // the title has further items, holds or loans
constexpr int kStatusControl = 22;  // the item status field of the desk's form
constexpr int kKeyControl = 14;     // the barcode field of the desk's form

template <size_t N> void put(char (&target)[N], const char *value) {
    std::snprintf(target, N, "%s", value != nullptr ? value : "");
}

// The tag (three characters) and subfield code of a form line.
void formField(const EditNode *n, std::string *tag, char *code) {
    tag->clear();
    *code = 0;
    if (n->field_ref == nullptr) return;
    std::string ref = n->field_ref;
    *tag = ref.substr(0, std::min<size_t>(3, ref.find_first_of("$.")));
    size_t dollar = ref.find('$');
    if (dollar != std::string::npos && dollar + 1 < ref.size()) *code = ref[dollar + 1];
}

int briefGet() {
    briefMsg.no_form_lines = 0;
    int rc = UTL_SetFile("BIBLS");
    if (rc != 0) return rc;
    ApplDictFormat *form = FRM_GetDisplayForm("BRIEFCAT");
    if (form == nullptr || form->tags == nullptr) return kNoForm;
    int i = 0;
    for (EditNode *n = form->tags; n != nullptr && i < kRows; n = n->next, ++i) {
        C0402Message::FormLinesEntry &line = briefMsg.form_lines[i];
        std::string tag;
        char code = 0;
        formField(n, &tag, &code);
        put(line.record_type, "BIB");
        put(line.optional, n->noex ? "Y" : "N");
        put(line.tag, tag.c_str());
        line.subfield[0] = code;
        line.subfield[1] = 0;
        const char *label = n->name_text != nullptr ? GTX_Text("Tags", n->name_text) : nullptr;
        std::snprintf(line.label, sizeof line.label, "%.30s", label != nullptr ? label : "");
        line.data[0] = 0;
    }
    briefMsg.no_form_lines = i;
    std::string note = MSG_Text("C04", kNoteDefault);
    while (!note.empty() && note.back() == ' ')
        note.pop_back();
    put(briefMsg.fa94, note.c_str());
    return 0;
}

int lineCount() {
    return std::clamp(briefMsg.no_form_lines, 0, kRows);
}

// The checks before anything is stored: true when a warning went into the header.
bool briefWarning() {
    for (int i = 0; i < lineCount(); ++i) {
        const C0402Message::FormLinesEntry &line = briefMsg.form_lines[i];
        if (line.optional[0] == 'N' && line.data[0] == 0) {
            UTL_Warning(&briefMsg.header, "C04", kRequired, i + 1);
            return true;
        }
    }
    if (briefMsg.sub_library[0] == 0) put(briefMsg.sub_library, COMM.sublibrary);
    if (briefMsg.item_status[0] == 0) {
        UTL_Warning(&briefMsg.header, "C04", kRequired, kStatusControl);
        return true;
    }
    if (briefMsg.barcode[0] == 0 && briefMsg.location[0] == 0) {
        UTL_Warning(&briefMsg.header, "C04", kRequired, kKeyControl);
        return true;
    }
    return false;
}

int storeTitle() {
    int rc = UTL_SetFile("BIBLS");
    if (rc != 0) return rc;
    ApplDictPool *pool = COMM.current_pool;
    ApplDictFile *file = COMM.current_file;
    Record rec{};
    rc = REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL);
    for (int i = 0; rc >= 0 && i < lineCount(); ++i) {
        const C0402Message::FormLinesEntry &line = briefMsg.form_lines[i];
        if (line.data[0] == 0 || line.tag[0] == 0) continue;
        std::string ref = line.tag;
        if (line.subfield[0] != 0 && line.subfield[0] != ' ') ref += std::string("$") + line.subfield[0];
        rc = RCS_Put(&rec, ref.c_str(), line.data);
    }
    if (rc >= 0) rc = REC_Prepare(pool->dd_pool, file->dd_file, &rec, 'N');
    if (rc >= 0) rc = REC_Insert(pool->dd_pool, file->dd_file, &rec);
    if (rc >= 0) {
        REC_ExpandLink(pool, file, &rec);
        briefMsg.doc_number = static_cast<int32_t>(rec.id);
        briefMsg.spare_3 = static_cast<int32_t>(rec.id);
        int count = 0;
        rc = FRM_Record(rec.id, "LENDERISBD", &briefMsg.title_lines, &count);
        briefMsg.no_lines = count;
    }
    REC_Free(&rec);
    return rc < 0 ? rc : 0;
}

// The item from the request's table, its title link and sequence under the pool's fields.
int storeItem() {
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    std::string title = CIU_LinkField("ITEMS", "BIBLS", "BIB$L");
    std::string sequence = CIU_SequenceField("ITEMS", "BIBLS", "BIB$s");
    briefMsg.item_sequence = 0;
    std::vector<FixedField> rows;
    for (FixedField *r = IFC_GetFixC0402(); r->value != nullptr; ++r) {
        FixedField row = *r;
        if (row.ref != nullptr && std::strcmp(row.ref, "BIB$L") == 0) row.ref = title.c_str();
        else if (row.ref != nullptr && std::strcmp(row.ref, "BIB$s") == 0) row.ref = sequence.c_str();
        else if (row.ref != nullptr && std::strcmp(row.ref, "-") == 0) row.ref = nullptr;
        rows.push_back(row);
    }
    rows.push_back(FixedField{nullptr, 0, 0, 0, nullptr, 0});
    Record rec{};
    rc = FIX_InsertRecord(&rec, rows.data());
    if (rc == 0) {
        long seq = 0;
        if (RCS_GetLong(&rec, sequence.c_str(), &seq) == 0) briefMsg.item_sequence = static_cast<int32_t>(seq);
    }
    REC_Free(&rec);
    return rc;
}

int briefWrite() {
    if (briefWarning()) return 0;
    int rc = storeTitle();
    // A failing item keeps the new title.
    if (rc == 0) rc = storeItem();
    return rc;
}

// True when the title has items besides item, holds, or a loan of item.
bool titleInUse(long title, long item) {
    long count = 0;
    if (CIU_CountLinked("BIBLS", "MEX", title, nullptr, &count) == 0 &&
        count > (item != 0 ? 1 : 0))
        return true;
    char query[96];
    std::snprintf(query, sizeof query, "TID=%ld", title);
    if (CIU_CountFind("HOLDS", query, &count) == 0 && count > 0) return true;
    if (item == 0) return false;
    std::snprintf(query, sizeof query, "MID=%ld", item);
    if (CIU_CountFind("HOLDS", query, &count) == 0 && count > 0) return true;
    int32_t borrower = 0;
    FixedField loan[] = {{&borrower, 'N', 9, 0, "BOR$L", 0}, {nullptr, 0, 0, 0, nullptr, 0}};
    return UTL_ReadRecFix("LOANS", item, loan, nullptr) == 0 && borrower > 0;
}

int deleteRecord(const char *file, long number, int missing) {
    int rc = UTL_SetFile(file);
    if (rc != 0) return rc;
    Record rec{};
    rc = UTL_ReadRecord(static_cast<uint32_t>(number), &rec);
    if (rc == UTL_E_NOT_FOUND) return missing;
    if (rc == 0) rc = UTL_DeleteRecord(&rec);
    REC_Free(&rec);
    return rc;
}

int briefDelete() {
    long item = 0;
    if (UTL_GetMexId(briefMsg.doc_number, briefMsg.item_sequence, &item) != 0) item = 0;
    Record probe{};
    int rc = UTL_SetFile("BIBLS");
    if (rc != 0) return rc;
    rc = UTL_ReadRecord(static_cast<uint32_t>(briefMsg.doc_number), &probe);
    REC_Free(&probe);
    if (rc == UTL_E_NOT_FOUND) return kNoTitle;
    if (rc != 0) return rc;
    if (titleInUse(briefMsg.doc_number, item)) return kTitleInUse;
    if (item != 0 && (rc = deleteRecord("ITEMS", item, 0)) != 0) return rc;
    return deleteRecord("BIBLS", briefMsg.doc_number, kNoTitle);
}

int work() {
    const char *action = briefMsg.header.action;
    if (std::strncmp(action, "GET", 3) == 0) return briefGet();
    if (std::strncmp(action, "WRITE", 5) == 0) return briefWrite();
    if (std::strncmp(action, "DELETE", 6) == 0) return briefDelete();
    return 0;
}

} // namespace

int IFC_C0402(int32_t &length, char *record) {
    MEM_DataFree(&briefMsg.title_lines);
    IFC_IniC0402(&briefMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0402(remaining, in, &briefMsg);
    if (result == 0) result = work();
    // A warning stays in the header: the handler answers 0 then.
    if (result == FIX_WARNING) result = 0;
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &briefMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0402(written, out, &briefMsg);
    length = written;
    MEM_DataFree(&briefMsg.title_lines);
    return result;
}
