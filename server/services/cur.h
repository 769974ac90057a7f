// Currencies and exchange ratios of the current pool, and conversion of amounts into the
// standard currency (section Acquisition, key Currency of the server configuration).
//
// Currency record (application name "CURRS", found by index code "COD"):
//   100  currency code, at most 3 characters (the key)
//   101  name of the currency
//   102  units: how many units of the currency a ratio prices; absent or 0 counts as 1
//   002, 003, 110, 111, CAT and CUR are never stored in a currency record.
//
// Ratio record (application name "RATIO", one per currency and day, found by the currency's
// code through index code "COD"):
//   002  creation date YYYYMMDD (only when created)   003  date of the last change YYYYMMDD
//   110  first day of the ratio YYYYMMDD               111  ratio, decimal comma or point
//   CUR $L  record number of the currency record       CAT  cataloguing stamp
//
// Amounts are converted in exact decimal arithmetic: result = amount / units * ratio,
// rounded half away from zero to two decimals.
//
// Results: 0, or a negative message number.
#pragma once

#include <cstddef>

struct Record;
struct DataBuffer;

constexpr int CUR_E_HAS_RATIOS = -905; // the currency still has ratios
constexpr int CUR_E_EXISTS = -906;     // a currency with this code exists already
constexpr int CUR_E_NO_CODE = -910;    // field 100 missing
constexpr int CUR_E_NO_DATE = -911;    // field 110 missing
constexpr int CUR_E_NOTFOUND = -457;   // currency, ratio of the day or valid ratio missing
constexpr int CUR_E_NOFILE = -152;     // no currency or ratio file for the current pool
constexpr int CUR_E_ROOM = -404;       // a converted amount does not fit its target
constexpr int CUR_E_NOFORM = -455;     // the currency file has no list form

/// The standard currency code of the configuration; "" when not set.
const char *CUR_Standard();
/// Reads the currency record of the code into rec (empty, or holding storage of its own).
int CUR_Get(Record *rec, const char *code);
/// Reads the currency record and adds to it every field of the ratio valid on date: the one
/// of the latest day on or before date (the first one read on equal days).
int CUR_GetRatio(Record *rec, const char *code, const char *date);
/// Stores a new currency; -910, -152, -906 or the store's result.
int CUR_New(Record *rec);
/// Replaces the currency of the code of field 100; -910, -152, -457 or the store's result.
int CUR_Update(Record *rec);
/// Deletes a currency without ratios; -910, -457, -905 or the delete's result.
int CUR_Delete(Record *rec);
/// Adds the ratio of a day (fields 100, 110, 111), or replaces the ratio of that same day.
int CUR_NewRatio(Record *rec);
/// Replaces the existing ratio of that day; -457 when there is none.
int CUR_UpdateRatio(Record *rec);
/// Deletes the ratio of the day given by fields 100 and 110.
int CUR_DeleteRatio(Record *rec);
/// The list lines of every currency in ascending order of the codes, each with its ratio valid
/// on date when it has one and the currency key ("Y") behind it, after the heading line unless
/// the file's default list form says HEAD=N. list is emptied and *count set to 0 first; a file
/// without a searchable index "COD" gives 0 and no lines; -455 without a list form; a storage
/// error of the walk is returned.
int CUR_List(DataBuffer *list, int *count, const char *date);
/// Called with each currency record of CUR_Each; a non-zero answer ends the walk with it.
using CurVisit = int (*)(Record *currency, void *context);
/// Walks every currency of the current pool in ascending order of the codes, each with its
/// ratio valid on date when it has one; the currency file is current at each visit. A file
/// without a searchable index "COD" gives 0 and no visit; a storage error of the walk, or the
/// first non-zero answer of visit, is returned.
int CUR_Each(const char *date, CurVisit visit, void *context);
/// The amount converted into the standard currency with the ratio valid on date, rounded to
/// two decimals. The amount is taken to the nearest hundredth first. On failure *result is
/// left alone.
int CUR_CalcD(double amount, double *result, const char *code, const char *date);
/// The same with decimal texts: amount with a decimal comma or point (at most 15 characters
/// read); result with two decimals and a decimal comma, right-aligned in at least 10
/// characters and terminated, into capacity bytes (-404 when it does not fit). On failure
/// result is left alone.
int CUR_CalcS(const char *amount, char *result, size_t capacity, const char *code,
              const char *date);
