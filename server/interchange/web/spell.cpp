// The spelling service (spell.h).
#include "server/interchange/web/spell.h"

#include <string>

#include "server/frame/ios.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/http.h"
#include "server/interchange/web/www.h"
#include "server/records/outside_services.h"

namespace {

// A request is built from the [Spell] settings and the encoded query, sent over one connection,
// and its reply transformed into the caller's buffer. The buffers made on the way are freed here,
// while out stays with the caller.
constexpr int kCopy = 2;    // WWW_EncodeUrl: the text as it is
constexpr int kEncode = 0;  // WWW_EncodeUrl: all but letters and digits encoded

std::string setting(const char *key) {
    const char *value = PAR_GetString(PAR_MAINSET, "Spell", key);
    return value != nullptr ? value : "";
}

std::string percentEncoded(const char *text) {
    DataBuffer in{}, out{};
    MEM_DataMove(&in, static_cast<uint32_t>(std::string(text).size()), text);
    WWW_EncodeUrl(&in, &out, kEncode);
    std::string result(out.data != nullptr ? out.data : "", out.length);
    // Zero bytes counted at the end would land inside the parameters and cut them short where they
    // are passed on as a C string.
    while (!result.empty() && result.back() == 0)
        result.pop_back();
    MEM_DataFree(&in);
    MEM_DataFree(&out);
    return result;
}

} // namespace

int HTTP_Suggestion(const char *query, DataBuffer *out) {
    // Emptied first, so that every early return leaves no old suggestions behind.
    MEM_DataClear(out);
    std::string url = setting("SuggestionURL");
    if (url.empty()) return 0;
    char scheme[HTTP_SCHEME_SIZE] = "", host[HTTP_URL_REST + 1] = "", path[HTTP_URL_REST + 1] = "";
    int port = 80;
    if (HTTP_SplitURL(url.c_str(), scheme, host, &port, path) != 0) return SPELL_E_ADDRESS;

    std::string params = setting("Params");
    size_t at = params.find("%s");
    if (at != std::string::npos) params.replace(at, 2, percentEncoded(query != nullptr ? query : ""));

    int wait = PAR_GetInt(PAR_MAINSET, "Spell", "Wait");
    // A missing, zero or negative Wait becomes 1.
    if (wait <= 0) wait = 1;
    int socket = -1;
    IOS_SetNonBlocking("Spell");
    int rc = HTTP_Connect(socket, scheme, host, port, wait);
    // Reset before the result is looked at, so a failed connection does not leave the setting on
    // for later connections.
    IOS_SetNonBlocking(nullptr);
    if (rc != 0 || socket < 0) return SPELL_E_CONNECT;

    std::string where = path;
    DataBuffer reply{};
    if (where.find('?') != std::string::npos && where.find("%s") != std::string::npos)
        rc = HTTP_Get(socket, wait, host, where.c_str(), kCopy, params.c_str(), &reply);
    else
        rc = HTTP_Post(socket, wait, host, where.c_str(), kCopy,
                       "application/x-www-form-urlencoded", params.c_str(), &reply);
    // Disconnects before rc is tested, so a failed request closes its connection too.
    HTTP_Disconnect(socket);
    if (rc == 0) rc = XML_Transform(&reply, "strip", out);
    MEM_DataFree(&reply);
    if (rc == 0) {
        char zero = 0;
        MEM_DataMove(out, 1, &zero);
        // A text of 12 bytes grows to 13 with the zero byte and is then counted as 12 again.
        out->length -= 1; // the zero byte ends the text without being counted
    }
    return rc;
}
