// Files and directories: streams, descriptors, locks and the file-system services.
#include "server/foundation/bio.h"
#include "server/foundation/bio_aside.h"

#include "server/foundation/mem.h"
#include "server/foundation/str.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Shared path buffer and the result buffer of BIO_FindFile; live for the whole process.
char pathBuffer[BIO_PATH_LEN];
// BIO_FindFile returns a pointer to this buffer, so the next successful search overwrites the
// path; a caller that needs it longer must copy it.
char foundBuffer[BIO_PATH_LEN];

// Mode for files created through BIO_LOpen and BIO_SHOpen, before the process's umask takes bits
// away.
constexpr mode_t CREATE_MODE = 0664;
constexpr int COPY_CHUNK = 4096;

bool usable(const char *path) {
    return path != nullptr && path[0] != '\0';
}

// 'A' and 'B' both count from the start; offsetFor makes the difference. With offset 100, 'A'
// lands on byte 100, 'B' on byte 0 and 'E' on the end of the file. The -1 for an unknown letter
// differs from every SEEK_ value, so callers test for a negative result.
int whence(char how) {
    switch (how) {
    case 'A':
        return SEEK_SET;
    case 'B':
        return SEEK_SET;
    case 'E':
        return SEEK_END;
    case 'R':
        return SEEK_CUR;
    default:
        return -1;
    }
}

// The offset that goes with a positioning letter ('B' and 'E' ignore the caller's offset).
int64_t offsetFor(char how, int64_t offset) {
    return how == 'A' || how == 'R' ? offset : 0;
}

// Opening can be cut short by a signal, for instance on a slow device; only that case is repeated.
// The mode counts only when flags hold O_CREAT.
int openRetry(const char *path, int flags, mode_t mode) {
    int fd;
    do {
        fd = open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int closeFd(int fd) {
    // A close interrupted by a signal has released the descriptor on this platform: no retry.
    return close(fd) == 0 || errno == EINTR ? 0 : -1;
}

// Unpredictable capital letters for temporary names.
bool randomLetters(char *out, int n) {
    // One round of 32 bytes usually fills the 12 letters asked for, but bytes can be rejected or
    // fewer delivered, so the loop goes on until n are stored. No terminator is written.
    int filled = 0;
    while (filled < n) {
        unsigned char bytes[32];
        ssize_t got = getrandom(bytes, sizeof bytes, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t i = 0; i < got && filled < n; ++i) {
            // 256 is 9 * 26 + 22, so without the skip the values 234 to 255 would give "A" to "V"
            // a tenth chance each and the other letters only nine. Byte 233 is the last one taken
            // and gives "Z".
            if (bytes[i] >= 234) continue; // 234 = 9 * 26: keeps the letters uniform
            out[filled++] = static_cast<char>('A' + bytes[i] % 26);
        }
    }
    return true;
}

// Builds directory + '/' + 12 letters + ".TMP" in a heap block the caller frees with MEM_Free.
char *tmpName(const char *directory) {
    size_t dirLen = std::strlen(directory);
    bool slash = dirLen > 0 && directory[dirLen - 1] == '/';
    // For "/tmp" this is 4 + 1 + 12 + 4 + 1 = 22: directory, slash, letters, ".TMP" and
    // terminator. The block is never smaller than 202 bytes.
    size_t need = dirLen + (slash ? 0 : 1) + 12 + 4 + 1;
    char *name = static_cast<char *>(MEM_Alloc(need < 202 ? 202 : need));
    if (name == nullptr) return nullptr;
    std::memcpy(name, directory, dirLen);
    size_t at = dirLen;
    if (!slash) name[at++] = '/';
    if (!randomLetters(name + at, 12)) {
        MEM_Free(name);
        return nullptr;
    }
    // The fifth byte copied is the terminator, which randomLetters does not write.
    std::memcpy(name + at + 12, ".TMP", 5);
    return name;
}

// BIO_Rename takes paths with either separator; a name that really contains a backslash can
// therefore not be given to it.
std::string slashes(const char *path) {
    std::string s(path);
    for (char &c : s)
        if (c == '\\') c = '/';
    return s;
}

// "a/b" gives "a" and "b" gives ".". The root is a case of its own, because cutting "/b" before
// its slash would leave an empty path.
std::string folderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Copies from to a new temporary file beside to, makes it durable and renames it over to.
// The old content of to stays in place until the rename replaces it in one step.
int replaceByCopy(const std::string &from, const std::string &to) {
    struct stat st;
    if (stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    std::string folder = folderOf(to);
    // The temporary file must lie in the target's own folder: rename works only within one file
    // system, and that is the very limit that led here.
    char *tmp = BIO_TmpFile(folder.c_str(), 1);
    if (tmp == nullptr) return -1;
    int rc = BIO_Copy(from.c_str(), tmp);
    if (rc == 0) {
        BioFile f;
        BIO_Init(&f);
        // 'X' opens for writing without truncating; 'O' would empty the copy just made.
        rc = BIO_LOpen(&f, tmp, 'X', 'B');
        if (rc == 0) {
            // The temporary file was created with mode 0600 and takes the source's permission bits
            // here; owner and times are not carried over. The sync must come before the rename, or
            // a crash could leave the target's name on content that never reached the disk.
            if (fchmod(f.descriptor, st.st_mode & 07777) != 0 || BIO_LCommit(&f) != 0) rc = -1;
            if (BIO_LClose(&f) != 0) rc = -1;
        }
    }
    if (rc == 0 && rename(tmp, to.c_str()) != 0) rc = -1;
    // After any failure the temporary file goes and the target is untouched. After a successful
    // rename its name no longer exists, so nothing is removed.
    if (rc != 0) unlink(tmp);
    MEM_Free(tmp);
    return rc == 0 ? 0 : -1;
}

void formatEntry(BioDirEntry *entry, const char *name, const struct stat &st) {
    STR_nCopy(entry->name, name, sizeof entry->name);
    // The size field holds 11 digits; larger sizes (beyond 93 GB) show as all nines.
    char digits[32] = {};
    unsigned long long size = st.st_size < 0 ? 0 : static_cast<unsigned long long>(st.st_size);
    // At least nine digits, zero-padded: 1234 becomes "000001234", and larger sizes grow to at
    // most eleven.
    std::snprintf(digits, sizeof digits, "%09llu", size > 99999999999ULL ? 99999999999ULL : size);
    // Copies the full width of the field, not just the number; digits starts out zeroed, so the
    // bytes behind a short number are zeros too.
    std::memcpy(entry->size, digits, sizeof entry->size - 1);
    entry->size[sizeof entry->size - 1] = '\0';
    struct tm tm;
    time_t when = st.st_mtime;
    localtime_r(&when, &tm);
    // Local time as YYYYMMDDhhmm, twelve digits. The remainders do not change a normal date; they
    // bound the width of each part, so the text keeps its length.
    std::snprintf(entry->mtime, sizeof entry->mtime, "%04u%02u%02u%02u%02u",
                  unsigned(tm.tm_year + 1900) % 10000u, unsigned(tm.tm_mon + 1) % 100u,
                  unsigned(tm.tm_mday) % 100u, unsigned(tm.tm_hour) % 100u,
                  unsigned(tm.tm_min) % 100u);
}

// Depth-first search below the open directory dirFd (which it closes); path names it.
bool findIn(int dirFd, const std::string &path, const char *prefix, size_t prefixLen) {
    // From here the descriptor belongs to dir, and closedir releases it; only when fdopendir fails
    // must it be closed by hand.
    DIR *dir = fdopendir(dirFd);
    if (dir == nullptr) {
        close(dirFd);
        return false;
    }
    bool found = false;
    while (!found) {
        struct dirent *de = readdir(dir);
        if (de == nullptr) break;
        const char *name = de->d_name;
        struct stat st;
        // The first look does not follow links, to learn whether the entry is one. An entry that
        // vanished since readdir, or a link leading nowhere, is passed over and the search goes
        // on.
        if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        bool isLink = S_ISLNK(st.st_mode);
        // A link counts by what it leads to, but only as a file: a link to a directory is
        // never entered, so that a link loop cannot make the search endless.
        if (isLink && fstatat(dirfd(dir), name, &st, 0) != 0) continue;
        std::string full = path + "/" + name;
        if (S_ISREG(st.st_mode)) {
            // A match whose full path does not fit foundBuffer is skipped rather than cut. Entries
            // come in readdir's order, so among several matches no particular one is promised.
            if (std::strncmp(name, prefix, prefixLen) == 0 && full.size() < sizeof foundBuffer) {
                std::memcpy(foundBuffer, full.c_str(), full.size() + 1);
                found = true;
            }
        } else if (!isLink && S_ISDIR(st.st_mode) && name[0] != '.') {
            // The test for a leading dot keeps out "." and "..", which would recurse without end,
            // and hidden directories as well. O_NOFOLLOW makes the open fail if the directory was
            // swapped for a link after the check. One descriptor stays open for each level of
            // depth.
            int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) found = findIn(sub, full, prefix, prefixLen);
        }
    }
    closedir(dir);
    return found;
}

} // namespace

// Only marks the record as empty and closes nothing: called on a record in use, it would lose the
// open stream or descriptor.
BioFile *BIO_Init(BioFile *file) {
    if (file == nullptr) return nullptr;
    file->descriptor = BIO_NO_FD;
    file->stream = nullptr;
    std::memset(file->name, 0, sizeof file->name);
    return file;
}

// ---- Streams ----

int BIO_Open(BioFile *file, const char *path, char mode, char) {
    if (file == nullptr || !usable(path)) return -1;
    const char *how;
    switch (mode) {
    case 'I':
        how = "rb";
        break;
    case 'O':
        how = "wb";
        break;
    case 'E':
        how = "ab";
        break;
    default:
        // Any other letter means reading and writing a file that must already exist; "r+b" never
        // creates one.
        how = "r+b";
        break;
    }
    const char *full = BIO_CompletePath(path);
    if (full == nullptr) return -1;
    // An earlier stream in the record is overwritten, not closed, so close the record before using
    // it again. After a failed open the stream is null and the other calls refuse it.
    file->stream = std::fopen(full, how);
    return file->stream != nullptr ? 0 : -1;
}

// Same letters as BIO_Open, but a new file gets perms (less the umask) from the moment it exists,
// and the descriptor is not passed on to programs started by exec. An existing file keeps its
// mode.
int BIO_OpenMode(BioFile *file, const char *path, char mode, char, unsigned perms) {
    if (file == nullptr || !usable(path)) return -1;
    int flags;
    const char *how;
    switch (mode) {
    case 'I':
        flags = O_RDONLY;
        how = "rb";
        break;
    case 'O':
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        how = "wb";
        break;
    case 'E':
        flags = O_WRONLY | O_CREAT | O_APPEND;
        how = "ab";
        break;
    default:
        flags = O_RDWR;
        how = "r+b";
        break;
    }
    const char *full = BIO_CompletePath(path);
    if (full == nullptr) return -1;
    int fd = openRetry(full, flags | O_CLOEXEC, static_cast<mode_t>(perms));
    if (fd < 0) return -1;
    file->stream = fdopen(fd, how);
    if (file->stream == nullptr) {
        // A failed fdopen leaves the descriptor with the caller, so it must be closed here.
        closeFd(fd);
        return -1;
    }
    return 0;
}

int BIO_Close(BioFile *file) {
    if (file == nullptr || file->stream == nullptr) return 0;
    // fclose writes out what is still buffered, so -1 can mean lost data and a writer must check
    // it. The stream is gone even then, hence the pointer is cleared in both cases and a second
    // close returns 0.
    int rc = std::fclose(file->stream);
    file->stream = nullptr;
    return rc == 0 ? 0 : -1;
}

int BIO_Write(BioFile *file, const void *bytes, int n) {
    if (file == nullptr || file->stream == nullptr || n < 0) return -1;
    if (n == 0) return 0;
    return std::fwrite(bytes, 1, static_cast<size_t>(n), file->stream) == static_cast<size_t>(n)
               ? 0
               : -1;
}

int BIO_PutLine(BioFile *file, const char *text) {
    if (file == nullptr || file->stream == nullptr || text == nullptr) return -1;
    return std::fputs(text, file->stream) >= 0 ? 0 : -1;
}

// The end is reported one call late. A file of 5000 bytes read in pieces of 4096 gives 4096, 904
// and then -1; one of exactly 4096 bytes gives 4096, 0 and then -1. Callers must therefore take 0
// as "nothing yet", not as the end.
int BIO_Read(BioFile *file, void *buffer, int n) {
    if (file == nullptr || file->stream == nullptr || n < 0) return -2;
    FILE *s = file->stream;
    if (std::feof(s)) {
        // Clearing the end mark lets a later call try again, for example after the file has grown.
        std::clearerr(s);
        return -1;
    }
    char *out = static_cast<char *>(buffer);
    size_t total = 0;
    while (total < static_cast<size_t>(n)) {
        size_t got = std::fread(out + total, 1, static_cast<size_t>(n) - total, s);
        if (got == 0) break;
        total += got;
    }
    // An error discards the count: bytes read before it lie in buffer, but the caller only sees
    // -2.
    if (std::ferror(s)) {
        std::clearerr(s);
        return -2;
    }
    return static_cast<int>(total);
}

int BIO_GetLine(BioFile *file, char *buffer, int size) {
    if (file == nullptr || file->stream == nullptr || buffer == nullptr || size < 2) return -2;
    // The newline stays in the buffer, and a line longer than size - 1 characters arrives in
    // pieces over several calls: with size 80, 79 characters at a time.
    if (std::fgets(buffer, size, file->stream) != nullptr) return 0;
    int rc = std::ferror(file->stream) ? -2 : -1;
    std::clearerr(file->stream);
    buffer[0] = '\0';
    return rc;
}

int BIO_SetPos(BioFile *file, int64_t offset, char how) {
    int w = whence(how);
    if (file == nullptr || file->stream == nullptr || w < 0) return -1;
    return fseeko(file->stream, static_cast<off_t>(offsetFor(how, offset)), w) == 0 ? 0 : -1;
}

int64_t BIO_GetPos(BioFile *file) {
    if (file == nullptr || file->stream == nullptr) return -1;
    return static_cast<int64_t>(ftello(file->stream));
}

// ---- Descriptors ----

int BIO_LOpen(BioFile *file, const char *path, char mode, char kind) {
    return BIO_LOpenMode(file, path, mode, kind, CREATE_MODE);
}

int BIO_LOpenMode(BioFile *file, const char *path, char mode, char, unsigned perms) {
    if (file == nullptr) return -1;
    // Set before any check can fail, so that after an error the record counts as closed and
    // BIO_LClose does nothing.
    file->descriptor = BIO_NO_FD;
    if (!usable(path)) return -1;
    int flags;
    switch (mode) {
    case 'I':
        flags = O_RDONLY;
        break;
    case 'O':
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case 'E':
        flags = O_WRONLY | O_CREAT | O_APPEND;
        break;
    case 'X':
        // Creates the file when missing but keeps existing content, unlike 'O'. This suits lock
        // files and files changed in place.
        flags = O_RDWR | O_CREAT;
        break;
    default:
        flags = O_RDWR;
        break;
    }
    const char *full = BIO_CompletePath(path);
    if (full == nullptr) return -1;
    int fd = openRetry(full, flags, static_cast<mode_t>(perms));
    file->descriptor = fd >= 0 ? fd : BIO_NO_FD;
    return fd >= 0 ? 0 : -1;
}

// The letters differ from BIO_LOpen: 'O' neither creates nor truncates, and only 'C' creates a
// missing file. The unnamed parameters are ignored, so no lock comes with the open.
int BIO_SHOpen(BioFile *file, const char *path, char mode, char, int) {
    if (file == nullptr) return -1;
    file->descriptor = BIO_NO_FD;
    if (!usable(path)) return -1;
    int flags;
    switch (mode) {
    case 'I':
        flags = O_RDONLY;
        break;
    case 'O':
        flags = O_WRONLY;
        break;
    case 'C':
        flags = O_RDWR | O_CREAT;
        break;
    default:
        flags = O_RDWR;
        break;
    }
    const char *full = BIO_CompletePath(path);
    if (full == nullptr) return -1;
    int fd = openRetry(full, flags, CREATE_MODE);
    file->descriptor = fd >= 0 ? fd : BIO_NO_FD;
    return fd >= 0 ? 0 : -1;
}

int BIO_LClose(BioFile *file) {
    if (file == nullptr || file->descriptor < 0) return 0;
    int rc = closeFd(file->descriptor);
    file->descriptor = BIO_NO_FD;
    return rc;
}

int BIO_LWrite(BioFile *file, const void *bytes, int n) {
    if (file == nullptr || file->descriptor < 0 || n < 0) return -1;
    const char *p = static_cast<const char *>(bytes);
    size_t left = static_cast<size_t>(n);
    // write may take only part of the bytes; the rest is sent in further rounds. After -1 some of
    // them may already be in the file.
    while (left > 0) {
        ssize_t w = write(file->descriptor, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        p += w;
        left -= static_cast<size_t>(w);
    }
    return 0;
}

int BIO_LRead(BioFile *file, void *buffer, int n) {
    if (file == nullptr || file->descriptor < 0 || n < 0) return -1;
    ssize_t r;
    do {
        r = read(file->descriptor, buffer, static_cast<size_t>(n));
    } while (r < 0 && errno == EINTR);
    // One read only: fewer than n bytes is a normal result, and a caller that needs them all must
    // loop. Unlike BIO_Read, the end of the file and an error both give -1.
    return r > 0 ? static_cast<int>(r) : -1;
}

int64_t BIO_LSetPos(BioFile *file, int64_t offset, char how) {
    int w = whence(how);
    if (file == nullptr || file->descriptor < 0 || w < 0) return -1;
    off_t at = lseek(file->descriptor, static_cast<off_t>(offsetFor(how, offset)), w);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

int64_t BIO_LGetPos(BioFile *file) {
    if (file == nullptr || file->descriptor < 0) return -1;
    off_t at = lseek(file->descriptor, 0, SEEK_CUR);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

// The locked range starts at the current file position and covers n bytes; 0 reaches to the end of
// the file, however far it grows. Unlock from the same position with the same n. The lock belongs
// to the process, which loses it as soon as it closes any descriptor of that file.
int BIO_LLock(BioFile *file, int64_t n) {
    if (file == nullptr || file->descriptor < 0 || n < 0) return -1;
    // A signal ends the wait with -1, so that a process asked to stop is not held by the lock.
    return lockf(file->descriptor, F_LOCK, static_cast<off_t>(n)) == 0 ? 0 : -1;
}

int BIO_LUnlock(BioFile *file, int64_t n) {
    if (file == nullptr || file->descriptor < 0 || n < 0) return -1;
    return lockf(file->descriptor, F_ULOCK, static_cast<off_t>(n)) == 0 ? 0 : -1;
}

int BIO_LCommit(BioFile *file) {
    if (file == nullptr || file->descriptor < 0) return -1;
    int rc;
    do {
        // Syncs the content and what is needed to read it back, such as the size, but not the file
        // times. Bytes still buffered in a stream are not covered.
        rc = fdatasync(file->descriptor);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : -1;
}

// ---- Files and directories ----

char *BIO_CompletePath(const char *path) {
    if (path == nullptr) return nullptr;
    size_t len = std::strlen(path);
    // A path that does not fit is refused rather than cut: a cut path names another file.
    if (len >= sizeof pathBuffer) return nullptr;
    // Every call overwrites the one shared buffer, so the result must be used or copied before the
    // next BIO call that takes a path.
    std::memcpy(pathBuffer, path, len + 1);
    return pathBuffer;
}

int BIO_FileExist(const char *path) {
    if (!usable(path)) return 0;
    const char *full = BIO_CompletePath(path);
    struct stat st;
    // Links are followed, so a link leading nowhere counts as missing; a directory counts as
    // present. A path too long for the buffer gives 0 too.
    return full != nullptr && stat(full, &st) == 0 ? 1 : 0;
}

int64_t BIO_GetLength(const char *path) {
    if (!usable(path)) return -1;
    const char *full = BIO_CompletePath(path);
    struct stat st;
    if (full == nullptr || stat(full, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

int BIO_GetDate(const char *path, char *destination) {
    static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // destination needs 25 bytes: weekday, month, day and time with their blanks and the year make
    // 3 + 1 + 3 + 3 + 1 + 8 + 1 + 4 = 24 characters, plus the terminator.
    if (!usable(path) || destination == nullptr) return -1;
    const char *full = BIO_CompletePath(path);
    struct stat st;
    if (full == nullptr || stat(full, &st) != 0) return -1;
    time_t when = st.st_mtime;
    struct tm tm;
    if (localtime_r(&when, &tm) == nullptr) return -1;
    // Fixed English names, independent of the locale; the day is blank-padded to 2.
    std::snprintf(destination, 25, "%.3s %.3s%3u %02u:%02u:%02u %04u",
                  days[unsigned(tm.tm_wday) % 7u], months[unsigned(tm.tm_mon) % 12u],
                  unsigned(tm.tm_mday) % 100u, unsigned(tm.tm_hour) % 100u,
                  unsigned(tm.tm_min) % 100u, unsigned(tm.tm_sec) % 100u,
                  unsigned(tm.tm_year + 1900) % 10000u);
    return 0;
}

int BIO_Delete(const char *path) {
    if (!usable(path)) return -1;
    const char *full = BIO_CompletePath(path);
    return full != nullptr && unlink(full) == 0 ? 0 : -1;
}

namespace {
// 256 << 10 is 262144 bytes; a file of exactly this size already goes to the thread.
constexpr off_t ASIDE_MIN_SIZE = 256 << 10; // smaller files are freed in the caller's time
void (*asideCloseHook)(int) = nullptr;
} // namespace

// A result of 0 means that the name is gone, not that the space is free yet: the thread is
// detached and nobody waits for it.
int BIO_DeleteAside(const char *path) {
    if (!usable(path)) return -1;
    const char *full = BIO_CompletePath(path);
    if (full == nullptr) return -1;
    // The open descriptor keeps the file's blocks until its close: the unlink only drops the
    // name, and the close that frees them runs on the thread.
    int fd = ::open(full, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    // O_NOFOLLOW keeps the open from reaching a link's target, and O_NONBLOCK keeps it from
    // waiting on a FIFO. The file is unlinked even when the open failed; its blocks are then freed
    // in the caller's time.
    if (unlink(full) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    if (fd < 0) return 0;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < ASIDE_MIN_SIZE) {
        ::close(fd);
        return 0;
    }
    // Copied before the thread starts, so a hook changed later does not affect a close already
    // under way.
    void (*hook)(int) = asideCloseHook;
    try {
        std::thread([fd, hook] {
            if (hook != nullptr) hook(fd);
            else ::close(fd);
        }).detach();
    } catch (...) {
        ::close(fd); // no thread: freed here after all
    }
    return 0;
}

// A hook takes the place of the close and so has to close the descriptor itself; null brings back
// the plain close.
void BIO_SetAsideCloseHook(void (*hook)(int descriptor)) {
    asideCloseHook = hook;
}

int BIO_Rename(const char *oldPath, const char *newPath) {
    if (!usable(oldPath) || !usable(newPath)) return -1;
    std::string from = slashes(oldPath);
    std::string to = slashes(newPath);
    if (from.size() >= BIO_PATH_LEN || to.size() >= BIO_PATH_LEN) return -1;
    // rename(2) replaces the target in one step; the target is never removed beforehand, so a
    // failed move leaves it intact.
    if (rename(from.c_str(), to.c_str()) == 0) return 0;
    // Only a move between two file systems is worth a copy; after any other error both files stay
    // as they were.
    if (errno != EXDEV) return -1;
    if (replaceByCopy(from, to) != 0) return -1;
    // The target is complete and in place; only now does the source go.
    unlink(from.c_str());
    return 0;
}

// The code tells the step that failed: -1 opening the source, -2 opening the target, -3 reading,
// -4 writing, -5 and -6 closing source and target. The first failure counts. A partly written
// target is left in place for the caller to remove, as replaceByCopy does.
int BIO_Copy(const char *sourcePath, const char *targetPath) {
    BioFile source, target;
    BIO_Init(&source);
    BIO_Init(&target);
    if (BIO_Open(&source, sourcePath, 'I', 'B') != 0) return -1;
    if (BIO_Open(&target, targetPath, 'O', 'B') != 0) {
        BIO_Close(&source);
        return -2;
    }
    char chunk[COPY_CHUNK];
    int rc = 0;
    for (;;) {
        int got = BIO_Read(&source, chunk, sizeof chunk);
        if (got == -1) break;
        if (got < 0) {
            rc = -3;
            break;
        }
        if (got > 0 && BIO_Write(&target, chunk, got) != 0) {
            rc = -4;
            break;
        }
    }
    int closedSource = BIO_Close(&source);
    int closedTarget = BIO_Close(&target);
    if (rc == 0 && closedSource != 0) rc = -5;
    // The last bytes may leave the stream's buffer only at this close, so a full disk can show up
    // here after every write succeeded.
    if (rc == 0 && closedTarget != 0) rc = -6;
    return rc;
}

int BIO_Mkdir(const char *path) {
    if (!usable(path)) return -1;
    const char *full = BIO_CompletePath(path);
    return full != nullptr && mkdir(full, 0755) == 0 ? 0 : -1;
}

// With check above 0 an empty file of mode 0600 exists on return, and the caller has to remove it
// as well as free the name. Otherwise only a name is made up and nothing reserves it.
char *BIO_TmpFile(const char *directory, int check) {
    if (directory == nullptr) return nullptr;
    int tries = check > 0 ? 3 : 1;
    for (int i = 0; i < tries; ++i) {
        char *name = tmpName(directory);
        if (name == nullptr) return nullptr;
        if (check <= 0) return name;
        // Creating the file exclusively reserves the name: no other process can take it or
        // put a link there between this call and the caller's open.
        int fd = openRetry(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            closeFd(fd);
            return name;
        }
        int err = errno;
        MEM_Free(name);
        // New letters help only against a name already taken; a missing or write-protected
        // directory would fail the same way again.
        if (err != EEXIST) return nullptr;
    }
    return nullptr;
}

// skip counts only entries that pass the filter: skip 20 with max 10 stores the 21st to 30th of
// them. They come in readdir's order, unsorted.
int BIO_GetDirectory(const char *directory, BioDirEntry *table, int max, int skip,
                     BioFilter filter) {
    if (!usable(directory) || table == nullptr || max <= 0) return 0;
    const char *full = BIO_CompletePath(directory);
    if (full == nullptr) return 0;
    DIR *dir = opendir(full);
    if (dir == nullptr) return 0;
    int stored = 0;
    while (stored < max) {
        struct dirent *de = readdir(dir);
        if (de == nullptr) break;
        struct stat st;
        // Examined relative to the open directory: no change of the working directory.
        if (fstatat(dirfd(dir), de->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        if (filter != nullptr && filter(de->d_name) == 0) continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        formatEntry(&table[stored++], de->d_name, st);
    }
    closedir(dir);
    return stored;
}

const char *BIO_FindFile(const char *directory, const char *prefix) {
    if (!usable(directory) || !usable(prefix)) return nullptr;
    const char *full = BIO_CompletePath(directory);
    if (full == nullptr) return nullptr;
    // A copy of its own, since the shared path buffer may be overwritten while root is still
    // needed.
    std::string root(full);
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // Done after the open, because the empty text left of "/" could not be opened. findIn puts a
    // slash before each name, so "/data/" and "/data" both give "/data/x".
    while (!root.empty() && root.back() == '/')
        root.pop_back(); // "/" becomes ""
    return findIn(fd, root, prefix, std::strlen(prefix)) ? foundBuffer : nullptr;
}

int BIO_Symlink(const char *target, const char *linkPath) {
    if (!usable(target) || !usable(linkPath)) return -1;
    struct stat st;
    if (stat(target, &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) return -2;
    // An existing file at linkPath is removed to make room. A directory or a FIFO stays, and
    // symlink then fails with -1.
    if (stat(linkPath, &st) == 0 && !S_ISDIR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
        if (unlink(linkPath) != 0) return -3;
    }
    return symlink(target, linkPath) == 0 ? 0 : -1;
}

int BIO_SymUnlink(const char *path) {
    if (!usable(path)) return -1;
    struct stat st;
    if (stat(path, &st) != 0) return -1;
    // stat follows the link, so the kind tested is that of its target; unlink then removes the
    // link itself and leaves the target alone.
    if (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode)) return -2;
    return unlink(path) == 0 ? 0 : -3;
}
