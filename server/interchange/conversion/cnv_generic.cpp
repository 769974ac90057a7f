// The generic conversion routines and the functions every conversion routine shares.
#include "server/interchange/conversion/cnv_generic.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_edit.h"
#include "server/dictionary/msg.h"
#include "server/foundation/mem.h"
#include "server/foundation/uti.h"
#include "server/records/editing.h"
#include "server/records/field_references.h"
#include "server/records/format_lookup.h"
#include "server/records/rec.h"

namespace {

// Turns one source field or subfield at a time into a value and stores it in the target record as
// a table entry directs. A typical routine takes its bytes from valueOf, gets target descriptors
// from CNV_TargetFromEntry and hands both to CNV_Store, which inserts or updates. Routines that
// compose a value do so in a single process-wide work buffer, so each resets it first, and its
// content lasts only until the next reset. Errors come back as negative numbers, while an entry
// that gives nothing to store usually answers 0.
char workStorage[CNV_WORK_SIZE];
// Appended bytes get no terminator, so the content has to be read by work.length and not as a C
// string.
DataBuffer work = {CNV_WORK_SIZE, 0, workStorage};

// A view of bytes held elsewhere, with no terminator promised; nothing here owns or frees them.
struct Value {
    const uint8_t *data;
    uint32_t length;
};

Value valueOf(FieldDesc *field, FieldDesc *subfield) {
    FieldDesc *v = subfield != nullptr ? subfield : field;
    // Absent data counts as length 0 whatever the descriptor says, so callers can pass the value
    // on without testing the pointer.
    return {v->data, v->data != nullptr ? v->length : 0u};
}

const uint8_t *workData() { return reinterpret_cast<const uint8_t *>(work.data); }

int append(const char *text) { return CNV_WorkAppend(text, std::strlen(text)); }

// Copies three bytes regardless of a terminator, so src needs at least three readable bytes and
// dst room for four.
void copyTag(char *dst, const char *src) {
    std::memcpy(dst, src, 3);
    dst[3] = '\0';
}

void copyIndicators(FieldDesc *dst, const FieldDesc *src) {
    std::memcpy(dst->indicators, src->indicators, 2);
    dst->indicators[2] = '\0';
}

// 1 when the reference has a value in rec.
bool hasValue(Record *rec, const char *reference) {
    // Only the result of the lookup counts; the value itself goes into a minimal buffer and is
    // dropped.
    char v[2];
    return RCS_Get(rec, reference, v, 1) == 0;
}

// The first occurrence of the tag that rec lacks, counting fields of any indicators.
int firstFree(Record *rec, const char *tag) {
    FieldDesc f;
    FLD_Init(&f);
    copyTag(f.tag, tag);
    return CNV_NextOcc(rec, &f);
}

// A whole number that fills the text; false otherwise.
bool wholeNumber(const char *text, long *out) {
    if (text == nullptr || text[0] == '\0') return false;
    // strtol reports an overflow only through errno and does not clear it on success, so an older
    // error would otherwise reject a good number.
    errno = 0;
    char *end = nullptr;
    long v = std::strtol(text, &end, 10);
    // Refuses trailing text such as "10x" as well as numbers too large for a long; out is then
    // left untouched.
    if (errno != 0 || *end != '\0') return false;
    *out = v;
    return true;
}

// Inserts data at the entry's target, whose occurrence is the entry's (0 when not given).
// Nothing is stored when the entry names no target tag.
int insertAtTarget(Record *target, ConversionEntry *entry, const uint8_t *data, uint32_t length,
                   const FieldDesc *indicatorsFrom = nullptr) {
    FieldDesc f, s;
    int sf = CNV_TargetFromEntry(&f, &s, entry);
    if (f.tag[0] == '\0') return 0;
    // Indicators handed in by the caller replace those of the entry.
    if (indicatorsFrom != nullptr) copyIndicators(&f, indicatorsFrom);
    return CNV_Store(target, &f, &s, data, length, sf, 0);
}

int insertWork(Record *target, ConversionEntry *entry, const FieldDesc *indicatorsFrom = nullptr) {
    return insertAtTarget(target, entry, workData(), work.length, indicatorsFrom);
}

// Target and occurrence for the routines that create a new field by default.
int storeNew(Record *target, FieldDesc *field, ConversionEntry *entry, const uint8_t *data,
             uint32_t length) {
    FieldDesc f, s;
    int sf = CNV_TargetFromEntry(&f, &s, entry);
    if (f.tag[0] == '\0') return 0;
    // Overrides an occurrence named in the entry. With occurrences 1 and 2 of the tag in the
    // target, the new field becomes 3.
    f.occurrence = static_cast<uint16_t>(firstFree(target, f.tag));
    (void)field;
    return CNV_Store(target, &f, &s, data, length, sf, 0);
}

} // namespace

// ---- Shared functions ----

DataBuffer *CNV_Work() { return &work; }

void CNV_WorkReset() {
    work.length = 0;
    workStorage[0] = '\0';
}

int CNV_WorkAppend(const void *bytes, uint32_t length) {
    // Subtracting avoids the wraparound that adding two 32-bit lengths could cause. With 19,990
    // bytes used, 10 more fit and 11 are refused without storing a part.
    if (length > CNV_WORK_SIZE - work.length) return CNV_E_MEMORY;
    if (length > 0) std::memcpy(workStorage + work.length, bytes, length);
    work.length += length;
    return 0;
}

int CNV_TargetFromEntry(FieldDesc *field, FieldDesc *subfield, const ConversionEntry *entry) {
    FLD_Init(field);
    FLD_Init(subfield);
    const ElementRef &t = entry->target;
    // Both descriptors are already cleared here, so callers recognise an entry without a target by
    // the empty field tag.
    if (t.tag[0] == '\0') return 0;
    copyTag(field->tag, t.tag);
    std::memcpy(field->indicators, t.indicators, 3);
    // Without an occurrence in the entry the descriptor holds 0. The target 700.2$a gives tag 700,
    // occurrence 2, subfield code a and the result 1.
    field->occurrence = static_cast<uint16_t>(t.occurrence[0] != '\0' ? std::atoi(t.occurrence) : 0);
    // A subfield descriptor carries its code in the first character of tag.
    subfield->tag[0] = t.code[0];
    return t.code[0] != '\0' ? 1 : 0;
}

int CNV_Store(Record *rec, FieldDesc *field, FieldDesc *subfield, const uint8_t *data,
              uint32_t length, int subflag, int update) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and pass for
    // blanks.
    auto low = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    // Indicators that are both blank or control characters are stored as none. "1 " and " 1" keep
    // both positions, because one of them has a value.
    if (low(field->indicators[0]) && (field->indicators[0] == '\0' || low(field->indicators[1])))
        field->indicators[0] = field->indicators[1] = '\0';
    // The descriptor holds a 16-bit length, so 65,536 bytes would be cast to 0 and lose the value
    // silently.
    if (length > UINT16_MAX) return REC_E_FULL;
    // The data goes on the subfield when one is named, else on the field itself; the record
    // functions then get a null subfield.
    FieldDesc *at = subflag ? subfield : field;
    at->data = const_cast<uint8_t *>(data);
    at->length = static_cast<uint16_t>(length);
    at->attr1 = 1;
    FieldDesc *sub = subflag ? subfield : nullptr;
    return update ? REC_UpdateField(rec, field, sub) : REC_InsertField(rec, field, sub);
}

int CNV_HasField(Record *rec, const char *tag, const char *indicators, int occurrence) {
    FieldDesc f;
    FLD_Init(&f);
    copyTag(f.tag, tag);
    if (indicators != nullptr) std::snprintf(f.indicators, sizeof f.indicators, "%s", indicators);
    f.occurrence = static_cast<uint16_t>(occurrence);
    return REC_GetField(rec, &f, nullptr) == 0 ? 1 : 0;
}

int CNV_NextOcc(Record *rec, const FieldDesc *field) {
    FieldDesc f;
    FLD_Init(&f);
    copyTag(f.tag, field->tag);
    // Without usable indicators the descriptor's stay empty, and fields of the tag count whatever
    // their indicators are.
    if (field->indicators[0] != '\0' && field->indicators[0] != '?') copyIndicators(&f, field);
    int n = 1;
    // Gaps are filled: with occurrences 1 and 3 present the answer is 2. If every occurrence
    // probed is taken, the loop stops at REC_LAST - 1, which has not been probed.
    for (; n < REC_LAST - 1; ++n) {
        f.occurrence = static_cast<uint16_t>(n);
        // The lookup fills in the descriptor it is given, so each probe uses a copy and f keeps
        // only the search terms.
        FieldDesc probe = f;
        if (REC_GetField(rec, &probe, nullptr) != 0) break;
    }
    return n;
}

// ---- Routines ----

CNV_ROUTINE(CNV_PutField) {
    (void)source;
    (void)subfield;
    (void)entry;
    // Inserts the field under its own tag, indicators and occurrence, whatever the entry's target
    // says. The copy keeps the caller's descriptor out of the record function's reach.
    FieldDesc f = *field;
    return REC_InsertField(target, &f, nullptr);
}

CNV_ROUTINE(CNV_TabField) {
    (void)source;
    Value v = valueOf(field, subfield);
    FieldDesc f, s;
    int sf = CNV_TargetFromEntry(&f, &s, entry);
    if (f.tag[0] == '\0') {
        copyTag(f.tag, field->tag);
        sf = 0; // a subfield's value becomes the whole data of a new field
    }
    // An occurrence counts only together with a target tag. With one 700 already stored, the
    // target 700 gives occurrence 2, while 700.1 stays 1.
    if (entry->target.tag[0] == '\0' || entry->target.occurrence[0] == '\0')
        f.occurrence = static_cast<uint16_t>(firstFree(target, f.tag));
    // The source field's indicators are taken over only when the entry names none.
    if (f.indicators[0] == '\0') copyIndicators(&f, field);
    return CNV_Store(target, &f, &s, v.data, v.length, sf, 0);
}

CNV_ROUTINE(CNV_UpdField) {
    (void)source;
    Value v = valueOf(field, subfield);
    FieldDesc f, s;
    int sf = CNV_TargetFromEntry(&f, &s, entry);
    if (f.tag[0] == '\0') return 0;
    // The lookup works on copies because it writes into its descriptors; f and s have to reach
    // CNV_Store as the entry gave them.
    FieldDesc pf = f, ps = s;
    int update = REC_GetField(target, &pf, sf ? &ps : nullptr) == 0 ? 1 : 0;
    return CNV_Store(target, &f, &s, v.data, v.length, sf, update);
}

CNV_ROUTINE(CNV_CatField) {
    (void)source;
    Value v = valueOf(field, subfield);
    CNV_WorkReset();
    FieldDesc f, s;
    int sf = CNV_TargetFromEntry(&f, &s, entry);
    if (f.tag[0] == '\0') return 0;
    FieldDesc pf = f, ps = s;
    int update = 0;
    if (REC_GetField(target, &pf, sf ? &ps : nullptr) == 0) {
        const FieldDesc &had = sf ? ps : pf;
        // The old value is copied out before the store changes the record that holds it.
        int rc = CNV_WorkAppend(had.data, had.length);
        if (rc != 0) return rc;
    }
    // The parameter is a separator and goes in only after an existing value: "A" and "B" with the
    // parameter "; " give "A; B", while a first "B" is stored alone.
    if (work.length > 0) {
        int rc = append(entry->parameter);
        if (rc != 0) return rc;
        update = 1;
    }
    int rc = CNV_WorkAppend(v.data, v.length);
    if (rc != 0) return rc;
    return CNV_Store(target, &f, &s, workData(), work.length, sf, update);
}

// Stores nothing and reports success, so an entry naming this routine leaves the field out of the
// target. The source stays as it is.
CNV_ROUTINE(CNV_DelField) {
    (void)target;
    (void)source;
    (void)field;
    (void)subfield;
    (void)entry;
    return 0;
}

// Puts the parameter in front of the value: "No. " and "12" give "No. 12". With no target tag in
// the entry nothing is stored.
CNV_ROUTINE(CNV_PreField) {
    (void)source;
    Value v = valueOf(field, subfield);
    CNV_WorkReset();
    int rc = append(entry->parameter);
    if (rc == 0) rc = CNV_WorkAppend(v.data, v.length);
    return rc != 0 ? rc : insertWork(target, entry);
}

CNV_ROUTINE(CNV_SufField) {
    (void)source;
    Value v = valueOf(field, subfield);
    CNV_WorkReset();
    int rc = CNV_WorkAppend(v.data, v.length);
    if (rc == 0) rc = append(entry->parameter);
    return rc != 0 ? rc : insertWork(target, entry);
}

// Builds the parameter followed by the value in double quotes: abc and 123 give abc"123". The
// source field's indicators replace those of the entry.
CNV_ROUTINE(CNV_GNDLink) {
    (void)source;
    Value v = valueOf(field, subfield);
    CNV_WorkReset();
    int rc = append(entry->parameter);
    if (rc == 0) rc = append("\"");
    if (rc == 0) rc = CNV_WorkAppend(v.data, v.length);
    if (rc == 0) rc = append("\"");
    return rc != 0 ? rc : insertWork(target, entry, field);
}

CNV_ROUTINE(CNV_IncField) {
    (void)source;
    Value v = valueOf(field, subfield);
    if (entry->target.tag[0] == '\0') return 0;
    char tag[4];
    copyTag(tag, entry->target.tag);
    // A free tag is used at once, so the parameter is looked at only when the tag is taken.
    // Indicators and occurrences play no part in the test.
    if (CNV_HasField(target, tag, nullptr, 0)) {
        long step = 0;
        // A step that is no positive number would never reach a free tag.
        if (!wholeNumber(entry->parameter, &step) || step <= 0) {
            char line[120];
            std::snprintf(line, sizeof line,
                          "cnv_increm %s: step \"%s\" is not a positive number; nothing stored",
                          tag, entry->parameter);
            UTI_Error(line, nullptr);
            return 0;
        }
        long n = std::atol(tag);
        // Moves on by the step until a tag is free: from 100 with step 4 it tries 104, then 108. A
        // tag has three digits, which sets the limit of 999.
        while (CNV_HasField(target, tag, nullptr, 0)) {
            n += step;
            if (n > 999) {
                char line[120];
                std::snprintf(line, sizeof line,
                              "cnv_increm %s: no free tag up to 999; nothing stored",
                              entry->target.tag);
                UTI_Error(line, nullptr);
                return 0;
            }
            char digits[24];
            // Three digits restore the leading zeros that atol dropped: 009 with step 1 becomes
            // 010.
            std::snprintf(digits, sizeof digits, "%03ld", n);
            copyTag(tag, digits);
        }
    }
    FieldDesc f, s;
    int sf = CNV_TargetFromEntry(&f, &s, entry);
    // Only the tag moves; indicators, occurrence and subfield code remain those of the entry.
    copyTag(f.tag, tag);
    return CNV_Store(target, &f, &s, v.data, v.length, sf, 0);
}

CNV_ROUTINE(CNV_SubStr) {
    (void)source;
    Value v = valueOf(field, subfield);
    long start = 0, length = static_cast<long>(v.length);
    if (entry->parameter[0] != '\0') {
        // The parameter is "start" or "start,length", counted in bytes from 0. For "20240131",
        // "4,2" gives "01", and "6" gives "31" because the default length of 8 is cut to the 2
        // bytes left.
        start = std::atol(entry->parameter);
        if (const char *comma = std::strchr(entry->parameter, ',')) length = std::atol(comma + 1);
    }
    if (start < 0) start = 0;
    if (length < 0) length = 0;
    // A start beyond the end falls back to the beginning, so "9,2" on eight bytes takes the first
    // two. A start exactly at the end gives an empty value, which is still stored.
    if (start > static_cast<long>(v.length)) start = 0;
    if (length > static_cast<long>(v.length) - start) length = static_cast<long>(v.length) - start;
    CNV_WorkReset();
    int rc = CNV_WorkAppend(v.data + start, static_cast<uint32_t>(length));
    return rc != 0 ? rc : insertWork(target, entry);
}

CNV_ROUTINE(CNV_AllSub) {
    (void)subfield;
    CNV_WorkReset();
    FieldDesc s;
    FLD_Init(&s);
    for (int r = FLD_GetFirstSubfield(source, field, &s); r == 0;
         r = FLD_GetNextSubfield(source, field, &s)) {
        // The slash depends on what has been collected so far: a leading empty subfield leaves
        // none, but an empty one in the middle does, so "a", "" and "b" give "a//b".
        int rc = work.length > 0 ? append("/") : 0;
        if (rc == 0) rc = CNV_WorkAppend(s.data, s.length);
        if (rc != 0) return rc;
    }
    return storeNew(target, field, entry, workData(), work.length);
}

CNV_ROUTINE(CNV_ArrangeSub) {
    if (entry->parameter[0] == '\0') return CNV_AllSub(target, source, field, subfield, entry);
    // The parameter is "codes|separator", and the order of the codes decides the order of the
    // values: with a=X and b=Y, "ba|, " gives "Y, X". Without a bar the separator is one blank; a
    // bar with nothing after it joins the values directly.
    std::string codes = entry->parameter, separator = " ";
    size_t bar = codes.find('|');
    if (bar != std::string::npos) {
        separator = codes.substr(bar + 1);
        codes.resize(bar);
        size_t more = separator.find('|');
        // Text from a second bar on is ignored, and the separator is cut to nine bytes.
        if (more != std::string::npos) separator.resize(more);
        if (separator.size() > 9) separator.resize(9);
    }
    CNV_WorkReset();
    for (char code : codes) {
        FieldDesc s;
        FLD_Init(&s);
        s.tag[0] = code;
        FieldDesc f = *field;
        // A code the field lacks is passed over and leaves no separator behind.
        if (FLD_GetSubfield(source, &f, &s) != 0) continue;
        int rc = 0;
        if (work.length > 0 && !separator.empty()) rc = append(separator.c_str());
        if (rc == 0) rc = CNV_WorkAppend(s.data, s.length);
        if (rc != 0) return rc;
    }
    return storeNew(target, field, entry, workData(), work.length);
}

CNV_ROUTINE(CNV_TabKey) {
    (void)source;
    Value v = valueOf(field, subfield);
    CNV_WorkReset();
    // An empty value would match the first line of the table, since the comparison below covers
    // only the value's own length.
    if (v.length == 0) return 0;
    FieldDesc f, s;
    int sf = CNV_TargetFromEntry(&f, &s, entry);
    if (f.tag[0] == '\0') return 0;
    FieldDesc pf = f, ps = s;
    int update = REC_GetField(target, &pf, sf ? &ps : nullptr) == 0 ? 1 : 0;
    ApplDictFormat *format = FRM_GetTableForm(entry->parameter);
    if (format == nullptr) return 0;
    for (EditNode *n = format->tags; n != nullptr; n = n->next) {
        const char *code = n->name_text != nullptr ? n->name_text : "";
        // The value has to match the beginning of the code, not all of it: "ab" also matches a
        // line "abc". The first such line wins, so the order of the table matters.
        if (std::strlen(code) < v.length || std::memcmp(code, v.data, v.length) != 0) continue;
        int rc = append(GTX_Text("Text", n->text != nullptr ? n->text : ""));
        if (rc != 0) return rc;
        break;
    }
    if (work.length == 0) return 0;
    return CNV_Store(target, &f, &s, workData(), work.length, sf, update);
}

CNV_ROUTINE(CNV_EditField) {
    Value v = valueOf(field, subfield);
    CNV_WorkReset();
    const char *parameter = entry->parameter;
    // Three forms are accepted: "format" edits the source record, "file|format" edits the record
    // the value points to, and "file|:reference" takes one value from that record without a
    // display format.
    if (parameter[0] == '\0') return 0;
    const char *bar = std::strchr(parameter, '|');
    Record linked{};
    bool haveLinked = false;
    ApplDictFile *savedFile = COMM.current_file;
    const char *format = parameter;
    int rc = 0;
    if (bar != nullptr) {
        std::string fileName(parameter, bar);
        char digits[30] = {};
        // The value has no terminator, so at most 29 bytes go into a zeroed buffer of 30 before
        // atol reads it. Text that does not start with a positive number gives no link, and
        // nothing is stored.
        std::memcpy(digits, v.data, v.length < 29 ? v.length : 29);
        long id = std::atol(digits);
        if (id <= 0) return 0;
        ApplDictFile *file = COMM.current_pool != nullptr
                                 ? GEN_ADFile(COMM.current_pool->files, fileName.c_str())
                                 : nullptr;
        if (file == nullptr || file->dd_file == nullptr) return CNV_E_FILE;
        rc = REC_Read(COMM.current_pool->dd_pool, file->dd_file, static_cast<uint32_t>(id), &linked,
                      REC_MaxRecLen(), REC_EXTERNAL);
        if (rc != 0) {
            REC_Free(&linked);
            // A positive result returned from a routine would end the record's conversion, so it
            // is turned into the negative code for a linked record that does not exist.
            return rc > 0 ? CNV_E_RECORD : rc;
        }
        haveLinked = true;
        format = bar + 1;
        if (format[0] == ':') {
            char value[CNV_WORK_SIZE];
            RCS_Get(&linked, format + 1, value, CNV_WORK_SIZE - 1);
            rc = append(value);
            format = nullptr;
        } else {
            // The display format is looked up and applied with the linked record's file as the
            // current one.
            COMM.current_file = file;
        }
    }
    if (format != nullptr) {
        ApplDictFormat *display = FRM_GetDisplayForm(format);
        if (display == nullptr) {
            // The error is kept in rc and not returned here, because the current file still has to
            // be restored and the linked record freed.
            rc = CNV_E_FORMAT;
        } else {
            DataBuffer text;
            MEM_DataInit(&text, 0);
            rc = EDT_Record(&text, display->tags, haveLinked ? &linked : source);
            if (rc == 0) rc = CNV_WorkAppend(text.data, text.length);
            MEM_DataFree(&text);
        }
    }
    COMM.current_file = savedFile;
    if (haveLinked) REC_Free(&linked);
    // An edit that yields no text stores nothing and still counts as success.
    if (rc != 0 || work.length == 0) return rc;
    return insertWork(target, entry);
}

CNV_ROUTINE(CNV_CondTag) {
    Value v = valueOf(field, subfield);
    // The condition is looked up in the source record, so it does not depend on what has been
    // converted so far. An empty parameter means no condition.
    if (entry->parameter[0] != '\0' && !hasValue(source, entry->parameter)) return 0;
    return insertAtTarget(target, entry, v.data, v.length);
}

CNV_ROUTINE(CNV_CondNoTag) {
    Value v = valueOf(field, subfield);
    // The reverse of CNV_CondTag: the value is dropped when the source has the reference, and an
    // empty parameter again stores it in any case.
    if (entry->parameter[0] != '\0' && hasValue(source, entry->parameter)) return 0;
    return insertAtTarget(target, entry, v.data, v.length);
}

CNV_ROUTINE(CNV_ShiftAuth) {
    (void)source;
    Value v = valueOf(field, subfield);
    int n = entry->target.occurrence[0] != '\0' ? std::atoi(entry->target.occurrence) : 0;
    FieldDesc f, s;
    int sf = CNV_TargetFromEntry(&f, &s, entry);
    if (f.tag[0] == '\0') {
        copyTag(f.tag, field->tag);
        sf = 0;
    }
    if (f.indicators[0] == '\0') copyIndicators(&f, field);
    // The condition is looked up in the target, so it holds only if that field was stored earlier
    // in the conversion. With target 700.3 and parameter 100, a 100 already present gives
    // occurrence 2; occurrences 0 and 1 are not lowered.
    if (entry->parameter[0] != '\0' && n > 1 && hasValue(target, entry->parameter)) --n;
    f.occurrence = static_cast<uint16_t>(n);
    return CNV_Store(target, &f, &s, v.data, v.length, sf, 0);
}
