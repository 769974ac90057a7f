// Serials jobs: SUBS_RENEW (the subscriptions whose order falls due for renewal), CLAIM_ISS
// (claim letters for the expected issues that have not arrived) and BIND_VOLS (the volumes
// of bindable issues per title); and what the list jobs share: the record numbers of a file,
// sorting and printing a list.
//
// Claim table of CLAIM_ISS, 10-byte entries sorted as bytes on their first 6: vendor record
// number (4, big-endian), claim level (2), issue record number (4).
//
// The demo's subscriptions name their title in BIB with the copy sequence in SEQ; the vendor
// is VDR$L, or the vendor link VEN of a subscription without it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/batch/bat_circ.h"
#include "server/batch/bat_serials.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/charset.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/records/result_sets.h"
#include "server/records/sorting.h"
#include "server/services/utl.h"

// Runs three serials jobs on the pool that BAT_OpenGen opens, and supplies list helpers for other
// jobs. Renewal gathers record numbers, sorts them and prints them as one list. Claiming first
// collects the due issues in a byte table, sorts it, then passes over it twice, for paper letters
// and for mails, storing each issue after it is printed. Binding collects the volumes of all
// titles before it prints. The current file in COMM is shared state, so steps that switch it set
// it again before relying on it. This table starts with null pointers, and handlers test the
// services they need before calling them.
BatchSerialServices BAT_Serials = {nullptr, nullptr, nullptr, nullptr};

namespace {

using batcirc::SublibScope;

constexpr int RIGHT_LIST = 9;
constexpr int RIGHT_BIND = 20;
constexpr int RIGHT_CLAIM = 22;
constexpr int MSG_TITLES = 146;
constexpr int MSG_SELECT = 160, MSG_PAPER = 161, MSG_MAIL = 162, MSG_TEN_CLAIMS = 167;
// A level is the number of claims already made, so claimTest accepts levels 0 to 9 and claimIssue
// writes claims 1 to 10.
constexpr int MAX_CLAIMS = 10;
// Offsets 4 and 6 in claimPass and the sort length 6 in BAT_IssueClaim follow from this layout;
// change them together.
constexpr uint32_t ENTRY = 10;
constexpr uint32_t LIST_PIECE = 10000;

// A failed read and a stored zero both give 0, which the callers take as "no link".
long number(Record *rec, const char *ref) {
    long n = 0;
    return RCS_GetLong(rec, ref, &n) == 0 ? n : 0;
}

// A failed read gives an empty string, the same as an empty field. The size is capped at 255 so
// that the 256-byte buffer keeps room for the terminator.
std::string text(Record *rec, const char *ref, int size = 255) {
    char buf[256] = "";
    if (RCS_Get(rec, ref, buf, size < 255 ? size : 255) != 0) return std::string();
    return buf;
}

// Highest byte first, so that comparing bytes gives the same order as comparing numbers. Vendor
// 258, level 1 and issue 70000 become 00 00 01 02, 00 01, 00 01 11 70.
void putBE(std::vector<uint8_t> &t, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) t.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The inverse of putBE; the caller must have the given number of bytes left at p.
uint32_t getBE(const uint8_t *p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// Reads record id of the file of an application name into rec; the current file stays.
int readIn(const char *type, long id, Record *rec) {
    ApplDictFile *file = UTL_FindFile(type);
    if (file == nullptr || file->dd_file == nullptr) return BAT_E_NO_FILE;
    if (id <= 0) return BAT_E_NO_RECORD;
    // The buffer is allocated on first use and kept, so one record can serve a whole loop of
    // reads.
    if (rec->buffer == nullptr && REC_Init(rec, REC_MaxRecLen(), REC_EXTERNAL) != 0)
        return BAT_E_MEMORY;
    // The file is handed over explicitly instead of being made current, which lets callers follow
    // a link in the middle of a walk over another file.
    int rc = REC_Read(COMM.current_pool->dd_pool, file->dd_file, static_cast<uint32_t>(id), rec, 0,
                      REC_EXTERNAL);
    return rc == 1 ? BAT_E_NO_RECORD : rc;
}

// The report output takes a Latin-1 name; one longer than 100 bytes is refused rather than
// cut into another file's name.
int latinPath(const char *path, std::string *out) {
    char latin[BAT_PATH_MAX] = "";
    // Goes in as the room available, one byte short of the buffer for the terminator, and is read
    // afterwards as the converted length. The limit of 100 therefore counts Latin-1 bytes, not the
    // UTF-8 bytes of path.
    int length = static_cast<int>(sizeof latin) - 1;
    UTF_StrToIso(path, static_cast<int>(std::strlen(path)), latin, &length);
    if (length < 0 || length > 100) return BAT_E_PARAM;
    latin[length] = '\0';
    *out = latin;
    return 0;
}


// ---- CLAIM_ISS ----

struct ClaimJob {
    // Borrowed from the handler's caller; it must outlive the job.
    BatchParmList *command;
    std::string sublib, select, filter;
    std::vector<uint8_t> table;
};


// Whether the issue is to be claimed: its entry appended to the table.
int claimTest(ClaimJob &job, uint32_t id, Record *issue) {
    // Rejecting an issue returns 0 just as accepting it does; the difference is whether an entry
    // was appended. Nonzero is kept for a filter that fails.
    if (BAT_TestSub(issue, "SUB", job.sublib.c_str()) != 0) return 0;
    std::string arrived = text(issue, "A02$b", 8);
    // A date of eight zeros counts as not arrived, like an empty one.
    if (!arrived.empty() && arrived != "00000000") return 0;
    long subscription = number(issue, "ABO$L");
    if (subscription == 0) return 0;
    OwnedRecord sub;
    if (readIn("ABONN", subscription, &sub.rec) != 0) return 0;
    // The sublibrary is tested on the subscription as well as on the issue, so both must match.
    if (BAT_TestSub(&sub.rec, "SUB", job.sublib.c_str()) != 0) return 0;
    if (text(&sub.rec, "122", 1) != "Y") return 0;
    if (!job.filter.empty()) {
        int rc = FND_FiltRec(UTL_FindFile("ABONN"), job.filter.c_str(), static_cast<uint32_t>(subscription));
        // Negative is a failure of the filter itself and is passed on; another result than
        // FLT_PASS merely leaves the issue out.
        if (rc < 0) return rc;
        if (rc != FLT_PASS) return 0;
    }
    // Claims made so far. An issue with two claims is entered with level 2, and claimIssue turns
    // that into claim 3.
    int level = BAT_Serials.claim_count(issue);
    // An issue with ten claims is named in the protocol by title and copy sequence and gets no
    // further letter.
    if (level >= MAX_CLAIMS) {
        BAT_MsgProt(BAT_Format("%ld/%ld", number(&sub.rec, "BIB"), number(&sub.rec, "SEQ")).c_str(),
                    MSG_TEN_CLAIMS);
        return 0;
    }
    long vendor = number(&sub.rec, "VDR$L");
    if (vendor == 0) vendor = number(&sub.rec, "VEN");
    // Without a vendor there is nobody to write to; this also keeps negative numbers out of the
    // unsigned table field.
    if (vendor <= 0) return 0;
    putBE(job.table, static_cast<uint32_t>(vendor), 4);
    putBE(job.table, static_cast<uint32_t>(level), 2);
    putBE(job.table, id, 4);
    return 0;
}

// Walks the index from its first key while the key is below end; every issue read is tested.
int claimWalk(ClaimJob &job, ApplDictIndex *index, const std::vector<uint8_t> &end) {
    std::vector<uint8_t> start;
    // An empty value gives the start key, so overdue issues from earlier periods are met too, not
    // just those near the selected date.
    int rc = batcirc::indexKey(index, "", &start);
    if (rc != 0) return rc;
    return batcirc::walkIndex(index, start, &end,
                              [&job](uint32_t id, Record *issue) { return claimTest(job, id, issue); });
}

// The vendor with his address record; whether his claims go by e-mail, and to which address.
int claimVendor(long vendor, OwnedRecord *rec, std::string *mail) {
    // Cleared first, so that each early return leaves an empty address, which claimPass reads as a
    // paper letter if the result is 0.
    mail->clear();
    int rc = readIn("VENDR", vendor, &rec->rec);
    if (rc != 0) return rc;
    OwnedRecord address;
    // The address record is optional: if it cannot be read, the vendor's own fields have to do.
    // Otherwise its fields join the vendor record, so that the lookups below and the letter see
    // both.
    if (readIn("VENAD", vendor, &address.rec) == 0) REC_Include(&rec->rec, &address.rec);
    if (text(&rec->rec, "213$b", 5) != "EMAIL") return 0;
    std::string to = text(&rec->rec, "312$h", 50);
    // 312$h takes precedence over 311$h. A vendor marked EMAIL with neither keeps an empty address
    // and so falls into the paper pass.
    if (to.empty()) to = text(&rec->rec, "311$h", 50);
    *mail = to;
    return 0;
}

// Claim n of one issue: written into the letter, then stored with its level and next date.
int claimIssue(ClaimJob &job, uint32_t id, int level) {
    // The table holds the level before this claim; level 2 gives n = 3 and the fields A50.3$c and
    // A50.3$C.
    int n = level + 1;
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    OwnedRecord issue;
    rc = UTL_ReadRecord(id, &issue.rec);
    if (rc != 0) return rc;
    char ref[24];
    // CLF gives the claim number to the report form. It is needed just for printing and is deleted
    // before the record is stored.
    rc = RCS_Put(&issue.rec, "CLF", std::to_string(n).c_str());
    std::snprintf(ref, sizeof ref, "A50.%d$c", n);
    if (rc == 0) rc = RCS_Put(&issue.rec, ref, job.select.c_str());
    std::snprintf(ref, sizeof ref, "A50.%d$C", n);
    if (rc == 0) rc = RCS_Put(&issue.rec, ref, "Batch");
    if (rc == 0) rc = XPRT_Record(static_cast<int32_t>(id), &issue.rec, "ISSCLM");
    // A failure up to here leaves the stored issue as it was, so a claim that could not be printed
    // is not counted as made.
    if (rc != 0) return rc;
    RCS_Delete(&issue.rec, "CLF");
    // The level must be set before the next date, which is worked out from it.
    BAT_Serials.set_claim_level(&issue.rec, n);
    BAT_Serials.next_claim_date(&issue.rec);
    // REC_Prepare and REC_Update below take the file from COMM, so ITEMS is set again whatever the
    // report or the services left current.
    rc = UTL_SetFile("ITEMS");
    if (rc == 0) rc = REC_Prepare(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &issue.rec, 'U');
    if (rc == 0)
        rc = REC_Update(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &issue.rec, nullptr);
    return rc;
}

// One pass: paper letters ('L') for the vendors without e-mail, mails ('M') for the others.
int claimPass(ClaimJob &job, char pass, long *letters) {
    *letters = 0;
    if (UTL_FindFile("VENDR") == nullptr || UTL_FindFile("ITEMS") == nullptr) return BAT_E_NO_FILE;
    int error = 0;
    const char *p = BAT_LetterFile(job.command, "serclm", pass, &error);
    // No file name comes either with an error code or without one; the latter counts as a bad
    // parameter, so that the pass does not end as a success.
    if (p == nullptr) return error != 0 ? error : BAT_E_PARAM;
    std::string path;
    int rc = latinPath(p, &path);
    if (rc != 0) return rc;
    bool opened = false;
    for (size_t at = 0; rc == 0 && at < job.table.size();) {
        // Yielding between vendors means that a stop does not cut a letter off in the middle. The
        // stop leaves rc at 0, and the letters written so far are closed normally.
        if (BAT_Yield() < 0) break;
        uint32_t vendor = getBE(&job.table[at], 4);
        // Finds the end of this vendor's run of entries, which works because the table is sorted
        // by vendor. With vendors 5, 5, 9 the first run is bytes 0 to 20 and the second 20 to 30.
        size_t to = at;
        while (to < job.table.size() && getBE(&job.table[to], 4) == vendor) to += ENTRY;
        OwnedRecord ven;
        std::string mail;
        rc = claimVendor(vendor, &ven, &mail);
        if (rc != 0) break;
        // True when the vendor belongs to the other pass: an empty address in the mail pass, or a
        // filled one in the paper pass. Each vendor is thus served by one of the two passes.
        if (mail.empty() == (pass == 'M')) {
            at = to;
            continue;
        }
        rc = UTL_SetFile("VENDR");
        // The output is opened with the first letter and reopened for each later one, so a pass
        // without letters opens no report.
        if (rc == 0) rc = opened ? XPRT_Reopen("ISSCLM") : XPRT_Open(path.c_str(), "ISSCLM");
        if (rc != 0) break;
        opened = true;
        std::string language = text(&ven.rec, "106", 3);
        if (!language.empty()) XPRT_Param(XPRT_OPT_LANGUAGE, language.data());
        if (pass == 'M') XPRT_Param(XPRT_OPT_EMAIL, mail.data());
        rc = XPRT_Record(static_cast<int32_t>(vendor), &ven.rec, "ISSCLM");
        if (rc != 0) break;
        XPRT_TagOpen("REPLIST");
        ++*letters;
        // Entries of one vendor are in level order, so first claims come before repeated ones in
        // the letter.
        for (size_t e = at; rc == 0 && e < to; e += ENTRY)
            rc = claimIssue(job, getBE(&job.table[e + 6], 4), static_cast<int>(getBE(&job.table[e + 4], 2)));
        at = to;
    }
    // Runs after a failure too, so that an opened report is closed; the earlier failure takes
    // precedence over the close's result.
    int closed = opened ? XPRT_Close() : 0;
    return rc != 0 ? rc : closed;
}

} // namespace

// ---- Shared by the list jobs ----

int BAT_FileIds(std::vector<uint32_t> *ids) {
    // Appends to ids without clearing it, so callers pass an empty vector.
    if (COMM.current_pool == nullptr || COMM.current_file == nullptr ||
        COMM.current_file->dd_file == nullptr)
        return BAT_E_NO_FILE;
    const char *pool = COMM.current_pool->dd_pool->name;
    const int file = COMM.current_file->dd_file->number;
    uint8_t key[4] = {};
    std::vector<uint8_t> data(4096);
    DbmCursor cursor{};
    DbmDatum k{4, key};
    DbmDatum d{static_cast<uint32_t>(data.size()), data.data()};
    DbmContinuation cont{};
    // Starts from key zero and leaves the first record's number in key.
    int rc = DBM_Set(pool, file, &k, &cursor, &d, &cont);
    while (rc == DBM_OK || rc == DBM_MORE) {
        // Just the key is wanted. The record data is read into a scratch buffer and dropped.
        ids->push_back(static_cast<uint32_t>(MEM_GetFW(key)));
        // A record longer than the buffer arrives in pieces, and its remaining pieces are fetched
        // before the cursor moves on. The number was stored above, so a long record still yields
        // one entry.
        while (rc == DBM_MORE) {
            d = {static_cast<uint32_t>(data.size()), data.data()};
            rc = DBM_Next(pool, file, &d, &cont);
            if (rc < 0) return rc;
        }
        // The datum is rebuilt before each call so that the full buffer is offered again.
        d = {static_cast<uint32_t>(data.size()), data.data()};
        rc = DBM_Get(pool, file, &k, &cursor, &d, &cont);
    }
    return rc < 0 ? rc : 0;
}

int BAT_SortIdList(BatchParmList *command, IdList *list) {
    std::string sort = BAT_Param(command, "SORT");
    if (sort.empty() || list->count == 0) return 0;
    // The key list ends with 0: SORT=3 becomes {3, 0}.
    const uint16_t keys[] = {static_cast<uint16_t>(std::atoi(sort.c_str())), 0};
    return SRT_List(list, keys, 'A');
}

int BAT_PrintIdList(BatchParmList *command, BatchReply *reply, const IdList *list,
                    const char *defaultForm, const char *defaultName, const char *language,
                    const char *mode) {
    char path[BAT_PATH_MAX];
    int rc = BAT_OutputFile(command, path, defaultName);
    if (rc != 0) return rc;
    // The reply gets the name as given, while the report is opened under the Latin-1 form.
    std::snprintf(reply->filename, sizeof reply->filename, "%s", path);
    std::string latin;
    rc = latinPath(path, &latin);
    if (rc != 0) return rc;
    std::string form = BAT_Param(command, "FORMAT");
    if (form.empty()) form = defaultForm;
    std::string header = BAT_Param(command, "HEADER");
    OwnedRecord head;
    if (REC_Init(&head.rec, 4000, REC_EXTERNAL) != 0) return BAT_E_MEMORY;
    if (!header.empty()) RCS_Put(&head.rec, "HDR", header.c_str());
    OwnedSet set;
    // Room for at least one entry is requested even for an empty list, which still prints its page
    // head.
    if (SET_Init(&set.set, COMM.current_pool->dd_pool->name, COMM.current_file->dd_file->number,
                 static_cast<int32_t>(list->count > 0 ? list->count : 1)) != 0)
        return BAT_E_MEMORY;
    for (uint32_t i = 0; i < list->count; ++i)
        if (LST_Put(&set.set.ids, list->ids[i]) != 0) return BAT_E_MEMORY;
    rc = XPRT_Open(latin.c_str(), form.c_str());
    if (rc != 0) return rc;
    // XPRT_Param is given writable text, hence the local copies of the const arguments.
    std::string m = mode != nullptr ? mode : "", l = language != nullptr ? language : "";
    if (!m.empty()) XPRT_Param(XPRT_OPT_TYPE, m.data());
    if (!l.empty()) XPRT_Param(XPRT_OPT_LANGUAGE, l.data());
    rc = XPRT_PageHead(form.c_str(), &head.rec);
    if (rc == 0) rc = XPRT_List(&set.set, form.c_str());
    // From the successful open onwards each path comes through here, so a failed page head or list
    // still closes the report.
    int closed = XPRT_Close();
    return rc != 0 ? rc : closed;
}

// ---- Handlers ----

int BAT_SubsRenew(BatchParmList *command, BatchReply *reply) {
    char language[4] = "";
    int rc = BAT_OpenGen(command, "ABONN", language);
    if (rc < 0) return rc;
    BatchPoolGuard guard;
    // Set after BAT_OpenGen has succeeded, so the early return above leaves no armed guard behind.
    guard.open = true;
    if (COMM.current_file == nullptr) return BAT_E_NO_FILE;
    rc = BAT_Permission(COMM.current_user, RIGHT_LIST);
    if (rc != 0) return rc;
    char sublib[9], mode[11];
    BAT_ParmCopy(command, "SUBLIB", sublib, COMM.sublibrary, 8, 1);
    BAT_ParmCopy(command, "MODE", mode, nullptr, 10, 1);
    char from[DAT_MAXTEXT + 8] = "", to[DAT_MAXTEXT + 8] = "";
    if (BAT_ReadDate(command, "FROM", from, 0) != 0 || BAT_ReadDate(command, "TO", to, 1) != 0)
        return BAT_E_PARAM;
    BAT_MsgLog(BAT_Format("POOL=%s SUBLIB=%s MODE=%s FROM=%s TO=%s", COMM.current_pool->name, sublib,
                          mode, from, to)
                   .c_str(),
               0);
    // The numbers are collected before the first record is read, so the reads in the loop do not
    // disturb the storage cursor.
    std::vector<uint32_t> ids;
    rc = BAT_FileIds(&ids);
    if (rc != 0) return rc;
    IdList list{};
    if (LST_Alloc(&list, 0) != 0) return BAT_E_MEMORY;
    // Frees the list on each return below, including the failures inside the loop.
    struct Free {
        IdList *l;
        ~Free() { LST_Free(l); }
    } free{&list};
    OwnedRecord sub, order;
    if (REC_Init(&sub.rec, REC_MaxRecLen(), REC_EXTERNAL) != 0) return BAT_E_MEMORY;
    for (uint32_t id : ids) {
        if (BAT_Yield() < 0) break;
        int r = REC_Read(COMM.current_pool->dd_pool, COMM.current_file->dd_file, id, &sub.rec, 0,
                         REC_EXTERNAL);
        if (r < 0) return r;
        // A positive result means this record gave nothing to test; the walk goes on, whereas a
        // negative one ends the job.
        if (r != 0) continue;
        long link = number(&sub.rec, "ORD$L");
        // A subscription without an order link, or whose order cannot be read, is left out without
        // a message. readIn keeps ABONN current, as the sort and the print need.
        if (link == 0 || readIn("ORDER", link, &order.rec) != 0) continue;
        if (BAT_TestSub(&order.rec, "SUB", sublib) != 0) continue;
        std::string renewal = text(&order.rec, "145", 10);
        // Dates are compared as text and both bounds are included. This gives calendar order as
        // long as they are written year first with equal widths.
        if (renewal.empty() || renewal < from || renewal > to) continue;
        if (LST_Put(&list, static_cast<int32_t>(id)) != 0) return BAT_E_MEMORY;
    }
    rc = BAT_SortIdList(command, &list);
    if (rc != 0) return rc;
    return BAT_PrintIdList(command, reply, &list, BAT_ParmDefault(command, "FORMAT"),
                           BAT_ParmDefault(command, "OUTPUT"), language, mode);
}

int BAT_IssueClaim(BatchParmList *command, BatchReply *) {
    char language[4] = "";
    int rc = BAT_OpenGen(command, "ITEMS", language);
    if (rc < 0) return rc;
    BatchPoolGuard guard;
    guard.open = true;
    if (COMM.current_file == nullptr) return BAT_E_NO_FILE;
    rc = BAT_Permission(COMM.current_user, RIGHT_CLAIM);
    if (rc != 0) return rc;
    // All three services are checked before the work begins, since the last two are first used
    // after a letter entry has been printed.
    if (BAT_Serials.claim_count == nullptr || BAT_Serials.set_claim_level == nullptr ||
        BAT_Serials.next_claim_date == nullptr)
        return BAT_NotThere(command);
    ClaimJob job;
    job.command = command;
    char sublib[9];
    BAT_ParmCopy(command, "SUBLIB", sublib, COMM.sublibrary, 8, 1);
    job.sublib = sublib;
    char select[DAT_MAXTEXT + 8] = "";
    // The date must have exactly eight characters: it becomes the end key of the walk and the
    // claim date stored in each issue.
    if (BAT_ReadDate(command, "SELECT", select, 1) != 0 || std::strlen(select) != 8)
        return BAT_E_PARAM;
    job.select = select;
    job.filter = BAT_Param(command, "FILTER");
    BAT_MsgLog(BAT_Format("POOL=%s SUBLIB=%s SELECT=%s", COMM.current_pool->name, sublib, select).c_str(),
               0);
    ApplDictIndex *index = BAT_IndexDef("CLD");
    if (index == nullptr || index->dd_index == nullptr || index->dd_index->list_file == nullptr)
        return BAT_E_PARAM;
    std::vector<uint8_t> end;
    rc = batcirc::indexKey(index, select, &end);
    // The walk finishes before the first issue is updated, so storing claims cannot move entries
    // under the index walk.
    if (rc == 0) rc = claimWalk(job, index, end);
    if (rc == 0 && !job.table.empty())
        rc = SRT_Table(job.table.data(), static_cast<uint32_t>(job.table.size() / ENTRY), ENTRY, 0, 6, 1, 2);
    if (rc != 0) return rc;
    // In force for both passes and until the handler returns.
    SublibScope scope(sublib);
    BAT_MsgLog(select, MSG_SELECT);
    long paper = 0, mails = 0;
    rc = claimPass(job, 'L', &paper);
    BAT_MsgLog(std::to_string(paper).c_str(), MSG_PAPER);
    // The mails are skipped if the paper pass failed; its count is logged either way.
    if (rc == 0) {
        rc = claimPass(job, 'M', &mails);
        BAT_MsgLog(std::to_string(mails).c_str(), MSG_MAIL);
    }
    return rc;
}

int BAT_BindVolumes(BatchParmList *command, BatchReply *reply) {
    char language[4] = "";
    int rc = BAT_OpenGen(command, "BIBLS", language);
    if (rc < 0) return rc;
    BatchPoolGuard guard;
    guard.open = true;
    if (COMM.current_file == nullptr) return BAT_E_NO_FILE;
    char sublib[9], year[5], mode[11];
    BAT_ParmCopy(command, "SUBLIB", sublib, COMM.sublibrary, 8, 1);
    BAT_ParmCopy(command, "VOLYEAR", year, nullptr, 4, 0);
    BAT_ParmCopy(command, "MODE", mode, nullptr, 10, 1);
    rc = BAT_Permission(COMM.current_user, RIGHT_BIND);
    if (rc != 0) return rc;
    if (BAT_Serials.binding_volumes == nullptr) return BAT_NotThere(command);
    BAT_MsgLog(BAT_Format("POOL=%s SUBLIB=%s VOLYEAR=%s", COMM.current_pool->name, sublib, year).c_str(), 0);
    // A year that reads as zero, such as an absent VOLYEAR or "0", becomes an empty string, which
    // asks for the volumes of all years.
    const std::string wantYear = std::atol(year) != 0 ? year : "";

    std::vector<std::vector<BatchBindingVolume>> titles;
    std::vector<uint32_t> ids;
    rc = BAT_FileIds(&ids);
    for (size_t i = 0; rc == 0 && i < ids.size(); ++i) {
        if (BAT_Yield() < 0) break;
        std::vector<BatchBindingVolume> volumes;
        rc = BAT_Serials.binding_volumes(static_cast<long>(ids[i]), sublib, wantYear.c_str(), &volumes);
        // The service may leave another file current, so BIBLS is restored even after its failure;
        // the service's own error is the one reported.
        int back = UTL_SetFile("BIBLS");
        if (rc == 0) rc = back;
        // Titles without volumes are dropped here, which is what makes front() valid in the print
        // loop.
        if (rc == 0 && !volumes.empty()) titles.push_back(std::move(volumes));
    }
    long printed = 0;
    int closed = 0;
    if (rc == 0) {
        char path[BAT_PATH_MAX];
        std::string latin;
        rc = BAT_OutputFile(command, path, BAT_ParmDefault(command, "OUTPUT"));
        if (rc == 0) {
            std::snprintf(reply->filename, sizeof reply->filename, "%s", path);
            rc = latinPath(path, &latin);
        }
        bool opened = false;
        for (size_t t = 0; rc == 0 && t < titles.size(); ++t) {
            long title = titles[t].front().title;
            if (title == 0) continue;
            rc = UTL_SetFile("BIBLS");
            if (rc == 0) rc = opened ? XPRT_Reopen("BINDLIST") : XPRT_Open(latin.c_str(), "BINDLIST");
            if (rc != 0) break;
            opened = true;
            if (mode[0] != '\0') XPRT_Param(XPRT_OPT_TYPE, mode);
            if (language[0] != '\0') XPRT_Param(XPRT_OPT_LANGUAGE, language);
            rc = XPRT_Record(static_cast<int32_t>(title), nullptr, "BINDLIST");
            for (size_t v = 0; rc == 0 && v < titles[t].size(); ++v) {
                // The issues are printed from ITEMS, while the title line above needed BIBLS;
                // hence the switch for each volume and the one back for each title.
                rc = UTL_SetFile("ITEMS");
                if (rc != 0) break;
                OwnedSet volume;
                const std::vector<int32_t> &items = titles[t][v].items;
                rc = SET_Init(&volume.set, COMM.current_pool->dd_pool->name,
                              COMM.current_file->dd_file->number,
                              static_cast<int32_t>(items.empty() ? 1 : items.size()));
                for (size_t n = 0; rc == 0 && n < items.size(); ++n)
                    rc = LST_Put(&volume.set.ids, items[n]) != 0 ? BAT_E_MEMORY : 0;
                if (rc == 0) rc = XPRT_List(&volume.set, "BINDLIST_IT");
            }
            // Counts a title once all its volumes have been printed.
            if (rc == 0) ++printed;
        }
        if (opened) closed = XPRT_Close();
    }
    BAT_MsgLog(std::to_string(printed).c_str(), MSG_TITLES);
    return rc != 0 ? rc : closed;
}
