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
