// Result sets and set files: directory slots, cyclic numbering and set storage.
#include "server/records/result_sets.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"

namespace {

// The owner of each stored set (the connection or web session that stored it), by number.
const char *(*ownerHook)() = nullptr;
std::unordered_map<int32_t, std::string> owners;

std::string currentOwner() {
    const char *owner = ownerHook != nullptr ? ownerHook() : nullptr;
    return owner != nullptr ? owner : "";
}

// A set stored by another owner is not there for this one.
bool ownedHere(int32_t number) {
    auto it = owners.find(number);
    return it == owners.end() || it->second == currentOwner();
}

struct SetFiles {
    BioFile file[2];
    std::string path[2];
    int32_t maxSets = 0;
    int32_t half = 0; // H: numbers in file 1
    bool open = false;
} setFiles;

// Creates (or empties) the file with a zeroed directory and opens it for reading and writing.
int createFile(int which) {
    BioFile *f = &setFiles.file[which];
    std::vector<char> directory;
    try {
        directory.assign(4 * (static_cast<size_t>(setFiles.half) + 1), 0);
    } catch (...) {
        return SET_E_MEMORY;
    }
    BIO_Init(f);
    if (BIO_OpenMode(f, setFiles.path[which].c_str(), 'O', 'B', BIO_PRIVATE) != 0) return SET_E_OPEN;
    int rc = BIO_Write(f, directory.data(), static_cast<int>(directory.size()));
    BIO_Close(f);
    if (rc != 0) return SET_E_WRITE;
    if (BIO_Open(f, setFiles.path[which].c_str(), 'U', 'B') != 0) return SET_E_OPEN;
    return 0;
}

int recreateFile(int which) {
    BIO_Close(&setFiles.file[which]);
    BIO_Delete(setFiles.path[which].c_str());
    return createFile(which);
}

// File and directory word of a set number (1..MaxSets).
void slotOf(int32_t number, int *which, int32_t *word) {
    if (number <= setFiles.half) {
        *which = 0;
        *word = number;
    } else {
        *which = 1;
        *word = number - setFiles.half;
    }
}

int readWord(int which, int32_t word, int32_t *value) {
    BioFile *f = &setFiles.file[which];
    uint8_t bytes[4];
    if (BIO_SetPos(f, 4 * static_cast<int64_t>(word), 'A') != 0) return -1;
    if (BIO_Read(f, bytes, 4) != 4) return -1;
    *value = MEM_GetFW(bytes);
    return 0;
}

// Writes a directory word and hands the file's buffered bytes to the system, so that a set
// is complete on disk once its word points to it.
int writeWord(int which, int32_t word, int32_t value) {
    BioFile *f = &setFiles.file[which];
    uint8_t bytes[4];
    MEM_PutFW(bytes, value);
    if (BIO_SetPos(f, 4 * static_cast<int64_t>(word), 'A') != 0) return -1;
    if (BIO_Write(f, bytes, 4) != 0) return -1;
    return std::fflush(f->stream) == 0 ? 0 : -1;
}

int SET_ReadSlot(int32_t number, int32_t *offset) {
    int which;
    int32_t word;
    slotOf(number, &which, &word);
    return readWord(which, word, offset);
}

int SET_WriteSlot(int32_t number, int32_t offset) {
    int which;
    int32_t word;
    slotOf(number, &which, &word);
    return writeWord(which, word, offset);
}

// Issues the next set number; entering a half discards that half's sets of the last cycle.
int SET_NextNumber(int32_t *number) {
    int32_t last = 0;
    if (readWord(0, 0, &last) != 0) return SET_E_READ;
    if (last >= setFiles.maxSets || last < 0) {
        int rc = recreateFile(0);
        if (rc < 0) return rc;
        last = 0;
    } else if (last == setFiles.half) {
        int rc = recreateFile(1);
        if (rc < 0) return rc;
    }
    *number = last + 1;
    if (writeWord(0, 0, *number) != 0) return SET_E_WRITE;
    return 0;
}

// MaxSets of the open files, or of the configuration before they are open.
int32_t maxSets() {
    if (setFiles.open) return setFiles.maxSets;
    return COMM.max_sets > 0 ? COMM.max_sets : CTX_MAX_SETS;
}

void clearHead(ResultSet *set) {
    set->number = 0;
    std::memset(set->pool, 0, sizeof set->pool);
    set->file = 0;
    std::memset(set->query, 0, sizeof set->query);
    std::memset(set->sortKeys, 0, sizeof set->sortKeys);
    set->sortDirection = 0;
}

} // namespace

int SET_Open() {
    if (setFiles.open) SET_Close();
    // A missing entry reads as the empty text: the files are then made in the working directory.
    const char *base = PAR_GetString(COMM.config_set, "Files", "SetFile");
    setFiles.maxSets = COMM.max_sets > 0 ? COMM.max_sets : CTX_MAX_SETS;
    setFiles.half = (setFiles.maxSets + 1) / 2;
    std::string pid = "." + std::to_string(static_cast<long>(getpid()));
    for (int which = 0; which < 2; ++which) {
        setFiles.path[which] = std::string(base) + (which == 0 ? "1" : "2") + pid;
        int rc = createFile(which);
        if (rc < 0) {
            for (int i = 0; i <= which; ++i) {
                BIO_Close(&setFiles.file[i]);
                BIO_Delete(setFiles.path[i].c_str());
                setFiles.path[i].clear();
            }
            return rc;
        }
    }
    setFiles.open = true;
    return 0;
}

int SET_Close() {
    if (!setFiles.open) return 0;
    for (int which = 0; which < 2; ++which) {
        BIO_Close(&setFiles.file[which]);
        BIO_Delete(setFiles.path[which].c_str());
        setFiles.path[which].clear();
    }
    setFiles.open = false;
    owners.clear();
    return 0;
}

int SET_Init(ResultSet *set, const char *pool, int file, int32_t capacity) {
    clearHead(set);
    if (pool != nullptr) {
        std::strncpy(set->pool, pool, sizeof set->pool - 1);
    }
    set->file = static_cast<int16_t>(file);
    set->listOwned = 0;
    set->ids = IdList{0, 0, nullptr};
    if (LST_Alloc(&set->ids, capacity) != 0) return SET_E_MEMORY;
    set->listOwned = 1;
    return 0;
}

int SET_Prepare(ResultSet *set) {
    clearHead(set);
    const ApplDictPool *pool = COMM.current_pool;
    if (pool != nullptr && pool->dd_pool != nullptr)
        std::memcpy(set->pool, pool->dd_pool->name,
                    strnlen(pool->dd_pool->name, sizeof set->pool - 1));
    const ApplDictFile *file = COMM.current_file;
    if (file != nullptr && file->dd_file != nullptr)
        set->file = static_cast<int16_t>(file->dd_file->number);
    set->ids = IdList{0, 0, nullptr};
    set->listOwned = 1;
    return 0;
}

int SET_Free(ResultSet *set) {
    if (set == nullptr) return 0;
    if (set->listOwned) LST_Free(&set->ids);
    set->listOwned = 0;
    return 0;
}

int SET_Count(const ResultSet *set, uint32_t *count) {
    if (count == nullptr) return 0;
    *count = set != nullptr ? set->ids.count : 0;
    return 0;
}

int SET_Clear(ResultSet *set) {
    if (set == nullptr) return 0;
    std::memset(set->query, 0, sizeof set->query);
    std::memset(set->sortKeys, 0, sizeof set->sortKeys);
    set->sortDirection = 0;
    LST_Clear(&set->ids);
    return 0;
}

int SET_Put(ResultSet *set) {
    if (set == nullptr || !set->listOwned) return SET_E_NUMBER;
    if (set->number < 0 || set->number > maxSets()) return SET_E_NUMBER;
    if (!setFiles.open) return SET_E_OPEN;
    if (set->number == 0) {
        int32_t number = 0;
        int rc = SET_NextNumber(&number);
        if (rc < 0) return rc;
        set->number = number;
        int32_t offset = 0;
        if (SET_ReadSlot(number, &offset) != 0) return SET_E_READ;
        if (offset != 0) return SET_E_NUMBER;
    } else if (!ownedHere(set->number)) {
        return SET_E_NUMBER;
    }
    int which;
    int32_t word;
    slotOf(set->number, &which, &word);
    BioFile *f = &setFiles.file[which];
    if (BIO_SetPos(f, 0, 'E') != 0) return SET_E_WRITE;
    int64_t offset = BIO_GetPos(f);
    if (offset < 0 || offset > INT32_MAX) return SET_E_WRITE;
    SET_Checked(set, "store");
    if (SET_Write(set, f) != 0) return SET_E_WRITE;
    if (SET_WriteSlot(set->number, static_cast<int32_t>(offset)) != 0) return SET_E_WRITE;
    owners[set->number] = currentOwner();
    return 0;
}

int SET_Get(ResultSet *set) {
    if (!setFiles.open || set == nullptr) return SET_E_NUMBER;
    if (set->number <= 0 || set->number > setFiles.maxSets) return SET_E_NUMBER;
    if (!ownedHere(set->number)) return SET_E_NUMBER;
    int32_t offset = 0;
    if (SET_ReadSlot(set->number, &offset) != 0) return SET_E_READ;
    if (offset == 0) return SET_E_NUMBER;
    // Offsets inside the directory (H + 1 words) cannot hold a record.
    if (offset < 0 || offset < 4 * (setFiles.half + 1)) return SET_E_READ;
    int which;
    int32_t word;
    slotOf(set->number, &which, &word);
    BioFile *f = &setFiles.file[which];
    if (BIO_SetPos(f, offset, 'A') != 0) return SET_E_READ;
    ResultSet loaded{};
    if (SET_Read(&loaded, f) != 0) {
        LST_Free(&loaded.ids);
        return SET_E_READ;
    }
    if (set->listOwned) LST_Free(&set->ids);
    loaded.listOwned = 1;
    SET_Checked(&loaded, "load");
    *set = loaded;
    return 0;
}

int SET_Delete(const int32_t *number) {
    if (number == nullptr || *number <= 0 || *number > maxSets()) return 0;
    if (!setFiles.open) return SET_E_OPEN;
    if (!ownedHere(*number)) return 0; // another's set stays
    owners.erase(*number);
    return SET_WriteSlot(*number, 0) != 0 ? SET_E_WRITE : 0;
}

void SET_SetOwnerHook(const char *(*owner)()) {
    ownerHook = owner;
}
