// Users and permissions: the user table file, its entries in memory, the user check with its
// verification cache, and the permission test.
//
// User table file: text lines ended by a newline, at most 79 characters with the newline.
// A line beginning with "*" is a comment, skipped on loading and copied on every rewrite.
// Every other line is one user:
//
//   columns  width  content
//    1-10     10    user name, upper case, left-justified, blank-padded
//    11        1    user group, one digit "0" to "9" (another character loads as 9)
//    12-15     4    "0000" when written; ignored when read
//    16-47    32    permission flags: column 15 + n is "1" when permission n is granted
//    48-77   0-30   password field:
//                     empty                 the empty password
//                     "$" C SSSSSSSSSSSS HHHHHHHHHHHHHHHH   (30 characters) salted hash:
//                       C  cost letter: "A" + k, 2^k iterations of PBKDF2-HMAC-SHA256
//                       S  the 9-byte salt, base64 (12 characters)
//                       H  the first 12 bytes of the derived key, base64 (16 characters)
//                     1-10 other characters     an older entry: the password scrambled with
//                                           the system's short-text scrambler; accepted at
//                                           one successful check and then rehashed
//                     anything else, or a line shorter than 47 columns: no password matches
//
// Passwords are upper-cased when stored and compared as given (case mattering), both
// without trailing blanks; names and passwords hold at most 10 characters.
//
// Rewrites (password change, update, delete, create) are exclusive and atomic: they lock the
// fixed lock file USR_TempName(path) (mode 0600), build the new table in a uniquely named
// temporary file (mode 0600) in the same directory, sync it, rename it over the table and
// unlock. A crash at any point leaves the old or the new table.
#pragma once

#include <cstddef>
#include <cstdint>

struct UserTable;

constexpr int USR_NAME_LEN = 10;
constexpr int USR_PASSWORD_LEN = 10;
constexpr int USR_PERMISSIONS = 32;
constexpr int USR_LINE_SIZE = 80;         // a line with its newline and a terminator
constexpr int USR_FIELD_COLUMN = 47;      // the password field begins after this column
constexpr int USR_HASH_FIELD_LEN = 30;    // length of the salted-hash password field
constexpr int USR_DEFAULT_HASH_COST = 19; // 2^19 iterations

// Kinds of the stored password field.
constexpr uint8_t USR_PWD_EMPTY = 0;    // the empty password
constexpr uint8_t USR_PWD_HASH = 1;     // salted hash
constexpr uint8_t USR_PWD_LEGACY = 2;   // older scrambled form
constexpr uint8_t USR_PWD_UNUSABLE = 3; // malformed: no password matches

// Results (message numbers).
constexpr int USR_E_NOTABLE = -121;  // no user table given
constexpr int USR_E_MEMORY = -122;   // no memory for the entries
constexpr int USR_E_USER = -124;     // unknown user, no or too long name, no entry
constexpr int USR_E_PASSWORD = -125; // wrong or no password
constexpr int USR_E_OPEN = -126;     // the table cannot be opened or created
constexpr int USR_E_TEMP = -127;     // lock or temporary file failed; the table is unchanged
constexpr int USR_E_APPEND = -128;   // the new user's line cannot be written
constexpr int USR_E_PERM = -129;     // permission not granted; deleting SYS

/// One user of the table.
struct UserEntry {
    UserEntry *next;                         // following entry in file order
    char name[USR_NAME_LEN + 1];             // trailing blanks removed
    char password[USR_PASSWORD_LEN + 1];     // plain password to store: used by USR_Create, and by
                                             // USR_Update when new_password is 1; loading leaves it
                                             // empty (stored passwords are never held in plain)
    uint8_t group;                           // 0 to 9
    uint8_t permissions[4];                  // permission n: bit (n-1)%8 of byte (n-1)/8
    uint8_t new_password;                    // USR_Update: 1 = store password, 0 = keep credential
    uint8_t credential_kind;                 // USR_PWD_*
    char credential[USR_HASH_FIELD_LEN + 1]; // the stored password field as in the file
};

// ---- Table ----

/// Loads the user table file into table; a missing file is created with the user SYS when
/// [Files] UserInitPwd gives an initial administrator password. 0 also when already loaded;
/// -121, -122, -126 or the creation's result.
int USR_Open(const char *path, UserTable *table);
/// Frees all entries and clears the loaded flag (and the current user when it was one of
/// them); 0.
int USR_Close(UserTable *table);
/// Creates the table file at path with its first user SYS (group 0, all permissions) and the
/// configured initial administrator password; -126 when none is configured or the file cannot
/// be written.
int USR_Init(const char *path);

// ---- Checks ----

/// Checks name and password against the loaded table COMM.user_table and makes the entry the
/// current user; -124 without a name (or one longer than 10 characters, or no table), -125
/// for an unknown user and for a wrong password alike. Every refusal of a name takes one
/// hash verification: a user that does not exist is verified against a dummy hash of the
/// table's cost, so the time of a refusal tells nothing about the name. USR_PrepareCheck,
/// USR_RunPendingCheck and USR_FinishCheck in a row.
int USR_Check(const char *name, const char *password);

/// The longest secret a check takes: a staff password has at most USR_PASSWORD_LEN characters,
/// a patron's password (verified by the handlers) at most this many.
constexpr size_t USR_SECRET_MAX = 64;

/// A password check whose hash verification is still to run (on any thread).
struct UsrPendingCheck {
    char field[USR_HASH_FIELD_LEN + 1] = {}; // the user's hash field, or the dummy hash
    char secret[USR_SECRET_MAX + 1] = {};    // the given password without trailing blanks
    size_t length = 0;
    long patron = -1;   // the patron whose password it is; -1 for a staff login
    bool known = false; // false: refused whatever the verification says
    bool match = false; // set by USR_RunPendingCheck
    UsrPendingCheck() = default;
    UsrPendingCheck(const UsrPendingCheck &) = default;
    UsrPendingCheck &operator=(const UsrPendingCheck &) = default;
    ~UsrPendingCheck();
};
constexpr int USR_PENDING = 1; // USR_PrepareCheck: the job needs its hash verified

/// The quick part of USR_Check: 0 (a pair verified before, an empty password, an older entry
/// that matched: current user set) or -124 as USR_Check; else USR_PENDING with job filled.
int USR_PrepareCheck(const char *name, const char *password, UsrPendingCheck *job);
/// 1 with the current user set when the pair of name and password is one verified before
/// (the verification cache), else 0 and nothing changes: a remembered login costs no hash and
/// is answered before any throttle of failed checks.
int USR_Remembered(const char *name, const char *password);
/// The slow part: verifies job's secret against its field (thread-safe; touches nothing else).
void USR_RunPendingCheck(UsrPendingCheck *job);
/// Ends a check of name that USR_PrepareCheck left pending, with the verified job: 0 with the
/// current user set (the pair is remembered as verified), or -125. A user whose stored field
/// changed meanwhile is refused.
int USR_FinishCheck(const char *name, const UsrPendingCheck *job);
// ---- Patron verifications ----
//
// A patron's password that passed its salted-hash check is remembered, as staff logins are,
// by a keyed digest of patron, password and stored hash (never the password itself): for
// USR_PATRON_MEMORY_S seconds after the check, at most USR_PATRON_MEMORY_MAX patrons (the
// oldest forgotten first). A changed stored hash no longer matches, and the patron's entry is
// dropped with it; a wrong password is never remembered.
constexpr int USR_PATRON_MEMORY_S = 15 * 60;
constexpr size_t USR_PATRON_MEMORY_MAX = 4096;

/// 1 when the password of patron was verified against storedHash within the memory, else 0;
/// now: seconds of the date clock.
int USR_PatronRemembered(long patron, const char *secret, size_t length, const char *storedHash,
                         int64_t now);
/// Remembers a verified password of patron against storedHash (replacing what was kept).
void USR_PatronRemember(long patron, const char *secret, size_t length, const char *storedHash,
                        int64_t now);
/// Salted hashes verified so far by this process (every thread): the tests' hash counter.
uint64_t USR_HashCount();

/// 0 when permission n (1 to 32) of the entry is granted; -129 when not, -124 without entry.
int USR_CheckPerm(const UserEntry *entry, int n);
/// The system identity of batch and start-up code that runs without a login: named
/// "*SYSTEM*", group 0, every permission, no password. It is never part of a user table.
UserEntry *USR_SystemUser();
/// Makes the system identity the current user of COMM.
void USR_SetSystemUser();

// ---- Changes of the file (the path is the one USR_Open loaded, else [Files] UserTab) ----

/// Checks name and old password, then stores the new password (upper-cased, at most 10
/// characters) in the file and in the current user's entry; the check's result, -125 without
/// a new password, -126, -127.
int USR_ChgPwd(const char *name, const char *oldPassword, const char *newPassword);
/// Rewrites every line of the entry's user (name upper-cased) from the entry; -124 when the
/// table holds no such user, -126, -127.
int USR_Update(const UserEntry *entry);
/// Removes every line of the user (name upper-cased); 0 without a name, -129 for SYS, -124
/// when the table holds no such user, -126, -127.
int USR_Delete(const char *name);
/// Upper-cases the entry's name and password in place and appends its line; -124 without a
/// name, -127, -128.
int USR_Create(UserEntry *entry);

// ---- Lines ----

/// Parses one table line (not a comment) into entry; the line may end with a newline.
void USR_ParseLine(const char *line, UserEntry *entry);
/// Formats entry as a line with its newline into line (USR_LINE_SIZE bytes); its length.
int USR_FormatLine(const UserEntry *entry, char *line);
/// The fixed lock-file name of path: the first character of the file's own name replaced by
/// "_" (path + ".lck" when that gives the path itself); into name of size bytes. 0, or -1
/// when it does not fit.
int USR_TempName(const char *path, char *name, int size);

// ---- Settings and test seams ----

/// Sets the cost of new hashes: 2^k iterations, k from 1 to 25; 0 or -1 for another k.
/// The salted hash field (USR_HASH_FIELD_LEN characters and a terminator) of a secret of
/// length characters: the one form every password the system keeps is stored in. 0, or -1
/// when no hash can be made.
int USR_HashSecret(const char *secret, size_t length, char *field);
/// 1 when field is the salted hash of the secret, else 0 (also for a malformed field).
int USR_VerifySecret(const char *field, const char *secret, size_t length);
int USR_SetHashCost(int k);
/// Turns the verification cache of USR_Check on (1) or off (0); on by default.
void USR_SetCache(int on);
/// Tests only: called at each stage of a rewrite (1 locked, 2 temporary file created, 3 half
/// written, 4 written and synced, 5 renamed); null removes it.
void USR_TestHook(void (*hook)(int stage));
