// Replier's start and stop, the init of an association and the front end's handlers.
#include "programs/z3950/replier/association.h"

#include <arpa/inet.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <yaz/log.h>
#include <yaz/yconfig.h>

#include "programs/z3950/database_profiles.h"
#include "programs/z3950/replier/diagnostics.h"
#include "programs/z3950/replier/server_calls.h"
#include "programs/z3950/z_log.h"
#include "server/frame/svc.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/startup/startup.h"

namespace {

constexpr int kDefaultPort = 210;
constexpr int kLongestScanTerm = 99;

volatile std::sig_atomic_t signalled = 0;

// Every association is served by a process of its own, forked by the front end at the accept,
// so that the associations use every core and one waiting for its Server holds up no other.
// The processes share one table of their process ids, made before the first fork: a place
// taken at the init, given back at the association's end; a place whose process is gone
// (ended without its close) is free again. The stop of the program stops them.
constexpr int kTablePlaces = 4096;
struct AssociationTable {
    std::atomic<pid_t> pid[kTablePlaces];
};
AssociationTable *table = nullptr;
int ownPlace = -1;     // the place of this process's association, -1 for none
pid_t mainProcess = 0; // the process that listens

void makeTable() {
    void *shared = mmap(nullptr, sizeof(AssociationTable), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return;
    table = new (shared) AssociationTable();
}

bool gone(pid_t pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

// A place among the first limit ones for this process: its number, -1 when all are taken.
int takePlace(int limit) {
    if (table == nullptr) return -1;
    if (limit > kTablePlaces) limit = kTablePlaces;
    pid_t me = getpid();
    for (int i = 0; i < limit; ++i) {
        pid_t holder = table->pid[i].load();
        if ((holder == 0 || gone(holder)) && table->pid[i].compare_exchange_strong(holder, me))
            return i;
    }
    return -1;
}

void givePlace() {
    if (table == nullptr || ownPlace < 0) return;
    pid_t me = getpid();
    table->pid[ownPlace].compare_exchange_strong(me, 0);
    ownPlace = -1;
}

// The main process's stop ends the associations' processes.
void stopAssociations() {
    if (table == nullptr || getpid() != mainProcess) return;
    for (int i = 0; i < kTablePlaces; ++i) {
        pid_t holder = table->pid[i].load();
        if (holder > 0 && holder != mainProcess) kill(holder, SIGTERM);
    }
}

// The log settings the front end hands to ZLOG_Init once it has set up the toolkit's log.
int logLevel = 0;
std::string logFile;

const char *communication(const char *key) {
    return PAR_GetString(PAR_MAINSET, "Communication", key);
}

// The text of a Bib-1 code in the request's memory: the front end sends it after the handler.
char *diagText(int code) { return const_cast<char *>(DIAG_Text(code)); }

// The toolkit's log is set up by the front end before it calls this: the Z39.50 log takes it
// over now.
// The Z39.50 log takes the toolkit's over. The toolkit's warnings stay unformatted: after a
// request cut short by its client's end, the front end's warning about it reads through a
// bad pointer and ends the program, so a client could stop every other one.
void takeOverToolkitLog(const char *file) {
    ZLOG_Init(logLevel, file);
    yaz_log_init_level(logLevel & ~YLOG_WARN);
}

void frontEndStarted(statserv_options_block *) { takeOverToolkitLog(logFile.c_str()); }

// Called by the front end for every connection it accepts, after its own log set-up of the
// connection: the Z39.50 log takes the toolkit's log over again. Every address is served.
int connectionAccepted(void *, const char *, int, int) {
    takeOverToolkitLog(nullptr);
    return 0;
}

std::string text(const char *value) { return value != nullptr ? value : ""; }

} // namespace

int ZASSOC_CheckAuth(const Z_IdAuthentication *auth) {
    const std::string user = communication("User");
    const std::string pass = communication("Pass");
    if (user.empty()) return 0;
    if (auth == nullptr) {
        ZLOG_Put(ZLOG_LOG, "Authentication required");
        return 1011;
    }
    switch (auth->which) {
    case Z_IdAuthentication_open:
        // The open text holds the password: only the method is logged.
        ZLOG_Put(ZLOG_LOG, "Authentication method open");
        return text(auth->u.open) == user + "/" + pass ? 0 : 1011;
    case Z_IdAuthentication_idPass: {
        const Z_IdPass *id = auth->u.idPass;
        std::string userId = id != nullptr ? text(id->userId) : "";
        std::string password = id != nullptr ? text(id->password) : "";
        ZLOG_Put(ZLOG_LOG, "Authentication method idPass, user id '%s'", userId.c_str());
        if (userId != user) return 1010;
        if (pass.empty()) return 0;
        return password == pass ? 0 : 1011;
    }
    default:
        // An anonymous or other init carries no user: refused while a user is required.
        ZLOG_Put(ZLOG_LOG, "Authentication of form %d refused", auth->which);
        return 1011;
    }
}

bend_initresult *nuvze_init(bend_initrequest *request) {
    auto *result = static_cast<bend_initresult *>(odr_malloc(request->stream, sizeof(bend_initresult)));
    result->errcode = 0;
    result->errstring = nullptr;
    result->handle = nullptr;

    request->bend_sort = ZASSOC_Sort;
    request->bend_search = ZASSOC_Search;
    request->bend_fetch = ZASSOC_Fetch;
    request->bend_present = ZASSOC_Present;
    request->bend_esrequest = nullptr;
    request->bend_delete = ZASSOC_Delete;
    request->bend_scan = ZASSOC_Scan;
    request->implementation_name = const_cast<char *>("Korvella Z39.50 Server");
    request->implementation_version = const_cast<char *>("5.0");

    int limit = PAR_GetInt(PAR_MAINSET, "Communication", "MaxConns");
    if (limit <= 0) limit = ZASSOC_MAX_CONNS;
    int code = 0;
    if (ownPlace < 0) ownPlace = takePlace(limit);
    if (ownPlace < 0) {
        ZLOG_Put(ZLOG_LOG, "Association limit %d reached - rejecting %s", limit,
                 request->peer_name != nullptr ? request->peer_name : "");
        code = 1018;
    } else {
        code = ZASSOC_CheckAuth(request->auth);
        if (code != 0) {
            ZLOG_Put(ZLOG_LOG, "Authentication failed");
        } else {
            AssociationProfile *profile = nullptr;
            code = ZPROF_Init(&profile);
            if (code == 0) result->handle = profile;
        }
    }
    // A refused association holds no place.
    if (code != 0) givePlace();
    result->errcode = code;
    result->errstring = diagText(code);
    return result;
}

void nuvze_close(void *handle) {
    givePlace();
    if (handle == nullptr) return;
    DBA_CloseConnection(static_cast<AssociationProfile *>(handle));
    ZPROF_Free(static_cast<AssociationProfile *>(handle));
}

int ZASSOC_SelectBase(AssociationProfile *profile, int count, char **names, char **addInfo) {
    if (count != 1) {
        *addInfo = diagText(23);
        return 23;
    }
    int code = ZPROF_SetBase(profile, names[0]);
    if (code != 0) *addInfo = names[0];
    return code;
}

int ZASSOC_Search(void *handle, bend_search_rr *request) {
    auto *profile = static_cast<AssociationProfile *>(handle);
    char *addInfo = nullptr;
    int code = ZASSOC_SelectBase(profile, request->num_bases, request->basenames, &addInfo);
    if (code != 0) {
        request->errcode = code;
        request->errstring = addInfo;
        return 0;
    }
    const char *database = request->basenames[0];
    long hits = 0;
    const Z_Query *query = request->query;
    if (query != nullptr && query->which == Z_Query_type_1)
        code = ZSEAR_RPNQuery(profile, query->u.type_1, database, &hits, request->setname);
    else if (query != nullptr && query->which == Z_Query_type_2)
        code = ZSEAR_CCLQuery(profile, reinterpret_cast<const char *>(query->u.type_2->buf),
                              query->u.type_2->len, database, &hits, request->setname);
    else
        code = 107;
    request->hits = hits;
    request->errcode = code;
    request->errstring = code == 109 || code == 235 ? request->basenames[0] : diagText(code);
    return 0;
}

int ZASSOC_Scan(void *handle, bend_scan_rr *request) {
    auto *profile = static_cast<AssociationProfile *>(handle);
    char *addInfo = nullptr;
    int code = ZASSOC_SelectBase(profile, request->num_bases, request->basenames, &addInfo);
    if (code != 0) {
        request->errcode = code;
        request->errstring = addInfo;
        request->num_entries = 0;
        return 0;
    }
    request->errstring = nullptr;
    request->status = BEND_SCAN_SUCCESS;
    const Z_AttributesPlusTerm *term = request->term;
    if (term == nullptr || term->term == nullptr || term->term->which != Z_Term_general)
        code = 229;
    else if (request->step_size != nullptr && *request->step_size != 0)
        code = 205;
    else if (term->term->u.general->len > kLongestScanTerm)
        code = 11;
    else if (request->num_entries > ZPROF_SCAN_ENTRIES)
        code = 31;
    else {
        ScanEntry *table = ZPROF_ScanEntries(profile);
        code = ZSCAN_Get(profile, term, request->basenames[0], table, request->term_position,
                         &request->num_entries, &request->status);
        if (code == 0) request->entries = table;
    }
    if (code != 0) {
        request->num_entries = 0;
        request->errstring = diagText(code);
    }
    request->errcode = code;
    return 0;
}

int ZASSOC_Sort(void *handle, bend_sort_rr *request) {
    auto *profile = static_cast<AssociationProfile *>(handle);
    request->sort_status = Z_SortResponse_failure;
    int code = 0;
    if (request->num_input_setnames >= 2)
        code = 230;
    else if (request->num_input_setnames == 1)
        code = ZSORT_Run(profile, request->input_setnames[0], request->sort_sequence);
    else
        code = 208;
    if (code == 0) {
        request->sort_status = Z_SortResponse_success;
        // The input set is sorted on Server; the output name names that sorted set.
        long number = 0;
        const char *output = request->output_setname;
        if (output != nullptr && output[0] != 0 &&
            ZPROF_GetSet(profile, request->input_setnames[0], &number, nullptr) == 0)
            code = ZPROF_AddSet(profile, output, number);
        if (code != 0) request->sort_status = Z_SortResponse_failure;
    }
    request->errcode = code;
    request->errstring = diagText(code);
    return 0;
}

int ZASSOC_Fetch(void *handle, bend_fetch_rr *request) {
    auto *profile = static_cast<AssociationProfile *>(handle);
    request->errstring = nullptr;
    request->last_in_set = 0;
    request->output_format = request->request_format;
    auto *buffer = static_cast<char *>(odr_malloc(request->stream, ZFETCH_RECORD_MAX + 1));
    if (buffer == nullptr) {
        request->errcode = 31;
        request->errstring = diagText(31);
        return 0;
    }
    const char *database = nullptr;
    int length = 0;
    int code = ZFETCH_Get(profile, &database, request->setname, request->number,
                          request->request_format, &request->last_in_set, buffer, &length);
    request->basename = const_cast<char *>(database != nullptr ? database : "");
    request->record = buffer;
    request->len = length;
    request->errcode = code;
    if (code != 0) request->errstring = diagText(code);
    return 0;
}

int ZASSOC_Present(void *handle, bend_present_rr *request) {
    // The front end fetches the records one by one after this: their requests leave now,
    // together, and each fetch takes its reply. Refusals are the fetches' own.
    ZFETCH_Present(static_cast<AssociationProfile *>(handle), request->setname, request->start,
                   request->number, request->format);
    return 0;
}

int ZASSOC_Delete(void *handle, bend_delete_rr *request) {
    auto *profile = static_cast<AssociationProfile *>(handle);
    // The names are forgotten (a later use answers 30); the sets stay on Server, which keeps
    // them for the session until it ends.
    request->delete_status = Z_DeleteStatus_success;
    if (request->function == Z_DeleteResultSetRequest_all) {
        ZPROF_DropSets(profile);
        return 0;
    }
    for (int i = 0; i < request->num_setnames; ++i) {
        int status = ZPROF_DropSet(profile, request->setnames[i]) == 0
                         ? Z_DeleteStatus_success
                         : Z_DeleteStatus_resultSetDidNotExist;
        if (request->statuses != nullptr) request->statuses[i] = status;
    }
    return 0;
}

void ZASSOC_OnSignal(int signal) { signalled = signal; }

void ZASSOC_InstallSignals() {
    std::signal(SIGINT, ZASSOC_OnSignal);
    std::signal(SIGTERM, ZASSOC_OnSignal);
    std::signal(SIGQUIT, ZASSOC_OnSignal);
    std::signal(SIGHUP, SIG_IGN);
}

void ZASSOC_StopIfSignalled() {
    if (signalled == 0) return;
    int number = signalled;
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, SIG_IGN);
    std::signal(SIGQUIT, SIG_IGN);
    if (getpid() != mainProcess) {
        // An association's process ends quietly: the program's stop is the main process's.
        givePlace();
        std::_Exit(0);
    }
    stopAssociations();
    char line[64];
    std::snprintf(line, sizeof line, "Signal %d received...\n", number);
    SVC_MsgOut(line, SVC_NOTICE);
    ZLOG_Put(ZLOG_LOG, "Signal %d received...", number);
    ZASSOC_Stop();
    std::exit(0);
}

void ZASSOC_Stop() {
    // The listeners and the associations' sockets close with the process.
    yaz_deinit_globals();
    PAR_FreeCfg();
}

int ZASSOC_Main(int argc, char **argv) {
    yaz_init_globals();
    STARTUP_Replier();
    // Before the front end runs, its control block is the one the toolkit hands out: it is set
    // in place (storing a copy back takes effect only once the front end runs).
    statserv_options_block &control = *statserv_getcontrol();
    if (PAR_Config("replier.cfg") != 0) {
        SVC_MsgOut("Error reading configuration\n", SVC_ERROR);
        return 1;
    }
    // The calls to Server read their settings from this configuration.
    COMM.config_set = PAR_MAINSET;
    // A process for every association, forked at its accept (the handlers' buffers are the
    // process's own); no threads.
    mainProcess = getpid();
    makeTable();
    control.dynamic = 1;
    control.threads = 0;
    control.background = 0;
    logLevel = PAR_GetInt(PAR_MAINSET, "YazLog", "Level");
    logFile = PAR_GetString(PAR_MAINSET, "YazLog", "File");
    control.bend_start = frontEndStarted;
    control.check_ip = connectionAccepted;

    int port = PAR_GetInt(PAR_MAINSET, "Communication", "Port");
    if (port <= 0) port = kDefaultPort;
    // The address to listen on: a dotted IPv4 address, every address when empty.
    const char *address = PAR_GetString(PAR_MAINSET, "Communication", "Listen");
    in_addr parsed{};
    if (address[0] != 0 && inet_pton(AF_INET, address, &parsed) != 1) {
        SVC_MsgOut("Invalid configuration parameter: Listen\n", SVC_ERROR);
        return 1;
    }
    char listen[64];
    std::snprintf(listen, sizeof listen, "tcp:%s:%d", address[0] != 0 ? address : "@", port);
    std::vector<char *> args(argv, argv + argc);
    args.push_back(listen);
    args.push_back(nullptr);

    char banner[128];
    std::snprintf(banner, sizeof banner, "%s Korvella %d.%d Z39.50 server\n", DAT_Sysdate(nullptr),
                  5, 0);
    SVC_MsgOut(banner, SVC_TRAFFIC);
    ZASSOC_InstallSignals();
    return statserv_main(static_cast<int>(args.size()) - 1, args.data(), nuvze_init, nuvze_close);
}
