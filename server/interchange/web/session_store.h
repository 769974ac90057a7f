// The session store: the session file of [WebApp] Log with an index beside it, so that a run
// reads and writes its own session's section and not the whole file.
//
// Session file (the configuration-file format, one section per session, readable whole by
// PAR_ReadFile): a section stands at a place of its own, "\n(ID)\n" and its key lines, followed
// by line feeds up to the room it holds there (empty lines, which the reader passes over). A
// section that outgrows its room moves to the end of the file and its old place becomes line
// feeds; once the line feeds outweigh the sections the file is written anew (a temporary file
// renamed over it). Bytes before the first section (top-level keys) stay as they are.
//
// Index (the session file's name + ".idx", big-endian numbers), a 64-byte head and one 64-byte
// record per session:
//   head:   0 "KVSESIX1", 8 session file size (8), 16 its modification time, seconds (8),
//           24 nanoseconds (8), 32 records (4), 36 bytes of line feeds left by moves (8),
//           44 bytes before the first section (8), 52 CRC-32 of the records (4), 56 zero (8)
//   record: 0 id (20), 20 visits: the session's transaction counter when it was written (4),
//           24 place of the section (8), 32 its room (4), 36 its length (4), 40 last access
//           time key (8), 48 hash of the client address (8), 56 zero (8)
// An index that does not match the session file (its size or time differ, a bad CRC, a section
// not at its place) is made again from the file, so a file changed by hand is taken as it is.
// A close that keeps the number of records writes only the records that changed and the head
// (the CRC brought up to date from the changed records alone), so a page's two turns at the
// store do not write the index of every other session; any other close writes it whole.
//
// Every operation runs under the counter-file lock (CNT_Lock); the store's files are made
// private (0600).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A session id as the index holds it (20 characters), compared and read as a text without a
// heap copy of its own, so that reading an index of thousands of sessions allocates nothing
// per session.
struct SessionId {
    char text[21] = {};
    const char *c_str() const { return text; }
    size_t size() const { return std::strlen(text); }
    operator std::string() const { return text; }
    void assign(const char *from, size_t n) {
        n = n < sizeof text - 1 ? n : sizeof text - 1;
        std::memcpy(text, from, n);
        text[n] = '\0';
    }
    SessionId &operator=(const std::string &from) {
        assign(from.data(), from.size());
        return *this;
    }
    bool operator==(const char *other) const { return std::strcmp(text, other) == 0; }
    bool operator==(const std::string &other) const { return other == text; }
    bool operator==(const SessionId &other) const { return std::strcmp(text, other.text) == 0; }
};

struct SessionEntry {
    SessionId id;
    uint32_t visits = 0;
    uint64_t offset = 0;
    uint32_t capacity = 0;
    uint32_t length = 0;
    int64_t lastAccess = 0;
    uint64_t address = 0;
};

class SessionStore {
public:
    SessionStore() = default;
    SessionStore(const SessionStore &) = delete;
    SessionStore &operator=(const SessionStore &) = delete;
    ~SessionStore() { close(); }

    /// Opens the store of the session file (made when missing) and reads its index; 0, or -1
    /// when the file cannot be made or read.
    int open(const std::string &path);
    /// Writes the index back (when changed) and closes the files; 0 or -1.
    int close();

    std::vector<SessionEntry> &entries() { return entries_; }
    /// The entry of the id, or null.
    SessionEntry *find(const std::string &id);
    /// The text of the entry's section ("" when it cannot be read).
    std::string section(const SessionEntry &entry);
    /// Writes the section text of the id (a new entry when it has none) with its index values;
    /// 0 or -1.
    int put(const std::string &id, const std::string &text, int64_t lastAccess, uint32_t visits,
            uint64_t address);
    /// Removes the id's section and entry; 0 also when it has none.
    int remove(const std::string &id);
    /// Marks the entry changed (its values were set in place).
    void touched(const SessionEntry &entry) {
        changed_.push_back(static_cast<size_t>(&entry - entries_.data()));
        dirty_ = true;
    }

    /// Hash of a client address, as the index keeps it.
    static uint64_t addressHash(const std::string &address);

private:
    int rebuild();
    int readIndex();
    int parseIndex();
    int writeIndex();
    static void encodeRecord(const SessionEntry &e, unsigned char *r);
    static void spare(std::vector<SessionEntry> &entries, std::string &bytes);
    static void reuse(std::vector<SessionEntry> &entries, std::string &bytes);
    void encodeHead(unsigned char *p, uint32_t crc) const;
    int compact();
    int blank(uint64_t offset, uint32_t length);
    bool stamp();

    std::string path_;
    int file_ = -1;
    int index_ = -1;
    std::vector<SessionEntry> entries_;
    std::string read_;            // the index as read or last written (empty when made anew)
    uint32_t readCrc_ = 0;        // the CRC of its records
    std::vector<size_t> changed_; // entries changed in place since (by put and touched)
    bool allChanged_ = false;     // every entry may have changed (a compaction)
    uint64_t fileSize_ = 0;
    int64_t mtimeSec_ = 0, mtimeNsec_ = 0;
    uint64_t dead_ = 0;
    uint64_t prefix_ = 0;
    bool dirty_ = false;
};
