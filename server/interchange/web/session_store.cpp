// The session store: the session file with its index (format in session_store.h).
#include "server/interchange/web/session_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "server/foundation/str.h"

namespace {

constexpr char kMagic[] = "KVSESIX1";
constexpr size_t kHead = 64;
constexpr size_t kRecord = 64;
constexpr size_t kIdLength = 20;
constexpr uint64_t kCompactFloor = 64 * 1024; // line feeds tolerated whatever the sections hold

void putWord(unsigned char *p, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        p[i] = static_cast<unsigned char>(v & 0xFF);
        v >>= 8;
    }
}

uint64_t getWord(const unsigned char *p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

bool writeAt(int fd, const char *data, size_t n, uint64_t at) {
    while (n > 0) {
        ssize_t w = pwrite(fd, data, n, static_cast<off_t>(at));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<size_t>(w);
        at += static_cast<uint64_t>(w);
    }
    return true;
}

bool readAt(int fd, std::string &out, size_t n, uint64_t at) {
    out.resize(n);
    size_t got = 0;
    while (got < n) {
        ssize_t r = pread(fd, &out[got], n - got, static_cast<off_t>(at + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    out.resize(got);
    return got == n;
}

// The room a section of n bytes is given: half as much again, in steps of 128 bytes, so that
// a session that grows a little stays in its place.
uint32_t roomFor(size_t n) {
    size_t room = n + n / 2;
    return static_cast<uint32_t>((room + 127) / 128 * 128);
}

// The value of key in a section's text ("" when absent); keys compare without case.
std::string keyValue(const std::string &text, const char *key) {
    size_t at = 0, n = std::strlen(key);
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = STR_TrimAny(text.substr(at, end - at), " \t\r");
        if (line.size() > n && STR_nCmpNoCase(line.c_str(), key, static_cast<int>(n)) == 0) {
            size_t eq = line.find('=');
            if (eq != std::string::npos && STR_TrimAny(line.substr(0, eq), " \t\r").size() == n) return STR_TrimAny(line.substr(eq + 1), " \t\r");
        }
        at = end + 1;
    }
    return "";
}

// The buffers of the last store closed in this process, taken by the next one opened (a page
// opens the store twice): an index of thousands of sessions is then read into memory already
// in use instead of memory the system has to hand out anew each time.
std::vector<SessionEntry> spareEntries;
std::string spareBytes;

} // namespace

void SessionStore::spare(std::vector<SessionEntry> &entries, std::string &bytes) {
    entries.clear();
    bytes.clear();
    if (entries.capacity() > spareEntries.capacity()) spareEntries.swap(entries);
    if (bytes.capacity() > spareBytes.capacity()) spareBytes.swap(bytes);
}

void SessionStore::reuse(std::vector<SessionEntry> &entries, std::string &bytes) {
    if (spareEntries.capacity() > entries.capacity()) spareEntries.swap(entries);
    if (spareBytes.capacity() > bytes.capacity()) spareBytes.swap(bytes);
    entries.clear();
    bytes.clear();
}

uint64_t SessionStore::addressHash(const std::string &address) {
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : address) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

int SessionStore::open(const std::string &path) {
    close();
    path_ = path;
    file_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file_ < 0) return -1;
    index_ = ::open((path + ".idx").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (index_ < 0) {
        close();
        return -1;
    }
    if (readIndex() != 0 && rebuild() != 0) {
        close();
        return -1;
    }
    return 0;
}

int SessionStore::close() {
    int rc = 0;
    if (file_ >= 0 && index_ >= 0 && dirty_) {
        if (dead_ > kCompactFloor) {
            uint64_t live = 0;
            for (const SessionEntry &e : entries_) live += e.capacity;
            if (dead_ > live && compact() != 0) rc = -1;
        }
        if (writeIndex() != 0) rc = -1;
    }
    if (file_ >= 0) ::close(file_);
    if (index_ >= 0) ::close(index_);
    file_ = index_ = -1;
    spare(entries_, read_);
    changed_.clear();
    allChanged_ = false;
    dirty_ = false;
    return rc;
}

// The session file's size and time as the index keeps them; false when it cannot be had.
bool SessionStore::stamp() {
    struct stat st {};
    if (fstat(file_, &st) != 0) return false;
    fileSize_ = static_cast<uint64_t>(st.st_size);
    mtimeSec_ = st.st_mtim.tv_sec;
    mtimeNsec_ = st.st_mtim.tv_nsec;
    return true;
}

int SessionStore::readIndex() {
    entries_.clear();
    read_.clear();
    reuse(entries_, read_);
    struct stat st {};
    if (fstat(index_, &st) != 0 || st.st_size < static_cast<off_t>(kHead)) return -1;
    std::string &bytes = read_;
    if (!readAt(index_, bytes, static_cast<size_t>(st.st_size), 0)) {
        read_.clear();
        return -1;
    }
    int rc = parseIndex();
    if (rc != 0) {
        entries_.clear();
        read_.clear();
    }
    return rc;
}

// The entries of the index bytes in read_; -1 when they do not match the session file.
int SessionStore::parseIndex() {
    const std::string &bytes = read_;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    if (std::memcmp(p, kMagic, 8) != 0) return -1;
    uint64_t size = getWord(p + 8, 8);
    int64_t sec = static_cast<int64_t>(getWord(p + 16, 8));
    int64_t nsec = static_cast<int64_t>(getWord(p + 24, 8));
    uint32_t count = static_cast<uint32_t>(getWord(p + 32, 4));
    if (bytes.size() != kHead + static_cast<size_t>(count) * kRecord) return -1;
    readCrc_ = static_cast<uint32_t>(getWord(p + 52, 4));
    if (readCrc_ != static_cast<uint32_t>(crc32(0, p + kHead, static_cast<uInt>(count * kRecord))))
        return -1;
    if (!stamp() || size != fileSize_ || sec != mtimeSec_ || nsec != mtimeNsec_) return -1;
    dead_ = getWord(p + 36, 8);
    prefix_ = getWord(p + 44, 8);
    entries_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char *r = p + kHead + i * kRecord;
        SessionEntry e;
        e.id.assign(reinterpret_cast<const char *>(r), kIdLength);
        e.visits = static_cast<uint32_t>(getWord(r + 20, 4));
        e.offset = getWord(r + 24, 8);
        e.capacity = static_cast<uint32_t>(getWord(r + 32, 4));
        e.length = static_cast<uint32_t>(getWord(r + 36, 4));
        e.lastAccess = static_cast<int64_t>(getWord(r + 40, 8));
        e.address = getWord(r + 48, 8);
        if (e.length > e.capacity || e.offset + e.capacity > fileSize_) return -1;
        entries_.push_back(e);
    }
    return 0;
}

void SessionStore::encodeRecord(const SessionEntry &e, unsigned char *r) {
    std::memset(r, 0, kRecord);
    std::memcpy(r, e.id.c_str(), std::min(e.id.size(), kIdLength));
    putWord(r + 20, e.visits, 4);
    putWord(r + 24, e.offset, 8);
    putWord(r + 32, e.capacity, 4);
    putWord(r + 36, e.length, 4);
    putWord(r + 40, static_cast<uint64_t>(e.lastAccess), 8);
    putWord(r + 48, e.address, 8);
}

void SessionStore::encodeHead(unsigned char *p, uint32_t crc) const {
    std::memset(p, 0, kHead);
    std::memcpy(p, kMagic, 8);
    putWord(p + 8, fileSize_, 8);
    putWord(p + 16, static_cast<uint64_t>(mtimeSec_), 8);
    putWord(p + 24, static_cast<uint64_t>(mtimeNsec_), 8);
    putWord(p + 32, entries_.size(), 4);
    putWord(p + 36, dead_, 8);
    putWord(p + 44, prefix_, 8);
    putWord(p + 52, crc, 4);
}

int SessionStore::writeIndex() {
    if (!stamp()) return -1;
    size_t size = kHead + entries_.size() * kRecord;
    if (read_.size() == size) {
        // As many records as were read: only the changed ones are written, each changing the
        // CRC by the CRC of its old and new bytes moved past the records after it.
        auto *was = reinterpret_cast<unsigned char *>(&read_[0]);
        uint32_t crc = readCrc_;
        unsigned char r[kRecord];
        if (allChanged_) {
            changed_.resize(entries_.size());
            for (size_t i = 0; i < entries_.size(); ++i) changed_[i] = i;
        }
        for (size_t i : changed_) {
            if (i >= entries_.size()) continue;
            encodeRecord(entries_[i], r);
            unsigned char *old = was + kHead + i * kRecord;
            if (std::memcmp(r, old, kRecord) == 0) continue;
            uInt delta = static_cast<uInt>(crc32(0, old, kRecord) ^ crc32(0, r, kRecord));
            crc ^= static_cast<uint32_t>(
                crc32_combine(delta, 0, static_cast<z_off_t>((entries_.size() - 1 - i) * kRecord)));
            if (!writeAt(index_, reinterpret_cast<const char *>(r), kRecord, kHead + i * kRecord)) {
                read_.clear();
                return -1;
            }
            std::memcpy(old, r, kRecord);
        }
        unsigned char head[kHead];
        encodeHead(head, crc);
        if (std::memcmp(head, was, kHead) != 0) {
            if (!writeAt(index_, reinterpret_cast<const char *>(head), kHead, 0)) {
                read_.clear();
                return -1;
            }
            std::memcpy(was, head, kHead);
        }
        readCrc_ = crc;
        changed_.clear();
        allChanged_ = false;
        dirty_ = false;
        return 0;
    }
    std::string bytes(size, '\0');
    auto *p = reinterpret_cast<unsigned char *>(&bytes[0]);
    for (size_t i = 0; i < entries_.size(); ++i) encodeRecord(entries_[i], p + kHead + i * kRecord);
    uint32_t crc = static_cast<uint32_t>(crc32(0, p + kHead, static_cast<uInt>(entries_.size() * kRecord)));
    encodeHead(p, crc);
    read_.clear();
    if (!writeAt(index_, bytes.data(), bytes.size(), 0)) return -1;
    if (ftruncate(index_, static_cast<off_t>(bytes.size())) != 0) return -1;
    read_ = std::move(bytes);
    readCrc_ = crc;
    changed_.clear();
    allChanged_ = false;
    dirty_ = false;
    return 0;
}

// Makes the index from the session file: each heading line "(ID)" starts a section that runs
// to the next heading. A section whose id came before is joined to nothing and dropped from
// the index (its lines stay where they are until the file is written anew).
int SessionStore::rebuild() {
    entries_.clear();
    read_.clear();
    dead_ = 0;
    prefix_ = 0;
    struct stat st {};
    if (fstat(file_, &st) != 0) return -1;
    std::string text;
    if (!readAt(file_, text, static_cast<size_t>(st.st_size), 0)) return -1;
    std::vector<std::pair<std::string, uint64_t>> heads; // id and where its section begins
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = STR_TrimAny(text.substr(at, end - at), " \t\r");
        if (!line.empty() && line[0] == '(') {
            size_t close = line.find(')');
            std::string id = STR_TrimAny(line.substr(1, close == std::string::npos ? std::string::npos : close - 1), " \t\r");
            // The section takes the line feed before its heading with it.
            heads.emplace_back(id, at > 0 && text[at - 1] == '\n' ? at - 1 : at);
        }
        at = end + 1;
    }
    prefix_ = heads.empty() ? text.size() : heads[0].second;
    std::map<std::string, bool> seen;
    for (size_t i = 0; i < heads.size(); ++i) {
        uint64_t from = heads[i].second;
        uint64_t to = i + 1 < heads.size() ? heads[i + 1].second : text.size();
        const std::string &id = heads[i].first;
        if (seen[id] || id.size() != kIdLength) {
            dead_ += to - from;
            continue;
        }
        seen[id] = true;
        SessionEntry e;
        e.id = id;
        e.offset = from;
        e.capacity = e.length = static_cast<uint32_t>(to - from);
        std::string section = text.substr(from, to - from);
        e.lastAccess = std::atoll(keyValue(section, "LASTACCESS").c_str());
        e.visits = static_cast<uint32_t>(std::atol(keyValue(section, "TRANSACTION").c_str()));
        e.address = addressHash(keyValue(section, "REMOTE_ADDR"));
        entries_.push_back(e);
    }
    fileSize_ = text.size();
    dirty_ = true;
    return writeIndex();
}

SessionEntry *SessionStore::find(const std::string &id) {
    for (SessionEntry &e : entries_)
        if (e.id == id) return &e;
    return nullptr;
}

std::string SessionStore::section(const SessionEntry &entry) {
    std::string text;
    if (!readAt(file_, text, entry.length, entry.offset)) return "";
    // The place must hold the section's heading: anything else means the index is stale.
    size_t head = text.find('(');
    if (head == std::string::npos || text.compare(head + 1, entry.id.size(), entry.id.c_str()) != 0) return "";
    return text;
}

int SessionStore::blank(uint64_t offset, uint32_t length) {
    std::string feeds(length, '\n');
    return writeAt(file_, feeds.data(), feeds.size(), offset) ? 0 : -1;
}

int SessionStore::put(const std::string &id, const std::string &text, int64_t lastAccess,
                      uint32_t visits, uint64_t address) {
    SessionEntry *e = find(id);
    if (e == nullptr) {
        entries_.push_back(SessionEntry{});
        e = &entries_.back();
        e->id = id;
    }
    if (e->capacity < text.size()) {
        // Too big for its place: to the end of the file, the old place left as line feeds.
        if (e->capacity > 0) {
            if (blank(e->offset, e->capacity) != 0) return -1;
            dead_ += e->capacity;
        }
        struct stat st {};
        if (fstat(file_, &st) != 0) return -1;
        e->offset = static_cast<uint64_t>(st.st_size);
        e->capacity = roomFor(text.size());
    }
    std::string placed = text;
    placed.append(e->capacity - text.size(), '\n');
    if (!writeAt(file_, placed.data(), placed.size(), e->offset)) return -1;
    e->length = static_cast<uint32_t>(text.size());
    e->lastAccess = lastAccess;
    e->visits = visits;
    e->address = address;
    changed_.push_back(static_cast<size_t>(e - entries_.data()));
    dirty_ = true;
    return 0;
}

int SessionStore::remove(const std::string &id) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].id != id) continue;
        if (blank(entries_[i].offset, entries_[i].capacity) != 0) return -1;
        dead_ += entries_[i].capacity;
        entries_[i] = entries_.back();
        entries_.pop_back();
        changed_.push_back(i); // the last entry took its place
        dirty_ = true;
        return 0;
    }
    return 0;
}

// Writes the session file anew with the bytes before the first section and each section in
// a room of its own size and a half, the index following.
int SessionStore::compact() {
    std::string out;
    if (!readAt(file_, out, static_cast<size_t>(prefix_), 0)) return -1;
    std::vector<SessionEntry> moved = entries_;
    for (SessionEntry &e : moved) {
        std::string text;
        if (!readAt(file_, text, e.length, e.offset)) return -1;
        e.offset = out.size();
        e.capacity = roomFor(text.size());
        out += text;
        out.append(e.capacity - text.size(), '\n');
    }
    std::string tmp = path_ + ".new";
    int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (!writeAt(fd, out.data(), out.size(), 0) || std::rename(tmp.c_str(), path_.c_str()) != 0) {
        ::close(fd);
        unlink(tmp.c_str());
        return -1;
    }
    ::close(file_);
    file_ = fd;
    entries_ = moved;
    allChanged_ = true;
    dead_ = 0;
    return 0;
}
