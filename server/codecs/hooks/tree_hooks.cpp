// Hand-written steps of the tree-view codecs (tables/tree.tab): the two forms of the record
// key, the handler-allocated entry arrays of C1501, C1506 and C1507, and the check areas of
// C1505.
//
// Entry of C1501, 163 characters (second key form under "ADM-PARENT": 5 blanks after the
// library and 81 blanks after the number):
//   rep_library 5, rep_doc_number 9, blanks 86, rep_type 10, rep_display 50, rep_leaf 1,
//   rep_icon_ind 2
// Entry of C1506 and C1507, 115 characters:
//   rep_level 1, rep_library 5, rep_doc_number 9, blanks 36, rep_type 10, rep_display 50,
//   rep_leaf 1, rep_icon_ind 2, rep_expand 1
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "server/codecs/gen/tree.h"

namespace {

// Region of the key after the library: 95 characters holding the 9-digit record number.
// When its first five characters are blanks (or the message ends there) the number stands
// at the 6th to 14th character, else at the first nine.
void ReadKeyNumber(int32_t &counter, char *&cursor, int32_t &number) {
    int32_t look = std::min<int32_t>(std::max(counter, 0), 5);
    bool blanks = true;
    for (int32_t i = 0; i < look; ++i)
        if (cursor[i] != ' ') blanks = false;
    if (blanks) {
        IFC_GetSkip(counter, cursor, 5);
        IFC_GetInt(counter, cursor, 9, number);
        IFC_GetSkip(counter, cursor, 81);
    } else {
        IFC_GetInt(counter, cursor, 9, number);
        IFC_GetSkip(counter, cursor, 86);
    }
}

// The count that may be written: not negative, within the array and the 4-digit field.
template <typename M> void ClampEntries(M *msg) {
    int32_t have = msg->entries != nullptr ? msg->entries_cap : 0;
    msg->reply_no_lines = std::clamp(msg->reply_no_lines, 0, std::min(have, 9999));
}

template <typename M> void FreeEntries(M *msg) {
    MEM_Free(msg->entries);
    msg->entries = nullptr;
    msg->entries_cap = 0;
}

void DispEntryLine(const char *name, int index, const char *value) {
    char label[48];
    std::snprintf(label, sizeof label, "  %s[%2d]", name, index);
    CDC_DispLine(label, value);
}

void DispEntryNumber(const char *name, int index, int32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    DispEntryLine(name, index, buf);
}

// The entry arrays of C1501, C1506 and C1507 in one walk: the link-tree entries (C1506,
// C1507) carry a level and an expand mark, C1501's entries under "ADM-PARENT" the second key
// form.
template <typename M> int TreeEntries(int op, int32_t &counter, char *&cursor, M *msg) {
    constexpr bool linkTree = requires { msg->entries[0].rep_level; };
    switch (op) {
    case CDC_OP_PUT: {
        bool parent = false;
        if constexpr (!linkTree) parent = std::strncmp(msg->src_type, "ADM-PARENT", 10) == 0;
        for (int32_t i = 0; i < msg->reply_no_lines; ++i) {
            const auto &e = msg->entries[i];
            if constexpr (linkTree) IFC_PutInt(counter, cursor, 1, e.rep_level);
            IFC_PutString(counter, cursor, 5, e.rep_library);
            if (parent) IFC_PutFill(counter, cursor, 5, ' ');
            IFC_PutInt(counter, cursor, 9, e.rep_doc_number);
            IFC_PutFill(counter, cursor, linkTree ? 36 : parent ? 81 : 86, ' ');
            IFC_PutString(counter, cursor, 10, e.rep_type);
            IFC_PutString(counter, cursor, 50, e.rep_display);
            IFC_PutString(counter, cursor, 1, e.rep_leaf);
            IFC_PutString(counter, cursor, 2, e.rep_icon_ind);
            if constexpr (linkTree) IFC_PutString(counter, cursor, 1, e.rep_expand);
        }
        FreeEntries(msg);
        return 0;
    }
    case CDC_OP_DISP: {
        int32_t n =
            msg->entries != nullptr ? std::clamp(msg->reply_no_lines, 0, msg->entries_cap) : 0;
        for (int32_t i = 0; i < n; ++i) {
            const auto &e = msg->entries[i];
            if constexpr (linkTree) DispEntryNumber("rep_level", i, e.rep_level);
            DispEntryLine("rep_library", i, e.rep_library);
            DispEntryNumber("rep_doc_number", i, e.rep_doc_number);
            DispEntryLine("rep_type", i, e.rep_type);
            DispEntryLine("rep_display", i, e.rep_display);
            DispEntryLine("rep_leaf", i, e.rep_leaf);
            DispEntryLine("rep_icon_ind", i, e.rep_icon_ind);
            if constexpr (linkTree) DispEntryLine("rep_expand", i, e.rep_expand);
        }
        return 0;
    }
    case CDC_OP_INI:
        FreeEntries(msg);
        return 0;
    default: // the request carries no entries
        return 0;
    }
}

// A front end's request (flag 1) carries the key in the first form; the reply's rows write it.
void WriteKeyNumber(int32_t &counter, char *&cursor, int32_t number) {
    IFC_PutInt(counter, cursor, 9, number);
    IFC_PutFill(counter, cursor, 86, ' ');
}

} // namespace

int C1501_SrcNumber(int op, int32_t &counter, char *&cursor, C1501Message *msg, int flag) {
    if (op == CDC_OP_GET) ReadKeyNumber(counter, cursor, msg->src_doc_number);
    if (op == CDC_OP_PUT && flag == 1) WriteKeyNumber(counter, cursor, msg->src_doc_number);
    return 0;
}

int C1502_SrcNumber(int op, int32_t &counter, char *&cursor, C1502Message *msg, int flag) {
    if (op == CDC_OP_GET) ReadKeyNumber(counter, cursor, msg->src_doc_number);
    if (op == CDC_OP_PUT && flag == 1) WriteKeyNumber(counter, cursor, msg->src_doc_number);
    return 0;
}

int IFC_PutC1501(int32_t &length, char *&cursor, C1501Message *msg) {
    ClampEntries(msg);
    return CDC_Put(length, cursor, CDC_DescC1501, msg, 0);
}

int C1501_Entries(int op, int32_t &counter, char *&cursor, C1501Message *msg, int) {
    return TreeEntries(op, counter, cursor, msg);
}

int IFC_PutC1506(int32_t &length, char *&cursor, C1506Message *msg) {
    ClampEntries(msg);
    return CDC_Put(length, cursor, CDC_DescC1506, msg, 0);
}

int C1506_Entries(int op, int32_t &counter, char *&cursor, C1506Message *msg, int) {
    return TreeEntries(op, counter, cursor, msg);
}

int IFC_PutC1507(int32_t &length, char *&cursor, C1507Message *msg) {
    ClampEntries(msg);
    return CDC_Put(length, cursor, CDC_DescC1507, msg, 0);
}

int C1507_Entries(int op, int32_t &counter, char *&cursor, C1507Message *msg, int) {
    return TreeEntries(op, counter, cursor, msg);
}

// C1505: the check areas start as 162 "0", 2000 blanks and 720 "0", terminated.
void IFC_IniC1505(C1505Message *msg) {
    CDC_Ini(CDC_DescC1505, msg);
    struct {
        DataBuffer *area;
        uint32_t width;
        char fill;
    } areas[] = {{&msg->check_codes, 162, '0'},
                 {&msg->check_texts, 2000, ' '},
                 {&msg->check_positions, 720, '0'}};
    for (auto &a : areas) {
        if (a.area->data == nullptr || a.area->size < a.width + 1) continue;
        std::memset(a.area->data, a.fill, a.width);
        a.area->data[a.width] = '\0';
        a.area->length = a.width;
    }
}

// The list of deleted records ends at the first record number 0; the count written says so.
int IFC_PutC1505(int32_t &length, char *&cursor, C1505Message *msg) {
    int32_t n = std::clamp(msg->no_deleted, 0, 500);
    for (int32_t i = 0; i < n; ++i)
        if (msg->deleted_doc_number[i] == 0) {
            n = i;
            break;
        }
    msg->no_deleted = n;
    return CDC_Put(length, cursor, CDC_DescC1505, msg, 0);
}

// Each check area is written as a text of its width: its bytes up to its used length or a
// terminator, blank-padded. The area rows behind this step release the storage.
int C1505_CheckAreas(int op, int32_t &counter, char *&cursor, C1505Message *msg, int) {
    if (op != CDC_OP_PUT) return 0;
    const struct {
        const DataBuffer *area;
        uint32_t width;
    } areas[] = {{&msg->check_codes, 162}, {&msg->check_texts, 2000}, {&msg->check_positions, 720}};
    for (const auto &a : areas) {
        uint32_t n = a.area->data != nullptr ? std::min(a.area->length, a.width) : 0;
        if (n > 0) {
            const void *nul = std::memchr(a.area->data, '\0', n);
            if (nul != nullptr)
                n = static_cast<uint32_t>(static_cast<const char *>(nul) - a.area->data);
            std::memcpy(cursor, a.area->data, n);
            cursor += n;
            counter += static_cast<int32_t>(n);
        }
        IFC_PutFill(counter, cursor, static_cast<int>(a.width - n), ' ');
    }
    return 0;
}
