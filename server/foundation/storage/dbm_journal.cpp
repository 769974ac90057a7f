// Journal (save file) of a pool: every change is written here before the pool is touched.
//
// The file holds entries back to back; all numbers big-endian. A journal begun by this
// engine is checked (format 1): its first entry is the version mark, and every entry carries
// two CRC-32C checks. A journal begun before entries were checked (format 0: no mark, no
// checks) keeps that format while it is appended to, and replays as it always did.
//
// Entry header, 22 bytes:
//   off width  field
//   0   4      time key when written
//   4   4      counter (0)
//   8   4      pool name, padded with zero bytes
//   12  2      file number
//   14  1      format: 0 unchecked journal, 1 checked
//   15  1      operation: 1 insert/load (data, record file), 2 insert/load of an id (list
//              file), 3 update, 4 delete (data, record file), 5 delete of an id, 6 delete
//              every key of the file; 0 in a commit entry
//   16  1      entry kind: 1 change, 0 commit, 2 outcome, 3 version mark
//   17  1      key length (INDEXLEN of the index file; 0 for operation 6), at most 128
//   18  4      data length
// then the key and the data (record data for 1 and 3, the id datum for 2 and 5, none for 4
// and 6). A commit entry is the header alone with time key, counter and format set, the rest 0.
//
// A checked entry (format 1):
//
//   +--------------------+------------+-----------+------------+-------------+
//   | header (22 bytes)  | head check | key       | data       | entry check |
//   | format byte = 1    | 4 bytes    | keyLen    | dataLen    | 4 bytes     |
//   +--------------------+------------+-----------+------------+-------------+
//   0                    22           26          26+k         26+k+d        30+k+d
//
//   head check   CRC-32C of the header: a flipped length is found before the body is read
//   entry check  CRC-32C of header, key and data (the head check continued over key and data)
//
// The version mark (kind 3, format 1, pool name zero, data "KVJ" and the version byte) is the
// first entry of a checked journal; a reader takes the format from the journal's first
// header, whatever position it starts from. A mark further on (two processes that began the
// same empty journal at once) is passed over like any other pool's entry. A replay stops at the
// first checked entry whose header or checks fail, or whose format is not the journal's, and
// reports its position; an entry cut short at the end is the end of the journal (a write torn
// by a crash), as in an unchecked journal.
//
// Outcome entry (kind 2): follows every change entry once the change has run: header with
// time key, counter 0, pool name, file number and operation of the change, key length 0, data
// length 4, and the change's result as a signed 32-bit number. A change entry whose outcome
// is not 0 did not take effect and is not replayed; a change entry without an outcome (the
// process ended in between) is replayed, as the change may have taken effect.
//
// The outcome of a change that failed (or found nothing) is written before the change
// returns. The outcome 0 of a change that succeeded is carried in memory and written in the
// same write as the pool's next entry (change or commit); alone when something else comes
// first: an entry of another pool, closing the journal (pool close, DBM_SaveClose,
// DBM_SetSave), or a reader of the journal (DBM_JournalPosition, DBM_Replay). Until then the
// change stands without an outcome, which replays it: right for a change that succeeded.
// Changes refused before they start (bad arguments, an insert over an existing key, an update
// or delete of a missing key) are not journaled at all.
//
// An append that fails is cut off again, so that no torn entry stands in front of the next
// one; a failed change whose outcome cannot be written loses its change entry as well.
//
// Recovery point: a byte position in this file (DBM_JournalPosition), not a time key, so that
// entries written within the same second as a save are neither skipped nor replayed twice.
//
// The file is opened at the pool's first change and stays open (appending) until the pool is
// closed or its journal set again: each change costs one write (its entry, carrying the
// outcome of the change before it). In a group (DBM_GroupBegin) the entries wait in memory and
// are written together before any block write (DBM_PoolWrite takes them along), a sync, a
// read or close of the journal, or another pool's entry, so that the journal holds every
// change the disk shows; the outcome of a failure still goes out before the change returns. Other processes may read it
// at any time; it is rotated only while no process has a pool open that writes to it (the
// release job closes and locks them first). Durability is the commit's: DBM_Commit syncs it.
#include "server/foundation/storage/dbm_internal.h"
#include "server/foundation/storage/dbm_check_structs.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <cstring>
#include <strings.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

#include "server/foundation/mem.h"
#include "server/foundation/par.h"

namespace {

// ---- CRC-32C ----
// Table-driven (eight bytes a step) where the processor has no CRC-32C instruction.
struct Crc32cTables {
    uint32_t t[8][256];
    Crc32cTables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? (c >> 1) ^ 0x82F63B78u : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
};

uint32_t crcByTable(uint32_t c, const uint8_t *p, size_t n) {
    static const Crc32cTables tables;
    const auto &t = tables.t;
    while (n >= 8) {
        uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        lo ^= c; // little-endian host assumed by the word loads
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
            t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n-- > 0)
        c = (c >> 8) ^ t[0][(c ^ *p++) & 0xFF];
    return c;
}

#if defined(__x86_64__)
// The CRC instruction takes three cycles before its result can be used again but starts one
// a cycle: a long run is taken as three parts side by side, each from a zero state, and the
// three states joined by shifting the first over the second's length (as if that many zero
// bytes followed it) and adding the second, then the same with the third. A shift over a
// fixed length is a linear map of the 32-bit state, kept as four tables of its bytes.
struct Crc32cShift {
    uint32_t t[4][256];
    explicit Crc32cShift(size_t bytes) {
        // The map for one zero bit, then squared up to one byte, then composed for `bytes`.
        uint32_t bit[32], op[32], sq[32];
        bit[0] = 0x82F63B78u;
        for (int i = 1; i < 32; ++i) bit[i] = 1u << (i - 1);
        auto times = [](const uint32_t *m, uint32_t v) {
            uint32_t r = 0;
            for (int i = 0; v != 0; ++i, v >>= 1)
                if (v & 1) r ^= m[i];
            return r;
        };
        auto square = [&](uint32_t *to, const uint32_t *m) {
            for (int i = 0; i < 32; ++i) to[i] = times(m, m[i]);
        };
        square(sq, bit); // 2 bits
        square(op, sq);  // 4 bits
        square(sq, op);  // 8 bits: one byte
        for (int i = 0; i < 32; ++i) op[i] = 1u << i; // the identity
        for (size_t n = bytes; n != 0; n >>= 1) {
            if (n & 1) {
                uint32_t next[32];
                for (int i = 0; i < 32; ++i) next[i] = times(sq, op[i]);
                std::memcpy(op, next, sizeof op);
            }
            uint32_t twice[32];
            square(twice, sq);
            std::memcpy(sq, twice, sizeof sq);
        }
        for (uint32_t v = 0; v < 256; ++v)
            for (int k = 0; k < 4; ++k) t[k][v] = times(op, v << (8 * k));
    }
    uint32_t operator()(uint32_t c) const {
        return t[0][c & 0xFF] ^ t[1][(c >> 8) & 0xFF] ^ t[2][(c >> 16) & 0xFF] ^ t[3][c >> 24];
    }
};

constexpr size_t CRC_LONG = 512, CRC_SHORT = 128; // each of the three parts side by side

__attribute__((target("sse4.2"))) uint64_t crcThreeWays(uint64_t c, const uint8_t *&p, size_t &n,
                                                        size_t part, const Crc32cShift &shift) {
    while (n >= 3 * part) {
        uint64_t a = c, b = 0, d = 0;
        for (size_t at = 0; at < part; at += 8) {
            uint64_t w0, w1, w2;
            std::memcpy(&w0, p + at, 8);
            std::memcpy(&w1, p + part + at, 8);
            std::memcpy(&w2, p + 2 * part + at, 8);
            a = _mm_crc32_u64(a, w0);
            b = _mm_crc32_u64(b, w1);
            d = _mm_crc32_u64(d, w2);
        }
        c = shift(shift(static_cast<uint32_t>(a)) ^ static_cast<uint32_t>(b)) ^ static_cast<uint32_t>(d);
        p += 3 * part;
        n -= 3 * part;
    }
    return c;
}

__attribute__((target("sse4.2"))) uint32_t crcByInstruction(uint32_t c, const uint8_t *p, size_t n) {
    static const Crc32cShift longShift(CRC_LONG), shortShift(CRC_SHORT);
    uint64_t c64 = c;
    c64 = crcThreeWays(c64, p, n, CRC_LONG, longShift);
    c64 = crcThreeWays(c64, p, n, CRC_SHORT, shortShift);
    while (n >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        c64 = _mm_crc32_u64(c64, w);
        p += 8;
        n -= 8;
    }
    c = static_cast<uint32_t>(c64);
    // The tail in at most three steps (an entry's header is 22 bytes: two words and six).
    if (n >= 4) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        c = _mm_crc32_u32(c, w);
        p += 4;
        n -= 4;
    }
    if (n >= 2) {
        uint16_t w;
        std::memcpy(&w, p, 2);
        c = _mm_crc32_u16(c, w);
        p += 2;
        n -= 2;
    }
    if (n > 0) c = _mm_crc32_u8(c, *p);
    return c;
}
const bool haveCrcInstruction = __builtin_cpu_supports("sse4.2");
#endif

// Bytes that entries are built in: the room taken for an entry is not cleared first, as the
// entry is written over all of it; the room stays for the next entries.
class EntryBytes {
public:
    uint8_t *data() { return bytes_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }
    // Cuts the bytes back to the first n (n not above size()).
    void resize(size_t n) { size_ = n; }
    // Adds n bytes at the end and returns where they start.
    uint8_t *grow(size_t n) {
        if (n > room_ - size_) {
            size_t room = room_ < 256 ? 256 : room_;
            while (room - size_ < n) room *= 2;
            auto bigger = std::make_unique_for_overwrite<uint8_t[]>(room);
            if (size_ > 0) std::memcpy(bigger.get(), bytes_.get(), size_);
            bytes_ = std::move(bigger);
            room_ = room;
        }
        uint8_t *at = bytes_.get() + size_;
        size_ += n;
        return at;
    }
    void append(const uint8_t *p, size_t n) { std::memcpy(grow(n), p, n); }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_ = 0, room_ = 0;
};

DbmSaveRequest request = {}; // the journal request (module state)
bool pending = false;        // a change entry waits for its outcome
int32_t pendingLen = 0;      // the bytes of that change entry
int32_t journalWrites = -1;  // test seam: journal writes still allowed, negative = no limit

// An entry's checks, in a checked journal, and the size of an outcome entry.
constexpr int CHECKS = 2 * DBM_JOURNAL_CHECK;
constexpr int OUTCOME_MAX = DBM_JOURNAL_HEADER + 4 + CHECKS;
constexpr int outcomeSize(int version) { return DBM_JOURNAL_HEADER + 4 + (version > 0 ? CHECKS : 0); }
const uint8_t MARK_DATA[4] = {'K', 'V', 'J', static_cast<uint8_t>(DBM_JOURNAL_VERSION)};

// The outcome 0 of the last change that succeeded, not yet written (pool null: none).
struct Carried {
    DbmPool *pool = nullptr;
    int size = 0;
    uint8_t bytes[OUTCOME_MAX];
};
Carried carried;
// The entries of a group (DBM_GroupBegin), waiting in memory in the order they were made
// (pool null: none): written in one write before any block write, sync or read of the
// journal, and before another pool's entry.
DbmPool *queuedPool = nullptr;
EntryBytes queue;
constexpr size_t QUEUE_BYTES = 1024 * 1024;
// The journal's end is counted in memory and read off the file again after REFRESH_EVERY
// entries; once the file was found longer than counted (other pools, of this process or
// another, write to it too), and within NEAR_LIMIT bytes of the size limit, it is read off
// the file before every entry, so that the limit holds for all writers together.
constexpr int32_t REFRESH_EVERY = 256;
constexpr int64_t NEAR_LIMIT = 1024 * 1024 * 1024;

// Every field of the header is written (none is cleared first): each change writes two.
void header(uint8_t *h, const DbmSaveRequest *r, int operation, int kind, int keyLen,
            uint32_t dataLen) {
    dbm_PutFW(h, static_cast<int32_t>(r->timeKey));
    dbm_PutFW(h + 4, r->counter);
    const uint8_t version = r->pool != nullptr ? static_cast<uint8_t>(r->pool->journalVersion) : 0;
    if (kind == DBM_J_KIND_COMMIT) {
        std::memset(h + 8, 0, DBM_JOURNAL_HEADER - 8);
        h[14] = version;
        return;
    }
    // The pool name (at most DBM_NAME_LEN characters), padded with zero bytes.
    uint8_t name[DBM_NAME_LEN] = {};
    if (r->pool != nullptr)
        for (int i = 0; i < DBM_NAME_LEN && r->pool->name[i] != 0; ++i)
            name[i] = static_cast<uint8_t>(r->pool->name[i]);
    std::memcpy(h + 8, name, DBM_NAME_LEN);
    dbm_PutHW(h + 12, r->file);
    h[14] = version;
    h[15] = static_cast<uint8_t>(operation);
    h[16] = static_cast<uint8_t>(kind);
    h[17] = static_cast<uint8_t>(keyLen);
    dbm_PutFW(h + 18, static_cast<int32_t>(dataLen));
}

// Writes the two checks of a checked entry laid out at e (header, room for the head check,
// key, data, room for the entry check).
void seal(uint8_t *e, size_t size) {
    const uint32_t head = DBM_Crc32c(0, e, DBM_JOURNAL_HEADER);
    dbm_PutFW(e + DBM_JOURNAL_HEADER, static_cast<int32_t>(head));
    const size_t body = size - DBM_JOURNAL_HEADER - CHECKS;
    const uint32_t all = DBM_Crc32c(head, e + DBM_JOURNAL_HEADER + DBM_JOURNAL_CHECK, body);
    dbm_PutFW(e + size - DBM_JOURNAL_CHECK, static_cast<int32_t>(all));
}

// Builds an entry without key (commit, outcome) in the journal's format at e: the header,
// the data bytes, the checks. Its size is DBM_JOURNAL_HEADER + dataLen (+ CHECKS).
size_t plainEntry(uint8_t *e, const DbmSaveRequest *r, int operation, int kind,
                  const uint8_t *data, uint32_t dataLen) {
    header(e, r, operation, kind, 0, dataLen);
    const bool checked = r->pool != nullptr && r->pool->journalVersion > 0;
    const size_t at = DBM_JOURNAL_HEADER + (checked ? DBM_JOURNAL_CHECK : 0);
    if (dataLen > 0) std::memcpy(e + at, data, dataLen);
    const size_t size = at + dataLen + (checked ? DBM_JOURNAL_CHECK : 0);
    if (checked) seal(e, size);
    return size;
}

int writeAll(DbmPool *pool, const uint8_t *bytes, size_t n, size_t *done);

void closeJournal(DbmPool *pool) {
    (void)dbm_RedoJournalOut(pool); // one that fails stays in the log, which replays it
    BIO_LClose(&pool->journal);
    pool->journalOpen = ' ';
}

// Opens the journal for appending once; it stays open until the pool is closed or its
// journal is set again.
int openJournal(DbmPool *pool) {
    if (pool->journalOpen == 'O') return DBM_OK;
    // BIO_LClose clears only the descriptor: the name stays as the journal path.
    if (BIO_LOpenMode(&pool->journal, pool->journal.name, 'E', 'B', BIO_PRIVATE) != 0) return DBM_E_JOPEN;
    pool->journalEnd = BIO_LSetPos(&pool->journal, 0, 'E');
    pool->journalSince = 0;
    pool->journalWarned = false;
    pool->journalShared = ' ';
    if (pool->journalEnd < 0) {
        BIO_LClose(&pool->journal);
        return DBM_E_JOPEN;
    }
    // The format is the journal's own: an empty journal is begun checked, with its version
    // mark (written alone, outside the test seams, which count the entries of changes); a
    // journal begun unchecked stays so. A first header cut short is the start of a journal
    // whose first write was torn: unchecked, as every reader takes it.
    uint8_t first[DBM_JOURNAL_HEADER];
    if (pool->journalEnd == 0) {
        uint8_t mark[DBM_JournalMarkSize()];
        const size_t n = DBM_JournalMark(mark, UTI_TimeKey());
        size_t done = 0;
        if (writeAll(pool, mark, n, &done) != DBM_OK) {
            // A torn mark is cut off, so that the next open begins the journal again.
            int cut = done > 0 ? dbm_RedoJournal(pool, 'T', 0, nullptr, 0) == 0 ? ::ftruncate(pool->journal.descriptor, 0) : -1 : 0;
            if (cut == 0 && done > 0) dbm_RecordIo('T', pool->journal.name, 0, nullptr, 0);
            // A mark left torn is a first entry cut short: the reader stops there.
            BIO_LClose(&pool->journal);
            return DBM_E_JOPEN;
        }
        pool->journalEnd = static_cast<int64_t>(n);
        pool->journalVersion = DBM_JOURNAL_VERSION;
        pool->journalBegun = true; // its folder entry is synced with its first sync
    } else {
        // The appending descriptor cannot read: the first header is read through one of its own.
        const int fd = ::open(pool->journal.name, O_RDONLY);
        const bool whole = fd >= 0 && ::pread(fd, first, sizeof first, 0) ==
                                          static_cast<ssize_t>(sizeof first);
        if (fd >= 0) ::close(fd);
        pool->journalVersion = whole ? static_cast<int8_t>(DBM_JournalVersion(first)) : 0;
    }
    // The pool as opened is taken as durable: what the journal holds from here on is what a
    // failed sync may have lost.
    if (pool->durableAt < 0) pool->durableAt = pool->journalEnd;
    pool->journalOpen = 'O';
    return DBM_OK;
}

// Writes n bytes where the file ends (the descriptor appends); *done gets what was written.
int writeAll(DbmPool *pool, const uint8_t *bytes, size_t n, size_t *done) {
    *done = 0;
    while (*done < n) {
        // Where the bytes land: the end as counted, or read off the file when others append.
        const off_t at = pool->journalShared == 'S' ? ::lseek(pool->journal.descriptor, 0, SEEK_END)
                                                    : static_cast<off_t>(pool->journalEnd) + static_cast<off_t>(*done);
        const int logged = at < 0 ? -1 : dbm_RedoJournalWrite(pool, at, bytes + *done, n - *done);
        if (logged < 0) return DBM_E_JWRITE;
        if (logged == 1) {
            *done = n; // held by the log, which writes it after its record
            return DBM_OK;
        }
        ssize_t w = ::write(pool->journal.descriptor, bytes + *done, n - *done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return DBM_E_JWRITE;
        dbm_RecordIo('W', pool->journal.name, at, bytes + *done, static_cast<size_t>(w));
        *done += static_cast<size_t>(w);
    }
    return DBM_OK;
}

// Cuts off the last `written` bytes this descriptor appended, so that no torn or unwanted
// entry stands in front of the next one; `counted` of them were counted in journalEnd. The
// descriptor's offset is the end of what it appended last, wherever other writers' entries
// put that.
void cutBack(DbmPool *pool, int64_t written, int64_t counted) {
    if (written <= 0 || pool->journal.descriptor < 0) return;
    if (dbm_RedoJournalOut(pool) != DBM_OK) return; // the file's end is not yet the entry's
    off_t at = ::lseek(pool->journal.descriptor, 0, SEEK_CUR);
    if (at < written) return;
    const off_t to = at - static_cast<off_t>(written);
    int rc = dbm_RedoJournal(pool, 'T', to, nullptr, 0) == 0 ? ::ftruncate(pool->journal.descriptor, to) : -1;
    if (rc == 0) dbm_RecordIo('T', pool->journal.name, to, nullptr, 0);
    // A cut that fails leaves a torn entry at the end, where the reader stops all the same.
    // The offset follows, so that it names the end of the last entry kept.
    ::lseek(pool->journal.descriptor, to, SEEK_SET);
    if (to != pool->journalEnd - counted) pool->journalShared = 'S';
    pool->journalEnd = to;
}

// Appends an entry with one write, keeping `reserve` bytes below the size limit.
int append(DbmPool *pool, const uint8_t *bytes, size_t n, int reserve) {
    // A write the log still holds goes first: the file's end must be the one counted.
    if (dbm_RedoJournalOut(pool) != DBM_OK) return DBM_E_JWRITE;
    if (pool->journalShared == 'S' || pool->journalSince >= REFRESH_EVERY ||
        pool->journalEnd + static_cast<int64_t>(n) + reserve > DBM_JOURNAL_LIMIT - NEAR_LIMIT) {
        int64_t end = BIO_LSetPos(&pool->journal, 0, 'E');
        if (end < 0) return DBM_E_JWRITE;
        if (end != pool->journalEnd) pool->journalShared = 'S';
        pool->journalEnd = end;
        pool->journalSince = 0;
    }
    if (pool->journalEnd + static_cast<int64_t>(n) + reserve > DBM_JOURNAL_LIMIT) return DBM_E_JWRITE;
    if (journalWrites >= 0) {
        if (journalWrites == 0) return DBM_E_JWRITE;
        --journalWrites;
    }
    size_t done = 0;
    if (!dbm_IoPasses()) {
        // The injected failure writes part of the entry, as a full disk would.
        int rc = writeAll(pool, bytes, n / 2, &done);
        (void)rc;
        cutBack(pool, static_cast<int64_t>(done), 0);
        return DBM_E_JWRITE;
    }
    if (writeAll(pool, bytes, n, &done) != DBM_OK) {
        cutBack(pool, static_cast<int64_t>(done), 0);
        return DBM_E_JWRITE;
    }
    pool->journalEnd += static_cast<int64_t>(n);
    ++pool->journalSince;
    if (pool->journalWarnAt > 0 && pool->journalEnd > pool->journalWarnAt && !pool->journalWarned) {
        pool->journalWarned = true;
        char line[BIO_NAME_LEN + 200];
        std::snprintf(line, sizeof line,
                      "DBM: POOL=%s JOURNAL %s HOLDS %lld MB, PAST ITS WARNING SIZE OF %lld MB: SAVE "
                      "THE POOL TO CUT IT",
                      pool->name, pool->journal.name, static_cast<long long>(pool->journalEnd >> 20),
                      static_cast<long long>(pool->journalWarnAt >> 20));
        dbm_LogText(line);
    }
    return DBM_OK;
}

// Writes the waiting entries of a group in one write; they stay waiting when it fails.
int drain() {
    DbmPool *pool = queuedPool;
    if (pool == nullptr) return DBM_OK;
    int rc = openJournal(pool);
    if (rc == DBM_OK) rc = append(pool, queue.data(), queue.size(), 0);
    if (rc != DBM_OK) return rc;
    queue.clear();
    queuedPool = nullptr;
    return DBM_OK;
}

// Every journaled change stamps its own header values: the current time key, counter 0.
void stamp() {
    request.timeKey = UTI_TimeKey();
    request.counter = 0;
}

// Appends the entry of operation to bytes (a commit entry for DBM_J_COMMIT).
int buildEntry(int operation, const DbmSaveRequest *r, EntryBytes *bytes) {
    const bool checked = r->pool != nullptr && r->pool->journalVersion > 0;
    const size_t checks = checked ? CHECKS : 0;
    if (operation == DBM_J_COMMIT) {
        uint8_t *e = bytes->grow(DBM_JOURNAL_HEADER + checks);
        plainEntry(e, r, 0, DBM_J_KIND_COMMIT, nullptr, 0);
        return DBM_OK;
    }
    if (r->fcb == nullptr) return DBM_E_JOPEN;
    int keyLen = operation == DBM_J_DELETEFILE ? 0 : r->fcb->indexLen;
    uint32_t dataLen = operation == DBM_J_DELETEFILE || r->data == nullptr ? 0 : r->length;
    if (keyLen > 0 && r->key == nullptr) return DBM_E_ARG;
    // One room for the whole entry; header, key and data are copied into place, the checks
    // computed over them there.
    const size_t size = DBM_JOURNAL_HEADER + checks + static_cast<size_t>(keyLen) + dataLen;
    uint8_t *e = bytes->grow(size);
    header(e, r, operation, DBM_J_KIND_CHANGE, keyLen, dataLen);
    const size_t at = DBM_JOURNAL_HEADER + (checked ? DBM_JOURNAL_CHECK : 0);
    if (keyLen > 0) std::memcpy(e + at, r->key, static_cast<size_t>(keyLen));
    if (dataLen > 0) std::memcpy(e + at + keyLen, r->data, dataLen);
    if (checked) seal(e, size);
    return DBM_OK;
}

// Writes the carried outcome alone. One that cannot be written is dropped: its change stands
// without an outcome, which replays it, as is right for a change that succeeded.
int writeCarried() {
    DbmPool *pool = carried.pool;
    if (pool == nullptr) return DBM_OK;
    carried.pool = nullptr;
    if (queuedPool == pool) {
        // Its change entry may wait in the group's entries: the outcome goes behind them.
        queue.append(carried.bytes, static_cast<size_t>(carried.size));
        return drain();
    }
    if (queuedPool != nullptr) drain(); // another pool's entries keep their place in front
    if (pool->journalOpen != 'O') return DBM_OK;
    return append(pool, carried.bytes, static_cast<size_t>(carried.size), 0);
}

int writeEntry(int operation, DbmSaveRequest *r, int reserve) {
    static EntryBytes bytes; // reused: no allocation per entry
    if (carried.pool != nullptr && carried.pool != r->pool) writeCarried();
    if (queuedPool != nullptr && queuedPool != r->pool) {
        int rc = drain();
        if (rc != DBM_OK) return rc;
    }
    // A group's entry is built where it waits, behind the group's entries (of this pool
    // alone by now); any other entry in bytes, for its write.
    const bool group = r->pool->writeBack == 'G';
    EntryBytes &out = group ? queue : bytes;
    const size_t at = group ? queue.size() : 0;
    if (!group) bytes.clear();
    // The outcome carried for this pool goes in front of the entry, in the same write.
    const bool carry = carried.pool == r->pool;
    if (carry) out.append(carried.bytes, static_cast<size_t>(carried.size));
    const size_t lead = out.size();
    // The journal is opened first: its format lays out the entry.
    int rc = openJournal(r->pool);
    if (rc == DBM_OK) rc = buildEntry(operation, r, &out);
    if (rc == DBM_OK) dbm_CheckedJournal(r->pool, out.data() + lead, out.size() - lead);
    if (rc != DBM_OK) {
        if (group) queue.resize(at); // the group's entries as they were
        // The outcome carried waits still (its room was kept below the limit).
        return rc;
    }
    const size_t length = out.size() - lead;
    if (group) {
        // A group's entry waits in memory, its room below the limit kept as for a write; what
        // waits goes out once it reaches QUEUE_BYTES.
        if (r->pool->journalEnd + static_cast<int64_t>(queue.size()) + reserve > DBM_JOURNAL_LIMIT) {
            queue.resize(at);
            rc = DBM_E_JWRITE;
        } else {
            queuedPool = r->pool;
            if (queue.size() >= QUEUE_BYTES) drain(); // kept waiting when it fails
        }
    } else {
        rc = append(r->pool, bytes.data(), bytes.size(), reserve);
    }
    if (rc != DBM_OK) {
        // The entry is refused; the outcome had its room kept below the limit with its change
        // entry: it is written alone.
        if (carry) writeCarried();
        return rc;
    }
    if (carry) carried.pool = nullptr;
    if (operation != DBM_J_COMMIT) pendingLen = static_cast<int32_t>(length);
    return DBM_OK;
}

uint32_t getU(const uint8_t *p) {
    return static_cast<uint32_t>(dbm_GetFW(p));
}

} // namespace

uint32_t DBM_Crc32c(uint32_t crc, const void *bytes, size_t n) {
    const auto *p = static_cast<const uint8_t *>(bytes);
    uint32_t c = ~crc;
#if defined(__x86_64__)
    if (haveCrcInstruction) return ~crcByInstruction(c, p, n);
#endif
    return ~crcByTable(c, p, n);
}

int DBM_JournalVersion(const uint8_t *head) {
    // A journal begun unchecked has 0 in every format byte; a flipped bit in the mark's
    // format or kind still names the checked format, whose checks then refuse the mark.
    return head[14] != 0 || head[16] == DBM_J_KIND_MARK ? DBM_JOURNAL_VERSION : 0;
}

int DBM_JournalHead(const uint8_t *head, int version, DbmJournalFrame *frame) {
    frame->version = version;
    frame->keyLen = head[17];
    frame->dataLen = getU(head + 18);
    if (head[14] != version) return DBM_E_JBAD;
    if (version > 0 && getU(head + DBM_JOURNAL_HEADER) != DBM_Crc32c(0, head, DBM_JOURNAL_HEADER))
        return DBM_E_JBAD;
    if (frame->keyLen > DBM_MAX_KEY || frame->dataLen > DBM_JOURNAL_DATA_MAX) return DBM_E_JBAD;
    frame->headSize = DBM_JOURNAL_HEADER + (version > 0 ? DBM_JOURNAL_CHECK : 0);
    frame->size = frame->headSize + static_cast<size_t>(frame->keyLen) + frame->dataLen +
                  (version > 0 ? DBM_JOURNAL_CHECK : 0);
    return DBM_OK;
}

int DBM_JournalBody(const uint8_t *entry, const DbmJournalFrame &frame) {
    if (frame.version == 0) return DBM_OK;
    const uint32_t head = getU(entry + DBM_JOURNAL_HEADER);
    const size_t body = static_cast<size_t>(frame.keyLen) + frame.dataLen;
    const uint32_t all = DBM_Crc32c(head, entry + frame.headSize, body);
    return getU(entry + frame.size - DBM_JOURNAL_CHECK) == all ? DBM_OK : DBM_E_JBAD;
}

uint32_t DBM_JournalCheck(const uint8_t *head, const uint8_t *key, size_t keyLen,
                          const uint8_t *data, size_t dataLen) {
    uint32_t c = DBM_Crc32c(0, head, DBM_JOURNAL_HEADER);
    c = DBM_Crc32c(c, key, keyLen);
    return DBM_Crc32c(c, data, dataLen);
}

size_t DBM_JournalMark(uint8_t *out, UtiTimeKey timeKey) {
    std::memset(out, 0, DBM_JournalMarkSize());
    dbm_PutFW(out, static_cast<int32_t>(timeKey));
    out[14] = DBM_JOURNAL_VERSION;
    out[16] = DBM_J_KIND_MARK;
    dbm_PutFW(out + 18, 4);
    std::memcpy(out + DBM_JOURNAL_HEADER + DBM_JOURNAL_CHECK, MARK_DATA, 4);
    seal(out, DBM_JournalMarkSize());
    return DBM_JournalMarkSize();
}

int DBM_SetSave(const char *pool, const char *path) {
    DbmPool *p = DBM_FindPool(pool);
    if (p == nullptr) return DBM_E_NOPOOL;
    // The same journal again (every request names it) keeps it open as it is.
    if (path != nullptr && path[0] != 0 && std::strcmp(path, p->journal.name) == 0) return DBM_OK;
    if (p->journalOpen == 'O' || queuedPool == p) {
        if (carried.pool == p) writeCarried();
        if (queuedPool == p) {
            int rc = drain();
            if (rc != DBM_OK) return rc; // the entries keep their journal
        }
        closeJournal(p);
    }
    p->durableAt = -1; // taken again when the journal is opened
    if (path == nullptr || path[0] == 0) {
        p->journal.name[0] = 0;
        return DBM_OK;
    }
    // A path that does not fit the handle is refused: a cut path names another file.
    if (std::strlen(path) >= sizeof p->journal.name) return DBM_E_JOPEN;
    std::strcpy(p->journal.name, path);
    return DBM_OK;
}

int DBM_SetJournalWarning(const char *pool, int64_t bytes) {
    DbmPool *p = DBM_FindPool(pool);
    if (p == nullptr) return DBM_E_NOPOOL;
    p->journalWarnAt = bytes > 0 ? bytes : 0;
    return DBM_OK;
}

int DBM_SavePut(int operation, DbmSaveRequest *r) {
    if (r == nullptr || r->pool == nullptr || r->pool->journal.name[0] == 0) return DBM_OK;
    return writeEntry(operation, r, 0);
}

int DBM_SaveClose(DbmPool *pool) {
    if (pool == nullptr) return DBM_E_NOPOOL;
    pending = false;
    if (carried.pool == pool) writeCarried();
    if (queuedPool == pool) {
        int rc = drain();
        if (rc != DBM_OK) return rc; // the journal stays open for the entries that wait
    }
    if (pool->journalOpen != 'O') return DBM_OK;
    // Behind a redo log the journal's writes are durable only in the log, which the close's
    // checkpoint empties: the journal is synced before it closes, or they could be lost.
    if (dbm_RedoCoversJournal(pool)) {
        if (!dbm_IoPasses() || BIO_LCommit(&pool->journal) != 0) {
            dbm_SyncLost(pool, DBM_E_JWRITE, "JOURNAL");
            return DBM_E_JWRITE;
        }
        dbm_RecordIo('S', pool->journal.name, 0, nullptr, 0);
    }
    int rc = BIO_LClose(&pool->journal) == 0 ? DBM_OK : DBM_E_JOPEN;
    pool->journalOpen = ' ';
    return rc;
}

int DBM_SetTimeKey(UtiTimeKey timeKey, int32_t counter) {
    request.timeKey = timeKey;
    request.counter = counter;
    return DBM_OK;
}

int32_t DBM_TestFailJournal(int32_t allowed) {
    int32_t before = journalWrites;
    journalWrites = allowed;
    return before;
}

int dbm_JournalChange(DbmSelection *sel, int operation, const uint8_t *key, const uint8_t *data,
                      uint32_t length) {
    pending = false;
    if (sel->pool->journal.name[0] == 0) return DBM_OK;
    stamp();
    request.pool = sel->pool;
    request.fcb = sel->index;
    request.key = key;
    request.data = data;
    request.length = length;
    request.file = sel->fcb->file;
    int rc = writeEntry(operation, &request, OUTCOME_MAX);
    if (rc == DBM_OK) pending = true;
    return rc;
}

int dbm_JournalOutcome(DbmPool *pool, int operation, int file, int result, bool undone) {
    if (!pending) return DBM_OK;
    pending = false;
    DbmSaveRequest r = request;
    r.pool = pool;
    r.file = static_cast<int16_t>(file);
    r.counter = 0;
    // Success is carried to the pool's next entry (the change entry is its only other entry
    // since, so nothing else is carried): built where it is carried.
    const bool carry = result == DBM_OK && pool->journalOpen == 'O';
    uint8_t own[OUTCOME_MAX];
    uint8_t *bytes = carry ? carried.bytes : own;
    uint8_t four[4];
    dbm_PutFW(four, result);
    const size_t size = plainEntry(bytes, &r, operation, DBM_J_KIND_OUTCOME, four, 4);
    dbm_CheckedJournal(pool, bytes, size);
    if (carry) {
        carried.pool = pool;
        carried.size = static_cast<int>(size);
        return DBM_OK;
    }
    // The journal is still open from the change entry, unless it was closed in between. The
    // outcome of a failure is written before the change returns, behind what waits of a group
    // (its change entry among them); a change undone whose entry cannot be written loses it.
    int rc = pool->journalOpen == 'O' ? DBM_OK : DBM_E_JOPEN;
    if (rc == DBM_OK && queuedPool != nullptr) {
        rc = drain();
        if (rc != DBM_OK) {
            if (undone && queuedPool == pool && queue.size() >= static_cast<size_t>(pendingLen)) {
                queue.resize(queue.size() - static_cast<size_t>(pendingLen));
                if (queue.empty()) queuedPool = nullptr;
            }
            return rc;
        }
    }
    if (rc == DBM_OK) rc = append(pool, bytes, size, 0);
    // Without its outcome the change would be replayed: a change the caller undoes loses its
    // entry too (the failed append has already cut off its own bytes).
    if (rc != DBM_OK && undone) cutBack(pool, pendingLen, pendingLen);
    return rc;
}

int dbm_JournalFlush() {
    int rc = drain();
    int carriedRc = writeCarried();
    return rc != DBM_OK ? rc : carriedRc;
}

int dbm_JournalDrain() {
    return drain();
}

int dbm_JournalSync(DbmPool *pool) {
    if (queuedPool != nullptr) {
        int rc = drain();
        if (rc != DBM_OK) return rc;
    }
    int rc;
    if (dbm_RedoCoversJournal(pool)) {
        // The redo log holds every journal write: its sync makes them durable.
        rc = dbm_RedoSync(pool);
        if (rc != DBM_OK) dbm_SyncLost(pool, rc, "REDO LOG");
        return rc == DBM_OK ? DBM_OK : DBM_E_JWRITE;
    }
    if (pool->journalOpen == 'O') {
        rc = dbm_IoPasses() && BIO_LCommit(&pool->journal) == 0 ? DBM_OK : DBM_E_JWRITE;
        if (rc == DBM_OK) dbm_RecordIo('S', pool->journal.name, 0, nullptr, 0);
    } else {
        BioFile f;
        BIO_Init(&f);
        if (BIO_LOpen(&f, pool->journal.name, 'E', 'B') != 0) return DBM_E_JOPEN;
        rc = dbm_IoPasses() && BIO_LCommit(&f) == 0 ? DBM_OK : DBM_E_JWRITE;
        if (rc == DBM_OK) dbm_RecordIo('S', pool->journal.name, 0, nullptr, 0);
        if (BIO_LClose(&f) != 0 && rc == DBM_OK) rc = DBM_E_JCLOSE;
    }
    if (rc == DBM_E_JWRITE) dbm_SyncLost(pool, rc, "JOURNAL");
    return rc;
}

int dbm_SyncPool(DbmPool *pool) {
    if (dbm_RedoOn(pool)) {
        // The redo log holds every block written: its sync makes them durable.
        const int rc = dbm_RedoSync(pool);
        if (rc != DBM_OK) dbm_SyncLost(pool, rc, "REDO LOG");
        return rc;
    }
    int rc = DBM_OK;
    for (DbmPoolFile *f = &pool->file; f != nullptr; f = f->next) {
        if (f->file.descriptor == BIO_NO_FD) continue;
        if (!dbm_IoPasses() || BIO_LCommit(&f->file) != 0)
            rc = DBM_E_WRITE;
        else
            dbm_RecordIo('S', f->file.name, 0, nullptr, 0);
    }
    if (rc != DBM_OK) dbm_SyncLost(pool, rc, "POOL FILES");
    return rc;
}

bool DBM_SyncWanted() {
    const char *v = PAR_GetString(PAR_MAINSET, "Storage", "Sync");
    if (v == nullptr || v[0] == 0) return true;
    return !(v[0] == 'N' || v[0] == 'n' || v[0] == '0' || strcasecmp(v, "off") == 0);
}

bool DBM_Unsynced() { return dbmUnsynced || queuedPool != nullptr; }

// A sync in three steps, so that its waits for the disk can run on another thread: the
// files to sync are listed with descriptors of their own (a pool closed meanwhile cannot hand
// the wait another file), the test seams asked and the recorder told in the order of a sync
// run in one go: each journal (and the folder of one begun here), then each pool's blocks
// settled and its files. A redo log, synced at every pass, keeps its own descriptor from its
// first sync until it closes (keptLogs) rather than a copy made and closed per sync.
struct DbmSyncFile {
    int fd = -1;
    bool passes = true; // the test seam let it pass
    int kept = -1;      // a redo log's kept descriptor, given back at the plan's finish
    int result = DBM_OK;
};
struct DbmSyncPool {
    std::string name;
    int settled = DBM_OK;
    bool journal = false;   // it syncs the journal file (the first pool that names it)
    bool redo = false;      // its redo log covers its journal and blocks (the one file listed)
    DbmSyncFile journalFile, folder;
    bool haveFolder = false;
    std::string journalPath;
    std::vector<DbmSyncFile> files; // its pool files
    int64_t durableAt = -1;         // its journal's end when the sync began
};
struct DbmSyncPlan {
    int first = DBM_OK; // the waiting journal entries written
    std::vector<DbmSyncPool> pools;
};

namespace {

// The descriptors that redo logs keep for their syncs, made by the loop's thread at a log's
// first sync. A log that closes while a plan that lists it runs leaves its descriptor to that
// plan's finish: the sync thread never holds a number that may already name another file.
struct KeptLog {
    int log = -1;      // the log's own descriptor (while it is open)
    int fd = -1;       // the copy the syncs use
    int plans = 0;     // plans out that list it
    bool open = true;  // false: the log closed, the copy goes with the last plan's finish
};
std::vector<KeptLog> keptLogs;

DbmSyncFile listed(int fd, const char *path) {
    DbmSyncFile f;
    f.passes = dbm_IoPasses();
    f.fd = f.passes && fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (f.passes && f.fd < 0) f.passes = false; // no descriptor left: the sync fails
    if (f.passes) dbm_RecordIo('S', path, 0, nullptr, 0);
    return f;
}

// A redo log listed with its kept descriptor (made at its first sync).
DbmSyncFile listedLog(int fd, const char *path) {
    DbmSyncFile f;
    f.passes = dbm_IoPasses();
    if (f.passes && fd < 0) f.passes = false; // no log to sync: the sync fails
    if (!f.passes) return f;
    KeptLog *k = nullptr;
    for (KeptLog &e : keptLogs)
        if (e.open && e.log == fd) k = &e;
    if (k == nullptr) {
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) {
            f.passes = false; // no descriptor left: the sync fails
            return f;
        }
        k = &keptLogs.emplace_back(KeptLog{fd, copy});
    }
    ++k->plans;
    f.fd = k->fd;
    f.kept = k->fd;
    dbm_RecordIo('S', path, 0, nullptr, 0);
    return f;
}

// Kept descriptor i goes once its log has closed and no plan lists it.
void dropIfDone(size_t i) {
    const KeptLog &k = keptLogs[i];
    if (k.open || k.plans > 0) return;
    ::close(k.fd);
    keptLogs.erase(keptLogs.begin() + static_cast<std::ptrdiff_t>(i));
}

// A plan is finished with a kept descriptor: the copy of a log closed meanwhile goes.
void releaseLog(int fd) {
    for (size_t i = 0; i < keptLogs.size(); ++i)
        if (keptLogs[i].fd == fd && keptLogs[i].plans > 0) {
            --keptLogs[i].plans;
            dropIfDone(i);
            return;
        }
}

void syncListed(DbmSyncFile &f, int failure) {
    if (!f.passes) {
        f.result = failure;
        return;
    }
    if (f.fd < 0) return; // synced already (DBM_SyncRunJournals)
    int rc;
    do {
        rc = ::fdatasync(f.fd);
    } while (rc != 0 && errno == EINTR);
    f.result = rc == 0 ? DBM_OK : failure;
    if (f.kept < 0) ::close(f.fd);
    f.fd = -1;
}

} // namespace

void dbm_SyncLogClosed(int fd) {
    for (size_t i = 0; i < keptLogs.size(); ++i)
        if (keptLogs[i].open && keptLogs[i].log == fd) {
            keptLogs[i].open = false;
            dropIfDone(i);
            return;
        }
}

DbmSyncPlan *DBM_SyncStart() {
    if (!DBM_Unsynced()) return nullptr;
    auto *plan = new DbmSyncPlan;
    dbmUnsynced = false;
    plan->first = drain(); // a group's entries that wait go out first
    // Each journal once (pools may share one): a change is durable once its entry is.
    std::vector<const char *> listedJournals;
    for (DbmPool *p = dbm_Pools(); p != nullptr; p = p->next) {
        if (p->mode == 'I' || p->syncLost == 'L') continue;
        DbmSyncPool &sp = plan->pools.emplace_back();
        sp.name = p->name;
        sp.redo = dbm_RedoOn(p);
        if (sp.redo && (p->journalOpen != 'O' || dbm_RedoCoversJournal(p))) {
            // One sync of the redo log covers the pool's journal and its blocks.
            if (p->journalOpen == 'O') sp.durableAt = p->journalEnd;
            continue;
        }
        if (p->journalOpen != 'O') continue;
        sp.durableAt = p->journalEnd;
        bool done = false;
        for (const char *name : listedJournals) done = done || std::strcmp(name, p->journal.name) == 0;
        if (done) continue;
        listedJournals.push_back(p->journal.name);
        sp.journal = true;
        sp.journalPath = p->journal.name;
        sp.journalFile = listed(p->journal.descriptor, p->journal.name);
        if (sp.journalFile.passes && p->journalBegun) {
            std::string d(p->journal.name);
            const size_t slash = d.rfind('/');
            d = slash == std::string::npos ? "." : slash == 0 ? "/" : d.substr(0, slash);
            const int folder = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            sp.haveFolder = true;
            sp.folder = listed(folder, d.c_str());
            if (folder >= 0) ::close(folder);
        }
    }
    // Then the blocks, so that a sync of the pool files never runs ahead of the journal's.
    size_t k = 0;
    for (DbmPool *p = dbm_Pools(); p != nullptr; p = p->next) {
        if (p->mode == 'I' || p->syncLost == 'L') continue;
        DbmSyncPool &sp = plan->pools[k++];
        sp.settled = p->writeBack == 'G' ? DBM_OK : dbm_Settle(p);
        if (sp.settled != DBM_OK) continue;
        if (sp.redo) {
            // Listed after the blocks are written: their records are in it.
            dbm_RedoGrowAhead(p);
            sp.files.push_back(listedLog(dbm_RedoDescriptor(p), dbm_RedoFile(p)));
            continue;
        }
        for (DbmPoolFile *f = &p->file; f != nullptr; f = f->next)
            if (f->file.descriptor != BIO_NO_FD) sp.files.push_back(listed(f->file.descriptor, f->file.name));
    }
    return plan;
}

void DBM_SyncRunJournals(DbmSyncPlan *plan) {
    if (plan == nullptr) return;
    for (DbmSyncPool &sp : plan->pools) {
        if (!sp.journal) continue;
        syncListed(sp.journalFile, DBM_E_JWRITE);
        if (sp.haveFolder && sp.journalFile.result == DBM_OK) syncListed(sp.folder, DBM_E_WRITE);
    }
}

void DBM_SyncRun(DbmSyncPlan *plan) {
    if (plan == nullptr) return;
    DBM_SyncRunJournals(plan);
    for (DbmSyncPool &sp : plan->pools)
        for (DbmSyncFile &f : sp.files) syncListed(f, DBM_E_WRITE);
}

int DBM_SyncFinish(DbmSyncPlan *plan) {
    if (plan == nullptr) return DBM_OK;
    std::unique_ptr<DbmSyncPlan> owned(plan);
    int first = plan->first;
    auto note = [&first](int rc) {
        if (rc != DBM_OK && first == DBM_OK) first = rc;
    };
    for (DbmSyncPool &sp : plan->pools) {
        // A pool closed while its files were synced has no state left to mark.
        DbmPool *p = DBM_FindPool(sp.name.c_str());
        int rc = sp.journal ? sp.journalFile.result : DBM_OK;
        if (rc != DBM_OK && p != nullptr) dbm_SyncLost(p, rc, "JOURNAL");
        if (rc == DBM_OK && sp.haveFolder) {
            rc = sp.folder.result;
            if (rc == DBM_OK && p != nullptr) p->journalBegun = false;
        }
        note(rc);
    }
    for (DbmSyncPool &sp : plan->pools) {
        DbmPool *p = DBM_FindPool(sp.name.c_str());
        int rc = sp.settled;
        for (const DbmSyncFile &f : sp.files) {
            if (f.result != DBM_OK) rc = f.result;
            if (f.kept >= 0) releaseLog(f.kept);
        }
        if (rc != DBM_OK && sp.settled == DBM_OK && p != nullptr)
            dbm_SyncLost(p, rc, sp.redo ? "REDO LOG" : "POOL FILES");
        if (rc == DBM_OK && p != nullptr && p->syncLost != 'L' && sp.durableAt >= 0)
            p->durableAt = sp.durableAt;
        if (rc != DBM_OK && p == nullptr) {
            char line[200];
            std::snprintf(line, sizeof line, "DBM: POOL=%s SYNC FAILED (Mess=%03d) AFTER ITS CLOSE",
                          sp.name.c_str(), rc);
            dbm_LogText(line);
        }
        note(rc);
    }
    return first;
}

namespace {
// What DBM_JournalWriteBehind handed to the disk of each journal: up to handed; the pages up
// to dropped are out of the page cache.
struct WriteBehind {
    std::string journal;
    int fd = -1;
    int64_t handed = 0, dropped = 0;
};
std::vector<WriteBehind> writeBehinds;
} // namespace

void DBM_JournalWriteBehind(const char *pool) {
    DbmPool *p = DBM_FindPool(pool);
    if (p == nullptr || p->journalOpen != 'O' || p->journal.descriptor == BIO_NO_FD) return;
    const int fd = p->journal.descriptor;
    WriteBehind *w = nullptr;
    for (WriteBehind &e : writeBehinds)
        if (e.journal == p->journal.name) w = &e;
    if (w == nullptr) w = &writeBehinds.emplace_back(WriteBehind{p->journal.name});
    // A journal opened or cut again begins anew.
    if (w->fd != fd || w->handed > p->journalEnd) *w = WriteBehind{p->journal.name, fd};
    constexpr int64_t kStep = 1 << 20;
    const int64_t upTo = p->journalEnd / kStep * kStep; // whole steps: the last page changes yet
    if (upTo <= w->handed) return;
    // The pages handed at the call before are written or on their way: out of the cache (a
    // page still dirty or under writeback stays).
    if (w->handed > w->dropped) {
        (void)::posix_fadvise(fd, w->dropped, w->handed - w->dropped, POSIX_FADV_DONTNEED);
        w->dropped = w->handed;
    }
    (void)::sync_file_range(fd, w->handed, upTo - w->handed, SYNC_FILE_RANGE_WRITE);
    w->handed = upTo;
}

int DBM_SyncChanges() {
    DbmSyncPlan *plan = DBM_SyncStart();
    DBM_SyncRun(plan);
    return DBM_SyncFinish(plan);
}

std::string dbm_RecoveryNote(const char *path) { return std::string(path) + ".recover"; }

int DBM_RecoveryDone(const char *pool) {
    DbmPool *p = DBM_FindPool(pool);
    if (p == nullptr) return DBM_E_NOPOOL;
    const std::string note = dbm_RecoveryNote(p->file.file.name);
    if (BIO_FileExist(note.c_str()) && std::remove(note.c_str()) != 0) return DBM_E_WRITE;
    return DBM_OK;
}

void dbm_SyncLost(DbmPool *pool, int code, const char *what) {
    if (pool->syncLost == 'L' || pool->mode == 'I') return;
    pool->syncLost = 'L';
    pool->pcb.error = 'E';
    char line[400];
    std::snprintf(line, sizeof line,
                  "DBM: POOL=%s SYNC OF THE %s FAILED (Mess=%03d): NO FURTHER CHANGE IS ACCEPTED; "
                  "RESTORE THE SAVE AND REPLAY THE JOURNAL (RECOVER)",
                  pool->name, what, code);
    dbm_LogText(line);
    // The note keeps the pool marked when block 0 cannot be marked either.
    const std::string note = dbm_RecoveryNote(pool->file.file.name);
    const std::string text = std::string("SYNC OF THE ") + what + " FAILED\n";
    bool written = false;
    const int fd = ::open(note.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0660);
    if (fd >= 0) {
        written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                  ::fsync(fd) == 0;
        written = ::close(fd) == 0 && written;
    }
    if (!written) dbm_LogText("DBM: THE RECOVERY NOTE CANNOT BE WRITTEN");
    if (dbm_MarkFaulty(pool) != DBM_OK && !written)
        dbm_LogText("DBM: BLOCK 0 CANNOT BE MARKED FAULTY EITHER: DO NOT OPEN THE POOL BEFORE RECOVER");
}

int DBM_JournalPosition(const char *pool, int64_t *position) {
    DbmPool *p = DBM_FindPool(pool);
    if (p == nullptr) return DBM_E_NOPOOL;
    if (position == nullptr) return DBM_E_ARG;
    dbm_JournalFlush();
    *position = 0;
    if (p->journal.name[0] == 0 || !BIO_FileExist(p->journal.name)) return DBM_OK;
    int64_t n = BIO_GetLength(p->journal.name);
    if (n < 0) return DBM_E_JOPEN;
    *position = n;
    return DBM_OK;
}

int DBM_Replay(const char *pool, const char *path, int64_t from, int64_t *end, int32_t *applied) {
    if (end) *end = from;
    if (applied) *applied = 0;
    DbmPool *p = DBM_FindPool(pool);
    if (p == nullptr) return DBM_E_NOPOOL;
    if (path == nullptr || from < 0) return DBM_E_ARG;
    dbm_JournalFlush();
    BioFile f;
    BIO_Init(&f);
    if (BIO_LOpen(&f, path, 'I', 'B') != 0) return DBM_E_JOPEN;
    if (BIO_LSetPos(&f, from, 'A') != from) {
        BIO_LClose(&f);
        return DBM_E_JOPEN;
    }
    char name[DBM_NAME_LEN + 1] = {};
    std::memcpy(name, p->name, DBM_NAME_LEN);

    struct Change {
        int op = 0;
        int file = 0;
        std::vector<uint8_t> key, data;
    };
    bool have = false;
    Change change;
    int32_t count = 0;
    int rc = DBM_OK;
    auto apply = [&](const Change &c) -> int {
        DbmDatum key{static_cast<uint32_t>(c.key.size()), const_cast<uint8_t *>(c.key.data())};
        DbmDatum data{static_cast<uint32_t>(c.data.size()), const_cast<uint8_t *>(c.data.data())};
        int r;
        switch (c.op) {
        case DBM_J_INSERT:
            r = DBM_Insert(name, c.file, &key, &data);
            break;
        case DBM_J_LISTINS:
            r = DBM_ListIns(name, c.file, &key, &data);
            break;
        case DBM_J_UPDATE:
            r = DBM_Update(name, c.file, &key, &data);
            break;
        case DBM_J_DELETE:
            r = DBM_Delete(name, c.file, &key);
            break;
        case DBM_J_LISTDEL:
            r = DBM_ListDel(name, c.file, &key, &data);
            break;
        case DBM_J_DELETEFILE:
            r = DBM_DeleteFile(name, c.file);
            break;
        default:
            r = DBM_OK;
            break;
        }
        if (r < 0) return r;
        ++count;
        return DBM_OK;
    };
    // The format is the journal's, read off its first header whatever `from` is.
    int version = 0;
    {
        uint8_t first[DBM_JOURNAL_HEADER];
        if (::pread(f.descriptor, first, sizeof first, 0) == static_cast<ssize_t>(sizeof first))
            version = DBM_JournalVersion(first);
    }
    int64_t pos = from;
    std::vector<uint8_t> entry;
    for (;;) {
        uint8_t h[DBM_JOURNAL_HEADER + DBM_JOURNAL_CHECK];
        const int headSize = DBM_JOURNAL_HEADER + (version > 0 ? DBM_JOURNAL_CHECK : 0);
        if (BIO_LRead(&f, h, headSize) != headSize) break; // the end, or a head cut short
        DbmJournalFrame frame;
        if (DBM_JournalHead(h, version, &frame) != DBM_OK) {
            // Not an entry of this journal: stop rather than guess (an unchecked journal as
            // it always did).
            rc = version > 0 ? DBM_E_JBAD : DBM_E_JOPEN;
            break;
        }
        entry.resize(frame.size);
        std::memcpy(entry.data(), h, static_cast<size_t>(headSize));
        const int rest = static_cast<int>(frame.size) - headSize;
        if (rest > 0 && BIO_LRead(&f, entry.data() + headSize, rest) != rest) break; // torn
        if (DBM_JournalBody(entry.data(), frame) != DBM_OK) {
            rc = DBM_E_JBAD;
            break;
        }
        const int kind = h[16], keyLen = frame.keyLen;
        const uint8_t *keyAt = entry.data() + frame.headSize;
        pos += static_cast<int64_t>(frame.size);
        bool ours = std::memcmp(h + 8, name, DBM_NAME_LEN) == 0;
        if (kind == DBM_J_KIND_CHANGE && ours) {
            if (have) { // no outcome: the change may have taken effect
                rc = apply(change);
                if (rc != DBM_OK) break;
            }
            change.op = h[15];
            change.file = dbm_GetHW(h + 12);
            change.key.assign(keyAt, keyAt + keyLen);
            change.data.assign(keyAt + keyLen, keyAt + keyLen + frame.dataLen);
            have = true;
        } else if (kind == DBM_J_KIND_OUTCOME && ours && have) {
            int32_t result = frame.dataLen >= 4 ? dbm_GetFW(keyAt + keyLen) : 0;
            if (result == DBM_OK) {
                rc = apply(change);
                if (rc != DBM_OK) break;
            }
            have = false;
        }
        if (end) *end = pos;
    }
    if (rc == DBM_E_JBAD) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "DBM: journal entry damaged, Pool=%s, Journal=%s, Position=%lld: replay stopped",
                      name, path, static_cast<long long>(pos));
        dbm_LogText(line);
        // The changes before it stand; the last one, whose outcome is not known, is
        // replayed as at the journal's end.
        if (have) {
            int last = apply(change);
            if (last != DBM_OK) rc = last;
            have = false;
        }
    }
    if (rc == DBM_OK && have) rc = apply(change);
    BIO_LClose(&f);
    // The recovery after a failed sync is done: a whole replay in mode 'R' (onto the restored
    // save) clears the pool's recovery note.
    if (rc == DBM_OK && p->mode == 'R') DBM_RecoveryDone(p->name);
    if (applied) *applied = count;
    return rc;
}
