/*
 * Moves messages between a structure and wire text by walking a table of rows, which give a
 * field's kind, width and offset and its read and write modes, one for flag 1 and one for other
 * flags. getRows and putRows walk the top-level rows, a group counting as one, and hand them to
 * the row or group functions. Length and cursor are passed along by reference, so a row's place on
 * the wire depends on the rows before it. CDC_Ini gives a structure its buffers, a write frees
 * those of the rows it passes, and CDC_Release frees them without writing.
 */
#include "server/codecs/codec.h"

#include <cassert>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/message_parts.h"

namespace {

constexpr const char *kMask = "**********";

// How many of count slots of width characters from p, within the n characters left, are all
// '0' from the first on: those read as 0, which a slot list leaves out.
int32_t ZeroSlots(int32_t n, const char *p, int32_t width, int32_t count) {
    // With an unusable width, or less than one whole slot left, no slot is passed over and the
    // caller reads them one by one.
    if (width <= 0 || width > IFC_MAX_NUMWIDTH || n < width) return 0;
    int32_t whole = std::min(count, n / width);
    size_t span = static_cast<size_t>(whole) * static_cast<size_t>(width);
    constexpr uint64_t kZeroWord = 0x3030303030303030ull; // eight '0'
    size_t i = 0;
    // The eight bytes of the word are alike, so the comparison holds in either byte order; the
    // copy is there because p + i need not be aligned.
    for (uint64_t word; i + 8 <= span; i += 8) {
        std::memcpy(&word, p + i, 8);
        if (word != kZeroWord) break;
    }
    while (i < span && p[i] == '0')
        ++i;
    // Rounds down, so a slot that merely begins with zeros is not counted. With width 9 and the
    // slots 000000000 and 000000012 the scan stops at character 16, and 16 / 9 gives 1.
    return static_cast<int32_t>(i / static_cast<size_t>(width));
}

template <typename T> T *At(void *msg, size_t offset) {
    // Nothing checks the type here: the row's kind decides T, so the offset in the table must be
    // that of a field of just this type.
    return reinterpret_cast<T *>(static_cast<char *>(msg) + offset);
}
template <typename T> const T *At(const void *msg, size_t offset) {
    return reinterpret_cast<const T *>(static_cast<const char *>(msg) + offset);
}

// Index of the top-level row after row i (a group spans its entry rows).
int Next(const CodecDesc &d, int i) {
    // A group at row 2 with 3 entry rows is followed by row 6; stepping by one would treat its
    // entry rows as rows of their own.
    return d.rows[i].kind == CK_GROUP ? i + 1 + d.rows[i].nrows : i + 1;
}

// The fixed-field table bound to msg: the code's own when msg is its static structure, else a
// copy pointing into msg (current lengths then live in the copy only).
struct BoundTable {
    // rows may point into copy, so the BoundTable has to stay alive, and copy unchanged, as long
    // as rows is in use.
    std::vector<FixedField> copy;
    FixedField *rows = nullptr;
};

void Bind(const CodecDesc &d, const void *msg, BoundTable &t) {
    if (msg == d.fixbase) {
        t.rows = d.fix;
        return;
    }
    // The read, write and clear calls get the table without a row count, so the row after the last
    // field is copied as well. Only the nfix rows before it are pointed into msg.
    t.copy.assign(d.fix, d.fix + d.nfix + 1);
    for (int i = 0; i < d.nfix; ++i)
        t.copy[i].value = const_cast<char *>(static_cast<const char *>(msg)) + d.fixinfo[i].offset;
    t.rows = t.copy.data();
}

int FixWidth(const CodecDesc &d) {
    int w = 0;
    for (int i = 0; i < d.nfix; ++i)
        w += d.fix[i].width;
    return w;
}

// Entries of a group that travel (or are in use, for the trace).
int32_t GroupCount(const CodecRow &g, const void *msg, bool forTrace) {
    int32_t n = g.count;
    // A count of 0 means the number stands in the message. For the trace a fixed count is also
    // lowered to that number: with a count of 20 and 3 in the message, 20 entries travel and 3 are
    // shown.
    if (g.countoff >= 0 && (g.count == 0 || forTrace)) {
        n = *At<int32_t>(msg, static_cast<size_t>(g.countoff));
        if (g.count > 0) n = std::min(n, g.count);
    }
    // The number may come straight off the wire, so it is held between 0 and the entries the
    // structure has room for before anything is indexed with it.
    if (n < 0) n = 0;
    if (n > g.cap) n = g.cap;
    if (g.max > 0 && n > g.max) n = g.max;
    return n;
}

// A read replaces what the list held: a structure read twice holds the second message's ids.
void EnsureList(IdList *list, int32_t cap, bool &ok) {
    ok = true;
    // An array already there is reused with the capacity it has; cap matters only for a list that
    // has none yet.
    if (list->ids == nullptr && LST_Alloc(list, cap) != 0) ok = false;
    LST_Clear(list);
}

// ---- Reading ----

// What a read does with a row: its read mode for the flag, or, reading a message as the serving
// side writes it, the row read where that write or a hand-written step in its place puts its
// value, read past where it puts blanks.
int ReadMode(const CodecRow &r, int flag, bool asWritten) {
    if (!asWritten) return flag == 1 ? r.r1 : r.r0;
    // A hook row is called whatever its write mode says, as the hook itself knows what it put on
    // the wire.
    if (r.kind == CK_CALL || r.kind == CK_GROUP) return CDC_READ;
    if (r.w0 == CDC_WRITE) return CDC_READ;
    if (r.w0 == CDC_BLANK) return CDC_SKIP;
    // A row that was not written has no characters in the message. Skipping its width instead
    // would shift the rows after it.
    return (r.flags & CDC_F_STEPWRITTEN) ? CDC_READ : CDC_NONE;
}

int ReadRow(int32_t &n, char *&p, const CodecDesc &d, const CodecRow &r, void *msg, size_t at,
            int flag, bool asWritten = false) {
    int mode = ReadMode(r, flag, asWritten);
    // NONE leaves the cursor alone, while SKIP moves it past the row's characters and leaves the
    // structure's field as it was.
    if (mode == CDC_NONE) return 0;
    if (mode == CDC_SKIP) {
        switch (r.kind) {
        case CK_SLOTS:
            IFC_GetSkip(n, p, r.width * r.count);
            break;
        case CK_FIX:
            IFC_GetSkip(n, p, FixWidth(d));
            break;
        case CK_DATA:
            IFC_GetSkip(n, p, r.width);
            break;
        // These kinds have no fixed width in their row, so there is nothing to move past.
        case CK_IDLIST:
        case CK_Z00:
        case CK_CALL:
        case CK_GROUP:
            break;
        default:
            IFC_GetSkip(n, p, r.width);
            break;
        }
        return 0;
    }
    switch (r.kind) {
    case CK_TEXT:
        IFC_GetString(n, p, r.width, At<char>(msg, at));
        break;
    case CK_UTF:
        IFC_GetUtfString(n, p, r.width, At<char>(msg, at));
        break;
    case CK_NUM:
        IFC_GetInt(n, p, r.width, *At<int32_t>(msg, at));
        break;
    case CK_MONEY: {
        // The money reader moves a const cursor, so it works on q, and p is then brought level
        // with it.
        const char *q = p;
        *At<double>(msg, at) = FIX_GetMoney(n, q, r.width, r.dec);
        p += q - p;
        break;
    }
    case CK_FILL:
    case CK_CONST:
    case CK_SKIP:
        IFC_GetSkip(n, p, r.width);
        break;
    case CK_DATA: {
        // A width of 0 makes the text run to the row's max or, when that is 0 too, to the end of
        // the message.
        int32_t max = r.width > 0 ? r.width : (r.max > 0 ? r.max : n);
        CDC_GetDataText(n, p, At<DataBuffer>(msg, at), max);
        break;
    }
    case CK_IDLIST: {
        IdList *list = At<IdList>(msg, at);
        bool ok;
        EnsureList(list, r.cap, ok);
        if (!ok) return r.err != 0 ? r.err : -1;
        // Entries up to the first zero, which ends the list and stays unread.
        for (int32_t k = 0; r.max == 0 || k < r.max; ++k) {
            int32_t v = 0;
            // The number is read on copies of the length and cursor, which are taken over only for
            // a real entry. With 5, 7, 0 the list gets 5 and 7 and the next row starts at the 0.
            // An unchanged n2 means nothing was left to read.
            int32_t n2 = n;
            char *q = p;
            IFC_GetInt(n2, q, r.width, v);
            if (n2 == n || v == 0) break;
            n = n2;
            p = q;
            if (LST_Put(list, v) != 0) break;
        }
        break;
    }
    case CK_SLOTS: {
        IdList *list = At<IdList>(msg, at);
        bool ok;
        EnsureList(list, r.cap, ok);
        if (!ok) return r.err != 0 ? r.err : -1;
        // Slots mostly come as zeros (a brief list's 4,000 of them): a run of zero slots holds
        // no entry and is passed over without reading each number.
        int32_t zeros = ZeroSlots(n, p, r.width, r.count);
        p += zeros * r.width;
        // ZeroSlots counts only whole slots within n, so n cannot fall below 0 here.
        n -= zeros * r.width;
        for (int32_t k = zeros; k < r.count; ++k) {
            int32_t v = 0;
            IFC_GetInt(n, p, r.width, v);
            // A full list does not end the loop, as the remaining slots must still be read past
            // for the next row to start in its place. Zeros between entries are dropped: 0, 7, 0,
            // 9 gives 7 and 9.
            if (v != 0 && list->count < static_cast<uint32_t>(list->capacity)) LST_Put(list, v);
        }
        break;
    }
    case CK_Z00:
        return Z00_Get(n, p, At<Z00Record>(msg, at)) < 0 ? (r.err ? r.err : -1) : 0;
    case CK_CALL:
        // The hook works on the same length and cursor as the rows around it, and a negative
        // result from it ends the read.
        return r.hook(CDC_OP_GET, n, p, msg, flag);
    case CK_FIX: {
        BoundTable t;
        Bind(d, msg, t);
        FIX_ReadIFC(n, p, t.rows);
        break;
    }
    default:
        break;
    }
    return 0;
}

int ReadGroup(int32_t &n, char *&p, const CodecDesc &d, int gi, void *msg, int flag,
              bool asWritten = false) {
    const CodecRow &g = d.rows[gi];
    // A counted group takes its number from the structure, so the row that reads the count has to
    // come before the group.
    int32_t count = GroupCount(g, msg, false);
    // The limited number is stored back, so that later users of the structure do not go beyond the
    // entries read here.
    if (g.count == 0 && g.countoff >= 0) *At<int32_t>(msg, static_cast<size_t>(g.countoff)) = count;
    for (int32_t e = 0; e < count; ++e) {
        for (int k = 1; k <= g.nrows; ++k) {
            const CodecRow &r = d.rows[gi + k];
            // stride is the distance from one entry's field to the next entry's: with offset 40
            // and stride 100, entry 2 is at 240.
            int rc = ReadRow(n, p, d, r, msg, r.offset + static_cast<size_t>(e) * r.stride, flag,
                             asWritten);
            if (rc < 0) return rc;
        }
    }
    return 0;
}

// ---- Writing ----

void Release(const CodecRow &r, void *msg, size_t at, int flag) {
    // Writing uses a message up: its buffers and lists are gone afterwards and need a new clear or
    // read. Only lists flagged CDC_F_KEEP1 outlast a write with flag 1.
    if (r.kind == CK_DATA) {
        MEM_DataFree(At<DataBuffer>(msg, at));
    } else if (r.kind == CK_Z00) {
        MEM_DataFree(&At<Z00Record>(msg, at)->doc_data);
    } else if (r.kind == CK_IDLIST || r.kind == CK_SLOTS) {
        if (!(flag == 1 && (r.flags & CDC_F_KEEP1))) LST_Free(At<IdList>(msg, at));
    }
}

void PutBytes(int32_t &len, char *&p, const char *bytes, uint32_t n) {
    // All or nothing: bytes that do not fit are left out whole. The test for 0 also keeps a null
    // pointer from reaching memcpy.
    if (n == 0 || !IFC_Room(p, n)) return;
    std::memcpy(p, bytes, n);
    p += n;
    len += static_cast<int32_t>(n);
}

// What a write does with a row: its write mode for the flag, or, writing a message as the
// serving side reads it, the value where that read takes one and filler where it reads past (a
// fill or constant row its own characters, others blanks). A data area to the message's end
// that the receiver takes itself goes where a front end writes it.
int WriteMode(const CodecRow &r, int flag, bool asRead) {
    if (!asRead) return flag == 1 ? r.w1 : r.w0;
    if (r.kind == CK_CALL) return CDC_WRITE;
    if (r.kind == CK_DATA && r.width == 0 && r.r0 == CDC_NONE) return r.w1;
    // The read column decides here: a number row that the receiver skips goes out as blanks of its
    // width, keeping the rows after it in place.
    if (r.r0 == CDC_READ) return CDC_WRITE;
    if (r.r0 == CDC_SKIP)
        return r.kind == CK_FILL || r.kind == CK_CONST ? CDC_WRITE : CDC_BLANK;
    // The receiver takes no characters for this row, so none may be sent.
    return CDC_NONE;
}

void WriteRow(int32_t &len, char *&p, const CodecDesc &d, const CodecRow &r, void *msg, size_t at,
              int flag, bool asRead = false) {
    int mode = WriteMode(r, flag, asRead);
    if (mode == CDC_BLANK) {
        int32_t w = r.kind == CK_SLOTS ? r.width * r.count
                    : r.kind == CK_FIX ? FixWidth(d)
                                       : r.width;
        IFC_PutFill(len, p, w, ' ');
    } else if (mode == CDC_WRITE) {
        switch (r.kind) {
        case CK_TEXT:
            IFC_PutString(len, p, r.width, At<char>(msg, at));
            break;
        case CK_UTF:
            IFC_PutUtfString(len, p, r.width, At<char>(msg, at));
            break;
        case CK_NUM:
            IFC_PutInt(len, p, r.width, *At<int32_t>(msg, at));
            break;
        case CK_MONEY:
            FIX_PutMoney(len, p, r.width, *At<double>(msg, at), r.dec);
            break;
        case CK_FILL:
            IFC_PutFill(len, p, r.width, r.aux[0]);
            break;
        case CK_CONST:
            IFC_PutString(len, p, r.width, r.aux);
            break;
        case CK_SKIP:
            break;
        case CK_DATA: {
            const DataBuffer *b = At<DataBuffer>(msg, at);
            uint32_t used = b->data != nullptr ? b->length : 0;
            // With width 10, 4 bytes go out with 6 blanks behind them and 12 bytes are cut to 10.
            // A sparse row sends its 4 bytes bare and is filled to 10 blanks only when empty; a
            // row of width 0 sends just what it has.
            if (r.width == 0) {
                PutBytes(len, p, b->data, used);
            } else if ((r.flags & CDC_F_SPARSE) && used > 0) {
                PutBytes(len, p, b->data, used);
            } else {
                uint32_t w = static_cast<uint32_t>(r.width);
                uint32_t k = std::min(used, w);
                PutBytes(len, p, b->data, k);
                IFC_PutFill(len, p, static_cast<int>(w - k), ' ');
            }
            break;
        }
        case CK_IDLIST: {
            const IdList *l = At<IdList>(msg, at);
            // A list without an array counts as empty, whatever its count says. No closing zero is
            // written after the entries.
            uint32_t k = l->ids != nullptr ? l->count : 0;
            if (r.max > 0) k = std::min(k, static_cast<uint32_t>(r.max));
            for (uint32_t e = 0; e < k; ++e)
                IFC_PutInt(len, p, r.width, l->ids[e]);
            break;
        }
        case CK_SLOTS: {
            const IdList *l = At<IdList>(msg, at);
            uint32_t k = l->ids != nullptr ? l->count : 0;
            k = std::min(k, static_cast<uint32_t>(r.count));
            for (uint32_t e = 0; e < k; ++e)
                IFC_PutInt(len, p, r.width, l->ids[e]);
            // The unused slots are filled with '0', which reads back as no entry. With width 9, 5
            // slots and 2 ids, 18 characters of ids are followed by 27 zeros.
            IFC_PutFill(len, p, r.width * (r.count - static_cast<int32_t>(k)), '0');
            break;
        }
        case CK_Z00:
            Z00_Put(len, p, At<Z00Record>(msg, at));
            break;
        case CK_CALL:
            r.hook(CDC_OP_PUT, len, p, msg, flag);
            break;
        case CK_FIX: {
            BoundTable t;
            Bind(d, msg, t);
            FIX_WriteIFC(len, p, t.rows);
            break;
        }
        default:
            break;
        }
    }
    // Runs in each mode, so a row that is blanked or left out gives up its memory too.
    Release(r, msg, at, flag);
}

void WriteGroup(int32_t &len, char *&p, const CodecDesc &d, int gi, void *msg, int flag,
                bool asRead = false) {
    const CodecRow &g = d.rows[gi];
    int32_t count = GroupCount(g, msg, false);
    assert(count >= 0 && count <= g.cap); // never more entries than the structure holds
    // Entries go out one after another, each with its rows in table order, which is the order
    // ReadGroup expects.
    for (int32_t e = 0; e < count; ++e) {
        for (int k = 1; k <= g.nrows; ++k) {
            const CodecRow &r = d.rows[gi + k];
            WriteRow(len, p, d, r, msg, r.offset + static_cast<size_t>(e) * r.stride, flag,
                     asRead);
        }
    }
}

// A counted group never writes more entries than it holds; its count is lowered first so
// that the count on the wire matches the entries that follow.
void ClampCounts(const CodecDesc &d, void *msg, int first, int last) {
    // Runs over the whole range before anything is written, because the count's own row usually
    // precedes the group. Only groups within first and last are lowered, so a count row and its
    // group belong in the same call.
    for (int i = 0, top = 0; i < d.nrows; i = Next(d, i), ++top) {
        if (top < first || top > last) continue;
        const CodecRow &g = d.rows[i];
        if (g.kind == CK_GROUP && g.count == 0 && g.countoff >= 0)
            *At<int32_t>(msg, static_cast<size_t>(g.countoff)) = GroupCount(g, msg, false);
    }
}

// ---- Trace ----

void DispValue(const CodecDesc &d, const CodecRow &r, const char *label, const void *msg,
               size_t at) {
    char buf[64];
    switch (r.kind) {
    case CK_TEXT:
    case CK_UTF:
        CDC_DispLine(label, (r.flags & CDC_F_SECRET) ? kMask : At<char>(msg, at), d.dispcol);
        break;
    case CK_NUM:
        if (r.flags & CDC_F_SECRET) {
            CDC_DispLine(label, kMask, d.dispcol);
        } else {
            std::snprintf(buf, sizeof buf, "%d", *At<int32_t>(msg, at));
            CDC_DispLine(label, buf, d.dispcol);
        }
        break;
    case CK_MONEY:
        std::snprintf(buf, sizeof buf, "%.*f", r.dec, *At<double>(msg, at));
        CDC_DispLine(label, buf, d.dispcol);
        break;
    case CK_DATA: {
        const DataBuffer *b = At<DataBuffer>(msg, at);
        uint32_t used = b->data != nullptr ? b->length : 0;
        std::string name(label);
        // Tables flagged CDC_C_NOLENG leave out the length line, and an empty buffer then prints
        // nothing at all.
        if (!(d.flags & CDC_C_NOLENG)) {
            std::snprintf(buf, sizeof buf, "%u", used);
            CDC_DispLine((name + ".leng").c_str(), buf, d.dispcol);
        }
        if (used > 0) {
            std::fputs((name + ".data .......").c_str(), stdout);
            if (r.flags & CDC_F_SECRET)
                std::fputs(kMask, stdout);
            else
                std::fwrite(b->data, 1, used, stdout);
            std::fputc('\n', stdout);
        }
        break;
    }
    case CK_IDLIST:
    case CK_SLOTS: {
        const IdList *l = At<IdList>(msg, at);
        // The trace gives the number of ids only, not the ids themselves.
        std::snprintf(buf, sizeof buf, "%u", l->ids != nullptr ? l->count : 0u);
        CDC_DispLine(label, buf, d.dispcol);
        break;
    }
    case CK_Z00:
        Z00_Disp(At<Z00Record>(msg, at));
        break;
    case CK_FIX: {
        // The values are taken from msg by offset and not through the table's own pointers, so no
        // binding is needed, whichever structure is shown.
        for (int i = 0; i < d.nfix; ++i) {
            if (!d.fixinfo[i].show) continue;
            const FixedField &f = d.fix[i];
            size_t o = d.fixinfo[i].offset;
            if (d.fixinfo[i].secret) {
                CDC_DispLine(d.fixinfo[i].label, kMask, d.dispcol);
                continue;
            }
            if (f.kind == 'X') {
                CDC_DispLine(d.fixinfo[i].label, At<char>(msg, o), d.dispcol);
                continue;
            }
            if (f.kind == 'N')
                std::snprintf(buf, sizeof buf, "%d", *At<int32_t>(msg, o));
            else
                std::snprintf(buf, sizeof buf, "%.2f", *At<double>(msg, o));
            CDC_DispLine(d.fixinfo[i].label, buf, d.dispcol);
        }
        break;
    }
    default:
        break;
    }
}

void DispRow(const CodecDesc &d, int i, const void *msg) {
    const CodecRow &r = d.rows[i];
    if (r.kind == CK_GROUP) {
        if (r.flags & CDC_F_NODISP) return;
        int32_t count = GroupCount(r, msg, true);
        char label[96];
        for (int32_t e = 0; e < count; ++e) {
            for (int k = 1; k <= r.nrows; ++k) {
                const CodecRow &x = d.rows[i + k];
                if (x.flags & CDC_F_NODISP) continue;
                if (x.kind == CK_FILL || x.kind == CK_SKIP || x.kind == CK_CONST) continue;
                // The label of an entry row is itself a format that takes the entry number:
                // "line[%d]" becomes "  line[2]" for entry 2. A literal percent sign in such a
                // label must be doubled.
                std::snprintf(label, sizeof label, "  %s", x.label);
                char formatted[128];
                std::snprintf(formatted, sizeof formatted, label, e);
                DispValue(d, x, formatted, msg, x.offset + static_cast<size_t>(e) * x.stride);
            }
        }
        return;
    }
    if (r.kind == CK_CALL) {
        if (r.flags & CDC_F_NODISP) return;
        int32_t n = 0;
        // There is no wire text in a trace, so the hook gets a null cursor and must not use it for
        // this operation.
        char *p = nullptr;
        r.hook(CDC_OP_DISP, n, p, const_cast<void *>(msg), 0);
        return;
    }
    // The row's CDC_F_NODISP is not looked at for a fixed table; the show mark of its fields
    // decides instead.
    if (r.kind == CK_FIX) {
        DispValue(d, r, r.label, msg, 0);
        return;
    }
    if (r.flags & CDC_F_NODISP) return;
    DispValue(d, r, r.label, msg, r.offset);
}

// ---- Clear ----

void ClearRow(const CodecDesc &d, const CodecRow &r, void *msg, size_t at) {
    // The row keeps its value from one clear to the next, together with any buffer it holds.
    if (r.flags & CDC_F_NOCLEAR) return;
    switch (r.kind) {
    case CK_TEXT:
    case CK_UTF:
        // Clears the terminator as well, so the field must be at least width + 1 bytes long.
        std::memset(At<char>(msg, at), 0, static_cast<size_t>(r.width) + 1);
        break;
    case CK_NUM:
        *At<int32_t>(msg, at) = 0;
        break;
    case CK_MONEY:
        *At<double>(msg, at) = 0.0;
        break;
    case CK_DATA: {
        DataBuffer *b = At<DataBuffer>(msg, at);
        // The old buffer is freed before a new one is made, so even before its first clear the
        // structure must be zeroed or otherwise valid, not raw memory. The lists and the record
        // below need the same.
        MEM_DataFree(b);
        MEM_DataInit(b, static_cast<uint32_t>(r.cap));
        break;
    }
    case CK_IDLIST:
    case CK_SLOTS: {
        IdList *l = At<IdList>(msg, at);
        LST_Free(l);
        // A list flagged CDC_F_READALLOC stays without an array until EnsureList makes one during
        // a read, which spares the memory when none comes.
        if (!(r.flags & CDC_F_READALLOC)) LST_Alloc(l, r.cap);
        break;
    }
    case CK_Z00: {
        Z00Record *z = At<Z00Record>(msg, at);
        MEM_DataFree(&z->doc_data);
        Z00_Ini(z, static_cast<uint32_t>(r.cap));
        break;
    }
    case CK_CALL: {
        int32_t n = 0;
        char *p = nullptr;
        r.hook(CDC_OP_INI, n, p, msg, 0);
        break;
    }
    case CK_FIX:
        // Without CDC_C_FIXCLEAR the fixed fields keep the values of the message before.
        if (d.flags & CDC_C_FIXCLEAR) {
            BoundTable t;
            Bind(d, msg, t);
            FIX_ClearAll(t.rows);
        }
        break;
    default:
        break;
    }
}

} // namespace

void CDC_DispLine(const char *label, const char *value, int col) {
    char line[128];
    int n = std::snprintf(line, sizeof line, "%s ", label);
    if (n < 0) n = 0;
    // snprintf returns the length the full label would need, which can exceed the buffer, so n is
    // brought back to the last place before dots are added. A label "count" with col 12 gives
    // "count " and 6 dots.
    if (n > static_cast<int>(sizeof line) - 1) n = sizeof line - 1;
    while (n < col && n < static_cast<int>(sizeof line) - 1)
        line[n++] = '.';
    line[n] = '\0';
    std::fputs(line, stdout);
    std::fputs(value, stdout);
    std::fputc('\n', stdout);
}

void CDC_GetDataText(int32_t &remaining, char *&cursor, DataBuffer *buffer, int32_t max) {
    // Takes the smaller of what is left and max, and counts a negative value of either as 0.
    int32_t n = std::min(std::max(remaining, 0), std::max(max, 0));
    MEM_DataClear(buffer);
    // Room for the text and its terminator.
    if (buffer->size < static_cast<uint32_t>(n) + 1 &&
        MEM_DataExt(buffer, static_cast<uint32_t>(n) + 1, 1) != 0) {
        // The text is given up, but the cursor still moves past it, so the next row is read from
        // its own place.
        IFC_GetSkip(remaining, cursor, n);
        return;
    }
    if (n > 0) std::memcpy(buffer->data, cursor, static_cast<size_t>(n));
    // Drops the blanks that filled the field: "AB  " gets length 2, and a field of blanks alone
    // gets 0. The cursor still moves by the full 4.
    int32_t k = n;
    while (k > 0 && buffer->data[k - 1] == ' ')
        --k;
    buffer->data[k] = '\0';
    buffer->length = static_cast<uint32_t>(k);
    IFC_GetSkip(remaining, cursor, n);
}

namespace {

int getRows(int32_t &remaining, char *&cursor, const CodecDesc &d, void *msg, int flag, int first,
            int last, bool asWritten) {
    // first and last are both included and count top-level rows: a text, a group with 2 entry rows
    // and a number are 0, 1 and 2, although the number is row 4 of the table. Passing d.nrows as
    // last therefore takes in all rows.
    for (int i = 0, top = 0; i < d.nrows; i = Next(d, i), ++top) {
        if (top < first || top > last) continue;
        int rc = d.rows[i].kind == CK_GROUP
                     ? ReadGroup(remaining, cursor, d, i, msg, flag, asWritten)
                     : ReadRow(remaining, cursor, d, d.rows[i], msg, d.rows[i].offset, flag,
                               asWritten);
        // The first failing row ends the read; the rows after it keep what they held.
        if (rc < 0) return rc;
    }
    return 0;
}

void getHeader(int32_t &remaining, char *&cursor, const CodecDesc &d, void *msg, int flag) {
    // The cast needs the MessageHeader to be the first thing in the structure.
    MessageHeader *h = static_cast<MessageHeader *>(msg);
    if (flag == 1) {
        if (d.header == CDC_HDR_OLD)
            IFC_OldClientGetHdr(remaining, cursor, h);
        else if (d.header == CDC_HDR_UTF)
            IFC_ClientGetUtfHdr(remaining, cursor, h);
        else
            IFC_ClientGetHdr(remaining, cursor, h);
    } else {
        // Only the flag 1 side has a reader of its own for the UTF header; here such a table is
        // read with the common one.
        if (d.header == CDC_HDR_OLD)
            IFC_OldGetHdr(remaining, cursor, h);
        else
            IFC_GetHdr(remaining, cursor, h);
    }
}

} // namespace

// Reads no header, so the cursor must already stand at row first. This allows a codec to put steps
// of its own between two ranges.
int CDC_GetRows(int32_t &remaining, char *&cursor, const CodecDesc &d, void *msg, int flag,
                int first, int last) {
    return getRows(remaining, cursor, d, msg, flag, first, last, false);
}

int CDC_GetWritten(int32_t &remaining, char *&cursor, const CodecDesc &d, void *msg, int flag) {
    // The header is read as on the flag 1 side whatever flag says. The rows go by their w0 mode,
    // so flag then reaches only the hooks.
    getHeader(remaining, cursor, d, msg, 1);
    return getRows(remaining, cursor, d, msg, flag, 0, d.nrows, true);
}

namespace {

int putRows(int32_t &length, char *&cursor, const CodecDesc &d, void *msg, int flag, int first,
            int last, bool asRead) {
    ClampCounts(d, msg, first, last);
    // There is no early exit when room runs out: the rows still have to pass through WriteRow for
    // their memory to be freed. The overflow is reported once, at the end.
    for (int i = 0, top = 0; i < d.nrows; i = Next(d, i), ++top) {
        if (top < first || top > last) continue;
        if (d.rows[i].kind == CK_GROUP)
            WriteGroup(length, cursor, d, i, msg, flag, asRead);
        else
            WriteRow(length, cursor, d, d.rows[i], msg, d.rows[i].offset, flag, asRead);
    }
    return IFC_Room(cursor, 0) ? 0 : CDC_E_TOOLONG;
}

} // namespace

int CDC_PutRows(int32_t &length, char *&cursor, const CodecDesc &d, void *msg, int flag, int first,
                int last) {
    return putRows(length, cursor, d, msg, flag, first, last, false);
}

int CDC_PutAsRead(int32_t &length, char *&cursor, const CodecDesc &d, void *msg, int flag) {
    const MessageHeader *h = static_cast<const MessageHeader *>(msg);
    if (d.header == CDC_HDR_OLD)
        IFC_OldPutHdr(length, cursor, h);
    else
        IFC_PutHdr(length, cursor, h);
    // The rows follow the r0 column here; flag still reaches the hooks and decides whether
    // CDC_F_KEEP1 lists are kept. Buffers are freed as in a normal write.
    return putRows(length, cursor, d, msg, flag, 0, d.nrows, true);
}

void CDC_DispRows(const CodecDesc &d, const void *msg, int first, int last) {
    for (int i = 0, top = 0; i < d.nrows; i = Next(d, i), ++top) {
        if (top < first || top > last) continue;
        DispRow(d, i, msg);
    }
}

int CDC_Get(int32_t &remaining, char *&cursor, const CodecDesc &d, void *msg, int flag) {
    CDC_Checked(d);
    getHeader(remaining, cursor, d, msg, flag);
    return CDC_GetRows(remaining, cursor, d, msg, flag, 0, d.nrows);
}

// Opens no window itself, so the room tests go by whatever limit is in force when it is called.
int CDC_Put(int32_t &length, char *&cursor, const CodecDesc &d, void *msg, int flag) {
    const MessageHeader *h = static_cast<const MessageHeader *>(msg);
    if (d.header == CDC_HDR_OLD)
        IFC_OldPutHdr(length, cursor, h);
    else
        IFC_PutHdr(length, cursor, h);
    return CDC_PutRows(length, cursor, d, msg, flag, 0, d.nrows);
}

int CDC_Put(int32_t &length, char *&cursor, const CodecDesc &d, void *msg, int flag,
            int32_t capacity) {
    // capacity is that of the whole target, including what length says is already written: with
    // 1000 and 200, the window is 800.
    IfcWindow outer = IFC_OpenWindow(cursor, capacity - length);
    [[maybe_unused]] const int32_t start = length;
    CDC_Put(length, cursor, d, msg, flag);
    assert(length - start <= (capacity > start ? capacity - start : 0)); // within the target
    // Closing the window tells whether something did not fit, so the result of the inner write is
    // not needed.
    return IFC_CloseWindow(outer) ? CDC_E_TOOLONG : 0;
}

void CDC_Disp(const CodecDesc &d, const void *msg) {
    IFC_DispHdr(static_cast<const MessageHeader *>(msg));
    CDC_DispRows(d, msg, 0, d.nrows);
}

void CDC_Ini(const CodecDesc &d, void *msg) {
    CDC_Checked(d);
    IFC_IniHdr(static_cast<MessageHeader *>(msg));
    for (int i = 0; i < d.nrows; i = Next(d, i)) {
        const CodecRow &r = d.rows[i];
        if (r.kind != CK_GROUP) {
            ClearRow(d, r, msg, r.offset);
            continue;
        }
        // The message's own count is not used, as it says nothing yet about the next message: a
        // group without a fixed count gets all cap entries prepared, buffers included.
        int32_t entries = r.count > 0 ? r.count : r.cap;
        for (int32_t e = 0; e < entries; ++e)
            for (int k = 1; k <= r.nrows; ++k) {
                const CodecRow &x = d.rows[i + k];
                ClearRow(d, x, msg, x.offset + static_cast<size_t>(e) * x.stride);
            }
    }
}

void CDC_Release(const CodecDesc &d, void *msg) {
    for (int i = 0; i < d.nrows; ++i) {
        const CodecRow &g = d.rows[i];
        int first = i, last = i, entries = 1;
        if (g.kind == CK_GROUP) {
            first = i + 1;
            last = i + g.nrows;
            // Covers the same entries as CDC_Ini does, not just those in use. A write frees only
            // the entries it sends, so with 50 prepared and 3 sent, the other 47 are freed here or
            // by the next clear.
            entries = g.count > 0 ? g.count : g.cap;
            i = last;
        }
        for (int k = first; k <= last; ++k) {
            const CodecRow &r = d.rows[k];
            if (r.kind != CK_DATA && r.kind != CK_Z00 && r.kind != CK_IDLIST && r.kind != CK_SLOTS)
                continue;
            for (int e = 0; e < entries; ++e) {
                // For a row outside a group entries is 1, so this is simply its offset.
                // CDC_F_KEEP1 is not looked at: kept lists are freed here too.
                size_t at = r.offset + static_cast<size_t>(e) * r.stride;
                if (r.kind == CK_DATA) MEM_DataFree(At<DataBuffer>(msg, at));
                if (r.kind == CK_Z00) MEM_DataFree(&At<Z00Record>(msg, at)->doc_data);
                if (r.kind == CK_IDLIST || r.kind == CK_SLOTS) LST_Free(At<IdList>(msg, at));
            }
        }
    }
}
