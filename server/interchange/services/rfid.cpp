// The RFID middleware client (rfid.h).
#include "server/interchange/services/rfid.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "server/frame/ios.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/http.h"
#include "server/interchange/xml/xmlp.h"
#include "server/records/outside_services.h"

namespace {

// Builds a SOAP request for the mode held in an RfidRequest, sends it to the configured middleware
// and reads the answer back into the same request. RFID_Execute checks the mode and the address,
// exchange does the network part, strip takes wrapping off the reply, and readReply parses what is
// left. Errors travel upwards as nonzero codes, which RFID_Execute turns into the final message
// text. The escaped credential is made once, in exchange, and serves both the envelope and the
// masking of debug output.
constexpr const char *kSection = "BibliothecaRFID";
constexpr const char *kSoapNs = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr int kMessageCommon = 41; // "%s" parts of a media package found

std::string setting(const char *key) {
    const char *v = PAR_GetString(COMM.config_set, kSection, key);
    return v != nullptr ? v : "";
}

// A null text gives an empty string. Working one character at a time keeps the ampersand of a new
// entity from being escaped again. Because '>' is replaced too, an escaped value cannot contain
// "]]>" and so cannot end the CDATA section that envelope puts around the request document.
std::string escaped(const char *text) {
    std::string out;
    for (const char *p = text; p != nullptr && *p; ++p) {
        switch (*p) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += *p;
        }
    }
    return out;
}

std::string itemList(const std::string &inner) {
    return "<ItemList><Item>" + inner + "</Item></ItemList>";
}

// The inner request document of the mode; every value escaped.
std::string requestDocument(const RfidRequest &r) {
    std::string doc = "<?xml version=\"1.0\" encoding=\"utf-16\"?>";
    switch (r.mode) {
    case RFID_READTAG: return doc + "<ReadTagInformationRequest/>";
    case RFID_CHECKOUT:
        return doc + "<CheckOutItemsRequest>" + itemList("<ItemID>" + escaped(r.item_id) + "</ItemID>") +
               "</CheckOutItemsRequest>";
    case RFID_CHECKIN:
        return doc + "<CheckInItemsRequest>" + itemList("<ItemID>" + escaped(r.item_id) + "</ItemID>") +
               "</CheckInItemsRequest>";
    default: break;
    }
    // RFID_Execute turns away modes outside RFID_READTAG to RFID_INITITEM, so what leaves the
    // switch is treated as item initialisation. It names the tag by tag_id, where check-out and
    // check-in send item_id.
    std::string item = "<UID>" + escaped(r.tag_id) + "</UID>";
    for (int i = 0; r.elements != nullptr && i < RFID_ELEMENTS; ++i) {
        const RfidElement &e = r.elements[i];
        // An element without a value is left out, not sent empty. Only the value is escaped below,
        // so the name has to be a valid tag name already.
        if (e.value[0] == '\0') continue;
        item += std::string("<") + e.name + ">" + escaped(e.value) + "</" + e.name + ">";
    }
    return doc + "<InitializeItemRequest>" + itemList(item) + "</InitializeItemRequest>";
}

// The credential must arrive escaped, while the namespace and the reader are escaped here.
// Escaping it a second time would send a different credential.
std::string envelope(const RfidRequest &r, const std::string &credential) {
    const char *crlf = "\r\n";
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + crlf +
           "<soapenv:Envelope xmlns:soapenv=\"" + kSoapNs + "\" xmlns:bib=\"" +
           escaped(setting("Namespace").c_str()) + "\">" + crlf + "<soapenv:Header/>" + crlf +
           "<soapenv:Body>" + crlf + "<bib:Execute>" + crlf + "<bib:credential>" + credential +
           "</bib:credential>" + crlf + "<bib:reader>" + escaped(r.reader) + "</bib:reader>" + crlf +
           "<bib:request><![CDATA[" + requestDocument(r) + "]]></bib:request>" + crlf +
           "</bib:Execute>" + crlf + "</soapenv:Body>" + crlf + "</soapenv:Envelope>" + crlf;
}

// One pass of the style sheet "strip", then the first line goes when it is a declaration.
int strip(std::string &text) {
    DataBuffer in{}, out{};
    MEM_DataMove(&in, static_cast<uint32_t>(text.size()), text.data());
    int rc = XML_Transform(&in, "strip", &out);
    text.assign(out.data != nullptr ? out.data : "", out.length);
    MEM_DataFree(&in);
    MEM_DataFree(&out);
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    // A declaration with no line feed after it takes the whole text with it, and readReply then
    // reports RFID_E_REPLY for the empty rest.
    if (rc == 0 && text.compare(0, 5, "<?xml") == 0) {
        size_t nl = text.find('\n');
        text = nl == std::string::npos ? "" : text.substr(nl + 1);
    }
    return rc;
}

// The reply document: XDebug gets it (credential masked, mode 0600), then it is parsed and
// read by mode.
int readReply(RfidRequest *r, const std::string &reply, const std::string &credential) {
    // The debug copy is written before any check, so that an empty or unreadable reply can be seen
    // there as well. O_TRUNC means the file holds the latest reply only.
    std::string debug = setting("XDebug");
    if (!debug.empty()) {
        // Masking works on a copy, since the parser needs the reply unchanged. The search goes on
        // 8 characters further, behind the asterisks just written; otherwise a credential such as
        // "**" would be found in its own mask for ever.
        std::string shown = reply;
        if (!credential.empty())
            for (size_t at = shown.find(credential); at != std::string::npos; at = shown.find(credential, at + 8))
                shown.replace(at, credential.size(), "********");
        int fd = open(debug.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ssize_t w = write(fd, shown.data(), shown.size());
            (void)w;
            close(fd);
        }
    }
    if (reply.empty()) return RFID_E_REPLY;
    // Text that does not begin with an XML declaration is taken as a plain message. It is kept,
    // cut to the field's size, for RFID_Execute to put into the text of RFID_E_FAILURE.
    if (reply.compare(0, 5, "<?xml") != 0) {
        std::snprintf(r->message, sizeof r->message, "%s", reply.c_str());
        return RFID_E_FAILURE;
    }
    XmlParser *parser = XMLP_Create();
    if (parser == nullptr) return RFID_E_PARSER;
    // The conditional binds more loosely than ||, so either a nonzero parse result or recorded
    // errors give RFID_E_REPLY.
    int rc = XMLP_ParseBuffer(reply.c_str(), parser) != 0 || parser->errors.sawErrors() ? RFID_E_REPLY : 0;
    if (rc == 0) {
        if (r->mode == RFID_READTAG)
            rc = XMLP_RFID_ReadTag(r);
        else if (r->mode == RFID_INITITEM)
            rc = XMLP_RFID_InitItem(r);
        else
            rc = XMLP_RFID_CheckInOut(r);
    }
    XMLP_Delete(parser);
    return rc;
}

int exchange(RfidRequest *r, const std::string &url) {
    char scheme[HTTP_SCHEME_SIZE] = "", host[HTTP_URL_REST + 1] = "", path[HTTP_URL_REST + 1] = "";
    int port = 80;
    if (HTTP_SplitURL(url.c_str(), scheme, host, &port, path) != 0) return RFID_E_ADDRESS;
    int socket = -1;
    // The non-blocking setting is named for the connect alone and taken back before the result is
    // looked at, so the early return cannot leave it in force.
    IOS_SetNonBlocking(kSection);
    int rc = HTTP_Connect(socket, scheme, host, port, 1);
    IOS_SetNonBlocking(nullptr);
    if (rc != 0 || socket < 0) return RFID_E_CONNECT;

    // Masking has to look for the credential as it travels, which is the escaped form; the same
    // string therefore goes to the envelope, HTTP_MaskInDebug and readReply.
    std::string credential = escaped(setting("Credential").c_str());
    std::string soap = envelope(*r, credential);
    DataBuffer env{}, body{};
    MEM_DataMove(&env, static_cast<uint32_t>(soap.size()), soap.data());
    HTTP_MaskInDebug(credential.c_str());
    rc = HTTP_Soap(socket, 1, host, path, setting("SoapAction").c_str(), &env, &body);
    HTTP_MaskInDebug(nullptr);
    HTTP_Disconnect(socket);
    // The reply is copied out before the buffers are freed, and cleanup comes before the result
    // check, so a failed exchange releases the socket and both buffers too.
    std::string reply(body.data != nullptr ? body.data : "", body.length);
    MEM_DataFree(&env);
    MEM_DataFree(&body);
    if (rc != 0) return rc;
    // The second pass works on the output of the first, and the first failure ends the exchange.
    // Each pass drops a leading declaration line, yet readReply still expects a declaration at the
    // start of what remains.
    if ((rc = strip(reply)) != 0 || (rc = strip(reply)) != 0) return rc;
    size_t start = 0;
    while (start < reply.size() && static_cast<unsigned char>(reply[start]) <= ' ')
        ++start; // leading control bytes count as blanks
    return readReply(r, reply.substr(start), credential);
}

} // namespace

int RFID_Execute(RfidRequest *request) {
    if (request == nullptr || request->mode < RFID_READTAG || request->mode > RFID_INITITEM) return 0;
    std::string url = setting("MiddlewareURL");
    if (url.empty()) return 0;
    int rc = exchange(request, url);
    if (rc != 0) {
        // The text is put together in a string of its own because request->message is both
        // inserted into it and then overwritten by it.
        std::string text = MSG_Text("Common", rc);
        size_t at = text.find("%s");
        if (at != std::string::npos) text.replace(at, 2, request->message);
        std::snprintf(request->message, sizeof request->message, "%s", text.c_str());
    } else if (request->total_parts != 0 && request->parts_found < request->total_parts) {
        // A total of 0 skips this branch. With 3 parts found out of 5 the message gets "3/5" and
        // the result is RFID_INCOMPLETE, although the exchange itself succeeded.
        char parts[32];
        std::snprintf(parts, sizeof parts, "%d/%d", request->parts_found, request->total_parts);
        std::string text = MSG_Text("Common", kMessageCommon);
        size_t at = text.find("%s");
        if (at != std::string::npos) text.replace(at, 2, parts);
        std::snprintf(request->message, sizeof request->message, "%s", text.c_str());
        rc = RFID_INCOMPLETE;
    }
    return rc;
}
