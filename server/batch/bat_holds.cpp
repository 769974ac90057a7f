// The hold request jobs: HOLD_LIST (the requests of a date window through a list form) and
// HOLD_DEL (the requests expired before today deleted, with expiry notices when asked, and
// every item they free handed on to the next request it can fill: that request goes onto the
// hold shelf with a pick-up notice, an SMS where a mobile number is known, a shelf receipt, a
// transfer note for another pick-up sublibrary, and the hold fee).
//
// HOLD_DEL writes two letter files, "holdclr" (expiry notices) and "reserv" (pick-up notices,
// receipts, transfer notes), one printout per notice; an e-mail notice carries the borrower's
// address as its mail action.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/batch/bat_circ.h"
#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/dat.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/circulation/ciu.h"
#include "server/circulation/csh.h"
#include "server/circulation/hold.h"
#include "server/circulation/lcal.h"
#include "server/services/utl.h"
#include "server/foundation/str.h"

using namespace batcirc;

namespace {

// Runs two batch jobs over HOLDS inside one frame that opens the file, checks the user's right and
// closes the pool. Both jobs pick an index by STATUS and walk it between two date keys. The
// listing writes records while it walks; the deletion first collects record numbers, then prints
// expiry notices if wanted, and last deletes request by request, passing each freed item on before
// the next deletion. The deletion steps share one HoldDel with the counters and the open letter
// file. Record access goes through the current file in COMM, so HOLDS is selected again after work
// on items, borrowers or fees.
constexpr int RIGHT_CLI = 10;
constexpr int RIGHT_CDL = 11;
constexpr int MSG_DELETED = 155, MSG_PAPER = 161, MSG_MAIL = 162;

std::string field(Record *rec, const char *ref, int size = 255) {
    return RCS_Text(rec, ref, size, RCS_KEEP);
}

// A field that cannot be read gives 0, which callers take as "no number": handOn, for one, returns
// at once for item 0.
long fieldLong(Record *rec, const char *ref) {
    long n = 0;
    return RCS_GetLong(rec, ref, &n) == 0 ? n : 0;
}

// Only a STATUS beginning with a capital H selects EHD; an empty or other value falls to ERQ. Both
// jobs choose their index here, so they see the same requests for the same STATUS.
const char *statusIndex(BatchParmList *command) {
    return BAT_Param(command, "STATUS")[0] == 'H' ? "EHD" : "ERQ";
}

// Selects HOLDS before reading, because the record number alone does not say which file it belongs
// to. A positive result is not an error code yet: callers turn it into BAT_E_NO_RECORD or skip the
// record.
int readHold(uint32_t id, OwnedRecord *rec) {
    int rc = UTL_SetFile("HOLDS");
    if (rc == 0) rc = UTL_ReadRecord(id, &rec->rec);
    return rc;
}

// ---- HOLD_LIST ----

int holdList(BatchParmList *command, BatchReply *reply, const char *language) {
    std::string sublib = sublibParam(command);
    char select[9], mode[11];
    BAT_ParmCopy(command, "SELECT", select, BAT_ParmDefault(command, "SELECT"), 8, 1);
    BAT_ParmCopy(command, "MODE", mode, nullptr, 10, 1);
    char format[BAT_VALUE_MAX + 1];
    BAT_ParmCopy(command, "FORMAT", format, BAT_ParmDefault(command, "FORMAT"), BAT_VALUE_MAX, 0);
    if (format[0] == '\0') std::snprintf(format, sizeof format, "HOLDLIST");
    std::string header = BAT_Param(command, "HEADER");
    char path[BAT_PATH_MAX];
    int rc = BAT_OutputFile(command, path, BAT_ParmDefault(command, "OUTPUT"));
    if (rc != 0) return rc;
    std::snprintf(reply->filename, sizeof reply->filename, "%s", path);
    BAT_MsgLog(BAT_Format("POOL=%s SUBLIB=%s OUTPUT=%s", COMM.current_pool->name, sublib.c_str(), path).c_str(), 0);

    ApplDictIndex *index = listIndex(statusIndex(command));
    if (index == nullptr) return BAT_E_PARAM;
    // Without a matching SELECT the window is 00000000 to 20990000. A value starting with ACT
    // raises the lower bound to today, and one starting with OVER lowers the upper bound to today.
    std::string now = DAT_Today(), from = "00000000", to = "20990000";
    if (std::strncmp(select, "ACT", 3) == 0) from = now;
    else if (std::strncmp(select, "OVER", 4) == 0) to = now;
    std::vector<uint8_t> start, end;
    rc = indexKey(index, from.c_str(), &start);
    if (rc == 0) rc = indexKey(index, to.c_str(), &end);
    if (rc != 0) return rc;

    // Index and keys are settled before the output is opened, so the returns above have nothing to
    // close; a return from here on must call XPRT_Close.
    rc = XPRT_Open(path, format);
    if (rc != 0) return rc;
    if (mode[0] != '\0') XPRT_Param(XPRT_OPT_TYPE, mode);
    std::string lang = language;
    XPRT_Param(XPRT_OPT_LANGUAGE, lang.data());
    OwnedRecord head;
    if (REC_Init(&head.rec, 1000, REC_EXTERNAL) != 0) {
        XPRT_Close();
        return BAT_E_MEMORY;
    }
    if (!header.empty()) RCS_Put(&head.rec, "HDR", header.c_str());
    XPRT_PageHead(format, &head.rec);
    XPRT_TagOpen("REPLIST");
    COMM.list_record_no = 0;
    COMM.list_record_count = 0;
    bool first = true;
    // The callback returns 0 for a record of another sublibrary too, so that the walk goes on;
    // such a record does not raise the list number.
    int walked = walkIndex(index, start, &end, [&](uint32_t id, Record *rec) {
        if (BAT_TestSub(rec, "SUB", sublib.c_str()) != 0) return 0;
        ++COMM.list_record_no;
        XPRT_Record(static_cast<int32_t>(id), rec, format); // a failed write leaves this one out
        // Set once, after the first record has been written, so that the first goes out without
        // this option and the later ones with it.
        if (first) {
            char none[1] = "";
            XPRT_Param(XPRT_OPT_NO_COLUMNS, none);
            first = false;
        }
        return 0;
    });
    // The output is closed even when the walk failed, and the walk's error is then the one
    // reported.
    int closed = XPRT_Close();
    return walked != 0 ? walked : closed;
}

// ---- HOLD_DEL ----

// One letter file of HOLD_DEL: each notice is a printout of its own; a notice goes out by
// mail when its borrower has an e-mail address.
class NoticeFile {
public:
    // Only keeps the path. The file is opened by the first begin, so a run without notices does
    // not open it.
    explicit NoticeFile(std::string path) : path_(std::move(path)) {}
    // Covers the early returns of the callers. The result of the close is lost here, so a caller
    // that needs it calls close itself first.
    ~NoticeFile() { close(); }
    // A copy would carry its own open_ flag and close the same printout a second time.
    NoticeFile(const NoticeFile &) = delete;
    NoticeFile &operator=(const NoticeFile &) = delete;

    // Starts a printout with the form (the file's first opens it).
    int begin(const char *form, const char *language, const std::string &email) {
        int rc = open_ ? XPRT_Reopen(form) : XPRT_Open(path_.c_str(), form);
        if (rc != 0) return rc;
        // Set only after a successful open, so that a failed first begin leaves nothing to close
        // and the next one tries XPRT_Open again.
        open_ = true;
        std::string lang = language != nullptr ? language : "";
        if (!lang.empty()) XPRT_Param(XPRT_OPT_LANGUAGE, lang.data());
        std::string mail = email;
        if (!mail.empty()) {
            // The mail step (MAIL_FILE) sends HTML printouts only: an e-mail notice is written
            // as one, so that it is sent and not left in the file.
            char none[1] = "";
            XPRT_Param(XPRT_OPT_HTML, none);
            XPRT_Param(XPRT_OPT_EMAIL, mail.data());
        }
        return 0;
    }
    int close() {
        if (!open_) return 0;
        // Cleared before closing, so the destructor's call after an explicit close does nothing,
        // even if that close failed.
        open_ = false;
        return XPRT_Close();
    }

private:
    std::string path_;
    bool open_ = false;
};

struct Addressee {
    char language[8] = "";
    std::string email, mobile;
};

// The borrower's mail address, language and mobile number; a borrower without an address
// gets a printed notice. 0 or a read error.
int addressee(long borrower, Addressee *out) {
    const char *email = nullptr;
    int rc = CIU_GetMailAddress(borrower, &email, out->language);
    // No record is not an error here: out keeps the empty address and number it was created with,
    // which leads to a printed notice.
    if (rc == BAT_E_NO_RECORD) return 0;
    if (rc != 0) return rc;
    if (email != nullptr) out->email = email;
    // The call names no borrower, so it must stay directly behind the lookup of this borrower
    // above.
    const char *mobile = CIU_GetMobile();
    if (mobile != nullptr) out->mobile = mobile;
    return 0;
}

// State of one deletion run. paper and mail count the expiry and pick-up notices of both letter
// files, but not receipts or transfer notes. reserv is not owned: it points to a local of holdDel
// and is set only while the deletion loop runs.
struct HoldDel {
    BatchParmList *command;
    std::string sublib, reservPath;
    long paper = 0, mail = 0, deleted = 0;
    NoticeFile *reserv = nullptr;
};

// Puts request hold onto the hold shelf for item: 0 or an error.
int toShelf(uint32_t hold, long item, const std::string &itemStatus) {
    OwnedRecord rec;
    int rc = readHold(hold, &rec);
    if (rc > 0) rc = BAT_E_NO_RECORD;
    if (rc != 0) return rc;
    std::string now = DAT_Today();
    // A missing period becomes an empty string, which atoi reads as 0, and 0 or less becomes one
    // day: "7" gives 7, no entry gives 1.
    int days = std::atoi(LENDER_GetStatusValue("ItemPeriod", COMM.sublibrary, itemStatus.c_str(), "HSHELF") ?: "");
    if (days <= 0) days = 1;
    char last[9] = "";
    // The calendar supplies the last shelf day. If it returns none, the days are simply added to
    // today, and the result is cut to the eight characters that last can hold.
    if (LCAL_NextOpened(last, COMM.sublibrary, &days) == nullptr) {
        char out[DAT_MAXTEXT] = "";
        DAT_AddDays(6, 6, now.c_str(), out, days);
        std::snprintf(last, sizeof last, "%.8s", out);
    }
    UTL_SetFile("HOLDS");
    // The request is now bound to this one item, so its link to the title is removed.
    RCS_PutLong(&rec.rec, "ITM$L", item);
    RCS_Delete(&rec.rec, "BIB$L");
    RCS_Put(&rec.rec, "100", "B");
    RCS_Put(&rec.rec, "101", now.c_str());
    RCS_Put(&rec.rec, "105", now.c_str());
    RCS_Put(&rec.rec, "102", DAT_Sysdate("HHMI"));
    RCS_Delete(&rec.rec, "103");
    RCS_Delete(&rec.rec, "104");
    RCS_Put(&rec.rec, "106", last);
    if (!itemStatus.empty()) RCS_Put(&rec.rec, "110", itemStatus.c_str());
    return UTL_UpdateRecord(&rec.rec);
}

// Hands the freed item to the first request it can fill today, with its notices and fee.
int handOn(HoldDel &job, long item) {
    // A deleted request that named no item frees nothing, so there is nothing to hand on.
    if (item <= 0) return 0;
    OwnedRecord itemRec;
    int rc = UTL_SetFile("ITEMS");
    if (rc == 0) rc = UTL_ReadRecord(static_cast<uint32_t>(item), &itemRec.rec);
    if (rc > 0) rc = BAT_E_NO_RECORD;
    if (rc != 0) return rc;
    // These values are taken while ITEMS is the current file; the calls below move on to HOLDS.
    long title = fieldLong(&itemRec.rec, "BIB$L");
    std::string itemStatus = field(&itemRec.rec, "A95", 2);
    std::string itemSub = STR_TrimEnd(field(&itemRec.rec, "SUB", 5));
    long next = 0;
    rc = HOLD_NextFit(title, item, &next);
    // No fitting request is a normal end: rc is 0 and the item stays unassigned.
    if (rc != 0 || next <= 0) return rc;
    rc = toShelf(static_cast<uint32_t>(next), item, itemStatus);
    if (rc != 0) return rc;
    OwnedRecord hold;
    // toShelf changed a record of its own, so the request is read again for the printouts to show
    // the new shelf dates and item.
    rc = readHold(static_cast<uint32_t>(next), &hold);
    if (rc > 0) rc = BAT_E_NO_RECORD;
    if (rc != 0) return rc;
    long borrower = fieldLong(&hold.rec, "BOR$L");
    Addressee to;
    // The request is already on the shelf, so a failed lookup must not stop the notice. Resetting
    // the whole struct also drops anything filled in before the error.
    if (addressee(borrower, &to) != 0) to = Addressee{}; // printed, without a mobile number
    UTL_SetFile("HOLDS");
    rc = job.reserv->begin("HOLDLETT", to.language, to.email);
    if (rc != 0) return rc;
    if (!to.mobile.empty()) {
        // A failed SMS is only noted in the protocol; the letter below still goes out.
        int sms = HOLD_FilledSMS(to.mobile.c_str(), next);
        if (sms != 0) BAT_MsgProt(BAT_Format("SMS of request %ld: %d", next, sms).c_str(), 0);
        UTL_SetFile("HOLDS");
    }
    XPRT_Record(static_cast<int32_t>(next), &hold.rec, "HOLDLETT");
    if (to.email.empty()) ++job.paper;
    else ++job.mail;
    rc = job.reserv->begin("HOLDRECPT", nullptr, "");
    if (rc != 0) return rc;
    XPRT_Record(static_cast<int32_t>(next), &hold.rec, "HOLDRECPT");
    std::string pickup = STR_TrimEnd(field(&hold.rec, "206", 5));
    // The item's own sublibrary counts as the present place, or the current one if the item names
    // none. Item at A with pick-up B prints a transfer note; pick-up A or an empty pick-up prints
    // none.
    std::string here = !itemSub.empty() ? itemSub : STR_TrimEnd(COMM.sublibrary);
    if (!pickup.empty() && pickup != here) {
        rc = job.reserv->begin("PICKUP", nullptr, "");
        if (rc != 0) return rc;
        XPRT_Record(static_cast<int32_t>(next), &hold.rec, "PICKUP");
    }
    rc = CSH_ItemCharge(borrower, title, itemStatus.c_str(), "HOLD");
    UTL_SetFile("HOLDS");
    // Only negative results of the charge are errors. A positive one is turned into 0, since the
    // deletion loop stops at anything else.
    return rc < 0 ? rc : 0;
}

// Must run before the deletion, while the requests can still be read. An error returned from here
// keeps holdDel from deleting any of them.
int expiryNotices(HoldDel &job, const std::vector<uint32_t> &ids) {
    std::string path;
    int rc = letterPath(job.command, "holdclr", '\0', &path);
    if (rc != 0) return rc;
    NoticeFile file(path);
    for (uint32_t id : ids) {
        if (BAT_Yield() < 0) break;
        OwnedRecord rec;
        if (readHold(id, &rec) != 0) continue;
        if (BAT_TestSub(&rec.rec, "SUB", job.sublib.c_str()) != 0) continue;
        Addressee to;
        rc = addressee(fieldLong(&rec.rec, "BOR$L"), &to);
        if (rc != 0) return rc;
        UTL_SetFile("HOLDS");
        rc = file.begin("HOLDCLR", to.language, to.email);
        if (rc != 0) return rc;
        XPRT_Record(static_cast<int32_t>(id), &rec.rec, "HOLDCLR");
        if (to.email.empty()) ++job.paper;
        else ++job.mail;
    }
    return file.close();
}

int holdDel(BatchParmList *command) {
    HoldDel job;
    job.command = command;
    job.sublib = sublibParam(command);
    char clear[2];
    BAT_ParmCopy(command, "HOLDCLR", clear, BAT_ParmDefault(command, "HOLDCLR"), 1, 1);
    BAT_MsgLog(BAT_Format("POOL=%s SUBLIB=%s", COMM.current_pool->name, job.sublib.c_str()).c_str(), 0);
    SublibScope scope(job.sublib.c_str());
    ApplDictIndex *index = listIndex(statusIndex(command));
    if (index == nullptr) return BAT_E_PARAM;
    std::vector<uint8_t> start, end;
    int rc = indexKey(index, "00000000", &start);
    if (rc == 0) rc = indexKey(index, DAT_Today().c_str(), &end);
    if (rc != 0) return rc;
    // The numbers are collected first because the later loop deletes and updates requests, which
    // would otherwise happen in the middle of the index walk.
    std::vector<uint32_t> expired;
    rc = walkIndex(index, start, &end, [&](uint32_t id, Record *) {
        if (id > 0) expired.push_back(id);
        return 0;
    });
    if (rc != 0) return rc;

    if (clear[0] == 'Y') rc = expiryNotices(job, expired);
    if (rc == 0) {
        int error = 0;
        const char *p = BAT_LetterFile(command, "reserv", '\0', &error);
        // A null path without an error code is still a failure and is reported as BAT_E_PARAM, so
        // that no request is deleted without a letter file to write to.
        if (p == nullptr) rc = error != 0 ? error : BAT_E_PARAM;
        else job.reservPath = p;
    }
    if (rc == 0) {
        NoticeFile reserv(job.reservPath);
        job.reserv = &reserv;
        for (uint32_t id : expired) {
            if (BAT_Yield() < 0) break;
            OwnedRecord rec;
            if (readHold(id, &rec) != 0) continue;
            if (BAT_TestSub(&rec.rec, "SUB", job.sublib.c_str()) != 0) continue;
            // Has to be read before the deletion, as handOn needs the item afterwards.
            long item = fieldLong(&rec.rec, "ITM$L");
            rc = REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &rec.rec);
            if (rc < 0) break;
            ++job.deleted;
            rc = handOn(job, item);
            if (rc != 0) break;
        }
        // Closed explicitly to learn the result, but an earlier error of the loop takes precedence
        // over it.
        int closed = reserv.close();
        if (rc == 0) rc = closed;
        job.reserv = nullptr;
    }
    // Logged after a failed or interrupted run as well, so the protocol tells how many requests
    // are already gone.
    BAT_MsgLog(BAT_Format("%ld", job.deleted).c_str(), MSG_DELETED);
    if (job.paper + job.mail > 0) {
        BAT_MsgLog(BAT_Format("%ld", job.paper).c_str(), MSG_PAPER);
        BAT_MsgLog(BAT_Format("%ld", job.mail).c_str(), MSG_MAIL);
    }
    return rc;
}

// If opening fails there is nothing to close. Once it succeeds, the pool is closed on every path,
// also when the permission check refuses and the job is not run.
template <typename Job> int holdJob(BatchParmList *command, int right, Job job) {
    char language[4] = "";
    int rc = BAT_OpenGen(command, "HOLDS", language);
    if (rc < 0) return rc;
    rc = BAT_Permission(COMM.current_user, right);
    if (rc == 0) rc = job(language);
    BAT_PoolClose();
    return rc;
}

} // namespace

int BAT_HoldList(BatchParmList *command, BatchReply *reply) {
    return holdJob(command, RIGHT_CLI, [&](const char *language) { return holdList(command, reply, language); });
}

// The language of the run is ignored, since the notices to borrowers use each borrower's own.
int BAT_HoldDel(BatchParmList *command, BatchReply *) {
    return holdJob(command, RIGHT_CDL, [&](const char *) { return holdDel(command); });
}
