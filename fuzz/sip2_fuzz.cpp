// SIP2 lines of arbitrary bytes, fed in pieces to the connection's line reader, each message
// then answered by the message layer (Server calls answered by a stub without a network: the
// call fails, or gets a fixed reply as Server writes it):
// the reader and the layer stay within their buffers, an answer never passes 8192 bytes, and
// with error detection every answer but a plain resend request ends in a right checksum.
// The first byte chooses error detection, the delimiter, the login, the piece size and (its
// top bit) the stub.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "programs/sip2/kiosk.h"
#include "programs/sip2/sip2.h"
#include "server/codecs/gen/selfcheck.h"
#include "server/foundation/mem.h"
#include "server/batch/bat.h"
#include "server/foundation/par.h"

namespace {

int failedCall(char *, int32_t &) { return -32; }

// A fixed reply on Server's side: the request read back, a borrower, an item, a note (code
// 20) and one list line of two columns in every data area, written as Server writes it.
template <class M>
int reply(char *buffer, int32_t &length, void (*init)(M *), int (*read)(int32_t &, char *&, M *, int),
          int (*write)(int32_t &, char *&, M *, int), void (*fill)(M &, DataBuffer *)) {
    static const char kLine[] = "0045002L0017ATTRIBUTEA##B0017ATTRIBUTEC  D";
    auto m = std::make_unique<M>();
    init(m.get());
    int32_t n = length;
    char *in = buffer;
    read(n, in, m.get(), 0);
    m->header.error_code = 20;
    m->header.error_control_id = 20;
    std::snprintf(m->header.error_text, sizeof m->header.error_text, "Note");
    DataBuffer line{};
    MEM_DataMoveX(&line, sizeof kLine - 1, 64, kLine);
    fill(*m, &line);
    MEM_DataFree(&line);
    char *out = buffer;
    length = 0;
    int rc = write(length, out, m.get(), 0);
    return rc;
}

void copyLine(DataBuffer *to, const DataBuffer *line) { MEM_DataMoveX(to, line->length, 64, line->data); }

int fixedReply(char *buffer, int32_t &length) {
    std::string code(buffer, static_cast<size_t>(std::min<int32_t>(length, 5)));
    if (code == "C1301")
        return reply<C1301Message>(buffer, length, IFC_IniC1301, IFC_GetC1301, IFC_PutC1301,
                                   [](C1301Message &m, DataBuffer *l) {
                                       m.patron_number = 7;
                                       m.charged_items_count = 1;
                                       std::snprintf(m.email_address, sizeof m.email_address, "x@y");
                                       copyLine(&m.item_lines, l);
                                   });
    if (code == "C1302")
        return reply<C1302Message>(buffer, length, IFC_IniC1302, IFC_GetC1302, IFC_PutC1302,
                                   [](C1302Message &m, DataBuffer *l) {
                                       std::snprintf(m.ok, sizeof m.ok, "1");
                                       m.no_lines = 1;
                                       copyLine(&m.info_lines, l);
                                   });
    if (code == "C1303")
        return reply<C1303Message>(buffer, length, IFC_IniC1303, IFC_GetC1303, IFC_PutC1303,
                                   [](C1303Message &m, DataBuffer *l) {
                                       m.circulation_status = 3;
                                       copyLine(&m.info_lines, l);
                                   });
    if (code == "C1304")
        return reply<C1304Message>(buffer, length, IFC_IniC1304, IFC_GetC1304, IFC_PutC1304,
                                   [](C1304Message &m, DataBuffer *l) {
                                       m.renewed_count = 2;
                                       m.unrenewed_count = 1;
                                       copyLine(&m.renewed_items, l);
                                       copyLine(&m.unrenewed_items, l);
                                   });
    if (code == "C1305")
        return reply<C1305Message>(buffer, length, IFC_IniC1305, IFC_GetC1305, IFC_PutC1305,
                                   [](C1305Message &m, DataBuffer *l) { copyLine(&m.info_lines, l); });
    return -32;
}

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
    // Server's calls fail, or get the fixed replies.
    SIP2_SetCallStub((mode & 128) != 0 ? fixedReply : failedCall);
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
