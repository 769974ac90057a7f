// Steps the line formats share (format_text.h).
#include "server/interchange/formats/format_text.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/foundation/trl.h"
#include "server/records/rec.h"

namespace fmttext {

namespace {

// A read that stopped: -2 for an error of the stream, else the given result; t emptied.
int stopped(BioFile *file, uint8_t *t, int result) {
    // The error flag has to be read first, because clearerr resets it together with the
    // end-of-file flag.
    bool error = std::ferror(file->stream) != 0;
    std::clearerr(file->stream);
    t[0] = 0;
    return error ? -2 : result;
}

} // namespace

int readLengthPrefix(BioFile *file, uint8_t *t, long *length, bool *allDigits) {
    for (;;) {
        int n = 0;
        while (n < 5) {
            int c = std::getc(file->stream);
            // The input may end only between runs; after one to four bytes of a run it counts as
            // cut short.
            if (c == EOF) return stopped(file, t, n == 0 ? 1 : -1);
            t[n++] = static_cast<uint8_t>(c);
            // Stopping here lines the next run up with the start of a line: after CR LF, "00042"
            // is read as a run of its own and gives 42.
            if (c == '\n') break;
        }
        long value = 0;
        int digits = 0;
        // Only leading digits count, so "12a45" gives 12 with allDigits false, and the caller
        // decides whether to accept it.
        for (int i = 0; i < n && t[i] >= '0' && t[i] <= '9'; ++i, ++digits)
            value = value * 10 + (t[i] - '0');
        // The length includes the five prefix bytes; refusing anything below 5 keeps the
        // subtraction in readRecordRest from going negative.
        if (n == 5 && value > 4) {
            *length = value;
            *allDigits = digits == 5;
            return 0;
        }
    }
}

int readRecordRest(BioFile *file, uint8_t *t, long length, long *end) {
    size_t rest = static_cast<size_t>(length - 5);
    if (std::fread(t + 5, 1, rest, file->stream) < rest) return stopped(file, t, -1);
    // Cuts line ends, NULs and other low control bytes but stops at 0x1D, the record terminator of
    // ISO 2709.
    long e = length;
    while (e > 0 && t[e - 1] <= 0x1C)
        --e;
    // With nothing cut this is index length, so t needs room for one byte more than the record.
    t[e] = 0;
    *end = e;
    return 0;
}

int readLine(BioFile *file, std::string &line, size_t max, bool *longer) {
    line.clear();
    if (longer != nullptr) *longer = false;
    if (file == nullptr || file->stream == nullptr) return -2;
    // Tells a last line without a line feed, which is still a line, from an input with nothing
    // left.
    bool any = false;
    for (;;) {
        int c = std::getc(file->stream);
        if (c == EOF) {
            bool error = std::ferror(file->stream) != 0;
            std::clearerr(file->stream);
            if (error) return -2;
            return any ? 0 : 1;
        }
        any = true;
        if (line.size() < max) {
            // The line feed counts towards max: a line of exactly max bytes loses its line feed
            // but is not reported as longer.
            line.push_back(static_cast<char>(c));
        } else if (c != '\n' && longer != nullptr) {
            *longer = true;
        }
        if (c == '\n') return 0;
    }
}

void emptyRecord(Record *rec, bool unsorted) {
    // A buffer too small for the record head is treated like a missing one: it is released and a
    // full-size one set up.
    if (rec->buffer == nullptr || rec->capacity < REC_HEAD_SIZE) {
        REC_Free(rec);
        REC_Init(rec, REC_MaxRecLen(), REC_EXTERNAL);
    } else {
        REC_Init(rec, 0, REC_EXTERNAL);
    }
    const ApplDictFile *file = COMM.current_file;
    // No current file counts as one that does not sort. The marker is set before REC_PutHead, so
    // that the head is put with it.
    if (unsorted && (file == nullptr || file->subsort != 'Y')) rec->marker = REC_UNORDERED;
    REC_PutHead(rec);
}

int append(DataBuffer *out, const void *bytes, size_t n) {
    // Nothing to append is a success without a call, so an empty value may come with any pointer.
    return n == 0 || MEM_DataMove(out, static_cast<uint32_t>(n), bytes) == 0 ? 0 : REC_E_MEMORY;
}

int append(DataBuffer *out, const std::string &s) { return append(out, s.data(), s.size()); }

int terminate(DataBuffer *out) {
    int rc = append(out, "", 1);
    // Taking the NUL out of the length lets callers use the length as that of the text alone.
    if (rc == 0) --out->length;
    return rc;
}

size_t translateIn(const std::string &from, char *text, const char *table) {
    int n = TRL_Text(from.data(), text, static_cast<int>(from.size()), static_cast<int>(kMaxText),
                     table, TRL_PLAIN);
    // A result of zero or below becomes an empty text, which the readers report as 1.
    size_t length = n > 0 ? static_cast<size_t>(n) : 0;
    text[length] = '\0';
    return length;
}

std::string translateOut(const char *text, size_t length, const char *table) {
    if (table == nullptr || table[0] == '\0') return std::string(text, length);
    std::vector<char> area(kMaxText + 1);
    int n = TRU_Text(text, area.data(), static_cast<int>(length), static_cast<int>(kMaxText), table);
    return std::string(area.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

int writeLines(BioFile *file, const char *text, const char *outputTable, bool blankLine) {
    if (text == nullptr || text[0] == '\0') return 0;
    std::string all = translateOut(text, std::strlen(text), outputTable);
    std::string lines;
    // Each field end is replaced by one line feed; the two extra bytes cover a last piece without
    // a field end and the blank line.
    lines.reserve(all.size() + 2);
    size_t at = 0;
    while (at < all.size()) {
        size_t e = all.find(kFieldEnd, at);
        // A last piece without a field end still becomes a line.
        if (e == std::string::npos) e = all.size();
        lines.append(all, at, e - at);
        lines.push_back('\n');
        at = e + 1;
    }
    if (blankLine) lines.push_back('\n');
    BIO_Write(file, lines.data(), static_cast<int>(lines.size()));
    return 1;
}

bool hasSubfields(const FieldDesc &f) {
    return f.length > 0 && f.data != nullptr && f.data[0] == REC_SUBFIELD_MARK;
}

// Counts by walking the whole record, so with two 650 fields present the answer for 650 is 3. It
// has to be asked before the new field is added.
uint16_t nextOccurrence(Record *rec, const char *tag) {
    uint16_t n = 0;
    FieldDesc f;
    for (int rc = REC_GetFirstField(rec, &f); rc == 0; rc = REC_GetNextField(rec, &f))
        if (std::strncmp(f.tag, tag, 3) == 0) ++n;
    return static_cast<uint16_t>(n + 1);
}

} // namespace fmttext
