// Browse file (format in browse_file.h).
#include "server/records/browse_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "server/dictionary/ctx.h"
#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"

namespace {

struct BrowseFile {
    BioFile file{BIO_NO_FD, nullptr, {}};
    bool open = false;
    pid_t owner = 0; // the process that opened the file
    // The entries written while open, by a hash of their bytes: an entry equal to one of them
    // gets its number again instead of a new one (checked against the file's bytes).
    std::unordered_map<uint64_t, int32_t> written;
} browse;

uint64_t hashOf(const unsigned char *entry) {
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (int i = 0; i < TMP_ENTRY_SIZE; ++i)
        h = (h ^ entry[i]) * 1099511628211ull;
    return h;
}

bool readEntry(int32_t n, unsigned char *entry) {
    int64_t at = static_cast<int64_t>(n - 1) * TMP_ENTRY_SIZE;
    if (BIO_LSetPos(&browse.file, at, 'A') != at) return false;
    return BIO_LRead(&browse.file, entry, TMP_ENTRY_SIZE) == TMP_ENTRY_SIZE;
}

// A child made by fork inherits the handle of its parent's file: it lets go of the descriptor
// and leaves the file to the parent.
void dropInherited() {
    if (!browse.open || browse.owner == getpid()) return;
    BIO_LClose(&browse.file);
    browse.file.name[0] = '\0';
    browse.open = false;
    browse.written.clear();
}

// Sets the handle's name from the configuration and the process id; false when it does not fit
// the name field.
bool get_path() {
    const char *configured = PAR_GetString(COMM.config_set, "Files", "TempIndex");
    std::string name =
        configured != nullptr && configured[0] != '\0' ? configured : TMP_DEFAULT_NAME;
    name += "." + std::to_string(static_cast<long>(getpid()));
    browse.file.name[0] = '\0';
    if (name.size() > static_cast<size_t>(TMP_NAME_MAX)) return false;
    std::memcpy(browse.file.name, name.c_str(), name.size() + 1);
    return true;
}

} // namespace

int TMP_OpenIndex() {
    dropInherited();
    if (browse.open) return 0;
    BIO_Init(&browse.file);
    if (!get_path()) return -1;
    if (!BIO_FileExist(browse.file.name)) {
        BioFile create;
        BIO_Init(&create);
        if (BIO_LOpen(&create, browse.file.name, 'O', 'B') != 0) return -1;
        BIO_LClose(&create);
    }
    if (BIO_LOpen(&browse.file, browse.file.name, 'U', 'B') != 0) return -1;
    browse.open = true;
    browse.owner = getpid();
    return 0;
}

int TMP_CloseIndex() {
    dropInherited();
    if (!browse.open) return 0;
    BIO_LClose(&browse.file);
    // The name the file was opened under, even if the configuration has changed since.
    BIO_Delete(browse.file.name);
    browse.file.name[0] = '\0';
    browse.open = false;
    browse.written.clear();
    return 0;
}

int TMP_PutIndex(DataBuffer *term, const int32_t *recordId, const char *code, int32_t *number) {
    if (number != nullptr) *number = 0;
    unsigned char entry[TMP_ENTRY_SIZE] = {};
    if (code != nullptr) std::memcpy(entry, code, 3);
    uint32_t length = 0;
    if (term != nullptr) {
        if (term->length > static_cast<uint32_t>(TMP_TERM_MAX)) term->length = TMP_TERM_MAX;
        length = term->data != nullptr ? term->length : 0;
    }
    entry[3] = static_cast<unsigned char>(length);
    MEM_PutFW(entry + 4, recordId != nullptr ? *recordId : 0);
    if (length > 0) std::memcpy(entry + 8, term->data, length);

    dropInherited();
    if (!browse.open) return -1;
    uint64_t hash = hashOf(entry);
    auto same = browse.written.find(hash);
    if (same != browse.written.end()) {
        unsigned char there[TMP_ENTRY_SIZE];
        if (readEntry(same->second, there) && std::memcmp(there, entry, TMP_ENTRY_SIZE) == 0) {
            if (number != nullptr) *number = same->second;
            return 0;
        }
    }
    int64_t end = BIO_LSetPos(&browse.file, 0, 'E');
    if (end < 0) return -1;
    // An earlier short write leaves a partial entry at the end; the next entry starts at the
    // following entry boundary so that every number still addresses its own entry.
    int64_t at = (end + TMP_ENTRY_SIZE - 1) / TMP_ENTRY_SIZE * TMP_ENTRY_SIZE;
    if (at / TMP_ENTRY_SIZE + 1 > INT32_MAX) return -1;
    if (at != end && BIO_LSetPos(&browse.file, at, 'A') != at) return -1;
    int32_t n = static_cast<int32_t>(at / TMP_ENTRY_SIZE + 1);
    if (number != nullptr) *number = n;
    if (BIO_LWrite(&browse.file, entry, TMP_ENTRY_SIZE) != 0) return -1;
    browse.written[hash] = n;
    return 0;
}

int TMP_GetIndex(DataBuffer *term, int32_t *recordId, char *code, int32_t n) {
    if (term == nullptr) return -1;
    term->length = 0;
    dropInherited();
    if (n <= 0 || !browse.open) return -1;
    unsigned char entry[TMP_ENTRY_SIZE];
    if (!readEntry(n, entry)) return -1;
    uint32_t length = entry[3] <= TMP_TERM_MAX ? entry[3] : TMP_TERM_MAX;
    if (MEM_DataExt(term, TMP_TERM_MAX, TMP_TERM_MAX) != 0) return -1;
    std::memcpy(term->data, entry + 8, length);
    term->length = length;
    if (recordId != nullptr) *recordId = MEM_GetFW(entry + 4);
    if (code != nullptr) {
        std::memcpy(code, entry, 3);
        code[3] = '\0';
    }
    return 0;
}

const char *TMP_FilePath() {
    dropInherited();
    return browse.open ? browse.file.name : "";
}
