// The offline desk's files of arbitrary bytes, read as offlender.log and as offlender.dat: every
// log entry comes from a line of more than 100 characters that does not begin with a blank,
// split into an 80-character barcode, a 20-character patron id, the kind letter and the rest;
// the upload's blocks are never empty, never longer than the block size, and cover every line.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "apps/lender/desk/offline_store.h"

namespace {

std::string Folder() {
    static std::string folder = [] {
        char name[] = "/tmp/kv-offline-fuzz-XXXXXX";
        return std::string(::mkdtemp(name) ? name : "/tmp");
    }();
    return folder;
}

void Write(const std::string &path, const uint8_t *data, size_t size) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) __builtin_trap();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string dataPath = Folder() + "/offlender.dat", logPath = Folder() + "/offlender.log";
    Write(dataPath, data, size);
    Write(logPath, data, size);
    ::unlink((Folder() + "/offlender.resume").c_str());
    OfflineStore store(dataPath, logPath, "L-BIB");
    if (store.LoadLog().error_code != 0) __builtin_trap();
    size_t longLines = 0, at = 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    size_t lines = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 100 && line[0] != ' ') ++longLines;
        ++lines;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    if (store.LogEntries().size() != longLines) __builtin_trap();
    for (const OfflineLogEntry &e : store.LogEntries())
        if (e.barcode.size() != 80 || e.patronId.size() != 20 || e.barcode[0] == ' ') __builtin_trap();
    const int blockSize = OfflineStore::BlockSizeOf(std::to_string(size ? data[0] : 0));
    if (blockSize < 1 || blockSize > OfflineStore::kMaxBlockLines) __builtin_trap();
    if (store.PrepareUpload(blockSize).error_code != 0) __builtin_trap();
    size_t covered = 0;
    for (int n : store.BlockLines()) {
        if (n < 1 || n > blockSize) __builtin_trap();
        covered += size_t(n);
    }
    if (covered != lines) __builtin_trap();
    return 0;
}
