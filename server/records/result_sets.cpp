// Result sets and set files: directory slots, cyclic numbering and set storage.
#include "server/records/result_sets.h"
#include "server/records/set_keep.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/bio.h"
#include "server/foundation/bio_aside.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"

namespace {

// The owner of each stored set (the connection or web session that stored it) and when it was
// stored or read last, by number.
struct SetUse {
    std::string owner;
    time_t last = 0;
};
const char *(*ownerHook)() = nullptr;
std::unordered_map<int32_t, SetUse> uses;
int keepSeconds = 0; // SET_KeepLive

std::string currentOwner() {
    const char *owner = ownerHook != nullptr ? ownerHook() : nullptr;
    return owner != nullptr ? owner : "";
}

// A set stored by another owner is not there for this one.
bool ownedHere(int32_t number) {
    auto it = uses.find(number);
    return it == uses.end() || it->second.owner == currentOwner();
}

struct SetFiles {
    BioFile file[2];
    std::string path[2];
    // The files are this process's own (their names end in its pid) and written through this
    // module alone, so their directories and ends are also known here: the numbering and a
    // store ask the file nothing, and write only the record and the words that change.
    std::vector<int32_t> words[2]; // each file's directory as written
    int64_t end[2] = {-1, -1};     // each file's size; -1 when it must be asked
    int32_t maxSets = 0;
    int32_t half = 0; // H: numbers in file 1
    bool open = false;
} setFiles;

// Creates (or empties) the file with a zeroed directory and opens it for reading and writing.
int createFile(int which) {
    BioFile *f = &setFiles.file[which];
    std::vector<char> directory;
    setFiles.end[which] = -1;
    try {
        directory.assign(4 * (static_cast<size_t>(setFiles.half) + 1), 0);
        setFiles.words[which].assign(static_cast<size_t>(setFiles.half) + 1, 0);
    } catch (...) {
        setFiles.words[which].clear();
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

// The directory words are read and written at their place with one call each, past the
// stream: a seek of the stream and its refill of a whole buffer cost three calls for four
// bytes. Nothing reads them through the stream, so its buffer never holds a stale word, and
// the records, only ever appended, are read through it. A set is read by the word in the
// file, so that a damaged file is refused; the numbering, this process's own bookkeeping,
// reads the copy of the words it wrote (knownWord).
int descriptorOf(const BioFile *f) {
    return f->stream != nullptr ? fileno(f->stream) : -1;
}

int readWord(int which, int32_t word, int32_t *value) {
    BioFile *f = &setFiles.file[which];
    uint8_t bytes[4];
    const int fd = descriptorOf(f);
    if (fd < 0 || pread(fd, bytes, 4, 4 * static_cast<off_t>(word)) != 4) return -1;
    *value = MEM_GetFW(bytes);
    return 0;
}

int knownWord(int which, int32_t word, int32_t *value) {
    const std::vector<int32_t> &words = setFiles.words[which];
    if (descriptorOf(&setFiles.file[which]) < 0 || word < 0 || static_cast<size_t>(word) >= words.size())
        return -1;
    *value = words[static_cast<size_t>(word)];
    return 0;
}

// Writes a directory word once the file's buffered bytes (the set it points to) are handed to
// the system, so that a set is complete on disk once its word points to it.
int writeWord(int which, int32_t word, int32_t value) {
    BioFile *f = &setFiles.file[which];
    uint8_t bytes[4];
    MEM_PutFW(bytes, value);
    const int fd = descriptorOf(f);
    std::vector<int32_t> &words = setFiles.words[which];
    if (fd < 0 || word < 0 || static_cast<size_t>(word) >= words.size() || std::fflush(f->stream) != 0)
        return -1;
    if (pwrite(fd, bytes, 4, 4 * static_cast<off_t>(word)) != 4) return -1;
    words[static_cast<size_t>(word)] = value;
    return 0;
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

// Reads the stored set of number from file which into set (which then owns its list):
// 0, SET_E_NUMBER not stored, SET_E_READ.
int readRecord(int which, int32_t number, ResultSet *set) {
    int32_t offset = 0;
    if (SET_ReadSlot(number, &offset) != 0) return SET_E_READ;
    if (offset == 0) return SET_E_NUMBER;
    // Offsets inside the directory (H + 1 words) cannot hold a record.
    if (offset < 0 || offset < 4 * (setFiles.half + 1)) return SET_E_READ;
    BioFile *f = &setFiles.file[which];
    if (BIO_SetPos(f, offset, 'A') != 0) return SET_E_READ;
    ResultSet loaded{};
    if (SET_Read(&loaded, f) != 0) {
        LST_Free(&loaded.ids);
        return SET_E_READ;
    }
    loaded.listOwned = 1;
    *set = loaded;
    return 0;
}

// The numbers of the half in which file `which` holds sets: first and last.
void halfRange(int which, int32_t *first, int32_t *last) {
    *first = which == 0 ? 1 : setFiles.half + 1;
    *last = which == 0 ? setFiles.half : setFiles.maxSets;
}

// The sets of the half that stay over its re-creation: those of a named owner used within the
// keep time, an owner's latest SET_KEEP_PER_OWNER, the latest first up to three quarters of
// the half (so that the numbering finds free numbers in it). Read before the file goes.
std::vector<ResultSet> liveSets(int which) {
    std::vector<ResultSet> kept;
    if (keepSeconds <= 0) return kept;
    int32_t first, last;
    halfRange(which, &first, &last);
    int32_t room = last - first + 1;
    room = std::min(room * 3 / 4, room - 1);
    time_t now = DAT_Now();
    std::vector<std::pair<time_t, int32_t>> candidates;
    for (const auto &[number, use] : uses)
        if (number >= first && number <= last && !use.owner.empty() && now - use.last <= keepSeconds)
            candidates.emplace_back(use.last, number);
    std::sort(candidates.begin(), candidates.end(),
              [](const auto &a, const auto &b) { return a.first != b.first ? a.first > b.first : a.second > b.second; });
    std::unordered_map<std::string, int> perOwner;
    for (const auto &[when, number] : candidates) {
        if (static_cast<int32_t>(kept.size()) >= room) break;
        int &n = perOwner[uses[number].owner];
        if (n >= SET_KEEP_PER_OWNER) continue;
        ResultSet set{};
        if (readRecord(which, number, &set) != 0) continue;
        ++n;
        kept.push_back(set);
    }
    return kept;
}

// Empties the file of a half; the sets that stay are written into the new file under their
// numbers, every other set of the half is forgotten. The old file goes aside, so that its
// blocks are freed outside the request.
int recreateFile(int which) {
    std::vector<ResultSet> kept = liveSets(which);
    BIO_Close(&setFiles.file[which]);
    BIO_DeleteAside(setFiles.path[which].c_str());
    int rc = createFile(which);
    int32_t first, last;
    halfRange(which, &first, &last);
    std::unordered_map<int32_t, bool> stays;
    for (ResultSet &set : kept) {
        if (rc == 0) {
            BioFile *f = &setFiles.file[which];
            int64_t offset = BIO_SetPos(f, 0, 'E') == 0 ? BIO_GetPos(f) : -1;
            if (offset > 0 && offset <= INT32_MAX && SET_Write(&set, f) == 0 &&
                writeWord(which, set.number - first + 1, static_cast<int32_t>(offset)) == 0)
                stays[set.number] = true;
        }
        LST_Free(&set.ids);
    }
    for (auto it = uses.begin(); it != uses.end();) {
        if (it->first >= first && it->first <= last && !stays.count(it->first)) it = uses.erase(it);
        else ++it;
    }
    return rc;
}

// Issues the next set number; entering a half discards that half's sets of the last cycle
// but those that stay (liveSets), whose numbers are passed over.
int SET_NextNumber(int32_t *number) {
    int32_t last = 0;
    if (knownWord(0, 0, &last) != 0) return SET_E_READ;
    for (int32_t tries = 0; tries <= setFiles.maxSets; ++tries) {
        if (last >= setFiles.maxSets || last < 0) {
            int rc = recreateFile(0);
            if (rc < 0) return rc;
            last = 0;
        } else if (last == setFiles.half) {
            int rc = recreateFile(1);
            if (rc < 0) return rc;
        }
        ++last;
        int which;
        int32_t word;
        slotOf(last, &which, &word);
        int32_t offset = 0;
        if (knownWord(which, word, &offset) != 0) return SET_E_READ;
        if (offset != 0) continue; // a set that stayed
        *number = last;
        if (writeWord(0, 0, *number) != 0) return SET_E_WRITE;
        return 0;
    }
    return SET_E_NUMBER;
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
    uses.clear();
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
        set->number = number; // its slot was read empty by SET_NextNumber just now
    } else if (!ownedHere(set->number)) {
        return SET_E_NUMBER;
    }
    int which;
    int32_t word;
    slotOf(set->number, &which, &word);
    SET_Checked(set, "store");
    // The record is made in memory and appended with one call: a seek of the stream to the
    // file's end reads the end's partial block back first.
    BioFile *f = &setFiles.file[which];
    const int fd = descriptorOf(f);
    if (fd < 0 || std::fflush(f->stream) != 0) return SET_E_WRITE;
    if (setFiles.end[which] < 0) {
        // After a re-creation, whose kept sets went through the stream.
        struct stat st {};
        if (fstat(fd, &st) != 0) return SET_E_WRITE;
        setFiles.end[which] = static_cast<int64_t>(st.st_size);
    }
    const int64_t offset = setFiles.end[which];
    if (offset > INT32_MAX) return SET_E_WRITE;
    char *bytes = nullptr;
    size_t size = 0;
    BioFile record{};
    record.descriptor = BIO_NO_FD;
    record.stream = open_memstream(&bytes, &size);
    if (record.stream == nullptr) return SET_E_MEMORY;
    const bool made = SET_Write(set, &record) == 0;
    const bool closed = std::fclose(record.stream) == 0;
    const ssize_t wrote = made && closed ? pwrite(fd, bytes, size, static_cast<off_t>(offset)) : -1;
    std::free(bytes);
    // A short write leaves bytes whose count is not known here: the size is asked next time.
    setFiles.end[which] = wrote == static_cast<ssize_t>(size) ? offset + static_cast<int64_t>(size) : -1;
    if (wrote != static_cast<ssize_t>(size)) return SET_E_WRITE;
    if (SET_WriteSlot(set->number, static_cast<int32_t>(offset)) != 0) return SET_E_WRITE;
    uses[set->number] = SetUse{currentOwner(), DAT_Now()};
    return 0;
}

int SET_Get(ResultSet *set) {
    if (!setFiles.open || set == nullptr) return SET_E_NUMBER;
    if (set->number <= 0 || set->number > setFiles.maxSets) return SET_E_NUMBER;
    if (!ownedHere(set->number)) return SET_E_NUMBER;
    int which;
    int32_t word;
    slotOf(set->number, &which, &word);
    ResultSet loaded{};
    int rc = readRecord(which, set->number, &loaded);
    if (rc != 0) return rc;
    if (set->listOwned) LST_Free(&set->ids);
    SET_Checked(&loaded, "load");
    *set = loaded;
    auto use = uses.find(set->number);
    if (use != uses.end()) use->second.last = DAT_Now();
    return 0;
}

int SET_Delete(const int32_t *number) {
    if (number == nullptr || *number <= 0 || *number > maxSets()) return 0;
    if (!setFiles.open) return SET_E_OPEN;
    if (!ownedHere(*number)) return 0; // another's set stays
    uses.erase(*number);
    return SET_WriteSlot(*number, 0) != 0 ? SET_E_WRITE : 0;
}

void SET_SetOwnerHook(const char *(*owner)()) {
    ownerHook = owner;
}

void SET_KeepLive(int seconds) {
    keepSeconds = seconds > 0 ? seconds : 0;
}
