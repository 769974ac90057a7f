// The storage engine's redo log on arbitrary bytes: the bytes left as a pool's redo log are
// written onto the pool's files at DBM_PoolMark (as at Server's start-up); the log is read
// only as far as its records are whole and checked, never writes a file outside the pool's
// folder, and is gone afterwards.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "server/foundation/storage/dbm.h"

namespace fs = std::filesystem;

namespace {

// The pool's folder, removed at the end.
struct Folder {
    std::string dir, pool;
    Folder() {
        char tmpl[] = "/tmp/kvfuzz-redo-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) return;
        dir = tmpl;
        pool = dir + "/pool";
    }
    ~Folder() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Folder folder;
    const std::string &dir = folder.dir, &pool = folder.pool;
    if (dir.empty()) return 0;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(dir, ec)) fs::remove(e.path(), ec);
    if (DBM_InitPool("FZ", pool.c_str()) != 0) return 0;
    if (FILE *f = std::fopen((pool + ".redo").c_str(), "wb")) {
        if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
        std::fclose(f);
    }
    char open = 0, error = 0;
    // Written onto the files, the log is gone; the one file a record may not name is not there.
    if (DBM_PoolMark(pool.c_str(), &open, &error) == 0 && fs::exists(pool + ".redo")) std::abort();
    if (fs::exists(fs::path(dir).parent_path() / "x")) std::abort();
    return 0;
}
