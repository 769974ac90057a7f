// Acquisitions library: the look-ups of vendors, budgets, currencies and orders, the status of
// an order and its effect on the order's items, the expected arrival date, the order and
// subscription log, the defaults of new items and the sublibrary test of a record.
//
// Every function works on the records of the request's pool through the current file of
// COMM. Results: 0 success, a positive message number of the request's area, or a negative
// common message number (-457 not found, -458 more than one found).
#pragma once

#include <cstdint>

struct Record;
struct IdList;
struct DataBuffer;

constexpr int PURVEYOR_E_NOTFOUND = -457;
constexpr int PURVEYOR_E_AMBIGUOUS = -458;
constexpr int PURVEYOR_NO_VENDOR = 117; // message of the request's area: no such vendor

// ---- Look-ups ----
// A code or number is looked up as one exact term of its index: no character of it is read
// as query syntax, so a code holding a quote or an operator finds only itself.

/// Vendor by code (index COD of VENDR): the first hit; 117 none. *id 0 on any failure.
int PURVEYOR_GetVendor(const char *code, int32_t *id);
/// Budget by code (index COD of BUDGT); -457 none.
int PURVEYOR_GetBudget(const char *code, int32_t *id);
/// Currency by code (index COD of CURRS); -457 none.
int PURVEYOR_GetCurr(const char *code, int32_t *id);
/// Order by its title and sequence (access key of ORDER to BIBLS); -457 none.
int PURVEYOR_GetOrder(int32_t title, long sequence, int32_t *id);
/// Order by order number (index NUM of ORDER): only when exactly one is found, else -457.
int PURVEYOR_GetOrderByNum(const char *number, int32_t *id);
/// Invoice header by invoice number (index NUM) and vendor code (index COD of INVHD): the id of
/// the one found; -457 none, -458 more than one. *id is left alone on failure.
int PURVEYOR_GetInvoiceHd(const char *vendor, const char *number, int32_t *id);
/// Invoice line by its header and its position (access key of INVPY to INVHD); the header's
/// failure is returned unchanged.
int PURVEYOR_GetInvoiceLn(const char *vendor, const char *number, long sequence, int32_t *id);
/// The orders of the title (the title's list "ORDERS", in sequence order): their number and the
/// 1-based place of order among them (0 when absent). The current file is kept. Always 0.
int PURVEYOR_GetLineOfList(int32_t order, long title, long *count, long *position);
/// The sum of "300" over the order's arrivals ("ARR"). ORDER current before and after.
int PURVEYOR_GetNoUnitsArrived(int32_t order, long *units);

// ---- Status of an order and its items ----

/// Applies a new status "103" to the order (read by title and sequence when rec is null, then
/// stored here; a passed record is only changed in memory). "NEW"/"IP" set the items to
/// "01", "RSV" to "02", "SV" to "02" with "105" today and the expected arrival date when
/// "127" is empty, "CLS" to "03"; "LC"/"VC" cancel (encumbrances and unarrived items go).
/// "104" := today; "127" is removed unless the status is "SV".
int PURVEYOR_SetOrderStat(int32_t title, long sequence, Record *rec, const char *status);
/// Sets "A97" of the order's items that are in "01" or "02" (null status removes it), the
/// first limit items only when limit > 0; logs "05" when something changed. ORDER current.
int PURVEYOR_SetProcessStat(int32_t order, const char *status, int limit);
/// Recomputes the expected arrival date "127" from the vendor's delivery days.
int PURVEYOR_SetNewEda(int32_t title, long sequence, Record *rec);
/// Fills the default fields of a new item from the item-defaults section of its collection
/// and sublibrary (falling back to "#####" and the sublibrary when that has no entries).
int PURVEYOR_ItemDefaults(int handle, Record *item);
/// 1 when the record of file may be used by the sublibrary (no "SUB", an empty first "SUB", or
/// one of its first 20 occurrences equal), else 0. The caller's current file is kept.
int PURVEYOR_CheckSublib(const char *file, int32_t id, const char *sublibrary);

// ---- Logs ----

/// Writes one order log entry ("300" now, "ORD$L", "302" action, "304" text, "301" second
/// text); 0 without writing when the id is not positive or the action is missing.
int PURVEYOR_OrderLog(int32_t order, const char *action, const char *text, const char *text2);
/// The same for a subscription ("ABO$L").
int PURVEYOR_AboLog(int32_t subscription, const char *action, const char *text,
                    const char *text2);

// ---- Deletion (ORDER current) ----

/// Deletes the order's items in "01" or "02" and unlinks the others.
int PURVEYOR_DelMex(int32_t order);
/// Deletes the order's budget transactions of the kind (null: the empty kind); invoice
/// postings and the other kinds stay as they are. The caller's current file is kept.
int PURVEYOR_DelBtr(int32_t order, const char *kind);
/// Deletes the order's log entries.
int PURVEYOR_DelOrderLog(int32_t order);
/// Unlinks the order's invoice lines ("INV": ORD$L and ORD$a removed); the lines stay. The
/// caller's current file is kept.
int PURVEYOR_DelInvoice(int32_t order);
/// Deletes the order's arrivals ("ARR"). The caller's current file is kept.
int PURVEYOR_DelArrivals(int32_t order);
/// Deletes the log entries of a subscription ("ORL" of ABONN); ABONN current afterwards.
int PURVEYOR_DelAboLog(int32_t subscription);

// ---- Claim lists, letters and summaries ----

/// Writes the claim lines of the listed orders ("ORDER") or items ("ITEMS") into table with the
/// table form "CLAIM-LIST": its heading line (*lines := 1), then per record the claims 10 down to
/// 1 that have a claim date, each line keyed by title number, sequence and claim number. keys:
/// title number and order or item sequence (for items 0 takes each item's own "BIB$s"). 0
/// without output when the form is missing; else the result of the last record.
int PURVEYOR_ClaimsList(const char *file, const IdList *ids, DataBuffer *table, int *lines,
                        const long keys[2]);
/// The letter data of the vendor (vendor id, or the first of the order's "VDR" link): its
/// e-mail address (claim letters "312$h", else "311$h", of the vendor address VENAD of the same
/// id), set only when the send method begins "EMAIL", and its language "106". The outputs point
/// to storage of the library valid until the next call. 0, 112 for a vendor that is not
/// active (outputs filled), -457 without vendor, or a read failure.
int PURVEYOR_VendorLetterInfo(Record *order, int32_t vendor, int claim, const char **email,
                              const char **language);
/// The invoice's total ("110", indicator "103") and the signed sum of its lines ("203", "D"
/// lines added, others subtracted), both as positive hundredths with "D" or "C", and the number
/// of lines. INVPY current when the invoice has lines, else INVHD.
int PURVEYOR_GetInvSummary(int32_t header, int64_t *total, char *totalSign, int64_t *lines,
                           char *linesSign, long *count);
/// The budget summary record: IAL, ALC, COV, TRN, ENC, INP, IPA (sums of the budget's
/// transactions by kind), TAB, ACB and FRB, each an amount text with two decimals. out is
/// released first and set up anew. BUDGT current afterwards.
int PURVEYOR_BudgetSummary(int32_t budget, Record *out);
/// Gives the amounts of the invoice line's postings back to the encumbrances of their orders
/// (BDT_Reset) and deletes each posting once its amount went back (a posting without order
/// goes as it is). The first failure is the result; INVPY current afterwards.
int PURVEYOR_ReleaseBudgetTrans(int32_t line);
/// Sets the order's invoice state "115" (empty: "N") and stores the order; id 0 does nothing.
/// ORDER current afterwards.
int PURVEYOR_SetOrderInvoiceStatus(int32_t order, const char *status);
/// 1 when the item's arrival date "A02$b" is there, not empty and not "00000000"; else 0.
int PURVEYOR_CheckItemArrived(Record *item);
