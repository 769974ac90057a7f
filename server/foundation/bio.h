// Files and directories: the one way in which the server touches files.
//
// Two kinds of access share one handle: buffered streams (BIO_Open ... BIO_GetPos) for text
// and sequential data, and unbuffered descriptors (BIO_L..., BIO_SH...) with 64-bit offsets,
// byte-range locks and durable commits for the storage engine, queue and counter files.
// Every operation reports with a small integer code and never logs.
//
// Mode letters:
//   letter  BIO_Open (stream)         BIO_LOpen (descriptor)          BIO_SHOpen (descriptor)
//   'I'     read                      read only                       read only
//   'O'     write, create/truncate    write only, create 0664/trunc.  write only, must exist
//   'E'     append, create if missing write only appending, create    (as other)
//   'X'     (as other)                read/write, create, no truncate (as other)
//   'C'     (as other)                (as other)                      read/write, create 0664
//   other   read/write, must exist    read/write, must exist          read/write, must exist
// Positioning letters: 'A' absolute offset, 'B' beginning, 'E' end, 'R' relative to current.
//
// Directory listing entry (BIO_GetDirectory), 188 bytes, three terminated text fields:
//   offset  width  content
//   0       160    file name, cut to 159 bytes without splitting a UTF-8 sequence
//   160     12     file size, "%09lld" (at least 9 digits, zero-padded)
//   172     16     modification time, local, "YYYYMMDDHHMI" (12 digits)
//
// Temporary names (BIO_TmpFile): directory, '/' unless it ends in one, 12 letters A-Z, ".TMP".
#pragma once

#include <cstdint>
#include <cstdio>

/// Descriptor value of a handle whose descriptor is not open.
constexpr int BIO_NO_FD = -1;
/// Bytes of the name field of a handle.
constexpr int BIO_NAME_LEN = 102;
/// Bytes of the shared path buffer and of the BIO_FindFile result (terminator included).
constexpr int BIO_PATH_LEN = 4096;

// File handle of every file access.
struct BioFile {
    int descriptor;          // unbuffered descriptor; BIO_NO_FD (-1) = not open
    FILE *stream;            // buffered stream; null = not open
    char name[BIO_NAME_LEN]; // the path, kept by the owner of the handle
};

// One entry of a directory listing; see the layout above.
struct BioDirEntry {
    char name[160];
    char size[12];
    char mtime[16];
};
static_assert(sizeof(BioDirEntry) == 188, "directory entries are 188 bytes");

/// Filter of BIO_GetDirectory: non-zero keeps the file name.
using BioFilter = int (*)(const char *name);

// ---- Handles ----

/// Clears the handle (descriptor -1, stream null, empty name); returns it.
BioFile *BIO_Init(BioFile *file);

// Streams.

/// Opens the stream by mode letter; kind 'T' or 'B' makes no difference. 0 or -1.
int BIO_Open(BioFile *file, const char *path, char mode, char kind);
/// Permissions of the logs, journals and runtime files the programs create: owner only.
constexpr unsigned BIO_PRIVATE = 0600;
/// As BIO_Open; a file it creates gets the permissions perms (an existing file keeps its own).
int BIO_OpenMode(BioFile *file, const char *path, char mode, char kind, unsigned perms);
/// Closes the stream; 0 when it was not open, else the close's result (0 or -1).
int BIO_Close(BioFile *file);
/// Writes n bytes; 0 when all were written, else -1.
int BIO_Write(BioFile *file, const void *bytes, int n);
/// Writes text as it is (the caller supplies any newline); 0 or -1.
int BIO_PutLine(BioFile *file, const char *text);
/// Reads up to n bytes: the count read (0 when standing exactly at the end), -1 when the end
/// was already reached before this call, -2 on a read error. After -1/-2 the end and error
/// indications are cleared so that the next call reads again.
int BIO_Read(BioFile *file, void *buffer, int n);
/// Reads one line (newline included) of at most size-1 bytes; 0, -1 at end, -2 read error.
int BIO_GetLine(BioFile *file, char *buffer, int size);
/// Positions the stream; 0, or -1 when positioning fails or the letter is unknown.
int BIO_SetPos(BioFile *file, int64_t offset, char how);
/// The stream's position, or -1.
int64_t BIO_GetPos(BioFile *file);

// Descriptors.

/// Opens the descriptor by mode letter; 0, or -1 (the handle then holds -1).
int BIO_LOpen(BioFile *file, const char *path, char mode, char kind);
/// As BIO_LOpen; a file it creates gets the permissions perms (an existing file keeps its own).
int BIO_LOpenMode(BioFile *file, const char *path, char mode, char kind, unsigned perms);
/// Opens the descriptor by the BIO_SHOpen column; kind and share have no effect. 0 or -1.
int BIO_SHOpen(BioFile *file, const char *path, char mode, char kind, int share);
/// Closes the descriptor unless it is -1 and sets it to -1; 0 or the close's result.
int BIO_LClose(BioFile *file);
/// Writes n bytes; 0 when all were written, else -1.
int BIO_LWrite(BioFile *file, const void *bytes, int n);
/// The number of bytes read; -1 at end of file and on a read error.
int BIO_LRead(BioFile *file, void *buffer, int n);
/// Positions the descriptor; the new position, or -1 (position unchanged for an unknown letter).
int64_t BIO_LSetPos(BioFile *file, int64_t offset, char how);
/// The descriptor's position, or -1.
int64_t BIO_LGetPos(BioFile *file);
/// Locks n bytes from the current position for this process, waiting while another process
/// holds a lock on any of them (n = 0: to the end of the file and beyond); 0 or -1.
int BIO_LLock(BioFile *file, int64_t n);
/// Releases the lock on n bytes from the current position; 0 or -1.
int BIO_LUnlock(BioFile *file, int64_t n);
/// Makes everything written through the descriptor durable (data and size); 0, or -1 when the
/// descriptor is not open or the sync fails.
int BIO_LCommit(BioFile *file);

// ---- Files and directories ----

/// Copies path into the shared path buffer and returns the buffer; null when it does not fit.
char *BIO_CompletePath(const char *path);
/// 1 when path names an existing entry (links followed), else 0.
int BIO_FileExist(const char *path);
/// The file's size in bytes, or -1 when it cannot be examined.
int64_t BIO_GetLength(const char *path);
/// Writes the modification time (local) as "Thu Dec 19 09:05:00 2024" (24 characters and a
/// terminator; destination holds at least 25 bytes); 0 or -1.
int BIO_GetDate(const char *path, char *destination);
/// Removes the file; 0 or -1.
int BIO_Delete(const char *path);
/// Moves the file to newPath, replacing a file there atomically (the target is never removed
/// first; across file systems the copy goes to a temporary file beside the target, which is
/// then renamed). Every '\' in either path counts as '/'. 0 or -1.
int BIO_Rename(const char *oldPath, const char *newPath);
/// Copies the file: 0, or -1 source not opened, -2 target not opened, -3 read error,
/// -4 write error, -5 source close failed, -6 target close failed.
int BIO_Copy(const char *sourcePath, const char *targetPath);
/// Creates one directory with permissions 0755; 0 or -1.
int BIO_Mkdir(const char *path);
/// A new temporary file name in directory from unpredictable letters (caller frees it with
/// MEM_Free), or null. With check 0 the name is made without looking at the file system; with
/// check above 0 the file is created empty, exclusively and with permissions 0600 (up to three
/// names are tried), so that no other process can take or pre-place it.
char *BIO_TmpFile(const char *directory, int check);
/// Lists up to max regular files of directory (links followed) in file-system order, passing
/// over files the filter refuses and then the first skip accepted ones; returns the count stored.
int BIO_GetDirectory(const char *directory, BioDirEntry *table, int max, int skip,
                     BioFilter filter);
/// The path of the first regular file below directory (depth first, file-system order) whose
/// name begins with prefix; subdirectories beginning with '.' and symbolic links to
/// directories are not entered. Static buffer, overwritten by the next search; null for none.
const char *BIO_FindFile(const char *directory, const char *prefix);
/// Makes linkPath a symbolic link to target: 0, -1 target not examinable or link not made,
/// -2 target not a regular file, -3 an existing entry could not be removed.
int BIO_Symlink(const char *target, const char *linkPath);
/// Removes the link at path: 0, -1 not examinable, -2 leads to a directory or pipe,
/// -3 removal failed.
int BIO_SymUnlink(const char *path);
