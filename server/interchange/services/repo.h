// Object repository: one digital object per bibliographic or item record, kept as a plain file
// "<key>.<ext>" in a DOC folder (at most 500 files each) under [Directories] Objects. The key
// is the pool letter and the record number ("%c%08ld"), with "I" between for items
// ("%cI%08ld"). Web users get addresses of per-session symbolic links in [Directories] Temp,
// published under [Templates] SymbolAlias. Every call works on the current pool and file.
#pragma once

#include <cstdint>

constexpr int REPO_E_NOT_CONFIGURED = -17; // no Objects folder
constexpr int REPO_E_RECORD = -502;        // record number below 1
constexpr int REPO_E_NO_POOL = -151;       // no current pool
constexpr int REPO_E_FILE = -152;          // current file neither bibliographic nor item file
constexpr int REPO_E_NO_OBJECT = -170;     // no stored object for the record
constexpr int REPO_E_NO_SOURCE = -172;     // no source file given, or one outside Temp
constexpr int REPO_E_STORE = -173;         // the object was not stored, moved or deleted

constexpr int REPO_URL_SIZE = 1024; // the address area of REPO_ObjectURL, terminator included
constexpr int REPO_MAX_FILES = 500; // files per DOC folder

/// Kind of the current file: 0 bibliographic, 1 item, 2 other.
int REPO_ObjectType();
/// The record's stored file: 0 and *path (static, valid until the next call), or an error.
int REPO_GetObject(long id, const char **path);
/// Moves source (a file inside Temp) into the repository as the record's object with the
/// extension (1 to 4 of a-z, 0-9, any case): 0 and *path (static), or an error.
int REPO_PutObject(const char *source, const char *ext, long id, const char **path);
/// Deletes the record's object: 0, -173, or the error of REPO_GetObject.
int REPO_DelObject(long id);
/// Writes the web address of the object into url (REPO_URL_SIZE bytes): for a web session a
/// fresh link in Temp under SymbolAlias with "?MI-SS", else the path under ObjectAlias.
/// Returns path.
const char *REPO_ObjectURL(const char *path, char *url);
/// Removes the links of the web session (a 20-character id of letters and digits) from Temp.
/// Returns session. Neither call lists Temp, but once a process for each Temp: the links are
/// known from their making (and from that one listing, those that an earlier run left).
const char *REPO_DelSymlinks(const char *session);
/// A page's display that may make the session's links again: the links go as by
/// REPO_DelSymlinks, but a link the page then makes again with the same name and object is kept
/// as it is (no file removed and made anew in Temp); REPO_EndSymlinks at the page's end removes
/// those not made again. Returns session.
const char *REPO_RetireSymlinks(const char *session);
void REPO_EndSymlinks();
/// Tests only: how many times Temp has been listed in this process.
int REPO_TempListings();
/// Returns path unchanged.
const char *REPO_ReducePath(const char *path);
/// 1 when the request may see the object of the record, else 0.
int REPO_CheckPerm(uint32_t id);
/// The permission rule alone: 1 for letter 'P', for a staff request (user -1), for 'U' with a
/// logged-in web user (id 1 or above), for 'I' when address passes [IpfilterOBJECTS]; else 0.
int REPO_PermitLetter(char letter, int32_t user, const char *address);
/// Fills the record layer's hooks of the object address and permission.
void REPO_InstallHooks();
