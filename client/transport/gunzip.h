// Unpacking a gzip file the file transfer received compressed.
#pragma once

constexpr int kGunzipNoGzip = 11;    // the gzip file cannot be opened
constexpr int kGunzipWriteFailed = 12; // the target cannot be made or written, or reading failed

/// Restores the gzip file's content into the target (created or cut, mode 0600); in text mode
/// (binary false) every LF is written as CR LF. 0, kGunzipNoGzip or kGunzipWriteFailed.
int GunzipFile(const char *gzipPath, const char *targetPath, bool binary);
