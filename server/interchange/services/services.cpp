// The cover service and the SMS gateway (services.h).
#include "server/interchange/services/services.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/frame/ios.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/foundation/charset.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/http.h"
#include "server/interchange/web/www.h"
#include "server/records/hooks.h"
#include "server/services/utl.h"

namespace {

// Talks to two outside HTTP services: one is asked whether a cover exists for a key, the other is
// handed an SMS. Both paths split the configured address, connect through connectTo, make one
// request, disconnect and free the reply. The cover lookup lets the HTTP client encode the key and
// then rebuilds the same address for the caller. The SMS path encodes its values itself, fills a
// parameter template and logs the outcome. HTTP_InstallServiceHooks makes the lookup reachable
// through REC_HOOKS.
constexpr int kCopy = 2;   // WWW_EncodeUrl / HTTP client: the text as it is
constexpr int kEncode = 0; // all but letters and digits percent-encoded

std::string setting(const char *section, const char *key) {
    const char *v = PAR_GetString(COMM.config_set, section, key);
    return v != nullptr ? v : "";
}

// A zero or negative setting becomes 1, so callers can pass the result on without a check.
int waitOf(const char *section) {
    int wait = PAR_GetInt(COMM.config_set, section, "Wait");
    return wait > 0 ? wait : 1;
}

std::string percentEncoded(const std::string &text) {
    DataBuffer in{}, out{};
    MEM_DataMove(&in, static_cast<uint32_t>(text.size()), text.data());
    WWW_EncodeUrl(&in, &out, kEncode);
    std::string r(out.data != nullptr ? out.data : "", out.length);
    // Zero bytes at the end of the encoder's output are dropped, as they would otherwise end up in
    // the middle of an address or a parameter text.
    while (!r.empty() && r.back() == 0)
        r.pop_back();
    MEM_DataFree(&in);
    MEM_DataFree(&out);
    return r;
}

struct Address {
    char scheme[HTTP_SCHEME_SIZE] = "";
    char host[HTTP_URL_REST + 1] = "";
    char path[HTTP_URL_REST + 1] = "";
    int port = 80;
};

int connectTo(const char *section, const Address &a, int &socket) {
    // The socket starts at -1 so that the check below also catches a connect that reports success
    // without giving a socket.
    socket = -1;
    IOS_SetNonBlocking(section);
    // https goes through a verified TLS session; it is never tried in clear text.
    int rc = HTTP_Connect(socket, a.scheme, a.host, a.port, waitOf(section));
    IOS_SetNonBlocking(nullptr);
    return rc != 0 || socket < 0 ? SVC_E_CONNECT : 0;
}

// The request style of parameter texts: GET in the place of the path's "%s" when the path
// holds "?" and "%s", else a form POST.
int sendParams(int socket, int wait, const Address &a, const std::string &params, DataBuffer *reply) {
    // The parameters go out with kCopy because their values are already encoded. Encoding them
    // again would turn "%20" into "%2520".
    std::string path = a.path;
    if (path.find('?') != std::string::npos && path.find("%s") != std::string::npos)
        return HTTP_Get(socket, wait, a.host, a.path, kCopy, params.c_str(), reply);
    return HTTP_Post(socket, wait, a.host, a.path, kCopy, "application/x-www-form-urlencoded",
                     params.c_str(), reply);
}

// The number after "Content-Length: " in the header lines; 0 when absent.
long contentLength(const DataBuffer &headers) {
    std::string h(headers.data != nullptr ? headers.data : "", headers.length);
    size_t at = h.find("Content-Length: ");
    // The 16 is the length of "Content-Length: "; atol then stops at the first character that is
    // no digit, so "Content-Length: 5120" gives 5120.
    return at == std::string::npos ? 0 : std::atol(h.c_str() + at + 16);
}

// Replacing each line feed with a backslash keeps a message or reply of several lines on one log
// line.
std::string lineFeedsMarked(std::string text) {
    for (char &c : text)
        if (c == '\n') c = '\\';
    return text;
}

void logSms(const std::string &receiver, const std::string &message, int rc, const DataBuffer &reply) {
    std::string path = setting("SMSGate", "Log");
    if (path.empty()) return;
    FILE *f = std::fopen(path.c_str(), "a");
    if (f == nullptr) return;
    std::string now = DAT_Sysdate(nullptr);
    std::string text = now + " - Receiver: " + receiver + "\n" + now + " - Message: " +
                       lineFeedsMarked(message);
    // An error is logged by its message text, and the reply is written only after success. Every
    // branch ends with a line feed, so entries do not run together.
    if (rc != 0) {
        text += "\n" + now + " - Error: " + MSG_Text("Common", rc) + "\n";
    } else if (reply.length > 0 && reply.data != nullptr) {
        std::string body(reply.data, reply.length);
        text += "\n" + now + " - " + lineFeedsMarked(body) + "\n";
    } else {
        text += "\n"; // the next entry starts on a line of its own
    }
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

} // namespace

int HTTP_CoverLookup(const char *key, DataBuffer *out) {
    // Once out has been emptied, every return before the final MEM_DataMove leaves it empty; that
    // is how the caller tells "no cover" from a hit, as both give 0.
    if (out == nullptr) return 0;
    MEM_DataClear(out);
    std::string url = UTL_LibConfig("Covers", "SourceURL");
    if (url.empty()) return 0;
    Address a;
    if (HTTP_SplitURL(url.c_str(), a.scheme, a.host, &a.port, a.path) != 0) return SVC_E_ADDRESS;
    int socket = -1;
    if (connectTo("Covers", a, socket) != 0) return SVC_E_CONNECT;

    const char *k = key != nullptr ? key : "";
    std::string method = UTL_LibConfig("Covers", "Method");
    DataBuffer reply{};
    long size = 0;
    int rc;
    // GET, in any case of letters, measures the reply that was fetched. Any other setting, an
    // empty one included, asks with HEAD and relies on the length in the headers.
    if (strcasecmp(method.c_str(), "GET") == 0) {
        rc = HTTP_Get(socket, waitOf("Covers"), a.host, a.path, kEncode, k, &reply);
        size = reply.length;
    } else {
        rc = HTTP_Head(socket, waitOf("Covers"), a.host, a.path, kEncode, k, &reply);
        size = contentLength(reply);
    }
    HTTP_Disconnect(socket);
    MEM_DataFree(&reply);
    if (rc != 0) return rc;
    if (size < PAR_GetLong(COMM.config_set, "Covers", "MinSize")) return 0;

    // The address holds the key as it was sent, percent-encoded; within the caller's buffer
    // (its zero byte included) the key is shortened, never splitting an escape.
    std::string encodedKey = percentEncoded(k);
    size_t at = url.find("%s");
    std::string before = at == std::string::npos ? url : url.substr(0, at);
    std::string after = at == std::string::npos ? "" : url.substr(at + 2);
    // One byte is held back for the closing zero, so a buffer of 64 bytes has room for 63
    // characters.
    size_t room = out->size > 0 ? out->size - 1 : 0;
    if (at != std::string::npos && before.size() + after.size() + encodedKey.size() > room) {
        size_t keep = room > before.size() + after.size() ? room - before.size() - after.size() : 0;
        if (keep < encodedKey.size()) {
            // Looks for the last '%' at or before the cut. With "ab%20c" and room for 4, it is at
            // 2 and its escape would end at 5, so the key is cut to "ab"; with room for 5, "ab%20"
            // stays whole.
            size_t pct = encodedKey.rfind('%', keep);
            if (pct != std::string::npos && pct + 3 > keep) keep = pct;
            encodedKey.resize(keep);
        }
    }
    std::string address = at == std::string::npos ? url : before + encodedKey + after;
    // This cut matters when the fixed parts of the address are too long even without a key.
    if (out->size > 0 && address.size() > room) address.resize(room);
    if (address.empty()) return 0;
    MEM_DataMove(out, static_cast<uint32_t>(address.size()), address.data());
    if (out->data != nullptr && out->length < out->size) out->data[out->length] = 0;
    return 0;
}

int HTTP_SendSMS(const char *receiver, const DataBuffer *message) {
    std::string url = setting("SMSGate", "GateURL");
    if (url.empty()) return 0;
    Address a;
    if (HTTP_SplitURL(url.c_str(), a.scheme, a.host, &a.port, a.path) != 0) return SVC_E_ADDRESS;

    std::string to = receiver != nullptr ? receiver : "";
    std::string utf = message != nullptr && message->data != nullptr
                          ? std::string(message->data, message->length) : "";
    while (!utf.empty() && utf.back() == 0)
        utf.pop_back();
    // Latin-1 never needs more bytes than the UTF-8 it comes from, so the input length plus a
    // closing zero is enough.
    std::string latin(utf.size() + 1, '\0');
    int n = UTF_StrToIso(utf.c_str(), static_cast<int>(utf.size()), latin.data(), latin.size());
    // A failed conversion leaves an empty message, which is still sent.
    latin.resize(n < 0 ? 0 : std::strlen(latin.c_str()));
    // The limit applies after conversion and before encoding. One byte is one character here, so
    // the cut cannot split a character, and escapes do not count towards the 160.
    if (latin.size() > SVC_SMS_MAX) latin.resize(SVC_SMS_MAX);

    // Both places are found in the template itself, so that an encoded receiver holding "%2"
    // is never taken for the message's place.
    std::string params = setting("SMSGate", "Params");
    size_t p1 = params.find("%1"), p2 = params.find("%2");
    std::string r1 = percentEncoded(to), r2 = percentEncoded(latin);
    // The later place is filled first, so that the earlier position stays valid. In
    // "to=%1&text=%2" the places are at 3 and 11; putting a receiver of 7 characters in first
    // would move the second one to 16.
    if (p1 != std::string::npos && p2 != std::string::npos && p2 < p1) {
        params.replace(p1, 2, r1);
        params.replace(p2, 2, r2);
    } else {
        if (p2 != std::string::npos) params.replace(p2, 2, r2);
        if (p1 != std::string::npos) params.replace(p1, 2, r1);
    }

    DataBuffer reply{};
    int socket = -1;
    int rc = connectTo("SMSGate", a, socket);
    if (rc == 0) {
        rc = sendParams(socket, waitOf("SMSGate"), a, params, &reply);
        HTTP_Disconnect(socket);
    }
    // A failed connection is logged too, with the reply still empty. The log shows the message as
    // converted and cut, not as the caller passed it.
    logSms(to, latin, rc, reply);
    MEM_DataFree(&reply);
    return rc;
}

// Stores only a function pointer, so calling it again changes nothing.
void HTTP_InstallServiceHooks() {
    REC_HOOKS.cover_lookup = &HTTP_CoverLookup;
}
