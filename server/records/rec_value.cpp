// The two value forms and their conversion, value by value and record by record, and the
// walk over the occurrences of a field reference.
//
// Internal values by data kind (attribute 1 holds the kind; numbers big-endian):
//
//   kind  internal                                            external text
//   1     the text                                            padded to the fixed length
//   2     4 bytes signed; 0xFFFFFFFF for "*"                  "%9.9ld"
//   4     sign byte (0xFF plus, 1 minus), 4 bytes integer,    ["-"]"%ld"[".%.*ld"]
//         with decimals 4 bytes fraction (5 or 9 bytes)
//   5     4 bytes YYYYMMDD                                    "%8.8ld"
//   6     4 bytes YYYYMMDD, 4 bytes HHMISS                    "%8.8ld%6.6ld"
//   7     the bytes                                           the bytes
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/mem.h"
#include "server/foundation/trl.h"
#include "server/records/rec.h"
#include "server/records/source_walk.h"

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Decimal digits from the start of text (at most max characters, the first non-digit ends
// them), saturated to the 32-bit range.
int32_t leadingNumber(const char *text, uint32_t n, uint32_t max) {
    int64_t v = 0;
    for (uint32_t i = 0; i < n && i < max && isDigit(text[i]); ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > INT32_MAX) v = INT32_MAX;
    }
    return static_cast<int32_t>(v);
}

// Transliterates by the table of the entry; false when the table is unknown or memory short
// (the value is then used as it is).
bool transliterate(const DataDictTransl *t, const char *src, uint32_t n, std::string *out) {
    char *buf = nullptr;
    int len = 0;
    int rc = t->kind == DD_TRANSL_UTF8
                 ? TRU_Buf(src, &buf, static_cast<int>(n), &len, t->name)
                 : TRL_Buf(src, &buf, static_cast<int>(n), &len, t->name, TRL_PLAIN);
    if (rc < 0 || buf == nullptr) return false;
    out->assign(buf, static_cast<size_t>(len));
    MEM_Free(buf);
    return true;
}

// As transliterate, into the tables' staging storage (no storage of its own, no copy): *out
// holds until the next table call.
bool transliterate(const DataDictTransl *t, const char *src, uint32_t n, const char **out,
                   uint32_t *outLength) {
    int length = 0;
    int rc = t->kind == DD_TRANSL_UTF8
                 ? TRU_Staged(src, out, static_cast<int>(n), &length, t->name)
                 : TRL_Staged(src, out, static_cast<int>(n), &length, t->name, TRL_PLAIN);
    *outLength = static_cast<uint32_t>(length);
    return rc >= 0 && *out != nullptr;
}

// Copies n bytes into the output, cut to its size (-404 when cut).
int put(DataBuffer *out, const char *src, uint32_t n) {
    int rc = 0;
    if (n > out->size) {
        n = out->size;
        rc = REC_E_TOOLONG;
    }
    std::memcpy(out->data, src, n);
    out->length = n;
    return rc;
}

int extToInt(const DataDictTag *tag, const char *in, uint32_t n, DataBuffer *out) {
    uint8_t *o = reinterpret_cast<uint8_t *>(out->data);
    switch (tag->type) {
    case DD_TYPE_CHAR: {
        while (n > 0 && in[n - 1] == ' ')
            --n;
        return put(out, in, n);
    }
    case DD_TYPE_URL:
        return put(out, in, n);
    case DD_TYPE_LINK: {
        if (out->size < 4) return REC_E_TOOLONG;
        if (n == 1 && in[0] == '*')
            MEM_PutFW(o, -1);
        else
            MEM_PutFW(o, leadingNumber(in, n, 15));
        out->length = 4;
        return 0;
    }
    case DD_TYPE_NUMBER: {
        uint32_t d = tag->decimals > 10 ? 10 : tag->decimals;
        if (out->size <= (d == 0 ? 4u : 8u)) return REC_E_TOOLONG;
        uint32_t i = 0;
        while (i < n && in[i] == ' ')
            ++i;
        uint8_t sign = 0xFF;
        int64_t whole = 0;
        for (int digits = 0; i < n && digits < 10; ++i) {
            if (isDigit(in[i])) {
                whole = whole * 10 + (in[i] - '0');
                ++digits;
            } else if (in[i] == '-') {
                sign = 1;
            } else if (in[i] != '+') {
                break;
            }
        }
        if (whole > INT32_MAX) whole = INT32_MAX;
        o[0] = sign;
        MEM_PutFW(o + 1, static_cast<int32_t>(whole));
        out->length = 5;
        if (d > 0) {
            char fraction[11];
            std::memset(fraction, '0', d);
            fraction[d] = 0;
            if (i < n && (in[i] == ',' || in[i] == '.')) {
                ++i;
                for (uint32_t k = 0; i < n && k < d; ++i) {
                    if (isDigit(in[i]))
                        fraction[k++] = in[i];
                    else if (in[i] == '-')
                        sign = 1;
                    else if (in[i] != '+')
                        break;
                }
            }
            o[0] = sign;
            MEM_PutFW(o + 5, leadingNumber(fraction, d, d));
            out->length = 9;
        }
        return 0;
    }
    case DD_TYPE_DATE: {
        if (out->size < 4) return REC_E_TOOLONG;
        if (n > 0 && in[0] == '"') {
            ++in;
            --n;
        }
        if (n < 8) return 0;
        MEM_PutFW(o, leadingNumber(in, 8, 8));
        out->length = 4;
        return 0;
    }
    case DD_TYPE_DATETIME: {
        if (out->size < 8) return REC_E_TOOLONG;
        if (n > 0 && in[0] == '"') {
            ++in;
            --n;
        }
        if (n < 14) return 0;
        MEM_PutFW(o, leadingNumber(in, 8, 8));
        MEM_PutFW(o + 4, leadingNumber(in + 8, 6, 6));
        out->length = 8;
        return 0;
    }
    default:
        return REC_E_KIND;
    }
}

// A text comes padded with blanks to the tag's fixed length unless pad is false.
int intToExt(const DataDictTag *tag, const uint8_t *in, uint32_t n, DataBuffer *out,
             bool pad = true) {
    char text[64];
    int len = 0;
    switch (tag->type) {
    case DD_TYPE_CHAR: {
        int rc = put(out, reinterpret_cast<const char *>(in), n);
        while (pad && out->length < tag->length && out->length < out->size)
            out->data[out->length++] = ' ';
        return rc;
    }
    case DD_TYPE_URL:
        return put(out, reinterpret_cast<const char *>(in), n);
    case DD_TYPE_LINK:
        if (out->size < 9) return REC_E_TOOLONG;
        if (n < 4) return 0;
        len = std::snprintf(text, sizeof text, "%9.9ld", static_cast<long>(MEM_GetFW(in)));
        break;
    case DD_TYPE_NUMBER: {
        if (out->size < 8) return REC_E_TOOLONG;
        if (n <= 4) return 0;
        len = std::snprintf(text, sizeof text, "%s%ld", in[0] == 1 ? "-" : "",
                            static_cast<long>(MEM_GetFW(in + 1)));
        uint32_t d = tag->decimals > 10 ? 10 : tag->decimals;
        if (d > 0 && n > 8)
            len += std::snprintf(text + len, sizeof text - len, ".%.*ld", static_cast<int>(d),
                                 static_cast<long>(MEM_GetFW(in + 5)));
        break;
    }
    case DD_TYPE_DATE:
        if (out->size < 8) return REC_E_TOOLONG;
        if (n < 4) return 0;
        len = std::snprintf(text, sizeof text, "%8.8ld", static_cast<long>(MEM_GetFW(in)));
        break;
    case DD_TYPE_DATETIME:
        if (out->size < 14) return REC_E_TOOLONG;
        if (n < 8) return 0;
        len = std::snprintf(text, sizeof text, "%8.8ld%6.6ld", static_cast<long>(MEM_GetFW(in)),
                            static_cast<long>(MEM_GetFW(in + 4)));
        break;
    default:
        return REC_E_KIND;
    }
    // A negative number can need one character more than the kind's width: cut, not overrun.
    return put(out, text, static_cast<uint32_t>(len));
}

const DataDictTransl *poolTransl(bool input) {
    if (COMM.current_pool == nullptr || COMM.current_pool->dd_pool == nullptr) return nullptr;
    return input ? COMM.current_pool->dd_pool->to_internal
                 : COMM.current_pool->dd_pool->to_external;
}

} // namespace

int FLD_ExtToInt(const DataDictTag *tag, const DataBuffer *ext, DataBuffer *internal,
                 const DataDictTransl *transl) {
    if (tag == nullptr || ext == nullptr || internal == nullptr) return REC_E_ARGUMENT;
    internal->length = 0;
    if (ext->length == 0 || internal->size == 0 || ext->data == nullptr ||
        internal->data == nullptr)
        return 0;
    const char *in = ext->data;
    uint32_t n = ext->length;
    const char *staged = nullptr;
    uint32_t stagedLength = 0;
    if (transl && transliterate(transl, in, n, &staged, &stagedLength)) {
        in = staged;
        n = stagedLength;
    }
    return extToInt(tag, in, n, internal);
}

namespace {

int valueToExt(const DataDictTag *tag, DataBuffer *ext, const DataBuffer *internal,
               const DataDictTransl *transl, bool pad) {
    if (tag == nullptr || ext == nullptr || internal == nullptr) return REC_E_ARGUMENT;
    ext->length = 0;
    if (internal->length == 0 || ext->size == 0 || ext->data == nullptr ||
        internal->data == nullptr)
        return 0;
    const uint8_t *in = reinterpret_cast<const uint8_t *>(internal->data);
    if (transl == nullptr) return intToExt(tag, in, internal->length, ext, pad);
    std::vector<char> temp(ext->size);
    DataBuffer t{ext->size, 0, temp.data()};
    int rc = intToExt(tag, in, internal->length, &t, pad);
    std::string out;
    if (!transliterate(transl, t.data, t.length, &out)) out.assign(t.data, t.length);
    int r = put(ext, out.data(), static_cast<uint32_t>(out.size()));
    return rc != 0 ? rc : r;
}

} // namespace

int FLD_IntToExt(const DataDictTag *tag, DataBuffer *ext, const DataBuffer *internal,
                 const DataDictTransl *transl) {
    return valueToExt(tag, ext, internal, transl, true);
}

namespace {

// Converts every field of source into target (both set up by the caller). To external form a
// text subfield is padded to its fixed length only when padSubfields is set.
int convertRecord(DataDictFile *file, Record *source, Record *target, bool toInternal,
                  bool padSubfields = true) {
    if (file == nullptr || source == nullptr || target == nullptr || target->buffer == nullptr)
        return REC_E_ARGUMENT;
    target->id = source->id;
    target->type = source->type;
    target->marker = source->marker;
    target->form = toInternal ? REC_INTERNAL : REC_EXTERNAL;
    target->length = REC_HEAD_SIZE;
    target->field_cursor = target->subfield_cursor = 0;
    REC_PutHead(target);
    const DataDictTransl *transl = poolTransl(toInternal);
    // The value room, kept between calls: a record load converts every record it stores.
    thread_local std::vector<char> value;
    if (value.size() != REC_MaxFldLen()) value.resize(REC_MaxFldLen());
    auto convert = [&](const DataDictTag *entry, const FieldDesc *from, DataBuffer *out,
                       bool pad = true) {
        DataBuffer in{from->length, from->length, reinterpret_cast<char *>(from->data)};
        out->size = static_cast<uint32_t>(value.size());
        out->length = 0;
        out->data = value.data();
        return toInternal ? FLD_ExtToInt(entry, &in, out, transl)
                          : valueToExt(entry, out, &in, transl, pad);
    };

    FieldDesc fd;
    int rc = REC_GetFirstField(source, &fd);
    // Fields come in tag order: a repeated field takes the entry of the one before it.
    char lastTag[sizeof fd.tag] = {};
    DataDictTag *lastEntry = nullptr;
    while (rc == 0) {
        DataDictTag *entry = lastEntry;
        if (lastEntry == nullptr || std::memcmp(lastTag, fd.tag, sizeof lastTag) != 0) {
            entry = GEN_DDTag(file->tags, fd.tag);
            std::memcpy(lastTag, fd.tag, sizeof lastTag);
            lastEntry = entry;
        }
        if (entry && !(toInternal && fd.attr1 == REC_NOT_STORED)) {
            if (entry->has_subfields) {
                FieldDesc head;
                FLD_Copy(&head, &fd);
                head.length = 0;
                head.data = nullptr;
                if (REC_AppendField(target, &head, nullptr) == 0) {
                    FieldDesc sd;
                    int s = FLD_GetFirstSubfield(source, &fd, &sd);
                    while (s == 0) {
                        DataDictTag *se = GEN_DDTag(entry->subfields, sd.tag);
                        if (se && !(toInternal && sd.attr1 == REC_NOT_STORED)) {
                            DataBuffer out;
                            convert(se, &sd, &out, padSubfields);
                            if (out.length > 0 || !toInternal) {
                                FieldDesc w;
                                FLD_Copy(&w, &sd);
                                w.attr1 = toInternal ? se->type : 1;
                                w.length = static_cast<uint16_t>(out.length);
                                w.data = reinterpret_cast<uint8_t *>(out.data);
                                REC_AppendField(target, &head, &w); // a full record cuts
                            }
                        }
                        s = FLD_GetNextSubfield(source, &fd, &sd);
                    }
                    if (s < 0) rc = s;
                }
            } else {
                DataBuffer out;
                convert(entry, &fd, &out);
                if (out.length > 0 || !toInternal) {
                    FieldDesc w;
                    FLD_Copy(&w, &fd);
                    w.attr1 = toInternal ? entry->type : 1;
                    w.length = static_cast<uint16_t>(out.length);
                    w.data = reinterpret_cast<uint8_t *>(out.data);
                    REC_AppendField(target, &w, nullptr);
                }
            }
        }
        if (rc < 0) break;
        rc = REC_GetNextField(source, &fd);
    }
    REC_PutHead(target);
    return rc < 0 ? rc : 0;
}

} // namespace

int REC_ExtToInt(DataDictFile *file, Record *source, Record *target) {
    return convertRecord(file, source, target, true);
}

int REC_IntToExt(DataDictFile *file, Record *target, Record *source) {
    return convertRecord(file, source, target, false);
}

int REC_IntToExtUnpadded(DataDictFile *file, Record *target, Record *source) {
    return convertRecord(file, source, target, false, false);
}

int REC_GetSource(Record *rec, FieldDesc *fld, FieldDesc *sub, const FieldSource *source) {
    if (rec == nullptr || fld == nullptr || sub == nullptr || source == nullptr) return 1;
    const DataDictTag *tag = source->tag_entry;
    if (tag == nullptr) return 1;
    return REC_WalkSource(rec, fld, sub, source, [&](uint16_t occ) {
        FLD_Init(fld);
        // The tag's at most 3 characters (no formatting: this runs for every source of every
        // index definition of every record stored).
        static_assert(sizeof fld->tag >= 4);
        size_t n = 0;
        for (; n < 3 && tag->tag[n] != '\0'; ++n) fld->tag[n] = tag->tag[n];
        fld->tag[n] = '\0';
        if (source->indicator1) {
            fld->indicators[0] = source->indicator1;
            fld->indicators[1] = source->indicator2;
        }
        fld->occurrence = occ;
        return REC_GetField(rec, fld, nullptr);
    });
}
