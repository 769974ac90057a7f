// The storage engine's journal replay on arbitrary bytes: DBM_Replay reads them as a journal
// onto a small pool (a record file, a list file) and stays within its buffers; the position it
// reports lies within the bytes; the entry frame reader never names an entry longer than the
// bytes it was read from.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "server/foundation/storage/dbm.h"

namespace {

struct Pool {
    std::string dir, path, journal;
    bool ready = false;
    Pool() {
        char tmpl[] = "/tmp/kvfuzz-replay-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) return;
        dir = tmpl;
        path = dir + "/pool";
        journal = dir + "/journal";
        ready = DBM_InitPool("FZ", path.c_str()) == 0 &&
                DBM_OpenPool("FZ", path.c_str(), 'R', 'W') == 0 &&
                DBM_CreateFile("FZ", 1, 'R', 4, 16, 'F', 32767, ' ') == 0 &&
                DBM_CreateFile("FZ", 2, 'L', 8, 8, 'F', 4, ' ') == 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Pool pool;
    if (!pool.ready) return 0;
    // The frame reader alone, entry after entry, as the replay walks them.
    if (size >= static_cast<size_t>(DBM_JOURNAL_HEADER)) {
        const int version = DBM_JournalVersion(data);
        size_t at = 0;
        while (size - at >= static_cast<size_t>(DBM_JOURNAL_HEADER + DBM_JOURNAL_CHECK)) {
            DbmJournalFrame frame;
            if (DBM_JournalHead(data + at, version, &frame) != DBM_OK) break;
            if (frame.size < frame.headSize || frame.keyLen > DBM_MAX_KEY) std::abort();
            if (frame.size > size - at) break;
            if (DBM_JournalBody(data + at, frame) != DBM_OK) break;
            at += frame.size;
        }
    }
    FILE *f = std::fopen(pool.journal.c_str(), "wb");
    if (f == nullptr) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    if (!written) return 0;
    int64_t end = 0;
    int32_t applied = 0;
    DBM_Replay("FZ", pool.journal.c_str(), 0, &end, &applied);
    if (end < 0 || end > static_cast<int64_t>(size) || applied < 0) std::abort();
    return 0;
}
