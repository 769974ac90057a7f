// Server start-up from the configuration file, the listening socket and the shutdown sequence.
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <string>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/frame/ios.h"
#include "server/core/log.h"
#include "server/core/srv_internal.h"
#include "server/core/srv_jobline.h"
#include "server/core/srv_settings.h"
#include "server/records/result_sets.h"
#include "server/records/set_keep.h"
#include "server/frame/svc.h"
#include "server/dictionary/job.h"
#include "server/services/sys.h"
#include "server/foundation/bio.h"
#include "server/foundation/crypt.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"

namespace {

constexpr const char *kSection = "Communication";
constexpr int VERSION_MAJOR = 5;
constexpr int VERSION_MINOR = 0;

// A number setting: the configured value when above 0, else the default.
int numberSetting(const char *key, int fallback) {
    int value = PAR_GetInt(PAR_MAINSET, kSection, key);
    return value > 0 ? value : fallback;
}

int yesNoSetting(const char *key, int fallback) {
    char c = PAR_GetChar(PAR_MAINSET, kSection, key);
    return c == 'Y' || c == 'y' ? 1 : fallback;
}

void onSignal(int number) {
    SRV_signal = number;
}

void onHangUp(int) {
    SRV_reopenLog = 1;
}

void installSignals() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: the wait of the loop returns at once
    for (int s : SRV_TERM_SIGNALS)
        sigaction(s, &action, nullptr);
    // SIGHUP: the request log is opened anew (after an outside rotation moved it).
    action.sa_handler = onHangUp;
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace

int SRV_ReadDesKey(char key[8]) {
    std::memset(key, 0, 8);
    const char *path = PAR_GetString(PAR_MAINSET, kSection, "DESKey");
    if (path[0] == 0) return 0;
    BioFile file;
    BIO_Init(&file);
    if (BIO_Open(&file, path, 'I', 'T') != 0) return 0;
    char line[256] = "";
    int rc = BIO_GetLine(&file, line, sizeof line);
    BIO_Close(&file);
    if (rc != 0) return 0;
    int n = 0;
    while (n < 7 && line[n] != 0 && line[n] != '\n' && line[n] != '\r') {
        key[n] = line[n];
        ++n;
    }
    return n > 0 ? 1 : 0;
}

const char *SRV_ReadCommParams(CommSettings &settings) {
    int port = PAR_GetInt(PAR_MAINSET, kSection, "Port");
    if (port < 1 || port > 65535) return "Port";
    settings.port = port;
    settings.queue = numberSetting("Queue", SRV_SystemBacklog());
    settings.max_conns = numberSetting("MaxConns", 50);
    settings.max_idle = numberSetting("MaxIdle", 300);
    settings.close_after_ftp_recv = yesNoSetting("CloseAfterFtpRecv", 0);
    settings.close_after_ftp_send = yesNoSetting("CloseAfterFtpSend", 0);
    settings.wait = numberSetting("Wait", IOS_DEFAULT_WAIT);
    settings.login_time = numberSetting("LoginTime", 30);
    settings.max_per_address = numberSetting("MaxPerAddress", 10);
    const char *listen = PAR_GetString(PAR_MAINSET, kSection, "Listen");
    in_addr address{};
    if (listen[0] != 0 &&
        (std::strlen(listen) > SRV_TEXT_MAX || inet_pton(AF_INET, listen, &address) != 1))
        return "Listen";
    std::snprintf(settings.listen, sizeof settings.listen, "%s", listen);
    return nullptr;
}

int SRV_SystemBacklog() {
    int backlog = 0;
    if (FILE *f = std::fopen("/proc/sys/net/core/somaxconn", "r")) {
        if (std::fscanf(f, "%d", &backlog) != 1) backlog = 0;
        std::fclose(f);
    }
    return backlog > 0 ? backlog : SOMAXCONN;
}

// Seconds a web session's result sets stay without [Webapp] Timeout.
constexpr int SRV_SET_KEEP_DEFAULT = 1800;

int SRV_OpenListenSocket() {
    if (IOS_OpenListener(SRV.listen_socket, SRV.settings.listen, SRV.settings.port,
                         SRV.settings.queue, 1) != 0)
        return -1;
    // The kernel's times of arrival order the batch requests that wait for the loop's task.
    if (IOS_StampArrivals(SRV.listen_socket) != 0)
        SVC_Printf(SVC_NOTICE, "Arrival stamps not available: %s\n", IOS_ErrorMessage(1));

    size_t bytes = sizeof(ConnectionSlot) * static_cast<size_t>(SRV.settings.max_conns);
    SRV.table = static_cast<ConnectionSlot *>(MEM_Alloc(bytes));
    if (SRV.table == nullptr) {
        SVC_MsgOut("Out of memory\n", SVC_ERROR);
        close(SRV.listen_socket);
        SRV.listen_socket = -1;
        return -1;
    }
    SRV.table_size = SRV.settings.max_conns;
    SET_SetOwnerHook(SRV_ResultSetOwner);
    // A web patron's result list lasts as long as the session may stay idle, busy hours or not.
    int keep = PAR_GetInt(COMM.config_set, "Webapp", "Timeout");
    SET_KeepLive(keep > 0 ? keep : SRV_SET_KEEP_DEFAULT);
    SRV.io.assign(static_cast<size_t>(SRV.table_size), SlotIo{});
    SRV.last_served = -1;
    SRV.rows_used = 0;
    for (int i = 0; i < SRV.table_size; ++i) {
        SRV.table[i].slot_number = i + 1;
        SRV_ClearSlot(&SRV.table[i]);
    }
    return 0;
}

void SRV_Shutdown() {
    DBM_CloseAll();
    int32_t job = 0;
    if (JOB_Open(&job, "SHUTDOWN", "---") == 0) {
        JOB_Close(job, 0);
        SRV_WriteJobLine(job, "SHUTDOWN", 0);
    }
    SYS_END();
    PAR_FreeCfg();
    SRV_InfoFree();
    LOG_Close();
    SRV_CloseAll();
    MEM_Free(SRV.table);
    SRV.table = nullptr;
    SRV.table_size = 0;
    SRV.rows_used = 0;
    SRV.io.clear();
    COMM.slot = nullptr;
}

int SRV_Main() {
    // The loop writes the lines of a pass at once, whatever standard output is.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    // A request's work areas (records, lists, reply texts of some 10 to 100 kB) are freed at its
    // end: the heap keeps that memory for the next request instead of giving it back to the
    // system and asking for it again (two brk calls per change otherwise); areas up to 16 MB
    // come from the heap too (a fixed trim threshold would leave the mapping threshold at
    // 128 kB: a map and an unmap per large area).
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_TOP_PAD, 1 << 20);
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    if (PAR_Config(nullptr) != 0) {
        SVC_MsgOut("Error reading configuration\n", SVC_ERROR);
        return 1;
    }
    SRV_BoundTraffic();
    int mode = PAR_GetInt(PAR_MAINSET, kSection, "Encryption");
    SRV.configured_mode = mode >= 0 && mode <= 2 ? mode : 0;
    SRV.mode = SRV.configured_mode;
    int haveKey = SRV_ReadDesKey(SRV.des_key);
    SRV.des_key[8] = 0;
    if (SRV.configured_mode == 2 && !haveKey) {
        // An all-zero key would let anyone read and forge the traffic.
        SVC_MsgOut("Encryption 2 (DES) needs the key file named by DESKey - not started\n",
                   SVC_ERROR);
        PAR_FreeCfg();
        return 1;
    }
    const char *scramble = PAR_GetString(PAR_MAINSET, kSection, "ScrambleKey");
    if (scramble[0] != 0 && CRY_SetKey(scramble) != 0) {
        SVC_Printf(SVC_ERROR, "Invalid configuration parameter: %s\n", "ScrambleKey");
        PAR_FreeCfg();
        return 1;
    }
    const char *invalid = SRV_ReadCommParams(SRV.settings);
    if (invalid != nullptr) {
        SVC_Printf(SVC_ERROR, "Invalid configuration parameter: %s\n", invalid);
        PAR_FreeCfg();
        return 1;
    }
    SVC_Printf(SVC_NOTICE, "%s Korvella %d.%d server\n", DAT_Sysdate(nullptr), VERSION_MAJOR,
               VERSION_MINOR);
    installSignals();
    SVC_SetShutdown(nullptr, nullptr);
    SVC_SetDailySave(nullptr);
    if (SRV_OpenListenSocket() != 0) {
        PAR_FreeCfg();
        return 1;
    }
    SYS_INI(nullptr);
    // A pool a crash left marked in use is repaired before the first request; one that cannot
    // be keeps Server from serving at all, its line saying what to do.
    std::string recovery;
    int recovered = SYS_RecoverPools(&recovery);
    // Every line of the report goes out: a line made without a format is not limited per kind.
    for (size_t at = 0; at < recovery.size();) {
        size_t end = recovery.find('\n', at);
        SvcLine line;
        line.add(DAT_Sysdate(nullptr)).add(" ").add(recovery.substr(at, end - at).c_str()).add("\n");
        line.out(recovered != 0 && end + 1 >= recovery.size() ? SVC_ERROR : SVC_NOTICE);
        at = end + 1;
    }
    if (recovered != 0) {
        SVC_Printf(SVC_ERROR, "%s Server not started: a pool cannot be recovered\n",
                   DAT_Sysdate(nullptr));
        SVC_Flush();
        SRV_Shutdown();
        return 1;
    }

    SRV_Loop();

    for (int s : SRV_TERM_SIGNALS)
        std::signal(s, SIG_IGN);
    if (SRV_signal != 0)
        SVC_Printf(SVC_NOTICE, "Signal %d received...\n", static_cast<int>(SRV_signal));
    else
        SVC_Printf(SVC_NOTICE, "%s Performing shutdown\n", DAT_Sysdate(nullptr));
    SRV_Shutdown();
    return 0;
}
