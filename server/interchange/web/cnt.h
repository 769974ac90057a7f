// Access counters per library, in the counter file of [WebApp] Counter. Its lock is also the
// lock under which the web session store is read and written back: held while a run reads its
// session and while it writes it back, never across the run's Server calls or page.
//
// Counter file: 10-byte records without separators,
//   offset 0  1 byte   the library letter (first character of the library code)
//   offset 1  9 bytes  the count, "%09ld"
// Read tolerantly byte by byte: a capital letter starts a record with count 0, up to nine
// following digits make its count, other bytes and digits before the first letter are passed
// over. The lock is an exclusive, waiting lock on the first byte.
#pragma once

/// Opens (or creates) the counter file, takes its lock and reads the records. 0, -112 (value
/// "OPEN", "SEEK" or "LOCK") or -102.
int CNT_Lock();
/// Writes the records back with the accesses counted since, releases the lock and closes the
/// file; 0 when not locked, -112.
int CNT_Unlock();
/// Counts one access for the current library's letter; the next CNT_Unlock adds it to what the
/// file then holds. 0.
int CNT_Access();
/// The current library's count for a page by web message 250 with six to nine "%c" into *out
/// (static buffer; null on failure). 0, -110 or -111.
int CNT_FrmCounter(const char **out);
