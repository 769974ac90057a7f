// Journal (save file) of a pool: every change is written here before the pool is touched.
//
// The file holds entries back to back, no file header; all numbers big-endian.
// Entry header, 22 bytes:
//   off width  field
//   0   4      time key when written
//   4   4      counter (0)
//   8   4      pool name, padded with zero bytes
//   12  2      file number
//   14  1      0
//   15  1      operation: 1 insert/load (data, record file), 2 insert/load of an id (list
//              file), 3 update, 4 delete (data, record file), 5 delete of an id, 6 delete
//              every key of the file; 0 in a commit entry
//   16  1      entry kind: 1 change, 0 commit, 2 outcome
//   17  1      key length (INDEXLEN of the index file; 0 for operation 6), at most 128
//   18  4      data length
// then the key and the data (record data for 1 and 3, the id datum for 2 and 5, none for 4
// and 6). A commit entry is the header alone with time key and counter set, the rest 0.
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
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "server/foundation/mem.h"

namespace {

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

constexpr int OUTCOME_SIZE = DBM_JOURNAL_HEADER + 4;

// The outcome 0 of the last change that succeeded, not yet written (pool null: none).
struct Carried {
    DbmPool *pool = nullptr;
    uint8_t bytes[OUTCOME_SIZE];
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
    if (kind == DBM_J_KIND_COMMIT) {
        std::memset(h + 8, 0, DBM_JOURNAL_HEADER - 8);
        return;
    }
    // The pool name (at most DBM_NAME_LEN characters), padded with zero bytes.
    uint8_t name[DBM_NAME_LEN] = {};
    if (r->pool != nullptr)
        for (int i = 0; i < DBM_NAME_LEN && r->pool->name[i] != 0; ++i)
            name[i] = static_cast<uint8_t>(r->pool->name[i]);
    std::memcpy(h + 8, name, DBM_NAME_LEN);
    dbm_PutHW(h + 12, r->file);
    h[14] = 0;
    h[15] = static_cast<uint8_t>(operation);
    h[16] = static_cast<uint8_t>(kind);
    h[17] = static_cast<uint8_t>(keyLen);
    dbm_PutFW(h + 18, static_cast<int32_t>(dataLen));
}

void closeJournal(DbmPool *pool) {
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
    pool->journalShared = ' ';
    if (pool->journalEnd < 0) {
        BIO_LClose(&pool->journal);
        return DBM_E_JOPEN;
    }
    pool->journalOpen = 'O';
    return DBM_OK;
}

// Writes n bytes where the file ends (the descriptor appends); *done gets what was written.
int writeAll(DbmPool *pool, const uint8_t *bytes, size_t n, size_t *done) {
    *done = 0;
    while (*done < n) {
        ssize_t w = ::write(pool->journal.descriptor, bytes + *done, n - *done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return DBM_E_JWRITE;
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
    off_t at = ::lseek(pool->journal.descriptor, 0, SEEK_CUR);
    if (at < written) return;
    const off_t to = at - static_cast<off_t>(written);
    int rc = ::ftruncate(pool->journal.descriptor, to);
    (void)rc; // the reader stops at a torn entry at the end all the same
    // The offset follows, so that it names the end of the last entry kept.
    ::lseek(pool->journal.descriptor, to, SEEK_SET);
    if (to != pool->journalEnd - counted) pool->journalShared = 'S';
    pool->journalEnd = to;
}

// Appends an entry with one write, keeping `reserve` bytes below the size limit.
int append(DbmPool *pool, const uint8_t *bytes, size_t n, int reserve) {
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
    if (operation == DBM_J_COMMIT) {
        header(bytes->grow(DBM_JOURNAL_HEADER), r, 0, DBM_J_KIND_COMMIT, 0, 0);
        return DBM_OK;
    }
    if (r->fcb == nullptr) return DBM_E_JOPEN;
    int keyLen = operation == DBM_J_DELETEFILE ? 0 : r->fcb->indexLen;
    uint32_t dataLen = operation == DBM_J_DELETEFILE || r->data == nullptr ? 0 : r->length;
    if (keyLen > 0 && r->key == nullptr) return DBM_E_ARG;
    // One room for the whole entry; header, key and data are copied into place.
    uint8_t *e = bytes->grow(DBM_JOURNAL_HEADER + static_cast<size_t>(keyLen) + dataLen);
    header(e, r, operation, DBM_J_KIND_CHANGE, keyLen, dataLen);
    if (keyLen > 0) std::memcpy(e + DBM_JOURNAL_HEADER, r->key, static_cast<size_t>(keyLen));
    if (dataLen > 0) std::memcpy(e + DBM_JOURNAL_HEADER + keyLen, r->data, dataLen);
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
        queue.append(carried.bytes, OUTCOME_SIZE);
        return drain();
    }
    if (queuedPool != nullptr) drain(); // another pool's entries keep their place in front
    if (pool->journalOpen != 'O') return DBM_OK;
    return append(pool, carried.bytes, OUTCOME_SIZE, 0);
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
    if (carry) out.append(carried.bytes, OUTCOME_SIZE);
    const size_t lead = out.size();
    int rc = buildEntry(operation, r, &out);
    if (rc == DBM_OK) {
        dbm_CheckedJournal(r->pool, out.data() + lead, out.size() - lead);
        rc = openJournal(r->pool);
    }
    if (rc != DBM_OK) {
        if (group) queue.resize(at); // the group's entries as they were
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

int DBM_SetSave(const char *pool, const char *path) {
    DbmPool *p = DBM_FindPool(pool);
    if (p == nullptr) return DBM_E_NOPOOL;
    if (p->journalOpen == 'O' || queuedPool == p) {
        if (carried.pool == p) writeCarried();
        if (queuedPool == p) {
            int rc = drain();
            if (rc != DBM_OK) return rc; // the entries keep their journal
        }
        closeJournal(p);
    }
    if (path == nullptr || path[0] == 0) {
        p->journal.name[0] = 0;
        return DBM_OK;
    }
    // A path that does not fit the handle is refused: a cut path names another file.
    if (std::strlen(path) >= sizeof p->journal.name) return DBM_E_JOPEN;
    std::strcpy(p->journal.name, path);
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
    int rc = writeEntry(operation, &request, OUTCOME_SIZE);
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
    uint8_t own[OUTCOME_SIZE];
    uint8_t *bytes = carry ? carried.bytes : own;
    header(bytes, &r, operation, DBM_J_KIND_OUTCOME, 0, 4);
    dbm_PutFW(bytes + DBM_JOURNAL_HEADER, result);
    dbm_CheckedJournal(pool, bytes, OUTCOME_SIZE);
    if (carry) {
        carried.pool = pool;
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
    if (rc == DBM_OK) rc = append(pool, bytes, OUTCOME_SIZE, 0);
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
    if (pool->journalOpen == 'O')
        return dbm_IoPasses() && BIO_LCommit(&pool->journal) == 0 ? DBM_OK : DBM_E_JWRITE;
    BioFile f;
    BIO_Init(&f);
    if (BIO_LOpen(&f, pool->journal.name, 'E', 'B') != 0) return DBM_E_JOPEN;
    int rc = dbm_IoPasses() && BIO_LCommit(&f) == 0 ? DBM_OK : DBM_E_JWRITE;
    if (BIO_LClose(&f) != 0 && rc == DBM_OK) rc = DBM_E_JCLOSE;
    return rc;
}

int dbm_SyncPool(DbmPool *pool) {
    int rc = DBM_OK;
    for (DbmPoolFile *f = &pool->file; f != nullptr; f = f->next)
        if (f->file.descriptor != BIO_NO_FD && (!dbm_IoPasses() || BIO_LCommit(&f->file) != 0))
            rc = DBM_E_WRITE;
    return rc;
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
    int64_t pos = from;
    for (;;) {
        uint8_t h[DBM_JOURNAL_HEADER];
        if (BIO_LRead(&f, h, DBM_JOURNAL_HEADER) != DBM_JOURNAL_HEADER) break;
        const int kind = h[16], keyLen = h[17];
        const uint32_t dataLen = getU(h + 18);
        if (keyLen > DBM_MAX_KEY || dataLen > 64u * 1024 * 1024) {
            rc = DBM_E_JOPEN; // not a journal entry: stop rather than guess
            break;
        }
        std::vector<uint8_t> key(keyLen), data(dataLen);
        if (keyLen > 0 && BIO_LRead(&f, key.data(), keyLen) != keyLen) break;
        if (dataLen > 0 &&
            BIO_LRead(&f, data.data(), static_cast<int>(dataLen)) != static_cast<int>(dataLen))
            break;
        pos += DBM_JOURNAL_HEADER + keyLen + dataLen;
        bool ours = std::memcmp(h + 8, name, DBM_NAME_LEN) == 0;
        if (kind == DBM_J_KIND_CHANGE && ours) {
            if (have) { // no outcome: the change may have taken effect
                rc = apply(change);
                if (rc != DBM_OK) break;
            }
            change.op = h[15];
            change.file = dbm_GetHW(h + 12);
            change.key.swap(key);
            change.data.swap(data);
            have = true;
        } else if (kind == DBM_J_KIND_OUTCOME && ours && have) {
            int32_t result = dataLen >= 4 ? dbm_GetFW(data.data()) : 0;
            if (result == DBM_OK) {
                rc = apply(change);
                if (rc != DBM_OK) break;
            }
            have = false;
        }
        if (end) *end = pos;
    }
    if (rc == DBM_OK && have) rc = apply(change);
    BIO_LClose(&f);
    if (applied) *applied = count;
    return rc;
}
