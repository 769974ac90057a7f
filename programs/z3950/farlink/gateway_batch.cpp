// The gateway's batch commands: request C9010 with a command table of its own (11 rows) and
// its own executor, EXECUTE and EXPORT; the other rows call Server's batch handlers.
//
// The executor takes no SUBLIB= into the context, writes nothing for a name without handler
// (HELP, LOGIN, END, or a name not in the table: result 0) and closes no pool afterwards.
// EXECUTE's command files lie in [Directories] Command, EXPORT's output files in [Directories]
// Export (farlink.cfg): a name is taken inside its folder with its links followed, and one
// that leads out (or no folder configured) is -11 before anything is opened.
//
// A C9010 request runs as every gateway request does, as a call of its own stack: an EXPORT
// parks at each wait for the target (the find, each chunk of records), so the loop serves the
// other clients meanwhile. Batch commands take turns with each other and with prints, since
// the batch log and the job protocol are one for the process.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "programs/z3950/farlink/farlink.h"
#include "programs/z3950/farlink/gateway.h"
#include "programs/z3950/farlink/pending_calls.h"
#include "programs/z3950/farlink/remote.h"
#include "programs/z3950/farlink/sessions.h"
#include "server/batch/bat.h"
#include "server/codecs/gen/webbatch.h"
#include "server/core/req.h"
#include "server/dictionary/batpar.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/job.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/usr.h"
#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/formats/mab.h"
#include "server/interchange/formats/marc.h"
#include "server/records/result_sets.h"
#include "server/requests/cataloguing/catr.h"

namespace farlink {

namespace {

constexpr int kRecordRoom = 50000;   // a raw record of this size or more is not exported
constexpr int kMaxErrorDefault = 100; // MAXERROR 0 or missing
constexpr int kTooManyMissing = -30;
constexpr int kNoBuffer = -401;
constexpr int kNotWritable = -456;
constexpr size_t kChunk = 20; // records asked of the target at a time
// Fixed fields of the C9010 record after the header.
constexpr int32_t kFixedFields = 1000 + 100 + 9 + 9 + 6 + 4 + 6;

int Cmnd(BatchParmList *command, BatchReply *reply);
int Export(BatchParmList *command, BatchReply *reply);

const BatchCommandEntry table[] = {
    {"DOWN", 'N', 'N', {0, 0}, BAT_Shutdown},
    {"END", 'N', 'N', {0, 0}, nullptr},
    {"EXECUTE", 'Y', 'Y', {0, 0}, Cmnd},
    {"EXPORT", 'Y', 'Y', {0, 0}, Export},
    {"FILE_PUT", 'N', 'N', {0, 0}, BAT_FilePut},
    {"FILE_GET", 'N', 'N', {0, 0}, BAT_FileGet},
    {"HELP", 'N', 'N', {0, 0}, nullptr},
    {"GET_INFO", 'N', 'N', {0, 0}, BAT_GetInfo},
    {"LOGIN", 'N', 'N', {0, 0}, nullptr},
    {"SETSHUT", 'N', 'N', {0, 0}, BAT_SetShut},
    {"VIEWLOG", 'N', 'N', {0, 0}, BAT_LogInfo},
    {"", 'N', 'N', {0, 0}, nullptr},
};

const BatchCommandEntry *lookup(const char *name) {
    const BatchCommandEntry *row = table;
    for (; row->name[0] != '\0'; ++row)
        if (std::strcmp(row->name, name) == 0) break;
    return row;
}

// The current batch command goes back to what it was when the scope ends.
struct CurrentCommand {
    BatchParmList *saved;
    explicit CurrentCommand(BatchParmList *now) : saved(COMM.batch_params) {
        COMM.batch_params = now;
    }
    ~CurrentCommand() { COMM.batch_params = saved; }
};

// A name resolved inside the folder [Directories] key: relative names inside it, absolute
// ones only when they lie in it; a ".." step or a link leading out is refused. 0 or -11.
int insideFolder(const char *key, const char *name, std::string &path) {
    std::string folder = PAR_GetString(COMM.config_set, "Directories", key);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty() || name == nullptr || name[0] == '\0' || BAT_HasDotDot(name)) return BAT_E_PARAM;
    path = name[0] == '/' ? std::string(name) : folder + "/" + name;
    if (path.size() >= static_cast<size_t>(BAT_PATH_MAX)) return BAT_E_PARAM;
    return BAT_PathInside(path.c_str(), folder.c_str()) ? 0 : BAT_E_PARAM;
}

struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};

// The line of a failure: with the handler's own text when it gave one (a target's text with
// 999), else with the Common message of the number.
void errorLine(const char *name, int result, const BatchReply *reply) {
    int number = result < 0 ? result : -result;
    if (reply != nullptr && reply->error_text[0] != '\0')
        BAT_MsgErrorText(name, number, reply->error_text);
    else
        BAT_MsgError(name, number);
}

// Depth of EXECUTE calls in progress: a command file that executes itself stops here.
int executeDepth = 0;

// EXECUTE: the command file's lines through the table, each without a job of its own.
int Cmnd(BatchParmList *command, BatchReply *) {
    const char *name = BAT_Param(command, "COMMAND");
    if (executeDepth >= BAT_EXECUTE_DEPTH) {
        BAT_MsgText("EXECUTE nested too deep", 0);
        return BAT_E_PARAM;
    }
    std::string path;
    if (insideFolder("Command", name, path) != 0) return BAT_E_PARAM;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "r"));
    if (!file) return BAT_E_PARAM;
    std::string log = std::string("COMMAND=") + name;
    BAT_MsgLog(log.c_str(), 0);

    BatchCarried carried{};
    BAT_CarryTake(command, &carried);
    BatchReply reply{};
    MEM_DataInit(&reply.reply, 1000);
    struct ReplyFree {
        DataBuffer *b;
        ~ReplyFree() { MEM_DataFree(b); }
    } replyFree{&reply.reply};

    struct Depth {
        Depth() { ++executeDepth; }
        ~Depth() { --executeDepth; }
    } depth;
    char line[BAT_LINE_MAX + 2];
    bool cut = false;
    while (BAT_NextCommandLine(file.get(), line, cut) == 1) {

        BatchParm entries[BAT_MAX_PARMS];
        BatchParmList list{};
        list.entries = entries;
        reply.error_text[0] = '\0';
        reply.filename[0] = '\0';
        reply.reply.length = 0;
        reply.setno = reply.start = reply.number_lines = reply.total_number_lines = 0;
        int result = cut ? BAT_E_PARAM : BAT_Parmlist(&list, line);
        if (result == 0) result = BAT_CarryParms(&list, &carried);
        if (result == 0) {
            const BatchCommandEntry *row = lookup(list.command);
            BAT_MsgLog(line, 0);
            list.job_number = command->job_number;
            if (row->handler != nullptr) {
                CurrentCommand current(&list);
                result = row->handler(&list, &reply);
            }
            BAT_CarryTake(&list, &carried);
        }
        if (result < 0 || result == SESS_E_TARGET) errorLine(line, result, &reply);
    }
    return 0;
}

// The record of a position (0 based) of the toolkit set, fetched in chunks: null when the
// target has none; rc gets a failure of the wait (999, the text in the header).
ZOOM_record recordAt(ZOOM_connection connection, ZOOM_resultset set, size_t position, size_t size,
                     MessageHeader *header, int &rc) {
    rc = 0;
    ZOOM_record record = ZOOM_resultset_record_immediate(set, position);
    if (record != nullptr) return record;
    size_t count = size - position < kChunk ? size - position : kChunk;
    ZOOM_resultset_records(set, nullptr, position, count);
    rc = SESS_Wait(connection, header);
    if (rc != 0) return nullptr;
    return ZOOM_resultset_record_immediate(set, position);
}

// EXPORT: the records that SELECT finds on the target of the request's pool and file, raw.
int Export(BatchParmList *command, BatchReply *reply) {
    // The defaults of [Imex] and of the section named by the type, for what the line lacks.
    char type[9];
    std::snprintf(type, sizeof type, "%s", BAT_Param(command, "TYPE"));
    BAT_ImexParm(command, type);
    std::snprintf(type, sizeof type, "%s", BAT_Param(command, "TYPE"));
    if (type[0] == '\0') std::snprintf(type, sizeof type, "MARC21");
    bool mab = std::strcmp(type, "MABI") == 0;
    if (!mab && std::strcmp(type, "MARC21") != 0) return BAT_E_PARAM;
    const char *data = BAT_Param(command, "DATA");
    const char *select = BAT_Param(command, "SELECT");
    if (data[0] == '\0' || select[0] == '\0') return BAT_E_PARAM;

    const ApplDictPool *pool = COMM.current_pool;
    const ApplDictFile *file = COMM.current_file;
    const char *poolName = pool != nullptr && pool->name != nullptr ? pool->name : "";
    const char *fileName = file != nullptr && file->name != nullptr ? file->name : "";
    std::string log = std::string("POOL=") + poolName + " FILE=" + fileName + " DATA=" + data +
                      " SELECT=" + select;
    BAT_MsgLog(log.c_str(), 0);
    std::string path;
    if (insideFolder("Export", data, path) != 0) return BAT_E_PARAM;

    // The target is the section of the library code "%c-%.3s" of the pool and the file.
    MessageHeader header;
    IFC_IniHdr(&header);
    std::snprintf(header.library, sizeof header.library, "%c-%.3s", poolName[0], fileName);
    int32_t setNumber = 0;
    int32_t hits = 0;
    int rc = FARLINK_FindCCL(&header, select, &setNumber, &hits);
    if (rc != 0) {
        // A target or CCL failure is the job's failure with the target's text.
        if (rc == SESS_E_TARGET)
            std::snprintf(reply->error_text, sizeof reply->error_text, "%s", header.error_text);
        return rc;
    }
    if (hits == 0) {
        BAT_MsgText("0", 152);
        return 0;
    }

    ResultSet set{};
    set.number = setNumber;
    rc = SET_Get(&set);
    if (rc != 0) return rc;
    struct SetFree {
        ResultSet *s;
        ~SetFree() { SET_Free(s); }
    } setFree{&set};
    long recmess = std::atol(BAT_Param(command, "RECMESS"));
    long maxError = std::atol(BAT_Param(command, "MAXERROR"));
    if (maxError <= 0) maxError = kMaxErrorDefault;

    ZOOM_connection connection = nullptr;
    rc = SESS_Open(&header, &connection, 0);
    if (rc != 0) return rc;
    int32_t firstEntry = set.ids.count > 0 ? set.ids.ids[0] : 0;
    ZOOM_resultset remote = FARLINK_FindResultSet(connection, firstEntry / FARLINK_ENTRY_FACTOR);
    if (remote == nullptr) return FARLINK_E_RECORD;
    size_t size = ZOOM_resultset_size(remote);
    std::vector<char> buffer;
    try {
        buffer.assign(kRecordRoom, 0);
    } catch (const std::bad_alloc &) {
        return kNoBuffer;
    }
    BioFile out;
    BIO_Init(&out);
    if (BIO_Open(&out, path.c_str(), 'O', 'T') != 0) return kNotWritable;

    long fetched = 0, written = 0, errors = 0, reported = 0;
    int result = 0;
    for (uint32_t i = 0; i < set.ids.count; ++i) {
        // Once per count: records skipped after it do not repeat the line.
        if (recmess > 0 && fetched > reported && fetched % recmess == 0) {
            BAT_MsgText(std::to_string(fetched).c_str(), 152);
            reported = fetched;
        }
        size_t position = static_cast<size_t>(set.ids.ids[i] % FARLINK_ENTRY_FACTOR);
        if (position < 1 || position > size) {
            ++errors;
            continue;
        }
        int waited = 0;
        ZOOM_record record = recordAt(connection, remote, position - 1, size, &header, waited);
        if (waited != 0) {
            // The target stopped answering: the connection is not used again.
            std::snprintf(reply->error_text, sizeof reply->error_text, "%s", header.error_text);
            result = waited;
            break;
        }
        int length = 0;
        const char *raw = record != nullptr ? ZOOM_record_get(record, "raw", &length) : nullptr;
        if (raw == nullptr || length <= 0 || length >= kRecordRoom) {
            ++errors;
            continue;
        }
        ++fetched;
        std::memset(buffer.data(), 0, buffer.size());
        std::memcpy(buffer.data(), raw, static_cast<size_t>(length));
        DataBuffer text{};
        text.data = buffer.data();
        text.length = static_cast<uint32_t>(length);
        int w = mab ? MABI_Write(&out, &text) : MARC_Write(&out, &text);
        if (w < 0) {
            result = w;
            break;
        }
        if (w == 1) ++written;
        if (errors > maxError) {
            result = kTooManyMissing;
            break;
        }
    }
    // A file not written whole is the job's failure, not a finished export.
    if (BIO_Close(&out) != 0 && result == 0) result = kNotWritable;
    BAT_MsgText(std::to_string(fetched).c_str(), 152);
    if (written > 0) BAT_MsgLog(std::to_string(written).c_str(), 101);
    return result;
}

bool echoSwitchedOff = false;

// The command of the request with its reply: its own result through the executor.
int runLine(C9010Message &m) {
    BatchParm entries[BAT_MAX_PARMS];
    BatchParmList list{};
    list.entries = entries;
    BAT_Parmlist(&list, m.cmdline);
    if (list.command[0] == '\0') return -99;
    if (!echoSwitchedOff) {
        BAT_MsgQuiet(nullptr);
        echoSwitchedOff = true;
    }
    // The batch log, the job protocol and the current command are one for the process: a
    // command parked at its target keeps them, and the next batch command (or print) waits.
    FarlinkExclusive turn;
    if (!turn.ok()) return BAT_E_CANCELLED;
    BatchReply reply{};
    std::snprintf(reply.filename, sizeof reply.filename, "%s", m.filename);
    reply.setno = m.setno;
    reply.start = m.start;
    reply.number_lines = m.number_lines;
    reply.total_number_lines = m.total_number_lines;
    reply.reply = m.reply;
    m.reply = DataBuffer{};

    BAT_MsgOpen(nullptr);
    int result = farlink::BAT_Exec(&list, &reply);
    BAT_MsgClose();

    std::snprintf(m.filename, sizeof m.filename, "%s", reply.filename);
    if (result != 0 && reply.error_text[0] != '\0')
        std::snprintf(m.header.error_text, sizeof m.header.error_text, "%s", reply.error_text);
    m.jobno = list.job_number;
    m.setno = reply.setno;
    m.start = reply.start;
    m.number_lines = reply.number_lines;
    m.total_number_lines = reply.total_number_lines;
    m.reply = reply.reply;
    CATR_CutReply(m, static_cast<uint32_t>(REQ_REPLY_CAPACITY - IFC_HDR_LEN - kFixedFields));
    return result;
}

} // namespace

int BAT_Exec(BatchParmList *command, BatchReply *reply) {
    if (command == nullptr) return BAT_E_PARAM;
    const BatchCommandEntry *row = lookup(command->command);
    COMM.batch_params = command;
    command->job_number = 0;
    if (row->job == 'Y') {
        const char *user = COMM.current_user != nullptr ? COMM.current_user->name : "";
        JOB_Open(&command->job_number, row->name, user);
        BAT_MsgProtOpen(command->job_number);
    }
    if (row->message == 'Y') BAT_MsgJob(command->job_number, row->name, 1);
    int result = row->handler != nullptr ? row->handler(command, reply) : 0;
    if (row->message == 'Y') {
        if (result < 0 || result == SESS_E_TARGET) errorLine(row->name, result, reply);
        // A target's failure (999) ends the job as cancelled with its number.
        BAT_MsgJob(command->job_number, row->name, result > 0 ? -result : result);
    }
    if (row->job == 'Y') {
        BAT_MsgProtClose();
        JOB_Close(command->job_number, result);
    }
    COMM.batch_params = nullptr; // the list may be gone when the caller goes on
    return result;
}

int BAT_Cmnd(BatchParmList *command, BatchReply *reply) { return Cmnd(command, reply); }

int BAT_Export(BatchParmList *command, BatchReply *reply) { return Export(command, reply); }

// The frame keeps a handler's own text of a negative result (Farlink's header messages would
// put the number's message in its place).
int IFC_C9010(int32_t &length, char *record) {
    C9010Message msg{};
    IFC_IniC9010(&msg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC9010(remaining, in, &msg, 0);
    // The header's text is the reply's own: what the client sent in it is not echoed.
    msg.header.error_text[0] = '\0';
    if (result >= 0) result = runLine(msg);
    char own[sizeof msg.header.error_text];
    std::snprintf(own, sizeof own, "%s", result < 0 ? msg.header.error_text : "");
    farlink::put_hdrmessage("Common", &msg.header, result);
    if (own[0] != '\0') std::snprintf(msg.header.error_text, sizeof msg.header.error_text, "%s", own);
    int32_t written = 0;
    char *out = record;
    IFC_PutC9010(written, out, &msg, 0);
    MEM_DataFree(&msg.reply);
    length = written;
    return result;
}

} // namespace farlink
