// Reader, converters and writer of the internal exchange format (format in nuv.h).
#include "server/interchange/formats/nuv.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/foundation/trl.h"
#include "server/interchange/conversion/cnv.h"
#include "server/interchange/formats/format_text.h"
#include "server/records/rec.h"

namespace {

// Turns records into line text and back. On the way in, NUV_Read gathers lines up to an empty one
// into a single buffer with 0x1E between them, and NUV_CnvToRec cuts that buffer into fields that
// it adds to a freshly emptied record. On the way out, NUV_CnvFromRec and NUV_MakeFromRec both run
// through write(), which differs only by its switches, and NUV_Write splits the text into lines
// again. The helpers hold no state of their own, but the data dictionary filter and the record's
// ordering depend on COMM.current_file.
bool marker(const char *p) { return *p == REC_SUBFIELD_MARK || (p[0] == '$' && p[1] == '$'); }
// Call it only where marker() holds: whatever is not the one-byte mark is taken for the two bytes
// of "$$".
size_t markerLength(const char *p) { return *p == REC_SUBFIELD_MARK ? 1 : 2; }

// The end of a value: the next "$$" or byte below 0x20.
const char *valueEnd(const char *p) {
    // The terminating NUL is below 0x20 too, so the scan needs no length. The cast matters where
    // char is signed: bytes from 0x80 up, as in UTF-8 text, would be negative and end the value
    // early. In "Title$$bRest" the scan stops after five bytes, while a single "$" stays in the
    // value.
    while (static_cast<unsigned char>(*p) >= 0x20 && !(p[0] == '$' && p[1] == '$'))
        ++p;
    return p;
}

uint32_t trimmedLength(const char *b, const char *e) {
    // Only blanks at the end go; a value of nothing but blanks gets length 0.
    while (e > b && e[-1] == ' ')
        --e;
    return static_cast<uint32_t>(e - b);
}

void emptyRecord(Record *rec) {
    // A record whose buffer can at least hold the head is reused; otherwise it is freed and set up
    // at the maximum length, so callers may pass one that has no buffer yet.
    if (rec->buffer == nullptr || rec->capacity < REC_HEAD_SIZE) {
        REC_Free(rec);
        REC_Init(rec, REC_MaxRecLen(), REC_EXTERNAL);
    } else {
        REC_Init(rec, 0, REC_EXTERNAL);
    }
    const ApplDictFile *file = COMM.current_file;
    // Without a current file the record counts as unordered as well. The marker is set before
    // REC_PutHead, just as NUV_CnvToRec sets the id before calling it.
    if (file == nullptr || file->subsort != 'Y') rec->marker = REC_UNORDERED;
    REC_PutHead(rec);
}

int append(DataBuffer *out, const void *bytes, size_t n) {
    // Zero bytes succeed without a call, so an empty subfield passes through. Every failure of
    // MEM_DataMove becomes REC_E_MEMORY, which keeps the results of this file negative.
    return n == 0 ? 0 : MEM_DataMove(out, static_cast<uint32_t>(n), bytes) == 0 ? 0 : REC_E_MEMORY;
}
int append(DataBuffer *out, const char *text) { return append(out, text, std::strlen(text)); }

int idLine(DataBuffer *out, uint32_t id) {
    // The longest line is 5 characters, 10 digits for the largest 32-bit id, the end byte and the
    // NUL: 17 bytes. Id 42 gives "000000042".
    char line[24];
    int n = std::snprintf(line, sizeof line, "IDN  %09u%c", id, NUV_FIELD_END);
    return append(out, line, static_cast<size_t>(n));
}

// NUL after the text, not counted in its length.
int terminate(DataBuffer *out) {
    // The explicit length is needed here, since the overload that measures its text would append
    // nothing for "".
    int rc = append(out, "", 1);
    if (rc == 0) --out->length;
    return rc;
}

bool hasSubfields(const FieldDesc &f) {
    return f.length > 0 && f.data != nullptr && f.data[0] == REC_SUBFIELD_MARK;
}

// Columns 1 to 5 of a field's line.
int lineHead(DataBuffer *out, const FieldDesc &f) {
    // Starting from blanks pads short tags: "ID" without indicators becomes "ID" and three blanks.
    // The second indicator is looked at only when there is a first one.
    char head[6] = {' ', ' ', ' ', ' ', ' ', '\0'};
    std::memcpy(head, f.tag, strnlen(f.tag, 3));
    if (f.indicators[0] != '\0') {
        head[3] = f.indicators[0];
        if (f.indicators[1] != '\0') head[4] = f.indicators[1];
    }
    return append(out, head, 5);
}

int plainData(DataBuffer *out, const FieldDesc &f) {
    // The data is cut at the first 0x1E, because that byte would end the line when the text is
    // parsed and the remainder would be taken for a new field.
    const void *end = std::memchr(f.data, NUV_FIELD_END, f.length);
    size_t n = end != nullptr ? static_cast<const uint8_t *>(end) - f.data : f.length;
    return append(out, f.data, n);
}

// The field's subfields; *written tells how many (the link subfields left out do not count).
int subfields(DataBuffer *out, Record *rec, FieldDesc &f, const char *mark, bool dropL,
              int *written) {
    FieldDesc s;
    FLD_Init(&s);
    *written = 0;
    for (int r = FLD_GetFirstSubfield(rec, &f, &s); r == 0; r = FLD_GetNextSubfield(rec, &f, &s)) {
        // Skipped before anything is appended and not counted, so that write() can tell from a
        // count of 0 that the field has nothing left.
        if (dropL && s.tag[0] == 'L') continue;
        int rc = append(out, mark);
        if (rc == 0) rc = append(out, s.tag, 1);
        if (rc == 0) rc = append(out, s.data, s.length);
        if (rc != 0) return rc;
        ++*written;
    }
    return 0;
}

// Common body of both record-to-text functions. rc carries failures of the output and more those
// of the field access; the loop ends on either, and a negative more becomes the result only when
// the output itself went well.
int write(DataBuffer *out, Record *rec, bool byDictionary, bool withId, const char *mark,
          bool dropL) {
    if (out == nullptr || rec == nullptr) return REC_E_ARGUMENT;
    MEM_DataClear(out);
    int rc = withId ? idLine(out, rec->id) : 0;
    DataDictTag *tags = nullptr;
    if (byDictionary && COMM.current_file != nullptr && COMM.current_file->dd_file != nullptr)
        tags = COMM.current_file->dd_file->tags;
    FieldDesc f;
    int more = REC_GetFirstField(rec, &f);
    for (; rc == 0 && more == 0; more = REC_GetNextField(rec, &f)) {
        if (byDictionary) {
            char tag[4] = {};
            // The copy adds the NUL after the three tag bytes for the dictionary lookup.
            std::memcpy(tag, f.tag, 3);
            if (GEN_DDTag(tags, tag) == nullptr) continue;
        }
        // Remembered before the line head goes out, so that a field found to be empty can be taken
        // back whole.
        uint32_t start = out->length;
        rc = lineHead(out, f);
        // A field of subfield elements keeps its subfields, also where the data dictionary
        // defines the tag without subfields.
        if (rc == 0 && hasSubfields(f)) {
            int written = 0;
            rc = subfields(out, rec, f, mark, dropL, &written);
            // A field of links alone, its link subfields left out, would be read back as a
            // field without data: it is not written.
            if (rc == 0 && written == 0 && dropL) {
                // Removes the five columns that lineHead has already appended.
                out->length = start;
                continue;
            }
        } else if (rc == 0) {
            rc = plainData(out, f);
        }
        if (rc == 0) rc = append(out, &NUV_FIELD_END, 1);
    }
    if (rc == 0 && more < 0) rc = more;
    if (rc == 0) rc = terminate(out);
    return rc;
}

// The result is that of the conversion alone; when the file cannot be opened, nothing is written
// and the result stays as it was.
int writeTestFile(Record *rec, const char *path) {
    DataBuffer text;
    MEM_DataInit(&text, 0);
    int rc = NUV_MakeFromRec(&text, rec);
    BioFile file;
    BIO_Init(&file);
    if (rc == 0 && BIO_Open(&file, path, 'O', 'B') == 0) {
        if (text.length > 0) NUV_Write(&file, text.data, nullptr);
        BIO_Close(&file);
    }
    MEM_DataFree(&text);
    return rc;
}

} // namespace

int NUV_Read(BioFile *file, char *text, const char *inputTable, int decode) {
    if (file == nullptr || text == nullptr) return -1;
    bool translate = inputTable != nullptr && inputTable[0] != '\0';
    std::vector<char> area;
    char *into = text;
    // With a table the lines are gathered in a separate area, since the translation reads from
    // there and writes to text; without one they go straight into text.
    if (translate) {
        area.resize(NUV_MAX_TEXT + 1);
        into = area.data();
    }
    std::vector<char> line(NUV_MAX_TEXT + 2);
    size_t total = 0;
    into[0] = '\0';
    while (BIO_GetLine(file, line.data(), static_cast<int>(line.size())) == 0) {
        size_t n = std::strlen(line.data());
        // A line feed alone has length 1 and ends the record. If it is the first line read, total
        // stays 0 and the result is 1.
        if (n <= 1) break;
        if (line[n - 1] == '\n') --n;
        // The extra byte is the 0x1E after the line. With 49,990 bytes gathered, a line of 9 still
        // fits exactly and one of 10 is refused, leaving text empty.
        if (total + n + 1 > NUV_MAX_TEXT) {
            text[0] = '\0';
            return -1;
        }
        std::memcpy(into + total, line.data(), n);
        total += n;
        into[total++] = NUV_FIELD_END;
    }
    into[total] = '\0';
    if (translate) {
        int mode = decode ? TRL_DECODE : TRL_PLAIN;
        int n = TRL_Text(into, text, static_cast<int>(total), NUV_MAX_TEXT, inputTable, mode);
        total = n > 0 ? static_cast<size_t>(n) : 0;
        text[total] = '\0';
    }
    return total == 0 ? 1 : 0;
}

int NUV_CnvToRec(const char *text, Record *rec, const char *flags) {
    if (text == nullptr || rec == nullptr) return REC_E_ARGUMENT;
    // The record is emptied before the first line is looked at, so an empty text gives an empty
    // record.
    emptyRecord(rec);
    bool skipId = flags != nullptr && flags[0] == 'I';
    int result = 0;
    uint16_t occurrence = 0;
    const char *p = text;
    // The conversion ends at the first line that starts with a byte up to 0x22, which takes in the
    // NUL, control bytes, the blank and the quotation mark.
    while (static_cast<unsigned char>(*p) > 0x22) {
        const char *lineEnd = std::strchr(p, NUV_FIELD_END);
        if (lineEnd == nullptr) lineEnd = p + std::strlen(p);
        size_t lineLength = static_cast<size_t>(lineEnd - p);
        // Columns past the end of a short line read as blanks, so "500" alone is a tag without
        // indicators, and the next line's bytes are not touched.
        auto column = [&](size_t i) { return i < lineLength ? p[i] : ' '; };
        char tag[4] = {column(0), column(1), column(2), '\0'};
        // A tag shorter than three characters (the dictionary's "ID") is written blank-padded;
        // the record keeps it without the blanks.
        for (int i = 2; i > 0 && tag[i] == ' '; --i)
            tag[i] = '\0';
        const char *data = p + (lineLength < 5 ? lineLength : 5);
        if (std::strcmp(tag, "IDN") == 0) {
            if (!skipId) {
                uint32_t id = 0;
                // Digits are taken up to the first other character: "000000042" gives 42, and an
                // empty value gives 0.
                for (const char *d = data; d < valueEnd(data) && *d >= '0' && *d <= '9'; ++d)
                    id = id * 10 + static_cast<uint32_t>(*d - '0');
                rec->id = id;
                REC_PutHead(rec);
            }
        } else {
            // A field that repeats a tag after other tags is a field of its own, not part of
            // the first one: the next occurrence the record lacks.
            occurrence = fmttext::nextOccurrence(rec, tag);
            FieldDesc f;
            FLD_Init(&f);
            std::memcpy(f.tag, tag, 4);
            // A second indicator brings the first along even when that is blank, so " 0" is kept
            // as a blank and "0".
            if (column(4) != ' ') {
                f.indicators[0] = column(3);
                f.indicators[1] = column(4);
            } else if (column(3) != ' ') {
                f.indicators[0] = column(3);
            }
            f.occurrence = occurrence;
            f.attr1 = 1;
            int rc = 0;
            if (marker(data)) {
                const char *q = data;
                while (rc == 0 && q < lineEnd && marker(q)) {
                    q += markerLength(q);
                    // A marker at the very end of the line has no code after it and adds no
                    // subfield.
                    if (static_cast<unsigned char>(*q) < 0x20) break;
                    // Each subfield starts from a fresh copy of f, so all of them go in with the
                    // same tag, indicators and occurrence.
                    FieldDesc fld = f, sub;
                    FLD_Init(&sub);
                    sub.tag[0] = *q++;
                    const char *e = valueEnd(q);
                    sub.data = reinterpret_cast<uint8_t *>(const_cast<char *>(q));
                    // The cast holds as long as the text keeps to NUV_MAX_TEXT, since 50,000 is
                    // below the 16-bit limit of 65,535.
                    sub.length = static_cast<uint16_t>(trimmedLength(q, e));
                    sub.attr1 = 1;
                    rc = REC_AddField(rec, &fld, &sub);
                    q = e;
                }
            } else {
                // Plain data also ends at a "$$" further on: of "Price $$5" only "Price" is kept,
                // and the rest of the line is passed over.
                const char *e = valueEnd(data);
                f.data = reinterpret_cast<uint8_t *>(const_cast<char *>(data));
                f.length = static_cast<uint16_t>(trimmedLength(data, e));
                rc = REC_AddField(rec, &f, nullptr);
            }
            if (rc < 0 && result == 0) result = rc;
        }
        if (*lineEnd == '\0') break;
        p = lineEnd + 1;
    }
    return result;
}

int NUV_CnvFromRec(DataBuffer *out, Record *rec, const char *flags) {
    bool withId = flags != nullptr && std::strchr(flags, 'I') != nullptr;
    bool dollars = flags != nullptr && std::strchr(flags, 'S') != nullptr;
    const char *mark = withId && !dollars ? "\x1f" : "$$";
    return write(out, rec, true, withId, mark, !withId && !dollars);
}

int NUV_MakeFromRec(DataBuffer *out, Record *rec) {
    // The null test comes first because the id is read here, before write() checks its arguments.
    return write(out, rec, false, rec != nullptr && rec->id != 0, "$$", false);
}

int NUV_Write(BioFile *file, const char *text, const char *outputTable) {
    if (text == nullptr || text[0] == '\0') return 0;
    std::vector<char> area;
    const char *p = text;
    size_t length = std::strlen(text);
    if (outputTable != nullptr && outputTable[0] != '\0') {
        area.resize(NUV_MAX_TEXT + 1);
        int n = TRU_Text(text, area.data(), static_cast<int>(length), NUV_MAX_TEXT, outputTable);
        length = n > 0 ? static_cast<size_t>(n) : 0;
        area[length] = '\0';
        p = area.data();
    }
    const char *end = p + length;
    while (p < end) {
        const char *e = static_cast<const char *>(std::memchr(p, NUV_FIELD_END, end - p));
        if (e == nullptr) e = end;
        std::string line(p, e);
        line.push_back('\n');
        if (BIO_Write(file, line.data(), static_cast<int>(line.size())) != 0) break;
        // The 0x1E of the last line leaves p at the end, so no additional empty line comes out
        // before the one that closes the record.
        p = e < end ? e + 1 : end;
    }
    BIO_Write(file, "\n", 1);
    return 1;
}

void NUV_InstallHooks() { CNV_HOOKS.write_test = writeTestFile; }
