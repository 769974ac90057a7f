// C9010, one batch command line run for a remote program: the line parsed, console echo off
// for good on the first request, the batch log open while the command runs through the
// executor, the command's window lines appended to the reply text sent, and the paging
// fields, file name and job number handed back.
//
// Under Server's loop the command runs as a batch task (server/batch/bat_task.h): its first
// slice inside the request; a command not done by then goes on between the loop's turns and
// its frame is served again, and answered, once it ended. A request that comes while a task
// runs waits for its turn; the job of a connection that closed is cancelled and not answered.
//
// The handler uses the executor, the batch messages and the request frame only, so that a
// program with a command table of its own links it unchanged. From the public catalogue
// (application "WWW") only the commands of [Webapp] WebCommands run.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "server/batch/bat.h"
#include "server/batch/bat_task.h"
#include "server/codecs/gen/webbatch.h"
#include "server/core/req.h"
#include "server/core/srv.h"
#include "server/dictionary/batpar.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/frame/svc.h"
#include "server/foundation/par.h"
#include "server/requests/cataloguing/catr.h"
#include "server/requests/cataloguing/frame.h"

namespace {

// Whether console echo of batch messages has been switched off by this request already.
bool echoSwitchedOff = false;
// The connection whose request started the running task.
uint64_t taskConnection = 0;

// The commands the public catalogue sends when [Webapp] WebCommands names none.
constexpr const char *kWebDefault = "GET_INFO,SDI_RUN";

// Fixed fields of the C9010 record after the header.
constexpr int32_t kFixedFields = 1000 + 100 + 9 + 9 + 6 + 4 + 6;

bool isWebCatalogue() {
    const char *app = BAT_Services.application != nullptr ? BAT_Services.application() : nullptr;
    return app != nullptr && std::strcmp(app, "WWW") == 0;
}

// name is one of the comma- or blank-separated names of the list (ASCII case ignored).
bool listed(const char *list, const char *name) {
    std::string word;
    auto matches = [&] {
        if (word.empty() || word.size() != std::strlen(name)) return false;
        for (size_t i = 0; i < word.size(); ++i) {
            char a = word[i], b = name[i];
            if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
            if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
            if (a != b) return false;
        }
        return true;
    };
    for (const char *p = list;; ++p) {
        if (*p == '\0' || *p == ',' || *p == ' ' || *p == ';') {
            if (matches()) return true;
            word.clear();
            if (*p == '\0') return false;
        } else {
            word += *p;
        }
    }
}

bool webAllows(const char *command) {
    const char *list = PAR_GetString(COMM.config_set, "Webapp", "WebCommands");
    if (list == nullptr || list[0] == '\0') list = kWebDefault;
    return listed(list, command);
}

// Length of the window line at offset at of text (its four digits count themselves); 0 when
// no whole line starts there.
uint32_t lineAt(const DataBuffer &text, uint32_t at) {
    if (at + 4 > text.length) return 0;
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) {
        char c = text.data[at + i];
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    if (n < 4 || at + n > text.length) return 0;
    return n;
}

} // namespace

void CATR_CutReply(C9010Message &m, uint32_t room) {
    DataBuffer &text = m.reply;
    if (text.data == nullptr || text.length <= room) return;
    uint32_t at = 0, kept = 0;
    int32_t keptLines = 0, allLines = 0;
    bool lines = true;
    while (at < text.length) {
        uint32_t n = lineAt(text, at);
        if (n == 0) {
            lines = false;
            break;
        }
        at += n;
        ++allLines;
        if (at <= room) {
            kept = at;
            ++keptLines;
        }
    }
    // Raw text after the lines is cut at room itself when it begins within the room.
    text.length = lines || at > room ? kept : room;
    m.number_lines = keptLines;
    if (m.total_number_lines < allLines) m.total_number_lines = allLines;
}

namespace {

// One batch command of the request: its parsed line, its reply and, once run, its result.
struct WebJob {
    BatchParm entries[BAT_MAX_PARMS];
    BatchParmList list{};
    BatchReply reply{};
    int result = 0;
    bool cancelled = false;
    WebJob() { list.entries = entries; }
    WebJob(const WebJob &) = delete;
    WebJob &operator=(const WebJob &) = delete;
    ~WebJob() { MEM_DataFree(&reply.reply); }
};

// The job whose task runs in the loop, and the ended jobs whose frames are still to be
// served again, by connection.
std::unique_ptr<WebJob> running;
std::map<uint64_t, std::unique_ptr<WebJob>> ended;

// Runs the command with the batch log open around it; the log and the protocol are closed
// afterwards.
void execute(WebJob &job) {
    BAT_MsgOpen(nullptr);
    job.result = BAT_Exec(&job.list, &job.reply);
    // HELP has no handler: its answer through this request is the table's names as lines.
    if (job.result == 0 && std::strcmp(job.list.command, "HELP") == 0) {
        for (const BatchCommandEntry *row = BAT_Table(); row->name[0] != '\0'; ++row)
            BAT_FrmLine(row->name, &job.reply.reply);
    }
    BAT_MsgClose();
}

// The reply fields from the job; the record takes the reply buffer over whole (it may have
// grown), so it is freed once.
int answer(C9010Message &m, WebJob &job) {
    BatchReply &reply = job.reply;
    std::snprintf(m.filename, sizeof m.filename, "%s", reply.filename);
    if (job.result != 0 && reply.error_text[0] != '\0')
        std::snprintf(m.header.error_text, sizeof m.header.error_text, "%s", reply.error_text);
    m.jobno = job.list.job_number;
    m.setno = reply.setno;
    m.start = reply.start;
    m.number_lines = reply.number_lines;
    m.total_number_lines = reply.total_number_lines;
    MEM_DataFree(&m.reply);
    m.reply = reply.reply;
    reply.reply = DataBuffer{};
    CATR_CutReply(m, static_cast<uint32_t>(REQ_REPLY_CAPACITY - IFC_HDR_LEN - kFixedFields));
    return job.result;
}

int resumeTask() {
    int more = BAT_TaskResume();
    if (more == 0 && running) {
        // A cancelled job has no one to answer; what it wrote stays.
        if (!running->cancelled) ended[taskConnection] = std::move(running);
        running.reset();
    }
    return more;
}

} // namespace

int REQ_C9010(C9010Message &m, char *) {
    auto job = std::make_unique<WebJob>();
    BAT_Parmlist(&job->list, m.cmdline);
    if (job->list.command[0] == '\0') return -99;
    if (isWebCatalogue() && !webAllows(job->list.command)) return BAT_E_PERMISSION;

    if (!echoSwitchedOff) {
        BAT_MsgQuiet(nullptr);
        echoSwitchedOff = true;
    }

    // Under Server's loop the command runs as a task: one slice now, the rest between the
    // loop's turns, and the frame is answered when it is served again after the end.
    bool sliced = SRV_TaskLoop();
    uint64_t connection = SRV_TaskConnection();
    if (sliced) {
        auto done = ended.find(connection);
        if (done != ended.end()) {
            std::unique_ptr<WebJob> finished = std::move(done->second);
            ended.erase(done);
            return answer(m, *finished);
        }
        if (!SRV_TaskTurn()) return 0; // answered after the tasks before it
    }

    BatchReply &reply = job->reply;
    std::snprintf(reply.filename, sizeof reply.filename, "%s", m.filename);
    reply.setno = m.setno;
    reply.start = m.start;
    reply.number_lines = m.number_lines;
    reply.total_number_lines = m.total_number_lines;
    reply.reply = m.reply;
    m.reply = DataBuffer{};
    MEM_DataInit(&m.reply, 16);

    if (!sliced || BAT_TaskActive()) {
        execute(*job);
        return answer(m, *job);
    }
    WebJob *body = job.get();
    if (BAT_TaskStart([body] {
            execute(*body);
            body->cancelled = BAT_TaskCancelled();
        }) != 0) {
        execute(*job);
        return answer(m, *job);
    }
    running = std::move(job);
    taskConnection = connection;
    if (resumeTask() == 0) {
        // Ended within its first slice: answered now, as any request.
        auto done = ended.find(connection);
        if (done == ended.end()) return BAT_E_CANCELLED;
        std::unique_ptr<WebJob> finished = std::move(done->second);
        ended.erase(done);
        return answer(m, *finished);
    }
    SRV_TaskOwn();
    return 0;
}

void CATR_DailySave() {
    const std::string letters = PAR_GetString(COMM.config_set, "PoolSave", "DailyPools");
    if (!echoSwitchedOff) {
        BAT_MsgQuiet(nullptr);
        echoSwitchedOff = true;
    }
    // Between the passes no request's user is current: the save runs as the system user.
    UserEntry *user = COMM.current_user;
    USR_SetSystemUser();
    for (char letter : letters) {
        if (letter < 'A' || letter > 'Z') continue;
        WebJob job;
        const std::string line = std::string("SAVE POOL=") + letter + " RELEASE=Y";
        if (BAT_Parmlist(&job.list, line.c_str()) != 0) continue;
        MEM_DataInit(&job.reply.reply, 16);
        execute(job);
        if (job.result == 0)
            SVC_Printf(SVC_NOTICE, "%s Daily save of pool %c done, its journal released\n",
                       DAT_Sysdate(nullptr), letter);
        else
            SVC_Printf(SVC_ERROR, "%s Daily save of pool %c failed (Mess=%03d): see the job protocol\n",
                       DAT_Sysdate(nullptr), letter, job.result < 0 ? -job.result : job.result);
    }
    COMM.current_user = user;
}

void CATR_InstallWebBatch() {
    SRV_SetTaskHooks({resumeTask, BAT_TaskCancel,
                      [](uint64_t connection) { ended.erase(connection); }, CATR_DailySave});
}

// The codec's write leaves the reply text to the handler, which frees it after the write.
int IFC_C9010(int32_t &length, char *record) {
    return CATR_Frame<C9010Message>(
        length, record, IFC_IniC9010,
        [](int32_t &r, char *&c, C9010Message *m) { return IFC_GetC9010(r, c, m, 0); },
        [](int32_t &l, char *&c, C9010Message *m) {
            int rc = IFC_PutC9010(l, c, m, 0);
            MEM_DataFree(&m->reply);
            return rc;
        },
        REQ_C9010);
}
