// Database administration jobs: check, index and link rebuild, deletion, unload and load, pool
// formatting and protocol, record update by script (save, restore and the journal jobs are in
// bat_save.cpp, number ranges in bat_numb.cpp).
// Until a command's service is built, its handler answers BAT_NotThere.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/pool.h"
#include "server/dictionary/usr.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/index_entries.h"
#include "server/records/link_expansion.h"
#include "server/records/pool_counters.h"
#include "server/records/rec.h"
#include "server/records/record_links.h"
#include "server/records/record_checks.h"
#include "server/records/record_prep.h"
#include "server/records/rec_store.h"
#include "server/services/imp.h"
#include "server/services/utl.h"
#include "server/script/record/scr.h"

namespace {

// Runs administration jobs on a database pool. A job resolves the pool, and the file where it
// needs one, into the shared COMM context, then opens the pool with a batch right and works
// through records, keys or dump entries by the DBM_ calls; POOL_INIT alone checks a user right and
// opens the storage itself. eachRecord drives INDEX and LINK, emptyFiles both delete jobs, and the
// dump jobs share dumpStart and one entry layout. The selection has to come first, because
// ddPool() and COMM.current_file are read after it. Several jobs return a failure of the work in
// preference to one of the close.
constexpr int kRightPool = 6;        // POL of the batch function rights
constexpr int kPiece = 50000;        // list and dump pieces
constexpr int kKeyRoom = 256;        // room for any file's key
constexpr int kCheckErrors = -238;   // the pool check found errors
constexpr int kListOrder = -235;     // ids of a list not strictly descending
constexpr int kMsgProgress = 151;    // Util: "%s" records done

// Valid only after BAT_SelectPoolParm has succeeded: the pointer is read from the current pool
// without a test.
DataDictPool *ddPool() { return COMM.current_pool->dd_pool; }

// Two hex digits per key byte, zero-padded, so the text stays readable for binary keys: the bytes
// 0A FF give "INDEX 0AFF".
std::string hexKey(const uint8_t *key, int length) {
    std::string line = "INDEX ";
    char two[3];
    for (int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02X", key[i]);
        line += two;
    }
    return line;
}

// The id is the low three bytes of a four-byte list entry, high byte first; the first byte is no
// part of it. The entry 02 00 01 05 gives 261. LOAD uses that first byte as a repeat count.
uint32_t idOf(const uint8_t *entry) {
    return (static_cast<uint32_t>(entry[1]) << 16) | (static_cast<uint32_t>(entry[2]) << 8) |
           entry[3];
}

// ---- CHECK ----

struct FileCheck {
    // Items started, whether they read well or not; the continuation pieces of an item do not add
    // to it.
    long count = 0;
    int errors = 0;
};

// Walks the records by a cursor from the zero key. A record that cannot be read adds an error and
// a message, and the walk goes on behind it. A negative result is returned only when the first
// positioning fails; errors found later are in *out while the function returns 0.
int checkRecordFile(const char *pool, const DataDictFile *file, FileCheck *out) {
    // 65536 bytes stand in when no maximum record length is set, so that the read buffer has room
    // in either case.
    std::vector<uint8_t> buffer(REC_MaxRecLen() > 0 ? REC_MaxRecLen() : 65536);
    uint8_t key[kKeyRoom] = {};
    DbmCursor cursor{};
    DbmDatum k{4, key};
    // The datum length is the room before a read and the size of the piece after it. It has to be
    // reset before the next read, or the room would shrink to the size of the last piece.
    DbmDatum d{static_cast<uint32_t>(buffer.size()), buffer.data()};
    DbmContinuation cont{};
    int rc = DBM_Set(pool, file->number, &k, &cursor, &d, &cont);
    if (rc < 0) return rc;
    while (rc != DBM_EOF && rc != DBM_NOTFOUND) {
        if (BAT_Yield() < 0) break;
        ++out->count;
        // Only the result matters here: the pieces overwrite one another in the buffer, since the
        // check wants to know whether the chain can be read to its end. The loop leaves with the
        // final result or an error in rc, which the next test looks at.
        while (rc == DBM_MORE) { // the rest of a long record
            d = {static_cast<uint32_t>(buffer.size()), buffer.data()};
            rc = DBM_Next(pool, file->number, &d, &cont);
        }
        if (rc < 0) {
            ++out->errors;
            BAT_MsgText(BAT_Format("IDN %ld", static_cast<long>(MEM_GetFW(key))).c_str(), 0);
            BAT_MsgError("RECORDFILE", rc);
            if (cursor.block == 0) break; // the index itself failed: no way on
        }
        d = {static_cast<uint32_t>(buffer.size()), buffer.data()};
        rc = DBM_Get(pool, file->number, &k, &cursor, &d, &cont);
    }
    return 0;
}

// List and data files: every item with its continuation pieces; list pieces are checked for
// strictly descending ids within a key.
int checkKeyedFile(const char *pool, const DataDictFile *file, bool list, FileCheck *out) {
    int keyLen = 0, dataLen = 0;
    // The result 1 tells BAT_Check that the dictionary knows a file which the pool does not hold;
    // it skips such a file without counting an error.
    if (DBM_FileInfo(pool, file->number, nullptr, nullptr, &keyLen, &dataLen) < 0) return 1;
    // The key is read into a fixed array, so a length that is missing or larger than that array is
    // replaced by the array's size.
    if (keyLen <= 0 || keyLen > kKeyRoom) keyLen = kKeyRoom;
    std::vector<uint8_t> buffer(list ? kPiece : (dataLen > 0 ? dataLen : file->data_len) + 1);
    uint8_t key[kKeyRoom] = {};
    const char *name = list ? "LISTFILE" : "DATAFILE";
    DbmCursor cursor{};
    DbmDatum k{static_cast<uint32_t>(keyLen), key};
    DbmDatum d{static_cast<uint32_t>(buffer.size()), buffer.data()};
    DbmContinuation cont{};
    int rc = DBM_Set(pool, file->number, &k, &cursor, &d, &cont);
    if (rc < 0) return rc;
    while (rc != DBM_EOF && rc != DBM_NOTFOUND) {
        if (BAT_Yield() < 0) break;
        ++out->count;
        // Kept outside the piece loop, so that the order is also tested across the border between
        // two pieces of one key, and set back to 0 for the next key.
        uint32_t previous = 0;
        bool piece = false;
        for (;;) {
            if (rc < 0) {
                ++out->errors;
                BAT_MsgText(hexKey(key, keyLen).c_str(), 0);
                BAT_MsgError(name, rc);
                break;
            }
            if (list) {
                // Steps over whole four-byte entries; fewer than four bytes left at the end of a
                // piece are not read as an id.
                for (uint32_t at = 0; at + 4 <= d.length; at += 4) {
                    uint32_t id = idOf(buffer.data() + at);
                    // Equal ids are an error too: 900, 700, 700 fails at the third entry. The test
                    // on previous lets the first id of a key pass, as there is nothing yet to
                    // compare it with.
                    if (previous > 0 && id >= previous) {
                        ++out->errors;
                        if (piece) BAT_MsgText(hexKey(key, keyLen).c_str(), 0);
                        BAT_MsgError(name, kListOrder);
                        // The scan of this piece ends at its first fault, so a disordered piece
                        // adds one error and not one for each id behind it. The next piece is
                        // compared with the id that broke the order.
                        previous = id;
                        break;
                    }
                    previous = id;
                }
            }
            if (rc != DBM_MORE) break;
            d = {static_cast<uint32_t>(buffer.size()), buffer.data()};
            rc = DBM_Next(pool, file->number, &d, &cont);
            piece = true;
        }
        // Without a current block the cursor has no place to go on from; with one, a damaged item
        // is passed over and the next is read.
        if (rc < 0 && cursor.block == 0) break;
        d = {static_cast<uint32_t>(buffer.size()), buffer.data()};
        rc = DBM_Get(pool, file->number, &k, &cursor, &d, &cont);
    }
    return 0;
}

} // namespace

// Two checks in one job: the chosen files are read item by item, then the storage checks its own
// structure. The findings of both go into total, and a total other than 0 turns the result into
// kCheckErrors. With 2 errors in file 12, 3 unreachable blocks and 1 orphan item the last line
// says 6.
int BAT_Check(BatchParmList *command, BatchReply *) {
    char files[BAT_VALUE_MAX + 1];
    BAT_ParmCopy(command, "FILES", files, nullptr, BAT_VALUE_MAX, 1);
    BAT_MsgLog(
        BAT_Format("POOL=%s FILES=%s", BAT_Param(command, "POOL"), BAT_Param(command, "FILES"))
            .c_str(),
        0);
    int rc = BAT_SelectPoolParm(command);
    if (rc != 0) return rc;
    BatchPoolGuard guard;
    rc = BAT_PoolOpenPerm('C', 'N', kRightPool);
    if (rc < 0) return rc;
    // Set only after the open succeeded, so that a return before this point does not leave the
    // guard marked for a pool that was not opened.
    guard.open = true;
    // Slot 0 is the flag for all files and slot n stands for file n, hence one element more than
    // the highest number.
    std::vector<int16_t> selected(DBM_MAX_FILE + 1);
    BAT_GetList(files[0] != '\0' ? files : "ALL", selected.data(), DBM_MAX_FILE);
    std::vector<int> errors(DBM_MAX_FILE + 1);
    long total = 0;
    const char *pool = ddPool()->name;
    for (const DataDictFile *file = ddPool()->files; file != nullptr; file = file->next) {
        // The number is an index into selected and errors below, so this range test has to come
        // before both uses.
        if (file->number < 1 || file->number > DBM_MAX_FILE) continue;
        if (selected[0] == 0 && selected[file->number] == 0) continue;
        FileCheck check;
        int result = file->kind == DD_KIND_RECORD ? checkRecordFile(pool, file, &check)
                                                  : checkKeyedFile(pool, file,
                                                                   file->kind == DD_KIND_LIST,
                                                                   &check);
        if (result == 1) continue; // no such file in the pool
        if (result < 0) {
            BAT_MsgError("FILECHECK", result);
            continue;
        }
        std::string line =
            BAT_Format("FILE=%03d, COUNT=%ld, ERRORS=%d", file->number, check.count, check.errors);
        BAT_MsgText(line.c_str(), 0);
        if (check.errors != 0) BAT_MsgLog(line.c_str(), 0);
        // Added and not assigned, so that two dictionary entries with the same file number would
        // share one line in the summary.
        errors[file->number] += check.errors;
        total += check.errors;
    }
    // The storage's own walk over index blocks, data chains and the free chain.
    DbmCheckReport report{};
    // This walk covers the whole pool even when FILES chose only some files.
    int walk = DBM_CheckPool(pool, &report);
    if (walk != 0) {
        ++total;
        BAT_MsgText(report.text, 0);
        // The message gets a negative code whichever sign the walk returned.
        BAT_MsgError("POOLCHECK", walk < 0 ? walk : -walk);
    } else if (report.unreachable != 0 || report.strayItems != 0) {
        // Space nothing reaches: blocks outside every file and the free chain, items that no
        // entry or item names (the repair open gives both back).
        std::string line = BAT_Format("POOLCHECK: UNREACHABLE BLOCKS=%d, ORPHAN ITEMS=%d",
                                      report.unreachable, report.strayItems);
        BAT_MsgText(line.c_str(), 0);
        BAT_MsgLog(line.c_str(), 0);
        total += report.unreachable + report.strayItems;
    }
    guard.close();
    for (int n = 1; n <= DBM_MAX_FILE; ++n)
        if (errors[n] != 0)
            BAT_MsgText(BAT_Format("FILE %03d : %d Errors", n, errors[n]).c_str(), 0);
    std::string end = BAT_Format(" ========> %ld Errors", total);
    BAT_MsgText(end.c_str(), 0);
    if (total != 0) BAT_MsgLog(end.c_str(), 0);
    // Damage that was found is a failure of the job, although the check itself ran to its end.
    return total != 0 ? kCheckErrors : 0;
}

namespace {

// ---- INDEX and LINK ----

// Reads every record of the file in key order, each whole (a record longer than the read
// buffer with its continuation pieces), and hands it to take. 0, or the first negative result
// of a read or of take.
template <typename Take>
int eachRecord(const char *pool, const DataDictFile *file, Take take) {
    // Allocated once for the walk; whole collects the pieces of the current record, so a record
    // may be longer than this buffer.
    std::vector<uint8_t> buffer(REC_MaxRecLen() > 0 ? REC_MaxRecLen() : 65536);
    std::vector<uint8_t> whole;
    uint8_t key[kKeyRoom] = {};
    DbmCursor cursor{};
    DbmDatum k{4, key};
    DbmDatum d{static_cast<uint32_t>(buffer.size()), buffer.data()};
    DbmContinuation cont{};
    int rc = DBM_Set(pool, file->number, &k, &cursor, &d, &cont);
    // Both results mean that data was delivered, DBM_MORE with further pieces to fetch. An end
    // result leaves the loop and becomes 0 below, so an empty file counts as success.
    while (rc == DBM_OK || rc == DBM_MORE) {
        // Asked between records, before the current one is handed on: a stop ends the walk with
        // the records before it fully processed.
        if (int stop = BAT_Yield(); stop < 0) return stop;
        whole.assign(buffer.begin(), buffer.begin() + d.length);
        while (rc == DBM_MORE) {
            d = {static_cast<uint32_t>(buffer.size()), buffer.data()};
            rc = DBM_Next(pool, file->number, &d, &cont);
            if (rc < 0) return rc;
            whole.insert(whole.end(), buffer.begin(), buffer.begin() + d.length);
        }
        // Entries too short to hold a record head are passed over without a message, because
        // REC_GetHead reads the head from the buffer. They do not reach take and so do not show in
        // the progress count.
        if (whole.size() >= REC_HEAD_SIZE) {
            OwnedRecord owned;
            // A fresh record of exactly the joined size, owned by this block. It is gone when take
            // returns, so take must not keep the pointer.
            rc = REC_Init(&owned.rec, static_cast<uint32_t>(whole.size()), REC_INTERNAL);
            if (rc < 0) return rc;
            std::memcpy(owned.rec.buffer, whole.data(), whole.size());
            REC_GetHead(&owned.rec);
            // The cursors start at the beginning so that the first field search in take sees the
            // whole record.
            owned.rec.field_cursor = owned.rec.subfield_cursor = 0;
            rc = take(&owned.rec, key);
            if (rc < 0) return rc;
        }
        d = {static_cast<uint32_t>(buffer.size()), buffer.data()};
        rc = DBM_Get(pool, file->number, &k, &cursor, &d, &cont);
    }
    return rc < 0 ? rc : 0;
}

// Progress lines: "count/last id of the file" every `every` records and at the end.
struct Progress {
    long count = 0;
    // 0 turns the lines in between off and leaves the closing one.
    long every = 0;
    long last = 0;
    void step() {
        ++count;
        // The first test also guards the division. With every at 100 and last at 2500, the 100th
        // record gives "100/2500".
        if (every > 0 && count % every == 0) line();
    }
    void line() const { BAT_MsgLog(BAT_Format("%ld/%ld", count, last).c_str(), kMsgProgress); }
};

// Gives every link value of the record its next sequence number; *changed when one was set.
int sequenceRecord(DataDictPool *pool, DataDictLink *link, Record *rec, bool *changed) {
    for (DataDictLinkTag *lt = link->link_tags; lt; lt = lt->next) {
        // Without a sequence tag there is no place in the record to put a number, so such link
        // tags are left as they are.
        if (!LNK_KeptTag(link, lt) || lt->seq_tag.tag_entry == nullptr) continue;
        FieldDesc lf, ls;
        FLD_Init(&lf);
        FLD_Init(&ls);
        // The two descriptors carry the search position from one call to the next, so the loop
        // visits the link values in turn until none is left.
        while (REC_GetSource(rec, &lf, &ls, &lt->link_tag) == 0) {
            FieldDesc sf, ss;
            // When the sequence number sits in the same field as the link, it is looked for in
            // that occurrence only; otherwise the number of another occurrence would be taken for
            // this one. In a different field there is no occurrence to match, so 0 is passed.
            uint16_t from = lt->seq_tag.tag_entry == lt->link_tag.tag_entry ? lf.occurrence : 0;
            bool found = LNK_FirstValue(rec, &lt->seq_tag, from, &sf, &ss);
            // The last argument tells whether the record already holds a sequence value for this
            // link.
            int rc = LNK_GetSequence(pool, link, lt, rec, &lf, &ls, lf.occurrence, found ? 1 : 0);
            if (rc < 0) return rc;
            *changed = true;
        }
    }
    return 0;
}

// Missing, non-numeric and negative values all become 0, which means no lines in between.
int readRecMess(const BatchParmList *command) {
    long n = std::atol(BAT_Param(command, "RECMESS"));
    return n > 0 ? static_cast<int>(n) : 0;
}

} // namespace

// Walks the file once and enters each record into all chosen indexes before the next record is
// read. The first failure ends the walk; entries made until then are not taken back here.
int BAT_Index(BatchParmList *command, BatchReply *) {
    char save[2], indexes[BAT_VALUE_MAX + 1];
    BAT_ParmCopy(command, "SAVE", save, BAT_ParmDefault(command, "SAVE"), 1, 1);
    BAT_ParmCopy(command, "INDEX", indexes, nullptr, BAT_VALUE_MAX, 1);
    BAT_MsgLog(BAT_Format("POOL=%s FILE=%s INDEX=%s SAVE=%s", BAT_Param(command, "POOL"),
                          BAT_Param(command, "FILE"), BAT_Param(command, "INDEX"),
                          BAT_Param(command, "SAVE"))
                   .c_str(),
               0);
    int rc = BAT_SelectPoolParm(command);
    if (rc == 0) rc = BAT_SelectFile(command);
    if (rc != 0) return rc;
    std::vector<int16_t> selected(DBM_MAX_FILE + 1);
    // An empty INDEX means all indexes, unlike the empty FILES of DELETE, which selects nothing.
    BAT_GetList(indexes[0] != '\0' ? indexes : "ALL", selected.data(), DBM_MAX_FILE);
    Progress progress;
    progress.every = readRecMess(command);
    BatchPoolGuard guard;
    rc = BAT_PoolOpenPerm('R', save[0], kRightPool);
    if (rc < 0) return rc;
    guard.open = true;
    DataDictPool *pool = ddPool();
    DataDictFile *file = COMM.current_file->dd_file;
    int32_t last = 0;
    // The last id only serves the progress line; if it cannot be read, 0 is shown and the job
    // still runs.
    if (DBM_LastId(pool->name, file->number, &last) >= 0) progress.last = last;
    rc = eachRecord(pool->name, file, [&](Record *rec, const uint8_t *) {
        for (DataDictIndex *index = file->indexes; index; index = index->next) {
            // The bound is tested before the subscript: an index with a number beyond the list can
            // be reached only through ALL.
            if (selected[0] == 0 && (index->number > DBM_MAX_FILE || selected[index->number] == 0))
                continue;
            int result = IDX_Index(pool, index, rec, 'I');
            if (result < 0) return result;
        }
        progress.step();
        return 0;
    });
    progress.line();
    int closed = guard.close();
    return rc < 0 ? rc : (closed < 0 ? closed : 0);
}

// Enters the links of the file's records anew. With SEQU=Y the sequence counters are cleared
// first, then each record is renumbered, stored and linked, in that order, so that LNK_Link is
// given the record with its new numbers.
int BAT_Link(BatchParmList *command, BatchReply *) {
    char save[2], sequ[2], links[BAT_VALUE_MAX + 1];
    BAT_ParmCopy(command, "SAVE", save, BAT_ParmDefault(command, "SAVE"), 1, 1);
    BAT_ParmCopy(command, "SEQU", sequ, nullptr, 1, 1);
    BAT_ParmCopy(command, "LINK", links, nullptr, BAT_VALUE_MAX, 1);
    BAT_MsgLog(BAT_Format("POOL=%s FILE=%s SAVE=%s SEQU=%s LINK=%s", BAT_Param(command, "POOL"),
                          BAT_Param(command, "FILE"), BAT_Param(command, "SAVE"),
                          BAT_Param(command, "SEQU"), BAT_Param(command, "LINK"))
                   .c_str(),
               0);
    int rc = BAT_SelectPoolParm(command);
    if (rc == 0) rc = BAT_SelectFile(command);
    if (rc != 0) return rc;
    // Link numbers have their own range, separate from the file numbers. A link with a higher
    // number is chosen only by ALL.
    constexpr int kMaxLink = 100;
    std::vector<int16_t> selected(kMaxLink + 1);
    BAT_GetList(links[0] != '\0' ? links : "ALL", selected.data(), kMaxLink);
    auto chosen = [&](const DataDictLink *link) {
        return selected[0] != 0 || (link->number <= kMaxLink && selected[link->number] != 0);
    };
    const bool renumber = sequ[0] == 'Y';
    Progress progress;
    progress.every = readRecMess(command);
    BatchPoolGuard guard;
    rc = BAT_PoolOpenPerm('R', save[0], kRightPool);
    if (rc < 0) return rc;
    guard.open = true;
    DataDictPool *pool = ddPool();
    DataDictFile *file = COMM.current_file->dd_file;
    if (renumber)
        for (DataDictLink *link = file->links; link; link = link->next) {
            // Only links with a link file and both counter values set have a counter to clear.
            if (!chosen(link) || link->list == 0 || link->sequence == 0 || link->sequence2 == 0)
                continue;
            // Has to be finished before the first record is read: clearing later would start the
            // numbering again in the middle of the file.
            rc = SEQ_Clear(pool->name, link->sequence, link->sequence2);
            if (rc < 0) return rc;
        }
    int32_t last = 0;
    if (DBM_LastId(pool->name, file->number, &last) >= 0) progress.last = last;
    rc = eachRecord(pool->name, file, [&](Record *rec, const uint8_t *key) {
        if (renumber) {
            bool changed = false;
            // All chosen links number the record in memory first, so it is written back once,
            // however many links it has.
            for (DataDictLink *link = file->links; link; link = link->next) {
                if (!chosen(link) || link->list == 0) continue;
                int result = sequenceRecord(pool, link, rec, &changed);
                if (result < 0) return result;
            }
            if (changed) {
                // DBM_Update below stores the raw buffer, so the head fields must be back in that
                // buffer first.
                REC_PutHead(rec);
                // The walk hands the key over as constant, while the datum wants a pointer it may
                // write through, hence the copy.
                uint8_t k[4];
                std::memcpy(k, key, 4);
                DbmDatum kd{4, k};
                DbmDatum dd{rec->length, rec->buffer};
                int result = DBM_Update(pool->name, file->number, &kd, &dd);
                if (result < 0) return result;
            }
        }
        // A pass of its own after the renumbering, and it also takes the links without a link file
        // that the pass above leaves out.
        for (DataDictLink *link = file->links; link; link = link->next) {
            if (!chosen(link)) continue;
            int result = LNK_Link(pool, link, rec, 'I');
            if (result < 0) return result;
        }
        progress.step();
        return 0;
    });
    progress.line();
    int closed = guard.close();
    return rc < 0 ? rc : (closed < 0 ? closed : 0);
}


// ---- DELETE, DELMASTER, DELREC ----

namespace {

// Empties (and with drop removes) the chosen files of the pool in dictionary order; Util 184
// per file. The first failure ends the run.
int emptyFiles(const std::vector<int16_t> &selected, bool all, bool drop) {
    const char *pool = ddPool()->name;
    for (const DataDictFile *file = ddPool()->files; file != nullptr; file = file->next) {
        if (file->number < 1 || file->number > DBM_MAX_FILE) continue;
        if (!all && selected[file->number] == 0) continue;
        // The content goes first, and the file itself is removed only when that succeeded. Files
        // emptied before a later failure stay empty.
        int rc = DBM_DeleteFile(pool, file->number);
        if (rc == 0 && drop) rc = DBM_DropFile(pool, file->number);
        if (rc != 0) return rc;
        BAT_MsgText(BAT_Format("%d", file->number).c_str(), 184);
    }
    return 0;
}

} // namespace

// Empties the listed files of the pool without regard to what belongs together; DELMASTER works
// out the files that depend on one record file.
int BAT_Delete(BatchParmList *command, BatchReply *) {
    char save[2], drop[2], files[BAT_VALUE_MAX + 1];
    BAT_ParmCopy(command, "SAVE", save, BAT_ParmDefault(command, "SAVE"), 1, 1);
    BAT_ParmCopy(command, "DROP", drop, BAT_ParmDefault(command, "DROP"), 1, 1);
    BAT_ParmCopy(command, "FILES", files, nullptr, BAT_VALUE_MAX, 1);
    BAT_MsgLog(BAT_Format("POOL=%s SAVE=%s FILES=%s DROP=%s", BAT_Param(command, "POOL"),
                          BAT_Param(command, "SAVE"), BAT_Param(command, "FILES"),
                          BAT_Param(command, "DROP"))
                   .c_str(),
               0);
    int rc = BAT_SelectPoolParm(command);
    if (rc != 0) return rc;
    BatchPoolGuard guard;
    rc = BAT_PoolOpenPerm('R', save[0], kRightPool);
    if (rc < 0) return rc;
    guard.open = true;
    std::vector<int16_t> selected(DBM_MAX_FILE + 1);
    BAT_GetList(files, selected.data(), DBM_MAX_FILE); // empty selects nothing
    // Slot 0 is the flag for ALL. It is passed on separately, so that emptyFiles does not have to
    // know about the slot.
    rc = emptyFiles(selected, selected[0] != 0, drop[0] == 'Y');
    int closed = guard.close();
    return rc != 0 ? rc : closed;
}

// The set of files comes from the dictionary: a file 10 with a link list 11 and an index list 12
// has the files 10, 11 and 12 emptied. They stay in the pool, as drop is false.
int BAT_DelMaster(BatchParmList *command, BatchReply *) {
    char save[2];
    BAT_ParmCopy(command, "SAVE", save, BAT_ParmDefault(command, "SAVE"), 1, 1);
    int rc = BAT_SelectPoolParm(command);
    if (rc == 0) rc = BAT_SelectFile(command);
    // Written before the result is tested, so that a call with a wrong pool or file name is in the
    // log as well.
    BAT_MsgLog(BAT_Format("POOL=%s FILE=%s SAVE=%s", BAT_Param(command, "POOL"),
                          BAT_Param(command, "FILE"), BAT_Param(command, "SAVE"))
                   .c_str(),
               0);
    if (rc != 0) return rc;
    BatchPoolGuard guard;
    rc = BAT_PoolOpenPerm('U', save[0], kRightPool);
    if (rc < 0) return rc;
    guard.open = true;
    // The record file, the link file of each link and the index file of each index.
    const DataDictFile *master = COMM.current_file->dd_file;
    // Flags and not a list of numbers: a file that several links or indexes share is emptied once.
    std::vector<int16_t> selected(DBM_MAX_FILE + 1);
    selected[master->number] = 1;
    for (const DataDictLink *link = master->links; link; link = link->next)
        if (link->list >= 1 && link->list <= DBM_MAX_FILE) selected[link->list] = 1;
    for (const DataDictIndex *index = master->indexes; index; index = index->next)
        if (index->list_file != nullptr && index->list_file->number <= DBM_MAX_FILE)
            selected[index->list_file->number] = 1;
    rc = emptyFiles(selected, false, false);
    int closed = guard.close();
    return rc != 0 ? rc : closed;
}

// Reads the record, asks whether it may go and only then deletes it. The outcome is logged under
// the same "file [id]" text for success and failure.
int BAT_DelRecord(BatchParmList *command, BatchReply *) {
    long idn = std::atol(BAT_Param(command, "IDN"));
    // Tested before any pool is selected. Text that is no number becomes 0 and is refused here
    // too.
    if (idn < 1 || idn > REC_MAX_ID) return BAT_E_PARAM;
    int rc = BAT_SelectPoolParm(command);
    if (rc == 0) rc = BAT_SelectFile(command);
    if (rc != 0) return rc;
    BAT_MsgLog(BAT_Format("POOL=%s FILE=%s IDN=%ld", BAT_Param(command, "POOL"),
                          BAT_Param(command, "FILE"), idn)
                   .c_str(),
               0);
    BatchPoolGuard guard;
    rc = BAT_PoolOpenPerm('U', 'Y', kRightPool);
    if (rc < 0) return rc;
    guard.open = true;
    OwnedRecord owned;
    rc = UTL_ReadRecord(static_cast<uint32_t>(idn), &owned.rec);
    if (rc == 0) {
        DataBuffer messages{};
        MEM_DataInit(&messages, 2000);
        // The check has to see the record before the delete, since a refusal must leave the record
        // and its links untouched.
        rc = CHK_Delete(&messages, &owned.rec);
        // A refusal comes back as a check message: other records link to this one.
        if (rc == 0 && messages.length > 0) {
            BAT_UpdateError(&messages, BAT_MsgText);
            rc = CHK_E_LINKED;
        }
        MEM_DataFree(&messages);
        if (rc == 0) rc = REC_Delete(ddPool(), COMM.current_file->dd_file, &owned.rec);
        if (rc > 0) rc = BAT_E_NO_RECORD; // not stored after all
    }
    std::string what = BAT_Format("%s [%ld]", COMM.current_file->name, idn);
    if (rc == 0) {
        BAT_MsgLog(what.c_str(), 182);
    } else {
        BAT_MsgError(what.c_str(), rc);
    }
    int closed = guard.close();
    return rc != 0 ? rc : closed;
}

// ---- UNLOAD, LOAD, STOP_LOAD ----
//
// Dump file: entries one after the other, in file-number and key order, no header:
//   offset  width  content (numbers big-endian)
//        0      2  database file number
//        2      2  key length n
//        4      2  data length m of this piece (at most 50,000)
//        6      1  0
//        7      1  piece: 0 an item in one piece; else 1, 2 ... and 255 for its last piece
//        8      n  key
//      8+n      m  data

namespace {

constexpr int kDumpHead = 8;
constexpr int kLastPiece = 255;
constexpr int kDumpOpen = -13;   // the dump file cannot be created or opened
constexpr int kDumpDamaged = BAT_E_DUMP;
constexpr int kDumpWrite = -16;  // the dump file cannot be written

// "/data/cat" gives "/data", and a name without a slash gives "." for the current folder.
std::string folderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The dump or list file that DATA names: inside [Directories] Data or the pool's own folder;
// the default is the pool's Path + ".unl". 0, or -11 for a name that leads elsewhere.
int dataPath(const BatchParmList *command, bool dflt, std::string *out) {
    const char *poolPath = PAR_GetString(COMM.config_set, ddPool()->name, "Path");
    std::string data = BAT_Param(command, "DATA");
    if (data.empty()) {
        // UNLOAD and LOAD pass dflt and may leave DATA out; STOP_LOAD does not and must name its
        // file.
        if (!dflt || poolPath == nullptr || poolPath[0] == '\0') return BAT_E_PARAM;
        *out = std::string(poolPath) + ".unl";
        return 0;
    }
    // Done before the test for "..", so that a parent step written with backslashes is recognised
    // as well.
    for (char &c : data)
        if (c == '\\') c = '/';
    if (BAT_HasDotDot(data.c_str())) return BAT_E_PARAM;
    std::string full = data;
    const std::string dataFolder = BAT_Folder(BAT_PATH_DATA);
    // A bare name such as "cat.unl" is placed in the data folder. A name that begins with a slash
    // or a dot is taken as given and has to pass the folder test below like the others.
    if (data[0] != '/' && data[0] != '.') full = (dataFolder.empty() ? "." : dataFolder) + "/" + data;
    char real[BAT_PATH_MAX];
    // The folders are compared with the resolved path, because a link inside the folder could lead
    // out of it while the written name looks right.
    if (BAT_RealPath(full.c_str(), real) != 0) return BAT_E_PARAM;
    bool ok = !dataFolder.empty() && BAT_PathInside(real, dataFolder.c_str());
    // Second chance: the folder that holds the pool's own files, taken from its Path. When neither
    // folder is configured no explicit name is accepted.
    if (!ok && poolPath != nullptr && poolPath[0] != '\0')
        ok = BAT_PathInside(real, folderOf(poolPath).c_str());
    if (!ok) return BAT_E_PARAM;
    *out = full;
    return 0;
}

// FILES of UNLOAD and LOAD: empty or "ALL..." takes every number, else up to 999 numbers
// between blanks, commas or semicolons.
std::vector<bool> dumpFiles(const char *text) {
    // Indexed by the file number; slot 0 carries no meaning here, in contrast to the lists that
    // BAT_GetList fills.
    std::vector<bool> take(DBM_MAX_FILE + 1, false);
    if (text[0] == '\0' || strncasecmp(text, "ALL", 3) == 0) {
        take.assign(DBM_MAX_FILE + 1, true);
        return take;
    }
    const char *p = text;
    for (int n = 0; *p != '\0' && n < DBM_MAX_FILE; ++n) {
        while (*p == ' ' || *p == ',' || *p == ';')
            ++p;
        char *end = nullptr;
        long number = std::strtol(p, &end, 10);
        // The list ends at the first text that is no number: "5 x 9" takes file 5 only. Separators
        // at the end also stop here.
        if (end == p) break;
        // A number out of range is ignored and the rest of the list still counts.
        if (number >= 1 && number <= DBM_MAX_FILE) take[number] = true;
        p = end;
    }
    return take;
}

// High byte first, so a dump does not depend on the byte order of the machine: 50000 becomes C3
// 50. Only the low 16 bits are kept, which the piece limit of 50,000 fits into.
void putHW(uint8_t *at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

uint32_t getHW(const uint8_t *at) { return (static_cast<uint32_t>(at[0]) << 8) | at[1]; }

// Head, key and data in this order, as BAT_DumpRead takes them back. False at the first short
// write; the file then ends in a broken entry, and the caller has to discard it.
bool writeEntry(FILE *out, int file, const uint8_t *key, int keyLen, const uint8_t *data,
                uint32_t length, int piece) {
    uint8_t head[kDumpHead];
    putHW(head, static_cast<uint32_t>(file));
    putHW(head + 2, static_cast<uint32_t>(keyLen));
    putHW(head + 4, length);
    head[6] = 0;
    head[7] = static_cast<uint8_t>(piece);
    return std::fwrite(head, 1, kDumpHead, out) == kDumpHead &&
           std::fwrite(key, 1, keyLen, out) == static_cast<size_t>(keyLen) &&
           (length == 0 || std::fwrite(data, 1, length, out) == length);
}

// Writes every item of one file; *entries counts the entries written. 0, a read error, or
// -16 for a failed write.
int unloadFile(FILE *out, const char *pool, int file, int keyLen, long *entries) {
    std::vector<uint8_t> key(kKeyRoom), buffer(kPiece);
    DbmCursor cursor{};
    DbmContinuation cont{};
    DbmDatum k{static_cast<uint32_t>(keyLen), key.data()};
    DbmDatum d{kPiece, buffer.data()};
    int rc = DBM_Set(pool, file, &k, &cursor, &d, &cont);
    while (rc == DBM_OK || rc == DBM_MORE) {
        if (int stop = BAT_Yield(); stop < 0) return stop;
        // 0 marks an item that came in one read; 1 starts the count for an item with more pieces
        // to come.
        int piece = rc == DBM_OK ? 0 : 1;
        for (;;) {
            // The result of the read decides the number: more to come gives the running count, the
            // end of a split item gives 255. An item that arrives as 50,000, 50,000 and 20,000
            // bytes is written as pieces 1, 2 and 255.
            int number = rc == DBM_MORE ? (piece < kLastPiece ? piece : kLastPiece - 1)
                                        : (piece == 0 ? 0 : kLastPiece);
            if (!writeEntry(out, file, key.data(), keyLen, buffer.data(), d.length, number))
                return kDumpWrite;
            // Counts pieces, so the split item above adds 3 here, while LOAD counts it as 1 item.
            ++*entries;
            if (rc != DBM_MORE) break;
            d = {kPiece, buffer.data()};
            rc = DBM_Next(pool, file, &d, &cont);
            if (rc < 0) return rc;
            ++piece;
        }
        d = {kPiece, buffer.data()};
        rc = DBM_Get(pool, file, &k, &cursor, &d, &cont);
    }
    return rc < 0 ? rc : 0;
}

// File 7 with 42 gives "FILE 007  00000042". The message number tells the unload line, 101, from
// the load line, 100.
void dumpLine(int file, long count, int message) {
    BAT_MsgLog(BAT_Format("FILE %3.3d  %8.8ld", file, count).c_str(), message);
}

} // namespace

// Reads one entry into the caller's DumpEntry, whose data must point to room for BAT_DUMP_PIECE
// bytes. DBM_EOF is returned only when the file ends exactly between two entries; an end inside an
// entry is damage. The fields are meaningful only after the result 0.
int BAT_DumpRead(FILE *in, DumpEntry *entry) {
    if (in == nullptr || entry == nullptr || entry->data == nullptr) return BAT_E_PARAM;
    uint8_t head[kDumpHead];
    size_t got = std::fread(head, 1, kDumpHead, in);
    if (got == 0) return DBM_EOF;
    if (got != kDumpHead) return BAT_E_DUMP;
    entry->file = static_cast<uint16_t>(getHW(head));
    entry->key_length = static_cast<uint16_t>(getHW(head + 2));
    entry->data_length = static_cast<uint16_t>(getHW(head + 4));
    entry->piece = head[7];
    // The lengths come from the file, so they are checked before they are used as read sizes for
    // the key and data buffers.
    if (head[6] != 0 || entry->key_length < 1 || entry->key_length > BAT_DUMP_KEY ||
        entry->data_length > BAT_DUMP_PIECE)
        return BAT_E_DUMP;
    if (std::fread(entry->key, 1, entry->key_length, in) != entry->key_length) return BAT_E_DUMP;
    if (entry->data_length > 0 &&
        std::fread(entry->data, 1, entry->data_length, in) != entry->data_length)
        return BAT_E_DUMP;
    return 0;
}

namespace {

// The start UNLOAD and LOAD share: the pool, the dump's path inside its folders, the files
// taken, and the log line. 0, or the failure (logged).
int dumpStart(BatchParmList *command, std::string *path, std::vector<bool> *take) {
    int rc = BAT_SelectPoolParm(command);
    if (rc != 0) return rc;
    // A failure is held back until the log line is written, which then shows DATA as it was given.
    rc = dataPath(command, true, path);
    char files[BAT_VALUE_MAX + 1];
    BAT_ParmCopy(command, "FILES", files, nullptr, BAT_VALUE_MAX, 0);
    BAT_MsgLog(BAT_Format("POOL=%s FILES=%s DATA=%s", BAT_Param(command, "POOL"), files,
                          rc == 0 ? path->c_str() : BAT_Param(command, "DATA"))
                   .c_str(),
               0);
    if (rc != 0) {
        BAT_MsgError(BAT_Param(command, "DATA"), rc);
        return rc;
    }
    *take = dumpFiles(files);
    return 0;
}

} // namespace

int BAT_DumpUnload(BatchParmList *command, BatchReply *) {
    std::string path;
    std::vector<bool> take;
    int rc = dumpStart(command, &path, &take);
    if (rc != 0) return rc;
    // Written under a temporary name beside the dump and renamed when complete: a failed or
    // killed unload leaves the old dump as it was.
    std::string temp = path + BAT_Format(".%ld.tmp", static_cast<long>(getpid()));
    // The dump holds the whole pool: no rights for others, as the pool files have none.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0660);
    FILE *out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (out == nullptr) {
        // If the descriptor was opened but got no stream, it still has to be closed by hand.
        if (fd >= 0) ::close(fd);
        BAT_MsgError(path.c_str(), kDumpOpen);
        return kDumpOpen;
    }
    BatchPoolGuard guard;
    rc = BAT_PoolOpenPerm('I', 'N', kRightPool);
    if (rc < 0) {
        std::fclose(out);
        std::remove(temp.c_str());
        return rc;
    }
    guard.open = true;
    // Only a negative result of the open is a failure; a positive one is cleared, or the loop
    // below would not start.
    rc = 0;
    const char *pool = ddPool()->name;
    for (int file = 1; file <= DBM_MAX_FILE && rc == 0; ++file) {
        int keyLen = 0;
        // Numbers that the pool does not hold are passed over, so ALL can simply run through the
        // whole range.
        if (!take[file] || DBM_FileInfo(pool, file, nullptr, nullptr, &keyLen, nullptr) < 0)
            continue;
        if (keyLen <= 0 || keyLen > DBM_MAX_KEY) continue;
        long entries = 0;
        rc = unloadFile(out, pool, file, keyLen, &entries);
        if (rc == kDumpWrite) BAT_MsgError(path.c_str(), rc);
        if (rc == 0) dumpLine(file, entries, 101);
    }
    // The pool is released before the flush to disk, as nothing more is read from it.
    int closed = guard.close();
    // The data is forced to disk before the rename, so that the dump's name does not come to stand
    // for a file whose content is not yet stored.
    bool written = std::fflush(out) == 0 && fsync(fileno(out)) == 0;
    // fclose stands first so that it runs even when the flush failed; the other order would skip
    // it and leak the stream.
    written = std::fclose(out) == 0 && written;
    if (rc == 0 && !written) {
        BAT_MsgError(path.c_str(), kDumpWrite);
        rc = kDumpWrite;
    }
    if (rc == 0 && std::rename(temp.c_str(), path.c_str()) != 0) {
        BAT_MsgError(path.c_str(), kDumpWrite);
        rc = kDumpWrite;
    }
    // Covers failed reads, a stop, failed writes and a failed rename alike. A failed close of the
    // pool does not count here: the dump is complete and stays, and only the result reports it.
    if (rc != 0) std::remove(temp.c_str());
    return rc != 0 ? rc : closed;
}

// Reads the dump entry by entry, joins split items and stores them in the files of the pool. Items
// stored before a failure are not taken back here.
int BAT_DumpLoad(BatchParmList *command, BatchReply *) {
    std::string path;
    std::vector<bool> take;
    int rc = dumpStart(command, &path, &take);
    if (rc != 0) return rc;
    FILE *in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        BAT_MsgError(path.c_str(), kDumpOpen);
        return kDumpOpen;
    }
    // Closes the dump on the returns below, whichever is taken.
    struct Closer {
        FILE *f;
        ~Closer() { std::fclose(f); }
    } closer{in};
    BatchPoolGuard guard;
    rc = BAT_PoolOpenPerm('R', 'N', kRightPool);
    if (rc < 0) return rc;
    guard.open = true;
    rc = 0;
    const char *pool = ddPool()->name;
    // No file number from the dump can equal -1, so the first entry always goes through the change
    // of file below.
    int current = -1;
    long count = 0;
    char type = ' ';
    std::vector<uint8_t> key, whole, piece;
    int expected = 0; // next piece number of an item in several pieces; 0 none open
    auto damaged = [&](const char *what) {
        BAT_MsgText(BAT_Format("%s (file %d)", what, current).c_str(), 0);
        BAT_MsgError(path.c_str(), kDumpDamaged);
        return kDumpDamaged;
    };
    DumpEntry entry{};
    piece.resize(kPiece);
    entry.data = piece.data();
    for (;;) {
        if ((rc = BAT_Yield()) < 0) break;
        int got = BAT_DumpRead(in, &entry);
        if (got == DBM_EOF) break;
        if (got < 0) {
            rc = damaged("entry cut short or too long");
            break;
        }
        int file = entry.file;
        uint32_t keyLen = entry.key_length, length = entry.data_length;
        int number = entry.piece;
        if (file != current) {
            // An item cannot run on into another file, so an open one at this point has lost its
            // last piece.
            if (expected != 0) {
                rc = damaged("item without its last piece");
                break;
            }
            if (current >= 0) dumpLine(current, count, 100);
            current = file;
            count = 0;
            int fileKey = 0;
            // The type and the existence of the file come from the pool and not from the dump; a
            // file that the pool does not have ends the load.
            rc = DBM_FileInfo(pool, file, nullptr, &type, &fileKey, nullptr);
            if (rc < 0) break;
            rc = 0;
        }
        std::vector<uint8_t> k(entry.key, entry.key + keyLen);
        // The pieces 1 to 255 of one item are joined before it is stored.
        if (number == 0) {
            // A complete item while another is still open means that pieces of the open one are
            // missing.
            if (expected != 0) {
                rc = damaged("item without its last piece");
                break;
            }
            whole.assign(piece.begin(), piece.begin() + length);
        } else {
            bool first = expected == 0;
            // An item opens with piece 1. A later piece must have the same key and be either the
            // next number or 255. The pieces 1, 2, 255 pass; 1, 3 fails, as 2 was expected, and so
            // does an item that begins with 255.
            if ((first && number != 1) || (!first && k != key) ||
                (!first && number != kLastPiece && number != expected)) {
                rc = damaged("pieces out of sequence");
                break;
            }
            if (first) {
                key = k;
                whole.clear();
            }
            whole.insert(whole.end(), piece.begin(), piece.begin() + length);
            // After the last piece no item is open and the joined data goes on to be stored;
            // otherwise the next entry is read first.
            expected = number == kLastPiece ? 0 : number + 1;
            if (expected != 0) continue;
        }
        // Tested only now, so that the pieces of files that are not taken are still checked for
        // their order.
        if (file < 1 || file > DBM_MAX_FILE || !take[file]) continue;
        DbmDatum kd{keyLen, k.data()};
        if (type == 'L') {
            // An entry's first byte counts its further inserts: each is loaded again.
            for (size_t at = 0; at + 4 <= whole.size() && rc >= 0; at += 4) {
                uint8_t one[4] = {0, whole[at + 1], whole[at + 2], whole[at + 3]};
                // A count of 2 in the first byte gives three calls: the entry 02 00 01 05 loads id
                // 261 three times. The stored id itself goes in with a first byte of 0.
                for (int times = whole[at]; times >= 0 && rc >= 0; --times) {
                    DbmDatum id{4, one};
                    rc = DBM_ListLoad(pool, file, &kd, &id);
                }
            }
        } else {
            DbmDatum dd{static_cast<uint32_t>(whole.size()), whole.data()};
            rc = DBM_Load(pool, file, &kd, &dd);
        }
        if (rc < 0) break;
        rc = 0;
        ++count;
    }
    if (rc == 0 && expected != 0) rc = damaged("item without its last piece");
    // Closes the line of the last file. An empty dump is a success and logs file 0 with count 0.
    if (rc == 0) dumpLine(current < 0 ? 0 : current, count, 100);
    int closed = guard.close();
    return rc != 0 ? rc : closed;
}

int BAT_StopLoad(BatchParmList *command, BatchReply *) {
    BAT_MsgLog(BAT_Format("POOL=%s DBFILE=%s DATA=%s", BAT_Param(command, "POOL"),
                          BAT_Param(command, "DBFILE"), BAT_Param(command, "DATA"))
                   .c_str(),
               0);
    int rc = BAT_SelectPoolParm(command);
    if (rc != 0) return rc;
    long file = std::atol(BAT_Param(command, "DBFILE"));
    if (file < 1 || file > DBM_MAX_FILE) return BAT_E_PARAM;
    std::string path;
    // No default path: the pool's own dump is no stop word list, so DATA has to be given.
    rc = dataPath(command, false, &path);
    if (rc != 0) {
        BAT_MsgError(BAT_Param(command, "DATA"), rc);
        return rc;
    }
    BatchPoolGuard guard;
    rc = BAT_PoolOpenPerm('R', 'Y', kRightPool);
    if (rc < 0) return rc;
    guard.open = true;
    int count = 0;
    rc = IMP_Stoplist(ddPool()->name, static_cast<int>(file), path.c_str(), &count);
    int closed = guard.close();
    // Logged for a failed import too, with the count that it had reached.
    BAT_MsgLog(BAT_Format("%d", count).c_str(), 100);
    return rc < 0 ? rc : closed;
}

// ---- POOL_INIT, POOL_PROT ----

int BAT_PoolInit(BatchParmList *command, BatchReply *) {
    constexpr int kRightAdmin = 9; // application right ADM
    if (COMM.current_user == nullptr || USR_CheckPerm(COMM.current_user, kRightAdmin) != 0)
        return BAT_E_PERMISSION;
    BAT_MsgLog(BAT_Format("POOL=%s", BAT_Param(command, "POOL")).c_str(), 0);
    int rc = BAT_SelectPoolParm(command);
    if (rc != 0) return rc;
    const char *name = ddPool()->name;
    const char *path = PAR_GetString(COMM.config_set, name, "Path");
    // Refused before an open pool is closed, so a pool without a configured path stays as it was.
    if (path == nullptr || path[0] == '\0') return BAT_E_NO_POOL;
    // This process may itself hold the pool open; that has to end before the files are formatted.
    if (DBM_FindPool(name) != nullptr) DBM_ClosePool(name);
    // The storage engine takes the pool's lock before it formats anything: a pool that another
    // process holds open is refused here and left as it is.
    rc = DBM_InitPool(name, path);
    if (rc < 0) {
        BAT_MsgError("POOL_INIT", rc);
        return rc;
    }
    rc = DBM_OpenPool(name, path, 'R', 'W');
    if (rc < 0) return rc;
    // Works on the opened pool, and so comes after the format and the open. The close runs
    // whatever its result, and its failure is the one returned.
    rc = POOL_Init(ddPool());
    int closed = DBM_ClosePool(name);
    return rc != 0 ? rc : closed;
}

int BAT_PoolProt(BatchParmList *command, BatchReply *) {
    int rc = BAT_SelectPoolParm(command);
    if (rc != 0) return rc;
    const char *files = BAT_Param(command, "FILES");
    const bool all = strncasecmp(files, "ALL", 3) == 0;
    // An empty or non-numeric FILES gives 0, which passes the range test and skips the file loop:
    // only the report on the pool itself is written.
    long single = all ? 0 : std::atol(files);
    if (single < 0 || single > DBM_MAX_FILE) return BAT_E_PARAM;
    BatchPoolGuard guard;
    rc = BAT_PoolOpenPerm('I', 'N', kRightPool);
    if (rc < 0) return rc;
    guard.open = true;
    const char *pool = ddPool()->name;
    char text[DBM_PROTOCOL_SIZE];
    rc = DBM_Protocol(text, pool, 0);
    if (rc == 0) BAT_MsgProt(text, 0);
    int result = 0;
    for (int file = all ? 1 : static_cast<int>(single); file >= 1 && file <= DBM_MAX_FILE;
         ++file) {
        // A number that the pool does not hold gives no report and no failure, both for ALL and
        // for a single file.
        if (DBM_FileInfo(pool, file, nullptr, nullptr, nullptr, nullptr) >= 0) {
            result = DBM_Protocol(text, pool, file);
            if (result == 0) {
                std::string report = text;
                int32_t keys = 0;
                result = DBM_Count(pool, file, &keys);
                if (result >= 0) report += BAT_Format("COUNT=%ld\n", static_cast<long>(keys));
                BAT_MsgProt(report.c_str(), 0);
            }
        }
        if (!all) break;
    }
    int closed = guard.close();
    // With ALL a file that cannot be reported does not end the run, and its result is not
    // returned; a single file hands its failure back.
    if (all) return closed;
    return result < 0 ? result : closed;
}

// ---- UPDATE ----

namespace {

constexpr int kRightUpdate = 3;  // UPD of the batch function rights
constexpr int kMsgRead = 152;    // Util: "%s" records read
constexpr int kScriptOutput = 2000;

// Reads the first record of the file whose id is at least from into rec in stored form, whole:
// a record longer than the buffer is read again with a buffer of its length. 0 with *id, 3
// when no record follows, else the read error.
int recordFrom(const char *pool, const DataDictFile *file, uint32_t from, std::vector<uint8_t> &buffer,
               Record *rec, uint32_t *id) {
    uint8_t key[4];
    MEM_PutFW(key, static_cast<int32_t>(from));
    // A new cursor for each call: the position comes from the id alone, so records stored between
    // two calls leave no stale position behind.
    DbmCursor cursor{};
    DbmDatum k{4, key};
    DbmDatum d{static_cast<uint32_t>(buffer.size()), buffer.data()};
    DbmContinuation cont{};
    int rc = DBM_Set(pool, file->number, &k, &cursor, &d, &cont);
    if (rc != DBM_OK && rc != DBM_MORE) return rc;
    *id = static_cast<uint32_t>(MEM_GetFW(key));
    if (rc == DBM_MORE) {
        DbmDatum exact{4, key};
        int32_t length = 0;
        rc = DBM_GetLength(pool, file->number, &exact, &length);
        if (rc != DBM_OK) return rc;
        if (length <= 0) return BAT_E_NO_RECORD;
        // The caller's buffer stays at the larger size, so a later record of this length is read
        // in one go.
        buffer.resize(static_cast<size_t>(length));
        d = {static_cast<uint32_t>(length), buffer.data()};
        DbmContinuation whole{};
        rc = DBM_Read(pool, file->number, &exact, &d, &whole);
        // The buffer has exactly the stored length, so more data to come is an error here and not
        // a reason to read on.
        if (rc != DBM_OK) return rc < 0 ? rc : DBM_E_CONTINUE;
    }
    if (d.length < REC_HEAD_SIZE) return BAT_E_NO_RECORD;
    rc = REC_Init(rec, d.length, REC_INTERNAL);
    if (rc < 0) return rc;
    std::memcpy(rec->buffer, buffer.data(), d.length);
    REC_GetHead(rec);
    rec->id = *id;
    rec->field_cursor = rec->subfield_cursor = 0;
    return 0;
}

} // namespace

// Runs a script over the records from FROM to TO, one at a time: read in stored form, convert,
// expand the links, execute, convert back and store. Each step works on the result of the one
// before it, and the stored form is kept because the update needs the old record next to the new
// one.
int BAT_Update(BatchParmList *command, BatchReply *) {
    char save[2], all[2], script[31];
    BAT_ParmCopy(command, "SAVE", save, BAT_ParmDefault(command, "SAVE"), 1, 1);
    BAT_ParmCopy(command, "ALL", all, BAT_ParmDefault(command, "ALL"), 1, 1);
    BAT_ParmCopy(command, "SCRIPT", script, nullptr, 30, 1);
    BAT_MsgLog(BAT_Format("POOL=%s FILE=%s SCRFILE=%s SCRIPT=%s SAVE=%s ALL=%s",
                          BAT_Param(command, "POOL"), BAT_Param(command, "FILE"),
                          BAT_Param(command, "SCRFILE"), BAT_Param(command, "SCRIPT"),
                          BAT_Param(command, "SAVE"), BAT_Param(command, "ALL"))
                   .c_str(),
               0);
    int rc = BAT_SelectPoolParm(command);
    if (rc == 0) rc = BAT_SelectFile(command);
    if (rc != 0) return rc;

    // The script file lies in the script folder; a name leading out of it is refused.
    char path[BAT_PATH_MAX];
    rc = BAT_SafePath(BAT_PATH_SCRIPT, BAT_Param(command, "SCRFILE"), path);
    if (rc != 0) return rc;
    ScriptFileRequest req{};
    req.file = path;
    req.name = script;
    rc = SCR_ReadScript(&req);
    if (rc != 0) {
        if (req.error != nullptr && req.error[0] != '\0') BAT_MsgText(req.error, 0);
        return rc;
    }
    // Frees the script on the returns from here on. It is declared only after a successful read,
    // since the request is not freed on the failed path above.
    struct ScriptGuard {
        ScriptFileRequest *req;
        ~ScriptGuard() { SCR_Free(req); }
    } scriptGuard{&req};

    BatchPoolGuard guard;
    rc = BAT_PoolOpenPerm('U', save[0], kRightUpdate);
    if (rc < 0) return rc;
    guard.open = true;
    DataDictPool *pool = ddPool();
    DataDictFile *file = COMM.current_file->dd_file;

    // Ids compare as unsigned numbers; TO 0 or past the last issued id is the last issued id.
    const uint32_t from = static_cast<uint32_t>(std::strtoul(BAT_Param(command, "FROM"), nullptr, 10));
    uint32_t to = static_cast<uint32_t>(std::strtoul(BAT_Param(command, "TO"), nullptr, 10));
    const long every = readRecMess(command);
    int32_t last = 0;
    rc = DBM_LastId(pool->name, file->number, &last);
    if (rc < 0) return rc;
    // With 500 as the last id, TO=0 and TO=900 both become 500, and TO=200 stays.
    if (to == 0 || to > static_cast<uint32_t>(last)) to = static_cast<uint32_t>(last);

    long read = 0, stored = 0;
    // Two lines, records read and records stored, both against the highest id of the range. That
    // is an id and not a number of records, so a file with gaps ends below it.
    auto progress = [&]() {
        BAT_MsgLog(BAT_Format("%ld/%lu", read, static_cast<unsigned long>(to)).c_str(), kMsgRead);
        BAT_MsgLog(BAT_Format("%ld/%lu", stored, static_cast<unsigned long>(to)).c_str(),
                   kMsgProgress);
    };
    std::vector<uint8_t> buffer(REC_MaxRecLen() > 0 ? REC_MaxRecLen() : 65536);
    DataBuffer output{};
    MEM_DataInit(&output, kScriptOutput);
    char poolFile[8];
    // The first letter of the pool, a dash and three places of the file name, cut or filled with
    // blanks: a pool CAT with a file TITLE gives "C-TIT".
    std::snprintf(poolFile, sizeof poolFile, "%c-%-3.3s", COMM.current_pool->name[0],
                  COMM.current_file->name);
    int result = 0;
    for (uint32_t next = from; next <= to;) {
        if ((result = BAT_Yield()) < 0) break;
        OwnedRecord stored_{};
        uint32_t id = 0;
        rc = recordFrom(pool->name, file, next, buffer, &stored_.rec, &id);
        if (rc == 3) break; // no record follows
        if (rc != 0) {
            result = rc;
            break;
        }
        // The search returns the next id that exists, which may lie behind the range: with TO=20
        // and the ids 18 and 25 the walk stops here at 25.
        if (id > to) break;
        // Steps from the id that was found, so gaps cost no extra reads.
        next = id + 1;
        OwnedRecord ext;
        // The external form can be longer than the stored one. A record of 40,000 bytes gets at
        // least 80,000 bytes plus the length of one field.
        rc = REC_Init(&ext.rec, std::max<uint32_t>(REC_MaxRecLen(), stored_.rec.length * 2 + REC_MaxFldLen()),
                      REC_EXTERNAL);
        if (rc == 0) rc = REC_IntToExt(file, &ext.rec, &stored_.rec);
        if (rc != 0) {
            result = rc;
            break;
        }
        ext.rec.id = id;
        rc = REC_ExpandLink(COMM.current_pool, COMM.current_file, &ext.rec);
        if (rc != 0) {
            // Ends the job at once, without the final progress lines.
            MEM_DataFree(&output);
            return rc;
        }
        ++read;
        MEM_DataClear(&output);
        char idText[16];
        // Nine digits with leading zeros, so id 42 reaches the script as "000000042".
        std::snprintf(idText, sizeof idText, "%09lu", static_cast<unsigned long>(id));
        ScriptRunRequest run{};
        run.handle = req.handle;
        run.param_count = 3;
        // The order of the three parameters is what the scripts rely on: pool and file, user name,
        // record id.
        run.params[0] = poolFile;
        run.params[1] = COMM.current_user != nullptr ? COMM.current_user->name : "";
        run.params[2] = idText;
        run.record = &ext.rec;
        run.output = &output;
        int changed = 0;
        rc = SCR_Execute(&run, &changed);
        if (rc != 0) {
            result = rc;
            break;
        }
        // ALL=Y also stores records that the script left alone; otherwise only changed ones are
        // written and counted.
        if (changed || all[0] == 'Y') {
            rc = LNK_PrepRecord(pool, file, &ext.rec, nullptr, 'U');
            // Converted here with room for the whole record: the record services' own copy
            // holds MaxRecLen bytes and would cut a longer record.
            OwnedRecord in;
            if (rc == 0)
                rc = REC_Init(&in.rec, std::max<uint32_t>(REC_MaxRecLen(), ext.rec.length * 2),
                              REC_INTERNAL);
            if (rc == 0) rc = REC_ExtToInt(file, &ext.rec, &in.rec);
            if (rc == 0) {
                in.rec.id = id;
                REC_PutHead(&in.rec);
                // Gets the new record and the one read at the start of this round, so the old
                // state must not be altered in between.
                rc = REC_Update(pool, file, &in.rec, &stored_.rec);
            }
            if (rc != 0) {
                result = rc;
                break;
            }
            ++stored;
        }
        if (every > 0 && read % every == 0) progress();
        // Id plus 1 would have wrapped to 0 here, and the loop would start again from the
        // beginning.
        if (id == UINT32_MAX) break;
    }
    MEM_DataFree(&output);
    // Also written after a stop or an error, so the log shows how far the job came.
    progress();
    int closed = guard.close();
    if (result < 0) return result;
    return closed < 0 ? closed : 0;
}
