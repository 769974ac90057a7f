// Reader, converters and writer of MARC 21 records in ISO 2709 (format in marc.h).
#include "server/interchange/formats/marc.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/foundation/trl.h"
#include "server/interchange/formats/format_text.h"
#include "server/records/rec.h"

namespace {

constexpr uint8_t kFieldEnd = 0x1E;
constexpr uint8_t kRecordEnd = 0x1D;
constexpr int kLeader = 24;
constexpr int kEntry = 12;
// Room for one translated value. It stays below 65,536, so the length of a translated value fits
// the 16-bit length of a field description.
constexpr int kWorkArea = 50000;

uint8_t delimiter() {
    // Without a configuration set of its own the session uses the main set. A setting outside 1 to
    // 255 cannot be one byte, so 0x1F is used; 36, for example, makes "$" the delimiter.
    ParamSet set = COMM.config_set > 0 ? COMM.config_set : PAR_MAINSET;
    int d = PAR_GetInt(set, "MARC21", "Subfield");
    return d > 0 && d < 256 ? static_cast<uint8_t>(d) : 0x1F;
}

// Checks the leader and every directory entry against the available bytes: the record length,
// the base address and each field lie inside them. The number of directory entries, or -1.
int checked(const uint8_t *t, long available) {
    if (available < kLeader + 1) return -1;
    long length = STR_Digits(reinterpret_cast<const char *>(t), 5), base = STR_Digits(reinterpret_cast<const char *>(t + 12), 5);
    // The shortest record is the leader, the directory's end mark and the record terminator, 26
    // bytes. The base address must lie behind the leader and inside the record.
    if (length < kLeader + 2 || base <= kLeader || base >= length) return -1;
    // The terminator that MARC_Read drops may be missing from the bytes.
    if (available < length - 1 || base > available) return -1;
    int entries = 0;
    // The directory ends at the first byte below "0", normally its 0x1E. Letter tags pass the
    // test, since letters lie above the digits.
    for (long at = kLeader; at < base && t[at] >= '0'; at += kEntry) {
        // The byte before the base address belongs to the directory's end mark. With base 37 one
        // entry fills offsets 24 to 35 and is accepted; with base 36 the same entry is refused.
        if (at + kEntry > base - 1) return -1;
        long fieldLength = STR_Digits(reinterpret_cast<const char *>(t + at + 3), 4), start = STR_Digits(reinterpret_cast<const char *>(t + at + 7), 5);
        // The sum is one past the field's last byte. It may exceed the available bytes by one, to
        // allow for a missing final byte, but not the record length.
        if (fieldLength < 1 || start < 0 || base + start + fieldLength > available + 1 ||
            base + start + fieldLength > length)
            return -1;
        if (entries == 0 && fieldLength >= length) return -1;
        ++entries;
    }
    return entries;
}

void emptyRecord(Record *rec) {
    // A buffer that can hold at least the record head is kept and reset; otherwise the record is
    // freed and set up with the maximum record length.
    if (rec->buffer == nullptr || rec->capacity < REC_HEAD_SIZE) {
        REC_Free(rec);
        REC_Init(rec, REC_MaxRecLen(), REC_EXTERNAL);
    } else {
        REC_Init(rec, 0, REC_EXTERNAL);
    }
    const ApplDictFile *file = COMM.current_file;
    // Only a current file whose subsort is "Y" leaves the marker as REC_Init set it. Without a
    // current file the record is marked unordered as well. The marker has to be set before
    // REC_PutHead.
    if (file == nullptr || file->subsort != 'Y') rec->marker = REC_UNORDERED;
    REC_PutHead(rec);
}

// The value, translated into area when a table is named.
std::pair<const uint8_t *, uint32_t> translated(const uint8_t *p, uint32_t n, const char *table,
                                               std::vector<char> &area) {
    // Without a table the result points at the input bytes, otherwise into area. The caller must
    // use it before area serves for the next value. A translation result of 0 or less gives an
    // empty value.
    if (table == nullptr || table[0] == '\0') return {p, n};
    area.resize(kWorkArea);
    int out = TRL_Text(reinterpret_cast<const char *>(p), area.data(), static_cast<int>(n),
                       kWorkArea, table, TRL_PLAIN);
    return {reinterpret_cast<const uint8_t *>(area.data()), out > 0 ? static_cast<uint32_t>(out) : 0};
}

int append(DataBuffer *b, const void *bytes, size_t n) {
    // Nothing is moved for zero bytes, so an empty value succeeds without touching the buffer. A
    // failed move is reported as REC_E_MEMORY.
    return n == 0 || MEM_DataMove(b, static_cast<uint32_t>(n), bytes) == 0 ? 0 : REC_E_MEMORY;
}

int appendValue(DataBuffer *b, const uint8_t *p, uint32_t n, const char *table) {
    if (table == nullptr || table[0] == '\0') return append(b, p, n);
    std::vector<char> area(kWorkArea);
    int out = TRU_Text(reinterpret_cast<const char *>(p), area.data(), static_cast<int>(n),
                       kWorkArea, table);
    return append(b, area.data(), out > 0 ? static_cast<size_t>(out) : 0);
}

} // namespace

int MARC_Read(BioFile *file, char *text) {
    if (file == nullptr || file->stream == nullptr || text == nullptr) return MARC_E_READ;
    text[0] = '\0';
    uint8_t *t = reinterpret_cast<uint8_t *>(text);
    long length = 0, end = 0;
    bool allDigits = false;
    int rc = fmttext::readLengthPrefix(file, t, &length, &allDigits);
    if (rc != 0) return rc > 0 ? MARC_END : rc == -1 ? MARC_DAMAGED : MARC_E_READ;
    if (!allDigits || length < kLeader + 2) {
        text[0] = '\0';
        return MARC_DAMAGED;
    }
    rc = fmttext::readRecordRest(file, t, length, &end);
    if (rc != 0) return rc == -1 ? MARC_DAMAGED : MARC_E_READ;
    // A record can have a sound length and still point outside itself. Checking the directory here
    // reports it as damaged and empties text, before any conversion works with the offsets.
    if (checked(t, end) < 0) {
        text[0] = '\0';
        return MARC_DAMAGED;
    }
    return 0;
}

int MARC_CnvToRec(const char *text, Record *rec, const char *inputTable, int noConversion) {
    if (text == nullptr || rec == nullptr) return REC_E_ARGUMENT;
    const uint8_t delim = delimiter();
    emptyRecord(rec);
    const uint8_t *t = reinterpret_cast<const uint8_t *>(text);
    long available = static_cast<long>(strnlen(text, MARC_MAX_RECORD + 1));
    // The check is repeated because the text need not come from MARC_Read. The available length
    // ends at the first NUL, and rec has already been emptied when the text is refused.
    int entries = checked(t, available);
    if (entries < 0) return MARC_DAMAGED;
    FieldDesc ldr;
    FLD_Init(&ldr);
    std::memcpy(ldr.tag, "LDR", 3);
    ldr.data = const_cast<uint8_t *>(t);
    ldr.length = kLeader;
    int rc = REC_AddField(rec, &ldr, nullptr);
    if (rc < 0) return rc;
    // Leader position 10 gives the number of indicators. Anything but a digit counts as 0, and
    // values above 1 as 2, the number of indicators stored per field below.
    int indicatorCount = t[10] >= '0' && t[10] <= '9' ? t[10] - '0' : 0;
    if (indicatorCount > 1) indicatorCount = 2;
    long base = STR_Digits(reinterpret_cast<const char *>(t + 12), 5);
    DataDictTag *tags = nullptr;
    // When noConversion is set, the dictionary of the current file acts as a filter: fields and
    // subfields it does not define are left out.
    if (noConversion && COMM.current_file != nullptr && COMM.current_file->dd_file != nullptr)
        tags = COMM.current_file->dd_file->tags;
    uint16_t occurrence = 0;
    std::vector<char> area;
    for (int e = 0; e < entries; ++e) {
        const uint8_t *entry = t + kLeader + e * kEntry;
        char tag[4] = {static_cast<char>(entry[0]), static_cast<char>(entry[1]),
                       static_cast<char>(entry[2]), '\0'};
        const uint8_t *p = t + base + STR_Digits(reinterpret_cast<const char *>(entry + 7), 5);
        // The directory length includes the field's 0x1E, which is taken off here. Field 245 with
        // two indicators, a delimiter, code a and "Title" has length 10 and 9 usable bytes: 7
        // after the indicators, 5 after delimiter and code, 0 after the value.
        long usable = STR_Digits(reinterpret_cast<const char *>(entry + 3), 4) - 1;
        // A field that repeats a tag after other tags is a field of its own, not part of the
        // first one: the next occurrence the record lacks.
        occurrence = fmttext::nextOccurrence(rec, tag);
        if (std::strcmp(tag, "IDN") == 0) {
            uint32_t id = 0;
            // Looks at no more than 11 bytes and skips those that are not digits. Setting the id
            // does not end the handling of this field, which goes on to the insert below like
            // other tags.
            for (long i = 0; i < usable && i < 11 && p[i] >= 0x20; ++i)
                if (p[i] >= '0' && p[i] <= '9') id = id * 10 + (p[i] - '0');
            rec->id = id;
            REC_PutHead(rec);
        }
        DataDictTag *defined = nullptr;
        if (noConversion) {
            defined = GEN_DDTag(tags, tag);
            if (defined == nullptr) continue;
        }
        FieldDesc f;
        FLD_Init(&f);
        std::memcpy(f.tag, tag, 4);
        f.occurrence = occurrence;
        f.attr1 = 1;
        // Tags that begin with "00" are control fields, which have no indicators in MARC 21;
        // taking two bytes off them would cut their data.
        if (indicatorCount > 0 && std::strncmp(tag, "00", 2) != 0) {
            for (int i = 0; i < indicatorCount && usable > 0; ++i, --usable)
                f.indicators[i] = static_cast<char>(*p++);
        }
        // The count is tested before the byte, so an exhausted field is not read further. It is
        // inserted with an empty value.
        if (usable <= 0 || *p != delim) {
            auto v = translated(p, usable > 0 ? static_cast<uint32_t>(usable) : 0, inputTable, area);
            f.data = const_cast<uint8_t *>(v.first);
            f.length = static_cast<uint16_t>(v.second);
            rc = REC_AddField(rec, &f, nullptr);
            if (rc < 0) return rc;
            continue;
        }
        // At least two bytes are needed for delimiter and code, so a lone delimiter at the end of
        // the field is dropped.
        while (usable >= 2 && *p == delim) {
            char code[2] = {static_cast<char>(p[1]), '\0'};
            p += 2;
            usable -= 2;
            long n = 0;
            // The delimiter is tested separately because it is configurable and may be a printable
            // character. If another control byte ends the value, the outer loop finds no delimiter
            // there and leaves the rest of the field.
            while (n < usable && p[n] >= 0x20 && p[n] != delim)
                ++n;
            bool keep = !noConversion || (defined != nullptr && GEN_DDTag(defined->subfields, code));
            if (keep) {
                auto v = translated(p, static_cast<uint32_t>(n), inputTable, area);
                FieldDesc fld = f, sub;
                FLD_Init(&sub);
                sub.tag[0] = code[0];
                sub.attr1 = 1;
                sub.data = const_cast<uint8_t *>(v.first);
                sub.length = static_cast<uint16_t>(v.second);
                rc = REC_AddField(rec, &fld, &sub);
                if (rc < 0) return rc;
            }
            // Runs for dropped subfields as well, so that an undefined code does not stop the ones
            // after it from being read.
            p += n;
            usable -= n;
        }
    }
    return 0;
}

int MARC_CnvFromRec(DataBuffer *out, Record *rec, const char *outputTable) {
    if (out == nullptr || rec == nullptr) return REC_E_ARGUMENT;
    MEM_DataClear(out);
    const uint8_t delim = delimiter();
    FieldDesc f;
    int more = REC_GetFirstField(rec, &f);
    if (more != 0) {
        // Stores a NUL and then takes it out of the count, so out reads as an empty text and
        // MARC_Write writes nothing for it. This return comes before data is set up, so there is
        // nothing to free.
        if (append(out, "", 1) == 0) out->length = 0;
        return more < 0 ? more : 0;
    }
    // Leader and directory grow in this string while the field contents collect in data. The base
    // address depends on the number of entries and is known only when the walk is over.
    std::string directory(kLeader, ' ');
    DataBuffer data;
    MEM_DataInit(&data, 0);
    int rc = 0;
    bool translate = outputTable != nullptr && outputTable[0] != '\0';
    for (; rc == 0 && more == 0; more = REC_GetNextField(rec, &f)) {
        std::string tag(f.tag, strnlen(f.tag, 3));
        if (tag == "LDR") {
            // A leader of another length is ignored and the blanks stay, which keeps the directory
            // at offset 24.
            if (f.length == kLeader) directory.replace(0, kLeader, reinterpret_cast<char *>(f.data),
                                                       kLeader);
            continue;
        }
        // A letter tag without subfields is one of the catalogue's own fields (its date
        // stamps): as a MARC 21 data field it would have no subfield, so it is left out.
        bool numeric = tag.size() == 3 && tag.find_first_not_of("0123456789") == std::string::npos;
        if (!numeric && !(f.length > 0 && f.data[0] == REC_SUBFIELD_MARK)) continue;
        uint32_t start = data.length;
        if (tag.compare(0, 2, "00") != 0) {
            char ind[2] = {' ', ' '};
            if (f.indicators[0] != '\0') {
                ind[0] = f.indicators[0];
                if (f.indicators[1] != '\0') ind[1] = f.indicators[1];
            }
            rc = append(&data, ind, 2);
        }
        if (rc == 0 && f.length > 0 && f.data[0] == REC_SUBFIELD_MARK) {
            FieldDesc s;
            FLD_Init(&s);
            bool written = false;
            for (int r = FLD_GetFirstSubfield(rec, &f, &s); rc == 0 && r == 0;
                 r = FLD_GetNextSubfield(rec, &f, &s)) {
                if (s.tag[0] == 'L') continue;
                uint8_t head[2] = {delim, static_cast<uint8_t>(s.tag[0])};
                rc = append(&data, head, 2);
                if (rc == 0) rc = appendValue(&data, s.data, s.length, outputTable);
                written = true;
            }
            // A field of links alone (the internal link subfield is never exported) would be
            // a field without data, which MARC 21 does not allow: it is left out.
            if (rc == 0 && !written) {
                // Takes back the indicators already written for this field. No directory entry
                // exists yet, so the next field starts at the same offset.
                data.length = start;
                continue;
            }
        } else if (rc == 0) {
            rc = appendValue(&data, f.data, f.length, outputTable);
        }
        if (rc == 0) rc = append(&data, &kFieldEnd, 1);
        uint32_t fieldLength = data.length - start;
        // The directory has four digits for a field's length and five for its start; larger values
        // would push the entry beyond its 12 bytes.
        if (rc == 0 && (fieldLength > 9999 || start > 99999)) rc = MARC_E_SIZE;
        if (rc == 0) {
            char entry[16];
            tag.resize(3, ' ');
            // A first field 245 of 10 bytes, its indicators and 0x1E included, gives "245", "0010"
            // and "00000". The start counts from the base address, not from the start of the
            // record.
            std::snprintf(entry, sizeof entry, "%s%04u%05u", tag.c_str(), fieldLength, start);
            directory.append(entry, kEntry);
        }
    }
    if (rc == 0 && more < 0) rc = more;
    if (rc == 0) rc = append(&data, &kRecordEnd, 1);
    directory.push_back(static_cast<char>(kFieldEnd));
    // With the end mark added, the size of the directory string is the base address. One field of
    // 10 bytes gives 24 + 12 + 1 = 37, and with 10 + 1 bytes of data a total of 48.
    size_t total = directory.size() + data.length;
    if (rc == 0 && total > MARC_MAX_RECORD) rc = MARC_E_SIZE;
    if (rc == 0) {
        // MARC 21 fixes the indicator and subfield code counts and the entry map.
        directory[9] = translate ? directory[9] : 'a';
        directory[10] = '2';
        directory[11] = '2';
        directory.replace(20, 4, "4500");
        char number[8];
        std::snprintf(number, sizeof number, "%05zu", directory.size());
        directory.replace(12, 5, number, 5);
        std::snprintf(number, sizeof number, "%05zu", total);
        directory.replace(0, 5, number, 5);
        rc = append(out, directory.data(), directory.size());
        if (rc == 0) rc = append(out, data.data, data.length);
        // The closing NUL makes the bytes readable as a C string; the count is lowered again so
        // that it is not written to the file.
        if (rc == 0) rc = append(out, "", 1);
        if (rc == 0) --out->length;
    }
    // Failures inside the walk and after it arrive here too, so out is left empty on an error and
    // data is freed in either case.
    if (rc != 0) MEM_DataClear(out);
    MEM_DataFree(&data);
    return rc;
}

int MARC_Write(BioFile *file, const DataBuffer *text) {
    if (text == nullptr || text->length == 0) return 0;
    // The bytes go out as they are, without a line feed after the record.
    BIO_Write(file, text->data, static_cast<int>(text->length));
    return 1;
}
