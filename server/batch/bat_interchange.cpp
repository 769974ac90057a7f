// Consortium synchronisation jobs: UPLOAD sends the messages this server queued about its
// changed records to the partner server; BALANCE works off the messages the partner sent
// here, fetching each record from the partner and replicating it into the local pool;
// REFRESH fetches again the local records with a union identifier that lack a field. The
// protocol lines of both sides.
//
// A message that cannot be applied (the partner refuses it, its record cannot be fetched or
// fails our checks, or it is of a kind this side does not apply) is counted, named in the job
// protocol and in the side's protocol, and kept with its reason in the refused-messages file of
// its side ([Files] RefusedUpload, RefusedBalance): an exchange queue of 180-character entries,
// the message blank-padded to 94 characters and then the reason. RESEND=Y moves those entries
// back into the queue before the run. A run that refused a message does not end with success
// (-37). A refusal that cannot be kept leaves the message in the queue.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "server/batch/bat.h"
#include "server/core/client/clt.h"
#include "server/codecs/gen/catrec.h"
#include "server/codecs/gen/genio.h"
#include "server/codecs/gen/subsinfo.h"
#include "server/codecs/message_parts.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/dat.h"
#include "server/foundation/exm.h"
#include "server/foundation/lst.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/services/cons.h"
#include "server/services/sys.h"
#include "server/services/upd.h"
#include "server/services/utl.h"

namespace {

constexpr int ENTRY_LEN = 94;
constexpr int MSG_HANDLED = 152;
constexpr int MSG_SENT = 192;
constexpr int MSG_FAILED = 193;
constexpr int E_QUEUE_READ = -15;
constexpr int E_QUEUE_QUIT = -16;
constexpr int E_MAXERROR = -30;
constexpr int E_NOT_WRITTEN = -407;
constexpr int MSG_REFUSED = 196;
constexpr int MSG_PASSED = 197;
constexpr int MSG_RESENT = 198;
constexpr int REFUSED_LEN = 180;
constexpr int NOT_FOUND = 457; // the partner's record is not (or no longer) there
constexpr int POOL_IN_USE = 211; // the partner's pool is held by another program

FILE *protocols[2] = {nullptr, nullptr}; // 0 balance side, 1 upload side

std::string setting(const char *section, const char *key) {
    return PAR_GetString(COMM.config_set, section, key);
}

// The request header to the partner: the library, language and the consortium's login.
void partnerHeader(MessageHeader &h, const char *service, const char *library,
                   const std::string &language) {
    STR_CopyText(h.service, sizeof h.service, service);
    STR_CopyText(h.library, sizeof h.library, library);
    STR_CopyText(h.con_lng, sizeof h.con_lng, language);
    STR_CopyText(h.user_name, sizeof h.user_name, setting("Consort", "User"));
    STR_CopyText(h.user_password, sizeof h.user_password, setting("Consort", "Password"));
}

// Sends the request to the partner and decodes its reply into reply: 0, or the transport
// failure (-32), also for a reply that does not answer the request (the partner names the
// request's code in its reply; bytes that are no reply decode to none).
template <class Message, class Put, class Get>
int callPartner(Message *request, Message *reply, Put put, Get get) {
    std::vector<char> buffer(static_cast<size_t>(CLT_REPLY_MAX), '\0');
    char *out = buffer.data();
    int32_t length = 0;
    put(length, out, request, 1);
    int rc = CLT_CallServer(buffer.data(), &length, "Consort");
    if (rc != 0) return rc;
    char *in = buffer.data();
    rc = get(length, in, reply, 1);
    if (rc < 0) return rc;
    if (std::strncmp(reply->header.service, request->header.service, sizeof reply->header.service) != 0) {
        errno = 0; // no system error to name
        return CLT_Error("REPLY INVALID");
    }
    // A partner whose pool is held (it is starting, recovering, or another program has the
    // pool) cannot take the request now: no refusal of the message, which stays queued.
    if (reply->header.error_control_id == POOL_IN_USE) {
        BAT_MsgProt(BAT_Format("%s ERROR %d [%s]: the partner is not reachable now",
                               request->header.library, POOL_IN_USE, reply->header.error_text)
                        .c_str(),
                    0);
        return CLT_TRANSPORT;
    }
    return 0;
}

// Sends one upload entry to the partner as C3001 "Z105" "WRITE": 0, the partner's positive
// error code (its line in reason), or the negative transport failure.
int sendMessage(const char *entry, std::string *reason) {
    Z105Message z{};
    IFC_IniZ105(&z);
    std::string copy(entry);
    char *cursor = copy.data();
    int32_t remaining = static_cast<int32_t>(copy.size());
    IFC_GetZ105(remaining, cursor, &z);

    auto request = std::make_unique<C3001Message>();
    IFC_IniC3001(request.get());
    partnerHeader(request->header, "C3001", z.local_library, setting("Consort", "Language"));
    STR_CopyText(request->io_name, sizeof request->io_name, "Z105");
    STR_CopyText(request->io_op, sizeof request->io_op, "WRITE");
    STR_CopyText(request->io_record, sizeof request->io_record, entry);
    auto reply = std::make_unique<C3001Message>();
    IFC_IniC3001(reply.get());
    int rc = callPartner(request.get(), reply.get(), IFC_PutC3001, IFC_GetC3001);
    if (rc != 0) return rc;
    if (reply->header.error_code == 0) return 0;
    char line[BAT_MSG_LINE];
    std::snprintf(line, sizeof line, "%s ERROR %ld [%s]", request->header.library,
                  static_cast<long>(reply->header.error_control_id), reply->header.error_text);
    BAT_TxtLog(line, 0);
    *reason = line;
    return reply->header.error_code;
}

void countLine(int number, long count, bool toLog) {
    char n[32];
    std::snprintf(n, sizeof n, "%ld", count);
    if (toLog)
        BAT_MsgLog(n, number);
    else
        BAT_MsgProt(n, number);
}

void uploadCounts(long read, long sent, long failed) {
    countLine(MSG_HANDLED, read, true);
    if (read == 0) return;
    countLine(MSG_SENT, sent, false);
    countLine(MSG_FAILED, failed, false);
}

} // namespace

int BAT_ConsProt(int side, const char *text) {
    int which = side != 0 ? 1 : 0;
    if (protocols[which] == nullptr) {
        std::string path = setting("Protocol", which == 1 ? "Upload" : "Balance");
        if (path.empty()) return side;
        protocols[which] = std::fopen(path.c_str(), "a");
        if (protocols[which] == nullptr) return side;
    }
    std::fprintf(protocols[which], "[%s] %s\n", DAT_Sysdate(nullptr), text);
    std::fflush(protocols[which]);
    return side;
}

void BAT_ConsProtClose() {
    for (FILE *&f : protocols) {
        if (f != nullptr) std::fclose(f);
        f = nullptr;
    }
}

namespace {

// What became of the messages of one run that were not applied.
struct Unapplied {
    long refused = 0, passed = 0;
};
Unapplied unapplied;

const char *refusedKey(bool upload) { return upload ? "RefusedUpload" : "RefusedBalance"; }

// Keeps a message that this run could not apply, with its reason, in the side's
// refused-messages file, and names it in the job protocol and the side's protocol: 0, or -407
// when it cannot be kept (the message then stays in its queue).
int keepRefused(bool upload, const char *entry, const std::string &reason) {
    ++unapplied.refused;
    BAT_MsgProt(BAT_Format("REFUSED %s : %s", reason.c_str(), entry).c_str(), 0);
    BAT_ConsProt(upload ? 1 : 0, ("==> REFUSED " + reason).c_str());
    std::string path = setting("Files", refusedKey(upload));
    if (path.empty()) return 0; // the protocols are its only trace
    if (access(path.c_str(), F_OK) != 0 && EXM_Init(path.c_str(), REFUSED_LEN) != 0)
        return E_NOT_WRITTEN;
    char text[REFUSED_LEN + 1];
    std::snprintf(text, sizeof text, "%-*.*s%s", ENTRY_LEN, ENTRY_LEN, entry, reason.c_str());
    return EXM_Write(path.c_str(), text) == 0 ? 0 : E_NOT_WRITTEN;
}

// A message this side does not take (outside its groups or sublibraries): counted and named
// in the job protocol; it is not kept.
void passOver(const char *entry, const char *why) {
    ++unapplied.passed;
    BAT_MsgProt(BAT_Format("PASSED OVER %s : %s", why, entry).c_str(), 0);
}

// RESEND=Y: the side's refused messages go back to the end of the queue, each removed from
// the refused-messages file once it is queued. 0, -15 or -16.
int resend(bool upload, const std::string &queue) {
    std::string path = setting("Files", refusedKey(upload));
    if (path.empty() || access(path.c_str(), F_OK) != 0) return 0;
    if (access(queue.c_str(), F_OK) != 0 && EXM_Init(queue.c_str(), ENTRY_LEN) != 0)
        return E_QUEUE_QUIT;
    long moved = 0;
    for (;;) {
        char entry[ENTRY_LEN + 1]; // the message part of the refused entry
        int32_t number = 0;
        int rc = EXM_Read(path.c_str(), entry, sizeof entry, &number);
        if (rc != 0) {
            if (rc < 0) return E_QUEUE_READ;
            break;
        }
        size_t n = std::strlen(entry);
        while (n > 0 && entry[n - 1] == ' ')
            entry[--n] = '\0';
        if (EXM_Write(queue.c_str(), entry) != 0) return E_QUEUE_QUIT;
        if (EXM_Quit(path.c_str(), number) != 0) return E_QUEUE_QUIT;
        ++moved;
    }
    countLine(MSG_RESENT, moved, true);
    return 0;
}

// Works off the job's message queue ([Files] key, named in the batch log; none is -11) entry by
// entry (trailing blanks cut): handle takes each; an entry is removed once handled and stays
// queued when handle fails (negative), which ends the run, as do more failures() than MAXERROR
// (default 100). counts() runs before every RECMESS-th entry and at the end. A run that refused
// a message ends with -37 when nothing else failed.
int workQueue(BatchParmList *command, const char *key, const std::function<void()> &counts,
              const std::function<int(const char *)> &handle, const std::function<long()> &failures) {
    unapplied = Unapplied{};
    const bool upload = std::strcmp(key, "MessUpload") == 0;
    long every = std::atol(BAT_Param(command, "RECMESS"));
    long maxError = std::atol(BAT_Param(command, "MAXERROR"));
    if (maxError == 0) maxError = std::atol(BAT_ParmDefault(command, "MAXERROR"));
    std::string path = setting("Files", key);
    BAT_MsgLog(BAT_Format("POOL=%s EXM=%s",
                          COMM.current_pool != nullptr ? COMM.current_pool->name : "", path.c_str())
                   .c_str(),
               0);
    if (path.empty()) return BAT_E_PARAM;
    const char *again = BAT_Param(command, "RESEND");
    if (again != nullptr && (again[0] == 'Y' || again[0] == 'y'))
        if (int rc = resend(upload, path); rc != 0) return rc;
    long done = 0;
    int result = 0;
    // No queue file yet: nothing was ever queued.
    for (bool queued = access(path.c_str(), F_OK) == 0; queued;) {
        if ((result = BAT_Yield()) < 0) break;
        if (every > 0 && done > 0 && done % every == 0) counts();
        char entry[ENTRY_LEN + 1];
        int32_t number = 0;
        int rc = EXM_Read(path.c_str(), entry, sizeof entry, &number);
        if (rc != 0) {
            result = rc < 0 ? E_QUEUE_READ : 0;
            break;
        }
        size_t n = std::strlen(entry);
        while (n > 0 && entry[n - 1] == ' ')
            entry[--n] = '\0';
        ++done;
        rc = handle(entry);
        if (rc < 0) {
            result = rc;
            break;
        }
        if (EXM_Quit(path.c_str(), number) != 0) {
            result = E_QUEUE_QUIT;
            break;
        }
        if (failures() > maxError) {
            result = E_MAXERROR;
            break;
        }
    }
    counts();
    if (unapplied.refused > 0) countLine(MSG_REFUSED, unapplied.refused, false);
    if (unapplied.passed > 0) countLine(MSG_PASSED, unapplied.passed, false);
    if (result == 0 && unapplied.refused > 0) result = BAT_E_RECORDS_FAILED;
    return result;
}

} // namespace

int BAT_ConsUpload(BatchParmList *command, BatchReply *) {
    long read = 0, sent = 0, failed = 0;
    return workQueue(
        command, "MessUpload", [&] { uploadCounts(read, sent, failed); },
        [&](const char *entry) {
            ++read;
            BAT_ConsProt(1, entry);
            std::string reason;
            int rc = sendMessage(entry, &reason);
            if (rc == 0) {
                ++sent;
                return 0;
            }
            ++failed;
            if (rc < 0) return rc;
            // Refused by the partner: kept with the partner's reason (unless that fails).
            int kept = keepRefused(true, entry, reason);
            return kept != 0 ? kept : rc;
        },
        [&] { return failed; });
}

namespace {

constexpr int MSG_UPDATED = 151;
constexpr int MSG_NEW = 100;
constexpr int MSG_ERRORS = 191;
constexpr int MSG_DELETED = 155;
constexpr int E_NO_PARTNER_LIBRARY = -21;
constexpr int NO_HIT = 101;       // C0140: nothing found
constexpr int MORE_THAN_99 = 100; // C0140: found, more than 99 records
constexpr int IDN_LEN = 20;
// An entry of the replication's parent list: identifier (20), library code (5), number (9).
constexpr uint32_t PARENT_ENTRY = 34;

// Counters of BALANCE and REFRESH.
struct BalanceCounts {
    long processed = 0, errors = 0, updated = 0, deleted = 0, created = 0;
};
BalanceCounts counts;

void balanceCounts() {
    countLine(MSG_HANDLED, counts.processed, true);
    if (counts.processed == 0) return;
    countLine(MSG_UPDATED, counts.updated, false);
    countLine(MSG_NEW, counts.created, false);
    countLine(MSG_ERRORS, counts.errors, false);
    countLine(MSG_DELETED, counts.deleted, false);
}

// Selects a library of this server (pool letter, "-", file code) in the consortium's
// language; the job goes on as the user who started it, in its sublibrary.
int selectLibrary(const char *library) {
    UserEntry *user = COMM.current_user;
    const int32_t endUser = COMM.end_user_id;
    BatchParmList *command = COMM.batch_params;
    char sublib[sizeof COMM.sublibrary];
    std::memcpy(sublib, COMM.sublibrary, sizeof sublib);
    int rc = SYS_GEN(library, setting("Consort", "Language").c_str(),
                     SYS_FLAG_POOL | SYS_FLAG_USER | SYS_FLAG_OPEN);
    COMM.current_user = user;
    COMM.end_user_id = endUser;
    std::memcpy(COMM.sublibrary, sublib, sizeof sublib);
    COMM.batch_params = command;
    return rc;
}

// The first record of the current file with the union identifier, 0 when none. The
// identifier comes from the partner: it is searched as one quoted term, and one holding a
// quote, which could end the term, finds nothing.
int findUnion(const char *idn, int32_t *id) {
    *id = 0;
    if (idn[0] == '\0' || std::strchr(idn, '"') != nullptr) return 0;
    BatchSet found;
    int prepared = SET_Prepare(&found.set);
    if (prepared != 0) return prepared;
    std::string query = std::string("VID = \"") + idn + "\"";
    int rc = FND_Execute(query.c_str(), &found.set);
    if (rc < 0) return rc;
    if (found.set.ids.count > 0) *id = found.set.ids.ids[0];
    return 0;
}

// A partner's error in the job protocol (and in reason when given); its error code is the
// result.
int partnerError(const MessageHeader &sent, const MessageHeader &got, std::string *reason = nullptr) {
    long shown = std::max(got.error_code, got.error_control_id);
    std::string line = BAT_Format("%s ERROR %ld [%s]", sent.library, shown, got.error_text);
    BAT_MsgProt(line.c_str(), 0);
    if (reason != nullptr) *reason = line;
    return got.error_code;
}

struct C0202Pair {
    C0202Message request{}, reply{};
    C0202Pair() {
        IFC_IniC0202(&request);
        IFC_IniC0202(&reply);
    }
    ~C0202Pair() {
        MEM_DataFree(&request.record.doc_data);
        MEM_DataFree(&reply.record.doc_data);
    }
};

struct C0140Pair {
    C0140Message request{}, reply{};
    C0140Pair() {
        IFC_IniC0140(&request);
        IFC_IniC0140(&reply);
    }
    ~C0140Pair() {
        LST_Free(&request.doc_number);
        LST_Free(&reply.doc_number);
    }
};

// The partner's record number of remote library in flat form: 0, the partner's error code
// (in the job protocol) or the transport failure.
int fetchRecord(const char *library, int32_t number, DataBuffer *flat, std::string *reason) {
    C0202Pair call;
    partnerHeader(call.request.header, "C0202", library, setting("Common", "Language"));
    call.request.doc_number = number;
    int rc = callPartner(&call.request, &call.reply, IFC_PutC0202, IFC_GetC0202);
    if (rc != 0) return rc;
    if (call.reply.header.error_code != 0) {
        // The message number is the control number: the two places of error_code cut it.
        int rc = partnerError(call.request.header, call.reply.header, reason);
        return call.reply.header.error_control_id == NOT_FOUND ? NOT_FOUND : rc;
    }
    MEM_DataClear(flat);
    const DataBuffer &got = call.reply.record.doc_data;
    if (got.data != nullptr && got.length > 0 && MEM_DataMove(flat, got.length, got.data) != 0)
        return BAT_E_MEMORY;
    return 0;
}

// One message being handled: the partner's record once fetched, the parents the replication
// found missing here.
struct Handling {
    Z105Message msg{};
    bool fetched = false;
    BatchBuffer flat, parents;
    int parentCount = 0;
    std::string refused; // why the message was not applied; empty when it was
};

// The texts of the check messages being reported, without their "TAG: tag[.occurrence] ".
std::string checkTexts;

void protocolCheck(const char *line, int number) {
    BAT_MsgProt(line, number);
    const char *text = std::strchr(line, ' ');
    text = text != nullptr ? std::strchr(text + 1, ' ') : nullptr;
    text = text != nullptr ? text + 1 : line;
    if (!checkTexts.empty()) checkTexts += "; ";
    checkTexts += text;
}

// The check messages of a replication into the job protocol: one error. The message is
// refused with the checks' own texts.
bool reportChecks(Handling &h, DataBuffer *errors) {
    if (errors->data == nullptr || errors->length == 0) return false;
    BAT_MsgProt(BAT_Format("Record ID: %s", h.msg.vemba_idn).c_str(), 0);
    checkTexts.clear();
    BAT_UpdateError(errors, protocolCheck);
    ++counts.errors;
    h.refused = !checkTexts.empty()
                    ? checkTexts
                    : BAT_Format("Record ID: %s not stored for its check messages", h.msg.vemba_idn);
    return true;
}

// The file of the message's library as the current one.
int selectMessageFile(const Handling &h) {
    const char *file = std::strlen(h.msg.local_library) == 5 ? h.msg.local_library + 2 : "";
    if (COMM.current_file != nullptr && COMM.current_file->name != nullptr &&
        std::strncmp(COMM.current_file->name, file, 3) == 0)
        return 0;
    int rc = selectLibrary(CONS_LocalName(h.msg.local_library));
    return rc < 0 ? rc : 0;
}

// The partner no longer has the record: the local copy goes too, through the replication's
// deletion (a record of field DEL $a "Y"), with the same delete checks as ours.
int replicateDeletion(int32_t local, Handling &h) {
    if (local == 0) return 0; // not here either
    int rc = selectMessageFile(h);
    if (rc < 0) return rc;
    BatchBuffer deletion, errors;
    static const char kDeletion[] = "0010DEL   $$aY";
    if (MEM_DataMove(&deletion.b, sizeof kDeletion - 1, kDeletion) != 0) return BAT_E_MEMORY;
    int lines = 0, updated = 0, deleted = 0, parentCount = 0;
    rc = UPD_Replic(local, &deletion.b, nullptr, 0, &lines, &errors.b, &parentCount, nullptr,
                    &updated, &deleted);
    if (rc < 0) return rc;
    if (reportChecks(h, &errors.b)) return 0;
    counts.deleted += deleted;
    if (deleted > 0) BAT_ConsProt(0, "==> DELETE");
    return 0;
}

// The partner's record vemba_sysno stored over the local record (0: as a new one); at top
// level the parents missing here are kept in h.
int replicate(int32_t local, Handling &h, bool top) {
    if (!h.fetched) {
        std::string reason;
        int rc = fetchRecord(h.msg.remote_library, h.msg.vemba_sysno, &h.flat.b, &reason);
        if (rc == NOT_FOUND && top) return replicateDeletion(local, h);
        if (rc > 0) {
            h.refused = reason;
            return 0;
        }
        if (rc != 0) return rc;
        h.fetched = true;
    }
    if (int rc = selectMessageFile(h); rc < 0) return rc;
    BatchBuffer errors;
    int lines = 0, updated = 0, deleted = 0, created = 0;
    int *parentCount = top ? &h.parentCount : nullptr;
    DataBuffer *parents = top ? &h.parents.b : nullptr;
    int rc = local != 0
                 ? UPD_Replic(local, &h.flat.b, nullptr, 0, &lines, &errors.b, parentCount,
                              parents, &updated, &deleted)
                 : UPD_NewRepl(&h.flat.b, &lines, &errors.b, parentCount, parents, &created);
    if (rc < 0) return rc;
    if (reportChecks(h, &errors.b)) return 0;
    if (created + updated + deleted == 0) {
        // The replication takes only records that carry the partner's identifier.
        h.refused = BAT_Format("The partner's record %ld has no identifier 001 $a",
                               static_cast<long>(h.msg.vemba_sysno));
        return 0;
    }
    counts.created += created;
    counts.deleted += deleted;
    counts.updated += updated;
    if (created > 0) BAT_ConsProt(0, "==> NEW");
    if (deleted > 0) BAT_ConsProt(0, "==> DELETE");
    if (top && updated > 0) BAT_ConsProt(0, "==> UPDATE");
    return 0;
}

// "g": at the partner the record vemba_idn went over into vemba_idn2. The local record of
// vemba_idn2 takes in the local one of vemba_idn; without it, the record of vemba_idn takes
// vemba_idn2 as its union identifier.
int move(int32_t first, Handling &h) {
    int32_t second = 0;
    int rc = findUnion(h.msg.vemba_idn2, &second);
    if (rc != 0) return rc;
    std::string reason;
    rc = fetchRecord(h.msg.remote_library, h.msg.vemba_sysno2, &h.flat.b, &reason);
    if (rc > 0) {
        h.refused = reason;
        return 0;
    }
    if (rc != 0) return rc;
    h.fetched = true;
    // Neither record is here: the record it became is new here.
    if (first == 0 && second == 0) return replicate(0, h, true);
    BatchBuffer errors;
    int lines = 0, updated = 0, deleted = 0;
    if (second != 0)
        rc = UPD_Replic(second, &h.flat.b, nullptr, first != second ? first : 0, &lines,
                        &errors.b, &h.parentCount, &h.parents.b, &updated, &deleted);
    else
        rc = UPD_Replic(first, &h.flat.b, h.msg.vemba_idn2, 0, &lines, &errors.b,
                        &h.parentCount, &h.parents.b, &updated, &deleted);
    if (rc < 0) return rc;
    if (reportChecks(h, &errors.b)) return 0;
    counts.deleted += deleted;
    counts.updated += updated;
    BAT_ConsProt(0, "==> MOVE");
    return 0;
}

// Fetches one parent (union identifier, library of this server, local record number) from
// the partner into the local record: 0, or the failure that ends the parents.
int fetchParent(const std::string &idn, const std::string &library, int32_t local) {
    Handling h;
    IFC_IniZ105(&h.msg);
    std::snprintf(h.msg.vemba_idn, sizeof h.msg.vemba_idn, "%s", idn.c_str());
    std::snprintf(h.msg.local_library, sizeof h.msg.local_library, "%s", library.c_str());
    CONS_RemoteLibrary(&h.msg, "Consort");
    BAT_MsgLog(BAT_Format("Get parent record for [%s] from [%s] : IDN=%ld, VID=%s",
                          h.msg.local_library,
                          h.msg.remote_library[0] != '\0' ? h.msg.remote_library : "???",
                          static_cast<long>(local), h.msg.vemba_idn)
                   .c_str(),
               0);
    if (h.msg.remote_library[0] == '\0') return 0;

    C0140Pair call;
    partnerHeader(call.request.header, "C0140", h.msg.remote_library,
                  setting("Common", "Language"));
    std::snprintf(call.request.request, sizeof call.request.request, "IDN=%s", h.msg.vemba_idn);
    STR_CopyText(call.request.bib_library, sizeof call.request.bib_library, h.msg.remote_library);
    int rc = callPartner(&call.request, &call.reply, IFC_PutC0140, IFC_GetC0140);
    if (rc != 0) return rc;
    // No hit and more than 99 hits come back as the reply's message; neither is a failure.
    // The message number is the control number: the two places of error_code do not hold it.
    const MessageHeader &got = call.reply.header;
    int32_t code = got.error_control_id != 0 ? got.error_control_id : got.error_code;
    if (code == NO_HIT)
        call.reply.no_docs = 0;
    else if (code != 0 && code != MORE_THAN_99)
        return partnerError(call.request.header, got);
    const IdList &found = call.reply.doc_number;
    if (call.reply.no_docs == 0 || found.ids == nullptr || found.count == 0) {
        BAT_MsgProt(
            BAT_Format("%s - Cannot find %s", call.request.header.library, call.request.request)
                .c_str(),
            0);
        return 0;
    }
    h.msg.vemba_sysno = found.ids[0];
    rc = replicate(local, h, false);
    if (rc == 0 && !h.refused.empty())
        BAT_MsgProt(BAT_Format("Parent record VID=%s not stored: %s", h.msg.vemba_idn,
                               h.refused.c_str())
                        .c_str(),
                    0);
    return rc;
}

// The parents that the replication of h found missing here.
int fetchParents(const Handling &h) {
    const DataBuffer &list = h.parents.b;
    uint32_t held = list.data != nullptr ? list.length / PARENT_ENTRY : 0;
    uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(std::max(h.parentCount, 0)), held);
    std::vector<std::string> entries;
    for (uint32_t i = 0; i < n; ++i)
        entries.emplace_back(list.data + i * PARENT_ENTRY, PARENT_ENTRY);
    for (const std::string &e : entries) {
        std::string idn = e.substr(0, IDN_LEN), library = e.substr(IDN_LEN, 5);
        while (!idn.empty() && idn.back() == ' ')
            idn.pop_back();
        while (!library.empty() && library.back() == ' ')
            library.pop_back();
        int rc = fetchParent(idn, library, std::atoi(e.substr(25, 9).c_str()));
        if (rc != 0) return rc;
    }
    return 0;
}

// Whether a value of [Consort] key + "_" + letter, or else of key, equals group (blanks of
// the values removed: leading, trailing and doubled).
int listed(const Z105Message *msg, const char *key) {
    const char letter = CONS_LocalName(msg->local_library)[0];
    char own[32];
    std::snprintf(own, sizeof own, "%s_%c", key, letter);
    size_t length = std::strlen(msg->rec_group);
    for (const char *name : {static_cast<const char *>(own), key}) {
        int n = 0;
        for (const char *v = PAR_GetNext(COMM.config_set, "Consort", name, &n); v != nullptr;
             v = PAR_GetNext(COMM.config_set, "Consort", name, &n)) {
            std::string value = v;
            value.resize(STR_ElimBlanc(value.data(), "LTD"));
            if (value.size() == length && std::memcmp(value.data(), msg->rec_group, length) == 0)
                return 1;
        }
    }
    return 0;
}

// One entry of the balance queue: 0 or positive (the entry is done), negative (it stays).
int handleBalance(const char *entry) {
    Handling h;
    IFC_IniZ105(&h.msg);
    std::string copy(entry);
    char *cursor = copy.data();
    int32_t remaining = static_cast<int32_t>(copy.size());
    IFC_GetZ105(remaining, cursor, &h.msg);
    Z105Message &m = h.msg;
    int rc = selectLibrary(CONS_LocalName(m.local_library));
    if (rc < 0) return rc;

    int32_t local = 0;
    if (m.msg_type == Z105_GROUP) {
        if (!BAT_AcceptSublib(&m)) {
            passOver(entry, "sublibrary not shared");
            return 0;
        }
        rc = findUnion(m.vemba_idn, &local);
        if (rc != 0) return rc;
        BAT_ConsProt(0, entry);
        rc = replicate(local, h, true);
    } else if (m.msg_type == Z105_TITLE || m.msg_type == Z105_MERGE) {
        if (m.vemba_sysno == 0 || m.vemba_idn[0] == '\0')
            return keepRefused(false, entry, "The message names no record of the partner");
        if (!BAT_AcceptGroup(&m)) {
            passOver(entry, "record group not accepted");
            return 0;
        }
        rc = findUnion(m.vemba_idn, &local);
        if (rc != 0) return rc;
        if (local == 0 && m.rec_group[0] == '\0') {
            passOver(entry, "no local copy and no record group");
            return 0;
        }
        BAT_ConsProt(0, entry);
        rc = m.msg_type == Z105_MERGE ? move(local, h) : replicate(local, h, true);
    } else {
        // Item and holding messages, and kinds unknown here: nothing on this side applies
        // them, so they are kept rather than lost.
        const char *what = m.msg_type == Z105_ITEM      ? "item"
                           : m.msg_type == Z105_HOLDING ? "holding"
                                                         : "unknown";
        return keepRefused(false, entry,
                           BAT_Format("Messages of kind %s are not applied by BALANCE", what));
    }
    if (rc != 0) return rc;
    if (!h.refused.empty()) return keepRefused(false, entry, h.refused);
    return fetchParents(h);
}

// REFRESH: the walk's routine takes no context.
struct Refresh {
    std::string mandatory;
    std::string library;
};
Refresh refresh;

int refreshRecord(Record *rec) {
    if (int stop = BAT_Yield(); stop < 0) return stop;
    char probe[2];
    if (!refresh.mandatory.empty() && RCS_Get(rec, refresh.mandatory.c_str(), probe, 1) == 0)
        return 0;
    ++counts.processed;
    char idn[IDN_LEN + 1] = "";
    RCS_Get(rec, "026", idn, IDN_LEN);
    return fetchParent(idn, refresh.library, static_cast<int32_t>(rec->id));
}

} // namespace

int BAT_AcceptGroup(const Z105Message *msg) {
    if (msg->rec_group[0] == '\0') return 1;
    return listed(msg, "AcceptGroup");
}

int BAT_AcceptSublib(const Z105Message *msg) {
    if (msg->rec_group[0] == '\0') return 0;
    return listed(msg, "Sublib");
}

int BAT_ConsBalance(BatchParmList *command, BatchReply *) {
    counts = BalanceCounts{};
    char language[4] = "";
    int rc = BAT_OpenGen(command, "BIBLS", language);
    if (rc < 0) return rc;
    BatchPoolGuard guard;
    guard.open = true;
    return workQueue(
        command, "MessBalance", balanceCounts,
        [](const char *entry) {
            ++counts.processed;
            return handleBalance(entry);
        },
        [] { return counts.errors; });
}

int BAT_ConsRefresh(BatchParmList *command, BatchReply *) {
    counts = BalanceCounts{};
    char language[4] = "";
    int rc = BAT_OpenGen(command, nullptr, language);
    if (rc < 0) return rc;
    BatchPoolGuard guard;
    guard.open = true;
    if (COMM.current_pool == nullptr || COMM.current_file == nullptr ||
        COMM.current_file->name == nullptr)
        return BAT_E_NO_FILE;
    char mandatory[10];
    BAT_ParmCopy(command, "MANDATORY", mandatory, nullptr, 9, 0);
    const std::string code = COMM.current_file->name;
    if (setting("Consort", code.c_str()).empty()) return E_NO_PARTNER_LIBRARY;
    const char *type = BAT_GetFilenam();
    BAT_MsgLog(BAT_Format("POOL=%s FILE=%s(%s) MANDATORY=%s", COMM.current_pool->name, code.c_str(),
                          type != nullptr ? type : "", mandatory)
                   .c_str(),
               0);
    refresh.mandatory = mandatory;
    refresh.library = BAT_Format("%c-%.3s", COMM.current_pool->name[0], code.c_str());

    BatchSet found;
    rc = SET_Prepare(&found.set);
    if (rc == 0) rc = FND_Execute("VID=*", &found.set);
    if (rc >= 0 && type != nullptr)
        rc = UTL_ProcessRecordList(type, &found.set.ids, 1, refreshRecord);
    balanceCounts();
    return rc;
}
