// Pool files, block 0, the file table, the open-pool list and the selection of a file.
//
// Pool files: the base file (the configured path) and extensions "<path>.1", "<path>.2" ...
// Block b lies in file b / 1,048,575 (0 = base) at byte (b % 1,048,575) * 2048.
//
// Block header, first 20 bytes of every block (all numbers big-endian):
//   off width
//   0   4   next block of the free chain (free blocks only, else 0)
//   4   2   owning file (data: the file; index: the index file; 0 for blocks 0-23, free)
//   6   2   free bytes left in the content
//   8   4   reserved, 0
//   12  4   next block on the same index level, 0 = last
//   16  1   0 (the cache keeps its changed mark here in memory)
//   17  1   kind: 1 pool control block, 2 file table, 4 index block, 0 data and free
//   18  1   level: 0 data; index blocks index level + 1 (1 = leaf)
//   19  1   entries (file table 50, block 0 1)
//   20  2028 content
//
// Block 0, pool control block (kind 1, count 1, free bytes 1988):
//   20 1 OPEN 'O' while open      21 1 ERROR 0/'S'/'E'   22 1 reserved (kept)   23 1 0
//   24 1 INIT 'I'                 25 1 0                 26 2 VERSION 200
//   28 4 FIRST 24                 32 4 LAST block present 36 4 FREE high-water mark
//   40 4 CHAIN free chain, 0=none 44 4 CLOSED time key   48 4 SAVED time key
//   52 4 INITIATED time key       56 2 EXTENDS           58.. 0
//
// File table, blocks 1-23 (kind 2, count 50, free bytes 28): 50 entries of 40 bytes from
// offset 20; file n is entry n % 50 of block n / 50 + 1. Entry (file number 0 = free):
//   0 2 file number   2 2 MAIN       4 1 kind 0x80 main, 0x40 normal, 0x20 sub   5 1 0
//   6 1 key flags 0x01 fixed, 0x02 variable, 0x08 record
//   7 1 data flags 0x01 fixed, 0x02 variable, 0x10 data/record, 0x20 list
//   8 4 START root block   12 4 LAST id   16 2 LEVEL   18 2 0   20 2 INDEXLEN
//   22 2 entry data length  24 2 sub-file offset  26 2 DATALEN  28 2 ITEMLEN
//   30 2 hint free bytes    32 4 hint block       36 4 0
#include "server/foundation/storage/dbm_internal.h"

#include <new>
#include "server/foundation/storage/dbm_check_structs.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

#include "server/foundation/mem.h"

bool dbmUnsynced = false;

namespace {

DbmPool *pools = nullptr;      // open pools in opening order
DbmSelection current = {};     // the current selection
int32_t writesAllowed = -1;    // test seam: writes still allowed, negative = no limit
int32_t readsAllowed = -1;     // test seam: reads still allowed, negative = no limit
int32_t failAt = -1;           // test seam: the write or sync numbered so fails; negative = off
int32_t ioCounted = 0;         // writes and syncs counted for failAt

// Block 0 field offsets.
constexpr int P_OPEN = 20, P_ERROR = 21, P_RESERVED = 22, P_INIT = 24, P_VERSION = 26,
              P_FIRST = 28, P_LAST = 32, P_FREE = 36, P_CHAIN = 40, P_CLOSED = 44,
              P_SAVED = 48, P_INITIATED = 52, P_EXTENDS = 56;
constexpr int PCB_FREE_BYTES = 1988;
constexpr int TABLE_FREE_BYTES = DBM_CONTENT_SIZE - DBM_TABLE_ENTRIES * DBM_FCB_SIZE; // 28

// The pool file of index ix, opening (and for mode 'U' creating) missing extension links.
DbmPoolFile *linkFile(DbmPoolFile *pf, int ix) {
    DbmPoolFile *f = pf;
    for (int i = 1; i <= ix; ++i) {
        if (f->next == nullptr) {
            auto *ext = static_cast<DbmPoolFile *>(MEM_Alloc(sizeof(DbmPoolFile)));
            if (ext == nullptr) return nullptr;
            BIO_Init(&ext->file);
            ext->mode = pf->mode;
            ext->next = nullptr;
            ext->redo = nullptr;
            int n = std::snprintf(ext->file.name, sizeof ext->file.name, "%s.%d", pf->file.name, i);
            bool ok = n > 0 && n < static_cast<int>(sizeof ext->file.name);
            if (ok && BIO_LOpen(&ext->file, ext->file.name, pf->mode, 'B') != 0) {
                ok = pf->mode == 'U' && dbm_CreatePrivate(ext->file.name) == 0 &&
                     BIO_LOpen(&ext->file, ext->file.name, 'X', 'B') == 0;
            }
            if (!ok) {
                MEM_Free(ext);
                return nullptr;
            }
            f->next = ext;
        }
        f = f->next;
    }
    return f;
}

void encodeFcb(uint8_t *e, const DbmFcb *f) {
    std::memset(e, 0, DBM_FCB_SIZE);
    dbm_PutHW(e + 0, f->file);
    dbm_PutHW(e + 2, f->main);
    e[4] = f->kind;
    e[6] = f->keyFlags;
    e[7] = f->dataFlags;
    dbm_PutFW(e + 8, f->start);
    dbm_PutFW(e + 12, f->last);
    dbm_PutHW(e + 16, f->level);
    dbm_PutHW(e + 20, f->indexLen);
    dbm_PutHW(e + 22, f->entryLen);
    dbm_PutHW(e + 24, f->subOffset);
    dbm_PutHW(e + 26, f->dataLen);
    dbm_PutHW(e + 28, f->itemLen);
    dbm_PutHW(e + 30, f->hintFree);
    dbm_PutFW(e + 32, f->hintBlock);
}

void decodeFcb(const uint8_t *e, DbmFcb *f) {
    f->file = static_cast<int16_t>(dbm_GetHW(e + 0));
    f->main = static_cast<int16_t>(dbm_GetHW(e + 2));
    f->kind = e[4];
    f->keyFlags = e[6];
    f->dataFlags = e[7];
    f->start = dbm_GetFW(e + 8);
    f->last = dbm_GetFW(e + 12);
    f->level = static_cast<int16_t>(dbm_GetHW(e + 16));
    f->indexLen = static_cast<int16_t>(dbm_GetHW(e + 20));
    f->entryLen = static_cast<int16_t>(dbm_GetHW(e + 22));
    f->subOffset = static_cast<int16_t>(dbm_GetHW(e + 24));
    f->dataLen = static_cast<int16_t>(dbm_GetHW(e + 26));
    f->itemLen = static_cast<int16_t>(dbm_GetHW(e + 28));
    f->hintFree = static_cast<int16_t>(dbm_GetHW(e + 30));
    f->hintBlock = dbm_GetFW(e + 32);
    f->lockOwner = 0;
    f->rightLeaf = 0;
    f->rightFirst = 0;
    f->tableOwed = 0;
}

// Reads file-table block t (1 to 23) into b: 0, -212, -218.
// The image of table block t kept for the table entry writes (null: not kept).
uint8_t *keptTable(DbmPool *pool, int t) {
    if (pool->tables == nullptr || !(pool->tablesKnown & (1u << t))) return nullptr;
    return pool->tables + static_cast<size_t>(t - 1) * DBM_BLOCK_SIZE;
}

// Table block t on disk is `image` (null: unknown, after a write that failed).
void keepTable(DbmPool *pool, int t, const uint8_t *image) {
    if (image == nullptr) {
        pool->tablesKnown &= ~(1u << t);
        return;
    }
    if (pool->tables == nullptr) {
        pool->tables = static_cast<uint8_t *>(MEM_Alloc(size_t{DBM_TABLE_BLOCKS} * DBM_BLOCK_SIZE));
        if (pool->tables == nullptr) return; // the entries are read from disk instead
    }
    std::memcpy(pool->tables + static_cast<size_t>(t - 1) * DBM_BLOCK_SIZE, image, DBM_BLOCK_SIZE);
    pool->tablesKnown |= 1u << t;
}

const uint8_t *batchImage(int32_t block, const uint8_t *image);

int readTable(DbmPool *pool, int t, DbmBlockBuffer *b) {
    if (DBM_PoolRead(&pool->file, b->image, t, DBM_BLOCK_SIZE) != 0) return DBM_E_READ;
    dbm_DecodeHeader(b);
    b->block = t;
    if (b->kind != 2) return DBM_E_KIND;
    dbm_CheckedTable(pool, b->image, t, 'R');
    return DBM_OK;
}

// Writes image as table block t (through the batch's copy when a batch is open): true written.
bool writeTableImage(DbmPool *pool, int t, const uint8_t *image) {
    dbm_CheckedTable(pool, image, t, 'W');
    const uint8_t *from = batchImage(t, image);
    return from != nullptr && DBM_PoolWrite(&pool->file, from, t, DBM_BLOCK_SIZE) == 0;
}

int writeTable(DbmPool *pool, DbmBlockBuffer *b) {
    dbm_EncodeHeader(b);
    const bool written = writeTableImage(pool, b->block, b->image);
    keepTable(pool, b->block, written ? b->image : nullptr);
    return written ? DBM_OK : DBM_E_WRITE;
}

// Writes table block t from its kept image, whose entries were changed in place: on success
// the image kept is the disk's again, else it is unknown. The header is as it was read or
// last written (byte 16 written 0, as for any block).
int writeKeptTable(DbmPool *pool, int t, uint8_t *image) {
    image[16] = 0;
    const bool written = writeTableImage(pool, t, image);
    if (!written) keepTable(pool, t, nullptr);
    return written ? DBM_OK : DBM_E_WRITE;
}

// Table block t for changing one entry: the image this process last read or wrote, else
// the disk's. Only a writing open changes entries, and it holds the pool's lock: no other
// process writes the table meanwhile.
int tableForChange(DbmPool *pool, int t, DbmBlockBuffer *b) {
    if (const uint8_t *kept = keptTable(pool, t)) {
        std::memcpy(b->image, kept, DBM_BLOCK_SIZE);
        dbm_DecodeHeader(b);
        b->block = t;
        return DBM_OK;
    }
    int rc = readTable(pool, t, b);
    if (rc == DBM_OK) keepTable(pool, t, b->image);
    return rc;
}

} // namespace

namespace {

// Stores v at p in big-endian byte order.
template <typename T> void putBig(uint8_t *p, T v) {
    if constexpr (std::endian::native == std::endian::little) {
        if constexpr (sizeof v == 8)
            v = __builtin_bswap64(v);
        else
            v = __builtin_bswap32(v);
    }
    std::memcpy(p, &v, sizeof v);
}

} // namespace

// ---- Block images ----

void dbm_EncodeHeader(DbmBlockBuffer *b) {
    // Every block written passes here: the 20 header bytes go as two 8-byte words and one
    // 4-byte word, each put together in big-endian order, rather than byte by byte.
    const uint64_t w0 = uint64_t{static_cast<uint32_t>(b->chain)} << 32 |
                        uint64_t{static_cast<uint16_t>(b->owner)} << 16 |
                        static_cast<uint16_t>(b->freeBytes);
    const uint64_t w1 = uint64_t{static_cast<uint32_t>(b->reserved)} << 32 |
                        static_cast<uint32_t>(b->next);
    const uint32_t w2 = uint32_t{b->kind} << 16 | uint32_t{b->level} << 8 | b->count; // byte 16: 0
    uint8_t *h = b->image;
    putBig(h, w0);
    putBig(h + 8, w1);
    putBig(h + 16, w2);
    b->pos = DBM_HEADER_SIZE;
}

namespace {
void decodeFrom(DbmBlockBuffer *b, const uint8_t *h) {
    b->chain = dbm_GetFW(h + 0);
    b->owner = static_cast<int16_t>(dbm_GetHW(h + 4));
    b->freeBytes = static_cast<int16_t>(dbm_GetHW(h + 6));
    b->reserved = dbm_GetFW(h + 8);
    b->next = dbm_GetFW(h + 12);
    b->kind = h[17];
    b->level = h[18];
    b->count = h[19];
    b->changed = 0;
    b->pos = DBM_HEADER_SIZE;
}
} // namespace

void dbm_DecodeHeader(DbmBlockBuffer *b) {
    b->view = nullptr; // the image was just filled
    decodeFrom(b, b->image);
}

void dbm_DecodeView(DbmBlockBuffer *b, const uint8_t *view) {
    b->view = view;
    decodeFrom(b, view);
}

void dbm_ClearBuffer(DbmBlockBuffer *b) {
    std::memset(b, 0, sizeof *b);
    b->pos = DBM_HEADER_SIZE;
}

void dbm_CopyBuffer(DbmBlockBuffer *to, const DbmBlockBuffer *from) {
    if (to != from && from->view != nullptr) {
        // A slot served in place: the copy takes its bytes from the mapping.
        std::memcpy(to, from, offsetof(DbmBlockBuffer, image));
        std::memcpy(to->image, from->view, DBM_BLOCK_SIZE);
        to->view = nullptr;
    } else if (to != from) {
        std::memcpy(to, from, sizeof *to);
    }
    to->pos = DBM_HEADER_SIZE;
}

// ---- Local file services ----
// Two services that the file layer does not offer: creating a file without rights for
// others, and a lock that does not wait. Both stay on the descriptor of a BioFile.

int dbm_CreatePrivate(const char *path) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL, 0660);
    if (fd < 0) return errno == EEXIST ? 0 : -1;
    ::close(fd);
    return 0;
}

int dbm_LockPool(const char *path, BioFile *lock) {
    BIO_Init(lock);
    if (BIO_LOpen(lock, path, 'U', 'B') != 0) {
        BIO_Init(lock);
        return DBM_E_OPEN;
    }
    // An open-file-description lock: it belongs to this descriptor alone, so closing and
    // reopening the pool files (DBM_ExpandPool) does not drop it, and it ends with the
    // process however the process ends.
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    if (::fcntl(lock->descriptor, F_OFD_SETLK, &fl) != 0) {
        BIO_LClose(lock);
        BIO_Init(lock);
        return DBM_E_INUSE;
    }
    return DBM_OK;
}

void dbm_UnlockPool(BioFile *lock) {
    if (lock->descriptor != BIO_NO_FD) BIO_LClose(lock);
    BIO_Init(lock);
}

int DBM_LockFiles(const char *path, char create, BioFile *lock) {
    if (lock == nullptr) return DBM_E_ARG;
    BIO_Init(lock);
    if (path == nullptr || path[0] == 0) return DBM_E_OPEN;
    if (create == 'Y' && dbm_CreatePrivate(path) != 0) return DBM_E_OPEN;
    return dbm_LockPool(path, lock);
}

void DBM_UnlockFiles(BioFile *lock) {
    if (lock != nullptr) dbm_UnlockPool(lock);
}

int DBM_PoolMark(const char *path, char *open, char *error) {
    if (open != nullptr) *open = 0;
    if (error != nullptr) *error = 0;
    if (path == nullptr || path[0] == 0) return DBM_E_OPEN;
    BioFile lock;
    int rc = dbm_LockPool(path, &lock);
    if (rc != DBM_OK) return rc;
    // A redo log left by a process that ended with the pool open goes onto the files first.
    rc = dbm_RedoLeft(path, path);
    if (rc != DBM_OK) {
        dbm_UnlockPool(&lock);
        return rc;
    }
    // Under the lock no process writes block 0: what it holds is what the last owner left.
    uint8_t b[DBM_HEADER_SIZE + 8];
    ssize_t n = ::pread(lock.descriptor, b, sizeof b, 0);
    dbm_UnlockPool(&lock);
    if (n != static_cast<ssize_t>(sizeof b)) return DBM_E_READ;
    if (open != nullptr) *open = static_cast<char>(b[P_OPEN]);
    if (error != nullptr) *error = static_cast<char>(b[P_ERROR]);
    return DBM_OK;
}

int dbm_MarkRedone(const char *poolPath) {
    const int fd = ::open(poolPath, O_RDWR | O_CLOEXEC);
    if (fd < 0) return DBM_E_OPEN;
    uint8_t b[DBM_BLOCK_SIZE];
    int rc = ::pread(fd, b, sizeof b, 0) == static_cast<ssize_t>(sizeof b) ? DBM_OK : DBM_E_READ;
    if (rc == DBM_OK) {
        b[P_OPEN] = 'O';
        b[P_ERROR] = 0;
        if (::pwrite(fd, b, sizeof b, 0) != static_cast<ssize_t>(sizeof b) || ::fdatasync(fd) != 0)
            rc = DBM_E_WRITE;
    }
    ::close(fd);
    return rc;
}

// ---- Log lines ----

void dbm_Log(int code, const char *func, const char *pool, int file) {
    char line[120];
    if (file > 0)
        std::snprintf(line, sizeof line, "DBM: Mess=%03d, Func=%s, Pool=%s, File=%04d", code, func,
                      pool ? pool : "", file);
    else
        std::snprintf(line, sizeof line, "DBM: Mess=%03d, Func=%s, Pool=%s", code, func,
                      pool ? pool : "");
    UTI_Error(line, nullptr);
}

void dbm_LogText(const char *text) { UTI_Error(text, nullptr); }

// ---- Pool files ----

namespace {

// One mapped pool file. The mapping spans the most a pool file holds, so that it outlives
// the file's growth; it is kept by inode across the close and reopen that follow each
// growth (DBM_ExpandPool) and goes at the pool's close.
struct Mapping {
    const DbmPoolFile *pool;   // the base file of the pool it belongs to
    const DbmPoolFile *file;   // the open file it serves, null while none is bound
    int descriptor;            // that file's descriptor when bound
    dev_t dev;
    ino_t ino;
    const uint8_t *base;
    // A second, read-only mapping of a file open for writing: ring slots read blocks in
    // place there, so that a stray write through one faults instead of reaching the file.
    const uint8_t *readOnly;
    int64_t size;              // bytes of the file known to exist
    bool writable;             // mapped for writing too (the file is open for writing)
};
constexpr size_t MAP_LENGTH = size_t{DBM_FILE_BLOCKS} * DBM_BLOCK_SIZE;
std::vector<Mapping> mappings;
Mapping *lastMapping = nullptr; // the mapping found last
bool keepMappings = false; // a close that reopens the files at once keeps them
bool anyView = false;      // a block was asked for in place: writes look for its slots

// The guard of a copy out of a mapping: a SIGBUS while it runs returns to it.
sigjmp_buf *busGuard = nullptr;
struct sigaction busBefore;
bool busHandled = false;

void onBus(int sig, siginfo_t *info, void *context) {
    if (busGuard != nullptr) siglongjmp(*busGuard, 1);
    // Not a copy of ours: what was there before handles it (the default ends the process).
    if (busBefore.sa_flags & SA_SIGINFO) {
        if (busBefore.sa_sigaction != nullptr) busBefore.sa_sigaction(sig, info, context);
        return;
    }
    if (busBefore.sa_handler != SIG_DFL && busBefore.sa_handler != SIG_IGN) {
        busBefore.sa_handler(sig);
        return;
    }
    sigaction(SIGBUS, &busBefore, nullptr); // the fault happens again, with the default
}

bool handleBus() {
    if (busHandled) return true;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = onBus;
    sa.sa_flags = SA_SIGINFO | SA_NODEFER; // left by siglongjmp: SIGBUS must not stay blocked
    sigemptyset(&sa.sa_mask);
    if (sigaction(SIGBUS, &sa, &busBefore) != 0) return false;
    busHandled = true;
    return true;
}

Mapping *findMapping(const DbmPoolFile *pf, const DbmPoolFile *f);

// The mapping that serves f (a file of pool pf), made or bound on first use; null when the
// file cannot be mapped. The one used last is tried first, in line.
inline Mapping *mappingOf(const DbmPoolFile *pf, const DbmPoolFile *f) {
    Mapping *last = lastMapping;
    if (last != nullptr && last->file == f && last->descriptor == f->file.descriptor) return last;
    return findMapping(pf, f);
}

Mapping *findMapping(const DbmPoolFile *pf, const DbmPoolFile *f) {
    Mapping *&last = lastMapping;
    const int fd = f->file.descriptor;
    for (Mapping &m : mappings)
        if (m.file == f && m.descriptor == fd) return last = &m;
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !handleBus()) return nullptr;
    for (Mapping &m : mappings) {
        if (m.pool == pf && m.dev == st.st_dev && m.ino == st.st_ino) {
            m.file = f;
            m.descriptor = fd;
            m.size = st.st_size;
            return last = &m;
        }
    }
    // Writable where the file is open for writing: a batch of block writes goes through it.
    const int flags = fcntl(fd, F_GETFL);
    const bool writable = flags >= 0 && (flags & O_ACCMODE) == O_RDWR;
    void *base = mmap(nullptr, MAP_LENGTH, writable ? PROT_READ | PROT_WRITE : PROT_READ,
                      MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) return nullptr;
    // Only a file open for writing is read in place: its open holds the pool's lock, so no
    // other process changes its blocks under a slot.
    void *readOnly = writable ? mmap(nullptr, MAP_LENGTH, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    // A forked child shares the lock: before a fork the slots served in place are copied.
    static const bool forkWatched = pthread_atfork(dbm_CopyViews, nullptr, nullptr) == 0;
    if (!forkWatched && readOnly != MAP_FAILED) {
        munmap(readOnly, MAP_LENGTH);
        readOnly = MAP_FAILED;
    }
    try {
        mappings.push_back({pf, f, fd, st.st_dev, st.st_ino, static_cast<const uint8_t *>(base),
                            readOnly == MAP_FAILED ? nullptr
                                                   : static_cast<const uint8_t *>(readOnly),
                            st.st_size, writable});
    } catch (const std::bad_alloc &) {
        // No room to keep the mapping: the file is read and written by system calls.
        munmap(base, MAP_LENGTH);
        if (readOnly != MAP_FAILED) munmap(readOnly, MAP_LENGTH);
        return nullptr;
    }
    return last = &mappings.back();
}

// The files of pool pf are closed: their mappings are unbound, and unmapped unless the
// files are reopened at once.
void closeMappings(const DbmPoolFile *pf) {
    size_t kept = 0;
    for (Mapping &m : mappings) {
        if (m.pool != pf) {
            mappings[kept++] = m;
            continue;
        }
        if (keepMappings) {
            m.file = nullptr;
            m.descriptor = -1;
            mappings[kept++] = m;
        } else {
            munmap(const_cast<uint8_t *>(m.base), MAP_LENGTH);
            if (m.readOnly != nullptr) munmap(const_cast<uint8_t *>(m.readOnly), MAP_LENGTH);
        }
    }
    mappings.resize(kept);
    lastMapping = nullptr;
}

// Whether f's mapping m reaches offset + size (the file's size asked again when it seemed
// shorter).
bool reaches(Mapping *m, const DbmPoolFile *f, off_t offset, int size) {
    if (offset + size <= m->size) return true;
    struct stat st;
    if (fstat(f->file.descriptor, &st) != 0) return false;
    m->size = st.st_size;
    return offset + size <= m->size;
}

// Copies size bytes at offset out of f's mapping: false when the caller must pread.
bool readMapped(DbmPoolFile *pf, DbmPoolFile *f, void *buffer, off_t offset, int size) {
    Mapping *m = mappingOf(pf, f);
    if (m == nullptr || !reaches(m, f, offset, size)) return false;
    sigjmp_buf guard;
    if (sigsetjmp(guard, 0) != 0) {
        busGuard = nullptr;
        return false;
    }
    busGuard = &guard;
    std::memcpy(buffer, m->base + offset, static_cast<size_t>(size));
    busGuard = nullptr;
    return true;
}

// The batch of block writes (dbm_BatchBegin): the blocks in the order of their writes, each
// with its place in the file and in its mapping.
struct Batch {
    bool active = false;
    bool failed = false; // a write of the batch failed: its end reports it
    bool byRanges = false; // every block by pwritev (dbm_BatchBegin)
    struct Write {
        DbmPoolFile *file;
        const DbmPoolFile *base; // the pool's base file, and the file's index among its files
        int index;
        off_t offset;
        const uint8_t *image;
        uint8_t *mapped;
    };
    std::vector<Write> writes;
    std::vector<Write> spare; // an empty vector with the room of an earlier batch
    std::vector<DbmRedoWrite> logged; // the redo log's view of a run of writes, kept warm
    size_t landed = 0; // writes since the batch began that reached the file, in their order
    // Table blocks go from copies of their own (their callers' images do not outlive the
    // call): bit t, the copy of table block t is queued.
    uint32_t copied = 0;
    uint8_t tableCopy[DBM_TABLE_BLOCKS][DBM_BLOCK_SIZE];
};
Batch batch;
bool kernelCopies = true; // false once process_vm_writev turned out not to be there
uint64_t mappedWrites = 0; // blocks written through the mapping (DBM_TestMappedWrites)
// Test seam: the kernel copies of later batches end after this many blocks (negative: no limit)
int64_t copiesAllowed = -1;
bool byMapping = true;    // DBM_BatchByMapping

// This process's id for process_vm_writev, asked of the system once rather than before every
// batch. A forked child forgets it (its own id differs, and it must never write into its
// parent's files through the parent's id).
pid_t selfId = 0;
void forgetSelfId() {
    selfId = 0;
}
pid_t ownId() {
    if (selfId == 0) {
        static const bool watched = pthread_atfork(nullptr, nullptr, forgetSelfId) == 0;
        const pid_t id = getpid();
        if (!watched) return id; // no fork hook: asked each time
        selfId = id;
    }
    return selfId;
}

// Blocks one after the other in a file that go by one pwritev (a range) rather than a copy
// through the mapping, and the most one call takes.
constexpr size_t RANGE_BLOCKS = 8, IOV_BLOCKS = 256;
// The most blocks one kernel copy through the mapping takes.
constexpr size_t MAX_VECTORS = 512;

// Writes the batch's blocks in their order: a range of RANGE_BLOCKS or more that follow one
// another in a file by one pwritev, the others by the kernel's copy into the file's pages
// through its writable mapping, one block after the other in one system call
// (process_vm_writev on this process). Neither can be cut short inside a block by a killed
// process, as with pwrite, and a process killed during a call leaves its first blocks written
// and the rest as they were. What a call leaves goes by pwrite, one by one. 0 or -1.
int issueBatch() {
    // The queued writes are taken out of the batch, which gets the room of the last ones
    // (none is queued while they are written), so that a batch allocates nothing once warm.
    std::vector<Batch::Write> writes;
    writes.swap(batch.spare);
    writes.swap(batch.writes);
    struct Recycle {
        std::vector<Batch::Write> &taken;
        ~Recycle() {
            taken.clear();
            batch.spare.swap(taken);
        }
    } recycle{writes};
    batch.copied = 0; // the copies are written below, and not needed after
    // The test seams count the writes block by block, in their order: the first one they fail
    // ends the batch there (torn, as a single write would be).
    size_t end = writes.size();
    bool tear = false;
    for (size_t i = 0; i < writes.size(); ++i) {
        if (!dbm_WriteAllowed()) {
            end = i;
            break;
        }
        if (!dbm_IoPasses()) {
            end = i;
            tear = true;
            break;
        }
    }
    size_t done = 0; // blocks written whole
    if (end > 0) dbmUnsynced = true;
    // The redo log takes the blocks first, in their order (one append for the pool's run of them).
    for (size_t from = 0; from < end;) {
        size_t to = from;
        std::vector<DbmRedoWrite> &logged = batch.logged;
        logged.clear();
        for (; to < end && writes[to].base == writes[from].base; ++to)
            logged.push_back({'W', writes[to].index, writes[to].offset, writes[to].image, DBM_BLOCK_SIZE});
        if (dbm_RedoBlocks(writes[from].base, logged.data(), logged.size()) != 0) {
            end = from;
            tear = false;
            break;
        }
        from = to;
    }
    // A block by pwrite, whole: false when the write failed.
    auto writeOne = [&](const Batch::Write &w) {
        const uint8_t *p = w.image;
        size_t left = DBM_BLOCK_SIZE;
        off_t offset = w.offset;
        while (left > 0) {
            ssize_t r = ::pwrite(w.file->file.descriptor, p, left, offset);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            p += r;
            offset += r;
            left -= static_cast<size_t>(r);
        }
        dbm_RecordIo('W', w.file->file.name, w.offset, w.image, DBM_BLOCK_SIZE);
        return true;
    };
    // The recorder sees writes from..to of the batch as the writes they are, in their order.
    auto recorded = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            dbm_RecordIo('W', writes[i].file->file.name, writes[i].offset, writes[i].image,
                         DBM_BLOCK_SIZE);
    };
    // How many writes from i on go to one place after another in one file, up to limit.
    auto adjacent = [&](size_t i, size_t limit) {
        size_t n = 1;
        while (n < limit && i + n < end && writes[i + n].file == writes[i].file &&
               writes[i + n].offset == writes[i].offset + static_cast<off_t>(n) * DBM_BLOCK_SIZE)
            ++n;
        return n;
    };
    const size_t least = batch.byRanges ? 1 : RANGE_BLOCKS; // the blocks of a range, at least
    while (done < end) {
        // A range of blocks one after the other in the file (a load's new blocks) goes by one
        // pwritev: the kernel fills the file's new pages without faulting each one in through
        // the mapping (and reading ahead around it) as a copy into the mapping would. Cut short,
        // it ends on a block (blocks never straddle a page), the first blocks written.
        if (const size_t run = adjacent(done, least); run >= least) {
            const size_t n = adjacent(done, IOV_BLOCKS);
            struct iovec v[IOV_BLOCKS];
            for (size_t i = 0; i < n; ++i)
                v[i] = {const_cast<uint8_t *>(writes[done + i].image), DBM_BLOCK_SIZE};
            const Batch::Write &first = writes[done];
            ssize_t r;
            do {
                r = ::pwritev(first.file->file.descriptor, v, static_cast<int>(n), first.offset);
            } while (r < 0 && errno == EINTR);
            const size_t whole = r > 0 ? static_cast<size_t>(r) / DBM_BLOCK_SIZE : 0;
            recorded(done, done + whole);
            done += whole;
            if (whole < n) {
                // The rest of the range one by one (a block cut short is written whole again).
                for (const size_t to = done + (n - whole); done < to; ++done)
                    if (!writeOne(writes[done])) {
                        batch.landed += done;
                        return -1;
                    }
            }
            continue;
        }
        // The blocks up to the next such range: one kernel copy through the writable mapping.
        size_t to = done + 1;
        while (to < end && to - done < MAX_VECTORS && adjacent(to, least) < least) ++to;
        const size_t n = to - done;
        ssize_t r = -1;
        while (kernelCopies) {
            struct iovec local[MAX_VECTORS], remote[MAX_VECTORS];
            // A write that goes right behind the one before it in the same file widens that
            // one's place, so that the kernel looks up and pins their pages in one go; the
            // order stays, and a call cut short still ends on a page, so on a block.
            size_t places = 0;
            for (size_t i = 0; i < n; ++i) {
                const Batch::Write &w = writes[done + i];
                local[i] = {const_cast<uint8_t *>(w.image), DBM_BLOCK_SIZE};
                iovec *last = places > 0 ? &remote[places - 1] : nullptr;
                if (last != nullptr && writes[done + i - 1].file == w.file &&
                    static_cast<uint8_t *>(last->iov_base) + last->iov_len == w.mapped)
                    last->iov_len += DBM_BLOCK_SIZE;
                else
                    remote[places++] = {w.mapped, DBM_BLOCK_SIZE};
            }
            if (copiesAllowed == 0) {
                r = 0; // the copy ends short here: the rest by pwrite
                break;
            }
            size_t asked = n;
            if (copiesAllowed > 0 && static_cast<int64_t>(asked) > copiesAllowed)
                asked = static_cast<size_t>(copiesAllowed);
            // A copy cut short by the seam is a call for fewer blocks: its places end on a block.
            size_t placesAsked = places, covered = 0;
            if (asked < n) {
                placesAsked = 0;
                for (; placesAsked < places && covered < asked * DBM_BLOCK_SIZE; ++placesAsked)
                    covered += remote[placesAsked].iov_len;
                if (covered > asked * DBM_BLOCK_SIZE)
                    remote[placesAsked - 1].iov_len -= covered - asked * DBM_BLOCK_SIZE;
            }
            r = process_vm_writev(ownId(), local, asked, remote, placesAsked, 0);
            if (r > 0 && copiesAllowed > 0) copiesAllowed -= r / DBM_BLOCK_SIZE;
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 && (errno == ENOSYS || errno == EPERM)) kernelCopies = false;
            break;
        }
        const size_t copied = r > 0 ? static_cast<size_t>(r) / DBM_BLOCK_SIZE : 0;
        recorded(done, done + copied);
        mappedWrites += copied;
        done += copied;
        // What the copy left (none made, or cut short) goes by pwrite, one by one.
        for (; done < to; ++done)
            if (!writeOne(writes[done])) {
                batch.landed += done;
                return -1;
            }
    }
    batch.landed += done;
    if (end == writes.size()) return 0;
    if (tear) {
        const Batch::Write &w = writes[end];
        ssize_t r = ::pwrite(w.file->file.descriptor, w.image, DBM_BLOCK_SIZE / 2, w.offset);
        (void)r;
    }
    return -1;
}

// Queues the write of one block into the batch when its place lies in a writable mapping of
// the file: true queued.
bool queueWrite(DbmPoolFile *pf, DbmPoolFile *f, int index, const void *data, off_t offset, int size) {
    if (!kernelCopies || size != DBM_BLOCK_SIZE) return false;
    Mapping *m = mappingOf(pf, f);
    if (m == nullptr || !m->writable || offset + size > m->size) return false;
    try {
        batch.writes.push_back({f, pf, index, offset, static_cast<const uint8_t *>(data),
                                const_cast<uint8_t *>(m->base) + offset});
    } catch (const std::bad_alloc &) {
        return false; // no room in the batch: the block is written by itself
    }
    return true;
}

// The batch's writes go ahead of anything else that reaches the files or reads them.
int drainBatch() {
    return batch.writes.empty() ? 0 : issueBatch();
}

// The image to write table block b from: b's own outside a batch, else the batch's copy of
// it; null when what the batch held before it could not be written.
const uint8_t *batchImage(int32_t block, const uint8_t *image) {
    if (!batch.active || block < 1 || block > DBM_TABLE_BLOCKS) return image;
    // A second write of the block in one batch waits until the first one is written.
    const uint32_t bit = 1u << block;
    if ((batch.copied & bit) && issueBatch() != 0) {
        batch.failed = true;
        return nullptr;
    }
    uint8_t *copy = batch.tableCopy[block - 1];
    std::memcpy(copy, image, DBM_BLOCK_SIZE);
    batch.copied |= bit;
    return copy;
}

// A write of f reached offset + size: the mapping knows the file that long.
void wroteMapped(const DbmPoolFile *f, off_t end) {
    for (Mapping &m : mappings)
        if (m.file == f && m.descriptor == f->file.descriptor && end > m.size) m.size = end;
}

} // namespace


int DBM_PoolOpen(DbmPoolFile *pf, char mode) {
    pf->mode = mode;
    pf->next = nullptr;
    return BIO_LOpen(&pf->file, pf->file.name, mode, 'B') == 0 ? 0 : -1;
}

int DBM_PoolClose(DbmPoolFile *pf) {
    if (!mappings.empty()) closeMappings(pf);
    int rc = 0;
    if (pf->file.descriptor != BIO_NO_FD && BIO_LClose(&pf->file) != 0) rc = -1;
    DbmPoolFile *ext = pf->next;
    pf->next = nullptr;
    while (ext != nullptr) {
        DbmPoolFile *next = ext->next;
        // Every file is closed; the first failure is the result.
        if (BIO_LClose(&ext->file) != 0 && rc == 0) rc = -1;
        MEM_Free(ext);
        ext = next;
    }
    return rc;
}

int64_t DBM_PoolPos(DbmPoolFile *pf, int *index, int32_t block, char whence) {
    if (whence == 'A') {
        if (block < 0) return -1;
        int ix = block / DBM_FILE_BLOCKS;
        int64_t offset = static_cast<int64_t>(block % DBM_FILE_BLOCKS) * DBM_BLOCK_SIZE;
        DbmPoolFile *f = linkFile(pf, ix);
        if (f == nullptr) return -1;
        if (index) *index = ix;
        return BIO_LSetPos(&f->file, offset, 'A') == offset ? offset : -1;
    }
    if (whence == 'E') {
        DbmPoolFile *f = linkFile(pf, index ? *index : 0);
        if (f == nullptr) return -1;
        return BIO_LSetPos(&f->file, 0, 'E');
    }
    return -1;
}

// Writes go to the block's place in one system call (pwrite), or into a flush's batch
// (dbm_BatchBegin); the file position is neither used nor moved. Reads copy the block out of
// a shared mapping of the file (the same page cache that the writes fill), so that a block
// the rings lack costs no system call; a block behind the file's size as last seen, a file that cannot be mapped and a
// read that faults (the file cut short by another process, a media error: SIGBUS, caught
// while the copy runs) take pread, whose error reaches the caller as before.
namespace {

DbmPoolFile *placeOf(DbmPoolFile *pf, int32_t block, off_t *offset) {
    if (block < 0) return nullptr;
    const int ix = block / DBM_FILE_BLOCKS;
    DbmPoolFile *f = ix == 0 ? pf : linkFile(pf, ix); // the base file without a call
    if (f == nullptr || f->file.descriptor < 0) return nullptr;
    *offset = static_cast<off_t>(block % DBM_FILE_BLOCKS) * DBM_BLOCK_SIZE;
    return f;
}

} // namespace

int DBM_PoolRead(DbmPoolFile *pf, void *buffer, int32_t block, int size) {
    if (readsAllowed >= 0) {
        if (readsAllowed == 0) return -1;
        --readsAllowed;
    }
    off_t offset = 0;
    DbmPoolFile *f = placeOf(pf, block, &offset);
    if (f == nullptr || size < 0) return -1;
    if (drainBatch() != 0) batch.failed = true; // reported by the batch's end
    if (size > 0 && readMapped(pf, f, buffer, offset, size)) return 0;
    ssize_t r;
    do {
        r = ::pread(f->file.descriptor, buffer, static_cast<size_t>(size), offset);
    } while (r < 0 && errno == EINTR);
    return r == size ? 0 : -1;
}

const uint8_t *dbm_PoolView(DbmPoolFile *pf, int32_t block) {
    anyView = true;
    if (readsAllowed >= 0) return nullptr; // the read seams count and fail every read
    off_t offset = 0;
    DbmPoolFile *f = placeOf(pf, block, &offset);
    if (f == nullptr) return nullptr;
    Mapping *m = mappingOf(pf, f);
    if (m == nullptr || m->readOnly == nullptr || !reaches(m, f, offset, DBM_BLOCK_SIZE))
        return nullptr;
    // The batch's writes land first: the page must show every write made so far.
    if (drainBatch() != 0) batch.failed = true; // reported by the batch's end
    // The block's page is touched under the guard: a page the file no longer backs (a media
    // error) is read by pread instead, whose error reaches the caller.
    const uint8_t *at = m->readOnly + offset;
    sigjmp_buf guard;
    if (sigsetjmp(guard, 0) != 0) {
        busGuard = nullptr;
        return nullptr;
    }
    busGuard = &guard;
    (void)*static_cast<const volatile uint8_t *>(at);
    busGuard = nullptr;
    return at;
}

int dbm_PoolViewCopy(DbmPoolFile *pf, uint8_t *to, const uint8_t *view, int32_t block) {
    if (drainBatch() != 0) batch.failed = true;
    sigjmp_buf guard;
    if (sigsetjmp(guard, 0) != 0) {
        busGuard = nullptr;
        return DBM_PoolRead(pf, to, block, DBM_BLOCK_SIZE);
    }
    busGuard = &guard;
    std::memcpy(to, view, DBM_BLOCK_SIZE);
    busGuard = nullptr;
    return 0;
}

int32_t DBM_TestFailWrites(int32_t allowed) {
    int32_t before = writesAllowed;
    writesAllowed = allowed;
    return before;
}

int32_t DBM_TestFailReads(int32_t allowed) {
    int32_t before = readsAllowed;
    readsAllowed = allowed;
    return before;
}

int32_t DBM_TestFailAt(int32_t at) {
    int32_t counted = ioCounted;
    failAt = at;
    ioCounted = 0;
    return counted;
}

bool dbm_WriteAllowed() {
    if (writesAllowed >= 0) {
        if (writesAllowed == 0) return false;
        --writesAllowed;
    }
    return true;
}

namespace {
std::vector<DbmIoEvent> *ioLog = nullptr;
} // namespace

void DBM_TestRecordIo(std::vector<DbmIoEvent> *log) {
    ioLog = log; // the writes through the mapping are recorded as they are made
}

uint64_t DBM_TestMappedWrites() { return mappedWrites; }

int64_t DBM_TestShortCopies(int64_t blocks) {
    const int64_t before = copiesAllowed;
    copiesAllowed = blocks;
    return before;
}

void dbm_RecordIo(char kind, const char *path, int64_t offset, const void *bytes, size_t n) {
    if (kind != 'S') dbmUnsynced = true;
    if (ioLog == nullptr) return;
    DbmIoEvent e{kind, path, offset, {}};
    if (n > 0) e.bytes.assign(static_cast<const uint8_t *>(bytes), static_cast<const uint8_t *>(bytes) + n);
    ioLog->push_back(std::move(e));
}

bool dbm_RecordingIo() { return ioLog != nullptr; }

bool dbm_IoPasses() {
    if (failAt < 0) return true;
    return ++ioCounted != failAt;
}

int DBM_PoolWrite(DbmPoolFile *pf, const void *data, int32_t block, int size) {
    // Write-ahead: journal entries that wait in memory reach the journal before any block.
    if (dbm_JournalDrain() != DBM_OK) return -1;
    if (anyView) dbm_DropViewsOf(pf, block, size > DBM_BLOCK_SIZE ? (size + DBM_BLOCK_SIZE - 1) / DBM_BLOCK_SIZE : 1);
    if (batch.active) {
        off_t at = 0;
        DbmPoolFile *bf = placeOf(pf, block, &at);
        if (bf != nullptr && queueWrite(pf, bf, block / DBM_FILE_BLOCKS, data, at, size)) return 0;
        if (drainBatch() != 0) return -1; // what the batch holds goes first
    }
    if (!dbm_WriteAllowed()) return -1;
    off_t offset = 0;
    DbmPoolFile *f = placeOf(pf, block, &offset);
    if (f == nullptr || size < 0) return -1;
    const char *p = static_cast<const char *>(data);
    size_t left = static_cast<size_t>(size);
    if (dbm_RedoBlock(pf, 'W', block / DBM_FILE_BLOCKS, offset, data, left) != 0) return -1;
    if (!dbm_IoPasses()) {
        // The injected failure tears the block: its first half reaches the file.
        ssize_t w = ::pwrite(f->file.descriptor, p, left / 2, offset);
        (void)w;
        return -1;
    }
    const off_t at = offset;
    while (left > 0) {
        ssize_t w = ::pwrite(f->file.descriptor, p, left, offset);
        if (w < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        p += w;
        offset += w;
        left -= static_cast<size_t>(w);
    }
    dbm_RecordIo('W', f->file.name, at, data, static_cast<size_t>(size));
    if (!mappings.empty()) wroteMapped(f, offset);
    if (batch.active) ++batch.landed;
    return 0;
}

int dbm_PoolGrow(DbmPoolFile *pf, int32_t block, int blocks) {
    constexpr int CHUNK_BLOCKS = 64;
    static const uint8_t zero[CHUNK_BLOCKS * DBM_BLOCK_SIZE] = {};
    if (blocks <= 0) return 0;
    if (dbm_JournalDrain() != DBM_OK) return -1;
    if (anyView) dbm_DropViewsOf(pf, block, blocks);
    if (batch.active && drainBatch() != 0) return -1;
    off_t offset = 0;
    DbmPoolFile *f = placeOf(pf, block, &offset);
    if (f == nullptr || !dbm_WriteAllowed()) return -1;
    const off_t size = static_cast<off_t>(blocks) * DBM_BLOCK_SIZE;
    const int fd = f->file.descriptor;
    if (dbm_RedoBlock(pf, 'X', block / DBM_FILE_BLOCKS, offset + size, nullptr, 0) != 0) return -1;
    if (!dbm_IoPasses()) {
        // The injected failure tears the growth: its first half reaches the file.
        for (off_t at = 0; at < size / 2; at += sizeof zero) {
            ssize_t w = ::pwrite(fd, zero, std::min<off_t>(sizeof zero, size / 2 - at), offset + at);
            (void)w;
        }
        return -1;
    }
    // Room reserved past the file's end reads as zeros and is written by the block writes
    // alone (no space left fails here, as a write of zeros would). Where the file already
    // reaches into the range (left by a crash) or the system refuses, zeros are written.
    struct stat st;
    bool done = fstat(fd, &st) == 0 && st.st_size <= offset;
    if (done) {
        int rc;
        do {
            rc = ::fallocate(fd, 0, offset, size);
        } while (rc != 0 && errno == EINTR);
        done = rc == 0;
    }
    for (off_t at = 0; !done && at < size;) {
        ssize_t w = ::pwrite(fd, zero, std::min<off_t>(sizeof zero, size - at), offset + at);
        if (w < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        at += w;
    }
    if (ioLog != nullptr) {
        for (off_t at = 0; at < size; at += sizeof zero)
            dbm_RecordIo('W', f->file.name, offset + at, zero, std::min<off_t>(sizeof zero, size - at));
    } else {
        dbm_RecordIo('W', f->file.name, offset, nullptr, 0);
    }
    if (!mappings.empty()) wroteMapped(f, offset + size);
    return 0;
}

bool DBM_BatchByMapping(bool on) {
    const bool was = byMapping;
    byMapping = on;
    return was;
}

bool dbm_BatchBegin(bool byRanges) {
    dbm_BatchDrop();
    batch.active = kernelCopies && byMapping;
    batch.byRanges = byRanges;
    return batch.active;
}

int dbm_BatchEnd() {
    const int rc = drainBatch() != 0 || batch.failed ? -1 : 0;
    batch.active = false;
    batch.failed = false;
    batch.byRanges = false;
    return rc;
}

size_t dbm_BatchLanded() {
    return batch.landed;
}

size_t dbm_BatchWrites() {
    return batch.landed + batch.writes.size();
}

void dbm_BatchDrop() {
    batch.writes.clear();
    batch.copied = 0;
    batch.landed = 0;
    batch.failed = false;
}

int DBM_PoolExtends(const DbmPoolFile *pf) {
    int n = 0;
    for (const DbmPoolFile *f = pf->next; f != nullptr; f = f->next) ++n;
    return n;
}

// ---- Control blocks ----

int DBM_PcbGet(DbmPool *pool) {
    uint8_t b[DBM_BLOCK_SIZE];
    if (DBM_PoolRead(&pool->file, b, 0, DBM_BLOCK_SIZE) != 0) return DBM_E_READ;
    if (b[17] != 1) return DBM_E_KIND;
    if (b[P_INIT] != 'I') return DBM_E_INIT;
    int version = dbm_GetHW(b + P_VERSION);
    if (version != DBM_VERSION && version > 0) return DBM_E_VERSION;
    DbmPcb &p = pool->pcb;
    p.open = static_cast<char>(b[P_OPEN]);
    p.error = static_cast<char>(b[P_ERROR]);
    p.reserved = static_cast<char>(b[P_RESERVED]);
    p.init = static_cast<char>(b[P_INIT]);
    p.version = static_cast<int16_t>(version);
    p.first = dbm_GetFW(b + P_FIRST);
    p.last = dbm_GetFW(b + P_LAST);
    p.free = dbm_GetFW(b + P_FREE);
    p.chain = dbm_GetFW(b + P_CHAIN);
    p.closed = static_cast<UtiTimeKey>(dbm_GetFW(b + P_CLOSED));
    p.saved = static_cast<UtiTimeKey>(dbm_GetFW(b + P_SAVED));
    p.initiated = static_cast<UtiTimeKey>(dbm_GetFW(b + P_INITIATED));
    p.extends = static_cast<int16_t>(dbm_GetHW(b + P_EXTENDS));
    dbm_CheckedPcb(pool, 'R');
    return DBM_OK;
}

int DBM_PcbPut(DbmPool *pool) {
    const DbmPcb &p = pool->pcb;
    if (p.version != 0 && p.version != DBM_VERSION) return DBM_E_VERSION;
    dbm_CheckedPcb(pool, 'W');
    uint8_t b[DBM_BLOCK_SIZE];
    std::memset(b, 0, sizeof b);
    dbm_PutHW(b + 6, PCB_FREE_BYTES);
    b[17] = 1;
    b[19] = 1;
    b[P_OPEN] = static_cast<uint8_t>(p.open);
    b[P_ERROR] = static_cast<uint8_t>(p.error);
    b[P_RESERVED] = static_cast<uint8_t>(p.reserved);
    b[P_INIT] = static_cast<uint8_t>(p.init);
    dbm_PutHW(b + P_VERSION, p.version);
    dbm_PutFW(b + P_FIRST, p.first);
    dbm_PutFW(b + P_LAST, p.last);
    dbm_PutFW(b + P_FREE, p.free);
    dbm_PutFW(b + P_CHAIN, p.chain);
    dbm_PutFW(b + P_CLOSED, static_cast<int32_t>(p.closed));
    dbm_PutFW(b + P_SAVED, static_cast<int32_t>(p.saved));
    dbm_PutFW(b + P_INITIATED, static_cast<int32_t>(p.initiated));
    dbm_PutHW(b + P_EXTENDS, p.extends);
    return DBM_PoolWrite(&pool->file, b, 0, DBM_BLOCK_SIZE) == 0 ? DBM_OK : DBM_E_WRITE;
}

int DBM_PcbInit(DbmPool *pool) {
    DBM_CbsInit(pool);
    DbmPcb &p = pool->pcb;
    p.reserved = 0;
    p.init = 'I';
    p.open = 0;
    p.error = 0;
    p.version = DBM_VERSION;
    p.first = DBM_FIRST_BLOCK;
    p.last = DBM_FIRST_BLOCK - 1;
    p.free = DBM_FIRST_BLOCK;
    p.chain = 0;
    p.closed = 0;
    p.saved = 0;
    p.initiated = UTI_TimeKey();
    p.extends = 0;
    return DBM_OK;
}

int DBM_FcbGet(DbmPool *pool, DbmFcb *fcb, int file) {
    if (file < 1 || file > DBM_MAX_FILE) return DBM_E_FILE;
    DbmBlockBuffer b;
    int rc = readTable(pool, file / DBM_TABLE_ENTRIES + 1, &b);
    if (rc != DBM_OK) return rc;
    const uint8_t *e = b.content() + (file % DBM_TABLE_ENTRIES) * DBM_FCB_SIZE;
    if (dbm_GetHW(e) == 0) return DBM_E_FILE;
    decodeFcb(e, fcb);
    return DBM_OK;
}

int DBM_FcbPut(DbmPool *pool, const DbmFcb *fcb) {
    if (fcb->file < 1 || fcb->file > DBM_MAX_FILE) return DBM_E_FILE;
    dbm_TableWritten(pool, fcb->file);
    DbmBlockBuffer b;
    int rc = tableForChange(pool, fcb->file / DBM_TABLE_ENTRIES + 1, &b);
    if (rc != DBM_OK) return rc;
    encodeFcb(b.content() + (fcb->file % DBM_TABLE_ENTRIES) * DBM_FCB_SIZE, fcb);
    return writeTable(pool, &b);
}

int dbm_FcbPutOwed(DbmPool *pool) {
    // Only the table blocks that dbm_OweTable named are looked at (a group end comes with
    // every record a group stores: the 999 files are not walked each time), and each one's
    // entries once: those owed are noted, encoded, and once written no longer owed.
    for (int t = 1; pool->tablesOwed != 0 && t <= DBM_TABLE_BLOCKS; ++t) {
        if (!(pool->tablesOwed & (1u << t))) continue;
        const int from = (t - 1) * DBM_TABLE_ENTRIES;
        int owed[DBM_TABLE_ENTRIES]; // entry places in the block
        int n = 0;
        for (int i = from >= 1 ? 0 : 1; i < DBM_TABLE_ENTRIES; ++i) {
            const DbmFcb *f = pool->pcb.fcb[from + i];
            if (f != nullptr && f->tableOwed) owed[n++] = i;
        }
        if (n == 0) {
            pool->tablesOwed &= ~(1u << t);
            continue;
        }
        // The image kept of the block is changed and written in place (no copy of it to
        // change, nor back); without one the block is read first.
        uint8_t *kept = keptTable(pool, t);
        DbmBlockBuffer b;
        if (kept == nullptr) {
            int rc = tableForChange(pool, t, &b);
            if (rc != DBM_OK) return rc;
        }
        uint8_t *entries = (kept != nullptr ? kept : b.image) + DBM_HEADER_SIZE;
        for (int k = 0; k < n; ++k) {
            const DbmFcb *f = pool->pcb.fcb[from + owed[k]];
            dbm_TableWritten(pool, f->file);
            encodeFcb(entries + owed[k] * DBM_FCB_SIZE, f);
        }
        int rc = kept != nullptr ? writeKeptTable(pool, t, kept) : writeTable(pool, &b);
        if (rc != DBM_OK) return rc;
        for (int k = 0; k < n; ++k) pool->pcb.fcb[from + owed[k]]->tableOwed = 0;
        pool->tablesOwed &= ~(1u << t);
    }
    return DBM_OK;
}

void dbm_OweTablesAgain(DbmPool *pool, uint32_t mask) {
    for (int t = 1; t <= DBM_TABLE_BLOCKS; ++t) {
        if (!(mask & (1u << t))) continue;
        keepTable(pool, t, nullptr);
        const int from = (t - 1) * DBM_TABLE_ENTRIES;
        for (int i = 0; i < DBM_TABLE_ENTRIES; ++i) {
            DbmFcb *f = from + i >= 1 ? pool->pcb.fcb[from + i] : nullptr;
            if (f == nullptr) continue;
            f->tableOwed = 1;
            pool->tablesOwed |= 1u << t;
        }
    }
}

int DBM_FcbDel(DbmPool *pool, int file) {
    if (file < 1 || file > DBM_MAX_FILE) return DBM_E_FILE;
    dbm_TableWritten(pool, file);
    DbmBlockBuffer b;
    int rc = tableForChange(pool, file / DBM_TABLE_ENTRIES + 1, &b);
    if (rc != DBM_OK) return rc;
    std::memset(b.content() + (file % DBM_TABLE_ENTRIES) * DBM_FCB_SIZE, 0, DBM_FCB_SIZE);
    return writeTable(pool, &b);
}

int DBM_FcbsInit(DbmPool *pool) {
    DbmBlockBuffer b;
    for (int t = 1; t <= DBM_TABLE_BLOCKS; ++t) {
        dbm_ClearBuffer(&b);
        b.block = t;
        b.kind = 2;
        b.count = DBM_TABLE_ENTRIES;
        b.freeBytes = TABLE_FREE_BYTES;
        if (writeTable(pool, &b) != DBM_OK) return DBM_E_WRITE;
    }
    return DBM_OK;
}

int DBM_CbsInit(DbmPool *pool) {
    for (auto &slot : pool->pcb.fcb) {
        MEM_Free(slot);
        slot = nullptr;
    }
    return DBM_OK;
}

int DBM_CbsOpen(DbmPool *pool) {
    DBM_CbsInit(pool);
    int rc = DBM_PcbGet(pool);
    if (rc != DBM_OK) return rc;
    DbmBlockBuffer b;
    for (int t = 1; t <= DBM_TABLE_BLOCKS; ++t) {
        rc = readTable(pool, t, &b);
        if (rc != DBM_OK) {
            DBM_CbsInit(pool);
            return rc;
        }
        for (int i = 0; i < DBM_TABLE_ENTRIES; ++i) {
            int n = (t - 1) * DBM_TABLE_ENTRIES + i;
            const uint8_t *e = b.content() + i * DBM_FCB_SIZE;
            if (n < 1 || n > DBM_MAX_FILE || dbm_GetHW(e) == 0) continue;
            auto *f = static_cast<DbmFcb *>(MEM_Alloc(sizeof(DbmFcb)));
            if (f == nullptr) {
                DBM_CbsInit(pool);
                return DBM_E_MEMORY;
            }
            decodeFcb(e, f);
            pool->pcb.fcb[n] = f;
        }
    }
    return DBM_OK;
}

int DBM_CbsClose(DbmPool *pool, char mode) {
    if (mode == 'I') return DBM_OK;
    // Each table block is read and written once with all of its files.
    DbmBlockBuffer b;
    int first = DBM_OK;
    for (int t = 1; t <= DBM_TABLE_BLOCKS; ++t) {
        bool any = false;
        for (int i = 0; i < DBM_TABLE_ENTRIES && !any; ++i) {
            int n = (t - 1) * DBM_TABLE_ENTRIES + i;
            any = n >= 1 && n <= DBM_MAX_FILE && pool->pcb.fcb[n] != nullptr;
        }
        if (!any) continue;
        int rc = readTable(pool, t, &b);
        if (rc == DBM_OK) {
            for (int i = 0; i < DBM_TABLE_ENTRIES; ++i) {
                int n = (t - 1) * DBM_TABLE_ENTRIES + i;
                if (n < 1 || n > DBM_MAX_FILE || pool->pcb.fcb[n] == nullptr) continue;
                encodeFcb(b.content() + i * DBM_FCB_SIZE, pool->pcb.fcb[n]);
            }
            rc = writeTable(pool, &b);
        }
        if (rc != DBM_OK && first == DBM_OK) first = rc;
    }
    // Block 0 clears the in-use mark only over a complete table: a table that lacks LAST or
    // START is left for the repair, which rebuilds them.
    if (first != DBM_OK) return first;
    return DBM_PcbPut(pool);
}

int dbm_MarkFaulty(DbmPool *pool) {
    uint8_t b[DBM_BLOCK_SIZE];
    if (DBM_PoolRead(&pool->file, b, 0, DBM_BLOCK_SIZE) != 0) return DBM_E_READ;
    b[P_OPEN] = 0;
    b[P_ERROR] = 'E';
    if (DBM_PoolWrite(&pool->file, b, 0, DBM_BLOCK_SIZE) != 0) return DBM_E_WRITE;
    return dbm_SyncPool(pool);
}

int dbm_MarkInUse(DbmPool *pool) {
    uint8_t b[DBM_BLOCK_SIZE];
    if (DBM_PoolRead(&pool->file, b, 0, DBM_BLOCK_SIZE) != 0) return DBM_E_READ;
    b[P_OPEN] = 'O';
    if (DBM_PoolWrite(&pool->file, b, 0, DBM_BLOCK_SIZE) != 0) return DBM_E_WRITE;
    return dbm_SyncPool(pool);
}

int DBM_ExpandPool(DbmPool *pool) {
    // A pool that keeps growing grows by more each time (doubling every few growths, up to
    // MAX_GROWTH blocks), so that a long load reopens its files a few hundred times rather
    // than once every eight blocks; the first growths of an open take DBM_EXPAND_BLOCKS.
    constexpr int CHUNK_BLOCKS = 64;
    constexpr int MAX_GROWTH = 1024;
    const int shift = pool->growths / 4 < 7 ? pool->growths / 4 : 7;
    const int32_t step = std::min<int32_t>(int32_t{DBM_EXPAND_BLOCKS} << shift, MAX_GROWTH);
    const int32_t end = pool->pcb.last + step; // the new LAST
    // Zero blocks in writes of up to CHUNK_BLOCKS that stay within one pool file.
    while (pool->pcb.last < end) {
        const int32_t at = pool->pcb.last + 1;
        int32_t n = std::min<int32_t>(end - pool->pcb.last, CHUNK_BLOCKS);
        n = std::min<int32_t>(n, DBM_FILE_BLOCKS - at % DBM_FILE_BLOCKS);
        if (dbm_PoolGrow(&pool->file, at, n) != 0) return DBM_E_EXHAUSTED;
        pool->pcb.last += n;
    }
    ++pool->growths;
    // The links are forgotten below: block 0 keeps the count of extension files in use, so
    // that a repair after a crash measures the right file.
    int linked = DBM_PoolExtends(&pool->file);
    if (linked > pool->pcb.extends) pool->pcb.extends = static_cast<int16_t>(linked);
    int rc = DBM_PcbPut(pool);
    if (rc != DBM_OK) return rc;
    keepMappings = true; // the same files are opened again at once
    rc = DBM_PoolClose(&pool->file);
    keepMappings = false;
    if (rc != 0) return DBM_E_CLOSE;
    if (DBM_PoolOpen(&pool->file, 'U') != 0) return DBM_E_OPEN;
    dbm_FollowPoolSize(pool);
    return DBM_OK;
}

// ---- Open pools and the selection ----

DbmPool *dbm_Pools() { return pools; }

void dbm_LinkPool(DbmPool *pool) {
    pool->next = nullptr;
    DbmPool **p = &pools;
    while (*p != nullptr) p = &(*p)->next;
    *p = pool;
}

void dbm_UnlinkPool(DbmPool *pool) {
    for (DbmPool **p = &pools; *p != nullptr; p = &(*p)->next) {
        if (*p == pool) {
            *p = pool->next;
            break;
        }
    }
    if (current.pool == pool) current = {};
}

DbmPool *DBM_FindPool(const char *name) {
    if (name == nullptr) return nullptr;
    for (DbmPool *p = pools; p != nullptr; p = p->next)
        if (std::strcmp(p->name, name) == 0) return p;
    return nullptr;
}

namespace {

// Whether name is the pool name held (at most DBM_NAME_LEN characters), as strncmp over
// DBM_NAME_LEN + 1 characters tells, without the call: every access names its pool.
bool sameName(const char *held, const char *name) {
    for (int i = 0; i <= DBM_NAME_LEN; ++i) {
        if (held[i] != name[i]) return false;
        if (held[i] == 0) return true;
    }
    return true;
}

} // namespace

namespace {

// DBM_Select past its common case: the pool found by its name, a sub file's main file.
[[gnu::noinline, gnu::cold]] int selectNamed(const char *pool, int file, DbmSelection *selection) {
    // The pool of the current selection stays selected until another is named.
    DbmPool *p = current.pool != nullptr && pool != nullptr && sameName(current.pool->name, pool)
                     ? current.pool
                     : DBM_FindPool(pool);
    if (p == nullptr) return DBM_E_NOPOOL;
    if (file < 1 || file > DBM_MAX_FILE) return DBM_E_FILE;
    DbmFcb *f = p->pcb.fcb[file];
    if (f == nullptr || f->file != file) return DBM_E_FILE;
    DbmFcb *index = f;
    if (f->kind & DBM_KIND_SUB) {
        if (f->main < 1 || f->main > DBM_MAX_FILE) return DBM_E_FILE;
        index = p->pcb.fcb[f->main];
        if (index == nullptr || index->file != f->main) return DBM_E_FILE;
    }
    current = {p, f, index};
    if (selection != nullptr) *selection = current;
    return DBM_OK;
}

} // namespace

int DBM_Select(const char *pool, int file, DbmSelection *selection) {
    // Every access names its pool and file: the common case, a file of its own index in the
    // pool already selected, takes the same checks without the calls and register saves of
    // the search by name. The pool and file table are read afresh each time, so a pool closed
    // and another opened at the same address, or a file dropped and made again, is never
    // mistaken for the one selected before.
    DbmPool *p = current.pool;
    if (p != nullptr && pool != nullptr && sameName(p->name, pool) && file >= 1 &&
        file <= DBM_MAX_FILE) {
        DbmFcb *f = p->pcb.fcb[file];
        if (f != nullptr && f->file == file && !(f->kind & DBM_KIND_SUB)) {
            current.fcb = f;
            current.index = f;
            if (selection != nullptr) *selection = {p, f, f};
            return DBM_OK;
        }
    }
    return selectNamed(pool, file, selection);
}

DbmSelection *DBM_Current() { return &current; }

int DBM_PoolCounters(const char *pool, DbmCounters *counters) {
    DbmPool *p = DBM_FindPool(pool);
    if (p == nullptr || counters == nullptr) return DBM_E_NOPOOL;
    *counters = p->counters;
    return DBM_OK;
}
