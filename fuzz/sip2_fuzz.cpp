// SIP2 lines of arbitrary bytes, fed in pieces to the connection's line reader, each message
// then answered by the message layer (Server calls answered by a stub without a network):
// the reader and the layer stay within their buffers, an answer never passes 8192 bytes, and
// with error detection every answer but a plain resend request ends in a right checksum.
// The first byte chooses error detection, the delimiter, the login and the piece size.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "programs/sip2/kiosk.h"
#include "programs/sip2/sip2.h"
#include "server/batch/bat.h"
#include "server/foundation/par.h"

namespace {

int failedCall(char *, int32_t &) { return -32; }

// A kiosk.cfg in a folder of its own, read into set 2 once.
bool configured() {
    static bool done = [] {
        char pattern[] = "/tmp/kv_sip2_fuzz_XXXXXX";
        if (mkdtemp(pattern) == nullptr) return false;
        std::string dir = pattern;
        std::string etc = dir + "/etc", run = dir + "/run";
        if (mkdir(etc.c_str(), 0700) != 0 || mkdir(run.c_str(), 0700) != 0) return false;
        FILE *f = std::fopen((etc + "/kiosk.cfg").c_str(), "w");
        if (f == nullptr) return false;
        std::fputs("(SelfCheck)\nPort = 6001\n(Korvella)\nLibrary = L-BIB\nName = Fuzz\n", f);
        std::fclose(f);
        char here[4096];
        if (getcwd(here, sizeof here) == nullptr || chdir(run.c_str()) != 0) return false;
        bool read = PAR_Config("kiosk.cfg") == 0;
        if (chdir(here) != 0) return false;
        // The settings are in memory now: the folder goes.
        std::remove((etc + "/kiosk.cfg").c_str());
        rmdir(etc.c_str());
        rmdir(run.c_str());
        rmdir(dir.c_str());
        SIP2_SetCallStub(failedCall);
        BAT_MsgQuiet(nullptr);
        return read;
    }();
    return done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || !configured()) return 0;
    uint8_t mode = data[0];
    bool detect = (mode & 1) != 0;
    PAR_PutParm(PAR_MAINSET, "SelfCheck", "ErrorDetection", detect ? "Y" : "N");
    PAR_PutParm(PAR_MAINSET, "SelfCheck", "DELIMITER", (mode & 2) != 0 ? "^" : "");
    SIP2_ResetSettings();
    size_t piece = 1 + ((mode >> 3) & 31) * 97;

    Sip2Connection row;
    row.session.logged_in = (mode & 4) != 0;
    static char buffer[SIP2_DATA + 1];
    for (size_t at = 1; at < size || !row.input.empty();) {
        size_t n = at < size ? std::min(piece, size - at) : 0;
        row.input.append(reinterpret_cast<const char *>(data) + at, n);
        at += n;
        std::string message;
        bool overlong = false;
        if (!KIO_TakeMessage(row, message, overlong)) {
            if (at >= size) break;
            continue;
        }
        if (message.size() > static_cast<size_t>(SIP2_DATA)) __builtin_trap();
        int32_t length = static_cast<int32_t>(message.size());
        std::memcpy(buffer, message.data(), message.size());
        if (overlong)
            SIP2_ServiceTooLong(row.session, buffer, length);
        else
            SIP2_Service(row.session, buffer, length);
        if (length < 0 || length > SIP2_DATA) __builtin_trap();
        if (row.session.close) break;
        std::string answer(buffer, static_cast<size_t>(length));
        if (detect && answer != "96" && row.session.repeat <= 2 &&
            (answer.size() < 6 || answer.compare(answer.size() - 6, 2, "AZ") != 0 ||
             SIP2_Checksum(buffer, length - 4) != answer.substr(answer.size() - 4)))
            __builtin_trap();
    }
    return 0;
}
