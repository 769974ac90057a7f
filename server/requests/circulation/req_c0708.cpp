// C0708: pays or waives a borrower's open cash transactions, books the carried rest or the
// credit left over, prints the payment receipts and answers the new balance. Amounts run in
// integer hundredths, so a payment that equals the selected amounts ends exactly at 0.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/admin.h"
#include "server/core/req.h"
#include "server/core/srv.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/str.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/csh.h"
#include "server/services/utl.h"
#include "server/foundation/uti.h"

namespace {

// Set by pay from the action word before anything is cleared, and read by clearOne to choose the
// status and decide whether a payment method is stored. Since it outlives the request, pay must
// assign it anew each time.
bool waiving = false; // the mode of the running request

// The sign matters: IFC_C0708 looks up negative results in the "Common" messages and positive ones
// in "C07".
constexpr int kNotFound = -457;
constexpr int kNothingOpen = 100;
// Transaction types handed to book. kCredit has the same number as kNothingOpen, but the two are
// unrelated.
constexpr long kCredit = 100;
constexpr long kCarry = 101;

// A prefix test, so "MULTI-W" also begins with "MUL"; pay relies on such overlaps.
bool begins(const char *text, const char *prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Clears one transaction as paid or waived; *signedAmount its amount (negative for a
// credit), *bib its title.
int clearOne(C0708Message &payMsg, long id, CshCents *signedAmount, long *bib) {
    // Other steps change the current file, so it is selected again for each transaction.
    int rc = UTL_SetFile("CASHT");
    if (rc != 0) return rc;
    Record rec{};
    rc = UTL_ReadRecord(static_cast<uint32_t>(id), &rec);
    if (rc != 0) return rc;
    char amount[24] = "", indicator[4] = "";
    RCS_Get(&rec, "202", amount, 15);
    RCS_Get(&rec, "201", indicator, 1);
    CshCents cents = 0;
    CSH_ParseCents(amount, &cents);
    // Applies the stored indicator to the amount: a credit of 250 becomes -250, which lets pay
    // subtract debits and credits alike.
    CSH_ToSigned(&cents, indicator);
    *signedAmount = cents;
    *bib = 0;
    RCS_GetLong(&rec, "BIB$L", bib);
    std::string today = DAT_Sysdate("YYYYMMDD");
    std::string now = DAT_Sysdate("HHMI");
    char address[SRV_TEXT_MAX + 1] = "", port[SRV_TEXT_MAX + 1] = "";
    SRV_GetClientAddr(address, sizeof address, port, sizeof port);
    std::string remark = STR_TrimEnd(payMsg.payment_note);
    char method[8];
    // Two digits with a leading zero: mode 7 gives "07", and 112 gives "12".
    std::snprintf(method, sizeof method, "%02d", payMsg.payment_mode % 100);
    rc = RCS_Put(&rec, "110", waiving ? "W" : "C");
    if (rc == 0) rc = RCS_Put(&rec, "203", today.c_str());
    if (rc == 0) rc = RCS_Put(&rec, "204", now.c_str());
    if (rc == 0) rc = RCS_Put(&rec, "205", payMsg.header.user_name);
    // An unknown address or an empty note is not written, so whatever the record held in that
    // field stays.
    if (rc == 0 && address[0] != 0) rc = RCS_Put(&rec, "207", address);
    if (rc == 0 && !remark.empty()) rc = RCS_Put(&rec, "211", remark.c_str());
    if (rc == 0 && !waiving) rc = RCS_Put(&rec, "212", method);
    // The changes above were made to the record in memory; a failed RCS_Put therefore skips this
    // write and the stored transaction keeps its old status.
    if (rc == 0) rc = UTL_UpdateRecord(&rec);
    REC_Free(&rec);
    return rc;
}

// Books a new open transaction of type for the borrower; *booked its number.
int book(C0708Message &payMsg, long type, const char *indicator, CshCents amount, long bib, long *booked) {
    // CSH_Init has to come first, as the assignments below fill in only some of the fields. amount
    // is given unsigned here, with the direction in indicator.
    CashEntry entry;
    CSH_Init(&entry);
    entry.type = type;
    std::snprintf(entry.indicator, sizeof entry.indicator, "%s", indicator);
    entry.amount = amount;
    entry.borrower = payMsg.id;
    entry.bib = bib;
    int rc = CSH_AddRecord(&entry);
    *booked = entry.new_record;
    return rc;
}

// The receipts: no_receipts copies of header, cleared transactions and summary in one file.
int printReceipts(C0708Message &payMsg, const std::vector<long> &done) {
    char name[XPRT_NAME_MAX + 1] = "";
    int rc = CSH_PrintFile(payMsg.printfile, name, sizeof name);
    if (rc != 0) return rc;
    UTI_AnswerFetchable(payMsg.printfile, sizeof payMsg.printfile, name);
    Record summary{};
    rc = REC_Init(&summary, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc != 0) return rc;
    // The amount as the request sent it, not what pay has left after clearing. When it is 0 the
    // summary carries neither amount nor type.
    CshCents paid = CSH_WireCents(payMsg.pay_amount);
    if (paid != 0) {
        rc = RCS_Put(&summary, "202", CSH_CentsText(paid).c_str());
        if (rc == 0 && payMsg.pay_type[0] != 0) rc = RCS_Put(&summary, "201", payMsg.pay_type);
    }
    std::string remark = STR_TrimEnd(payMsg.payment_note);
    if (rc == 0 && !remark.empty()) rc = RCS_Put(&summary, "211", remark.c_str());
    for (int copy = 0; rc == 0 && copy < payMsg.no_receipts; ++copy) {
        // Needed for each copy, because the previous one ended with CASHT as the current file.
        rc = UTL_SetFile("USERS");
        // The first copy opens the file and later ones reopen the layout in it, so all copies end
        // up in the same print file.
        if (rc == 0) rc = copy == 0 ? XPRT_Open(name, "PAYHEADER") : XPRT_Reopen("PAYHEADER");
        if (rc == 0) rc = XPRT_Record(payMsg.id, nullptr, "PAYHEADER");
        // done can be empty, for instance when a payment changed nothing; the receipt then
        // consists of header and summary.
        if (rc == 0 && !done.empty()) {
            rc = UTL_SetFile("CASHT");
            ResultSet set{};
            if (rc == 0) rc = SET_Prepare(&set);
            // After a failed LST_Put the remaining numbers are passed over and the list is not
            // printed.
            for (long id : done)
                if (rc == 0 && LST_Put(&set.ids, static_cast<int32_t>(id)) != 0) rc = -451;
            if (rc == 0) rc = XPRT_List(&set, "CTRECP");
            SET_Free(&set);
        }
        if (rc == 0) rc = UTL_SetFile("CASHT");
        if (rc == 0) rc = XPRT_VRecord(&summary, "CTRSUM");
    }
    REC_Free(&summary);
    int closed = XPRT_Close();
    return rc != 0 ? rc : closed;
}

// The borrower's open transactions and balance into the reply; the block follows it.
int answerBalance(C0708Message &payMsg) {
    // The list is fetched afresh, because pay may have cleared transactions and booked new ones
    // since it read its own.
    OwnedList all, open;
    int rc = CSH_GetList(payMsg.id, &all.list);
    if (rc != 0) return rc;
    CshCents balance = 0;
    rc = CSH_FilterList(&all.list, &open.list, 'O', 0, &balance);
    if (rc != 0) return rc;
    payMsg.no_open = payMsg.no_open_2 = static_cast<int32_t>(open.list.count);
    // The copy is turned into amount and type for the reply, 1250 becoming 12.5, while
    // CSH_CheckBorDelinq below needs the untouched signed balance.
    CshCents shown = balance;
    CSH_ToAmount(&shown, payMsg.open_type);
    payMsg.open_amount = static_cast<double>(shown) / 100.0;
    return CSH_CheckBorDelinq(payMsg.id, balance);
}

// Works in a fixed order: read the mode from the action, select transactions, keep the open ones,
// clear them, book a carried rest or credit, check the limit, print receipts and answer the
// balance. An error returns at once, and transactions cleared before it stay cleared.
int pay(C0708Message &payMsg) {
    const char *action = payMsg.header.action;
    const std::string word = STR_TrimEnd(action);
    waiving = word.find("-W") != std::string::npos;
    // These actions name their transactions in the request; all others start from the borrower's
    // whole list.
    const bool fromSequences = begins(action, "MUL") || begins(action, "PARTIAL");
    const bool debitsOnly = begins(action, "MULTI-W") || begins(action, "SUM-P");
    const bool sumPay = begins(action, "SUM-P");
    // An exact match, unlike the prefix tests above: of the waiving actions, this one alone goes
    // by the amount entered.
    const bool amountWaived = word == "PARTIAL-W";

    OwnedList borrowerList;
    int rc = CSH_GetList(payMsg.id, &borrowerList.list);
    if (rc != 0) return rc;
    OwnedList selection;
    if (fromSequences) {
        // Only the borrower's own transactions may be selected, each once: a number given
        // twice would clear one transaction twice and count its amount twice.
        const IdList &own = borrowerList.list;
        for (int32_t number : payMsg.transaction_numbers) {
            // Zeros are unused places in the request's number array.
            if (number == 0) continue;
            if (std::find(own.ids, own.ids + own.count, number) == own.ids + own.count)
                return kNotFound;
            const IdList &picked = selection.list;
            if (std::find(picked.ids, picked.ids + picked.count, number) != picked.ids + picked.count)
                continue;
            if (LST_Put(&selection.list, number) != 0) return -451;
        }
    } else {
        for (uint32_t i = 0; i < borrowerList.list.count; ++i)
            if (LST_Put(&selection.list, borrowerList.list.ids[i]) != 0) return -451;
    }
    if (selection.list.count == 0) return kNotFound;
    OwnedList kept;
    CshCents ignored = 0;
    // The third argument keeps open transactions, and 'D' narrows them to debits. The sum is not
    // needed here.
    rc = CSH_FilterList(&selection.list, &kept.list, 'O', debitsOnly ? 'D' : 0, &ignored);
    if (rc != 0) return rc;
    if (kept.list.count == 0) return kNothingOpen;

    CshCents value = CSH_WireCents(payMsg.pay_amount);
    // An amount marked as credit counts against the payment.
    if (payMsg.pay_type[0] == 'C') value = -value;
    std::vector<long> done;
    bool clear = true;
    if (sumPay) {
        // The open credits count towards the payment, unless nothing would be left to pay
        // with: then nothing changes.
        OwnedList credits;
        // Here the sum in ignored is used. It is negative for credits, so open credits of 300
        // arrive as -300 and creditTotal becomes 300.
        rc = CSH_FilterList(&borrowerList.list, &credits.list, 'O', 'C', &ignored);
        if (rc != 0) return rc;
        CshCents creditTotal = -ignored;
        // With value -400 and credits of 300 the result is -100: clear turns false, no transaction
        // changes, and the code goes on to the receipts and balance.
        if (value + creditTotal <= 0) {
            clear = false;
        } else {
            for (uint32_t i = 0; i < credits.list.count; ++i) {
                CshCents amount = 0;
                long bib = 0;
                if ((rc = clearOne(payMsg, credits.list.ids[i], &amount, &bib)) != 0) return rc;
                done.push_back(credits.list.ids[i]);
            }
            // The cleared credits now add to the money available: 200 paid plus 300 in credits
            // leaves 500 for the debits.
            value += creditTotal;
        }
    }
    if (clear && (!waiving || amountWaived)) {
        // Without this test a partial waiver of 0 would still waive the first transaction, say of
        // 500, and book the same 500 again as a carried debit.
        if (!(amountWaived && value == 0)) {
            for (uint32_t i = 0; i < kept.list.count; ++i) {
                long id = kept.list.ids[i];
                CshCents amount = 0;
                long bib = 0;
                if ((rc = clearOne(payMsg, id, &amount, &bib)) != 0) return rc;
                done.push_back(id);
                // With 1000 against debits of 600 and 700, value goes to 400 and then to -300:
                // both are cleared and a new debit of 300 is booked. A credit among them has a
                // negative amount and raises value instead.
                value -= amount;
                if (value == 0) break;
                if (value < 0) {
                    // Covered in part: the rest lives on as a new open debit.
                    long carried = 0;
                    if ((rc = book(payMsg, kCarry, "D", -value, bib, &carried)) != 0) return rc;
                    done.push_back(carried);
                    value = 0;
                    break;
                }
            }
            // Money left after the last transaction becomes a credit: 1000 against a single 600
            // books 400. It belongs to no title, hence the 0.
            if (value > 0) {
                long credited = 0;
                if ((rc = book(payMsg, kCredit, "C", value, 0, &credited)) != 0) return rc;
                done.push_back(credited);
            }
        }
        // Only a negative answer is an error; a positive one does not stop the request.
        if ((rc = CSH_CheckLimit(payMsg.id)) < 0) return rc;
    } else if (clear) {
        // A full waiver ignores the amount entered and clears each kept transaction, so no rest or
        // credit arises.
        for (uint32_t i = 0; i < kept.list.count; ++i) {
            CshCents amount = 0;
            long bib = 0;
            if ((rc = clearOne(payMsg, kept.list.ids[i], &amount, &bib)) != 0) return rc;
            done.push_back(kept.list.ids[i]);
        }
        if ((rc = CSH_CheckLimit(payMsg.id)) < 0) return rc;
    }
    // Printed before the balance is answered, so a print error returns without the new balance
    // although the transactions are already cleared.
    if (payMsg.no_receipts > 0 && (rc = printReceipts(payMsg, done)) != 0) return rc;
    return answerBalance(payMsg);
}

} // namespace

// The reply is encoded over the request in record whether or not pay succeeded, so the header
// message reaches the client either way.
int IFC_C0708(int32_t &length, char *record) {
    CodecOwned<C0708Message> payMsg(CDC_DescC0708);
    IFC_IniC0708(&payMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0708(remaining, in, &payMsg);
    if (result == 0) result = pay(payMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C07", &payMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0708(written, out, &payMsg);
    length = written;
    return result;
}
