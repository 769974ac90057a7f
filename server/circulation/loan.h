// The loan library: lending one item to one borrower and taking it back, the loan record's
// receipt line and copy, and the item's loan history.
//
// Loan record ("LOANS"): one per item, numbered like the item and reused for every loan of it;
// status "100": "A" on loan, "C" claimed returned, "L" lost, "R" returned (borrower link 0).
// The functions work on the process-wide loan structure (LOAN_GetRec, LOAN_GetFix) and raise
// the flags of the current flag table (CIRF_Set); warnings are lines of the error-info
// collection (module "C04"). Server serves one request at a time.
//
// Loan history ("LOANH"): copies of closed loans with their return date "105" and hour "106",
// linked from the item under "LNH". The item keeps at most [Limits] LoanHistory of them (1
// when missing); its newest history is the one with the lowest record number.
#pragma once

#include <cstdint>
#include <string>

struct DataBuffer;
struct Record;

constexpr int LOAN_WARNING = 20;
constexpr int LOAN_ITEM_NOT_FOUND = 103;
constexpr int LOAN_NO_LOAN = 105;
constexpr int LOAN_OVERRIDE_REFUSED = 117;
constexpr int LOAN_E_NOT_FOUND = -457;
constexpr int LOAN_E_NO_FORM = -455;

// Positions of the loan's flags (C0441).
constexpr int LOAN_FLAG_ENABLED = 0;
constexpr int LOAN_FLAG_ON_LOAN = 1;
constexpr int LOAN_FLAG_LOST = 5;
constexpr int LOAN_FLAG_CLAIMED = 6;
constexpr int LOAN_FLAG_NOTE = 7;
constexpr int LOAN_FLAG_PROCESS = 10;
constexpr int LOAN_FLAG_ON_HOLD = 11;
constexpr int LOAN_FLAG_MAG_MEDIA = 12;
// Positions of the return's flags (C0442).
constexpr int RETURN_FLAG_ON_LOAN = 1;
constexpr int RETURN_FLAG_CLAIMED = 2;
constexpr int RETURN_FLAG_LOST = 3;
constexpr int RETURN_FLAG_LATE = 4;
constexpr int RETURN_FLAG_TRANSFER = 5;
constexpr int RETURN_FLAG_ENABLED = 6;
constexpr int RETURN_FLAG_MAG_MEDIA = 8;
constexpr int RETURN_FLAG_NOTE = 9;
constexpr int RETURN_FLAG_PROCESS = 10;

/// Lends the item of key (barcode, "IDN=" and a record number, or a record number and "!") to
/// borrower. routing: routing-list id (0 ordinary); loanDays (may be null or 0): the due date is
/// the next open day from today + that many days, at hour "0000". force: "Y" runs only the
/// checks of the item's current loan (and counts only when the borrower's override permission
/// "206" is "Y"), "C" checks and writes nothing. Outputs (each may be null): the title number
/// and item sequence, override (2 bytes) the borrower's "206", loanLines/loanCount the receipt
/// line (list form "QUITLOAN"), errorLines/errorCount the warning lines. 0 lent (or checks
/// passed in mode "C"), 20 warnings and nothing lent, 103 no item, 117 on loan or lost under
/// override, -457 no borrower id, or the failure of a service.
int LOAN_LoanItem(long borrower, const char *key, long routing, const int *loanDays, long *bib,
                  long *sequence, const char *force, char *override, DataBuffer *loanLines,
                  int *loanCount, DataBuffer *errorLines, int *errorCount);

/// Takes back the item of key. override "Y" returns claimed and lost loans too. returnDate
/// (9 bytes) and returnHour (5 bytes): empty or zeros mean today and now, written back.
/// *borrower the loan's borrower (0 when none). Outputs that may be null: title number, item
/// sequence, due date (9) and hour (5) of the ended loan, itemLines (the item in display form
/// "MEXINFO"). 0 done or stopped by the loan's status (the flags tell which), 105 no loan
/// record, or the failure of a service (-457 for an item not found).
int LOAN_ReturnItem(const char *key, long *bib, long *sequence, long *borrower,
                    const char *override, char *returnDate, char *returnHour, char *dueDate,
                    char *dueHour, DataBuffer *itemLines);

/// The renewal checks of the loan of title bib and item sequence. The loan record is read into
/// rec (external form; the caller frees it) and into the loan structure; barcode (31 bytes, may
/// be null) receives the item's barcode and then prefixes every warning line. word: the
/// sub-function ("WEB..." skips the sublibrary permission, "EXTEND..." the rest). 0 renewable;
/// 105 not on loan or 149 no permission for the loan's sublibrary (both end the checks); else
/// the first warning (114, 152, 150 at the renewal limit, 147 too early), or a failure.
int LOAN_CheckForRenewal(long bib, long sequence, Record *rec, const char *word, char *barcode);
/// The key of the renewal tables: item status and borrower status, "##" for one that is not
/// two characters long.
std::string LOAN_RuleKey(const char *itemStatus, const char *borStatus);
/// Cuts the trailing blanks of every text row of the loan structure's fixed-field table.
void LOAN_TrimFix();

/// The loan record in list form "QUITLOAN" as one line of lines; *count grows by one. -455
/// without the form.
int LOAN_QuitEntry(Record *loan, DataBuffer *lines, int *count);
/// Initialises target and copies source into it.
int LOAN_Copy(Record *target, const Record *source);
/// Adds the history record of a closed loan (the loan record as it was, external form) with
/// its return date and hour, shifting the older ones along. 0 or a record service's failure.
int LOAN_Hist(Record *loan, const char *returnDate, const char *returnHour);
/// The item's newest history record into *history: 0, or -457 and 0 when it has none.
int LOAN_LatestHistory(long item, long *history);
