// Files and folders of the client: copies that replace their target whole, tree removal that
// never leaves the tree, folder paths, and unique temporary files.
#pragma once

#include <string>

/// Copies the source into the target's place: the copy goes to a new temporary file (mode 0600)
/// in the target's folder, which is renamed over the target only when the whole copy is
/// written. 1 done; 0 when the source cannot be read or the copy cannot be written, the old
/// target then whole and no temporary file left.
int CopyFileData(const char *sourcePath, const char *targetPath);
/// Removes a file, or a folder with everything below it. A symbolic link is removed itself,
/// never followed. 1 when the path is gone; 0 when it did not exist or could not be removed.
int DeletePathTree(const char *path);
/// Creates every folder of an absolute path, the last part included. 1 when all exist as
/// folders afterwards; 0 for a relative path or a folder that cannot be created.
int CreateFolderPath(const char *path);
/// A new, empty file of mode 0600 with an unpredictable name, created exclusively in TempDir
/// ([Main] TempDir of the common ini; by default the per-user folder "korvella-<uid>" of mode
/// 0700 under the system's temporary directory, $TMPDIR or /tmp). TempDir is created 0700 when
/// missing and must be a folder of this user, not a link. Its path in out; false (out empty)
/// when no such file could be made.
bool MakeUniqueTempPath(std::string &out);
