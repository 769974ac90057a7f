// Borrower interchange and consortium synchronisation jobs: UPLOAD sends the messages this
// server queued about its changed records to the partner server; the protocol lines of both
// sides.
// Until a command's service is built, its handler answers BAT_NotThere.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/codecs/gen/genio.h"
#include "server/codecs/message_parts.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/dat.h"
#include "server/foundation/exm.h"
#include "server/foundation/par.h"

namespace {

constexpr int ENTRY_LEN = 94;
constexpr int MSG_HANDLED = 152;
constexpr int MSG_SENT = 192;
constexpr int MSG_FAILED = 193;
constexpr int E_QUEUE_READ = -15;
constexpr int E_QUEUE_QUIT = -16;
constexpr int E_MAXERROR = -30;

FILE *protocols[2] = {nullptr, nullptr}; // 0 balance side, 1 upload side

std::string setting(const char *section, const char *key) {
    return PAR_GetString(COMM.config_set, section, key);
}

void copyText(char *target, size_t size, const std::string &text) {
    std::snprintf(target, size, "%s", text.c_str());
}

// The request header to the partner: the library, language and the consortium's login.
void partnerHeader(MessageHeader &h, const char *service, const char *library,
                   const std::string &language) {
    copyText(h.service, sizeof h.service, service);
    copyText(h.library, sizeof h.library, library);
    copyText(h.con_lng, sizeof h.con_lng, language);
    copyText(h.user_name, sizeof h.user_name, setting("Consort", "User"));
    copyText(h.user_password, sizeof h.user_password, setting("Consort", "Password"));
}

// Sends one upload entry to the partner as C3001 "Z105" "WRITE": 0, the partner's positive
// error code, or the negative transport failure.
int sendMessage(const char *entry) {
    Z105Message z{};
    IFC_IniZ105(&z);
    std::string copy(entry);
    char *cursor = copy.data();
    int32_t remaining = static_cast<int32_t>(copy.size());
    IFC_GetZ105(remaining, cursor, &z);

    auto request = std::make_unique<C3001Message>();
    IFC_IniC3001(request.get());
    partnerHeader(request->header, "C3001", z.local_library, setting("Consort", "Language"));
    copyText(request->io_name, sizeof request->io_name, "Z105");
    copyText(request->io_op, sizeof request->io_op, "WRITE");
    copyText(request->io_record, sizeof request->io_record, entry);
    std::vector<char> buffer(static_cast<size_t>(CLT_REPLY_MAX), '\0');
    char *out = buffer.data();
    int32_t length = 0;
    IFC_PutC3001(length, out, request.get(), 1);
    int rc = CLT_CallServer(buffer.data(), &length, "Consort");
    if (rc != 0) return rc;

    auto reply = std::make_unique<C3001Message>();
    IFC_IniC3001(reply.get());
    char *in = buffer.data();
    IFC_GetC3001(length, in, reply.get(), 1);
    if (reply->header.error_code == 0) return 0;
    char line[BAT_MSG_LINE];
    std::snprintf(line, sizeof line, "%s ERROR %ld [%s]", request->header.library,
                  static_cast<long>(reply->header.error_control_id), reply->header.error_text);
    BAT_TxtLog(line, 0);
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

int BAT_ConsUpload(BatchParmList *command, BatchReply *) {
    long every = std::atol(BAT_Param(command, "RECMESS"));
    long maxError = std::atol(BAT_Param(command, "MAXERROR"));
    if (maxError == 0) maxError = 100;
    std::string path = setting("Files", "MessUpload");
    char line[BAT_MSG_LINE];
    std::snprintf(line, sizeof line, "POOL=%s EXM=%s",
                  COMM.current_pool != nullptr ? COMM.current_pool->name : "", path.c_str());
    BAT_MsgLog(line, 0);
    if (path.empty()) return BAT_E_PARAM;

    long read = 0, sent = 0, failed = 0;
    int result = 0;
    for (;;) {
        if (every > 0 && read > 0 && read % every == 0) uploadCounts(read, sent, failed);
        char entry[ENTRY_LEN + 1];
        int32_t number = 0;
        int rc = EXM_Read(path.c_str(), entry, sizeof entry, &number);
        if (rc < 0) {
            result = E_QUEUE_READ;
            break;
        }
        if (rc != 0) break;
        size_t n = std::strlen(entry);
        while (n > 0 && entry[n - 1] == ' ')
            entry[--n] = '\0';
        ++read;
        BAT_ConsProt(1, entry);
        rc = sendMessage(entry);
        if (rc != 0)
            ++failed;
        else
            ++sent;
        if (rc < 0) { // the entry stays queued for the next run
            result = rc;
            break;
        }
        if (EXM_Quit(path.c_str(), number) != 0) {
            result = E_QUEUE_QUIT;
            break;
        }
        if (failed > maxError) {
            result = E_MAXERROR;
            break;
        }
    }
    uploadCounts(read, sent, failed);
    return result;
}

int BAT_ConsBalance(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_ConsRefresh(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
