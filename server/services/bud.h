// Budgets: sums of a budget's transactions by kind, preparing a transaction before it is
// stored, the cover a budget still offers, and who may create, change or charge a budget.
//
// Budget record (application name "BUDGT", found by index code "COD"), fields read here:
//   105 status ("NA": not active)   106 / 107 first / last day of validity, YYYYMMDD
//                                   (empty or "00000000": open)
//   116 "P": the allowance is a percentage of the credits, else an amount
//   120 allowance for encumbrances (ENC)   121 allowance for every other posting
//
// Budget transaction record (application name "BUDTR", reached from the budget through the
// budget file's link "BTR"):
//   002 created  003 changed  210 transaction date (all YYYYMMDD)   211 kind
//   213 $c currency, $d date of the exchange ratio   221 amount in that currency
//   222 the amount in the standard currency   225 "Y": invoice paid   BUD $L the budget
//
// Sums are kept in hundredths of the standard currency, one slot per kind:
//   0 ILC  1 ALC  2 CRO  3 TRN  4 ENC  5 INV not paid  6 INV paid  7-9 cleared only
//
// Results: 0, or a negative message number.
#pragma once

#include <cstdint>

#include "server/foundation/lst.h"

struct Record;

constexpr int BTR_SLOTS = 10;
constexpr int BTR_ALL = 99; // the slot argument that clears and fills every slot

constexpr int BUD_E_NOFILE = -152;   // no budget or transaction file for the current pool
constexpr int BUD_E_NOTFOUND = -457; // budget not found or not readable
constexpr int BUD_E_INACTIVE = -912; // status "NA"
constexpr int BUD_E_NOCOVER = -913;  // the budget does not cover the amount
constexpr int BUD_E_PERM = -914;     // the user lacks the right
constexpr int BUD_E_VALIDITY = -915; // today is outside the budget's validity

/// Budget sums in hundredths of the standard currency.
using BudgetSums = int64_t[BTR_SLOTS];

/// Clears the slot (every slot for 99) and adds field 222 of the budget's transactions of
/// that slot's kind (every kind to its own slot for 99). Other slots keep their values.
int BTR_Sum(int32_t budget, int slot, BudgetSums sums);
/// The same over the given transaction records; choice 'O' sums field 221, else field 222.
int BTR_SumList(const IdList *transactions, int slot, BudgetSums sums, char choice);
/// Fills a transaction before it is stored: field 221 converted into the standard currency
/// (currency 213 $c, ratio of the date in 213 $d) into 222; mode 'N' also 002 and 210 =
/// today, mode 'U' 003 = today; then the cataloguing stamp. On failure the fields written
/// before it may stay.
int BTR_Prepare(Record *rec, char mode);
/// The record number of the budget with the code in the current file (0 when none).
int BUD_GetId(const char *code, int32_t *id);
/// The amount the budget can still take for a posting of the kind, rounded to hundredths.
/// *budget 0: found by code and handed back. Leaves the budget file current.
int BUD_Cover(int32_t *budget, const char *code, const char *kind, double *cover);
/// 0 when the budget covers the amount (an equal amount passes), -913 when not, or an error
/// of BUD_Cover. The amount is taken to the nearest hundredth.
int BUD_Check(int32_t budget, const char *code, const char *kind, double amount);
/// 0 when the current user may do the operation: 'N' create, 'U' change, 'A' allocate or
/// transfer (the administration right, or the budget file's right with the user's budget
/// flag), 'T' charge (the administration right or the user's budget flag); else a negative message number (-914 for
/// any other mode).
int BUD_Perm(int32_t budget, const char *code, char mode);
/// Whether the current user may list budgets at all: the rights of mode 'T' (the
/// administration right or the user's budget flag), whatever a budget's status and dates.
bool BUD_MayList();
