// The library calendar: closed days of a sublibrary, the due dates and hours that the
// sublibrary's "Period" rules give, and the validation of a chosen due date.
//
// Closed day: the "Weekdays" line of the date's weekday ("Sun" ... "Sat") begins with "C",
// or the "Opening" line of the date (YYYYMMDD, else "####MMDD") begins with "C".
//
// Period rule: key = item status 2 + borrower status 2 ("##" matches any status); the items
// "LOAN=" (ordinary loan) and "LOANHOLD=" (loan of an item with waiting holds) hold a date
// part ("+N" days from today, or an absolute date) and an optional hour part in parentheses
// ("(+H:MI)" from now, "(H:MI)" absolute).
//
// Stored day entry (the pool's PERIOD= data file), written by C0401 "PUT", valid only on the
// day it was written:
//   key  12: item status 2, borrower status 2, today YYYYMMDD 8
//   data 52: loan kind 1, loan period 8, loan due date 8, loan hour kind 1,
//            loan hour period 4, loan due hour 4, and the same six fields of the hold half
//
// The calendar sublibrary is one process-wide code: Server serves one request at a time.
#pragma once

#include "server/codecs/gen/loan.h"

using LcalEntry = C0401Message::PeriodLine;

constexpr int LCAL_NO_RULES = 100;
constexpr int LCAL_BAD_RULE = 101; // also: no open day within LCAL_SEARCH_DAYS
constexpr int LCAL_STORE_FAILED = 102;
constexpr int LCAL_BEFORE_TODAY = 112;
constexpr int LCAL_CLOSED = 119;
constexpr int LCAL_INVALID_DATE = 118;
constexpr int LCAL_TOO_FAR = 120;
constexpr int LCAL_NO_MEMORY = -451;
constexpr int LCAL_SEARCH_DAYS = 366;
constexpr int LCAL_KEY_LEN = 12;
constexpr int LCAL_DATA_LEN = 52;

/// The calendar sublibrary becomes the message's sub_library, else its header's library.
void LCAL_SetSublib(const C0401Message *msg);
/// The calendar sublibrary becomes sublib (null: "").
void LCAL_SelectSublib(const char *sublib);
/// The calendar sublibrary.
const char *LCAL_Sublib();
/// 1 when date (YYYYMMDD) is closed for the calendar sublibrary, else 0.
int LCAL_Closed(const char *date);

/// Fills msg's entries (MEM_Alloc), one per Period rule of the calendar sublibrary in key
/// order: 0; 100 no rule; 101 a bad rule (the entries before it stay counted); -451.
int LCAL_Read(C0401Message *msg);
/// Stores msg's entries as today's day entries: 0, a validation result, or 102.
int LCAL_Write(const C0401Message *msg);
/// Due date (9 bytes) and hour (5 bytes) of the best rule for the statuses; kind 1 loan,
/// 2 loan with waiting holds. The rule's index, or -1 with "00000000" and "0000".
int LCAL_GetDueDate(const char *sublib, const char *borStatus, const char *itemStatus,
                    char *dueDate, char *dueHour, int kind);
/// The first open day from today + *days (date: 9 bytes); *days grows by each closed day
/// skipped. Returns date, or null when none of LCAL_SEARCH_DAYS days is open.
const char *LCAL_NextOpened(char *date, const char *sublib, int *days);
/// 0 when date may be a due date; 118 invalid, 112 before today, 120 a year or more ahead,
/// 119 closed (tested in this order).
int LCAL_ValidatePeriod(const char *date, const char *sublib);

/// Walks the sublibrary table lines as SUP_GetSeq does (mode, in/out sublibrary and table,
/// out key and text); 0 a line, 1 the end, negative an error.
using LcalRuleWalker = int (*)(const char *mode, char *sublib, char *table, char *key, char *text);
/// Reads (0 found, 1 none, negative error) and stores (0 or negative) day entries.
struct LcalDayStore {
    int (*read)(const char *key, char *data);
    int (*write)(const char *key, const char *data);
};
/// Tests only: replace the rule walk and the day entry store; null restores the pool's.
void LCAL_TestRules(LcalRuleWalker walker);
void LCAL_TestDays(const LcalDayStore *store);
