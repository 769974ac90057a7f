// C0434: replay of the desk's offline transactions. Each line of the block is a loan or a
// return that already happened at the desk; the replay makes none of the online checks but
// keeps all bookkeeping (loan record, history, counters, fee, fine, hold pick-up, last
// activity). The request never fails; every line that failed or needs attention gets one
// answer entry.
// The offline line's layout: server/circulation/loan_lines.h.
//
// Answer entry: "%04d%-80s%-20s%-1s" (entry length 105 + text length, the line's item key,
// patron key and kind), then the "C04" text of the message, at most 255 characters.
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/loan.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/foundation/mem.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu.h"
#include "server/circulation/csh.h"
#include "server/circulation/hold.h"
#include "server/circulation/lcal.h"
#include "server/circulation/loan.h"
#include "server/circulation/loan_lines.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

constexpr int kMaxLines = 442; // whole lines that a block of 49,999 characters can carry
constexpr int kTextMax = 255;
constexpr int kItemNotFound = 103;
constexpr int kNotOnLoan = 105;
constexpr int kPatronNotFound = 116;
constexpr int kWasOnLoan = 140;
constexpr int kWasLost = 141;
constexpr int kWasClaimed = 143;
constexpr int kHoldsWaiting = 144;

struct Line {
    char date[9], hour[5], kind[2], item[81], patron[21];
    long title = 0, itemId = 0;
    char itemStatus[3] = "", a87[6] = "";
};

template <size_t N> void put(char (&target)[N], const char *value) {
    std::snprintf(target, N, "%s", value != nullptr ? value : "");
}

std::string recField(Record *rec, const char *tag, int width) {
    char buf[64] = "";
    if (RCS_Get(rec, tag, buf, static_cast<size_t>(width) + 1) != 0) return std::string();
    std::string v = buf;
    while (!v.empty() && v.back() == ' ')
        v.pop_back();
    return v;
}

// The status notice of the item's loan record: 140 "A", 141 "L", 143 "C", else 0; a read
// error (-457 without a record) is passed on. The record stays in rec and the loan structure.
int loanStatus(long itemId, Record *rec) {
    REC_Free(rec);
    LOAN_InitRec();
    int rc = UTL_ReadRecFix("LOANS", itemId, LOAN_GetFix(), rec);
    if (rc != 0) return rc;
    const char *s = LOAN_GetRec()->f100;
    if (std::strcmp(s, "A") == 0) return kWasOnLoan;
    if (std::strcmp(s, "L") == 0) return kWasLost;
    if (std::strcmp(s, "C") == 0) return kWasClaimed;
    return 0;
}

int offlineReturnItem(Line &line) {
    Record rec{};
    LOAN_InitRec();
    int rc = UTL_ReadRecFix("LOANS", line.itemId, LOAN_GetFix(), &rec);
    if (rc == UTL_E_NOT_FOUND) rc = kNotOnLoan;
    LoanRecord *l = LOAN_GetRec();
    if (rc == 0 && (l->bor_link == 0 || std::strcmp(l->f100, "R") == 0)) rc = kNotOnLoan;
    if (rc != 0) {
        REC_Free(&rec);
        return rc;
    }
    long borrower = l->bor_link;
    std::string due = l->f103;
    Record before{};
    rc = LOAN_Copy(&before, &rec);
    if (rc == 0) {
        l->bor_link = 0;
        put(l->f100, "R");
        l->f103[0] = 0;
        l->f104[0] = 0;
        put(l->f105, line.date);
        put(l->f106, line.hour);
        rc = FIX_CSUpdateRecord(&rec, LOAN_GetFix(), nullptr, "RETURN");
    }
    if (rc == 0) rc = LOAN_Hist(&before, line.date, line.hour);
    REC_Free(&before);
    REC_Free(&rec);
    if (rc == 0) rc = CSH_DelayCharge(borrower, line.title, line.itemStatus, due.c_str(), line.date);
    if (rc != 0) return rc;
    // Holds that the returned item could fill, leaving out the borrower who brought it back.
    long waiting = 0;
    int held = HOLD_Present(line.title, line.itemId, borrower, &waiting);
    char date[11];
    put(date, line.date);
    CIU_LastActivityDate(borrower, nullptr, date);
    return held != 0 || waiting != 0 ? kHoldsWaiting : 0;
}

int offlineLoanItem(Line &line, long borrower, Record *ben) {
    Record rec{};
    int notice = loanStatus(line.itemId, &rec);
    bool exists = notice != UTL_E_NOT_FOUND;
    if (notice < 0 && exists) {
        REC_Free(&rec);
        return notice;
    }
    if (!exists) notice = 0;
    int rc = 0;
    if (notice == kWasOnLoan) {
        // The earlier loan ends as of this line, with its history and fine.
        offlineReturnItem(line);
        int again = loanStatus(line.itemId, &rec);
        if (again < 0) {
            REC_Free(&rec);
            return again;
        }
    } else if (notice == kWasLost || notice == kWasClaimed) {
        // The earlier loan is kept in the item's history before the new loan overwrites it.
        rc = LOAN_Hist(&rec, line.date, line.hour);
        if (rc != 0) {
            REC_Free(&rec);
            return notice;
        }
    }
    // The loan structure holds the record as read (fields the line does not set keep it).
    if (!exists) LOAN_InitRec();
    LoanRecord *l = LOAN_GetRec();
    std::string sub = recField(ben, "SUB", 5);
    std::string borStatus = recField(ben, "201", 2);
    l->itm_link = static_cast<int32_t>(line.itemId);
    l->bor_link = static_cast<int32_t>(borrower);
    put(l->a87, line.a87);
    put(l->sub_library, !sub.empty() ? sub.c_str() : COMM.sublibrary);
    put(l->f100, "A");
    put(l->f101, line.date);
    put(l->f102, line.hour);
    l->f105[0] = 0;
    l->f106[0] = 0;
    put(l->f110, line.itemStatus);
    put(l->f111, borStatus.c_str());
    l->f120 = 0;
    l->f121[0] = 0;
    l->f122 = 0;
    l->f123[0] = 0;
    l->f124[0] = 0;
    put(l->f200, recField(ben, "200", 2).c_str());
    put(l->f201, "L");
    l->f202[0] = 0;
    l->f203[0] = 0;
    l->f204[0] = 0;
    long others = 0;
    int held = HOLD_Present(line.title, line.itemId, borrower, &others);
    char due[9] = "", hour[5] = "";
    LCAL_GetDueDate(l->sub_library, l->f111, l->f110, due, hour, held != 0 || others > 0 ? 2 : 1);
    put(l->f103, due);
    put(l->f104, hour);
    rc = UTL_SetFile("LOANS");
    if (rc == 0) {
        if (exists) {
            rc = FIX_CSUpdateRecord(&rec, LOAN_GetFix(), nullptr, "LOAN");
        } else {
            REC_Free(&rec);
            rec.id = static_cast<uint32_t>(line.itemId);
            rc = FIX_CSInsertRecord(&rec, LOAN_GetFix(), nullptr, "LOAN");
        }
    }
    // Counted only for a loan that was written.
    if (rc == 0) CIU_IncCounter(&rec);
    REC_Free(&rec);
    if (rc == 0) rc = CSH_ItemCharge(borrower, line.title, line.itemStatus, "LOAN");
    int deleted = 0;
    if (rc == 0) rc = HOLD_CheckPickup(line.title, line.itemId, borrower, &deleted);
    if (rc == 0) {
        char date[11];
        put(date, line.date);
        CIU_LastActivityDate(borrower, nullptr, date);
    }
    return notice != 0 ? notice : rc;
}

void offlineAnswerLine(DataBuffer *reply, int number, int *count, const Line &line) {
    std::string text = MSG_Text("C04", number);
    if (text.empty()) text = MSG_Text("C04", kWasClaimed);
    size_t at = text.find('%');
    if (at != std::string::npos && at + 1 < text.size() && text[at + 1] == 's')
        text.replace(at, 2, std::to_string(number));
    if (text.size() > kTextMax) text.resize(kTextMax);
    char head[128];
    std::snprintf(head, sizeof head, "%04d%-80.80s%-20.20s%-1.1s",
                  static_cast<int>(105 + text.size()), line.item, line.patron, line.kind);
    MEM_DataMoveX(reply, static_cast<uint32_t>(std::strlen(head)), 8192, head);
    MEM_DataMoveX(reply, static_cast<uint32_t>(text.size()), 8192, text.data());
    ++*count;
}

void offlineReplayLines(C0434Message *m) {
    int answers = 0;
    int lines = m->no_lines < 0 ? 0 : m->no_lines > kMaxLines ? kMaxLines : m->no_lines;
    const char *data = m->transaction_lines.data;
    uint32_t size = data != nullptr ? m->transaction_lines.length : 0;
    for (int i = 0; i < lines; ++i) {
        LoanOfflineLine read{};
        LOAN_OfflineLine(data, size, i, &read);
        Line line{};
        put(line.date, read.date);
        put(line.hour, read.hour);
        put(line.kind, read.kind);
        put(line.item, read.item);
        put(line.patron, read.patron);
        long sequence = 0;
        FixedField table[] = {{line.itemStatus, 'X', 2, 0, "A95", 0},
                              {line.a87, 'X', 5, 0, "A87", 0},
                              {nullptr, 0, 0, 0, nullptr, 0}};
        if (CIU_FindMexFix(line.item, &line.title, &sequence, &line.itemId, table) != 0) {
            offlineAnswerLine(&m->error_lines, kItemNotFound, &answers, line);
            continue;
        }
        int rc = 0;
        if (std::strcmp(line.kind, "L") == 0) {
            long borrower = 0;
            if (CIU_FindBen(line.patron, &borrower) != 0) {
                offlineAnswerLine(&m->error_lines, kPatronNotFound, &answers, line);
                continue;
            }
            // Parameters read afresh for every line; a borrower without them is answered.
            Record ben{};
            rc = UTL_ReadBenPrm(borrower, nullptr, &ben, nullptr, nullptr);
            if (rc == 0) rc = offlineLoanItem(line, borrower, &ben);
            REC_Free(&ben);
        } else if (std::strcmp(line.kind, "R") == 0) {
            rc = offlineReturnItem(line);
        }
        if (rc != 0) offlineAnswerLine(&m->error_lines, rc, &answers, line);
    }
    m->no_lines = answers;
}

} // namespace

int IFC_C0434(int32_t &length, char *record) {
    CodecOwned<C0434Message> offlineMsg(CDC_DescC0434);
    IFC_IniC0434(&offlineMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0434(remaining, in, &offlineMsg);
    if (result == 0) offlineReplayLines(&offlineMsg);
    else put_hdrmessage(result < 0 ? "Common" : "C04", &offlineMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0434(written, out, &offlineMsg);
    length = written;
    MEM_DataFree(&offlineMsg.transaction_lines);
    MEM_DataFree(&offlineMsg.error_lines);
    return result;
}
