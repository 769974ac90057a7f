// Readers, converters and writers of MAB2 text and MAB-I, and the completion of MAB records
// (formats in mab.h).
#include "server/interchange/formats/mab.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/foundation/bio.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/trl.h"
#include "server/interchange/formats/format_text.h"
#include "server/records/rec.h"

using namespace fmttext;

namespace {

constexpr int kLeader = 24;
constexpr uint8_t kRecordEnd = 0x1D;

// "#" counts as a tag character so that the leader line "###" passes the tag test in continuation
// and is not joined to the line before it.
bool tagByte(char c) { return (c >= '0' && c <= '9') || c == '#'; }

// The letter tags of the record layout that MAB2 text carries: a line that begins with one of
// them followed by a blank or an indicator is a field line, though its tag is no number.
bool letterTagLine(const std::string &line) {
    static const char *const kTags[] = {"IDN", "FMT", "GT0", "CAT"};
    // Five bytes are the least that lets columns 4 and 5 be read below without running past the
    // line.
    if (line.size() < 5) return false;
    bool known = false;
    // The tag alone does not decide. "IDN 000012" is a field line by the blank in column 4, and
    // "CAT1" followed by 0x1F by the mark in column 5, while a text line such as "Catalogue" or
    // "CATalog" fails and is joined to the line before.
    for (const char *t : kTags)
        if (line.compare(0, 3, t) == 0) known = true;
    if (!known) return false;
    // Column 4 holds a blank or the indicator; subfields begin in column 5 with 0x1F.
    return line[3] == ' ' || line[4] == '\x1f';
}

// A line (line feed removed) that goes on from the line before it.
bool continuation(const std::string &line) {
    // One or two bytes cannot hold a tag, so such a line is running text unless it is empty or
    // starts with a control byte. The cast keeps bytes from 0x80 up, as in accented letters, from
    // counting as negative.
    if (line.size() < 3) return !line.empty() && static_cast<unsigned char>(line[0]) > 0x1F;
    if (letterTagLine(line)) return false;
    // All three columns must be tag characters: "100 Name" starts a field, whereas "12 Teile" has
    // a blank in column 3 and continues the previous line.
    return !(tagByte(line[0]) && tagByte(line[1]) && tagByte(line[2]));
}

// The end of a value: the first byte below 0x20 (0x1F, 0x1E and NUL among them).
const uint8_t *valueEnd(const uint8_t *p) {
    // The scan knows no length and relies on a byte below 0x20, at the latest the closing NUL.
    // Callers that work within a range clamp the result to their own end afterwards.
    while (*p >= 0x20)
        ++p;
    return p;
}

// Describes a field without data; insertData fills that in. A blank indicator is not stored, and
// fieldHead turns the unset one back into a blank, so column 4 survives a round trip.
FieldDesc fieldOf(const char tag[4], char indicator, uint16_t occurrence) {
    FieldDesc f;
    FLD_Init(&f);
    std::memcpy(f.tag, tag, 4);
    if (static_cast<unsigned char>(indicator) > 0x20) f.indicators[0] = indicator;
    f.occurrence = occurrence;
    f.attr1 = 1;
    return f;
}

// Inserts the data (subfields when it begins with 0x1F, else the value up to the first byte
// below 0x20) as field f, values through the input table when one is named; data ends at end.
int insertData(Record *rec, FieldDesc f, const uint8_t *data, const uint8_t *end,
               const char *table) {
    // Declared outside the lambda because a translated value's data pointer refers into this
    // vector until REC_AddField has run. Each translation overwrites the one before, so a value
    // has to be inserted before the next is translated.
    std::vector<char> area;
    auto value = [&](const uint8_t *b, const uint8_t *e, FieldDesc &into) {
        if (table != nullptr && table[0] != '\0') {
            area.resize(kMaxText + 1);
            int n = TRL_Text(reinterpret_cast<const char *>(b), area.data(),
                             static_cast<int>(e - b), static_cast<int>(kMaxText), table, TRL_PLAIN);
            into.data = reinterpret_cast<uint8_t *>(area.data());
            into.length = static_cast<uint16_t>(n > 0 ? n : 0);
        } else {
            into.data = const_cast<uint8_t *>(b);
            into.length = static_cast<uint16_t>(e - b);
        }
    };
    // Plain data becomes one field without subfields. Empty data takes this branch too and inserts
    // a field of length 0; the range test comes first so that no byte at end is read.
    if (data >= end || *data != REC_SUBFIELD_MARK) {
        const uint8_t *e = data < end ? valueEnd(data) : data;
        if (e > end) e = end;
        value(data, e, f);
        return REC_AddField(rec, &f, nullptr);
    }
    const uint8_t *p = data;
    while (p < end && *p == REC_SUBFIELD_MARK) {
        // A mark that is the last byte, or is followed by a control byte, has no subfield code and
        // ends the field. The subfields before it stay inserted.
        if (p + 1 >= end || p[1] < 0x20) break;
        // Each call starts from a fresh copy of f with the same tag and occurrence, which gathers
        // the subfields in one field. For 0x1F "aTitle" 0x1F "bRest" the first pass adds a with
        // "Title", the second b with "Rest".
        FieldDesc fld = f, sub;
        FLD_Init(&sub);
        sub.tag[0] = static_cast<char>(p[1]);
        sub.attr1 = 1;
        const uint8_t *e = valueEnd(p + 2);
        if (e > end) e = end;
        value(p + 2, e, sub);
        int rc = REC_AddField(rec, &fld, &sub);
        if (rc < 0) return rc;
        // The next pass needs a subfield mark here. If another control byte ended the value, the
        // loop stops and the remainder of the field is not taken over.
        p = e;
    }
    return 0;
}

// Reads at most "most" bytes, not digits, and passes over other characters among them: "12-34"
// gives 1234. A control byte ends the number, and the value wraps at 32 bits, so 4294967297
// becomes 1.
uint32_t decimal(const uint8_t *p, const uint8_t *end, int most) {
    uint64_t v = 0;
    for (int i = 0; p < end && i < most && *p >= 0x20; ++p, ++i)
        if (*p >= '0' && *p <= '9') v = (v * 10 + (*p - '0')) & 0xFFFFFFFFu;
    return static_cast<uint32_t>(v);
}

// The field's text after tag and indicator: subfields or data; values cut at 0x1E so that a
// value never ends its line or field early.
int fieldBody(DataBuffer *out, Record *rec, FieldDesc &f, const char *table) {
    // The cut is made on the stored bytes, before translation, so the output table sees just the
    // part that is written.
    auto value = [&](const uint8_t *p, uint32_t n) {
        const void *cut = std::memchr(p, kFieldEnd, n);
        if (cut != nullptr) n = static_cast<uint32_t>(static_cast<const uint8_t *>(cut) - p);
        if (table == nullptr || table[0] == '\0') return append(out, p, n);
        return append(out, translateOut(reinterpret_cast<const char *>(p), n, table));
    };
    if (!hasSubfields(f)) return value(f.data, f.length);
    FieldDesc s;
    FLD_Init(&s);
    for (int r = FLD_GetFirstSubfield(rec, &f, &s); r == 0; r = FLD_GetNextSubfield(rec, &f, &s)) {
        // Mark and code go out untranslated; the table is applied to the value alone. The first
        // append that fails ends the walk and its result is passed up.
        uint8_t head[2] = {REC_SUBFIELD_MARK, static_cast<uint8_t>(s.tag[0])};
        int rc = append(out, head, 2);
        if (rc == 0) rc = value(s.data, s.length);
        if (rc != 0) return rc;
    }
    return 0;
}

// Writes exactly four bytes, since the converters from text take data from the fifth column on. A
// shorter tag is filled with blanks, and "FMT" without an indicator becomes "FMT" and one blank.
int fieldHead(DataBuffer *out, const FieldDesc &f) {
    char head[4] = {' ', ' ', ' ', ' '};
    std::memcpy(head, f.tag, strnlen(f.tag, 3));
    if (f.indicators[0] != '\0') head[3] = f.indicators[0];
    return append(out, head, 4);
}

// Works on a copy, so the record keeps its "-" characters. This is the reverse of what
// MAB_UpdateLdr does to the stored field.
std::string leaderOf(const FieldDesc &f) {
    std::string leader(reinterpret_cast<const char *>(f.data), f.length);
    for (char &c : leader)
        if (c == '-') c = ' ';
    return leader;
}

bool isLeader(const FieldDesc &f) { return std::strncmp(f.tag, "LDR", 3) == 0; }

// The data of the first field of tag, or an empty text.
std::string firstData(Record *rec, const char *tag) {
    // A missing record counts as one without the field. MAB_InsertHY relies on this when it is
    // called without h, u or y.
    if (rec == nullptr) return "";
    FieldDesc f;
    FLD_Init(&f);
    std::memcpy(f.tag, tag, 3);
    if (REC_GetField(rec, &f, nullptr) != 0) return "";
    return std::string(reinterpret_cast<const char *>(f.data), f.length);
}

int insertValue(Record *rec, const char *tag, const std::string &value) {
    FieldDesc f;
    FLD_Init(&f);
    std::memcpy(f.tag, tag, strnlen(tag, 3));
    // Taking the next free occurrence adds a further field instead of extending or replacing one
    // that already has this tag.
    f.occurrence = nextOccurrence(rec, f.tag);
    f.attr1 = 1;
    f.data = reinterpret_cast<uint8_t *>(const_cast<char *>(value.data()));
    f.length = static_cast<uint16_t>(value.size());
    return REC_AddField(rec, &f, nullptr);
}

// The separator appears only between two non-empty parts: "12" and "Title" with ". " give "12.
// Title", while an empty first part gives just "Title".
std::string joined(const std::string &a, const char *between, const std::string &b) {
    if (a.empty() || b.empty()) return a + b;
    return a + between + b;
}

} // namespace

// ---- MAB2 text ----

int MAB2_Read(BioFile *file, char *text, const char *inputTable) {
    if (file == nullptr || text == nullptr) return -2;
    text[0] = '\0';
    std::string into, line;
    bool started = false;
    bool tooLong = false;
    for (;;) {
        int rc = readLine(file, line, kMaxText + 2, &tooLong);
        if (rc == -2) return -2;
        // The end of the input also closes a record that has no empty line after it; what was
        // collected so far is still handed over below.
        if (rc != 0) break;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!started) {
            // Until a leader line is seen everything is skipped, empty lines included. This is
            // also how reading picks up again after a record that was given up as too long.
            if (line.compare(0, 3, "###") != 0) continue;
            started = true;
        } else if (line.empty()) {
            break;
        } else if (continuation(line)) {
            // Overwrites the 0x1E of the previous line with a blank, which reopens that field:
            // "331 Titel" and "und Rest" become "331 Titel und Rest" with one end mark. There is a
            // byte to overwrite because the leader line has been stored by then.
            into.back() = ' ';
        }
        // The text with this line and its end mark must stay within 50,000 bytes.
        if (tooLong || into.size() + line.size() + 1 > kMaxText) return -1;
        into += line;
        into.push_back(kFieldEnd);
    }
    size_t length;
    if (inputTable != nullptr && inputTable[0] != '\0') {
        length = translateIn(into, text, inputTable);
    } else {
        std::memcpy(text, into.data(), into.size());
        length = into.size();
        text[length] = '\0';
    }
    // A stored leader line leaves at least four bytes, so without a table a length of 0 means that
    // no record was found.
    return length == 0 ? 1 : 0;
}

int MAB2_CnvToRec(const char *text, Record *rec) {
    if (text == nullptr || rec == nullptr) return REC_E_ARGUMENT;
    emptyRecord(rec, true);
    int kind = 0;
    uint16_t occurrence = 0;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(text);
    // A field line starts with a byte above 0x22, and "#" (0x23) is the lowest that passes. NUL, a
    // blank or a control byte in that place ends the conversion.
    while (*p > 0x22) {
        const uint8_t *lineEnd = p;
        while (*lineEnd != '\0' && *lineEnd != kFieldEnd)
            ++lineEnd;
        size_t n = static_cast<size_t>(lineEnd - p);
        // Columns beyond the end of a short line read as blanks, and data below is clamped to the
        // line end. A line "331" therefore gives tag 331, no indicator and empty data.
        auto column = [&](size_t i) { return i < n ? static_cast<char>(p[i]) : ' '; };
        char tag[4] = {column(0), column(1), column(2), '\0'};
        const uint8_t *data = p + (n < 4 ? n : 4);
        if (std::strcmp(tag, "###") == 0) {
            std::memcpy(tag, "LDR", 4);
            // The leader begins in column 5, at offset 4, so its position 23 lies at offset 27. A
            // leader line too short to reach it leaves the kind at 0.
            kind = n > 27 ? static_cast<unsigned char>(p[27]) : 0;
        }
        if (std::strcmp(tag, "IDN") == 0) {
            // The number goes into the record's id and not into a field. REC_PutHead follows
            // because the head has changed.
            rec->id = decimal(data, lineEnd, 11);
            REC_PutHead(rec);
        } else {
            // A field that repeats a tag after other tags is a field of its own, not part of the
            // first one: the next occurrence the record lacks.
            occurrence = fmttext::nextOccurrence(rec, tag);
                int rc = insertData(rec, fieldOf(tag, column(3), occurrence), data, lineEnd, nullptr);
            if (rc < 0) return rc;
        }
        // The last line may end with NUL instead of 0x1E; stepping past the NUL would leave the
        // text.
        if (*lineEnd == '\0') break;
        p = lineEnd + 1;
    }
    return kind;
}

int MAB2_CnvFromRec(DataBuffer *out, Record *rec, long sequence) {
    if (out == nullptr || rec == nullptr) return REC_E_ARGUMENT;
    MEM_DataClear(out);
    FieldDesc f;
    int more = REC_GetFirstField(rec, &f);
    int rc = 0;
    // The leader line comes first wherever the LDR field stands.
    for (int r = more; rc == 0 && r == 0; r = REC_GetNextField(rec, &f)) {
        if (!isLeader(f)) continue;
        std::string leader = leaderOf(f);
        // A leader shorter than five bytes is lengthened first so that there are five positions
        // for the number to replace.
        if (leader.size() < 5) leader.resize(5, ' ');
        char number[16];
        // The remainder keeps the number to five digits so that the rest of the leader does not
        // shift: 42 is written as "00042", 123456 as "23456".
        std::snprintf(number, sizeof number, "%05ld", sequence % 100000);
        leader.replace(0, 5, number, 5);
        std::string line = "###";
        line.push_back(f.indicators[0] != '\0' ? f.indicators[0] : ' ');
        rc = append(out, line + leader);
        if (rc == 0) rc = append(out, &kFieldEnd, 1);
        break;
    }
    // The search for the leader has moved the field walk on, so the second pass starts again at
    // the first field and skips the leader.
    more = REC_GetFirstField(rec, &f);
    for (; rc == 0 && more == 0; more = REC_GetNextField(rec, &f)) {
        if (isLeader(f)) continue;
        rc = fieldHead(out, f);
        if (rc == 0) rc = fieldBody(out, rec, f, nullptr);
        if (rc == 0) rc = append(out, &kFieldEnd, 1);
    }
    if (rc == 0 && more < 0) rc = more;
    if (rc == 0) rc = terminate(out);
    return rc;
}

int MAB2_Write(BioFile *file, const char *text, const char *outputTable) {
    return writeLines(file, text, outputTable, true);
}

// ---- MAB-I ----

int MABI_Read(BioFile *file, char *text) {
    if (file == nullptr || file->stream == nullptr || text == nullptr) return MABI_E_READ;
    text[0] = '\0';
    uint8_t *t = reinterpret_cast<uint8_t *>(text);
    long length = 0, end = 0;
    bool allDigits = false;
    // A positive result means the input ended before a record and -1 a damaged length; other
    // failures are reported as read errors.
    int rc = fmttext::readLengthPrefix(file, t, &length, &allDigits);
    if (rc != 0) return rc > 0 ? MABI_END : rc == -1 ? MABI_DAMAGED : MABI_E_READ;
    // The length must be five digits and hold at least a leader and the terminator.
    if (!allDigits || length < kLeader + 1) {
        text[0] = '\0';
        return MABI_DAMAGED;
    }
    rc = fmttext::readRecordRest(file, t, length, &end);
    if (rc != 0) return rc == -1 ? MABI_DAMAGED : MABI_E_READ;
    return 0;
}

int MABI_CnvToRec(const char *text, Record *rec, const char *inputTable) {
    if (text == nullptr || rec == nullptr) return REC_E_ARGUMENT;
    emptyRecord(rec, true);
    const uint8_t *t = reinterpret_cast<const uint8_t *>(text);
    // The leader is read at fixed positions below, so shorter bytes are refused. By then rec has
    // already been emptied.
    if (strnlen(text, kLeader) < static_cast<size_t>(kLeader)) return MABI_DAMAGED;
    FieldDesc ldr;
    FLD_Init(&ldr);
    std::memcpy(ldr.tag, "LDR", 3);
    ldr.data = const_cast<uint8_t *>(t);
    ldr.length = kLeader;
    int rc = REC_AddField(rec, &ldr, nullptr);
    if (rc < 0) return rc;
    int kind = t[23];
    uint16_t occurrence = 0;
    const uint8_t *p = t + kLeader;
    // Fields are found by their end marks alone, and the length in the leader is not consulted.
    // The loop stops at the record terminator because 0x1D is not above 0x22.
    while (*p > 0x22) {
        const uint8_t *fieldEnd = p;
        while (*fieldEnd != '\0' && *fieldEnd != kFieldEnd && *fieldEnd != kRecordEnd)
            ++fieldEnd;
        size_t n = static_cast<size_t>(fieldEnd - p);
        auto column = [&](size_t i) { return i < n ? static_cast<char>(p[i]) : ' '; };
        char tag[4] = {column(0), column(1), column(2), '\0'};
        const uint8_t *data = p + (n < 4 ? n : 4);
        if (std::strcmp(tag, "IDN") == 0) {
            rec->id = decimal(data, fieldEnd, 11);
            REC_PutHead(rec);
        } else {
            // A field that repeats a tag after other tags is a field of its own, not part of the
            // first one: the next occurrence the record lacks.
            occurrence = fmttext::nextOccurrence(rec, tag);
                rc = insertData(rec, fieldOf(tag, column(3), occurrence), data, fieldEnd, inputTable);
            if (rc < 0) return rc;
        }
        // Only 0x1E leads on to another field; the record terminator or NUL ends the conversion,
        // with the field before it already inserted.
        if (*fieldEnd != kFieldEnd) break;
        p = fieldEnd + 1;
    }
    return kind;
}

int MABI_CnvFromRec(DataBuffer *out, Record *rec, const char *outputTable) {
    if (out == nullptr || rec == nullptr) return REC_E_ARGUMENT;
    MEM_DataClear(out);
    FieldDesc f;
    int more = REC_GetFirstField(rec, &f);
    if (more != 0) {
        int rc = terminate(out);
        return more < 0 ? more : rc;
    }
    // Blanks stand in when the record has no LDR field of exactly 24 bytes, because the fields
    // must start at offset 24 in either case.
    std::string leader(kLeader, ' ');
    for (int r = more; r == 0; r = REC_GetNextField(rec, &f))
        if (isLeader(f) && f.length == kLeader) {
            leader = leaderOf(f);
            break;
        }
    int rc = append(out, leader);
    more = REC_GetFirstField(rec, &f);
    for (; rc == 0 && more == 0; more = REC_GetNextField(rec, &f)) {
        if (isLeader(f)) continue;
        rc = fieldHead(out, f);
        if (rc == 0) rc = fieldBody(out, rec, f, outputTable);
        if (rc == 0) rc = append(out, &kFieldEnd, 1);
    }
    if (rc == 0 && more < 0) rc = more;
    if (rc == 0) rc = append(out, &kRecordEnd, 1);
    if (rc == 0 && out->length > MABI_MAX_RECORD) rc = MABI_E_SIZE;
    if (rc == 0) {
        char number[8];
        // The length is known only now and overwrites leader positions 0 to 4. One field with the
        // data "abc" takes 4 + 3 + 1 bytes, so the record has 24 + 8 + 1 = 33 and gets "00033".
        // The closing NUL is added afterwards and not counted.
        std::snprintf(number, sizeof number, "%05u", out->length);
        std::memcpy(out->data, number, 5);
        rc = terminate(out);
    }
    // A failure leaves no partial record behind in out, which MABI_Write could otherwise write to
    // the file.
    if (rc != 0) MEM_DataClear(out);
    return rc;
}

int MABI_Write(BioFile *file, const DataBuffer *text) {
    if (text == nullptr || text->length == 0) return 0;
    std::string bytes(text->data, text->length);
    bytes.push_back('\n');
    BIO_Write(file, bytes.data(), static_cast<int>(bytes.size()));
    return 1;
}

// ---- Completion ----

int MAB_InsertIdn(Record *rec, long id, const char *tag) {
    if (rec == nullptr || tag == nullptr) return REC_E_ARGUMENT;
    char number[24];
    // Pads with zeros on the left, so 123 becomes "000000123"; an id of more than nine digits is
    // written in full.
    std::snprintf(number, sizeof number, "%09ld", id);
    return insertValue(rec, tag, number);
}

int MAB_InsertDate(Record *rec, const char *tag) {
    if (rec == nullptr || tag == nullptr) return REC_E_ARGUMENT;
    return insertValue(rec, tag, DAT_Sysdate("YYYYMMDD"));
}

int MAB_UpdateLdr(Record *rec) {
    if (rec == nullptr) return 0;
    FieldDesc f;
    FLD_Init(&f);
    std::memcpy(f.tag, "LDR", 3);
    if (REC_GetField(rec, &f, nullptr) != 0) return 0;
    for (uint16_t i = 0; i < f.length; ++i)
        if (f.data[i] == ' ') f.data[i] = '-';
    return 0;
}

int MAB_InsertFmt(Record *rec, const char *value) {
    if (rec == nullptr) return REC_E_ARGUMENT;
    if (value != nullptr) return insertValue(rec, "FMT", value);
    std::string leader = firstData(rec, "LDR");
    FieldDesc f;
    FLD_Init(&f);
    std::memcpy(f.tag, "LDR", 3);
    if (REC_GetField(rec, &f, nullptr) != 0) return 0;
    std::string fmt = "M";
    // The kind letter is the leader's last byte: a leader ending in "h" gives "MH".
    if (!leader.empty())
        fmt.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(leader.back()))));
    return insertValue(rec, "FMT", fmt);
}

int MAB_InsertHY(Record *target, Record *u, Record *h, Record *y) {
    if (target == nullptr) return REC_E_ARGUMENT;
    // The values are copied into strings before the first insert, so target may be the same record
    // as u. The order of the list is the order of the subfields in GT0.
    std::vector<std::pair<char, std::string>> subfields;
    if (h != nullptr && h->id != 0) subfields.emplace_back('L', std::to_string(h->id));
    std::string a = firstData(h, "331");
    if (!a.empty()) subfields.emplace_back('a', a);
    std::string b = firstData(u, "089");
    if (!b.empty()) subfields.emplace_back('b', b);
    std::string c = joined(firstData(y, "089"), ". ", firstData(y, "331"));
    if (!c.empty()) subfields.emplace_back('c', c);
    std::string s = joined(firstData(y, "090"), ",", firstData(u, "090"));
    if (!s.empty()) subfields.emplace_back('s', s);
    if (!subfields.empty()) {
        FieldDesc f;
        FLD_Init(&f);
        std::memcpy(f.tag, "GT0", 3);
        f.occurrence = nextOccurrence(target, "GT0");
        f.attr1 = 1;
        for (auto &[code, value] : subfields) {
            // The same occurrence in each call puts all the subfields into one GT0 field. When the
            // list is empty, no GT0 is added at all.
            FieldDesc fld = f, sub;
            FLD_Init(&sub);
            sub.tag[0] = code;
            sub.attr1 = 1;
            sub.data = reinterpret_cast<uint8_t *>(value.data());
            sub.length = static_cast<uint16_t>(value.size());
            int rc = REC_AddField(target, &fld, &sub);
            if (rc < 0) return rc;
        }
    }
    if (u == nullptr || y == nullptr) return 0;
    static const char *const inherited[] = {"540", "541", "542", "543", "700", "902", "907", "912",
                                            "917", "922", "927", "932", "937", "942", "947"};
    for (const char *tag : inherited) {
        // A next occurrence above 1 means u already has the tag. Its own fields then stand, and
        // none of y's fields with that tag are mixed in.
        if (nextOccurrence(u, tag) > 1) continue;
        uint16_t occurrence = 0;
        FieldDesc f;
        for (int r = REC_GetFirstField(y, &f); r == 0; r = REC_GetNextField(y, &f)) {
            if (std::strncmp(f.tag, tag, 3) != 0) continue;
            FieldDesc copy = f;
            // Copies are numbered from 1 in the order they have in y, whatever their occurrences
            // were there.
            copy.occurrence = ++occurrence;
            int rc = REC_AddField(u, &copy, nullptr);
            if (rc < 0) return rc;
        }
    }
    return 0;
}
