// Exchange queue files (format and locking: see exm.h).
#include "server/foundation/exm.h"

#include <cstring>

#include "server/foundation/bio.h"
#include "server/foundation/mem.h"

namespace {

constexpr int kHeaderSize = 12;

// Slot 0 of the file holds the header and entry k, counted from 1, starts at k * length. Entries
// up to number read are done with, those up to number written exist, so read == written means an
// empty queue.
struct Header {
    int32_t length = 0;  // L
    int32_t read = 0;    // R
    int32_t written = 0; // W
};

// Closes the descriptor on every path out.
struct QueueFile {
    BioFile file;
    QueueFile() { BIO_Init(&file); }
    ~QueueFile() { BIO_LClose(&file); }
    QueueFile(const QueueFile &) = delete;
    QueueFile &operator=(const QueueFile &) = delete;
};

// A single read may deliver fewer bytes than asked, so it repeats until n bytes are in; end of
// file or an error before that fails the whole read.
bool readAt(BioFile *f, int64_t offset, void *buffer, int n) {
    if (BIO_LSetPos(f, offset, 'A') != offset) return false;
    char *p = static_cast<char *>(buffer);
    int got = 0;
    while (got < n) {
        int rc = BIO_LRead(f, p + got, n - got);
        if (rc <= 0) return false;
        got += rc;
    }
    return true;
}

bool writeAt(BioFile *f, int64_t offset, const void *bytes, int n) {
    return BIO_LSetPos(f, offset, 'A') == offset && BIO_LWrite(f, bytes, n) == 0;
}

// Reads the header; a length outside 12..180 or a negative counter is no readable header.
bool readHeader(BioFile *f, Header *h) {
    unsigned char bytes[kHeaderSize];
    if (!readAt(f, 0, bytes, kHeaderSize)) return false;
    h->length = MEM_GetFW(bytes);
    h->read = MEM_GetFW(bytes + 4);
    h->written = MEM_GetFW(bytes + 8);
    return h->length >= EXM_MINLEN && h->length <= EXM_MAXLEN && h->read >= 0 && h->written >= 0;
}

bool writeHeader(BioFile *f, const Header &h) {
    unsigned char bytes[kHeaderSize];
    MEM_PutFW(bytes, h.length);
    MEM_PutFW(bytes + 4, h.read);
    MEM_PutFW(bytes + 8, h.written);
    return writeAt(f, 0, bytes, kHeaderSize);
}

bool lockHeader(BioFile *f) {
    return BIO_LSetPos(f, 0, 'A') == 0 && BIO_LLock(f, kHeaderSize) == 0;
}

// The change step may have moved the file position to an entry, so it goes back to 0, where the
// lock was taken.
void unlockHeader(BioFile *f) {
    if (BIO_LSetPos(f, 0, 'A') == 0) BIO_LUnlock(f, kHeaderSize);
}

int32_t clampCount(int32_t n) {
    return n < 0 ? 0 : n;
}

// Opens for update, locks the header, lets change() adjust the counters and writes them back.
template <typename Change> int updateHeader(const char *path, Change change) {
    QueueFile q;
    if (BIO_SHOpen(&q.file, path, 'U', 'B', 0) != 0 || !lockHeader(&q.file)) return -1;
    Header h;
    // The chain stops at the first failure: when change() refuses, the header is not written and
    // the counters in the file stay as they were.
    bool ok = readHeader(&q.file, &h) && change(&q.file, &h) && writeHeader(&q.file, h);
    unlockHeader(&q.file);
    return ok ? 0 : -1;
}

} // namespace

int EXM_Init(const char *path, int32_t len) {
    if (len < EXM_MINLEN) len = EXM_MINLEN;
    if (len > EXM_MAXLEN) len = EXM_MAXLEN;
    QueueFile q;
    if (BIO_LOpen(&q.file, path, 'O', 'B') != 0) return -1;
    unsigned char slot[EXM_MAXLEN] = {};
    // Only the length is set; the zeroed rest of the slot makes both counters 0, an empty queue.
    MEM_PutFW(slot, len);
    return writeAt(&q.file, 0, slot, len) ? 0 : -1;
}

int EXM_Write(const char *path, const char *text) {
    if (text == nullptr) return -1;
    return updateHeader(path, [text](BioFile *f, Header *h) {
        // Once everything is read, numbering starts again and old slots are reused: with read =
        // written = 5 the new entry becomes number 1 at offset length.
        if (h->read >= h->written) {
            h->read = 0;
            h->written = 0;
        }
        if (h->written == INT32_MAX) return false;
        unsigned char entry[EXM_MAXLEN] = {};
        // Longer text is cut to the slot length, shorter text is followed by zero bytes. Text that
        // fills the slot has no terminator.
        size_t n = strnlen(text, static_cast<size_t>(h->length));
        memcpy(entry, text, n);
        // The entry goes in before the header counts it, so a reader never sees a count ahead
        // of its entry.
        int64_t offset = (static_cast<int64_t>(h->written) + 1) * h->length;
        if (!writeAt(f, offset, entry, h->length)) return false;
        ++h->written;
        return true;
    });
}

// Reading leaves the counter alone, so the same entry comes back until EXM_Quit is given the
// number returned here. With read = 3 and length 80, entry 4 is taken from offset 320 and number
// becomes 4. Result 1 means no complete entry was available.
int EXM_Read(const char *path, char *destination, int size, int32_t *number) {
    if (destination != nullptr && size > 0) destination[0] = '\0';
    QueueFile q;
    Header h;
    if (BIO_SHOpen(&q.file, path, 'I', 'B', 0) != 0 || !readHeader(&q.file, &h)) return -1;
    unsigned char entry[EXM_MAXLEN];
    int64_t offset = (static_cast<int64_t>(h.read) + 1) * h.length;
    if (h.read >= h.written || !readAt(&q.file, offset, entry, h.length)) {
        *number = h.read;
        return 1;
    }
    if (destination != nullptr && size > 0) {
        size_t n = strnlen(reinterpret_cast<const char *>(entry), static_cast<size_t>(h.length));
        if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
        memcpy(destination, entry, n);
        destination[n] = '\0';
    }
    *number = h.read + 1;
    return 0;
}

int EXM_Quit(const char *path, int32_t number) {
    return updateHeader(path, [number](BioFile *, Header *h) {
        // The number is held within 0..written. A number below the current counter makes later
        // entries readable again.
        h->read = clampCount(number < h->written ? number : h->written);
        return true;
    });
}

int EXM_Reset(const char *path, int32_t readCount, int32_t writeCount) {
    return updateHeader(path, [readCount, writeCount](BioFile *, Header *h) {
        h->written = clampCount(writeCount);
        // Read never ends above written: counts 7 and 4 store 4 and 4, and a negative writeCount
        // stores 0 for both.
        h->read = clampCount(readCount < writeCount ? readCount : writeCount);
        return true;
    });
}

int EXM_Info(const char *path, int32_t *readCount, int32_t *writeCount) {
    QueueFile q;
    Header h;
    if (BIO_SHOpen(&q.file, path, 'I', 'B', 0) != 0 || !readHeader(&q.file, &h)) return -1;
    *readCount = h.read;
    *writeCount = h.written;
    return 0;
}
