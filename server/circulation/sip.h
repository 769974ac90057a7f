// The common steps of the self-check requests (C1301 to C1305): the patron's password, the
// borrower and item look-ups, the self-check dates, and the renewal of one loan with the
// machine's own rules.
//
// Module state: the borrower and the item of the last look-up. Server serves one request at a
// time.
#pragma once

#include <cstddef>
#include <string>

struct DataBuffer;
struct Record;

constexpr int SIP_WARNING = 20;
constexpr int SIP_ITEM_NOT_FOUND = 103;
constexpr int SIP_ITEM_AMBIGUOUS = 104;
constexpr int SIP_NO_LOAN = 105;
constexpr int SIP_RENEW_REFUSED = 114;
constexpr int SIP_BAD_PASSWORD = 115;
// The patron's password is being verified off the loop: the handler returns at once and its
// request is served again with the outcome (no reply is sent meanwhile).
constexpr int SIP_PENDING = 1;
constexpr int SIP_HOLDS_WAITING = 127;
constexpr int SIP_TOO_EARLY = 147;
constexpr int SIP_RENEW_LIMIT = 150;
constexpr int SIP_OVERDUE_REMINDERS = 152;
constexpr int SIP_OTHER_BORROWER = 201;
constexpr int SIP_NOT_SUPPORTED = 299;

// The borrower's values read with the merged borrower record.
struct SipBorrower {
    long id = 0;
    char barcode[21] = ""; // 100
    char password[64] = ""; // 108, the salted hash
    char type[3] = "";     // 200
    char status[3] = "";   // 201
    char sublibrary[6] = ""; // SUB of the local record
    char override[2] = ""; // 206
};

// The item's values read with the look-up.
struct SipItem {
    long id = 0, title = 0, sequence = 0;
    char status[3] = "";     // A95
    char a87[6] = "";        // A87
    char process[3] = "";    // A97
    char sublibrary[6] = ""; // SUB
    char note[201] = "";     // A94
};

/// Whether the patron password is required: [Circulation] PasswordRequired by its first
/// character; a missing or empty setting counts as required.
bool SIP_PasswordRequired();
/// The password check: 115 when a required password is empty, or (compare) when a given one
/// is not the one whose salted hash the borrower record keeps; else 0.
int SIP_CheckPassword(const char *given, const char *storedHash, bool compare);
/// The password check of a patron's own password as given: as SIP_CheckPassword with compare,
/// counted by the patron verification throttle, and refused (115) at once while the patron or
/// the address is locked after repeated wrong passwords; SIP_PENDING while its hash is being
/// verified (the caller returns it at once, having changed nothing).
int SIP_VerifyPassword(long patron, const char *given, const char *storedHash);
/// The merged borrower record's values into ben (its id set by the caller). 0 or the read's
/// error; rec (may be null) receives the merged record, which the caller frees.
int SIP_ReadBorrower(SipBorrower *ben, Record *rec);
/// Patron check: the borrower by patronId (its failure: 116), his record, the password; then,
/// with kind 0 or above, the borrower check of that kind, whose lines go into lines and count
/// (a check that left lines gives 20). 0 or the failing step's result.
int SIP_PatronCheck(const char *patronId, const char *password, int kind, SipBorrower *ben,
                    DataBuffer *lines, int *count);
/// The item of key with its title display ("BARINFO", size bytes into title, may be null): 0,
/// 103 not found, 104 more than one, or the search's failure.
int SIP_FindItem(const char *key, SipItem *item, char *title, size_t size);
/// 1 when the item has holds that it can fill (or the count fails), else 0.
bool SIP_ItemHasHolds(const SipItem &item);
/// The date (9 bytes) and hour (5 bytes) of an 18-character self-check date: the first 8
/// characters and characters 13 to 16; false (today and now written) when the date is not a
/// valid YYYYMMDD date.
bool SIP_Date(const char *text, char *date, char *hour);
/// [Circulation] ForceSelfService, empty when missing.
std::string SIP_ForceSelfService();

/// The renewal checks of the item's loan, read into rec (the caller frees it) and into the
/// loan structure: 105, 201 (when borrower is not 0 and not the loan's borrower), 114, 152,
/// 150, 147, or 0.
int SIP_RenewalChecks(const SipItem &item, const SipBorrower &ben, long borrower, Record *rec);
/// Renews the loan of the last SIP_RenewalChecks: the new due date from "RENEWMAX" or the
/// calendar; nothing is written when it is not later than the current one (*renewed false).
/// Otherwise the loan is updated, counted and charged. 0 or the failing step's result.
int SIP_Renew(const SipItem &item, const SipBorrower &ben, Record *rec, bool *renewed);
