// Steps the circulation jobs share: the job's sublibrary, the walk over a date index of the
// current file, and letter files written one letter (printout) at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"

namespace batcirc {

// The job's sublibrary, current from construction to destruction.
class SublibScope {
public:
    explicit SublibScope(const char *sublib);
    ~SublibScope();
    SublibScope(const SublibScope &) = delete;
    SublibScope &operator=(const SublibScope &) = delete;

private:
    char saved_[CTX_SUBLIBRARY_MAX + 1];
};

/// SUBLIB: up to 8 characters, upper-cased; the current sublibrary when absent.
std::string sublibParam(BatchParmList *command);

/// The index of a name when it has its list file, else null.
ApplDictIndex *listIndex(const char *name);
/// The index key of a text: the index's prefix and its term, in the list file's key length.
int indexKey(ApplDictIndex *index, const char *text, std::vector<uint8_t> *key);

using RecordTest = std::function<int(uint32_t id, Record *rec)>;
/// Takes the index entries from start on (end: stop at the first key not below it) and hands
/// every readable record of the current file to test; a negative read or test ends the walk.
int walkIndex(ApplDictIndex *index, const std::vector<uint8_t> &start,
              const std::vector<uint8_t> *end, const RecordTest &test);

// A letter file. The first letter opens it; each letter is written to the file as soon as it
// is complete, which begins the printout of the next one. A begun printout that gets no letter
// is dropped at the end.
class LetterFile {
public:
    LetterFile(std::string path, const char *headForm) : path_(std::move(path)), form_(headForm) {}
    ~LetterFile() { close(false); }
    LetterFile(const LetterFile &) = delete;
    LetterFile &operator=(const LetterFile &) = delete;

    /// Begins a letter: its language and, for an e-mail letter, its address.
    int begin(const char *language, const char *email);
    /// The letter begun is complete: written to the file now.
    int finish();
    /// Ends the file; a letter left unfinished by a failure (keep false) is dropped.
    int close(bool keep = true);

private:
    std::string path_;
    const char *form_;
    bool created_ = false, open_ = false, begun_ = false;
};

/// The letter file of a pass, refused when it is there already (job numbers wrap).
int letterPath(BatchParmList *command, const char *name, char suffix, std::string *path);

} // namespace batcirc
