// Small secrets kept in files of the user's (the saved login of password.dat): sealed with
// AES-256-GCM under a key of the user's own, so that the file alone, or under another account
// or key, gives nothing away and any change to it is seen.
//
// Sealed value (bytes):
//   off  width  content
//     0      4  "KVS1"
//     4     12  random nonce
//    16      n  the value encrypted (n = the value's length)
//  16+n     16  the GCM tag, over the value and the label (its role, as "password")
//
// The key: 32 random bytes in $XDG_CONFIG_HOME/korvella/login.key ($HOME/.config when the
// variable is unset), made on first use (folder 0700, file 0600, exclusive). A key file that is
// not a plain file of this user of 32 bytes, or that others may read, is not used.
//
// Counted-value files (password.dat, stationid.dat): the values one after another, each a
// three-digit decimal byte count and that many bytes.
#pragma once

#include <string>
#include <vector>

/// The key file's path.
std::string UserSealKeyPath();
/// The sealed form of the value; false when the key cannot be had.
bool SealValue(const std::string &value, const std::string &label, std::string &sealed);
/// 1 opened into value; 0 the bytes are no sealed value (an older form); -1 a sealed value
/// this key does not open, or one changed since (value empty).
int OpenSealedValue(const std::string &sealed, const std::string &label, std::string &value);

/// The values of a counted-value file; false when it cannot be read or is malformed (values
/// then holds those read before the fault).
bool ReadCountedValues(const std::string &path, std::vector<std::string> &values);
/// Replaces the file: the old one is deleted, the new one created exclusively with mode 0600.
/// A value longer than 999 bytes, or a file that cannot be made, gives false and no file.
bool WriteCountedValues(const std::string &path, const std::vector<std::string> &values);
