// Pool save and restore (SAVE, RESTORE) and the journal jobs (RECOVER, RELEASE, SAVE_PROT).
//
// Save set of a pool in the save folder (numbers big-endian):
//   "DD<pool>.SID"  identification file
//     off width
//     0   5     storage pool name, zero-padded
//     5   19    save date and time "MM/DD/YYYY HH:MI:SS"
//     24  2     number of extension files e (the pool has e + 1 block files)
//     26  4(e+1) CRC-32 (zlib) of each copy, file 0 first
//   "DD<pool>.Snn"  byte copy of block file nn (0 = the pool's Path, n = Path + ".n"); in
//                   copy 0 the SAVED time key at byte 48 holds the save's time key.
//
// Journal entries (written by the storage engine, drawn in dbm_journal.cpp): a 22-byte head
// (time key, second word, pool name, file, format, operation, kind, key length, data length),
// the key and the data; in a checked journal (format 1, begun by its version mark) the head's
// CRC-32C behind the head and the entry's behind the data. Kind 1 is a change, kind 2 the
// outcome of the change before it (its result as 4 data bytes), kind 0 a commit, kind 3 the
// version mark. The jobs read entries through the engine's checks: an entry that fails them
// stops the job there with its position named; RELEASE then leaves the journal as it is.
//
// The save's time key is the boundary of the journal jobs: RECOVER replays this pool's
// changes made at or after it, RELEASE drops those made at or before it. SAVE therefore takes
// the key only after the second of the pool's last close has passed and keeps the pool's lock
// until the next second has begun: no change carries the key itself.
//
// The save folder is [PoolSave] Directory; PATH= names it or a folder inside it, never a
// place outside, so that the save right cannot copy the database anywhere else.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/uti.h"
#include "server/records/rec.h"

namespace {

constexpr int kRightSave = 1;        // SAV of the batch function rights
constexpr int kRightAdmin = 9;       // application right ADM
constexpr int kPiece = DBM_BLOCK_SIZE;
constexpr int kSavedAt = 48;         // SAVED time key in block 0
constexpr int kIdHead = 26;
constexpr int kBadFolder = -17;      // save folder missing or not a folder
constexpr int kNotClosed = -22;      // pool not closed properly
constexpr int kOtherPool = -23;      // save set of another pool
constexpr int kBadCopy = -24;        // a copy's CRC-32 differs
constexpr int kShortId = -27;        // identification file missing or short
constexpr int kClosedAfter = -28;    // the pool was closed after its last save
constexpr int kNoCreate = -13;
constexpr int kNoWrite = -16;
constexpr int kMsgConfirm = 131, kMsgDate = 130, kMsgCopy = 144, kMsgId = 145;

// The pool of a letter made current and opened in check mode, which repairs its control data
// and checks the save right, then closed again.
int checkPool(const char *letter) {
    int rc = BAT_SelectPool(letter);
    if (rc != 0) return rc;
    rc = BAT_PoolOpenPerm('C', 'Y', kRightSave);
    if (rc < 0) return rc;
    BAT_PoolClose();
    return 0;
}

const char *storageName() { return COMM.current_pool->dd_pool->name; }

std::string poolPath(const char *name) { return PAR_GetString(COMM.config_set, name, "Path"); }
std::string journalPath(const char *name) {
    return PAR_GetString(COMM.config_set, name, "SaveFile");
}

// The first character of a parameter, else of the [PoolSave] key, upper-cased.
char flag(const BatchParmList *command, const char *parm, const char *key) {
    const char *v = BAT_Param(command, parm);
    if (v[0] == '\0') v = PAR_GetString(COMM.config_set, "PoolSave", key);
    return static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
}

// The save folder: PATH= resolved inside [PoolSave] Directory (sub-folders allowed). -11 for
// a place outside it or no Directory configured.
int resolveFolder(const BatchParmList *command, std::string *out) {
    std::string root = PAR_GetString(COMM.config_set, "PoolSave", "Directory");
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root.empty()) return BAT_E_PARAM;
    std::string path = BAT_Param(command, "PATH");
    for (char &c : path)
        if (c == '\\') c = '/';
    if (path.empty()) {
        *out = root;
        return 0;
    }
    if (BAT_HasDotDot(path.c_str())) return BAT_E_PARAM;
    std::string full = path[0] == '/' || path[0] == '.' ? path : root + "/" + path;
    char real[BAT_PATH_MAX], rootReal[BAT_PATH_MAX];
    if (BAT_RealPath(full.c_str(), real) != 0 || BAT_RealPath(root.c_str(), rootReal) != 0)
        return BAT_E_PARAM;
    if (!BAT_PathInside(real, rootReal)) return BAT_E_PARAM;
    while (full.size() > 1 && full.back() == '/')
        full.pop_back();
    *out = full;
    return 0;
}

// The same with an error line that names PATH=.
int saveFolder(const BatchParmList *command, std::string *out) {
    int rc = resolveFolder(command, out);
    if (rc != 0) BAT_MsgError(BAT_Param(command, "PATH"), rc);
    return rc;
}

bool isFolder(const std::string &path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the folder and the missing folders above it.
bool makeFolders(const std::string &path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0770) != 0 && errno != EEXIST) return false;
    }
    return isFolder(path);
}

std::string blockFile(const std::string &base, int i) {
    return i == 0 ? base : base + "." + std::to_string(i);
}

std::string copyName(const std::string &folder, const char *pool, int i) {
    return BAT_Format("%s/DD%s.S%02d", folder.c_str(), pool, i);
}

std::string idName(const std::string &folder, const char *pool) {
    return BAT_Format("%s/DD%s.SID", folder.c_str(), pool);
}

// Writes all bytes; false on failure.
bool writeAll(int fd, const uint8_t *p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Reads up to n bytes; the count, or -1.
ssize_t readSome(int fd, uint8_t *p, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, p + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    bool close() {
        int f = fd;
        fd = -1;
        return f < 0 || ::close(f) == 0;
    }
};

enum class Copied { All, ReadFault, WriteFault };

// Copies the rest of src into dst, then syncs and closes dst. Each piece is shown to seen
// before it is written.
template <typename Seen> Copied copyFile(int src, Fd *dst, Seen seen) {
    uint8_t piece[kPiece * 32];
    for (;;) {
        ssize_t r = readSome(src, piece, sizeof piece);
        if (r < 0) return Copied::ReadFault;
        if (r == 0) break;
        seen(piece, static_cast<size_t>(r));
        if (!writeAll(dst->fd, piece, static_cast<size_t>(r))) return Copied::WriteFault;
    }
    if (::fsync(dst->fd) != 0 || !dst->close()) return Copied::WriteFault;
    return Copied::All;
}

struct Lock {
    BioFile file;
    Lock() { BIO_Init(&file); }
    ~Lock() { DBM_UnlockFiles(&file); }
};

// Waits (briefly, at most about two seconds of real time) until the clock shows a second
// after key. The clock is the foundation's, so that a test clock is honoured.
void passSecond(UtiTimeKey key) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2100);
    while (UTI_TimeKey() <= key && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// CRC-32 of a whole file; false when it cannot be read.
bool fileCrc(int fd, uint32_t *crc) {
    uint8_t buffer[64 * 1024];
    uLong c = crc32(0L, Z_NULL, 0);
    for (;;) {
        ssize_t r = readSome(fd, buffer, sizeof buffer);
        if (r < 0) return false;
        if (r == 0) break;
        c = crc32(c, buffer, static_cast<uInt>(r));
    }
    *crc = static_cast<uint32_t>(c);
    return true;
}

bool syncFolder(const std::string &folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string folderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// ---- Journal entries ----

struct Entry : SaveEntry {
    UtiTimeKey time() const { return static_cast<UtiTimeKey>(MEM_GetFW(head)); }
    int second() const { return MEM_GetFW(head + 4); }
    int file() const { return MEM_GetHW(head + 12); }
    int operation() const { return head[15]; }
    int kind() const { return head[16]; }
    bool of(const char *pool) const {
        char name[DBM_NAME_LEN] = {};
        std::memcpy(name, pool, std::min<size_t>(std::strlen(pool), DBM_NAME_LEN));
        return std::memcmp(head + 8, name, DBM_NAME_LEN) == 0;
    }
    int32_t outcome() const { return data.size() >= 4 ? MEM_GetFW(data.data()) : 0; }
};

// Reads the next entry; an entry that fails the journal's checks is reported with its
// position (DBM_E_JBAD).
int readEntry(FILE *f, Entry *e, int *version, const std::string &journal) {
    const long at = std::ftell(f);
    int got = BAT_SaveRead(f, e, version);
    if (got == DBM_E_JBAD)
        BAT_MsgError(BAT_Format("%s POSITION=%ld", journal.c_str(), at).c_str(), DBM_E_JBAD);
    return got;
}

// Writes an entry as it was read, its checks computed again in a checked journal.
bool writeEntry(FILE *f, const Entry &e) {
    uint8_t head[4], all[4];
    const bool checked = e.head[14] != 0;
    if (checked) {
        MEM_PutFW(head, static_cast<int32_t>(DBM_Crc32c(0, e.head, DBM_JOURNAL_HEADER)));
        MEM_PutFW(all, static_cast<int32_t>(DBM_JournalCheck(e.head, e.key.data(), e.key.size(),
                                                             e.data.data(), e.data.size())));
    }
    return std::fwrite(e.head, 1, DBM_JOURNAL_HEADER, f) == DBM_JOURNAL_HEADER &&
           (!checked || std::fwrite(head, 1, 4, f) == 4) &&
           (e.key.empty() || std::fwrite(e.key.data(), 1, e.key.size(), f) == e.key.size()) &&
           (e.data.empty() || std::fwrite(e.data.data(), 1, e.data.size(), f) == e.data.size()) &&
           (!checked || std::fwrite(all, 1, 4, f) == 4);
}

struct FileCloser {
    FILE *f = nullptr;
    ~FileCloser() {
        if (f != nullptr) std::fclose(f);
    }
};

// ---- Replay ----

int applyChange(const char *pool, const Entry &e) {
    int rc = DBM_FileInfo(pool, e.file(), nullptr, nullptr, nullptr, nullptr);
    if (rc < 0) return rc;
    DbmDatum key{static_cast<uint32_t>(e.key.size()), const_cast<uint8_t *>(e.key.data())};
    DbmDatum data{static_cast<uint32_t>(e.data.size()), const_cast<uint8_t *>(e.data.data())};
    switch (e.operation()) {
    case DBM_J_INSERT:
        return DBM_Insert(pool, e.file(), &key, &data);
    case DBM_J_LISTINS:
        return DBM_ListIns(pool, e.file(), &key, &data);
    case DBM_J_UPDATE:
        return DBM_Update(pool, e.file(), &key, &data);
    case DBM_J_DELETE:
        return DBM_Delete(pool, e.file(), &key);
    case DBM_J_LISTDEL:
        return DBM_ListDel(pool, e.file(), &key, &data);
    case DBM_J_DELETEFILE:
        return DBM_DeleteFile(pool, e.file());
    default:
        return 0;
    }
}

// Replays the current pool's changes made at or after its save onto the pool. A change is
// applied when its outcome entry reports success or when it has none (the writer ended in
// between); a change whose outcome reports a failure is passed over. Commit entries apply
// nothing.
int replay(bool force) {
    const char *pool = storageName();
    const std::string journal = journalPath(pool);
    FileCloser in;
    in.f = journal.empty() ? nullptr : std::fopen(journal.c_str(), "rb");
    if (in.f == nullptr) {
        BAT_MsgError(journal.c_str(), kNoCreate);
        return kNoCreate;
    }
    if (DBM_FindPool(pool) != nullptr) DBM_ClosePool(pool);
    // Reload mode with write-back and without a journal: the replay is not journaled again.
    if (DBM_OpenPool(pool, poolPath(pool).c_str(), 'R', 'W') < 0) return DBM_E_OPEN;
    struct Closer {
        const char *pool;
        bool open = true;
        int close() {
            open = false;
            return DBM_ClosePool(pool);
        }
        ~Closer() {
            if (open) DBM_ClosePool(pool);
        }
    } closer{pool};
    UtiTimeKey initiated = 0, closed = 0, saved = 0;
    int rc = DBM_PoolInfo(pool, &initiated, &closed, &saved);
    if (rc < 0) return rc;
    if (!force && saved != 0 && saved < closed) {
        BAT_MsgError(pool, kClosedAfter);
        return kClosedAfter;
    }
    Entry e, pending;
    bool have = false;   // pending holds a change that waits for its outcome
    int version = -1;
    rc = 0;
    for (;;) {
        int got = readEntry(in.f, &e, &version, journal);
        if (got == DBM_E_JBAD) {
            // The changes before the damaged entry stand; the last one, whose outcome is
            // not known, is applied as at the journal's end.
            if (have) {
                int last = applyChange(pool, pending);
                have = false;
                if (last < 0) {
                    rc = last;
                    break;
                }
            }
            rc = DBM_E_JBAD;
            break;
        }
        if (got < 0) {
            rc = -1;
            break;
        }
        if (got > 0) break;
        if (!e.of(pool) || e.kind() == DBM_J_KIND_COMMIT) continue;
        if (e.kind() == DBM_J_KIND_CHANGE) {
            if (have) { // no outcome: the change may have taken effect
                rc = applyChange(pool, pending);
                if (rc < 0) break;
                have = false;
            }
            // A change before the save is passed over, and so is its outcome.
            if (e.time() >= saved) {
                std::swap(pending, e);
                have = true;
            }
        } else if (e.kind() == DBM_J_KIND_OUTCOME) {
            if (have && e.outcome() == 0) {
                rc = applyChange(pool, pending);
                if (rc < 0) break;
            }
            have = false;
        }
    }
    if (rc >= 0 && have) rc = applyChange(pool, pending);
    // A recovery after a failed sync is done once the journal is replayed whole.
    if (rc >= 0) rc = DBM_RecoveryDone(pool);
    int closedRc = closer.close();
    if (rc < 0) return rc;
    return closedRc < 0 ? closedRc : 0;
}

// ---- Release ----

// The pools of the configuration whose journal is this file.
std::vector<std::string> journalSharers(const std::string &journal) {
    std::vector<std::string> out;
    char want[BAT_PATH_MAX];
    if (BAT_RealPath(journal.c_str(), want) != 0) return out;
    for (DataDictPool *p = COMM.data_dict.pools; p != nullptr; p = p->next) {
        std::string j = journalPath(p->name);
        char real[BAT_PATH_MAX];
        if (!j.empty() && BAT_RealPath(j.c_str(), real) == 0 && std::strcmp(real, want) == 0)
            out.push_back(p->name);
    }
    return out;
}

// Drops the current pool's changes (and their outcomes) made at or before its save from the
// journal; the old journal stays as "<journal>.YYMMDD". The pools that write to the journal
// are locked throughout, so no entry is written meanwhile; one held by another process
// refuses the release.
int release() {
    const char *pool = storageName();
    const std::string journal = journalPath(pool);
    if (journal.empty()) {
        BAT_MsgError(pool, kNoCreate);
        return kNoCreate;
    }
    std::vector<std::string> sharers = journalSharers(journal);
    bool listed = false;
    for (const std::string &s : sharers)
        listed = listed || s == pool;
    if (!listed) sharers.push_back(pool);
    std::vector<Lock> locks(sharers.size());
    for (size_t i = 0; i < sharers.size(); ++i) {
        const char *name = sharers[i].c_str();
        if (DBM_FindPool(name) != nullptr) DBM_ClosePool(name);
        int rc = DBM_LockFiles(poolPath(name).c_str(), 'N', &locks[i].file);
        if (rc < 0) {
            BAT_MsgError(name, rc);
            return rc;
        }
    }
    size_t slash = journal.find_last_of("/\\");
    std::string temp = slash == std::string::npos
                           ? "T" + journal
                           : journal.substr(0, slash + 1) + "T" + journal.substr(slash + 1);
    FileCloser in, out;
    in.f = std::fopen(journal.c_str(), "rb");
    if (in.f != nullptr) out.f = std::fopen(temp.c_str(), "wb");
    if (in.f == nullptr || out.f == nullptr) {
        BAT_MsgError(in.f == nullptr ? journal.c_str() : temp.c_str(), kNoCreate);
        return kNoCreate;
    }
    int rc = DBM_OpenPool(pool, poolPath(pool).c_str(), 'I', ' ');
    if (rc < 0) return rc;
    UtiTimeKey saved = 0;
    rc = DBM_PoolInfo(pool, nullptr, nullptr, &saved);
    DBM_ClosePool(pool);
    if (rc < 0) return rc;
    Entry e;
    bool dropOutcome = false;
    int version = -1;
    rc = 0;
    for (;;) {
        int got = readEntry(in.f, &e, &version, journal);
        if (got < 0) {
            rc = got == DBM_E_JBAD ? got : -1;
            break;
        }
        if (got > 0) break;
        bool ours = e.of(pool) && e.kind() != DBM_J_KIND_COMMIT;
        bool drop = false;
        if (ours && e.kind() == DBM_J_KIND_CHANGE) {
            drop = e.time() <= saved;
            dropOutcome = drop;
        } else if (ours && e.kind() == DBM_J_KIND_OUTCOME) {
            drop = dropOutcome;
            dropOutcome = false;
        }
        if (drop) {
            continue;
        }
        if (!writeEntry(out.f, e)) {
            rc = kNoWrite;
            break;
        }
    }
    bool written = std::fflush(out.f) == 0 && ::fsync(fileno(out.f)) == 0;
    written = std::fclose(out.f) == 0 && written;
    out.f = nullptr;
    if (rc == 0 && !written) rc = kNoWrite;
    if (rc < 0) {
        BAT_MsgError(temp.c_str(), rc);
        return rc;
    }
    std::string backup = journal + "." + DAT_Sysdate("YYMMDD");
    std::remove(backup.c_str());
    if (std::rename(journal.c_str(), backup.c_str()) != 0 ||
        std::rename(temp.c_str(), journal.c_str()) != 0) {
        BAT_MsgError(journal.c_str(), kNoWrite);
        return kNoWrite;
    }
    syncFolder(folderOf(journal));
    return 0;
}

// ---- SAVE ----

int saveCopies(const char *pool, const std::string &base, const std::string &folder,
               int extends, UtiTimeKey key) {
    const std::string id = idName(folder, pool);
    std::vector<std::string> temps;
    auto cleanup = [&temps]() {
        for (const std::string &t : temps)
            std::remove(t.c_str());
    };
    // A file of the new set under its temporary name, which cleanup removes.
    auto create = [&temps](const std::string &temp, Fd *fd) {
        fd->fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0660);
        if (fd->fd < 0) {
            BAT_MsgError(temp.c_str(), kNoCreate);
            return false;
        }
        temps.push_back(temp);
        return true;
    };
    uint8_t head[kIdHead] = {};
    std::memcpy(head, pool, std::min<size_t>(std::strlen(pool), 5));
    std::string stamp = DAT_Sysdate("MM/DD/YYYY HH:MI:SS");
    std::memcpy(head + 5, stamp.c_str(), std::min<size_t>(stamp.size(), 19));
    MEM_PutHW(head + 24, static_cast<int16_t>(extends));
    std::vector<uint8_t> idBytes(head, head + kIdHead);
    for (int i = 0; i <= extends; ++i) {
        std::string target = copyName(folder, pool, i);
        BAT_MsgText(target.c_str(), kMsgCopy);
        Fd src;
        src.fd = ::open(blockFile(base, i).c_str(), O_RDONLY);
        if (src.fd < 0) {
            cleanup();
            return DBM_E_READ;
        }
        std::string temp = target + ".new";
        Fd dst;
        if (!create(temp, &dst)) {
            cleanup();
            return kNoCreate;
        }
        uLong crc = crc32(0L, Z_NULL, 0);
        bool first = true;
        const Copied copied = copyFile(src.fd, &dst, [&](uint8_t *piece, size_t n) {
            if (first && i == 0 && n >= static_cast<size_t>(kSavedAt + 4))
                MEM_PutFW(piece + kSavedAt, static_cast<int32_t>(key));
            first = false;
            crc = crc32(crc, piece, static_cast<uInt>(n));
        });
        if (copied == Copied::ReadFault) {
            cleanup();
            return DBM_E_READ;
        }
        if (copied == Copied::WriteFault) {
            BAT_MsgError(temp.c_str(), DBM_E_JWRITE);
            cleanup();
            return DBM_E_JWRITE;
        }
        uint8_t four[4];
        MEM_PutFW(four, static_cast<int32_t>(static_cast<uint32_t>(crc)));
        idBytes.insert(idBytes.end(), four, four + 4);
    }
    std::string idTemp = id + ".new";
    Fd idFd;
    if (!create(idTemp, &idFd)) {
        cleanup();
        return kNoCreate;
    }
    BAT_MsgText(id.c_str(), kMsgId);
    if (!writeAll(idFd.fd, idBytes.data(), idBytes.size()) || ::fsync(idFd.fd) != 0 ||
        !idFd.close()) {
        BAT_MsgError(id.c_str(), kNoWrite);
        cleanup();
        return kNoWrite;
    }
    // Every part is written and synced: the new set replaces the old one, its
    // identification file last.
    for (int i = 0; i <= extends; ++i) {
        std::string target = copyName(folder, pool, i);
        if (std::rename((target + ".new").c_str(), target.c_str()) != 0) {
            cleanup();
            return kNoWrite;
        }
    }
    if (std::rename(idTemp.c_str(), id.c_str()) != 0) {
        cleanup();
        return kNoWrite;
    }
    syncFolder(folder);
    return 0;
}

} // namespace

int BAT_SaveRead(FILE *in, SaveEntry *e, int *version) {
    static_assert(BAT_SAVE_HEAD == DBM_JOURNAL_HEADER);
    if (*version < 0) {
        // The format is the journal's, read off its first header wherever reading starts.
        const long at = std::ftell(in);
        uint8_t first[DBM_JOURNAL_HEADER];
        *version = at >= 0 && std::fseek(in, 0, SEEK_SET) == 0 &&
                           std::fread(first, 1, sizeof first, in) == sizeof first
                       ? DBM_JournalVersion(first)
                       : 0;
        if (at < 0 || std::fseek(in, at, SEEK_SET) != 0) return 1;
    }
    uint8_t head[DBM_JOURNAL_HEADER + DBM_JOURNAL_CHECK];
    const size_t headSize = DBM_JOURNAL_HEADER + (*version > 0 ? DBM_JOURNAL_CHECK : 0);
    if (std::fread(head, 1, headSize, in) != headSize) return 1;
    DbmJournalFrame frame;
    if (DBM_JournalHead(head, *version, &frame) != DBM_OK) {
        // An unchecked journal ends at a head no entry has, as it always did.
        return *version > 0 ? DBM_E_JBAD : 1;
    }
    std::memcpy(e->head, head, BAT_SAVE_HEAD);
    const int keyLen = frame.keyLen;
    const uint32_t dataLen = frame.dataLen;
    try {
        e->key.resize(static_cast<size_t>(keyLen));
        if (e->data.capacity() < dataLen + 10) e->data.reserve(dataLen + 10);
        e->data.resize(dataLen);
    } catch (const std::bad_alloc &) {
        return -1; // the caller reports the job without memory
    }
    if (keyLen > 0 && std::fread(e->key.data(), 1, keyLen, in) != static_cast<size_t>(keyLen))
        return 1;
    if (dataLen > 0 && std::fread(e->data.data(), 1, dataLen, in) != dataLen) return 1;
    if (*version > 0) {
        uint8_t check[DBM_JOURNAL_CHECK];
        if (std::fread(check, 1, sizeof check, in) != sizeof check) return 1;
        const uint32_t want = DBM_JournalCheck(e->head, e->key.data(), e->key.size(),
                                               e->data.data(), e->data.size());
        if (static_cast<uint32_t>(MEM_GetFW(check)) != want) return DBM_E_JBAD;
    }
    return 0;
}

int BAT_IntRecover(const char *pool) {
    BAT_MsgLog(BAT_Format("RECOVER POOL=%s", pool != nullptr ? pool : "").c_str(), 0);
    int rc = BAT_SelectPool(pool);
    if (rc != 0) return rc;
    return replay(false);
}

int BAT_IntRelease(const char *pool) {
    BAT_MsgLog(BAT_Format("RELEASE POOL=%s", pool != nullptr ? pool : "").c_str(), 0);
    int rc = BAT_SelectPool(pool);
    if (rc != 0) return rc;
    return release();
}

int BAT_SaveUnload(BatchParmList *command, BatchReply *) {
    char letter[2];
    BAT_ParmCopy(command, "POOL", letter, nullptr, 1, 1);
    const char releaseFlag = flag(command, "RELEASE", "SaveRelease");
    BAT_MsgLog(BAT_Format("POOL=%s PATH=%s", BAT_Param(command, "POOL"), BAT_Param(command, "PATH"))
                   .c_str(),
               0);
    int rc = checkPool(letter);
    if (rc != 0) return rc;
    std::string folder;
    rc = saveFolder(command, &folder);
    if (rc != 0) return rc;
    if (access(folder.c_str(), F_OK) == 0 ? !isFolder(folder) : !makeFolders(folder)) {
        BAT_MsgError(folder.c_str(), kBadFolder);
        return kBadFolder;
    }
    const char *pool = storageName();
    const std::string base = poolPath(pool);
    Lock lock;
    rc = DBM_LockFiles(base.c_str(), 'N', &lock.file);
    if (rc < 0) {
        BAT_MsgError(pool, rc);
        return rc;
    }
    // Block 0 through the engine: the pool's state, and the SAVED mark after the copies.
    DbmPcb pcb{};
    rc = DBM_SaveInfo(base.c_str(), &pcb);
    if (rc < 0) return rc;
    const int extends = pcb.extends;
    for (int i = 1; i <= extends; ++i)
        if (access(blockFile(base, i).c_str(), R_OK) != 0) return DBM_E_READ;
    if (pcb.error == 'E' || pcb.last <= 0) rc = DBM_E_FAULTY;
    else if (pcb.open == 'O') rc = DBM_E_INUSE;
    else if (pcb.error == 'S') rc = kNotClosed;
    if (rc < 0) {
        BAT_MsgError(pool, rc);
        return rc;
    }
    // No change may carry the save's time key: the second of the last close has passed.
    passSecond(pcb.closed);
    const UtiTimeKey key = UTI_TimeKey();
    rc = saveCopies(pool, base, folder, extends, key);
    if (rc == 0) rc = DBM_SetSaved(base.c_str(), key);
    // The lock is held into the next second: changes after the save are later than its key.
    passSecond(key);
    DBM_UnlockFiles(&lock.file);
    if (rc < 0) return rc;
    if (releaseFlag == 'Y') return BAT_IntRelease(letter);
    return 0;
}

int BAT_SaveReload(BatchParmList *command, BatchReply *reply) {
    char letter[2];
    BAT_ParmCopy(command, "POOL", letter, nullptr, 1, 1);
    const char recover = flag(command, "RECOVER", "SaveRecover");
    BAT_MsgLog(BAT_Format("POOL=%s PATH=%s", BAT_Param(command, "POOL"), BAT_Param(command, "PATH"))
                   .c_str(),
               0);
    int rc = BAT_SelectPool(letter);
    if (rc != 0) return rc;
    if (COMM.current_user == nullptr || USR_CheckPerm(COMM.current_user, kRightAdmin) != 0)
        return BAT_E_PERMISSION;
    const char *pool = storageName();
    if (DBM_FindPool(pool) != nullptr) DBM_ClosePool(pool);
    std::string folder;
    rc = saveFolder(command, &folder);
    if (rc != 0) return rc;
    if (!isFolder(folder)) {
        BAT_MsgError(folder.c_str(), kBadFolder);
        return kBadFolder;
    }
    const char confirm = flag(command, "CONFIRM", "Confirm");
    const std::string id = idName(folder, pool);
    BAT_MsgText(id.c_str(), kMsgId);
    Fd idFd;
    idFd.fd = ::open(id.c_str(), O_RDONLY);
    uint8_t head[kIdHead];
    if (idFd.fd < 0 || readSome(idFd.fd, head, kIdHead) != kIdHead) {
        BAT_MsgError(id.c_str(), kShortId);
        return kShortId;
    }
    char name[5] = {};
    std::memcpy(name, pool, std::min<size_t>(std::strlen(pool), 4));
    if (std::memcmp(head, name, 4) != 0) {
        BAT_MsgError(id.c_str(), kOtherPool);
        return kOtherPool;
    }
    const int extends = MEM_GetHW(head + 24);
    std::string date(reinterpret_cast<char *>(head + 5), 10), time(reinterpret_cast<char *>(head + 16), 8);
    char ymd[DAT_MAXTEXT] = {};
    std::string shown = date;
    if (DAT_Convert(4, 6, date.c_str(), ymd) == 0 && COMM.date_template[0] != '\0') {
        const char *f = DAT_Format(ymd, COMM.date_template);
        if (f != nullptr && f[0] != '\0') shown = f;
    }
    std::string when = shown + " " + time;
    BAT_MsgText(when.c_str(), kMsgDate);
    if (confirm == 'Y') {
        BAT_FrmLine(BAT_Format("CONFIRM=%s", when.c_str()).c_str(), &reply->reply);
        reply->number_lines = 1;
        reply->total_number_lines = 1;
        if (BAT_MsgConfirm(nullptr, kMsgConfirm) != 1) return 0;
    }
    const std::string base = poolPath(pool);
    // Nobody may hold the pool while its files are replaced.
    Lock lock;
    rc = DBM_LockFiles(base.c_str(), 'Y', &lock.file);
    if (rc < 0) {
        BAT_MsgError(pool, rc);
        return rc;
    }
    // Every copy is checked before any is copied back: a damaged set leaves the pool whole.
    std::vector<uint8_t> crcs(4 * static_cast<size_t>(extends + 1));
    if (readSome(idFd.fd, crcs.data(), crcs.size()) != static_cast<ssize_t>(crcs.size())) {
        BAT_MsgError(id.c_str(), kShortId);
        return kShortId;
    }
    for (int i = 0; i <= extends; ++i) {
        std::string copy = copyName(folder, pool, i);
        BAT_MsgText(copy.c_str(), kMsgCopy);
        Fd src;
        src.fd = ::open(copy.c_str(), O_RDONLY);
        if (src.fd < 0) {
            BAT_MsgError(copy.c_str(), DBM_E_JOPEN);
            return DBM_E_JOPEN;
        }
        uint32_t crc = 0;
        if (!fileCrc(src.fd, &crc)) return DBM_E_READ;
        if (crc != static_cast<uint32_t>(MEM_GetFW(crcs.data() + 4 * i))) {
            BAT_MsgError(BAT_Format("CRC32 = [0x%08X]", crc).c_str(), kBadCopy);
            return kBadCopy;
        }
    }
    // The pool's files are written under temporary names and renamed when all are written.
    std::vector<std::string> temps;
    auto cleanup = [&temps]() {
        for (const std::string &t : temps)
            std::remove(t.c_str());
    };
    for (int i = 0; i <= extends; ++i) {
        Fd src;
        src.fd = ::open(copyName(folder, pool, i).c_str(), O_RDONLY);
        if (src.fd < 0) {
            cleanup();
            return DBM_E_JOPEN;
        }
        std::string temp = blockFile(base, i) + ".rst";
        Fd dst;
        dst.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0660);
        if (dst.fd < 0) {
            cleanup();
            return DBM_E_OPEN;
        }
        temps.push_back(temp);
        const Copied copied = copyFile(src.fd, &dst, [](uint8_t *, size_t) {});
        if (copied != Copied::All) {
            cleanup();
            return copied == Copied::ReadFault ? DBM_E_READ : DBM_E_WRITE;
        }
    }
    // The redo log belongs to the pool the save replaces: it goes before the save takes its
    // place, so that no open writes it onto the save.
    if (std::remove((base + ".redo").c_str()) != 0 && errno != ENOENT) {
        cleanup();
        return DBM_E_WRITE;
    }
    // Extension files of the pool beyond the saved ones would be taken up again as the pool
    // grows: they go, the highest first, before the saved files take their place.
    for (int i = 1000; i > extends; --i)
        if (access(blockFile(base, i).c_str(), F_OK) == 0) std::remove(blockFile(base, i).c_str());
    for (int i = extends; i >= 0; --i) {
        if (std::rename(temps[static_cast<size_t>(i)].c_str(), blockFile(base, i).c_str()) != 0) {
            cleanup();
            return DBM_E_WRITE;
        }
    }
    syncFolder(folderOf(base));
    DBM_UnlockFiles(&lock.file);
    if (recover == 'Y') return BAT_IntRecover(letter);
    return 0;
}

int BAT_Recover(BatchParmList *command, BatchReply *) {
    char letter[2];
    BAT_ParmCopy(command, "POOL", letter, nullptr, 1, 1);
    const char force = BAT_Param(command, "FORCE")[0];
    const bool forced = force == 'Y' || force == 'y';
    BAT_MsgLog(
        BAT_Format("POOL=%s FORCE=%c", BAT_Param(command, "POOL"), forced ? force : 'N').c_str(),
        0);
    int rc = checkPool(letter);
    if (rc != 0) return rc;
    return replay(forced);
}

int BAT_Release(BatchParmList *command, BatchReply *) {
    char letter[2];
    BAT_ParmCopy(command, "POOL", letter, nullptr, 1, 1);
    BAT_MsgLog(BAT_Format("POOL=%s", BAT_Param(command, "POOL")).c_str(), 0);
    int rc = checkPool(letter);
    if (rc != 0) return rc;
    return release();
}

// ---- SAVE_PROT ----

namespace {

long dateOf(UtiTimeKey key, struct tm *out) {
    time_t t = UTI_GetTime(key);
    localtime_r(&t, out);
    return (out->tm_year + 1900L) * 10000 + (out->tm_mon + 1) * 100 + out->tm_mday;
}

// FROM= and TO= as YYYYMMDD; empty or 0 is no bound. false for a date that cannot be read.
bool boundDate(BatchParmList *command, const char *name, long *out) {
    const char *v = BAT_Param(command, name);
    *out = 0;
    if (v[0] == '\0' || std::strcmp(v, "0") == 0) return true;
    char date[DAT_MAXTEXT];
    if (BAT_ReadDate(command, name, date, 1) != 0) return false;
    *out = std::atol(date);
    return true;
}

ApplDictFile *applFile(int number) {
    for (ApplDictFile *f = COMM.current_pool->files; f != nullptr; f = f->next)
        if (f->dd_file != nullptr && f->dd_file->number == number) return f;
    return nullptr;
}

// The changed record in its external form: "IDN  %ld", a line per field the dictionary
// defines (subfields that it defines for the tag), an empty line.
void writeRecord(FILE *out, DataDictFile *file, uint32_t id, const std::vector<uint8_t> &data) {
    OwnedRecord in, ext;
    uint32_t size = REC_MaxRecLen();
    if (data.size() + 16 > size) size = static_cast<uint32_t>(data.size() + 16);
    if (REC_Init(&in.rec, size, REC_INTERNAL) != 0 || REC_Init(&ext.rec, size, REC_EXTERNAL) != 0)
        return;
    std::memcpy(in.rec.buffer, data.data(), data.size());
    in.rec.length = static_cast<uint32_t>(data.size());
    REC_GetHead(&in.rec);
    std::fprintf(out, "IDN  %ld\n", static_cast<long>(id));
    if (REC_IntToExt(file, &ext.rec, &in.rec) == 0) {
        FieldDesc fld{};
        for (int rc = REC_GetFirstField(&ext.rec, &fld); rc == 0;
             rc = REC_GetNextField(&ext.rec, &fld)) {
            DataDictTag *tag = GEN_DDTag(file->tags, fld.tag);
            if (tag == nullptr) continue;
            std::string line = BAT_Format("%3.3s%-2s", fld.tag, fld.indicators);
            if (tag->has_subfields) {
                FieldDesc sub{};
                for (int s = FLD_GetFirstSubfield(&ext.rec, &fld, &sub); s == 0;
                     s = FLD_GetNextSubfield(&ext.rec, &fld, &sub)) {
                    if (GEN_DDTag(tag->subfields, sub.tag) == nullptr) continue;
                    line += "$";
                    line += sub.tag;
                    line.append(reinterpret_cast<const char *>(sub.data), sub.length);
                }
            } else {
                line.append(reinterpret_cast<const char *>(fld.data), fld.length);
            }
            // A field line is written whole, however long.
            std::fprintf(out, "%s\n", line.c_str());
        }
    }
    std::fputs("\n", out);
}

const char kSeparator[] =
    "\n----------------------------------------------------------------------------\n";

void listEntry(const Entry &e, const char *pool, FILE *out) {
    DataDictFile *dd = GEN_DDFile(COMM.current_pool->dd_pool->files, static_cast<uint16_t>(e.file()));
    if (dd == nullptr) return;
    struct tm lt{};
    dateOf(e.time(), &lt);
    std::string date =
        BAT_Format("%2.2d.%2.2d.%4.4d-%2.2d:%2.2d - %5.5ld ", lt.tm_mday, lt.tm_mon + 1,
                   lt.tm_year + 1900, lt.tm_hour, lt.tm_min, static_cast<long>(e.second()));
    ApplDictFile *appl = applFile(e.file());
    if (e.operation() == DBM_J_DELETEFILE) {
        std::string line =
            appl != nullptr
                ? BAT_Format("POOL=%s FILE=%03d(%s) DELETED", pool, e.file(), appl->name)
                : BAT_Format("POOL=%s FILE=%03d DELETED", pool, e.file());
        BAT_MsgText((date + line).c_str(), 0);
        return;
    }
    if (appl == nullptr || dd->kind != DD_KIND_RECORD || e.key.size() < 4) return;
    const char *func = e.operation() == DBM_J_DELETE || e.operation() == DBM_J_LISTDEL
                           ? "FUNC=DELETE"
                       : e.operation() == DBM_J_UPDATE ? "FUNC=UPDATE"
                                                       : "FUNC=WRITE ";
    const uint32_t id = static_cast<uint32_t>(MEM_GetFW(e.key.data()));
    std::string line = BAT_Format("POOL=%s FILE=%03d(%s) IDNR=%09ld  %s", pool, e.file(),
                                  appl->name, static_cast<long>(id), func);
    BAT_MsgText(date.c_str(), 0);
    BAT_MsgText(line.c_str(), 0);
    if (out == nullptr) return;
    std::fprintf(out, "%s%s%s", date.c_str(), line.c_str(), kSeparator);
    if (!e.data.empty()) writeRecord(out, dd, id, e.data);
}

} // namespace

int BAT_SaveProt(BatchParmList *command, BatchReply *reply) {
    char letter[2];
    BAT_ParmCopy(command, "POOL", letter, nullptr, 1, 1);
    int rc = checkPool(letter);
    if (rc != 0) return rc;
    const char *pool = storageName();
    const std::string journal = journalPath(pool);
    long from = 0, to = 0;
    if (!boundDate(command, "FROM", &from) || !boundDate(command, "TO", &to)) return BAT_E_PARAM;
    BAT_MsgLog(BAT_Format("POOL=%s FROM=%ld TO=%ld", BAT_Param(command, "POOL"), from, to).c_str(),
               0);
    FileCloser out;
    if (std::toupper(static_cast<unsigned char>(BAT_Param(command, "DATA")[0])) == 'Y') {
        char path[BAT_PATH_MAX];
        // A name that the reply cannot carry whole is not cut into another: no file then.
        if (BAT_OutputFile(command, path, BAT_ParmDefault(command, "OUTPUT")) == 0 &&
            std::strlen(path) < sizeof reply->filename) {
            std::memcpy(reply->filename, path, std::strlen(path) + 1);
            out.f = std::fopen(path, "w");
        }
        if (out.f != nullptr)
            std::fprintf(out.f, "SAVE_PROT POOL=%s FROM=%ld TO=%ld%s", pool, from, to, kSeparator);
    }
    FileCloser in;
    in.f = journal.empty() ? nullptr : std::fopen(journal.c_str(), "rb");
    if (in.f == nullptr) {
        BAT_MsgError(journal.c_str(), kNoCreate);
        return kNoCreate;
    }
    // A change is listed once its outcome shows that it took effect, or when none follows.
    Entry e, pending;
    bool have = false;
    int version = -1;
    for (;;) {
        int got = readEntry(in.f, &e, &version, journal);
        if (got < 0) {
            if (have) listEntry(pending, pool, out.f);
            return got == DBM_E_JBAD ? got : -1;
        }
        if (got > 0) break;
        if (!e.of(pool) || e.kind() == DBM_J_KIND_COMMIT) continue;
        if (e.kind() == DBM_J_KIND_OUTCOME) {
            if (have && e.outcome() == 0) listEntry(pending, pool, out.f);
            have = false;
            continue;
        }
        if (have) listEntry(pending, pool, out.f);
        have = false;
        struct tm lt{};
        long day = dateOf(e.time(), &lt);
        if (day < from) continue;
        if (to != 0 && day > to) break;
        if (e.kind() != DBM_J_KIND_CHANGE || e.operation() == 0) continue;
        std::swap(pending, e);
        have = true;
    }
    if (have) listEntry(pending, pool, out.f);
    return 0;
}
