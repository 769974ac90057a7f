// Writers of the XML record form (format in xmarc.h).
#include "server/interchange/xml/xmarc.h"

#include <cstdio>
#include <cstring>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/foundation/xmlw.h"
#include "server/records/rec.h"

namespace {

void put(DataBuffer *b, const char *text) {
    MEM_DataMove(b, static_cast<uint32_t>(std::strlen(text)), text);
}

// The indicator arguments of XMARC_OpenTag: the first indicator, and the second only after a
// first one.
void indicators(const FieldDesc &f, const char **i1, const char **i2) {
    size_t n = strnlen(f.indicators, 2);
    *i1 = n >= 1 ? f.indicators : nullptr;
    *i2 = n >= 2 ? f.indicators + 1 : nullptr;
}

bool hasSubfields(const FieldDesc &f) {
    return f.length > 0 && f.data != nullptr && f.data[0] == REC_SUBFIELD_MARK;
}

void openField(const FieldDesc &f, DataBuffer *b) {
    const char *i1, *i2;
    indicators(f, &i1, &i2);
    char tag[4] = {};
    std::memcpy(tag, f.tag, 3);
    XMARC_OpenTag(tag, i1, i2, b);
}

void textField(const FieldDesc &f, DataBuffer *b) {
    openField(f, b);
    XML_TextOut(b, reinterpret_cast<const char *>(f.data), f.length);
    XML_TagClose(b);
}

// The field with those of its subfields that subs defines (all when every is set).
void subfieldField(Record *rec, FieldDesc &f, DataBuffer *b, DataDictTag *subs, bool every) {
    openField(f, b);
    put(b, "\n");
    FieldDesc s;
    FLD_Init(&s);
    for (int rc = FLD_GetFirstSubfield(rec, &f, &s); rc == 0;
         rc = FLD_GetNextSubfield(rec, &f, &s)) {
        char code[2] = {s.tag[0], '\0'};
        if (!every && GEN_DDTag(subs, code) == nullptr) continue;
        XML_TagOpenWithAttributes(b, "subfield", "code", code, nullptr);
        XML_TextOut(b, reinterpret_cast<const char *>(s.data), s.length);
        XML_TagClose(b);
    }
    XML_TagClose(b);
}

void openDocument(Record *rec, DataBuffer *b, const char *base) {
    char idn[16];
    std::snprintf(idn, sizeof idn, "%09u", rec->id);
    if (base != nullptr && base[0] != '\0')
        XML_TagOpenWithAttributes(b, "document", "base", base, "idn", idn, nullptr);
    else
        XML_TagOpenWithAttributes(b, "document", "idn", idn, nullptr);
    put(b, "\n");
}

int convert(Record *rec, DataBuffer *b, const char *base, XmarcFieldCallback callback,
            bool byDictionary) {
    if (rec == nullptr || b == nullptr) return REC_E_ARGUMENT;
    MEM_DataClear(b);
    FieldDesc f;
    int rc = REC_GetFirstField(rec, &f);
    if (rc != 0) return rc < 0 ? rc : 0; // no fields: nothing to write
    DataDictTag *tags = nullptr;
    bool dropCat = false;
    if (byDictionary) {
        const ApplDictFile *file = COMM.current_file;
        if (file != nullptr && file->dd_file != nullptr) tags = file->dd_file->tags;
        const ApplDictPool *pool = COMM.current_pool;
        dropCat = base != nullptr && base[0] != '\0' && pool != nullptr && pool->name != nullptr &&
                  base[0] != pool->name[0];
    }
    openDocument(rec, b, base);
    for (; rc == 0; rc = REC_GetNextField(rec, &f)) {
        char tag[4] = {};
        std::memcpy(tag, f.tag, 3);
        if (byDictionary) {
            DataDictTag *entry = GEN_DDTag(tags, tag);
            if (entry == nullptr) continue;
            bool written = !(dropCat && std::strcmp(tag, "CAT") == 0);
            if (entry->has_subfields) {
                if (written && hasSubfields(f)) subfieldField(rec, f, b, entry->subfields, false);
            } else if (written && f.length > 0) {
                textField(f, b);
            }
        } else if (hasSubfields(f)) {
            subfieldField(rec, f, b, nullptr, true);
        } else if (f.length > 0) {
            textField(f, b);
        }
        if (callback != nullptr) callback(rec, b, &f);
    }
    if (rc < 0) return rc;
    if (callback != nullptr) callback(rec, b, nullptr);
    XML_TagClose(b);
    return 0;
}

} // namespace

int XMARC_OpenFile(BioFile *file) {
    if (file == nullptr) return XMARC_E_CREATE;
    if (BIO_Open(file, file->name, 'O', 'B') != 0) return XMARC_E_CREATE;
    DataBuffer b;
    MEM_DataInit(&b, 0);
    XML_DocOpen(&b, nullptr);
    XML_TagOpen(&b, "collection");
    put(&b, "\n");
    int rc = BIO_Write(file, b.data, static_cast<int>(b.length));
    MEM_DataFree(&b);
    if (rc != 0) {
        BIO_Close(file);
        return XMARC_E_CREATE;
    }
    return 0;
}

int XMARC_CloseFile(BioFile *file) {
    if (file == nullptr || file->stream == nullptr) return 0;
    DataBuffer b;
    MEM_DataInit(&b, 0);
    XML_DocClose(&b);
    if (b.length > 0) BIO_Write(file, b.data, static_cast<int>(b.length));
    MEM_DataFree(&b);
    BIO_Close(file);
    return 0;
}

int XMARC_WriteRecord(BioFile *file, DataBuffer *buffer) {
    if (file != nullptr && file->stream != nullptr && buffer != nullptr && buffer->length > 0)
        BIO_Write(file, buffer->data, static_cast<int>(buffer->length));
    return 1;
}

int XMARC_CnvFromRec(Record *rec, DataBuffer *buffer, const char *base,
                     XmarcFieldCallback callback) {
    return convert(rec, buffer, base, callback, true);
}

int XMARC_MakeFromRec(Record *rec, DataBuffer *buffer, const char *base,
                      XmarcFieldCallback callback) {
    return convert(rec, buffer, base, callback, false);
}
