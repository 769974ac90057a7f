// CHECK_URL: the web links of a file's records, each requested with its own HTTP/1.0 GET;
// every link not answered with status 200 is listed with its reason.
//
// Which links: the lines of a display form whose INFO= is "EXTERNAL_LINK," + TYPE, one link
// per occurrence of the line's field. A link to a host in the ranges of [URLCheck] Denied
// (default: loopback, link-local and private addresses, "localhost") is not requested and is
// listed "NOT CHECKED", so that record data cannot steer requests into the server's own
// network; the name is resolved once and that address is the one connected. https links are
// not requested either (they would go out in clear): counted as found, listed "NOT CHECKED".
// Other schemes than http are counted as found and not requested.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/frame/ios.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/charset.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/interchange/report/xprt.h"
#include "server/interchange/web/http.h"
#include "server/records/display_formats.h"
#include "server/records/editing.h"
#include "server/records/field_references.h"
#include "server/records/format_lookup.h"
#include "server/records/link_expansion.h"
#include "server/records/rec.h"

namespace {

constexpr int URL_RIGHT = 9;
constexpr int MSG_RECORDS = 152;
constexpr int MSG_FOUND = 205;
constexpr int MSG_FAILED = 206;
// Stands in only when [URLCheck] Denied is not set: a configured value replaces this list and is
// not added to it.
constexpr const char *DEFAULT_DENIED =
    "localhost 127.0.0.0/8 0.0.0.0/8 10.0.0.0/8 172.16.0.0/12 192.168.0.0/16 169.254.0.0/16 "
    "100.64.0.0/10 ::1/128 fe80::/10 fc00::/7 ::ffff:0:0/96";

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string lower(std::string s) {
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// One entry of the denied list: a host name, or an address range.
struct Denied {
    // Non-empty marks a name entry, whose family stays 0 and which is compared with the link's
    // host before any lookup. Empty marks a range entry, which is compared with the resolved
    // address.
    std::string host;
    int family = 0;
    unsigned char addr[16] = {};
    int bits = 0;
};

// Splits the setting at blanks, commas and semicolons. A word that parses as an IPv4 or IPv6
// address becomes a range, and anything else becomes a lower-case host name.
std::vector<Denied> deniedList() {
    const char *set = nullptr;
    int n = 0;
    set = PAR_GetParm(COMM.config_set, "URLCheck", "Denied", &n);
    std::string text = set != nullptr ? set : DEFAULT_DENIED;
    std::vector<Denied> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of(" ,;", at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        Denied d;
        size_t slash = word.find('/');
        std::string a = word.substr(0, slash);
        if (inet_pton(AF_INET, a.c_str(), d.addr) == 1) {
            d.family = AF_INET;
            d.bits = slash == std::string::npos ? 32 : std::atoi(word.c_str() + slash + 1);
        } else if (inet_pton(AF_INET6, a.c_str(), d.addr) == 1) {
            d.family = AF_INET6;
            d.bits = slash == std::string::npos ? 128 : std::atoi(word.c_str() + slash + 1);
        } else {
            d.host = lower(word);
        }
        out.push_back(d);
    }
    return out;
}

bool inRange(const Denied &d, int family, const unsigned char *addr) {
    if (d.family != family) return false;
    int bits = d.bits;
    for (int i = 0; bits > 0; ++i, bits -= 8) {
        unsigned char mask = bits >= 8 ? 0xFF : static_cast<unsigned char>(0xFF << (8 - bits));
        if ((addr[i] & mask) != (d.addr[i] & mask)) return false;
    }
    return true;
}

// The outcome of one link. Both flags false means nothing to report: status 200, or a scheme that
// is not requested. NOT CHECKED sets listed alone, so it appears in the list without raising the
// failure count; a failure sets both.
struct Check {
    std::string reason;
    std::string detail;
    bool failed = false;    // counted as failed
    bool listed = false;    // a list record is written
};

std::string systemError() { return IOS_ErrorMessage(1); }

// Requests one link; what to list about it.
Check checkLink(const std::string &link, int timeout, const std::vector<Denied> &denied) {
    Check c;
    auto fail = [&](const char *reason, const std::string &detail) {
        c.reason = reason;
        c.detail = detail;
        c.failed = c.listed = true;
        return c;
    };
    // Stays empty for a link without "://", which passes the scheme tests below and is handled
    // like an http link.
    std::string scheme;
    size_t sep = link.find("://");
    if (sep != std::string::npos) scheme = link.substr(0, sep);
    // "https" with its 5 letters is the longest scheme let through. "ftp" is passed over silently
    // further down, but "gopher" with 6 letters is reported here as a failure.
    if (scheme.size() > 5) return fail("INVALID PROTOCOL", "");
    std::string rest = sep != std::string::npos ? link.substr(sep + 3) : link;
    // The host and path buffers below each hold HTTP_URL_REST characters and a terminator, so
    // either could take the whole rest of the link.
    if (rest.size() > static_cast<size_t>(HTTP_URL_REST)) return fail("TOO LONG", "");
    std::string s = lower(scheme);
    if (!s.empty() && s.compare(0, 4, "http") != 0) return c; // other schemes: not requested
    if (!s.empty() && s != "http") {
        c.reason = "NOT CHECKED";
        c.listed = true;
        return c;
    }
    char sch[HTTP_SCHEME_SIZE], host[HTTP_URL_REST + 1], path[HTTP_URL_REST + 1];
    int port = 80;
    if (HTTP_SplitURL(link.c_str(), sch, host, &port, path) != 0) return fail("INVALID PROTOCOL", "");
    if (host[0] == '\0') {
        // No system call has failed at this point, so errno is set by hand to give the error text
        // a defined cause. The port test below does the same.
        errno = EINVAL;
        return fail("HOST INVALID", systemError());
    }
    // The lowest port that is requested is 25; a link naming port 24 or less ends here before its
    // host is looked up.
    if (port <= 24) {
        errno = EINVAL;
        return fail("PORT INVALID", systemError());
    }
    // The name is resolved once; the address checked is the one connected.
    for (const Denied &d : denied)
        if (!d.host.empty() && d.host == lower(host)) {
            // Only the complete name counts, without regard to case. This test needs no lookup, so
            // a denied name is listed even when it would not resolve.
            c.reason = "NOT CHECKED";
            c.listed = true;
            return c;
        }
    addrinfo hints{}, *found = nullptr;
    // Without a socket type getaddrinfo may return each address several times, once per type. Only
    // the first result is used below, for the range test as well as for the connection.
    hints.ai_socktype = SOCK_STREAM;
    int gai = getaddrinfo(host, nullptr, &hints, &found);
    if (gai != 0 || found == nullptr) {
        char text[300];
        std::snprintf(text, sizeof text, "( errno=%d ) %s", gai, gai_strerror(gai));
        if (found != nullptr) freeaddrinfo(found);
        return fail("HOST NOT FOUND", text);
    }
    char text[INET6_ADDRSTRLEN] = "";
    bool refused = false;
    const unsigned char *addr = nullptr;
    int family = found->ai_family;
    if (family == AF_INET) {
        auto *in = reinterpret_cast<sockaddr_in *>(found->ai_addr);
        addr = reinterpret_cast<const unsigned char *>(&in->sin_addr);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    } else if (family == AF_INET6) {
        auto *in = reinterpret_cast<sockaddr_in6 *>(found->ai_addr);
        addr = reinterpret_cast<const unsigned char *>(&in->sin6_addr);
        inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
    }
    for (const Denied &d : denied)
        if (addr != nullptr && d.host.empty() && inRange(d, family, addr)) refused = true;
    // addr points into this list, so the range test has to come before the release. Afterwards
    // addr serves only as a null test, and the address itself lives on in text.
    freeaddrinfo(found);
    if (refused) {
        c.reason = "NOT CHECKED";
        c.listed = true;
        return c;
    }
    // The connection gets the numeric address, so the name is not looked up a second time. The
    // name still goes out in the Host header, by which a server with several sites picks the right
    // one.
    std::string target = addr != nullptr ? text : host;
    int socket = -1;
    IOS_SetNonBlocking("Covers");
    int rc = IOS_CreateConnection(socket, target.c_str(), port);
    // Reset before rc is examined, so that every return below leaves the setting cleared.
    IOS_SetNonBlocking(nullptr);
    if (rc != 0 || socket < 0) {
        switch (rc) {
        case IOS_ERR_HOST: return fail("HOST INVALID", systemError());
        case IOS_ERR_PORT: return fail("PORT INVALID", systemError());
        case IOS_ERR_SOCKET: return fail("CREATE SOCKET", systemError());
        case IOS_ERR_RESOLVE: return fail("HOST NOT FOUND", systemError());
        default: return fail("CONNECT FAILED", systemError());
        }
    }
    // An empty path is requested as "/", since a request line needs a target.
    std::string request = "GET " + std::string(path[0] != '\0' ? path : "/") + " HTTP/1.0\r\n" +
                          "User-Agent: Korvella/5.0\r\nAccept: */*\r\nHost: " + host +
                          "\r\nConnection: Keep-Alive\r\n\r\n";
    IOS_SetWaitCycles(timeout);
    rc = IOS_SelSend(socket, request.data(), static_cast<int32_t>(request.size()));
    if (rc != 0) {
        // The result is built before the socket is closed, while the error of the send is still
        // the latest one.
        Check out = fail(rc == IOS_ERR_WAIT ? "TIME OUT" : "SEND FAILED", systemError());
        IOS_CloseConnection(socket);
        return out;
    }
    // Zero-filled and one byte longer than the receive may fill, so the text is terminated even
    // when the receive fails partway.
    std::vector<char> line(2048, '\0');
    IOS_SetWaitCycles(timeout);
    int got = IOS_SelRecvLine(socket, line.data(), 2047);
    IOS_SetWaitCycles(0);
    IOS_CloseConnection(socket);
    if (got < 0 && got == IOS_ERR_WAIT) return fail("TIME OUT", systemError());
    // After a failed receive the length comes from the terminator, so a partly received line is
    // still judged as a status line. RECEIVE FAILED is left for a failure that brought no text at
    // all.
    std::string status(line.data(), got > 0 ? static_cast<size_t>(got) : std::strlen(line.data()));
    if (got < 0 && status.empty()) return fail("RECEIVE FAILED", systemError());
    if (status.compare(0, 9, "HTTP/1.0 ") != 0 && status.compare(0, 9, "HTTP/1.1 ") != 0) {
        size_t end = status.find_first_of("\r\n");
        return fail("WRONG HEADER", status.substr(0, end));
    }
    // Both accepted prefixes are 9 characters long, so "HTTP/1.1 404 Not Found" leaves "404 Not
    // Found". Redirects are not followed: a 301 is listed as a failure like any other status but
    // 200.
    std::string after = status.substr(9);
    if (after.compare(0, 3, "200") == 0) return c;
    size_t end = after.find_first_of("\r\n");
    after = after.substr(0, end);
    if (after.size() > 255) after.resize(255);
    // The detail ends before the first colon: "404 Not Found: /a" is listed as "404 Not Found".
    size_t colon = after.find(':');
    if (colon != std::string::npos) after.resize(colon);
    return fail("HTTP STATUS", after);
}

// The link texts that the form's lines of the type give for the record.
std::vector<std::string> linksOf(ApplDictFormat *form, Record *rec, const std::string &info) {
    std::vector<std::string> links;
    DataBuffer value{};
    MEM_DataInit(&value, 1100);
    for (EditNode *n = form->tags; n != nullptr; n = n->next) {
        if (n->info == nullptr || lower(n->info) != lower(info)) continue;
        // Works on a copy, because the occurrence and the suppress value are changed below and the
        // form is used again for the next record. Cut from the chain, the copy stands for this one
        // line.
        EditNode node = *n;
        node.next = nullptr;
        if (node.suppress == 0) node.suppress = form->suppress;
        uint16_t first = 0, last = 0;
        FRM_Range(&node, &first, &last);
        // The counter is wider than the 16-bit bounds on purpose: with last at 65535 a uint16_t
        // would wrap to 0 and the loop would not end.
        for (uint32_t occ = first; occ <= last; ++occ) {
            node.field.tag_occurrence = static_cast<uint16_t>(occ);
            MEM_DataClear(&value);
            uint32_t id = 0;
            // Ends the occurrences of this line only; the form's remaining lines are still
            // evaluated.
            if (EDT_Field(&value, &node, rec, &id) != 0) break;
            std::string text(value.data != nullptr ? value.data : "", value.length);
            while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
            if (!text.empty()) links.push_back(text);
        }
    }
    MEM_DataFree(&value);
    return links;
}

} // namespace

// Works in two stages. Until the report is open, an error returns at once; after that every path
// runs through XPRT_Close, and the error is kept in rc or result until then.
int BAT_URLCheck(BatchParmList *command, BatchReply *reply) {
    char language[4] = "";
    int rc = BAT_OpenGen(command, nullptr, language);
    if (rc < 0) return rc;
    if (COMM.current_file == nullptr) return BAT_E_NO_FILE;
    rc = BAT_Permission(COMM.current_user, URL_RIGHT);
    if (rc != 0) return rc;
    char type[4], mode[11], listform[31], timeoutText[4];
    BAT_ParmCopy(command, "TYPE", type, BAT_ParmDefault(command, "TYPE"), 3, 1);
    BAT_ParmCopy(command, "MODE", mode, nullptr, 10, 1);
    BAT_ParmCopy(command, "LISTFORM", listform, BAT_ParmDefault(command, "LISTFORM"), 30, 1);
    BAT_ParmCopy(command, "TIMEOUT", timeoutText, BAT_ParmDefault(command, "TIMEOUT"), 3, 0);
    if (type[0] == '\0') std::strcpy(type, "HTM");
    if (listform[0] == '\0') std::strcpy(listform, "URLCHECK");
    int timeout = std::atoi(timeoutText);
    // With 0 the counters are logged only once, at the end.
    long every = std::atol(BAT_Param(command, "RECMESS"));
    std::string format = BAT_Param(command, "FORMAT");
    char line[BAT_MSG_LINE];
    std::snprintf(line, sizeof line, "POOL=%s FILE=%s FORMAT=%s TYPE=%s TIMEOUT=%d",
                  COMM.current_pool->name, COMM.current_file->name, format.c_str(), type, timeout);
    BAT_MsgLog(line, 0);

    ApplDictFormat *form = nullptr;
    if (!format.empty()) {
        form = FRM_GetDisplayForm(format.c_str());
    } else {
        // Without FORMAT the first suitable display form is taken. The lookup by name must lead
        // back to the same entry, so a form for whose name FRM_GetDisplayForm returns another one
        // is passed over.
        for (ApplDictFormat *f = COMM.appl_dict.formats; f != nullptr && form == nullptr; f = f->next)
            if (f->kind == AD_FORM_DISPLAY && f->name != nullptr && FRM_GetDisplayForm(f->name) == f)
                form = f;
    }
    if (form == nullptr || form->rec_form != 'F' || form->tags == nullptr) return XPRT_E_FORM;

    char path[BAT_PATH_MAX];
    rc = BAT_OutputFile(command, path, BAT_ParmDefault(command, "OUTPUT"));
    if (rc != 0) return rc;
    std::snprintf(reply->filename, sizeof reply->filename, "%s", path);
    char latin[BAT_PATH_MAX] = "";
    // Goes in as the room for the converted name, less one byte for the terminator, and comes back
    // as its length. The reply keeps the unconverted path.
    int length = static_cast<int>(sizeof latin) - 1;
    UTF_StrToIso(path, static_cast<int>(std::strlen(path)), latin, &length);
    if (length < 0 || length > XPRT_NAME_MAX) return BAT_E_PARAM;
    latin[length] = '\0';

    OwnedRecord head;
    rc = REC_Init(&head.rec, 4000, REC_EXTERNAL);
    if (rc != 0) return rc;
    RCS_Put(&head.rec, "010", COMM.current_pool->name);
    RCS_Put(&head.rec, "011", COMM.current_file->name);
    RCS_Put(&head.rec, "012", type);
    RCS_Put(&head.rec, "013", timeoutText);

    rc = XPRT_Param(XPRT_OPT_FILE, latin);
    char charset[] = "ISO-8859-1";
    if (rc == 0) rc = XPRT_Param(XPRT_OPT_ENCODING, charset);
    if (rc == 0) rc = XPRT_Open(nullptr, listform);
    if (rc != 0) return rc;
    if (mode[0] != '\0') XPRT_Param(XPRT_OPT_TYPE, mode);
    if (language[0] != '\0') XPRT_Param(XPRT_OPT_LANGUAGE, language);
    XPRT_Param(XPRT_OPT_ENCODING, nullptr);
    // If the page head fails, the records are skipped, but the counters are still logged and the
    // report is closed before rc is returned.
    rc = XPRT_PageHead(listform, &head.rec);
    XPRT_TagOpen("REPLIST");

    long records = 0, found = 0, failed = 0;
    auto progress = [&]() {
        char n[32];
        std::snprintf(n, sizeof n, "%06ld", records);
        BAT_MsgLog(n, MSG_RECORDS);
        std::snprintf(n, sizeof n, "%06ld", found);
        BAT_MsgLog(n, MSG_FOUND);
        std::snprintf(n, sizeof n, "%06ld", failed);
        BAT_MsgLog(n, MSG_FAILED);
    };
    int result = 0;
    if (rc == 0) {
        std::vector<Denied> denied = deniedList();
        std::string info = std::string("EXTERNAL_LINK,") + type;
        DataDictPool *pool = COMM.current_pool->dd_pool;
        DataDictFile *file = COMM.current_file->dd_file;
        // Remains 0 when the highest record number cannot be read, and the loop below then has
        // nothing to visit.
        int32_t last = 0;
        if (DBM_LastId(pool->name, file->number, &last) < 0) last = 0;
        OwnedRecord rec;
        // One buffer of the maximum record length serves all reads, so it is allocated only once.
        if (REC_Init(&rec.rec, REC_MaxRecLen(), REC_EXTERNAL) != 0) result = BAT_E_MEMORY;
        bool first = true;
        for (uint32_t id = 1; result == 0 && id <= static_cast<uint32_t>(last); ++id) {
            int r = REC_Read(pool, file, id, &rec.rec, 0, REC_EXTERNAL);
            if (r != 0) continue; // no record of this number
            // Has to run before linksOf, which evaluates the form on the expanded record. A
            // negative result ends the whole run, while a positive one is accepted.
            r = REC_ExpandLink(COMM.current_pool, COMM.current_file, &rec.rec);
            if (r < 0) {
                result = r;
                break;
            }
            for (const std::string &link : linksOf(form, &rec.rec, info)) {
                // Counted before the check, so the total also includes links that are never
                // requested.
                ++found;
                Check c = checkLink(link, timeout, denied);
                if (c.failed) ++failed;
                if (!c.listed) continue;
                OwnedRecord entry;
                if (REC_Init(&entry.rec, 4000, REC_EXTERNAL) != 0) {
                    // The break leaves only the loop over the links; the outer loop then stops
                    // because result is no longer 0.
                    result = BAT_E_MEMORY;
                    break;
                }
                // The list record reuses the tags of the head record with other contents: record
                // number, link, reason and detail instead of pool, file, type and timeout.
                RCS_PutLong(&entry.rec, "010", static_cast<long>(id));
                RCS_Put(&entry.rec, "011", link.c_str());
                RCS_Put(&entry.rec, "012", c.reason.c_str());
                RCS_Put(&entry.rec, "013", c.detail.c_str());
                XPRT_VRecord(&entry.rec, listform);
                // Set once, after the first list record has been written, so it applies from the
                // second one on.
                if (first) XPRT_Param(XPRT_OPT_NO_COLUMNS, nullptr);
                first = false;
            }
            ++records;
            if (every > 0 && records % every == 0) progress();
        }
    }
    progress();
    int closed = XPRT_Close();
    // An error from the record loop comes first, then one from the page head; the result of
    // closing is returned only when both are 0.
    if (result != 0) return result;
    return rc != 0 ? rc : closed;
}
