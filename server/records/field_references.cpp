// Text references: name a field or subfield in a short text and read or write its value.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "server/foundation/str.h"
#include "server/records/field_references.h"

namespace {

// A byte from zero up to the blank ends a reference. The unsigned cast keeps bytes from 0x80 up
// out of that range where char is signed.
bool ends(char c) {
    return static_cast<unsigned char>(c) < '!';
}

bool hasCode(const FieldDesc &s) {
    return s.tag[0] != 0;
}

// Sets the written value: text with attribute 1 = 1 in the subfield when one is named.
void setValue(FieldDesc *fld, FieldDesc *sub, const char *text) {
    size_t n = text ? std::strlen(text) : 0;
    FieldDesc *target = hasCode(*sub) ? sub : fld;
    // The descriptor borrows the caller's text without copying it, so the text has to stay alive
    // until the insert or update has returned. A null text is written as an empty value.
    target->data = reinterpret_cast<uint8_t *>(const_cast<char *>(text ? text : ""));
    target->length = static_cast<uint16_t>(n > 32767 ? 32767 : n);
    target->attr1 = 1;
    if (target == sub) fld->attr1 = 1;
}

} // namespace

// Reads left to right; after the tag each part is optional and starts at its own mark.
// 245.2/10$a.3 gives tag 245, occurrence 2, indicators 1 and 0, code a and its occurrence 3.
// Surplus characters of a part are skipped, not refused: 2451$ab is read as 245$a.
int RCS_Field(const char *text, FieldDesc *fld, FieldDesc *sub) {
    if (text == nullptr || fld == nullptr) return REC_E_ARGUMENT;
    FLD_Init(fld);
    FLD_Init(sub);
    const char *p = text;
    for (int n = 0; !ends(*p) && *p != '.' && *p != '/' && *p != '$'; ++p)
        if (n < 3) fld->tag[n++] = *p;
    if (*p == '.') {
        ++p;
        fld->occurrence = STR_DigitRun(p);
    }
    if (*p == '/') {
        ++p;
        for (int n = 0; !ends(*p) && *p != '$'; ++p)
            if (n < 2) fld->indicators[n++] = *p;
        if (fld->indicators[0] == '_') fld->indicators[0] = ' ';
    }
    if (*p == '$') {
        if (sub == nullptr) return REC_E_ARGUMENT;
        ++p;
        for (int n = 0; !ends(*p) && *p != '.'; ++p)
            if (n++ == 0) sub->tag[0] = *p;
        if (*p == '.') {
            ++p;
            sub->occurrence = STR_DigitRun(p);
        }
    }
    return 0;
}

int RCS_Get(Record *rec, const char *ref, char *buf, int size) {
    if (buf) buf[0] = 0;
    FieldDesc f, s;
    int rc = RCS_Field(ref, &f, &s);
    if (rc != 0) return rc;
    if (buf == nullptr || size < 0) return REC_E_ARGUMENT;
    rc = REC_GetField(rec, &f, hasCode(s) ? &s : nullptr);
    if (rc != 0) return rc;
    const FieldDesc &v = hasCode(s) ? s : f;
    int n = 0;
    while (n < size && n < v.length && v.data[n] != 0) {
        buf[n] = static_cast<char>(v.data[n]);
        ++n;
    }
    buf[n] = 0;
    return 0;
}

std::string RCS_Text(Record *rec, const char *ref, int size, RcsTrim trim) {
    if (size < 0) size = 0;
    std::string text(static_cast<size_t>(size) + 1, '\0');
    if (RCS_Get(rec, ref, text.data(), size) != 0) return {};
    text.resize(std::strlen(text.c_str()));
    // For a value of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole text is erased.
    if (trim != RCS_KEEP) text.erase(text.find_last_not_of(' ') + 1);
    if (trim == RCS_TRIM_BOTH) text.erase(0, text.find_first_not_of(' '));
    return text;
}

int RCS_GetLong(Record *rec, const char *ref, long *number) {
    if (number) *number = 0;
    // Ten characters and the terminator; a longer value is read only up to its tenth character.
    char text[11];
    int rc = RCS_Get(rec, ref, text, 10);
    if (rc == 0 && number) *number = std::strtol(text, nullptr, 10);
    return rc;
}

int RCS_Insert(Record *rec, const char *ref, const char *text) {
    FieldDesc f, s;
    int rc = RCS_Field(ref, &f, &s);
    if (rc != 0) return rc;
    setValue(&f, &s, text);
    return REC_InsertField(rec, &f, hasCode(s) ? &s : nullptr);
}

int RCS_Update(Record *rec, const char *ref, const char *text) {
    FieldDesc f, s;
    int rc = RCS_Field(ref, &f, &s);
    if (rc != 0) return rc;
    setValue(&f, &s, text);
    return REC_UpdateField(rec, &f, hasCode(s) ? &s : nullptr);
}

// The read only decides between insert and update. It fills the parsed descriptors, so the chosen
// call starts again from the reference text.
int RCS_Put(Record *rec, const char *ref, const char *text) {
    FieldDesc f, s;
    int rc = RCS_Field(ref, &f, &s);
    if (rc != 0) return rc;
    rc = REC_GetField(rec, &f, hasCode(s) ? &s : nullptr);
    return rc != 0 ? RCS_Insert(rec, ref, text) : RCS_Update(rec, ref, text);
}

int RCS_PutLong(Record *rec, const char *ref, long number) {
    char text[24];
    // Pads to nine digits: 42 becomes 000000042, while a longer number keeps all its digits.
    std::snprintf(text, sizeof text, "%09ld", number);
    return RCS_Put(rec, ref, text);
}

int RCS_Delete(Record *rec, const char *ref) {
    FieldDesc f, s;
    int rc = RCS_Field(ref, &f, &s);
    if (rc != 0) return rc;
    return REC_DeleteField(rec, &f, hasCode(s) ? &s : nullptr);
}

int RCS_Add(Record *rec, const char *ref, const char *text) {
    FieldDesc f, s;
    int rc = RCS_Field(ref, &f, &s);
    if (rc != 0) return rc;
    // Looks for the first unused occurrence, probing with a copy because the read fills the
    // descriptor. With two fields 245 present, 1 and 2 are found and 3 is not, so the new field
    // gets 3. An occurrence given in the reference is used as it stands.
    if (f.occurrence == 0) {
        uint16_t occ = 1;
        for (;; ++occ) {
            FieldDesc probe;
            FLD_Copy(&probe, &f);
            probe.occurrence = occ;
            int r = REC_GetField(rec, &probe, nullptr);
            if (r < 0) return r;
            // REC_LAST stands for the last field and is no number of its own, so the count stops
            // one below it.
            if (r != 0 || occ >= REC_LAST - 1) break;
        }
        f.occurrence = occ;
    }
    setValue(&f, &s, text);
    return REC_InsertField(rec, &f, hasCode(s) ? &s : nullptr);
}
