// Record locks between clients: one lock file per record of a pool's file in the temporary
// directory (section Directories, key Temp), "%s/%s%03d%09ld.lck" of that directory, the
// application pool's name, the storage file number and the record number. The file holds the
// locking user's name without a line end.
#pragma once

/// The lock state of record number of the current pool and file for the user of the request
/// header that begins record: 1 free, 0 locked by that user (the whole name equal), 2 locked
/// by another, -1 no Temp directory or an unreadable lock file. *path (may be null) names the
/// lock file; null only without a Temp directory.
int LOCK_Check(const char *record, long number, const char **path);
/// Creates the lock file exclusively holding user: 0, 1 when it exists already, -1 when it
/// cannot be written.
int LOCK_Take(const char *path, const char *user);
