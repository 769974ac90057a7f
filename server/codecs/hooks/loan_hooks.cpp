// Hand-written steps of the loan, return, renewal and due-date codecs (tables/loan.tab).
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "server/codecs/circulation_flags.h"
#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/loan.h"
#include "server/foundation/ifc.h"
#include "server/foundation/mem.h"

namespace {

// Flag names by position; the loan and return code raise flags by these positions and the
// desk tests them by name. Loan positions 13 to 19 and return positions 19 to 29 stay unnamed.
const char *const kLoanFlagNames[] = {
    "LOAN-ENABLED",   "ON-LOAN", "LATE-RETURN", "RETURN-ALLOWED", "RETURN-DONE",
    "LOST",           "CLAIMED", "LENDER-NOTE", "REQUESTED",      "RR-LOAN",
    "PROCESS-STATUS", "ON-HOLD", "MAG-MEDIA",   nullptr,
};
const char *const kReturnFlagNames[] = {
    "RECALLED",    "ON-LOAN",          "CLAIMED",        "LOST",
    "LATE-RETURN", "TRANSFER",         "RETURN-ENABLED", "HOME-LIBRARY",
    "MAG-MEDIA",   "LENDER-NOTE",      "PROCESS-STATUS", "ON-HOLD",
    "REMOTE",      "REQUEST-TRANSFER", "ITEM-TRANSFER",  "LOAN-UPDATE",
    "ITEM-UPDATE", "USER-INFO",        "BOR-INFO",       nullptr,
};

// The flag group of a message is laid out as the flag service's lines (five texts of the
// same sizes, in the same order), so the service works on the message's own entries.
template <typename Entry> CirculationFlagLine *FlagLines(Entry *entries) {
    static_assert(std::is_standard_layout_v<Entry> && sizeof(Entry) == sizeof(CirculationFlagLine));
    static_assert(offsetof(Entry, flag_val) == offsetof(CirculationFlagLine, flag_val));
    static_assert(offsetof(Entry, flag_name) == offsetof(CirculationFlagLine, flag_name));
    static_assert(offsetof(Entry, flag_code) == offsetof(CirculationFlagLine, flag_code));
    static_assert(offsetof(Entry, flag_text) == offsetof(CirculationFlagLine, flag_text));
    static_assert(offsetof(Entry, flag_text_2) == offsetof(CirculationFlagLine, flag_text_2));
    return reinterpret_cast<CirculationFlagLine *>(entries);
}

// Clear: registers the table with its names and clears the loan record. Write: through the
// service while the table is the registered one; a table that is not (written twice, or
// another flag table registered since) still goes out at its full count of lines. A front
// end's request (flag 1) carries no lines here: the group's rows stand in for them.
template <typename M, int32_t Lines>
int FlagTable(int op, int32_t &counter, char *&cursor, M *msg, const char *const *names,
              int flag) {
    CirculationFlagLine *lines = FlagLines(msg->flag_line);
    static_assert(sizeof msg->flag_line / sizeof msg->flag_line[0] == Lines);
    switch (op) {
    case CDC_OP_INI:
        CIRF_Init(lines, Lines, &msg->no_flags, names);
        LOAN_InitRec();
        break;
    case CDC_OP_PUT:
        if (flag == 1) break;
        if (CIRF_Current() == lines) {
            CIRF_Put(counter, cursor);
        } else {
            for (int32_t i = 0; i < Lines; ++i)
                CIRF_PutLine(counter, cursor, &lines[i]);
        }
        break;
    case CDC_OP_DISP:
        for (int32_t i = 0; i < Lines; ++i)
            CIRF_DispLine(i, &lines[i]);
        break;
    default: // the read passes the lines by the group's rows
        break;
    }
    return 0;
}

// A data area that the clear leaves holding an empty text.
void EmptyText(DataBuffer *area) {
    if (area->data != nullptr && area->size > 0) area->data[0] = '\0';
}

// Fields of one loan-period line on the wire (61 characters with the 5 spare blanks).
using PeriodLine = C0401Message::PeriodLine;
struct PeriodField {
    size_t offset;
    int width;
};
const PeriodField kPeriodFields[] = {
    {offsetof(PeriodLine, item_status), 2},      {offsetof(PeriodLine, bor_status), 2},
    {offsetof(PeriodLine, loan_type), 1},        {offsetof(PeriodLine, loan_period), 8},
    {offsetof(PeriodLine, loan_due_date), 8},    {offsetof(PeriodLine, loan_hour_type), 1},
    {offsetof(PeriodLine, loan_hour_period), 4}, {offsetof(PeriodLine, loan_due_hour), 4},
    {offsetof(PeriodLine, held_type), 1},        {offsetof(PeriodLine, held_period), 8},
    {offsetof(PeriodLine, held_due_date), 8},    {offsetof(PeriodLine, held_hour_type), 1},
    {offsetof(PeriodLine, held_hour_period), 4}, {offsetof(PeriodLine, held_due_hour), 4},
};
constexpr int kPeriodSpare = 5;
constexpr int kNoMemory = -451;

// The longest dsp text of C0408.
constexpr uint32_t kDspMax = 50000;

} // namespace

int C0441_Flags(int op, int32_t &counter, char *&cursor, C0441Message *msg, int flag) {
    return FlagTable<C0441Message, 20>(op, counter, cursor, msg, kLoanFlagNames, flag);
}

int C0442_Flags(int op, int32_t &counter, char *&cursor, C0442Message *msg, int flag) {
    return FlagTable<C0442Message, 30>(op, counter, cursor, msg, kReturnFlagNames, flag);
}

// The line array: allocated by the read for no_lines lines (none for 0), or by the handler
// that answers (MEM_Alloc); written and released by the write.
int C0401_Lines(int op, int32_t &counter, char *&cursor, C0401Message *msg, int) {
    switch (op) {
    case CDC_OP_INI:
        MEM_Free(msg->lines); // structures start zero-initialised
        msg->lines = nullptr;
        break;
    case CDC_OP_GET: {
        MEM_Free(msg->lines);
        msg->lines = nullptr;
        if (msg->no_lines <= 0) {
            msg->no_lines = 0;
            return 0;
        }
        size_t bytes = sizeof(PeriodLine) * static_cast<size_t>(msg->no_lines);
        msg->lines = static_cast<PeriodLine *>(MEM_Alloc(bytes));
        if (msg->lines == nullptr) {
            msg->no_lines = 0; // no reply may count lines that were never stored
            return kNoMemory;
        }
        std::memset(msg->lines, 0, bytes);
        for (int32_t i = 0; i < msg->no_lines; ++i) {
            char *line = reinterpret_cast<char *>(&msg->lines[i]);
            for (const PeriodField &f : kPeriodFields)
                IFC_GetString(counter, cursor, f.width, line + f.offset);
            IFC_GetSkip(counter, cursor, kPeriodSpare);
        }
        break;
    }
    case CDC_OP_PUT:
        for (int32_t i = 0; msg->lines != nullptr && i < msg->no_lines; ++i) {
            const char *line = reinterpret_cast<const char *>(&msg->lines[i]);
            for (const PeriodField &f : kPeriodFields)
                IFC_PutString(counter, cursor, f.width, line + f.offset);
            IFC_PutFill(counter, cursor, kPeriodSpare, ' ');
        }
        MEM_Free(msg->lines);
        msg->lines = nullptr;
        break;
    default:
        break;
    }
    return 0;
}

// Without a line array no line can be written, so no_lines then goes out as 0.
int IFC_PutC0401(int32_t &length, char *&cursor, C0401Message *msg) {
    if (msg->lines == nullptr || msg->no_lines < 0) msg->no_lines = 0;
    return CDC_Put(length, cursor, CDC_DescC0401, msg, 0);
}

int IFC_PutC0408(int32_t &length, char *&cursor, C0408Message *msg) {
    if (msg->dsp.length > kDspMax) msg->dsp.length = kDspMax;
    return CDC_Put(length, cursor, CDC_DescC0408, msg, 0);
}

void IFC_IniC0414(C0414Message *msg) {
    CDC_Ini(CDC_DescC0414, msg);
    EmptyText(&msg->bibdata);
    EmptyText(&msg->data);
}

// The five address lines print with the label "address" each.
void IFC_DispC0440(const C0440Message *msg) {
    IFC_DispHdr(&msg->header);
    CDC_DispRows(CDC_DescC0440, msg, 0, C0440_ROW_address - 1);
    for (const char *line : msg->address)
        CDC_DispLine("address", line, CDC_DescC0440.dispcol);
    CDC_DispRows(CDC_DescC0440, msg, C0440_ROW_address + 1, C0440_ROW_error_lines);
}
