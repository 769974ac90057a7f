// The cash library: a borrower's fees, fines, payment credits and carried remainders, each an
// open "CASHT" record linked to the borrower (his link list "GEB"), with a positive amount
// and an indicator "D" (the borrower owes) or "C" (the library owes him).
//
// Money is exact: amounts are integer hundredths (CshCents). Stored amounts ("202") are the
// text "12,50" right-aligned in 12; a balance is the open debits minus the open credits, so a
// positive balance is owed by the borrower. After every booking the balance is held against
// the cash limit "218" of the borrower's local record (block 4 of his record).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct IdList;

using CshCents = int64_t;

/// One transaction to book (CSH_AddRecord takes indicator, type, amount, text, sublibrary,
/// borrower and title; date, status and user are always today, "O" and the current user).
struct CashEntry {
    char date[9];
    char cleared[9];
    char status[2];
    char indicator[2]; // "D" or "C"; empty means "D"
    long type;
    char type_key[12];
    CshCents amount; // 0 books nothing
    char text[101];  // empty: the type's text of table "Z31-TYPE"
    char sublibrary[12];
    char user[13];
    long borrower;
    long bib; // 0 for none
    long new_record; // out
};

/// The totals of one indicator by status.
struct CashStatusTotals {
    CshCents open;
    CshCents waived;
    CshCents cleared;
};

// ---- Amounts ----

/// A decimal text ("12,50", " 0.125", "+3") as hundredths rounded half away from zero; true
/// when it is a number (blanks around it allowed), else false and 0.
bool CSH_ParseCents(const char *text, CshCents *cents);
/// days x rate (a decimal text) in hundredths, computed exactly and rounded half away from
/// zero once; false when the rate is no number.
bool CSH_DaysTimesRate(long days, const char *rate, CshCents *cents);
/// The stored form: "12,50" right-aligned in 12 (wider when the amount needs it).
std::string CSH_CentsText(CshCents cents);
/// A negative amount becomes positive with "C"; any other gets "D".
void CSH_ToAmount(CshCents *amount, char *indicator);
/// Negates the amount when the indicator begins with "C".
void CSH_ToSigned(CshCents *amount, const char *indicator);

// ---- Transactions ----

/// The type number of a fee name ("LOAN" 1 ... "CARRY" 101); 0 for any other.
long CSH_CodeLookup(const char *name);
void CSH_Init(CashEntry *entry);
/// Books the entry as a new open "CASHT" record; entry->new_record its number. 0 without
/// writing for an amount of 0; else the insert's result.
int CSH_AddRecord(CashEntry *entry);
/// The borrower's transactions (his "GEB" list) into list; "CASHT" is current afterwards.
int CSH_GetList(long borrower, IdList *list);
/// The transactions of in that pass the status and indicator filters (0: any), newest first,
/// into out; *balance the signed sum of the open ones passing the indicator filter.
int CSH_FilterList(const IdList *in, IdList *out, char status, char indicator, CshCents *balance);
/// The borrower's open balance; with indicator, made positive and "D" or "C" set.
int CSH_Balance(long borrower, CshCents *amount, char *indicator);
/// Totals by status of the listed transactions, credits and debits apart; 0.
int CSH_Summarize(const IdList *list, CashStatusTotals *credit, CashStatusTotals *debit);

// ---- Fees, fines and the cash limit ----

/// The "ItemFines" fee of the item and borrower status ("LOST", "RENEW", ...), then the limit.
int CSH_ItemCharge(long borrower, long bib, const char *itemStatus, const char *fee);
/// The overdue fine of a loan due on due and back on returned (YYYYMMDD): open days late
/// (closed days left out) beyond the "Period" "LATE" grace, times the "ItemFines" "LATE" rate,
/// without maximum; none for an exempt borrower ("211" "Y"/"y"). Then the limit.
int CSH_DelayCharge(long borrower, long bib, const char *itemStatus, const char *due,
                    const char *returned);
/// The open days from the day after due up to returned that the current sublibrary is open;
/// 0 for invalid dates, a due date "00000000" or a return not after the due date.
long CSH_OpenDaysLate(const char *due, const char *returned);
/// The "BorrFines" fee of the borrower status ("CARD", "ANNUAL", ...), then the limit.
int CSH_BorCharge(long borrower, const char *fee);
/// A positive balance is held against the limit (CSH_CheckBorDelinq); otherwise nothing.
int CSH_CheckLimit(long borrower);
/// Sets block 4 when balance reaches the limit "218", else releases it; nothing without a
/// limit.
int CSH_CheckBorDelinq(long borrower, CshCents balance);

// ---- Print files of the cash requests ----

/// The print file a cash request writes: requested when it names an existing file of the
/// temporary directory ([Directories] Temp) in the form of the names Server gives out
/// (twelve capital letters and ".TMP"), else a new file there. name gets the path (room for
/// XPRT_NAME_MAX + 1). 0 or -456.
int CSH_PrintFile(const char *requested, char *name, size_t size);
/// Amount of a wire field (a double of units) as hundredths, rounded to the nearest.
CshCents CSH_WireCents(double amount);
