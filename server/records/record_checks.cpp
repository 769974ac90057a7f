// Record checks and the check-message buffer; the layout is drawn in record_checks.h.
#include "server/records/record_checks.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/mem.h"
#include "server/records/linked_retrieval.h"
#include "server/records/record_scripts.h"

namespace {

// 2 + 3 + 2 + 2 bytes. The first parameter starts at this offset, and CHK_Next takes a stored
// entry length below it as damage.
constexpr uint32_t ENTRY_HEAD = 9; // length, tag, position, number
constexpr uint32_t SCRIPT_BUFFER = 2000;

// One line of the field list: its tag and where the next line begins.
struct ListLine {
    char tag[4];
    size_t next;
};

// Reads the line at pos; false at the end. Line breaks between lines are passed over.
bool readLine(const char *list, size_t pos, ListLine *line) {
    while (list[pos] == '\n' || list[pos] == '\r')
        ++pos;
    // The terminating zero is not a digit, so the loop returns there before reading past the end
    // of the list.
    for (int i = 0; i < 4; ++i)
        if (list[pos + i] < '0' || list[pos + i] > '9') return false;
    // With "0003245" at pos 0 the length is 3, the tag "245" and the next line begins at 7; the
    // length does not count its own four digits.
    size_t len = static_cast<size_t>((list[pos] - '0') * 1000 + (list[pos + 1] - '0') * 100 +
                                     (list[pos + 2] - '0') * 10 + (list[pos + 3] - '0'));
    // A line that claims more text than is left ends the list, which keeps next inside the string.
    // Fewer than 3 characters would leave no room for the tag.
    if (std::strlen(list + pos + 4) < len || len < 3) return false;
    std::memcpy(line->tag, list + pos + 4, 3);
    line->tag[3] = 0;
    line->next = pos + 4 + len;
    return true;
}

// Tag and occurrence of line number n (from 1); false when there is no such line.
bool lineField(const char *list, int n, char *tag, int *occurrence) {
    if (list == nullptr || n < 1) return false;
    size_t pos = 0;
    char previous[4] = "";
    int occ = 0;
    for (int i = 1;; ++i) {
        ListLine line;
        if (!readLine(list, pos, &line)) return false;
        occ = std::strcmp(previous, line.tag) == 0 ? occ + 1 : 1;
        std::memcpy(previous, line.tag, 4);
        if (i == n) {
            std::memcpy(tag, line.tag, 4);
            *occurrence = occ;
            return true;
        }
        pos = line.next;
    }
}

// The line number that holds the tag at the occurrence (0 counts as 1); 0 when none.
int fieldLine(const char *list, const char *tag, int occurrence) {
    if (list == nullptr) return 0;
    if (occurrence == 0) occurrence = 1;
    size_t pos = 0;
    char previous[4] = "";
    int occ = 0;
    for (int i = 1;; ++i) {
        ListLine line;
        if (!readLine(list, pos, &line)) return 0;
        occ = std::strcmp(previous, line.tag) == 0 ? occ + 1 : 1;
        std::memcpy(previous, line.tag, 4);
        if (std::strncmp(line.tag, tag, 3) == 0 && occ == occurrence) return i;
        pos = line.next;
    }
}

// Reports a finding on the given field. The parameters left null are stored as empty texts, so
// each entry still has five.
int message(DataBuffer *messages, const FieldDesc *fld, int number, const char *p1 = nullptr,
            const char *p2 = nullptr) {
    const char *params[5] = {p1, p2, nullptr, nullptr, nullptr};
    return CHK_Error(messages, fld->tag, fld->occurrence, number, params);
}

// A null list allows every character, an empty one no printable character. strchr also matches the
// terminating zero, so callers must turn a zero indicator into a blank first.
bool allowed(const char *values, char c) {
    return values == nullptr || std::strchr(values, c) != nullptr;
}

} // namespace

// The entry is put together in a local string and appended in one step, because its length is
// known only at the end. An entry refused for its size leaves the buffer untouched.
int CHK_Error(DataBuffer *messages, const char *tag, int position, int number,
              const char *const params[5]) {
    if (messages == nullptr) return REC_E_ARGUMENT;
    std::string entry(ENTRY_HEAD, '\0');
    char t[4] = "000";
    // Pads with blanks or cuts to exactly three characters, so "1" becomes "1" and two blanks. A
    // null tag stays "000".
    if (tag) std::snprintf(t, sizeof t, "%-3.3s", tag);
    std::memcpy(&entry[2], t, 3);
    MEM_PutHW(&entry[5], position);
    MEM_PutHW(&entry[7], number);
    for (int i = 0; i < 5; ++i) {
        const char *p = params && params[i] ? params[i] : "";
        // n counts the zero byte: the text "12" is stored as length 3, the two characters and a
        // zero.
        size_t n = std::strlen(p) + 1;
        // Keeps n within a positive halfword for MEM_PutHW. A text this long is not stored in
        // shortened form, since the whole entry then exceeds the limit tested below and is
        // refused.
        if (n > 0x7FFF) n = 0x7FFF;
        char head[2];
        MEM_PutHW(head, static_cast<int32_t>(n));
        entry.append(head, 2);
        entry.append(p, n - 1);
        entry.push_back('\0');
    }
    if (entry.size() > 0x7FFF) return CHK_E_BUFFER;
    MEM_PutHW(&entry[0], static_cast<int32_t>(entry.size()));
    if (MEM_DataMoveX(messages, static_cast<uint32_t>(entry.size()), 512, entry.data()) != 0)
        return CHK_E_BUFFER;
    return 0;
}

// Start with *offset at 0 and call until the result is not 0. The offset moves only on success, so
// a damaged entry also hides those behind it. The parameter pointers hold only as long as the
// buffer is neither changed nor freed.
int CHK_Next(const DataBuffer *messages, uint32_t *offset, CheckError *err) {
    if (messages == nullptr || messages->data == nullptr || offset == nullptr || err == nullptr)
        return 1;
    uint32_t pos = *offset;
    if (pos + ENTRY_HEAD > messages->length) return 1;
    const char *e = messages->data + pos;
    // The cast gives 0 to 65535 whatever the sign of the halfword, so the range tests below work
    // on an unsigned length.
    uint32_t len = static_cast<uint16_t>(MEM_GetHW(e));
    if (len < ENTRY_HEAD || pos + len > messages->length) return 1;
    std::memcpy(err->tag, e + 2, 3);
    err->tag[3] = 0;
    err->position = static_cast<uint16_t>(MEM_GetHW(e + 5));
    err->number = static_cast<uint16_t>(MEM_GetHW(e + 7));
    uint32_t p = ENTRY_HEAD;
    for (int i = 0; i < 5; ++i) {
        err->params[i] = "";
        // An entry that ends early is accepted. The loop goes on so that all five pointers are
        // set, the rest to empty texts.
        if (p + 2 > len) continue;
        uint32_t n = static_cast<uint16_t>(MEM_GetHW(e + p));
        // The text must end inside the entry with its zero byte, because readers such as
        // CHK_ErrOut run strlen on it.
        if (n == 0 || p + 2 + n > len || e[p + 2 + n - 1] != '\0') return 1;
        err->params[i] = e + p + 2;
        p += 2 + n;
    }
    *offset = pos + len;
    return 0;
}

// Findings do not stop the walk, since CHK_Field returns 0 after writing a message; only a
// negative result does. A positive result from the field lookup is the normal end.
int CHK_Record(DataBuffer *messages, DataDictFile *file, Record *rec, char mode) {
    if (rec == nullptr) return REC_E_ARGUMENT;
    FieldDesc fld;
    int rc = REC_GetFirstField(rec, &fld);
    while (rc == 0) {
        // The field check walks subfields and may move the record's cursors: work on a copy.
        FieldDesc copy;
        FLD_Copy(&copy, &fld);
        uint32_t cursor = rec->field_cursor;
        int r = CHK_Field(messages, file, rec, &copy, mode);
        if (r < 0) return r;
        rec->field_cursor = cursor;
        rc = REC_GetNextField(rec, &fld);
    }
    return rc < 0 ? rc : 0;
}

// A return of 0 does not mean that the field is correct: the findings are in messages. An
// undefined tag ends the check with that single message, as there is no definition to test the
// rest against.
int CHK_Field(DataBuffer *messages, DataDictFile *file, Record *rec, FieldDesc *fld, char mode) {
    if (messages == nullptr || file == nullptr || rec == nullptr || fld == nullptr)
        return REC_E_ARGUMENT;
    DataDictTag *tag = GEN_DDTag(file->tags, fld->tag);
    if (tag == nullptr) return message(messages, fld, CHK_NO_TAG);
    int rc = 0;
    char text[16];
    // Each surplus field gets its own message: with a maximum of 1 and three fields, occurrences 2
    // and 3 are both reported.
    if (mode != 'L' && fld->occurrence > tag->max_occurrences) {
        std::snprintf(text, sizeof text, "%d", tag->max_occurrences);
        if ((rc = message(messages, fld, CHK_TAG_OCC, text)) < 0) return rc;
    }
    if (mode != 'L' && mode != ' ') {
        // A zero indicator is tested as a blank. If the first is zero the second is not looked at
        // and counts as blank too.
        char first = fld->indicators[0] ? fld->indicators[0] : ' ';
        char second = fld->indicators[0] && fld->indicators[1] ? fld->indicators[1] : ' ';
        if (!allowed(tag->indic1_values, first) && (rc = message(messages, fld, CHK_INDIC1)) < 0)
            return rc;
        if (!allowed(tag->indic2_values, second) && (rc = message(messages, fld, CHK_INDIC2)) < 0)
            return rc;
    }
    const bool subData = fld->length > 0 && fld->data && fld->data[0] == REC_SUBFIELD_MARK;
    if (!tag->has_subfields) {
        // Same number as for an unknown subfield code further down, but here without the code as a
        // parameter.
        if (subData) return message(messages, fld, CHK_NO_SUBFIELD);
        return 0;
    }
    // An empty field passes this test; only data that does not start with the subfield mark is
    // reported.
    if (fld->length > 0 && !subData) return message(messages, fld, CHK_NO_SUBFIELDS);
    // Counts each code over the whole field, so in the order a, b, a the last one is occurrence 2
    // although the two do not follow each other.
    std::map<char, int> seen;
    FieldDesc sub;
    int walk = FLD_GetFirstSubfield(rec, fld, &sub);
    while (walk == 0) {
        char code[2] = {sub.tag[0], 0};
        int occ = ++seen[sub.tag[0]];
        // Unknown codes are reported in every mode and each time they occur; mode 'L' drops only
        // the count test.
        DataDictTag *se = GEN_DDTag(tag->subfields, code);
        if (se == nullptr) {
            rc = message(messages, fld, CHK_NO_SUBFIELD, code);
        } else if (mode != 'L' && occ > se->max_occurrences) {
            std::snprintf(text, sizeof text, "%d", se->max_occurrences);
            rc = message(messages, fld, CHK_SUB_OCC, code, text);
        }
        if (rc < 0) return rc;
        walk = FLD_GetNextSubfield(rec, fld, &sub);
    }
    return walk < 0 ? walk : 0;
}

int CHK_RecField(const char *fieldList, DataBuffer *messages, ApplDictFile *file, Record *rec,
                 int line, char mode) {
    if (rec == nullptr || file == nullptr) return REC_E_ARGUMENT;
    char tag[4];
    int occurrence = 0;
    // A line number past the end of the list is no error, so a caller can pass any number.
    if (!lineField(fieldList, line, tag, &occurrence)) return 0;
    FieldDesc fld;
    FLD_Init(&fld);
    std::memcpy(fld.tag, tag, 4);
    fld.occurrence = static_cast<uint16_t>(occurrence);
    if (REC_GetField(rec, &fld, nullptr) != 0) return 0;
    // The procedure gets its own zero-terminated copy, which stays valid whatever CHK_Field or the
    // procedure does to the record.
    std::string data(reinterpret_cast<const char *>(fld.data), fld.length);
    int rc = CHK_Field(messages, file->dd_file, rec, &fld, mode);
    if (rc < 0) return rc;
    // The field 245 runs the procedure "CHECK245".
    std::string name = std::string("CHECK") + tag;
    rc = REC_Script(COMM.current_pool, file, rec, data.c_str(), messages, name.c_str());
    // A tag without a check procedure has nothing more to check.
    return rc == SCR_E_NOSCRIPT ? 0 : rc;
}

// The outputs are cleared before anything else, so they read 0 and "" when there is no message or
// the call fails.
int CHK_Script(ApplDictFile *file, Record *rec, int *number, char *tag) {
    if (number) *number = 0;
    if (tag) tag[0] = 0;
    if (rec == nullptr) return REC_E_ARGUMENT;
    DataBuffer messages{};
    MEM_DataInit(&messages, SCRIPT_BUFFER);
    int rc = REC_Script(COMM.current_pool, file, rec, nullptr, &messages, "CHKCI");
    // Only a negative result ends here; a positive one still has its messages counted.
    if (rc < 0) {
        MEM_DataFree(&messages);
        return rc == SCR_E_NOSCRIPT ? 0 : rc;
    }
    int count = 0;
    uint32_t offset = 0;
    CheckError err;
    // The entries must be read before the buffer is freed. The tag is copied out, so it outlives
    // the buffer.
    while (CHK_Next(&messages, &offset, &err) == 0) {
        // The first entry's number and tag are handed back.
        if (count == 0) {
            if (number) *number = err.number;
            if (tag) std::memcpy(tag, err.tag, 4);
        }
        ++count;
    }
    MEM_DataFree(&messages);
    return count;
}

// Works on the current pool and file in COMM, not on a file of the caller. Without them no link
// can be looked up and the deletion is allowed.
int CHK_Delete(DataBuffer *messages, Record *rec) {
    if (rec == nullptr) return REC_E_ARGUMENT;
    ApplDictPool *pool = COMM.current_pool;
    ApplDictFile *file = COMM.current_file;
    if (pool == nullptr || file == nullptr || pool->dd_pool == nullptr) return 0;
    for (ApplDictLink *link = file->links; link; link = link->next) {
        if (link->direct != 'B' || link->dd_link == nullptr) continue;
        DataDictFile *owner = GEN_DDFile(pool->dd_pool->files, link->dd_file_no);
        // A file number that the pool does not know falls back to the current file.
        if (owner == nullptr) owner = file->dd_file;
        IdList ids{};
        int rc =
            RET_GetLinkList(pool, owner, link->dd_link, static_cast<int32_t>(rec->id), &ids, 'B');
        // The answer is kept in a flag so that the id list can be freed before any of the returns
        // below.
        bool linked = rc == 0 && ids.count > 0;
        LST_Free(&ids);
        if (rc < 0) return rc;
        if (!linked) continue;
        // The first link with records on it decides; later links are not looked up, so at most one
        // message is written.
        if (messages == nullptr) return CHK_E_LINKED;
        const char *params[5] = {};
        rc = CHK_Error(messages, "000", 0, CHK_LINKED, params);
        return rc < 0 ? rc : 0;
    }
    return 0;
}

int CHK_ErrOut(const char *fieldList, const DataBuffer *messages, DataBuffer *numbers,
               DataBuffer *params, DataBuffer *lines) {
    if (numbers == nullptr || params == nullptr || lines == nullptr) return REC_E_ARGUMENT;
    // The first two bytes are the running count. It lives in the buffer, so further calls with the
    // same numbers buffer add to it.
    if (numbers->length < 2 && MEM_DataMoveX(numbers, 2, 256, "00") != 0) return CHK_E_BUFFER;
    int converted = 0;
    uint32_t offset = 0;
    CheckError err;
    while (CHK_Next(messages, &offset, &err) == 0) {
        int count = (numbers->data[0] - '0') * 10 + (numbers->data[1] - '0');
        // The limit covers all calls together: with 38 already there, two more are converted and
        // the rest is left out. The return value counts this call only.
        if (count > CHK_MAX_OUT - 1) break;
        char text[16];
        std::snprintf(text, sizeof text, "%04d", err.number);
        if (MEM_DataMoveX(numbers, 4, 256, text) != 0) return CHK_E_BUFFER;
        // The count is raised only after the number was appended, so a failed append leaves both
        // in agreement. The first message, 141, turns "00" into "010141".
        std::snprintf(text, sizeof text, "%02d", count + 1);
        std::memcpy(numbers->data, text, 2);
        for (const char *p : err.params) {
            size_t n = std::strlen(p);
            std::string part;
            if (n == 0) {
                part = "00";
            } else {
                if (n > 98) n = 98; // the length field has two digits
                // The text "12" becomes "03L12"; the cut to 98 characters keeps the length at 99
                // or less.
                std::snprintf(text, sizeof text, "%02d", static_cast<int>(n + 1));
                part = std::string(text) + "L" + std::string(p, n);
            }
            if (MEM_DataMoveX(params, static_cast<uint32_t>(part.size()), 256, part.data()) != 0)
                return CHK_E_BUFFER;
        }
        // Position 0 gives the first line of the tag. "0000" is written when no line fits, so
        // there is one line number per message.
        std::snprintf(text, sizeof text, "%04d", fieldLine(fieldList, err.tag, err.position));
        if (MEM_DataMoveX(lines, 4, 256, text) != 0) return CHK_E_BUFFER;
        ++converted;
    }
    return converted;
}
