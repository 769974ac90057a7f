// Whole-file replacement under a lock, the one way the client changes a file it shares with
// sibling programs (ini files, month.dat).
//
// Files beside the target "<file>":
//   <file>.lock  lock file: an exclusive flock on it is held while the file is read, changed
//                and replaced; it stays in place (the rename replaces the file, never the lock)
//   <file>.tmp   the new content while it is written: created exclusively (a stale one from a
//                killed writer is removed first), flushed to disk, then renamed over <file>
// A reader that does not lock sees the old file or the new one whole; a writer killed at any
// moment leaves the last completed content.
#pragma once

#include <functional>
#include <string>

/// Reads the file's content (empty when it is missing) under the lock, lets change edit it and
/// writes the result in its place. change returns false to leave the file as it is. True when
/// the file holds the new content (or change declined); false when the lock, the temporary
/// file or the rename failed, the old file then whole and no temporary file left.
bool ReplaceFileLocked(const std::string &path, const std::function<bool(std::string &)> &change);

/// The whole content of a file, or false when it cannot be read.
bool ReadWholeFile(const std::string &path, std::string &content);
