// Check messages as window lines (C0209), and the flat-record and check-buffer readers that
// the update (C0203) and C0209 share.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/catrec.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"
#include "server/records/format_lookup.h"
#include "server/records/list_lines.h"
#include "server/requests/cataloguing/catr.h"

namespace {

// Turns the three packed check buffers of a request into window lines. DecodeCheckBuffers unpacks
// them, the message tables decide whether a number is an error or a warning, ExpandParameters
// fills in the text and WIN_Line appends the result to msgdata. The flat-record readers work apart
// from this: CATR_FlatEntries splits a record and CATR_HasDeletionMark scans the entries it
// produced.
constexpr int MAX_MESSAGES = 40;
constexpr int DUPLICATE = 2502; // its second parameter is the number of the record found
constexpr int NO_FORMAT = -455;
constexpr int NO_MEMORY = -501;

// Owns a DataBuffer filled from a string and frees it at the end of its scope, so the buffers
// passed to WIN_Line are released on the early return too.
struct Text {
    DataBuffer buf{};
    explicit Text(const std::string &s) {
        MEM_DataMove(&buf, static_cast<uint32_t>(s.size()), s.data());
    }
    ~Text() { MEM_DataFree(&buf); }
};

} // namespace

// Reads by length and needs no terminator. In "0009TIT  Lxyz" the prefix 9 covers tag, indicators,
// attribute and "xyz", and the next entry starts 13 bytes on. At CATR_BAD_FLAT the entries split
// so far remain in the vector; an empty text gives 0 and no entries.
int CATR_FlatEntries(const char *text, size_t length, std::vector<FlatEntry> *entries) {
    entries->clear();
    if (length > static_cast<size_t>(CATR_FLAT_MAX)) return CATR_FLAT_TOO_LONG;
    size_t at = 0;
    while (at < length) {
        if (length - at < 4 || STR_Digits(text + at, 4) < 0) return CATR_BAD_FLAT;
        size_t n = static_cast<size_t>(STR_Digits(text + at, 4));
        // The check above guarantees four bytes, so the subtraction cannot wrap below zero. A
        // length of 6 is valid and gives empty data.
        if (n < 6 || n > length - at - 4) return CATR_BAD_FLAT;
        const char *e = text + at + 4;
        // The attribute character at e[5] is skipped and not kept in the entry.
        entries->push_back({std::string(e, 3), std::string(e + 3, 2), std::string(e + 6, n - 6)});
        at += 4 + n;
    }
    return 0;
}

bool CATR_HasDeletionMark(const std::vector<FlatEntry> &entries) {
    for (const FlatEntry &f : entries) {
        if (f.tag != "DEL") continue;
        // Subfields: "$$", a code and the text up to the next "$$".
        size_t at = f.data.find("$$");
        // Requiring a code character keeps at + 3 within the string's size, where substr may still
        // start and gives an empty value.
        while (at != std::string::npos && at + 2 < f.data.size()) {
            size_t next = f.data.find("$$", at + 3);
            char code = f.data[at + 2];
            std::string value = f.data.substr(at + 3, next == std::string::npos ? std::string::npos
                                                                                : next - at - 3);
            if (code == 'a' && value == "Y") return true;
            at = next;
        }
    }
    return false;
}

// Numbers and positions have a fixed width and are indexed by message, but parameters vary in
// length, so p runs on through all messages. "03xAB" decodes to marker x and text "AB" and moves p
// by 5.
std::vector<CheckEntry> DecodeCheckBuffers(const char *numbers, const char *params,
                                           const char *positions) {
    std::vector<CheckEntry> out;
    size_t nlen = std::strlen(numbers), plen = std::strlen(params), qlen = std::strlen(positions);
    if (nlen < 2 || STR_Digits(numbers, 2) < 0) return out;
    int count = STR_Digits(numbers, 2);
    if (count > MAX_MESSAGES) count = MAX_MESSAGES;
    size_t p = 0;
    for (int i = 0; i < count; ++i) {
        size_t at = 2 + 4 * static_cast<size_t>(i);
        // A buffer shorter than its count promises ends the list with the messages read so far.
        if (at + 4 > nlen || STR_Digits(numbers + at, 4) < 0) break;
        CheckEntry e;
        e.number = STR_Digits(numbers + at, 4);
        size_t q = 4 * static_cast<size_t>(i);
        if (q + 4 <= qlen && STR_Digits(positions + q, 4) >= 0) e.position = STR_Digits(positions + q, 4);
        for (int k = 0; k < 5; ++k) {
            // Leaves only the parameter loop: the message is still added. As p stays put, later
            // messages stop at the same place and get no parameters.
            if (p + 2 > plen || STR_Digits(params + p, 2) < 0) break;
            size_t n = static_cast<size_t>(STR_Digits(params + p, 2));
            p += 2;
            if (n == 0) continue;
            if (p < plen) e.markers[k] = params[p];
            size_t take = n - 1;
            if (p + 1 > plen) break;
            // A cut-off text keeps what is there; p then moves past the end, which the length
            // check above catches on the next round.
            if (p + 1 + take > plen) take = plen - p - 1;
            e.params[k] = std::string(params + p + 1, take);
            p += n;
        }
        out.push_back(e);
    }
    return out;
}

// Inserted parameters are not scanned again. "&&" gives "&", "&7" gives "7", and a lone "&" at the
// end is dropped.
std::string ExpandParameters(const std::string &text, const std::string params[5]) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        if (i + 1 == text.size()) break;
        char c = text[++i];
        if (c >= '1' && c <= '5')
            out += params[c - '1'];
        else
            out += c;
    }
    return out;
}

int REQ_C0209(C0209Message &m, char *) {
    std::strcpy(m.mandatory, "N");
    m.no_lines = 0;
    std::vector<CheckEntry> entries = DecodeCheckBuffers(m.buf_error, m.buf_error_rpl, m.buf_error_pos);
    if (entries.empty()) return 0;
    ApplDictFormat *format = FRM_GetTableForm("CAT_CHECK_DOC");
    if (format == nullptr) return NO_FORMAT;
    m.msgdata.length = 0;
    if (WIN_Header(&m.msgdata, format, nullptr) != 0) return NO_MEMORY;
    int lines = m.msgdata.length > 0 ? 1 : 0;
    char pool = COMM.current_pool != nullptr && COMM.current_pool->name != nullptr
                    ? COMM.current_pool->name[0]
                    : ' ';
    const char *file = COMM.current_file != nullptr && COMM.current_file->name != nullptr
                           ? COMM.current_file->name
                           : "";
    for (CheckEntry &e : entries) {
        const char *text = MSG_Text("CAT_CHECK_ERROR", e.number);
        // The error table is asked first, so a number with text in both tables counts as an error.
        e.kind = text != nullptr && text[0] != 0 ? 2 : 0;
        if (e.kind == 0) {
            text = MSG_Text("CAT_CHECK_WARNING", e.number);
            if (text != nullptr && text[0] != 0) e.kind = 1;
        }
        // A number without text in either table gives no line and is not counted.
        if (e.kind == 0) continue;
        // One error is enough for "Y"; warnings alone leave "N".
        if (e.kind == 2) std::strcpy(m.mandatory, "Y");
        char position[16], key[64];
        std::snprintf(position, sizeof position, "%04d", e.position);
        // The hidden key of a duplicate also names the record found: position 12, an error, pool
        // A, file "TIT01" and second parameter "345" give "00122A-TIT000000345". Other messages
        // carry just "00122".
        if (e.number == DUPLICATE)
            std::snprintf(key, sizeof key, "%04d%01d%c-%-3.3s%09ld", e.position, e.kind, pool, file,
                          std::strtol(e.params[1].c_str(), nullptr, 10));
        else
            std::snprintf(key, sizeof key, "%04d%01d", e.position, e.kind);
        Text picture(e.kind == 2 ? "cat_err.bmp" : "cat_warn.bmp"), where(position),
            message(ExpandParameters(text, e.params)), hidden(key);
        const DataBuffer *values[] = {&picture.buf, &where.buf, &message.buf};
        if (WIN_Line(&m.msgdata, format, e.kind == 2 ? 2 : 0, 3, values, &hidden.buf) != 0)
            return NO_MEMORY;
        ++lines;
    }
    // Set only after the loop, so a failure on the way leaves the count at 0.
    m.no_lines = lines;
    return 0;
}
