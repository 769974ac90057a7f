// Files that hold secrets, and configuration texts with their secret values masked.
//
// A secret-holding file is never shown, fetched, stored or listed by a page or a file command:
//   - a user table: every file named users.tab or farlink_users.tab, in any folder, and every
//     file a configuration names as UserTab;
//   - a key file: every file a configuration names as DESKey, AdminKey or KeyFile;
//   - a web session store: the file of [WebApp] Log with its side files (".idx", ".lck",
//     ".lck" + id), and every file a session there names by a FILE_ entry.
// The configurations read are the given set and every "*.cfg" file of ../etc. Paths are
// compared resolved (".." steps and links) and by the file's identity (device and inode), so
// no other spelling of a path gets past; a backup of one of those files (its name, or its
// name followed by a six-digit date) is as secret, and so is every file with more than one
// link, since a hard link may name any file under a harmless name.
//
// A configuration text (a ".cfg" file, or a dated backup of one: "korvella.cfg270101") is shown with the value of every secret key replaced
// by SEC_MASK: a key whose name ends with PASSWORD, PASSWD, PWD or SECRET, or is PASS (the
// mask reads as a comment, so a masked file holds no value there). A masked text stored back
// keeps the stored values of the keys it still shows masked.
#pragma once

#include <string>
#include <vector>

#include "server/foundation/par.h"

/// What a masked secret value reads as.
constexpr const char *SEC_MASK = "********";

/// The secret-holding files, resolved.
struct SecretFiles {
    std::vector<std::string> paths;
};

/// Collects the secret-holding files that config and the configuration files of ../etc name.
void SEC_Collect(ParamSet config, SecretFiles *out);
/// True when path names a secret-holding file: by its name, or resolved (a file that is not
/// there yet by its resolved folder and its name).
bool SEC_IsSecret(const SecretFiles &files, const char *path);
/// True for a configuration file or a dated backup of one (a name ending ".cfg", or ".cfg" and
/// six digits; letters compared without case).
bool SEC_IsConfig(const char *path);
/// True when a configuration key holds a secret value.
bool SEC_SecretKey(const char *name);
/// The configuration text with every secret value masked.
std::string SEC_MaskConfig(const std::string &text);
/// The configuration text to store: each secret value given as SEC_MASK takes the value of
/// the same key (same section, same occurrence) in stored; without one it is left empty.
std::string SEC_KeepSecrets(const std::string &text, const std::string &stored);
