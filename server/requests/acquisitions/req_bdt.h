// Budget postings: the encumbrance of an order, the invoice postings of an invoice line split
// over the budgets that encumbered the order, the change of a posting's amount, the deletion
// of postings of one kind and the return of an invoiced amount to the order's encumbrance.
//
// A caller fills one BudgetTransaction after BDT_Init and hands it over. Amounts are held,
// summed, split and compared in whole hundredths; the doubles of the entry are taken to the
// nearest hundredth when read and are exact hundredths when written back.
//
// Budget transaction record ("BUDTR") fields written here: 211 kind, 201 $i title number and
// $s order sequence ("%05ld"), 203 order number, 204 vendor code, 205 $n invoice number and $p
// line position, 213 $c currency and $d date of the change, 220 initial amount, 221 current
// amount, 222 the current amount in the standard currency (by BTR_Prepare, which also writes
// 002/210 or 003), BUD$L the budget, ORD$L the order (encumbrances only), IVP$L the invoice
// line. Amounts are decimal text with a comma, right-aligned in 12 characters.
//
// Results: 0, or a negative message number: -457 no budget, -914 the user may not post on the
// budget, -913 the budget does not cover the amount, or a record failure.
#pragma once

#include <cstdint>

struct IdList;

struct BudgetTransaction {
    char kind[4];              // "ENC", "INV", or another kind of the budget file
    char budget_code[31];      // finds the budget when budget_id is 0; filled when empty
    char vendor_code[31];      // 204
    char order_number[31];     // 203
    char currency[4];          // 213 $c; empty: the standard currency
    char invoice_number[31];   // 205 $n
    char invoice_position[12]; // 205 $p
    int32_t budget_id;         // BUD$L (0: find by code)
    int32_t transaction_id;    // the transaction to change (0: find or create)
    int32_t order_id;          // ORD$L of an encumbrance; the order of the log entry
    int32_t invoice_line_id;   // IVP$L
    long title_number;         // 201 $i
    long order_sequence;       // 201 $s
    int posted;                // out: 1 when a record was created or changed
    int always_new;            // post a new transaction instead of changing one
    int delete_encumbrances;   // invoice of an order: delete its encumbrances, not reduce them
    int unchecked;             // no right or cover check, no log entry
    double amount;             // in the transaction currency
    double budget_amount;      // out: the amount in the standard currency (222)
};

/// Clears every field of the entry.
void BDT_Init(BudgetTransaction *e);
/// Posts the entry: a new transaction with always_new; otherwise the owner's transaction of the
/// kind (the order's for "ENC", the invoice line's for the others) is changed, or created when
/// there is none. An encumbrance whose budget differs from the entry's moves to the entry's
/// budget: created there with the checks, then deleted on the old one.
int BDT_Put(BudgetTransaction *e);
/// Posts an invoice amount (kind "INV"). A new invoice line (always_new) splits the amount over
/// the budgets of the order's encumbrances in proportion to them, in whole hundredths by the
/// largest remainder, and reduces (or with delete_encumbrances deletes) the encumbrances; an
/// order without a usable encumbrance is posted on the order's budget (BUD$L) with the checks.
/// A changed line re-splits the amount over the line's invoice postings.
int BDT_Invoice(BudgetTransaction *e);
/// Gives the entry's amount back to one encumbrance of the order on the entry's budget; an
/// order without transactions gets a new encumbrance of the amount.
int BDT_Reset(BudgetTransaction *e);
/// Sets the amount of the transaction transaction_id (nothing when it is 0).
int BDT_ChangeSum(BudgetTransaction *e);
/// For each listed transaction of the kind: an "ENC" with a non-zero initial amount keeps its
/// record without 221 and 222; any other is deleted. The result of the last one processed.
int BDT_DelTrans(const IdList *transactions, const char *kind);

// ---- Exact amounts ----

/// The amount in hundredths (nearest; non-finite or huge values give 0).
int64_t BDT_Cents(double amount);
/// Hundredths as the record's amount text: a comma and two decimals, right-aligned in 12.
void BDT_AmountText(int64_t cents, char *text, int size);
/// Hundredths as "%.2f" without leading blanks (the log texts).
void BDT_PlainAmount(int64_t cents, char *text, int size);
/// Splits total into shares proportional to weights, in whole hundredths that add up to total
/// exactly (largest remainder; equal weights when they add up to 0 or less; ties go to the
/// earlier share).
void BDT_Split(int64_t total, const int64_t *weights, int n, int64_t *shares);
