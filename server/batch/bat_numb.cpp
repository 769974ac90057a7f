// Number ranges: NUMB_ADD, NUMB_UPD, NUMB_SET, NUMB_DEL, NUMB_LIST, NUMB_EXP and NUMB_IMP.
//
// A range lives in the counter file of a numbering definition (AUTONUM= of the record file's
// data-dictionary entry; entry layout in server/records/numbering.h): key file number, group
// and name (at most 10 characters), data counter, year and the compiled pattern.
//
// Pattern text, read from left to right, blanks and "+" between elements skipped: a run of n
// "D" is the counter (1, n), of n "d" the yearly counter (2, n), of n "Y" or "y" the year
// (3, n); a double quote starts a literal up to the next one ("" inside stands for one). Any
// other character makes the pattern bad. Printed back, the elements are joined by " + ".
//
// Export line: "FFF:GGG NAME=name,PATTERN=text,COUNTER=nnnnnnnnn" (the year is not exported).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/numbering.h"

namespace {

constexpr int kRightNumbers = 2; // NUM of the batch function rights
constexpr int kNoFile = -13;
constexpr int kMsgRead = 100, kMsgWritten = 101;
constexpr int kNameParm = 30;      // NAME= is read up to this length
constexpr int kLineMax = 299;      // import lines
constexpr int kPatternText = 200;  // pattern text of an import line

int16_t thisYear() { return static_cast<int16_t>(std::atoi(DAT_Sysdate("YYYY"))); }

void upperCase(std::string *text) {
    for (char &c : *text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Opens the current pool in mode with the number right; the guard closes it.
int openPool(char mode, BatchPoolGuard *guard) {
    int rc = BAT_PoolOpenPerm(mode, 'Y', kRightNumbers);
    if (rc < 0) return rc;
    guard->open = true;
    return 0;
}

// Compiles the pattern text; false for a bad pattern.
bool compile(const std::string &text, std::vector<uint8_t> *out) {
    out->clear();
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '+') {
            ++i;
            continue;
        }
        int kind = c == 'D' ? 1 : c == 'd' ? 2 : (c == 'Y' || c == 'y') ? 3 : 0;
        if (kind != 0) {
            size_t n = 0;
            while (i < text.size() &&
                   (kind == 3 ? (text[i] == 'Y' || text[i] == 'y') : text[i] == c)) {
                ++i;
                ++n;
            }
            if (n > 255) return false;
            out->push_back(static_cast<uint8_t>(kind));
            out->push_back(static_cast<uint8_t>(n));
            continue;
        }
        if (c != '"') return false;
        ++i;
        for (;;) {
            if (i >= text.size()) break; // a literal not closed runs to the end
            if (text[i] == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    out->push_back('"');
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            if (static_cast<unsigned char>(text[i]) <= 31) return false;
            out->push_back(static_cast<uint8_t>(text[i]));
            ++i;
        }
    }
    return !out->empty() && out->size() <= static_cast<size_t>(NUMB_PATTERN_MAX);
}

// The text form of a compiled pattern.
std::string print(const uint8_t *p, int n) {
    std::string out;
    auto join = [&out]() {
        if (!out.empty()) out += " + ";
    };
    for (int i = 0; i < n;) {
        uint8_t b = p[i];
        if (b >= 1 && b <= 3) {
            int width = i + 1 < n ? p[i + 1] : 0;
            join();
            out.append(static_cast<size_t>(width), b == 1 ? 'D' : b == 2 ? 'd' : 'Y');
            i += 2;
            continue;
        }
        if (b <= 31) {
            ++i;
            continue;
        }
        join();
        out += '"';
        for (; i < n && p[i] > 31; ++i) {
            if (p[i] == '"') out += '"';
            out += static_cast<char>(p[i]);
        }
        out += '"';
    }
    return out;
}

// The numbering definitions of a record file, one per (group, counter file).
std::vector<DataDictNumbering *> definitions(DataDictFile *file, int group = 0) {
    std::vector<DataDictNumbering *> out;
    for (DataDictNumbering *n = file->autonums; n != nullptr; n = n->next) {
        if (group != 0 && n->counter != group) continue;
        bool seen = false;
        for (DataDictNumbering *o : out)
            seen = seen || (o->counter == n->counter && o->counter_file == n->counter_file);
        if (!seen) out.push_back(n);
    }
    return out;
}

// NAME=: upper-cased; -11 when empty or longer than the 10 characters a range name keeps
// (longer names sharing their first 10 would be one range).
int rangeName(const BatchParmList *command, std::string *name) {
    std::string v = BAT_Param(command, "NAME");
    if (v.size() > static_cast<size_t>(kNameParm)) v.resize(kNameParm);
    upperCase(&v);
    if (v.empty() || v.size() > static_cast<size_t>(NUMB_KEY_TEXT)) return BAT_E_PARAM;
    *name = v;
    return 0;
}

// GROUP=: not 0 in its low 16 bits, and the group of a numbering definition of the file.
DataDictNumbering *rangeGroup(const BatchParmList *command, DataDictFile *file, int *group) {
    long g = std::atol(BAT_Param(command, "GROUP"));
    *group = static_cast<int>(g & 0xFFFF);
    if (*group == 0) return nullptr;
    std::vector<DataDictNumbering *> defs = definitions(file, *group);
    return defs.empty() ? nullptr : defs.front();
}

// The common start of ADD, UPD, SET and DEL: parameters, log line, pool, file, group, name.
int rangeStart(BatchParmList *command, DataDictNumbering **def, int *group, std::string *name) {
    BAT_MsgLog(BAT_Format("POOL=%s FILE=%s GROUP=%s NAME=%s", BAT_Param(command, "POOL"),
                          BAT_Param(command, "FILE"), BAT_Param(command, "GROUP"),
                          BAT_Param(command, "NAME"))
                   .c_str(),
               0);
    int rc = BAT_SelectPoolParm(command);
    if (rc != 0) return rc;
    rc = BAT_SelectFile(command);
    if (rc != 0) return rc;
    *def = rangeGroup(command, COMM.current_file->dd_file, group);
    if (*def == nullptr) return BAT_E_PARAM;
    return rangeName(command, name);
}

DataDictPool *ddPool() { return COMM.current_pool->dd_pool; }

struct Range {
    std::string name;
    std::vector<uint8_t> pattern;
    int32_t counter = 0;
    int16_t year = 0;
};

// The ranges of one definition in key order; 0 or a negative read result.
int ranges(DataDictFile *file, DataDictNumbering *def, std::vector<Range> *out) {
    const char *pool = ddPool()->name;
    int keyLen = 0;
    int rc = DBM_FileInfo(pool, def->counter_file, nullptr, nullptr, &keyLen, nullptr);
    if (rc < 0) return rc;
    if (keyLen < 4 + NUMB_KEY_TEXT || keyLen > DBM_MAX_KEY) return 0;
    std::vector<uint8_t> key(static_cast<size_t>(keyLen), 0);
    MEM_PutHW(key.data(), static_cast<int16_t>(file->number));
    MEM_PutHW(key.data() + 2, static_cast<int16_t>(def->counter));
    const std::vector<uint8_t> prefix(key.begin(), key.begin() + 4);
    uint8_t data[NUMB_DATA_MAX + 1];
    DbmCursor cursor{};
    DbmDatum k{static_cast<uint32_t>(keyLen), key.data()};
    DbmDatum d{NUMB_DATA_MAX, data};
    rc = DBM_Set(pool, def->counter_file, &k, &cursor, &d, nullptr);
    while (rc == 0 || rc == 2) {
        if (!std::equal(prefix.begin(), prefix.end(), key.begin())) break;
        char text[NUMB_KEY_TEXT + 1] = {};
        std::memcpy(text, key.data() + 4, NUMB_KEY_TEXT);
        Range r;
        r.name = text;
        uint8_t pattern[NUMB_PATTERN_MAX];
        int length = 0;
        int got = NUMB_Get(ddPool(), def->counter_file, file, def->counter, text, pattern, &length,
                           &r.counter, &r.year);
        if (got < 0) return got;
        if (got != 0) break; // a range that cannot be read back ends the definition's list
        r.pattern.assign(pattern, pattern + length);
        out->push_back(std::move(r));
        d = {NUMB_DATA_MAX, data};
        rc = DBM_Get(pool, def->counter_file, &k, &cursor, &d, nullptr);
    }
    return rc < 0 ? rc : 0;
}

bool exists(DataDictFile *file, DataDictNumbering *def, const std::string &name) {
    return NUMB_Get(ddPool(), def->counter_file, file, def->counter, name.c_str(), nullptr,
                    nullptr, nullptr, nullptr) == 0;
}

// Inserts a range that is not there yet: -232 for an existing one, with the journal on or
// off (the storage engine would replace it without a journal).
int insertRange(DataDictFile *file, DataDictNumbering *def, const std::string &name,
                const std::vector<uint8_t> &pattern, int32_t counter) {
    if (exists(file, def, name)) return DBM_E_EXISTS;
    int16_t year = thisYear();
    return NUMB_Insert(ddPool(), def->counter_file, file, def->counter, name.c_str(),
                       pattern.data(), static_cast<int>(pattern.size()), &counter, &year);
}

// What ADD, UPD, SET and DEL work on.
struct RangeCall {
    DataDictNumbering *def;
    int group;
    std::string name;
    std::vector<uint8_t> pattern; // ADD and UPD
};

// The frame of ADD, UPD, SET and DEL: the common start, PATTERN= compiled when the command
// takes one, the pool opened for update, then body; its result, else the close's.
template <typename Body> int rangeJob(BatchParmList *command, bool withPattern, Body body) {
    DataDictNumbering *def = nullptr;
    int group = 0;
    std::string name;
    int rc = rangeStart(command, &def, &group, &name);
    if (rc != 0) return rc;
    std::vector<uint8_t> pattern;
    if (withPattern && !compile(BAT_Param(command, "PATTERN"), &pattern)) return BAT_E_PARAM;
    BatchPoolGuard guard;
    rc = openPool('U', &guard);
    if (rc != 0) return rc;
    rc = body(RangeCall{def, group, name, pattern});
    int closed = guard.close();
    return rc != 0 ? rc : closed;
}

// The start of NUMB_EXP and NUMB_IMP: pool, log line, DATA= inside the data folder, the pool
// opened in mode (the guard closes it) and the file opened as fopen's fileMode.
int dataFile(BatchParmList *command, char mode, const char *fileMode, BatchPoolGuard *guard,
             FILE **file) {
    int rc = BAT_SelectPoolParm(command);
    if (rc != 0) return rc;
    BAT_MsgLog(BAT_Format("POOL=%s DATA=%s", BAT_Param(command, "POOL"), BAT_Param(command, "DATA"))
                   .c_str(),
               0);
    char path[BAT_PATH_MAX];
    rc = BAT_SafePath(BAT_PATH_DATA, BAT_Param(command, "DATA"), path);
    if (rc != 0 || BAT_Param(command, "DATA")[0] == '\0') {
        BAT_MsgError(BAT_Param(command, "DATA"), BAT_E_PARAM);
        return BAT_E_PARAM;
    }
    rc = openPool(mode, guard);
    if (rc != 0) return rc;
    *file = std::fopen(path, fileMode);
    if (*file == nullptr) {
        BAT_MsgError(path, kNoFile);
        return kNoFile;
    }
    return 0;
}

} // namespace

int BAT_NumbCompile(const char *text, uint8_t *pattern, int *length) {
    std::vector<uint8_t> out;
    if (text == nullptr || !compile(text, &out)) return BAT_E_PARAM;
    std::memcpy(pattern, out.data(), out.size());
    *length = static_cast<int>(out.size());
    return 0;
}

std::string BAT_NumbText(const uint8_t *pattern, int length) { return print(pattern, length); }

int BAT_NumbAdd(BatchParmList *command, BatchReply *) {
    return rangeJob(command, true, [](const RangeCall &call) {
        int rc = insertRange(COMM.current_file->dd_file, call.def, call.name, call.pattern, 0);
        if (rc < 0) BAT_MsgError(call.name.c_str(), rc);
        return rc;
    });
}

int BAT_NumbUpd(BatchParmList *command, BatchReply *) {
    return rangeJob(command, true, [](const RangeCall &call) {
        DataDictFile *file = COMM.current_file->dd_file;
        int32_t counter = 0;
        int16_t year = 0;
        int rc = NUMB_Get(ddPool(), call.def->counter_file, file, call.def->counter,
                          call.name.c_str(), nullptr, nullptr, &counter, &year);
        if (rc == 0)
            rc = NUMB_Set(ddPool(), call.def->counter_file, file, call.def->counter,
                          call.name.c_str(), call.pattern.data(),
                          static_cast<int>(call.pattern.size()), &counter, &year);
        else if (rc > 0)
            rc = BAT_E_PARAM;
        return rc;
    });
}

int BAT_NumbSet(BatchParmList *command, BatchReply *) {
    return rangeJob(command, false, [command](const RangeCall &call) {
        DataDictFile *file = COMM.current_file->dd_file;
        uint8_t pattern[NUMB_PATTERN_MAX];
        int length = 0;
        int32_t counter = 0;
        int16_t year = 0;
        int rc = NUMB_Get(ddPool(), call.def->counter_file, file, call.def->counter,
                          call.name.c_str(), pattern, &length, &counter, &year);
        if (rc == 0) {
            counter = static_cast<int32_t>(std::atol(BAT_Param(command, "VALUE")));
            rc = NUMB_Set(ddPool(), call.def->counter_file, file, call.def->counter,
                          call.name.c_str(), pattern, length, &counter, &year);
        }
        return rc;
    });
}

int BAT_NumbDel(BatchParmList *command, BatchReply *) {
    return rangeJob(command, false, [](const RangeCall &call) {
        DataDictFile *file = COMM.current_file->dd_file;
        int rc = BAT_E_PARAM;
        for (DataDictNumbering *d : definitions(file, call.group)) {
            int got = NUMB_Get(ddPool(), d->counter_file, file, d->counter, call.name.c_str(),
                               nullptr, nullptr, nullptr, nullptr);
            if (got < 0) {
                rc = got;
                break;
            }
            if (got == 0) {
                rc = NUMB_Delete(ddPool(), d->counter_file, file, d->counter, call.name.c_str());
                break;
            }
        }
        return rc;
    });
}
int BAT_NumbList(BatchParmList *command, BatchReply *) {
    BAT_MsgLog(BAT_Format("POOL=%s FILE=%s", BAT_Param(command, "POOL"), BAT_Param(command, "FILE"))
                   .c_str(),
               0);
    int rc = BAT_SelectPoolParm(command);
    if (rc != 0) return rc;
    rc = BAT_SelectFile(command);
    if (rc != 0) return rc;
    BatchPoolGuard guard;
    rc = openPool('I', &guard);
    if (rc != 0) return rc;
    DataDictFile *file = COMM.current_file->dd_file;
    rc = 0;
    for (DataDictNumbering *def : definitions(file)) {
        std::vector<Range> list;
        rc = ranges(file, def, &list);
        for (const Range &r : list) {
            int32_t counter = r.counter;
            int16_t year = r.year;
            char next[NUMB_NUMBER_MAX];
            NUMB_Build(r.pattern.data(), static_cast<int>(r.pattern.size()), next, &counter,
                       &year);
            std::string text =
                print(r.pattern.data(), static_cast<int>(r.pattern.size()));
            BAT_MsgText(BAT_Format("%3s  %03d  %-10s  %09ld  %s  NEXT:  %s",
                                   COMM.current_file->name, def->counter, r.name.c_str(),
                                   static_cast<long>(r.counter), text.c_str(), next)
                            .c_str(),
                        0);
        }
        if (rc < 0) break;
    }
    int closed = guard.close();
    return rc < 0 ? rc : closed;
}

int BAT_NumbExport(BatchParmList *command, BatchReply *) {
    BatchPoolGuard guard;
    FILE *out = nullptr;
    int rc = dataFile(command, 'I', "w", &guard, &out);
    if (rc != 0) return rc;
    int first = 0; // the first failure is the job's result
    std::vector<int> done; // a record file that several application files name: exported once
    for (ApplDictFile *f = COMM.current_pool->files; f != nullptr; f = f->next) {
        DataDictFile *file = f->dd_file;
        if (file == nullptr || file->autonums == nullptr) continue;
        bool seen = false;
        for (int n : done)
            seen = seen || n == file->number;
        if (seen) continue;
        done.push_back(file->number);
        int lines = 0;
        for (DataDictNumbering *def : definitions(file)) {
            std::vector<Range> list;
            rc = ranges(file, def, &list);
            if (rc < 0 && first == 0) first = rc;
            for (const Range &r : list) {
                std::string text = print(r.pattern.data(), static_cast<int>(r.pattern.size()));
                if (std::fprintf(out, "%3s:%03d NAME=%s,PATTERN=%s,COUNTER=%09ld\n", f->name,
                                 def->counter, r.name.c_str(), text.c_str(),
                                 static_cast<long>(r.counter)) < 0 &&
                    first == 0)
                    first = BAT_E_WRITE;
                ++lines;
            }
        }
        BAT_MsgLog(BAT_Format("FILE %s : %d", f->name, lines).c_str(), kMsgWritten);
    }
    bool written = std::fflush(out) == 0;
    written = std::fclose(out) == 0 && written;
    if (!written && first == 0) first = BAT_E_WRITE;
    int closed = guard.close();
    return first != 0 ? first : closed;
}

namespace {

// One export line taken apart; false when it cannot be.
struct ImportLine {
    std::string file, name, pattern;
    int group = 0;
    long counter = 0;
};

bool parseLine(std::string line, ImportLine *out) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 3) return false;
    out->file = line.substr(0, colon);
    upperCase(&out->file);
    out->group = std::atoi(line.c_str() + colon + 1);
    if (out->group == 0) return false;
    size_t name = line.find(" NAME=", colon);
    if (name == std::string::npos) return false;
    name += 6;
    size_t pattern = line.find(",PATTERN=", name);
    if (pattern == std::string::npos) return false;
    out->name = line.substr(name, pattern - name);
    if (out->name.size() > static_cast<size_t>(kNameParm)) out->name.resize(kNameParm);
    pattern += 9;
    size_t counter = line.find(",COUNTER=", pattern);
    if (counter != std::string::npos) {
        out->pattern = line.substr(pattern, counter - pattern);
        out->counter = std::atol(line.c_str() + counter + 9);
    } else {
        out->pattern = line.substr(pattern);
        out->counter = 0;
    }
    if (out->pattern.size() > static_cast<size_t>(kPatternText)) out->pattern.resize(kPatternText);
    return true;
}

} // namespace

int BAT_NumbImport(BatchParmList *command, BatchReply *) {
    BatchPoolGuard guard;
    FILE *in = nullptr;
    int rc = dataFile(command, 'U', "r", &guard, &in);
    if (rc != 0) return rc;
    std::vector<std::pair<std::string, int>> counts; // by file name, in order of appearance
    char buffer[kLineMax + 2];
    while (std::fgets(buffer, sizeof buffer, in) != nullptr) {
        std::string text = buffer;
        // The rest of an over-long line is passed over with it.
        if (!text.empty() && text.back() != '\n' && !std::feof(in)) {
            int c;
            while ((c = std::fgetc(in)) != EOF && c != '\n') {
            }
        }
        ImportLine line;
        if (!parseLine(text, &line)) continue;
        ApplDictFile *f = GEN_ADFile(COMM.current_pool->files, line.file.c_str());
        if (f == nullptr || f->dd_file == nullptr || line.name.empty()) continue;
        std::vector<DataDictNumbering *> defs = definitions(f->dd_file, line.group & 0xFFFF);
        if (defs.empty()) continue;
        auto count = counts.begin();
        while (count != counts.end() && count->first != line.file)
            ++count;
        if (count == counts.end()) count = counts.insert(counts.end(), {line.file, 0});
        upperCase(&line.name);
        std::string error =
            BAT_Format("%3s:%03d NAME=%s", line.file.c_str(), line.group, line.name.c_str());
        std::vector<uint8_t> pattern;
        if (line.name.size() > static_cast<size_t>(NUMB_KEY_TEXT) || !compile(line.pattern, &pattern)) {
            BAT_MsgError(error.c_str(), BAT_E_PARAM);
            continue;
        }
        int got = insertRange(f->dd_file, defs.front(), line.name, pattern,
                              static_cast<int32_t>(line.counter));
        if (got < 0) {
            BAT_MsgError(error.c_str(), got);
            continue;
        }
        ++count->second;
    }
    std::fclose(in);
    for (const auto &c : counts)
        BAT_MsgLog(BAT_Format("FILE %s : %d", c.first.c_str(), c.second).c_str(), kMsgRead);
    int closed = guard.close();
    return closed < 0 ? closed : 0;
}
