// Redo log of a pool open for writing (`<pool path>.redo`): every write, cut and growth of the
// pool's block files and of its journal is appended here before it reaches its own file, so
// that one sync of this file makes everything written so far durable. The block files and the
// journal are synced only at a checkpoint (the log passed its size, or the pool is closed),
// which then begins the log again at its start with a new epoch. An open for writing first writes the log's records again, in
// their order, onto their files (a full history since the last checkpoint: every block ends as
// last written, whatever of it had reached the disk), syncs them and empties the log.
//
// Record (numbers big-endian):
//   0  2  "RL"
//   2  1  kind: 'W' bytes written at offset, 'T' file cut to offset, 'X' file grown to offset
//   3  1  target: 'P' pool file (index: 0 base file, n extension file n), 'J' the journal
//   4  4  epoch: the log's generation, one more at each checkpoint; records of an older one
//         (behind the records written since the checkpoint) end the log
//   8  2  pool file index, or the length of the journal's name ('J': a journal in the pool's
//         folder; the writes of one elsewhere are not logged, it is synced by itself)
//  10  8  offset
//  18  4  bytes that follow the name
//  22     the journal's name ('J': relative to the pool's folder when it lies there), bytes
//   ..  4  CRC-32C of all before it
// A record cut short or failing its check ends the log (a write torn by a crash).
//
// A block written again since the checkpoint is logged as one 'W' record of the byte range
// from the first to the last byte that differ from its image last logged; its first write
// since the checkpoint, and one whose last image is no longer kept, is logged whole. Replay
// writes the records in their order, so for every block that a record since the checkpoint
// names: the whole record sets each of its bytes, and each later record sets the bytes that
// differ from the image before it, so each byte ends as the last record that changed it left
// it, which is the block's last logged image, whatever of the block's writes (torn, or written
// and not yet synced) reached the disk. A block's first record is never a difference from the
// file's own image: that image may hold unsynced writes whose records the log lost in a power
// cut. Each block write is one record, checked as a whole: a log that ends inside an append
// (torn by a kill or a power cut) redoes each block of that append whole or not at all.
//
// The file is grown ahead of its records with written zeros (never reserved room: a reserved
// extent is still converted at its first write, a change of the file system's metadata), and
// a checkpoint begins again at its start, so that the sync of a commit writes the log's data
// alone, not the file's size or extents as well. Zeros end the log as a torn record does.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/foundation/storage/dbm_internal.h"

namespace {

constexpr int HEAD = 22;
constexpr int64_t DEFAULT_CHECKPOINT = 64LL << 20; // log bytes that start a checkpoint
constexpr int64_t GROW_FIRST = 256 << 10;           // the first growth ahead of the records
constexpr int64_t GROW_MOST = 1 << 20;              // the largest one (the sync after it writes it)
constexpr size_t GAP = HEAD + 4;                    // a record's own bytes
constexpr size_t HAND_ON = 1 << 20;                 // an append handed to the disk at once
constexpr uint32_t KEPT_BLOCKS = 8192;             // last logged images kept (16 MB at most)
constexpr uint32_t KEPT_CHUNK = 64;                // images allocated together
int64_t checkpointBytes = DEFAULT_CHECKPOINT;
uint32_t keptBlocks = KEPT_BLOCKS; // DBM_TestRedoKeptBlocks
bool redoWanted = true;

void put2(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
void put4(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void put8(uint8_t *p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
}
uint32_t get2(const uint8_t *p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t get4(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint64_t get8(const uint8_t *p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
    return v;
}

std::string folderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The journal's name as the log keeps it: its name in the pool's folder, so that the files
// moved together keep their log; empty for a journal elsewhere, whose writes the log does not
// take (a log then never names a file outside the pool's folder).
std::string journalName(const DbmPool *pool) {
    const std::string j(pool->journal.name), folder = folderOf(pool->file.file.name) + "/";
    if (j.compare(0, folder.size(), folder) == 0 && j.size() > folder.size() &&
        j.find('/', folder.size()) == std::string::npos)
        return j.substr(folder.size());
    return std::string();
}

// A journal name a record may carry: a plain name of the pool's folder.
bool plainName(const std::string &name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

bool writeAt(int fd, const uint8_t *p, size_t n, int64_t at) {
    while (n > 0) {
        ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(at));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        at += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

int syncFd(int fd) {
    int rc;
    do {
        rc = ::fdatasync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// A record's header at r.
void head(uint8_t *r, uint32_t epoch, char kind, char target, int index, const std::string &name,
          int64_t offset, size_t n) {
    r[0] = 'R';
    r[1] = 'L';
    r[2] = static_cast<uint8_t>(kind);
    r[3] = static_cast<uint8_t>(target);
    put4(r + 4, epoch);
    put2(r + 8, target == 'J' ? static_cast<uint32_t>(name.size()) : static_cast<uint32_t>(index));
    put8(r + 10, static_cast<uint64_t>(offset));
    put4(r + 18, static_cast<uint32_t>(n));
}

// Builds one record at the end of out.
void build(std::vector<uint8_t> &out, uint32_t epoch, char kind, char target, int index,
           const std::string &name, int64_t offset, const void *bytes, size_t n) {
    const size_t at = out.size();
    out.resize(at + HEAD + name.size() + n + 4);
    uint8_t *r = out.data() + at;
    head(r, epoch, kind, target, index, name, offset, n);
    if (!name.empty()) std::memcpy(r + HEAD, name.data(), name.size());
    if (n > 0) std::memcpy(r + HEAD + name.size(), bytes, n);
    put4(r + HEAD + name.size() + n, DBM_Crc32c(0, r, HEAD + name.size() + n));
}

} // namespace

struct DbmRedo {
    DbmPool *pool = nullptr;
    int fd = -1;
    std::string path;
    uint32_t epoch = 1;
    int64_t bytes = 0;            // the log's size as written by this process
    int64_t grown = 0;            // the file's bytes written by this process, records or zeros
    bool inCheckpoint = false;
    std::vector<uint8_t> records; // room for the records of one append, kept warm
    // Bytes of a pool block written into the append where they lie, not copied into records:
    // n bytes from `bytes` go in at offset `at` of records (in the order of `at`).
    struct Spliced {
        size_t at;
        const uint8_t *bytes;
        size_t n;
    };
    std::vector<Spliced> spliced;
    size_t splicedBytes = 0;
    std::vector<iovec> pieces; // the append's pieces for pwritev, kept warm
    // A group's end (dbm_RedoHoldJournal): the journal's write waits for the log's next append,
    // which takes its record along with the group's blocks, and is made right after it.
    bool holding = false;
    std::vector<uint8_t> held; // the journal's bytes not yet written to it, for offset heldAt
    int64_t heldAt = 0;
    bool heldBuilt = false;  // their record waits among the records built
    bool heldLogged = false; // their record is in the log

    size_t built() const { return records.size() + splicedBytes; }
    void dropBuilt() {
        records.clear();
        spliced.clear();
        splicedBytes = 0;
        heldBuilt = false;
    }
    // The image each pool block was last logged with since the checkpoint, by (file index,
    // block of the file); at most KEPT_BLOCKS, the oldest kept given up first.
    std::unordered_map<uint64_t, uint32_t> keptAt;
    std::vector<std::unique_ptr<uint8_t[]>> keptChunks;
    std::vector<uint64_t> keptKey; // slot -> its block's key
    uint32_t nextSlot = 0;         // the next slot to give up once all are used
    uint32_t keptMost = KEPT_BLOCKS;

    uint8_t *slot(uint32_t s) { return keptChunks[s / KEPT_CHUNK].get() + (s % KEPT_CHUNK) * DBM_BLOCK_SIZE; }
    void forgetKept() {
        keptAt.clear();
        keptKey.clear();
        nextSlot = 0;
    }
};

std::string dbm_RedoPath(const char *poolPath) { return std::string(poolPath) + ".redo"; }

void DBM_SetRedo(bool on, int64_t checkpoint) {
    redoWanted = on;
    checkpointBytes = checkpoint > 0 ? checkpoint : DEFAULT_CHECKPOINT;
}

bool dbm_RedoOn(const DbmPool *pool) { return pool != nullptr && pool->file.redo != nullptr; }

bool dbm_RedoCoversJournal(const DbmPool *pool) {
    return dbm_RedoOn(pool) && pool->journal.name[0] != 0 && !journalName(pool).empty();
}

namespace {

// Writes zeros behind the records that reached the file's end, before a sync of the log: the
// next syncs then find their pages' blocks written. Not at each append: the records of a load
// between two syncs would land on zeros written just before them, every byte of the log
// written twice into the page cache. Grows by as much as the file holds (at least
// GROW_FIRST, at most GROW_MOST) and not past the checkpoint's size, so that a pool that
// changes little keeps a small log. A write that fails leaves the file as the records end it:
// the next append tries again.
void growAhead(DbmRedo *r) {
    static const uint8_t zeros[64 << 10] = {};
    // The zeros hold no change: written as a sync begins, they must not mark the pools as
    // holding writes not yet synced, or the next pass would sync the log again for nothing.
    const bool unsynced = dbmUnsynced;
    const int64_t from = r->bytes;
    int64_t to = from + std::min(std::max(GROW_FIRST, from), GROW_MOST);
    to = std::min(to, std::max(from, checkpointBytes));
    to = (to + 4095) & ~int64_t{4095};
    for (int64_t at = from; at < to;) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(to - at, sizeof zeros));
        if (!writeAt(r->fd, zeros, n, at)) break;
        dbm_RecordIo('W', r->path.c_str(), at, zeros, n);
        at += static_cast<int64_t>(n);
        r->grown = at;
    }
    r->grown = std::max(r->grown, r->bytes);
    dbmUnsynced = unsynced;
}

// Hands an append of a megabyte or more (a flush of many blocks: a load's commit) to the disk
// at once (no wait, no sync: nothing is made durable by it), so that the disk writes it while
// the pool's blocks are written and the sync that follows waits for less. The log before it
// and smaller appends (a ring's evicted runs during a load) are left to the sync: handing them
// over too wrote out records that a checkpoint made needless, and made loads of 1 KB records
// slower.
void handOn(DbmRedo *r, size_t appended) {
    if (appended < HAND_ON) return;
    (void)::sync_file_range(r->fd, r->bytes - static_cast<int64_t>(appended), static_cast<int64_t>(appended),
                            SYNC_FILE_RANGE_WRITE);
}

// The records built with their spliced bytes copied in: one run of bytes.
void flatten(DbmRedo *r) {
    if (r->spliced.empty()) return;
    std::vector<uint8_t> all;
    all.reserve(r->built());
    size_t from = 0;
    for (const DbmRedo::Spliced &s : r->spliced) {
        all.insert(all.end(), r->records.begin() + static_cast<long>(from), r->records.begin() + static_cast<long>(s.at));
        all.insert(all.end(), s.bytes, s.bytes + s.n);
        from = s.at;
    }
    all.insert(all.end(), r->records.begin() + static_cast<long>(from), r->records.end());
    const bool held = r->heldBuilt;
    r->dropBuilt();
    r->records.swap(all);
    r->heldBuilt = held;
}

// Writes the pieces at `at`, by as few calls as the system takes pieces.
bool writePiecesAt(int fd, std::vector<iovec> &v, int64_t at) {
    constexpr size_t MOST = 1024; // IOV_MAX
    size_t i = 0;
    while (i < v.size()) {
        const int count = static_cast<int>(std::min(v.size() - i, MOST));
        ssize_t w = ::pwritev(fd, &v[i], count, static_cast<off_t>(at));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        at += w;
        for (size_t left = static_cast<size_t>(w); left > 0;) {
            if (left >= v[i].iov_len) {
                left -= v[i].iov_len;
                ++i;
            } else {
                v[i].iov_base = static_cast<uint8_t *>(v[i].iov_base) + left;
                v[i].iov_len -= left;
                left = 0;
            }
        }
        while (i < v.size() && v[i].iov_len == 0)
            ++i;
    }
    return true;
}

// Writes the records built, with their spliced bytes, at `at`.
bool writeBuilt(DbmRedo *r, int64_t at) {
    if (r->spliced.empty()) return writeAt(r->fd, r->records.data(), r->records.size(), at);
    std::vector<iovec> &v = r->pieces;
    v.clear();
    uint8_t *own = r->records.data();
    size_t from = 0;
    for (const DbmRedo::Spliced &s : r->spliced) {
        if (s.at > from) v.push_back({own + from, s.at - from});
        v.push_back({const_cast<uint8_t *>(s.bytes), s.n});
        from = s.at;
    }
    if (r->records.size() > from) v.push_back({own + from, r->records.size() - from});
    return writePiecesAt(r->fd, v, at);
}

// The records of `built` (no bytes spliced) given the log's present epoch.
void restamp(DbmRedo *r, std::vector<uint8_t> &built) {
    for (size_t at = 0; at + HEAD + 4 <= built.size();) {
        uint8_t *rec = built.data() + at;
        const size_t len = HEAD + (rec[3] == 'J' ? get2(rec + 8) : 0) + get4(rec + 18);
        put4(rec + 4, r->epoch);
        put4(rec + len, DBM_Crc32c(0, rec, len));
        at += len + 4;
    }
}

// Writes the journal's held bytes to it, once their record is in the log: false when the
// write failed (they stay held, for the next try).
bool writeHeld(DbmRedo *r) {
    DbmPool *pool = r->pool;
    while (!r->held.empty()) {
        ssize_t w = ::write(pool->journal.descriptor, r->held.data(), r->held.size());
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        dbm_RecordIo('W', pool->journal.name, r->heldAt, r->held.data(), static_cast<size_t>(w));
        r->held.erase(r->held.begin(), r->held.begin() + w);
        r->heldAt += w;
    }
    r->heldBuilt = r->heldLogged = false;
    return true;
}

// Appends the records built in r->records; a log past its size first checkpoints the pool.
int flushRecords(DbmPool *pool, DbmRedo *r) {
    if (r->built() == 0) return 0;
    if (!r->inCheckpoint && r->bytes > 0 && r->bytes + static_cast<int64_t>(r->built()) > checkpointBytes) {
        flatten(r);
        // The records were built with the epoch before the checkpoint: built again after it.
        std::vector<uint8_t> built;
        built.swap(r->records);
        const uint32_t before = r->epoch;
        if (dbm_Checkpoint(pool) != DBM_OK) {
            r->dropBuilt();
            return -1;
        }
        if (r->epoch != before) restamp(r, built);
        r->records.swap(built);
    }
    const int64_t at = r->bytes;
    const size_t n = r->built();
    const bool ok = writeBuilt(r, at);
    if (ok) {
        if (!r->spliced.empty() && dbm_RecordingIo()) flatten(r); // the recorder takes one run
        dbm_RecordIo('W', r->path.c_str(), at, r->records.data(), n);
        r->bytes += static_cast<int64_t>(n);
        r->grown = std::max(r->grown, r->bytes);
        handOn(r, n);
        if (r->heldBuilt) r->heldLogged = true;
    }
    r->heldBuilt = false; // in the log now, or to be built again
    // A record torn by a failed write is written over by the next one at the same place.
    r->dropBuilt();
    // The journal's held write follows its record; one that fails waits for the next try (the
    // record in the log covers it).
    if (ok && r->heldLogged) (void)writeHeld(r);
    return ok ? 0 : -1;
}

} // namespace

namespace {

uint64_t blockKey(int index, int64_t block) { return static_cast<uint64_t>(index) << 32 | static_cast<uint64_t>(block); }

uint64_t load8(const uint8_t *p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The slot that keeps key's image: its own, or one taken for it (new, or the oldest given up).
uint8_t *keepSlot(DbmRedo *r, uint64_t key) {
    if (auto it = r->keptAt.find(key); it != r->keptAt.end()) return r->slot(it->second);
    uint32_t s;
    if (r->keptKey.size() < r->keptMost) {
        s = static_cast<uint32_t>(r->keptKey.size());
        if (s / KEPT_CHUNK >= r->keptChunks.size())
            r->keptChunks.push_back(std::make_unique<uint8_t[]>(static_cast<size_t>(KEPT_CHUNK) * DBM_BLOCK_SIZE));
        r->keptKey.push_back(key);
    } else {
        s = r->nextSlot;
        r->nextSlot = (r->nextSlot + 1) % r->keptMost;
        r->keptAt.erase(r->keptKey[s]);
        r->keptKey[s] = key;
    }
    r->keptAt.emplace(key, s);
    return r->slot(s);
}

// Builds the record of one whole block written at offset of pool file index: the one range
// from its first to its last byte that differs from its last logged image, or the block whole
// (its first write since the checkpoint, or its image not kept), and keeps the new image. One
// record a block: a log cut short inside an append (a killed write ends on a page, a power cut
// on a sector) then leaves each block as before the append or as it logged it, never with
// some of its changed ranges and not the others.
// The record of n bytes of a pool block written at offset of pool file index, its bytes
// spliced in where they lie (the block's image stays as it is until the append is written).
void buildSpliced(DbmRedo *r, int index, int64_t offset, const uint8_t *bytes, size_t n) {
    static const std::string none;
    const size_t at = r->records.size();
    r->records.resize(at + HEAD + 4);
    uint8_t *rec = r->records.data() + at;
    head(rec, r->epoch, 'W', 'P', index, none, offset, n);
    put4(rec + HEAD, DBM_Crc32c(DBM_Crc32c(0, rec, HEAD), bytes, n));
    r->spliced.push_back({at + HEAD, bytes, n});
    r->splicedBytes += n;
}

void buildBlock(DbmRedo *r, int index, int64_t offset, const uint8_t *now) {
    const uint64_t key = blockKey(index, offset / DBM_BLOCK_SIZE);
    const auto it = r->keptAt.find(key);
    if (it == r->keptAt.end()) {
        buildSpliced(r, index, offset, now, DBM_BLOCK_SIZE);
    } else {
        // Compared by 8-byte words, from both ends.
        const uint8_t *was = r->slot(it->second);
        constexpr size_t WORDS = DBM_BLOCK_SIZE / 8;
        auto same = [&](size_t w) { return load8(was + 8 * w) == load8(now + 8 * w); };
        size_t from = 0, end = WORDS;
        while (from < WORDS && same(from))
            ++from;
        while (end > from && same(end - 1))
            --end;
        if (end > from)
            buildSpliced(r, index, offset + static_cast<int64_t>(8 * from), now + 8 * from, 8 * (end - from));
    }
    std::memcpy(keepSlot(r, key), now, DBM_BLOCK_SIZE);
}

} // namespace

int dbm_RedoBlocks(const DbmPoolFile *pf, const DbmRedoWrite *writes, size_t n) {
    DbmRedo *r = pf->redo;
    if (r == nullptr || n == 0) return 0;
    DbmPool *pool = r->pool;
    // A log that the records could take past its size is checkpointed before they are built:
    // after a checkpoint every block's first record is whole (flushRecords then finds no
    // checkpoint due, which would build the records again for the new epoch as they stand).
    size_t most = r->built();
    for (size_t i = 0; i < n; ++i) most += (writes[i].size / DBM_BLOCK_SIZE + 1) * GAP + writes[i].size;
    if (!r->inCheckpoint && r->bytes > 0 && r->bytes + static_cast<int64_t>(most) > checkpointBytes &&
        dbm_Checkpoint(pool) != DBM_OK)
        return -1;
    try {
        for (size_t i = 0; i < n; ++i) {
            const DbmRedoWrite &w = writes[i];
            if (w.kind == 'W' && w.offset % DBM_BLOCK_SIZE == 0 && w.size % DBM_BLOCK_SIZE == 0) {
                for (size_t at = 0; at < w.size; at += DBM_BLOCK_SIZE)
                    buildBlock(r, w.index, w.offset + static_cast<int64_t>(at), static_cast<const uint8_t *>(w.bytes) + at);
                continue;
            }
            // Any other write is logged whole, and the blocks it reaches are logged whole next.
            if (w.kind == 'W')
                for (int64_t b = w.offset / DBM_BLOCK_SIZE; b * DBM_BLOCK_SIZE < w.offset + static_cast<int64_t>(w.size); ++b)
                    if (auto it = r->keptAt.find(blockKey(w.index, b)); it != r->keptAt.end()) {
                        r->keptKey[it->second] = ~uint64_t{0}; // a slot no block has
                        r->keptAt.erase(it);
                    }
            build(r->records, r->epoch, w.kind, 'P', w.index, std::string(), w.offset, w.bytes, w.size);
        }
    } catch (const std::bad_alloc &) {
        // The images kept may be ahead of the log: the next write of every block is whole.
        r->dropBuilt();
        r->forgetKept();
        return -1; // the write fails as one that could not be made
    }
    const int rc = flushRecords(pool, r);
    if (rc != 0) r->forgetKept(); // the records did not reach the log: their images neither
    return rc;
}

int dbm_RedoBlock(const DbmPoolFile *pf, char kind, int index, int64_t offset, const void *bytes, size_t n) {
    if (pf->redo == nullptr) return 0;
    const DbmRedoWrite w{kind, index, offset, bytes, n};
    return dbm_RedoBlocks(pf, &w, 1);
}

int dbm_RedoJournal(DbmPool *pool, char kind, int64_t offset, const void *bytes, size_t n) {
    DbmRedo *r = pool != nullptr ? pool->file.redo : nullptr;
    if (r == nullptr) return 0;
    const std::string name = journalName(pool);
    if (name.empty()) return 0; // a journal elsewhere is synced by itself
    if (dbm_RedoJournalOut(pool) != DBM_OK) return -1; // a held write first, in its order
    try {
        build(r->records, r->epoch, kind, 'J', 0, name, offset, bytes, n);
    } catch (const std::bad_alloc &) {
        r->dropBuilt();
        return -1;
    }
    return flushRecords(pool, r);
}

namespace {

// Builds the record of the journal's held write among the records built: false when there
// is no room for it.
bool buildHeld(DbmPool *pool, DbmRedo *r) {
    try {
        build(r->records, r->epoch, 'W', 'J', 0, journalName(pool), r->heldAt, r->held.data(), r->held.size());
    } catch (const std::bad_alloc &) {
        return false;
    }
    r->heldBuilt = true;
    return true;
}

} // namespace

int dbm_RedoJournalWrite(DbmPool *pool, int64_t offset, const void *bytes, size_t n) {
    DbmRedo *r = pool != nullptr ? pool->file.redo : nullptr;
    if (r == nullptr || !r->holding || pool->journalShared == 'S' || n == 0)
        return dbm_RedoJournal(pool, 'W', offset, bytes, n);
    if (journalName(pool).empty()) return 0;
    if (dbm_RedoJournalOut(pool) != DBM_OK) return -1;
    try {
        r->held.assign(static_cast<const uint8_t *>(bytes), static_cast<const uint8_t *>(bytes) + n);
    } catch (const std::bad_alloc &) {
        r->held.clear();
    }
    r->heldAt = offset;
    r->heldLogged = false;
    if (r->held.empty() || !buildHeld(pool, r)) {
        r->held.clear();
        return dbm_RedoJournal(pool, 'W', offset, bytes, n); // logged and written at once
    }
    return 1;
}

int dbm_RedoJournalOut(DbmPool *pool) {
    DbmRedo *r = pool != nullptr ? pool->file.redo : nullptr;
    if (r == nullptr || r->held.empty()) return DBM_OK;
    if (!r->heldLogged) {
        // Its record not in the log yet: appended now (built again after a failed append).
        if (!r->heldBuilt && !buildHeld(pool, r)) {
            r->dropBuilt();
            return DBM_E_JWRITE;
        }
        if (flushRecords(pool, r) != 0 || (!r->held.empty() && !r->heldLogged)) return DBM_E_JWRITE;
    }
    return r->held.empty() || writeHeld(r) ? DBM_OK : DBM_E_JWRITE;
}

int dbm_RedoHoldJournal(DbmPool *pool, bool on) {
    DbmRedo *r = pool != nullptr ? pool->file.redo : nullptr;
    if (r == nullptr) return DBM_OK;
    r->holding = on && dbm_RedoCoversJournal(pool);
    if (on) return DBM_OK;
    // With their record in the log the entries stand (the log's sync makes them durable, a
    // replay writes them): a journal write that failed is tried again before the journal's
    // next write, cut or close and before a checkpoint, which fail while it does.
    const int rc = dbm_RedoJournalOut(pool);
    return rc == DBM_OK || r->heldLogged ? DBM_OK : rc;
}

void dbm_RedoGrowAhead(DbmPool *pool) {
    DbmRedo *r = pool->file.redo;
    if (r != nullptr && r->bytes >= r->grown) growAhead(r);
}

int dbm_RedoSync(DbmPool *pool) {
    DbmRedo *r = pool->file.redo;
    if (r == nullptr) return DBM_OK;
    dbm_RedoGrowAhead(pool);
    if (!dbm_IoPasses() || syncFd(r->fd) != 0) return DBM_E_WRITE;
    dbm_RecordIo('S', r->path.c_str(), 0, nullptr, 0);
    return DBM_OK;
}

int dbm_RedoDescriptor(const DbmPool *pool) { return pool->file.redo != nullptr ? pool->file.redo->fd : -1; }
const char *dbm_RedoFile(const DbmPool *pool) { return pool->file.redo != nullptr ? pool->file.redo->path.c_str() : ""; }

int dbm_Checkpoint(DbmPool *pool) {
    DbmRedo *r = pool->file.redo;
    if (r == nullptr || r->inCheckpoint) return DBM_OK;
    r->inCheckpoint = true;
    struct Done {
        DbmRedo *r;
        ~Done() { r->inCheckpoint = false; }
    } done{r};
    // A journal write held with its record in the log reaches the journal first: the log
    // emptied must not take the only copy of it.
    if (r->heldLogged && !writeHeld(r)) {
        dbm_SyncLost(pool, DBM_E_JWRITE, "JOURNAL");
        return DBM_E_JWRITE;
    }
    // The block files and the journal, then their folders (files created since), then the log
    // emptied: what it held is on the disk in its own files.
    for (DbmPoolFile *f = &pool->file; f != nullptr; f = f->next) {
        if (f->file.descriptor == BIO_NO_FD) continue;
        if (!dbm_IoPasses() || syncFd(f->file.descriptor) != 0) {
            dbm_SyncLost(pool, DBM_E_WRITE, "POOL FILES");
            return DBM_E_WRITE;
        }
        dbm_RecordIo('S', f->file.name, 0, nullptr, 0);
    }
    if (pool->journalOpen == 'O') {
        if (!dbm_IoPasses() || syncFd(pool->journal.descriptor) != 0) {
            dbm_SyncLost(pool, DBM_E_JWRITE, "JOURNAL");
            return DBM_E_JWRITE;
        }
        dbm_RecordIo('S', pool->journal.name, 0, nullptr, 0);
        if (pool->journalBegun) {
            if (dbm_SyncFolder(pool->journal.name) != DBM_OK) return DBM_E_WRITE;
            pool->journalBegun = false;
        }
    }
    if (pool->file.next != nullptr && dbm_SyncFolder(pool->file.file.name) != DBM_OK) return DBM_E_WRITE;
    // The log begins again at its start, over the pages it has (no cut: its pages and blocks
    // are written over rather than freed and taken again), with a new epoch: the old records
    // behind the new ones end the log, and the old log read whole (the new records not yet
    // synced) is a history the files already hold, written again as it stands on the disk.
    r->bytes = 0;
    ++r->epoch;
    r->forgetKept();
    // Records built and not yet appended (a held journal write's) are of the new epoch.
    flatten(r);
    restamp(r, r->records);
    // A held journal write is not on the disk yet: durable once the log's next sync has it.
    if (pool->journalOpen == 'O') pool->durableAt = pool->journalEnd - static_cast<int64_t>(r->held.size());
    return DBM_OK;
}

namespace {

// Writes the log's records again onto their files, in their order; the number of records in
// *count. 0, or a DBM error (a file that cannot be opened or written).
int replayLog(const std::string &poolPath, int log, uint32_t *epoch, int32_t *count) {
    *count = 0;
    struct stat st;
    if (fstat(log, &st) != 0) return DBM_E_READ;
    std::vector<uint8_t> all(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < all.size()) {
        ssize_t n = ::pread(log, all.data() + got, all.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    all.resize(got);
    const std::string folder = folderOf(poolPath);
    std::vector<std::pair<std::string, int>> open; // the files written, each once
    auto fileFor = [&](const std::string &path) -> int {
        for (auto &[p, fd] : open)
            if (p == path) return fd;
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
        if (fd >= 0) open.emplace_back(path, fd);
        return fd;
    };
    int rc = DBM_OK;
    bool first = true;
    for (size_t at = 0; at + HEAD + 4 <= all.size();) {
        const uint8_t *rec = all.data() + at;
        if (rec[0] != 'R' || rec[1] != 'L') break;
        const size_t nameLen = rec[3] == 'J' ? get2(rec + 8) : 0;
        const size_t n = get4(rec + 18);
        const size_t len = HEAD + nameLen + n;
        if (at + len + 4 > all.size() || DBM_Crc32c(0, rec, len) != get4(rec + len)) break;
        const uint32_t e = get4(rec + 4);
        if (first) *epoch = e;
        else if (e != *epoch) break;
        first = false;
        std::string target;
        if (rec[3] == 'J') {
            std::string name(reinterpret_cast<const char *>(rec + HEAD), nameLen);
            if (!plainName(name)) break; // never a file outside the pool's folder
            target = folder + "/" + name;
        } else if (rec[3] == 'P') {
            const uint32_t ix = get2(rec + 8);
            target = ix == 0 ? poolPath : poolPath + "." + std::to_string(ix);
        } else {
            break;
        }
        if (rec[2] != 'W' && rec[2] != 'T' && rec[2] != 'X') break;
        // Within what the engine writes: a block file of DBM_FILE_BLOCKS blocks, a journal
        // below its limit, pool files up to the thousandth extension.
        const uint64_t reach = get8(rec + 10) + (rec[2] == 'W' ? n : 0);
        const uint64_t limit = rec[3] == 'J' ? static_cast<uint64_t>(DBM_JOURNAL_LIMIT)
                                             : static_cast<uint64_t>(DBM_FILE_BLOCKS) * DBM_BLOCK_SIZE;
        if (reach > limit || (rec[3] == 'P' && get2(rec + 8) > 1000)) break;
        const int fd = fileFor(target);
        if (fd < 0) {
            rc = DBM_E_OPEN;
            break;
        }
        const off_t offset = static_cast<off_t>(get8(rec + 10));
        bool ok = true;
        if (rec[2] == 'W') {
            const uint8_t *p = rec + HEAD + nameLen;
            for (size_t left = n, off = 0; ok && left > 0;) {
                ssize_t w = ::pwrite(fd, p + off, left, offset + static_cast<off_t>(off));
                if (w < 0 && errno == EINTR) continue;
                ok = w > 0;
                if (ok) {
                    off += static_cast<size_t>(w);
                    left -= static_cast<size_t>(w);
                }
            }
        } else if (rec[2] == 'T') {
            ok = ::ftruncate(fd, offset) == 0;
        } else if (rec[2] == 'X') {
            struct stat fs;
            ok = fstat(fd, &fs) == 0 && (fs.st_size >= offset || ::ftruncate(fd, offset) == 0);
        }
        if (!ok) {
            rc = DBM_E_WRITE;
            break;
        }
        ++*count;
        at += len + 4;
    }
    for (auto &[p, fd] : open) {
        if (rc == DBM_OK && syncFd(fd) != 0) rc = DBM_E_WRITE;
        ::close(fd);
    }
    if (rc == DBM_OK && !open.empty() && dbm_SyncFolder(poolPath.c_str()) != DBM_OK) rc = DBM_E_WRITE;
    return rc;
}

} // namespace

namespace {

// Writes what a log left behind onto its files and empties it (fd open on the log); the
// epoch of its records in *epoch, *redone when it held some. After a failed sync of the
// pool files or the journal at a checkpoint (named by the recovery note) the log holds every
// write since the last checkpoint that succeeded: written again, the pool is as the last
// answered change left it, and the note goes; block 0 keeps the in-use mark, so that the
// next open repairs it as after any crash.
int redoLeft(const std::string &poolPath, const char *name, int fd, uint32_t *epoch, bool *redone) {
    *redone = false;
    *epoch = 0;
    int32_t count = 0;
    int rc = replayLog(poolPath, fd, epoch, &count);
    if (rc != DBM_OK) return rc;
    if (count > 0) {
        *redone = true;
        char line[300];
        std::snprintf(line, sizeof line, "DBM: POOL=%s %d WRITES REDONE FROM %s.redo", name,
                      static_cast<int>(count), poolPath.c_str());
        dbm_LogText(line);
        const std::string note = dbm_RecoveryNote(poolPath.c_str());
        char text[64] = {};
        if (FILE *f = std::fopen(note.c_str(), "r")) {
            if (std::fgets(text, sizeof text, f) == nullptr) text[0] = 0;
            std::fclose(f);
        }
        const bool covered = std::strncmp(text, "SYNC OF THE POOL FILES FAILED", 29) == 0 ||
                             std::strncmp(text, "SYNC OF THE JOURNAL FAILED", 26) == 0;
        if (covered) {
            rc = dbm_MarkRedone(poolPath.c_str());
            if (rc == DBM_OK && std::remove(note.c_str()) != 0) rc = DBM_E_WRITE;
            if (rc == DBM_OK) {
                std::snprintf(line, sizeof line,
                              "DBM: POOL=%s REDONE AFTER THE FAILED SYNC OF ITS %s: REPAIRED AT ITS NEXT OPEN",
                              name, text[12] == 'P' ? "POOL FILES" : "JOURNAL");
                dbm_LogText(line);
            }
        }
    }
    // Emptied, and made durable so, before anything is appended.
    if (rc == DBM_OK && (::ftruncate(fd, 0) != 0 || syncFd(fd) != 0)) rc = DBM_E_WRITE;
    return rc;
}

} // namespace

int dbm_RedoLeft(const char *poolPath, const char *name) {
    const std::string path = dbm_RedoPath(poolPath);
    if (::access(path.c_str(), F_OK) != 0) return DBM_OK;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return DBM_E_OPEN;
    uint32_t epoch = 0;
    bool redone = false;
    int rc = redoLeft(poolPath, name, fd, &epoch, &redone);
    ::close(fd);
    if (rc == DBM_OK) ::unlink(path.c_str());
    return rc;
}

int dbm_RedoOpen(DbmPool *pool, bool *redone) {
    *redone = false;
    const std::string poolPath(pool->file.file.name), path = dbm_RedoPath(pool->file.file.name);
    const bool existed = ::access(path.c_str(), F_OK) == 0;
    // Without syncs ([Storage] Sync off) nothing waits for a sync: no log either.
    const bool wanted = redoWanted && DBM_SyncWanted();
    if (!wanted && !existed) return DBM_OK;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    if (fd < 0) return DBM_E_OPEN;
    uint32_t epoch = 0;
    int rc = existed ? redoLeft(poolPath, pool->name, fd, &epoch, redone) : DBM_OK;
    if (rc == DBM_OK && !existed && dbm_SyncFolder(path.c_str()) != DBM_OK) rc = DBM_E_WRITE;
    if (rc != DBM_OK || !wanted) {
        ::close(fd);
        if (rc == DBM_OK) ::unlink(path.c_str()); // emptied and not wanted
        return rc;
    }
    auto *r = new (std::nothrow) DbmRedo;
    if (r == nullptr) {
        ::close(fd);
        return DBM_E_MEMORY;
    }
    r->pool = pool;
    r->fd = fd;
    r->path = path;
    r->epoch = epoch + 1;
    r->keptMost = keptBlocks;
    pool->file.redo = r;
    return DBM_OK;
}

int dbm_RedoClose(DbmPool *pool, bool remove) {
    DbmRedo *r = pool->file.redo;
    if (r == nullptr) return DBM_OK;
    int rc = DBM_OK;
    if (remove) rc = dbm_Checkpoint(pool);
    dbm_SyncLogClosed(r->fd);
    ::close(r->fd);
    if (remove && rc == DBM_OK && ::unlink(r->path.c_str()) == 0)
        dbm_RecordIo('T', r->path.c_str(), 0, nullptr, 0); // gone: for the recorder, emptied
    pool->file.redo = nullptr;
    delete r;
    return rc;
}

uint32_t DBM_TestRedoKeptBlocks(uint32_t blocks) {
    const uint32_t before = keptBlocks == KEPT_BLOCKS ? 0 : keptBlocks;
    keptBlocks = blocks == 0 ? KEPT_BLOCKS : blocks;
    return before;
}

int DBM_PoolRedo(const char *name, bool on) {
    DbmPool *p = DBM_FindPool(name);
    if (p == nullptr) return DBM_E_NOPOOL;
    if (p->mode == 'I' || dbm_RedoOn(p) == on) return DBM_OK;
    if (!on) return dbm_RedoClose(p, true);
    if (!redoWanted || !DBM_SyncWanted()) return DBM_OK;
    // What was written without the log is made durable before the log's history begins.
    int rc = dbm_JournalFlush();
    if (rc == DBM_OK && p->journalOpen == 'O') rc = dbm_JournalSync(p);
    if (rc == DBM_OK) rc = dbm_Settle(p);
    if (rc == DBM_OK) rc = dbm_SyncPool(p);
    bool redone = false;
    if (rc == DBM_OK) rc = dbm_RedoOpen(p, &redone);
    return rc;
}
