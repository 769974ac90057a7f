// Message fields by name (fields.h).
#include "server/codecs/fields.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "server/codecs/message_parts.h"

namespace {

constexpr size_t kScratch = 450000;

// The offset counts bytes, hence the step through char. T must be the member type of the row's
// kind; nothing here checks it.
template <typename T> T *At(void *msg, size_t offset) {
    return reinterpret_cast<T *>(static_cast<char *>(msg) + offset);
}
template <typename T> const T *At(const void *msg, size_t offset) {
    return reinterpret_cast<const T *>(static_cast<const char *>(msg) + offset);
}

bool isValueKind(uint8_t kind) {
    switch (kind) {
    case CK_TEXT:
    case CK_UTF:
    case CK_NUM:
    case CK_MONEY:
    case CK_DATA:
    case CK_IDLIST:
    case CK_SLOTS:
    case CK_Z00:
        return true;
    default:
        return false;
    }
}

// A fixed count wins. Otherwise the entries held are limited by the most that may be counted: cap
// 50 with max 20 gives 20, and max 0 leaves 50.
int32_t groupEntries(const CodecRow &g) {
    if (g.count > 0) return g.count;
    return g.max > 0 ? std::min(g.cap, g.max) : g.cap;
}

// The group that a number row at offset counts, or -1.
int countedGroup(const CodecDesc &d, size_t offset) {
    // A number row and its group are linked only by pointing at the same member. The test for a
    // negative countoff must come before the cast, which would turn -1 into a huge offset.
    for (int i = 0; i < d.nrows; ++i)
        if (d.rows[i].kind == CK_GROUP && d.rows[i].countoff >= 0 &&
            static_cast<size_t>(d.rows[i].countoff) == offset)
            return i;
    return -1;
}

// A front end's request carries the row (its flag-1 write, or for a code without the flag the
// request as the serving side reads it), and the serving side reads it.
bool sentAndRead(const CodecDesc &d, const CodecRow &r) {
    // r0 is the serving side's read. w1 has a say only where the operations take the front-end
    // flag; without it the read mode alone decides.
    return r.r0 == CDC_READ && (!d.frontflag || r.w1 == CDC_WRITE);
}

// The reply carries the row: the serving side writes it, or a hand-written step in its place.
bool inReply(const CodecRow &r) {
    return r.w0 == CDC_WRITE || (r.flags & CDC_F_STEPWRITTEN) != 0;
}

CodecField rowField(const CodecDesc &d, int i, int group) {
    const CodecRow &r = d.rows[i];
    CodecField f{};
    // A member of a named group gets both names, while one of an unnamed group keeps its own.
    // Names longer than the 80-byte field are cut, and CDC_FindField compares the cut form.
    if (group >= 0 && d.rows[group].name != nullptr)
        std::snprintf(f.name, sizeof f.name, "%s.%s", d.rows[group].name, r.name);
    else
        std::snprintf(f.name, sizeof f.name, "%s", r.name);
    f.kind = r.kind;
    f.width = r.width;
    // The bound comes from a different row member for each kind. For an id list without max it
    // falls back to cap, the entries the list can hold.
    f.most = r.kind == CK_DATA     ? r.max
             : r.kind == CK_SLOTS  ? r.count
             : r.kind == CK_IDLIST ? (r.max > 0 ? r.max : r.cap)
                                   : 0;
    f.dec = r.dec;
    f.entries = group >= 0 ? groupEntries(d.rows[group]) : 0;
    f.row = i;
    f.fix = -1;
    f.group = group;
    f.request = sentAndRead(d, r);
    f.reply = inReply(r);
    f.secret = (r.flags & CDC_F_SECRET) != 0;
    // Only a number outside a group can count entries, so the table is searched for those rows
    // alone.
    f.counts = r.kind == CK_NUM && group < 0 && countedGroup(d, r.offset) >= 0;
    return f;
}

CodecField fixField(const CodecDesc &d, int i, int k) {
    const CodecRow &r = d.rows[i];
    const FixedField &x = d.fix[k];
    CodecField f{};
    // k indexes fix and fixinfo alike, so both tables must list the same fields in the same order.
    std::snprintf(f.name, sizeof f.name, "%s", d.fixinfo[k].label);
    // X is text and N a number; every other kind letter is taken as money, with two decimals.
    f.kind = x.kind == 'X' ? CK_TEXT : x.kind == 'N' ? CK_NUM : CK_MONEY;
    f.width = x.width;
    f.dec = 2;
    f.row = i;
    f.fix = k;
    f.group = -1;
    f.request = sentAndRead(d, r);
    f.reply = inReply(r);
    f.secret = d.fixinfo[k].secret != 0;
    return f;
}

// Every field of d in wire order.
std::vector<CodecField> fieldsOf(const CodecDesc &d) {
    std::vector<CodecField> out;
    for (int i = 0; i < d.nrows; ++i) {
        const CodecRow &r = d.rows[i];
        if (r.kind == CK_GROUP) {
            for (int k = 1; k <= r.nrows; ++k)
                if (isValueKind(d.rows[i + k].kind) && d.rows[i + k].name != nullptr)
                    out.push_back(rowField(d, i + k, i));
            // The entry rows were handled above, so they are passed over here. A group at row 4
            // with 3 entry rows moves i to 7, and the loop goes on at row 8.
            i += r.nrows;
        } else if (r.kind == CK_FIX) {
            for (int k = 0; k < d.nfix; ++k)
                if (d.fix[k].width > 0) out.push_back(fixField(d, i, k)); // 0: never on the wire
        } else if (isValueKind(r.kind) && r.name != nullptr) {
            out.push_back(rowField(d, i, -1));
        }
    }
    return out;
}

size_t offsetOf(const CodecDesc &d, const CodecField &f, int entry) {
    // Fixed fields do not repeat, so entry plays no part. For the others, offset 100 and stride 24
    // put entry 2 at 148.
    if (f.fix >= 0) return d.fixinfo[f.fix].offset;
    const CodecRow &r = d.rows[f.row];
    return r.offset + static_cast<size_t>(entry) * r.stride;
}

// A decimal number with an optional minus sign and nothing else.
bool parseNumber(const char *text, long long &value) {
    const char *p = text;
    if (*p == '-') ++p;
    if (*p == '\0') return false;
    // strtoll would also take leading blanks, a plus sign and trailing text, so the characters are
    // checked first. An empty text and a lone minus sign have already been refused.
    for (const char *q = p; *q != '\0'; ++q)
        if (*q < '0' || *q > '9') return false;
    // strtoll sets errno on overflow but does not reset it on success, so an old value would look
    // like a failure.
    errno = 0;
    value = std::strtoll(text, nullptr, 10);
    return errno == 0 && value >= INT32_MIN && value <= INT32_MAX;
}

int setNumber(int32_t *target, int32_t width, const char *text) {
    long long v = 0;
    if (!parseNumber(text, v)) return CDC_E_NUMBER;
    char digits[32];
    // The width is measured on the number as printed: a minus sign counts, leading zeros do not.
    // "-12" needs 3 characters and "007" only 1. The target is written after this test, so a
    // refused text leaves the old value.
    if (std::snprintf(digits, sizeof digits, "%lld", v) > width) return CDC_E_LONG;
    *target = static_cast<int32_t>(v);
    return 0;
}

int setMoney(double *target, int32_t width, int32_t dec, const char *text) {
    // Digits with at most one point; the wire carries |amount| x 10^dec without a sign.
    int points = 0, digits = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        // A minus sign falls to the last branch and is refused, because the wire form could not
        // carry it.
        if (*p == '.') ++points;
        else if (*p >= '0' && *p <= '9') ++digits;
        else return CDC_E_NUMBER;
    }
    if (digits == 0 || points > 1) return CDC_E_NUMBER;
    double v = std::strtod(text, nullptr);
    char wire[64];
    // The test uses the digits sent, without the point: 12.50 with dec 2 becomes 1250 and needs
    // width 4. snprintf returns the full length even when it exceeds the buffer, so very large
    // amounts are also measured correctly.
    if (std::snprintf(wire, sizeof wire, "%.0f", std::round(v * std::pow(10.0, dec))) > width)
        return CDC_E_LONG;
    *target = v;
    return 0;
}

int setList(IdList *list, const CodecField &f, int32_t capacity, const char *text) {
    // All items are collected and checked before the list is touched, so a bad item leaves it
    // unchanged. "12,7" gives two entries, an empty text gives an empty list, and "5,,7" is
    // refused for its empty item.
    std::vector<int32_t> ids;
    const char *p = text;
    while (*p != '\0') {
        const char *end = std::strchr(p, ',');
        std::string item = end ? std::string(p, end) : std::string(p);
        long long v = 0;
        // Zero is refused with the negatives: a block of slots uses zero for an empty slot and the
        // read drops it.
        if (!parseNumber(item.c_str(), v) || v <= 0) return CDC_E_NUMBER;
        // Here the item counts as typed, leading zeros included, unlike in setNumber.
        if (static_cast<int32_t>(item.size()) > f.width) return CDC_E_LONG;
        ids.push_back(static_cast<int32_t>(v));
        if (end == nullptr) break;
        p = end + 1;
    }
    if (f.most > 0 && static_cast<int32_t>(ids.size()) > f.most) return CDC_E_LONG;
    // Lists with CDC_F_READALLOC have no storage after the clear, so the first value set has to
    // allocate it.
    if (list->ids == nullptr && LST_Alloc(list, std::max(capacity, 1)) != 0) return CDC_E_LONG;
    LST_Clear(list);
    for (int32_t id : ids)
        if (LST_Put(list, id) != 0) return CDC_E_LONG;
    return 0;
}

std::string listText(const IdList *list) {
    std::string out;
    // A list without storage reads as empty, whatever its count says.
    uint32_t n = list->ids != nullptr ? list->count : 0;
    for (uint32_t k = 0; k < n; ++k) {
        if (k > 0) out += ',';
        out += std::to_string(list->ids[k]);
    }
    return out;
}

} // namespace

const CodecCode *CDC_FindCode(const char *code) {
    if (code == nullptr) return nullptr;
    // strncmp stops at the end of a shorter text, and the length test refuses a longer one such as
    // "C0101X" that agrees in the first five characters.
    for (int i = 0; i < CDC_CODE_COUNT; ++i)
        if (std::strncmp(CDC_Codes[i].code, code, 5) == 0 && std::strlen(code) == 5)
            return &CDC_Codes[i];
    return nullptr;
}

void *CDC_NewMessage(const CodecCode &code) {
    return code.make();
}

void CDC_DropMessage(const CodecCode &code, void *msg) {
    if (msg == nullptr) return;
    // The write releases every area and list it passes; the scratch area holds the longest
    // message, and the window keeps the write inside it whatever the structure holds.
    std::vector<char> scratch(kScratch);
    char *cursor = scratch.data();
    int32_t length = 0;
    // The previous window is kept and put back after the write, so a caller in the middle of its
    // own write keeps its bounds. The write's result is ignored because only its releasing matters
    // here.
    IfcWindow outer = IFC_OpenWindow(cursor, static_cast<int32_t>(scratch.size()));
    code.serve(length, cursor, msg);
    IFC_CloseWindow(outer);
    // A few hand-written writes leave their data area to the caller.
    CDC_Release(*code.desc, msg);
    code.drop(msg);
}

int CDC_FieldAt(const CodecDesc &desc, int index, CodecField *field) {
    // The whole list is rebuilt on each call, so walking all fields by index costs the square of
    // their number. On failure field stays untouched.
    std::vector<CodecField> all = fieldsOf(desc);
    if (index < 0 || index >= static_cast<int>(all.size())) return -1;
    *field = all[static_cast<size_t>(index)];
    return 0;
}

int CDC_FindField(const CodecDesc &desc, const char *name, CodecField *field) {
    for (const CodecField &f : fieldsOf(desc))
        if (std::strcmp(f.name, name) == 0) {
            *field = f;
            return 0;
        }
    return -1;
}

int CDC_SetField(const CodecDesc &d, void *msg, const CodecField &f, int entry, const char *text) {
    // Outside a group only entry 0 exists. This test comes before the address is formed, so entry
    // * stride stays within the entries the group carries.
    if (f.group >= 0 ? (entry < 0 || entry >= f.entries) : entry != 0) return CDC_E_ENTRY;
    size_t at = offsetOf(d, f, entry);
    int32_t len = static_cast<int32_t>(std::strlen(text));
    int rc = 0;
    switch (f.kind) {
    case CK_TEXT:
    case CK_UTF: {
        if (len > f.width) return CDC_E_LONG;
        char *t = At<char>(msg, at);
        // The member has width + 1 characters. Clearing all of them removes the tail of a longer
        // old value and supplies the terminator, which memcpy does not copy.
        std::memset(t, 0, static_cast<size_t>(f.width) + 1);
        std::memcpy(t, text, static_cast<size_t>(len));
        break;
    }
    case CK_NUM:
        rc = setNumber(At<int32_t>(msg, at), f.width, text);
        break;
    case CK_MONEY:
        rc = setMoney(At<double>(msg, at), f.width, f.dec, text);
        break;
    case CK_DATA: {
        // An area of fixed width is bounded by that width. One that runs to the message's end is
        // bounded by most, and by nothing when most is 0.
        if ((f.width > 0 && len > f.width) || (f.width == 0 && f.most > 0 && len > f.most))
            return CDC_E_LONG;
        DataBuffer *b = At<DataBuffer>(msg, at);
        MEM_DataClear(b);
        if (len > 0 && MEM_DataMove(b, static_cast<uint32_t>(len), text) != 0) return CDC_E_LONG;
        break;
    }
    case CK_IDLIST:
    case CK_SLOTS:
        rc = setList(At<IdList>(msg, at), f, d.rows[f.row].cap, text);
        break;
    default:
        return CDC_E_KIND;
    }
    if (rc != 0) return rc;
    // Only a value that was accepted raises the count, and it is never lowered. Setting entry 3
    // while the count is 1 makes it 4, so entries 1 and 2 then count as in use with whatever they
    // hold.
    if (f.group >= 0 && d.rows[f.group].countoff >= 0) {
        int32_t *count = At<int32_t>(msg, static_cast<size_t>(d.rows[f.group].countoff));
        if (*count < entry + 1) *count = entry + 1;
    }
    return 0;
}

std::string CDC_FieldText(const CodecDesc &d, const void *msg, const CodecField &f, int entry) {
    // entry is not checked here; the caller keeps it from 0 to below CDC_FieldEntries.
    size_t at = offsetOf(d, f, entry);
    char buf[64];
    switch (f.kind) {
    case CK_TEXT:
    case CK_UTF: {
        const char *t = At<char>(msg, at);
        // The search for the terminator ends at the member's width + 1 characters, so it cannot
        // run into the next member.
        return std::string(t, strnlen(t, static_cast<size_t>(f.width) + 1));
    }
    case CK_NUM:
        return std::to_string(*At<int32_t>(msg, at));
    case CK_MONEY:
        std::snprintf(buf, sizeof buf, "%.*f", f.dec, *At<double>(msg, at));
        return buf;
    case CK_DATA: {
        const DataBuffer *b = At<DataBuffer>(msg, at);
        // The used length decides, not a terminator, so zero bytes within the data are kept.
        return b->data != nullptr ? std::string(b->data, b->length) : std::string();
    }
    case CK_IDLIST:
    case CK_SLOTS:
        return listText(At<IdList>(msg, at));
    case CK_Z00: {
        const DataBuffer &b = At<Z00Record>(msg, at)->doc_data;
        return b.data != nullptr ? std::string(b.data, b.length) : std::string();
    }
    default:
        return std::string();
    }
}

int CDC_FieldEntries(const CodecDesc &d, const void *msg, const CodecField &f) {
    if (f.group < 0) return 1;
    const CodecRow &g = d.rows[f.group];
    if (g.countoff < 0) return groupEntries(g);
    int32_t n = *At<int32_t>(msg, static_cast<size_t>(g.countoff));
    // The count is a plain number that a message may have filled, so it is limited before callers
    // loop by it: with 20 entries, 70 gives 20 and -1 gives 0.
    return std::clamp(n, 0, groupEntries(g));
}
