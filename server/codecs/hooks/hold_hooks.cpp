// Hand-written steps of the hold codecs (tables/hold.tab): the hold fields that C0406, C0419,
// C0421 and C0425 read and write in place in the process-wide hold record, and the clears that
// leave data areas holding an empty text.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/hold.h"
#include "server/foundation/ifc.h"
#include "server/foundation/mem.h"

namespace {

// One hold field of a message: where it lives in the hold record, its room there and its
// width on the wire (which may exceed the room; the value is then cut to the room).
struct HoldField {
    const char *label;
    size_t offset;
    size_t room; // bytes of the member, terminator included
    int width;
    bool number;
    bool shown; // in the trace
};

#define HOLD_FIELD(label, member, width, shown)                                                    \
    HoldField {                                                                                    \
        label, offsetof(HoldRecord, member), sizeof(HoldRecord::member), width,                    \
            std::is_same_v<decltype(HoldRecord::member), int32_t>, shown                           \
    }

// What a run of hold fields does per operation and flag (as the rows of the tables):
// read 'r', read past 's' or nothing '-'; write 'w' or nothing '-'.
struct RunModes {
    char r0, r1, w0, w1;
};
constexpr RunModes kRequest = {'r', 'r', 'w', 'w'};       // read and carried back
constexpr RunModes kServerOnly = {'r', '-', 'w', '-'};    // the front end sends the key only
constexpr RunModes kFrontEndReply = {'-', 'r', 'w', 'w'}; // reply after the request, read by a front end

constexpr int kDispCol = 20;
constexpr int kWidest = 100;

HoldRecord *Record(HoldRecord *&hold) {
    if (hold == nullptr) hold = HOLD_GetRec();
    return hold;
}

// The hold table's row of a value, so that a read sets its current length as the fixed-field
// read would (X: the text's length, N: the width for a value of 1 or more), and the record
// mapping writes what the request carried.
void SetLength(const void *value, int32_t length) {
    for (FixedField *row = HOLD_GetFix(); row->value != nullptr; ++row) {
        if (row->value == value) {
            row->length = length;
            return;
        }
    }
}

void ReadField(int32_t &counter, char *&cursor, const HoldField &f, char *base) {
    char *value = base + f.offset;
    if (f.number) {
        int32_t &n = *reinterpret_cast<int32_t *>(value);
        IFC_GetInt(counter, cursor, f.width, n);
        SetLength(value, n >= 1 ? f.width : 0);
        return;
    }
    char text[kWidest + 1];
    IFC_GetString(counter, cursor, f.width, text);
    size_t keep = std::min(std::strlen(text), f.room - 1);
    while (keep > 0 && text[keep - 1] == ' ')
        --keep;
    std::memcpy(value, text, keep);
    value[keep] = '\0';
    SetLength(value, static_cast<int32_t>(keep));
}

void WriteField(int32_t &counter, char *&cursor, const HoldField &f, const char *base) {
    const char *value = base + f.offset;
    if (f.number)
        IFC_PutInt(counter, cursor, f.width, *reinterpret_cast<const int32_t *>(value));
    else
        IFC_PutString(counter, cursor, f.width, value);
}

void DispField(const HoldField &f, const char *base) {
    const char *value = base + f.offset;
    if (!f.number) {
        CDC_DispLine(f.label, value, kDispCol);
        return;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", *reinterpret_cast<const int32_t *>(value));
    CDC_DispLine(f.label, buf, kDispCol);
}

template <size_t K>
int HoldRun(int op, int32_t &counter, char *&cursor, HoldRecord *&hold, int flag,
            const HoldField (&fields)[K], RunModes modes) {
    static_assert(sizeof(HoldRecord::f203) <= kWidest + 1);
    if (op == CDC_OP_INI) {
        HOLD_InitRec();
        hold = HOLD_GetRec();
        return 0;
    }
    char *base = reinterpret_cast<char *>(Record(hold));
    switch (op) {
    case CDC_OP_GET: {
        char mode = flag == 1 ? modes.r1 : modes.r0;
        for (const HoldField &f : fields) {
            if (mode == 'r')
                ReadField(counter, cursor, f, base);
            else if (mode == 's')
                IFC_GetSkip(counter, cursor, f.width);
        }
        break;
    }
    case CDC_OP_PUT:
        if ((flag == 1 ? modes.w1 : modes.w0) != 'w') break;
        for (const HoldField &f : fields)
            WriteField(counter, cursor, f, base);
        break;
    case CDC_OP_DISP:
        for (const HoldField &f : fields)
            if (f.shown) DispField(f, base);
        break;
    default:
        break;
    }
    return 0;
}

// ---- Runs of hold fields, in wire order ----

const HoldField kExact[] = {HOLD_FIELD("exact_request", f220, 1, true)};

// C0406 rows 7-16, 18-19, 22-35, 37-40.
const HoldField kC0406Dates[] = {
    HOLD_FIELD("open_date", f101, 8, true),        HOLD_FIELD("request_date", f103, 8, true),
    HOLD_FIELD("end_request_date", f104, 8, true), HOLD_FIELD("hold_date", f105, 8, true),
    HOLD_FIELD("end_hold_date", f106, 8, true),    HOLD_FIELD("author", f202, 50, true),
    HOLD_FIELD("title", f203, 50, true),           HOLD_FIELD("pages", f204, 30, true),
    HOLD_FIELD("note_1", f200, 50, true),          HOLD_FIELD("note_2", f201, 50, true),
};
const HoldField kC0406Status[] = {
    HOLD_FIELD("status", f100, 1, true),
    HOLD_FIELD("print_status", f219, 1, true),
};
const HoldField kC0406Filter[] = {
    HOLD_FIELD("pickup_location", f206, 5, true),
    HOLD_FIELD("recall_type", f208, 2, true),
    HOLD_FIELD("priority", f207, 2, true),
    HOLD_FIELD("rush_request", f209, 1, true),
    HOLD_FIELD("exact_request", f220, 1, true),
    HOLD_FIELD("filter.sub_library", f210, 5, true),
    HOLD_FIELD("filter.item_status", f211, 2, true),
    HOLD_FIELD("filter.process_status", f212, 2, true),
    HOLD_FIELD("filter.collection", f213, 5, true),
    HOLD_FIELD("filter.copy", f214, 5, true),
    HOLD_FIELD("filter.year", f215, 9, true),
    HOLD_FIELD("filter.volume", f216, 15, true),
    HOLD_FIELD("filter.part", f217, 15, true),
    HOLD_FIELD("filter.issue_number", f218, 20, true),
};
const HoldField kC0406Item[] = {
    HOLD_FIELD("sub_library", sub_library, 5, true),
    HOLD_FIELD("collection", f205, 5, true),
    HOLD_FIELD("item_status", f110, 2, true),
    HOLD_FIELD("bor_status", f111, 2, true),
};

// The nine item filter fields, as C0419, C0421 and C0425 carry them at their ends.
#define HOLD_FILTERS                                                                               \
    HOLD_FIELD("filter.sub_library", f210, 5, true),                                               \
        HOLD_FIELD("filter.item_status", f211, 2, true),                                           \
        HOLD_FIELD("filter.process_status", f212, 2, true),                                        \
        HOLD_FIELD("filter.collection", f213, 5, true), HOLD_FIELD("filter.copy", f214, 5, true),  \
        HOLD_FIELD("filter.year", f215, 9, true), HOLD_FIELD("filter.volume", f216, 15, true),     \
        HOLD_FIELD("filter.part", f217, 15, true),                                                 \
        HOLD_FIELD("filter.issue_number", f218, 20, true)

// request_date ... item_status of C0419 and C0425 (rows 7-16 and 8-17).
const HoldField kRequestFields[] = {
    HOLD_FIELD("request_date", f103, 8, true), HOLD_FIELD("end_request_date", f104, 8, true),
    HOLD_FIELD("author", f202, 50, true),      HOLD_FIELD("title", f203, 50, true),
    HOLD_FIELD("pages", f204, 30, true),       HOLD_FIELD("note_1", f200, 50, true),
    HOLD_FIELD("note_2", f201, 50, true),      HOLD_FIELD("sub_library", sub_library, 5, true),
    HOLD_FIELD("collection", f205, 5, true),   HOLD_FIELD("item_status", f110, 2, true),
};

// C0419 rows 18 and 20-32 (rush_request is not in the trace).
const HoldField kC0419BorStatus[] = {HOLD_FIELD("bor_status", f111, 2, true)};
const HoldField kC0419Filter[] = {
    HOLD_FIELD("pickup_location", f206, 5, true),
    HOLD_FIELD("recall_type", f208, 2, true),
    HOLD_FIELD("priority", f207, 2, true),
    HOLD_FIELD("rush_request", f209, 1, false),
    HOLD_FILTERS,
};

// C0421 rows 9-19 (title in 100; hold_date and end_hold_date not in the trace), 22-24, 26-39.
const HoldField kC0421Fields[] = {
    HOLD_FIELD("request_date", f103, 8, true), HOLD_FIELD("end_request_date", f104, 8, true),
    HOLD_FIELD("hold_date", f105, 8, false),   HOLD_FIELD("end_hold_date", f106, 8, false),
    HOLD_FIELD("author", f202, 50, true),      HOLD_FIELD("title", f203, 100, true),
    HOLD_FIELD("pages", f204, 30, true),       HOLD_FIELD("note_1", f200, 50, true),
    HOLD_FIELD("note_2", f201, 50, true),      HOLD_FIELD("status", f100, 1, true),
    HOLD_FIELD("print_status", f219, 1, true),
};
const HoldField kC0421Item[] = {
    HOLD_FIELD("sub_library", sub_library, 5, true),
    HOLD_FIELD("collection", f205, 5, true),
    HOLD_FIELD("item_status", f110, 2, true),
};
const HoldField kC0421Filter[] = {
    HOLD_FIELD("bor_status", f111, 2, true),  HOLD_FIELD("pickup_location", f206, 5, true),
    HOLD_FIELD("recall_type", f208, 2, true), HOLD_FIELD("rush_request", f209, 1, true),
    HOLD_FIELD("priority", f207, 2, true),    HOLD_FILTERS,
};

// C0425 rows 19-20 and 22-33.
const HoldField kC0425Pickup[] = {
    HOLD_FIELD("pickup_location", f206, 5, true),
    HOLD_FIELD("bor_status", f111, 2, true),
};
const HoldField kC0425Filter[] = {
    HOLD_FIELD("recall_type", f208, 2, true),
    HOLD_FIELD("priority", f207, 2, true),
    HOLD_FIELD("rush_request", f209, 1, true),
    HOLD_FILTERS,
};

// A data area that the clear leaves holding an empty text.
void EmptyText(DataBuffer *area) {
    if (area->data != nullptr && area->size > 0) area->data[0] = '\0';
}

// The longest dsp text of C0470.
constexpr uint32_t kDspMax = 50000;

} // namespace

// ---- C0406 ----

int C0406_HoldDates(int op, int32_t &n, char *&p, C0406Message *m, int flag) {
    return HoldRun(op, n, p, m->hold, flag, kC0406Dates, kFrontEndReply);
}
int C0406_HoldStatus(int op, int32_t &n, char *&p, C0406Message *m, int flag) {
    return HoldRun(op, n, p, m->hold, flag, kC0406Status, kFrontEndReply);
}
int C0406_HoldFilter(int op, int32_t &n, char *&p, C0406Message *m, int flag) {
    return HoldRun(op, n, p, m->hold, flag, kC0406Filter, kFrontEndReply);
}
int C0406_HoldItem(int op, int32_t &n, char *&p, C0406Message *m, int flag) {
    return HoldRun(op, n, p, m->hold, flag, kC0406Item, kFrontEndReply);
}

// ---- C0419 ----

int C0419_HoldExact(int op, int32_t &n, char *&p, C0419Message *m, int flag) {
    return HoldRun(op, n, p, m->hold, flag, kExact, kRequest);
}
int C0419_HoldDates(int op, int32_t &n, char *&p, C0419Message *m, int flag) {
    return HoldRun(op, n, p, m->hold, flag, kRequestFields, kRequest);
}
int C0419_HoldBorStatus(int op, int32_t &n, char *&p, C0419Message *m, int flag) {
    return HoldRun(op, n, p, m->hold, flag, kC0419BorStatus, kRequest);
}
int C0419_HoldFilter(int op, int32_t &n, char *&p, C0419Message *m, int flag) {
    return HoldRun(op, n, p, m->hold, flag, kC0419Filter, kRequest);
}

void IFC_IniC0419(C0419Message *msg) {
    CDC_Ini(CDC_DescC0419, msg);
    EmptyText(&msg->error_data);
}

// ---- C0421 ----

int C0421_HoldExact(int op, int32_t &n, char *&p, C0421Message *m, int flag) {
    return HoldRun(op, n, p, m->hold, flag, kExact, kServerOnly);
}
int C0421_HoldFields(int op, int32_t &n, char *&p, C0421Message *m, int flag) {
    return HoldRun(op, n, p, m->hold, flag, kC0421Fields, kServerOnly);
}
int C0421_HoldItem(int op, int32_t &n, char *&p, C0421Message *m, int flag) {
    return HoldRun(op, n, p, m->hold, flag, kC0421Item, kServerOnly);
}
int C0421_HoldFilter(int op, int32_t &n, char *&p, C0421Message *m, int flag) {
    return HoldRun(op, n, p, m->hold, flag, kC0421Filter, kServerOnly);
}

// ---- C0425 ----

int C0425_HoldExact(int op, int32_t &n, char *&p, C0425Message *m, int flag) {
    return HoldRun(op, n, p, m->hold, flag, kExact, kRequest);
}
int C0425_HoldFields(int op, int32_t &n, char *&p, C0425Message *m, int flag) {
    return HoldRun(op, n, p, m->hold, flag, kRequestFields, kRequest);
}
int C0425_HoldPickup(int op, int32_t &n, char *&p, C0425Message *m, int flag) {
    return HoldRun(op, n, p, m->hold, flag, kC0425Pickup, kRequest);
}
int C0425_HoldFilter(int op, int32_t &n, char *&p, C0425Message *m, int flag) {
    return HoldRun(op, n, p, m->hold, flag, kC0425Filter, kRequest);
}

void IFC_IniC0425(C0425Message *msg) {
    CDC_Ini(CDC_DescC0425, msg);
    EmptyText(&msg->data_lines);
    EmptyText(&msg->error_lines);
}

// ---- Codes that clear the hold record but carry none of its fields ----

void IFC_IniC0429(C0429Message *msg) {
    CDC_Ini(CDC_DescC0429, msg);
    HOLD_InitRec();
}

void IFC_IniC0430(C0430Message *msg) {
    CDC_Ini(CDC_DescC0430, msg);
    HOLD_InitRec();
}

void IFC_IniC0448(C0448Message *msg) {
    CDC_Ini(CDC_DescC0448, msg);
    HOLD_InitRec();
}

// ---- Codes whose data areas start as empty texts ----

void IFC_IniC0415(C0415Message *msg) {
    CDC_Ini(CDC_DescC0415, msg);
    EmptyText(&msg->bibdata);
    EmptyText(&msg->data);
}

void IFC_IniC0436(C0436Message *msg) {
    CDC_Ini(CDC_DescC0436, msg);
    EmptyText(&msg->bibdata);
    EmptyText(&msg->holdata);
}

void IFC_IniC0454(C0454Message *msg) {
    CDC_Ini(CDC_DescC0454, msg);
    EmptyText(&msg->bibdata);
    EmptyText(&msg->holdata);
}

// dsp goes out at most 50000 characters long (nothing when empty).
int IFC_PutC0470(int32_t &length, char *&cursor, C0470Message *msg) {
    if (msg->dsp.length > kDspMax) msg->dsp.length = kDspMax;
    return CDC_Put(length, cursor, CDC_DescC0470, msg, 0);
}
