// The user-table right a record change asks, by the file the record lies in: the same right
// for a request and for a batch command that change the same records.
#pragma once

struct ApplDictPool;
struct ApplDictFile;

// User-table permission numbers the rights checks name.
constexpr int USR_RIGHT_SEARCH = 1;
constexpr int USR_RIGHT_CATALOGUE = 2;
constexpr int USR_RIGHT_ITEMS = 3;
constexpr int USR_RIGHT_CIRCULATION = 4;
constexpr int USR_RIGHT_ACQUISITIONS = 6;
constexpr int USR_RIGHT_SERIALS = 7;
constexpr int USR_RIGHT_ADMIN = 9;
constexpr int USR_RIGHT_WEB = 11;
constexpr int USR_RIGHT_JOBS = 12;
// Marks of service users, not rights of a person. A front end that serves many people
// (the web catalogue, the XML interface, the self-check server) names the end user's address
// in its requests ("CLIENT_IP=" in the message text): only from a user with this mark does
// Server take it, for the patron throttle.
constexpr int USR_RIGHT_FRONT_END = 13;
// The web catalogue's service user: may make a web session a patron's without his password
// (the patron look-up without action, for a patron the web server authenticated).
constexpr int USR_RIGHT_WEB_FRONT_END = 14;

/// The same for a file of an application pool, found through the pool's name table; the
/// cataloguing right when the file has no record type there.
int USR_FileRight(const ApplDictPool *pool, const ApplDictFile *file);
/// The same for a file named by its name in the pool (as a FILE= parameter names it).
int USR_FileNameRight(const ApplDictPool *pool, const char *fileName);

/// The permission that a client function asks at its login (C0111 names it with a
/// sub-function): the number its line in the function table at path gives. Each line (not a
/// comment, "*") holds the function, the sub-function and the permission number, separated
/// by blanks. -129 when the pair has no line or the table cannot be read.
int USR_FunctionRight(const char *path, const char *function, const char *subFunction);
