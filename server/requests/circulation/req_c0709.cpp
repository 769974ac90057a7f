// C0709: the cash station report of a date range: the transactions booked in it, of the
// requesting user ("ID...") or workstation ("IP...") or all, sorted, with debit and credit
// totals by status.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/admin.h"
#include "server/core/req.h"
#include "server/core/srv.h"
#include "server/dictionary/msg.h"
#include "server/foundation/lst.h"
#include "server/foundation/str.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/records/sorting.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/csh.h"
#include "server/services/utl.h"
#include "server/foundation/uti.h"

namespace {

// Negative, so IFC_C0709 takes its text from the "Common" messages.
constexpr int kBadQuery = -506; // as the find answers a query it cannot read

// Checks the form and not the calendar: "20240131" passes, "2024-1-31" does not. The length test
// comes first so that the loop stays within the text.
bool dateText(const char *d) {
    if (std::strlen(d) != 8) return false;
    for (int i = 0; i < 8; ++i)
        if (d[i] < '0' || d[i] > '9') return false;
    return true;
}

// Keeps the transactions whose field tag equals value.
int keepEqual(ResultSet *set, const char *tag, const std::string &value) {
    // Matches are collected first and written back at the end, so a read error returns with the
    // set unchanged.
    std::vector<int32_t> kept;
    for (uint32_t i = 0; i < set->ids.count; ++i) {
        Record rec{};
        int rc = UTL_ReadRecord(static_cast<uint32_t>(set->ids.ids[i]), &rec);
        if (rc != 0) return rc;
        char buf[64] = "";
        RCS_Get(&rec, tag, buf, 40);
        REC_Free(&rec);
        // Trailing blanks of the stored field are dropped before comparing, so value must come
        // without them.
        if (STR_TrimEnd(buf) == value) kept.push_back(set->ids.ids[i]);
    }
    // The result can only shrink and therefore fits the existing array. From 11, 12, 13 with 12
    // rejected, the places hold 11, 13 and the count is 2; the order is kept.
    set->ids.count = static_cast<uint32_t>(kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        set->ids.ids[i] = kept[i];
    return 0;
}

// Prints one row of the closing table: a label from the message table, the debit total and the
// credit total, in that order.
int sumLine(int message, CshCents debit, CshCents credit) {
    Record rec{};
    int rc = REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc == 0) rc = RCS_Put(&rec, "TXT", MSG_Text("C07", message));
    if (rc == 0) rc = RCS_Put(&rec, "SLL", CSH_CentsText(debit).c_str());
    if (rc == 0) rc = RCS_Put(&rec, "HBN", CSH_CentsText(credit).c_str());
    if (rc == 0) rc = XPRT_VRecord(&rec, "REPSUMP");
    REC_Free(&rec);
    return rc;
}

// Writes header, transactions and totals table to one file. The caller keeps ownership of set,
// which must already be filtered and sorted.
int print(C0709Message &reportMsg, ResultSet *set, const std::string &word, const std::string &filter) {
    char name[XPRT_NAME_MAX + 1] = "";
    int rc = CSH_PrintFile(reportMsg.printfile, name, sizeof name);
    if (rc == 0) rc = XPRT_Open(name, "REPHDRP");
    if (rc != 0) return rc;
    UTI_AnswerFetchable(reportMsg.printfile, sizeof reportMsg.printfile, name);
    Record head{};
    rc = REC_Init(&head, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc == 0) rc = RCS_Put(&head, "VON", reportMsg.date_from);
    if (rc == 0) rc = RCS_Put(&head, "BIS", reportMsg.date_to);
    // filter is empty for an unrestricted report, and the header then shows neither the kind of
    // filter nor its value.
    if (rc == 0 && !filter.empty()) rc = RCS_Put(&head, "FLT", word.c_str());
    if (rc == 0 && !filter.empty()) rc = RCS_Put(&head, "FLC", filter.c_str());
    if (rc == 0) rc = XPRT_VRecord(&head, "REPHDRP");
    REC_Free(&head);
    if (rc == 0 && set->ids.count > 0) rc = XPRT_List(set, "REPBDYP");
    CashStatusTotals credit{}, debit{};
    // CSH_Summarize takes the credit totals before the debit totals, the reverse of sumLine; both
    // have the same type, so a swap would still compile.
    if (rc == 0) rc = CSH_Summarize(&set->ids, &credit, &debit);
    if (rc == 0) {
        XPRT_TagOpen("BALANCE");
        Record heading{};
        rc = REC_Init(&heading, REC_MaxRecLen(), REC_EXTERNAL);
        if (rc == 0) rc = RCS_Put(&heading, "TXT", MSG_Text("C07", 205));
        if (rc == 0) rc = RCS_Put(&heading, "SLL", MSG_Text("C07", 206));
        if (rc == 0) rc = RCS_Put(&heading, "HBN", MSG_Text("C07", 207));
        if (rc == 0) rc = XPRT_VRecord(&heading, "REPSUMH");
        REC_Free(&heading);
    }
    // The total row adds the three states: 500 open, 200 waived and 300 cleared give 1000. The
    // rows after it show each state alone.
    if (rc == 0)
        rc = sumLine(200, debit.open + debit.waived + debit.cleared,
                     credit.open + credit.waived + credit.cleared);
    if (rc == 0) rc = sumLine(201, debit.cleared, credit.cleared);
    if (rc == 0) rc = sumLine(202, debit.open, credit.open);
    if (rc == 0) rc = sumLine(203, debit.waived, credit.waived);
    // The file is closed after a failed step too, and the first error is the one returned.
    int closed = XPRT_Close();
    return rc != 0 ? rc : closed;
}

int report(C0709Message &reportMsg) {
    // The dates go into the query: only eight digits each.
    if (!dateText(reportMsg.date_from) || !dateText(reportMsg.date_to)) return kBadQuery;
    int rc = UTL_SetFile("CASHT");
    if (rc != 0) return rc;
    ResultSet set{};
    rc = SET_Prepare(&set);
    if (rc != 0) return rc;
    // With both dates at eight digits the query takes 31 characters, well within the buffer.
    char query[64];
    std::snprintf(query, sizeof query, "DAT>=%s AND DAT<=%s", reportMsg.date_from,
                  reportMsg.date_to);
    rc = FND_Execute(query, &set);
    // The steps below run only on 0, so 37 hits must become 0, while a negative error passes
    // through.
    if (rc > 0) rc = 0; // the number found
    std::string word = STR_TrimEnd(reportMsg.header.action), filter;
    // Only the first two letters decide. Any other action leaves filter empty and reports all
    // transactions of the range.
    if (rc == 0 && word.compare(0, 2, "ID") == 0) {
        filter = STR_TrimEnd(reportMsg.header.user_name);
        rc = keepEqual(&set, "205", filter);
    } else if (rc == 0 && word.compare(0, 2, "IP") == 0) {
        char address[SRV_TEXT_MAX + 1] = "", port[SRV_TEXT_MAX + 1] = "";
        SRV_GetClientAddr(address, sizeof address, port, sizeof port);
        filter = address;
        rc = keepEqual(&set, "207", filter);
    }
    // Fewer than two transactions need no sorting. 'Y' chooses the order by user, anything else
    // the order by workstation.
    if (rc == 0 && set.ids.count > 1) {
        const uint16_t byUser[] = {7, 1, 0}, byStation[] = {6, 1, 0};
        rc = SRT_List(&set.ids, reportMsg.sort_flag[0] == 'Y' ? byUser : byStation, 'A');
    }
    if (rc == 0) rc = print(reportMsg, &set, word, filter);
    // Neither keepEqual nor print frees the set, so this one call serves success and failure of
    // the steps after SET_Prepare.
    SET_Free(&set);
    return rc;
}

} // namespace

// Decodes the request, runs report and encodes the reply into the same buffer, with length updated
// to the reply's size.
int IFC_C0709(int32_t &length, char *record) {
    CodecOwned<C0709Message> reportMsg(CDC_DescC0709);
    IFC_IniC0709(&reportMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0709(remaining, in, &reportMsg);
    if (result == 0) result = report(reportMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C07", &reportMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0709(written, out, &reportMsg);
    length = written;
    return result;
}
