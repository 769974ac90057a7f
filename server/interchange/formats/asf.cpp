// Reader, converters and writer of the sequential format (format in asf.h).
#include "server/interchange/formats/asf.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/interchange/formats/format_text.h"
#include "server/records/rec.h"

using namespace fmttext;

namespace {

// Converts between records and text in which each field is a line that repeats its record's
// number. Reading gathers lines until the number changes, keeps the first line of the next record
// for the following call, and hands over one text with 0x1E after each line. The converters turn
// such a text into a record and back by fixed column positions, and the writer passes the text on
// to the shared line writer. Because the kept line outlives a call, ASF_Init has to run before
// another file is read.
constexpr size_t kNumber = 9;
// Offsets here count from zero, so 18 is column 19 of the layout, where the data begin.
constexpr size_t kData = 18;

// The reader's state between calls (one file at a time).
std::string lookAhead;
// Number of the record being collected, against which each further line is compared.
std::string currentNumber;

// The second byte is looked at only when the first is a dollar sign, so a NUL-terminated text is
// not read past its end.
bool dollars(const char *p) { return p[0] == '$' && p[1] == '$'; }

// The end of a value: the next "$$" or byte below 0x20.
const char *valueEnd(const char *p) {
    // The cast keeps bytes from 0x80 up, as in accented letters, from turning negative and ending
    // the value early. The NUL ends it too.
    while (static_cast<unsigned char>(*p) >= 0x20 && !dollars(p))
        ++p;
    return p;
}

// A line shorter than nine characters gives what it has without the line feed, so "12" with and
// without a line feed are the same number.
std::string numberOf(const std::string &line) {
    std::string n = line.substr(0, kNumber);
    if (!n.empty() && n.back() == '\n') n.pop_back();
    return n;
}

} // namespace

int ASF_Init(int any) {
    // A line left over from an earlier file would otherwise open the first record of the next one.
    lookAhead.clear();
    currentNumber.clear();
    return any;
}

int ASF_Read(BioFile *file, char *text, const char *inputTable) {
    if (file == nullptr || text == nullptr) return -2;
    text[0] = '\0';
    std::string into, line;
    bool tooLong = false;
    // Runs only when no line is waiting; a length of 1 or less is an empty line, perhaps with its
    // line feed.
    while (lookAhead.size() <= 1) {
        int rc = readLine(file, lookAhead, kMaxText + 2, &tooLong);
        if (rc != 0) {
            lookAhead.clear();
            return rc == 1 ? 1 : -2;
        }
        if (tooLong) {
            lookAhead.clear();
            return -1;
        }
    }
    // Swaps the line feed for the field end and refuses a line that would take the text above the
    // limit. It calls back() on the line, so the line must not be empty; both callers pass lines
    // longer than one byte.
    auto store = [&](const std::string &l) {
        size_t n = l.size() - (l.back() == '\n' ? 1 : 0);
        if (into.size() + n + 1 > kMaxText) return false;
        into.append(l, 0, n);
        into.push_back(kFieldEnd);
        return true;
    };
    currentNumber = numberOf(lookAhead);
    bool fits = store(lookAhead);
    lookAhead.clear();
    while (fits) {
        int rc = readLine(file, line, kMaxText + 2, &tooLong);
        if (rc == -2) return -2;
        // The end of the input completes the record in hand. No line is waiting then, so the next
        // call meets the end again and returns 1.
        if (rc != 0) break;
        if (tooLong) return -1;
        if (line.size() <= 1) continue;
        if (numberOf(line) != currentNumber) {
            // This line opens the next record and is kept whole, line feed included, for the next
            // call.
            lookAhead = line;
            break;
        }
        fits = store(line);
    }
    if (!fits) return -1;
    size_t length;
    if (inputTable != nullptr && inputTable[0] != '\0') {
        length = translateIn(into, text, inputTable);
    } else {
        std::memcpy(text, into.data(), into.size());
        length = into.size();
        text[length] = '\0';
    }
    // A record of one line is a record too: only the end of the input gives 1.
    return length == 0 ? 1 : 0;
}

int ASF_CnvToRec(const char *text, Record *rec, const char *flags) {
    if (text == nullptr || rec == nullptr) return REC_E_ARGUMENT;
    emptyRecord(rec, true);
    if (flags == nullptr || flags[0] != 'I') {
        uint32_t id = 0;
        // Takes leading digits only, so "000000042" gives 42; nine digits at most keep the sum
        // within 32 bits.
        for (size_t i = 0; i < kNumber && text[i] >= '0' && text[i] <= '9'; ++i)
            id = id * 10 + static_cast<uint32_t>(text[i] - '0');
        rec->id = id;
        // emptyRecord has already put the head once, before the id was known, so it is put again.
        REC_PutHead(rec);
    }
    int result = 0;
    uint16_t occurrence = 0;
    const char *p = text;
    // A line starts with its number, so a first byte of 0x22 or below, such as the NUL or a blank,
    // ends the conversion.
    while (static_cast<unsigned char>(*p) > 0x22) {
        const char *lineEnd = std::strchr(p, kFieldEnd);
        if (lineEnd == nullptr) lineEnd = p + std::strlen(p);
        size_t n = static_cast<size_t>(lineEnd - p);
        // Positions past the end of a short line read as blanks, which keeps the next line's bytes
        // out of this field.
        auto column = [&](size_t i) { return i < n ? p[i] : ' '; };
        char tag[4] = {column(10), column(11), column(12), '\0'};
        // A field that repeats a tag after other tags is a field of its own, not part of the
        // first one: the next occurrence the record lacks.
        occurrence = fmttext::nextOccurrence(rec, tag);
        FieldDesc f;
        FLD_Init(&f);
        std::memcpy(f.tag, tag, 4);
        // A second indicator alone still needs its place: for "650 0" the first is stored as a
        // blank and the second as 0.
        if (column(14) != ' ') {
            f.indicators[0] = column(13);
            f.indicators[1] = column(14);
        } else if (column(13) != ' ') {
            f.indicators[0] = column(13);
        }
        f.occurrence = occurrence;
        f.attr1 = 1;
        // On a line shorter than 18 characters the data start at the line's end, which gives an
        // empty value.
        const char *data = p + (n < kData ? n : kData);
        int rc = 0;
        if (dollars(data)) {
            const char *q = data;
            while (rc == 0 && q < lineEnd && dollars(q)) {
                q += 2;
                // A "$$" with nothing behind it has no code and ends the field.
                if (static_cast<unsigned char>(*q) < 0x20) break;
                // Each subfield goes in with a fresh copy of f, so all carry the same tag and
                // occurrence and land in one field. "$$aX$$cY" makes two inserts, a with X and c
                // with Y.
                FieldDesc fld = f, sub;
                FLD_Init(&sub);
                sub.tag[0] = *q++;
                const char *e = valueEnd(q);
                sub.data = reinterpret_cast<uint8_t *>(const_cast<char *>(q));
                sub.length = static_cast<uint16_t>(e - q);
                sub.attr1 = 1;
                rc = REC_AddField(rec, &fld, &sub);
                q = e;
            }
        } else {
            const char *e = valueEnd(data);
            f.data = reinterpret_cast<uint8_t *>(const_cast<char *>(data));
            f.length = static_cast<uint16_t>(e - data);
            rc = REC_AddField(rec, &f, nullptr);
        }
        if (rc < 0 && result == 0) result = rc;
        if (*lineEnd == '\0') break;
        p = lineEnd + 1;
    }
    return result;
}

int ASF_CnvFromRec(DataBuffer *out, Record *rec) {
    if (out == nullptr || rec == nullptr) return REC_E_ARGUMENT;
    MEM_DataClear(out);
    char number[16];
    std::snprintf(number, sizeof number, "%09u", rec->id);
    FieldDesc f;
    int more = REC_GetFirstField(rec, &f);
    int rc = 0;
    // Cuts a value at a field end inside it, since that byte would split the line when the text is
    // read or written.
    auto value = [&](const uint8_t *p, uint32_t n) {
        const void *cut = std::memchr(p, kFieldEnd, n);
        if (cut != nullptr) n = static_cast<uint32_t>(static_cast<const uint8_t *>(cut) - p);
        return append(out, p, n);
    };
    for (; rc == 0 && more == 0; more = REC_GetNextField(rec, &f)) {
        std::string head = number;
        head.push_back(' ');
        head.append(f.tag, strnlen(f.tag, 3));
        // Pads a tag shorter than three characters, so the indicators stay in columns 14 and 15.
        head.resize(kNumber + 4, ' ');
        head.push_back(f.indicators[0] != '\0' ? f.indicators[0] : ' ');
        head.push_back(f.indicators[0] != '\0' && f.indicators[1] != '\0' ? f.indicators[1] : ' ');
        head += " L ";
        rc = append(out, head);
        if (rc == 0 && hasSubfields(f)) {
            FieldDesc s;
            FLD_Init(&s);
            for (int r = FLD_GetFirstSubfield(rec, &f, &s); rc == 0 && r == 0;
                 r = FLD_GetNextSubfield(rec, &f, &s)) {
                char mark[3] = {'$', '$', s.tag[0]};
                rc = append(out, mark, 3);
                if (rc == 0) rc = value(s.data, s.length);
            }
        } else if (rc == 0) {
            rc = value(f.data, f.length);
        }
        if (rc == 0) rc = append(out, &kFieldEnd, 1);
    }
    // The loop also ends when the record runs out of fields; only a negative result is a failure
    // to report.
    if (rc == 0 && more < 0) rc = more;
    if (rc == 0) rc = terminate(out);
    return rc;
}

int ASF_Write(BioFile *file, const char *text, const char *outputTable) {
    return writeLines(file, text, outputTable, false);
}
