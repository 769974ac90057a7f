// Export with linked records (EXPLINK): a range of the current file and the records its links
// reach, as the link configuration file names them, one exchange file per file code.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/interchange/exchange/imex.h"
#include "server/records/find_filter.h"
#include "server/records/query_parser.h"
#include "server/records/rec.h"
#include "server/services/utl.h"

namespace {

constexpr int kRight = 7;
constexpr int kFormatXmarc21 = 5;
constexpr int kFormatXmab2 = 6;

// The parsed filter, kept for the life of the process as the search keeps its own.
std::vector<FilterNode> gNodes;
std::vector<FilterTerm> gTerms;

// The buffers are sized from COMM.max_aspects, or CTX_MAX_ASPECTS when that is 0, and they only
// grow. The result stays in gNodes and gTerms, so a later parse overwrites the filter held there.
int parseFilter(const std::string &text) {
    size_t n = COMM.max_aspects ? COMM.max_aspects : CTX_MAX_ASPECTS;
    try {
        if (gNodes.size() < n) gNodes.assign(n, FilterNode{});
        if (gTerms.size() < n) gTerms.assign(n, FilterTerm{});
    } catch (const std::bad_alloc &) {
        return BAT_E_MEMORY;
    }
    return NRM_Filter('R', text.c_str(), gNodes.data(), gTerms.data()) == 0 ? 0 : BAT_E_PARAM;
}

// The records selected for one file code, each once, in the order found.
struct FileList {
    // ids keeps the order for writing and seen answers membership. Both change only through add,
    // which keeps them in step: adding 5, 9 and 5 again leaves ids at 5, 9, and the third call
    // returns false.
    std::string code;
    std::vector<uint32_t> ids;
    std::unordered_set<uint32_t> seen;
    bool add(uint32_t id) {
        if (!seen.insert(id).second) return false;
        ids.push_back(id);
        return true;
    }
};

// Carries the selection from record to record. The destructor frees the configuration, so the
// early returns of BAT_ExpLink need no cleanup for it; the initial -1 keeps it from freeing a set
// that was never read.
struct Linked {
    ParamSet config = -1;
    std::vector<FileList> lists; // in the order the files were met
    ApplDictPool *pool = nullptr;
    int depth = 0;

    ~Linked() {
        if (config >= 0) PAR_FreeMem(config);
    }

    // Finds the list of a file code or appends an empty one. The reference lasts only until a new
    // code is appended, since push_back may move the elements.
    FileList &list(const std::string &code) {
        for (FileList &l : lists)
            if (l.code == code) return l;
        lists.push_back(FileList{code, {}, {}});
        return lists.back();
    }

    // An unknown code returns false and leaves the current file as it was.
    static bool makeCurrent(ApplDictPool *pool, const std::string &code) {
        ApplDictFile *file = GEN_ADFile(pool->files, code.c_str());
        if (file == nullptr) return false;
        COMM.current_file = file;
        return true;
    }

    // Follows the links the section "ExpLink" + code names from record id of that file.
    void follow(const std::string &code, uint32_t id) {
        // The section string must outlive entries, which points into its buffer. For code "ABC"
        // the section is "ExpLinkABC".
        std::string section = "ExpLink" + code;
        ParamList entries{};
        entries.section = section.c_str();
        // Without a list for this file the chain ends here, before the current file is touched.
        if (PAR_GetList(config, &entries) != 0) return;
        if (!makeCurrent(pool, code)) {
            PAR_FreeList(&entries);
            return;
        }
        for (ParamEntry *e = entries.first; e != nullptr; e = e->next) {
            std::string value = e->value != nullptr ? e->value : "";
            // The first three characters of a value name the link. With "ABC,LINK=XYZ,1" the link
            // is ABC, and the records it reaches are followed on through section ExpLinkXYZ.
            if (value.size() < 3) continue;
            IdList found{};
            if (LST_Alloc(&found, 0) != 0) continue;
            char target[4] = "";
            int rc = UTL_GetLinkList(id, value.substr(0, 3).c_str(), target, &found);
            bool added = false;
            std::vector<uint32_t> reached;
            if (rc >= 0 && target[0] != '\0') {
                // This reference is finished with before the recursion below, which may append
                // lists and so move this one.
                FileList &into = list(target);
                for (uint32_t i = 0; i < found.count; ++i) {
                    uint32_t linked = static_cast<uint32_t>(found.ids[i]);
                    // A copy of the ids, new and already known, so that found can be freed before
                    // the recursion instead of being held at every level.
                    reached.push_back(linked);
                    if (into.add(linked)) added = true;
                }
            }
            LST_Free(&found);
            size_t at = value.find("LINK=");
            // Recursion needs at least one new record, which is what ends circular links. If
            // record 1 of the main file links to record 7 of another and 7 links back to 1, the
            // second add returns false and the walk stops. Without this test it would not end.
            if (added && at != std::string::npos) {
                std::string next = value.substr(at + 5);
                size_t comma = next.find(',');
                if (comma != std::string::npos) next.resize(comma);
                if (next.size() > 3) next.resize(3);
                for (uint32_t linked : reached)
                    follow(next, linked);
                // The recursion left another file current, while the remaining entries of this
                // loop are links of this one.
                makeCurrent(pool, code);
            }
        }
        PAR_FreeList(&entries);
    }
};

// DATA with its first "%s" replaced by the file code; nothing else of it is read.
std::string outputName(const std::string &pattern, const std::string &code) {
    // Replaced by hand and not through a format call, so any other percent sign stays literal:
    // "out_%s.dat" with code "ABC" gives "out_ABC.dat". A name without "%s" comes back unchanged.
    std::string name = pattern;
    size_t at = name.find("%s");
    if (at != std::string::npos) name.replace(at, 2, code);
    return name;
}

std::string param(BatchParmList *command, const char *name) { return BAT_Param(command, name); }

} // namespace

// Works in two passes: the selection fills one list per file code, then each list is written to
// its own output. The lists must be complete first, because a later main record can still add to a
// file met earlier. Single records that fail do not stop the run, but they make the result
// BAT_E_RECORDS_FAILED.
int BAT_ExpLink(BatchParmList *command, BatchReply *) {
    char type[9];
    BAT_ParmCopy(command, "TYPE", type, nullptr, 8, 1);
    int rc = BAT_ImexParm(command, type);
    if (rc < 0) return rc;
    char language[4] = "";
    rc = BAT_OpenGen(command, nullptr, language);
    if (rc < 0) return rc;
    rc = BAT_Permission(COMM.current_user, kRight);
    if (rc < 0) return rc;
    if (COMM.current_pool == nullptr || COMM.current_file == nullptr) return BAT_E_NO_FILE;
    ImexFormat format = IMEX_Type(type);
    if (format == IMEX_NONE) return BAT_E_PARAM;

    Linked job;
    job.pool = COMM.current_pool;
    std::string config = param(command, "CONFIG");
    if (config.empty()) return BAT_E_PARAM;
    char configPath[BAT_PATH_MAX];
    if (BAT_SafePath(BAT_PATH_DATA, config.c_str(), configPath) != 0) return BAT_E_PARAM;
    job.config = PAR_ReadFile(configPath, 0);
    if (job.config < 0) {
        BAT_MsgError(configPath, BAT_E_PARAM);
        return BAT_E_PARAM;
    }

    char flags[19];
    BAT_ParmCopy(command, "FLAGS", flags, nullptr, 18, 1);
    // Code and file are kept here because both passes switch COMM.current_file.
    std::string mainCode = COMM.current_file->name;
    ApplDictFile *mainFile = COMM.current_file;
    int32_t last = 0;
    if (DBM_LastId(job.pool->dd_pool->name, mainFile->dd_file->number, &last) != 0 || last < 0)
        last = 0;
    // FROM and TO are fitted to the stored numbers: with 500 as the last id, no FROM and TO=900
    // become 1 to 500. If last is 0, the range is 1 to 0 and the selection loop does not run.
    long from = std::atol(param(command, "FROM").c_str());
    long to = std::atol(param(command, "TO").c_str());
    if (from <= 0) from = 1;
    if (to <= 0 || to > last) to = last;
    std::string data = param(command, "DATA");
    if (data.empty()) return BAT_E_PARAM;
    std::string generic = param(command, "GENERIC");
    int isGeneric = generic[0] == 'Y' || generic[0] == 'y';
    std::string convout = param(command, "CONVOUT");
    char translout[65];
    BAT_ParmCopy(command, "TRANSLOUT", translout, nullptr, 64, 1);
    std::string procedure = param(command, "SCRIPTOUT");
    std::string script = param(command, "PSIOUT");
    if (!script.empty()) {
        // Looked up inside the script folder, as RUN_ZIZ looks its scripts up.
        char resolved[BAT_PATH_MAX];
        if (BAT_SafePath(BAT_PATH_SCRIPT, script.c_str(), resolved) != 0) return BAT_E_PARAM;
        script = resolved;
    }
    std::string filter = param(command, "FILTER");
    std::string inverseText = param(command, "INVERSE");
    // Holds the verdict that selects a record, not a flag: FLT_PASS normally, FLT_FAIL with
    // INVERSE=Y, when the records failing the filter are taken.
    int inverse = inverseText[0] == 'Y' || inverseText[0] == 'y' ? FLT_FAIL : FLT_PASS;
    if (!filter.empty()) {
        rc = parseFilter(filter);
        if (rc != 0) {
            // An expression that does not parse would select nothing and read as success.
            BAT_MsgError(filter.c_str(), rc);
            return rc;
        }
    }

    std::string line = std::string("POOL=") + job.pool->name + " FILE=" + mainCode + " TYPE=" +
                       type + " CONFIG=" + configPath + " DATA=" + data + " FROM=" +
                       std::to_string(from) + " TO=" + std::to_string(to);
    BAT_MsgLog(line.c_str(), 0);

    // Selection: the main records of the range (that pass the filter) and what they reach.
    long selected = 0;
    // Entered before any link is followed, so the main file has index 0, is written last and has a
    // list even when nothing is selected.
    job.list(mainCode);
    for (long id = from; id <= to; ++id) {
        if (BAT_Yield() < 0) break;
        COMM.current_file = mainFile;
        if (!filter.empty()) {
            int passed = FLT_Record(job.pool, mainFile, gNodes.data(), static_cast<uint32_t>(id),
                                    nullptr);
            if (passed < 0) break;
            if (passed != inverse) continue;
        }
        // A number without a record is no selection.
        OwnedRecord probe;
        if (REC_Read(job.pool->dd_pool, mainFile->dd_file, static_cast<uint32_t>(id), &probe.rec,
                     REC_MaxRecLen(), REC_EXTERNAL) != 0)
            continue;
        // Added before its links are followed, so that a link back to it counts as known. The list
        // is looked up again each round, because follow may have moved it.
        job.list(mainCode).add(static_cast<uint32_t>(id));
        // Counts main records of the range, including one that an earlier record's link had
        // already put into the list.
        ++selected;
        job.follow(mainCode, static_cast<uint32_t>(id));
    }
    COMM.current_file = mainFile;

    // Writing: the file met last first, so that the main file comes last.
    uint32_t max = REC_MaxRecLen();
    OwnedRecord work, source;
    DataBuffer text{};
    if (REC_Init(&work.rec, max, REC_EXTERNAL) != 0 || REC_Init(&source.rec, max, REC_EXTERNAL) != 0)
        return BAT_E_MEMORY;
    MEM_DataInit(&text, 2 * max);
    bool xml = format == kFormatXmarc21 || format == kFormatXmab2;
    long handed = 0, failed = 0;
    rc = 0;
    // The unsigned index is tested before it is decremented: three lists give n = 2, 1, 0 and then
    // the loop ends. Any nonzero rc leaves the remaining files unwritten.
    for (size_t n = job.lists.size(); n-- > 0 && rc == 0;) {
        FileList &fl = job.lists[n];
        char path[BAT_PATH_MAX];
        rc = BAT_SafePath(BAT_PATH_DATA, outputName(data, fl.code).c_str(), path);
        if (rc != 0) break;
        ApplDictFile *file = GEN_ADFile(job.pool->files, fl.code.c_str());
        // A link can lead to a file code that the pool does not define; that ends the job.
        if (file == nullptr || file->dd_file == nullptr) {
            rc = BAT_E_NO_FILE;
            break;
        }
        BatchOutFile output;
        rc = BAT_OutOpen(&output, path, xml ? 1 : 0);
        if (rc != 0) {
            BAT_MsgError(path, rc);
            break;
        }
        COMM.current_file = file;
        // Each file has its own conversion table: CONVOUT "conv" and code "ABC" give "conv.ABC".
        // An empty CONVOUT stays empty.
        std::string table = convout.empty() ? std::string() : convout + "." + fl.code;
        for (uint32_t id : fl.ids) {
            if ((rc = BAT_Yield()) < 0) break;
            // Runs on across the files and is raised before the read, so a record that cannot be
            // read is counted too.
            ++handed;
            if (REC_Read(job.pool->dd_pool, file->dd_file, id, &source.rec, 0, REC_EXTERNAL) != 0)
                continue;
            int w = IMEX_WriteRecord(&output.file, &work.rec, &source.rec, &text, format, translout,
                                     table.c_str(), procedure.c_str(), script.c_str(), handed - 1,
                                     flags, isGeneric);
            // Running out of memory ends the job, unlike the failures of a single record below.
            if (w == BAT_E_MEMORY) {
                rc = w;
                break;
            }
            // A record whose step or build fails is counted and named; the run goes on.
            if (w < 0) {
                ++failed;
                char name[80];
                std::snprintf(name, sizeof name, "[%09ld]  %s record %lu not written", handed,
                              fl.code.c_str(), static_cast<unsigned long>(id));
                BAT_MsgError(name, w);
            }
        }
        // The second argument tells the close whether the file was finished without an error. A
        // failure of the close itself becomes the result only if there was none before.
        int closed = BAT_OutClose(&output, rc == 0 ? 1 : 0, nullptr);
        if (rc == 0) rc = closed;
        if (rc != 0) BAT_MsgError(path, rc);
    }
    // The breaks of the writing loop also arrive here, so the buffer is freed and the main file
    // made current again after an error.
    MEM_DataFree(&text);
    COMM.current_file = mainFile;

    char count[32];
    std::snprintf(count, sizeof count, "%ld", selected);
    BAT_MsgText(count, 152);
    if (handed != 0) {
        std::snprintf(count, sizeof count, "%ld", handed);
        BAT_MsgLog(count, 101);
    }
    if (failed != 0) {
        std::snprintf(count, sizeof count, "%ld", failed);
        BAT_MsgText(count, 188);
        // An earlier error keeps its own code; failed records only replace a result of 0.
        if (rc == 0) rc = BAT_E_RECORDS_FAILED;
    }
    return rc;
}
