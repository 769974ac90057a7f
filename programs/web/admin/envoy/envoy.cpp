// Envoy's run: the operation table, the parameter table, the command line, the C9010 call and
// the answer document.
#include "programs/web/admin/envoy/envoy.h"

#include <libxml/parser.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "programs/web/catalogue/com.h"
#include "server/codecs/codec.h"
#include "server/codecs/gen/webbatch.h"
#include "server/frame/ios.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/foundation/xmlw.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"
#include "server/services/cons.h"

namespace {

constexpr const char *MAIN = "envoy_main";
constexpr const char *REQUEST = "envoy_request";
constexpr int32_t CALL_BUFFER = COM_REPLY_MAX;
constexpr uint32_t OUTPUT_START = 10000;
constexpr uint32_t DATA_ROOM = 100000;

struct EnvoyOperation {
    const char *op;
    const char *command;
    int (*handler)(C9010Message &reply); // reads the reply its caller owns
    bool writes; // runs only under the caller's own login
    bool patron; // answers patron data: only under the caller's own login
};

struct EnvoyParameter {
    const char *cgi;
    const char *key;
};

int ENVOY_Find(C9010Message &reply);
int ENVOY_Get(C9010Message &reply);
int ENVOY_GetRec(C9010Message &reply);
int ENVOY_PutRec(C9010Message &reply);
int ENVOY_DelRec(C9010Message &reply);
int ENVOY_PutBor(C9010Message &reply);
int ENVOY_GetBor(C9010Message &reply);
int ENVOY_PublishAvail(C9010Message &reply);
int ENVOY_Info(C9010Message &reply);

const EnvoyOperation operations[] = {
    {"find", "XFIND", ENVOY_Find, false, false},
    {"get", "XGET", ENVOY_Get, false, false},
    {"getrec", "XGETREC", ENVOY_GetRec, false, false},
    {"putrec", "XPUTREC", ENVOY_PutRec, true, false},
    {"delrec", "XDELREC", ENVOY_DelRec, true, false},
    {"putbor", "XPUTBOR", ENVOY_PutBor, true, true},
    {"getbor", "XGETBOR", ENVOY_GetBor, false, true},
    {"publish_avail", "TAVROAVL", ENVOY_PublishAvail, false, false},
    {"info", "XINFO", ENVOY_Info, false, false},
    {nullptr, nullptr, nullptr, false, false},
};

// The files whose records are patrons or tell about one (loans, holds, cash, addresses,
// profiles, e-shelves): a base naming one of them is read only under the caller's own login.
const char *const patronFiles[] = {"PAT", "PRM", "ADR", "LOA", "LOH", "HLD", "CSH", "RMB", "SDI", "ESH", "MEM"};

bool patronBase(const char *base) {
    if (base == nullptr || std::strlen(base) < 5) return false;
    for (const char *f : patronFiles)
        if (STR_nCmpNoCase(base + 2, f, 3) == 0) return true;
    return false;
}

// Looked up by exact name, first row first (so the second idn row is never used).
const EnvoyParameter parameters[] = {
    {"action", "ACTION"}, {"set_number", "SET"}, {"number_entry", "NUMBER"}, {"idn", "IDN"},
    {"what", "WHAT"},     {"type", "TYPE"},      {"doc_num", "IDN"},         {"idn", "IDN"},
    {"mode", "MODE"},     {"query", "QUERY"},    {"link", "LINK"},           {"count", "COUNT"},
    {nullptr, nullptr},
};

// Process-wide state of the run (the request's message and its reply are the call's own).
char commandLine[ENVOY_LINE_MAX + 4];
int current = -1;    // the operation being served
int refused = 0;     // a parameter's refusal, returned by the handler
DataBuffer xoutput{};
char callBuffer[CALL_BUFFER];

int appl(const char *module, const char *function, int code, const char *value) {
    ERR_Appl(module, function, __LINE__, code, value);
    return code;
}

std::string text(long n) { return std::to_string(n); }

bool posted() {
    const char *method = std::getenv("REQUEST_METHOD");
    return method != nullptr && std::strcmp(method, "POST") == 0;
}

// An Allowed pattern of the section that admits the address.
bool allowedIn(const char *section, const char *address) {
    int n = 0;
    for (const char *p = PAR_GetNext(PAR_MAINSET, section, "Allowed", &n); p != nullptr;
         p = PAR_GetNext(PAR_MAINSET, section, "Allowed", &n))
        if (IOS_MatchAddress(p, address) != 0) return true;
    return false;
}

// Deny by default: a Denied pattern refuses, and only an Allowed pattern of [IpfilterENVOY]
// or [Ipfilter] admits.
bool admitted(const char *address) {
    if (IOS_CheckIP(address, "ENVOY") != 0) return false;
    return allowedIn("IpfilterENVOY", address) || allowedIn("Ipfilter", address);
}

// The reply data without a leading XML declaration (the answer has its own).
std::string replyData(const C9010Message &reply) {
    std::string data(reply.reply.data != nullptr ? reply.reply.data : "", reply.reply.length);
    size_t at = data.find_first_not_of(" \t\r\n");
    if (at != std::string::npos && data.compare(at, 5, "<?xml") == 0) {
        size_t end = data.find("?>", at);
        data = end == std::string::npos ? "" : data.substr(end + 2);
    }
    return data;
}

bool parses(const std::string &xml) {
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "reply.xml", "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) return false;
    xmlFreeDoc(doc);
    return true;
}

// Copies the reply data into the answer: inside the element just opened (any number of
// elements and text), or as the answer's one root element. Data that is not well-formed XML
// is not copied; its error stands in its place.
int copyReply(const C9010Message &reply, bool inside) {
    std::string data = replyData(reply);
    if (data.find_first_not_of(" \t\r\n") == std::string::npos) return 0;
    bool ok = inside ? parses("<reply>" + data + "</reply>") : parses(data);
    if (!ok) return appl(REQUEST, "ENVOY_Call", ENVOY_ERR_NOTXML, nullptr);
    MEM_DataMove(&xoutput, static_cast<uint32_t>(data.size()), data.data());
    if (data.back() != '\n') MEM_DataMove(&xoutput, 1, "\n");
    return 0;
}

// Appends the parameters of names (in order) that the request carries; a refusal is kept.
void params(std::initializer_list<const char *> names) {
    for (const char *name : names) ENVOY_Param(name);
}

int ENVOY_Find(C9010Message &reply) {
    XML_TagOpen(&xoutput, "find");
    const char *query = ENVOY_Param("query");
    if (refused != 0) return refused;
    XML_TaggedOut(&xoutput, "query", query);
    // A set lives only as long as Server's connection, which ends with the run: the first
    // records (count, at most 20) come with the find itself.
    const char *count = ENVOY_Param("count");
    if (refused != 0) return refused;
    if (count != nullptr && (count[0] == 0 || std::strspn(count, "0123456789") != std::strlen(count)))
        return appl(REQUEST, "ENVOY_Find", ENVOY_ERR_PARAM, "count");
    int rc = ENVOY_Call(nullptr, reply);
    if (rc != 0) return rc;
    XML_TaggedOut(&xoutput, "base", reply.header.library);
    XML_TaggedOut(&xoutput, "set_number", text(reply.setno).c_str());
    XML_TaggedOut(&xoutput, "no_entries", text(reply.total_number_lines).c_str());
    if (count == nullptr) return 0;
    XML_TagOpen(&xoutput, "collection");
    return copyReply(reply, true);
}

int ENVOY_Get(C9010Message &reply) {
    params({"set_number", "number_entry", "idn"});
    XML_TagOpen(&xoutput, "get");
    const char *link = ENVOY_Param("link");
    if (refused != 0) return refused;
    XML_TaggedOut(&xoutput, "link", link);
    // The linked set ends with the run's connection, as a find's does: its first records
    // (count, 20 when not given) come with the answer.
    const char *count = ENVOY_Param("count");
    if (refused != 0) return refused;
    if (count != nullptr && (count[0] == 0 || std::strspn(count, "0123456789") != std::strlen(count)))
        return appl(REQUEST, "ENVOY_Get", ENVOY_ERR_PARAM, "count");
    if (count == nullptr && ENVOY_AddParm(commandLine, "COUNT", "20") == 0)
        return appl(REQUEST, "ENVOY_Get", ENVOY_ERR_PARAM, "count");
    int rc = ENVOY_Call(nullptr, reply);
    if (rc != 0) return rc;
    XML_TaggedOut(&xoutput, "base", reply.header.library);
    XML_TaggedOut(&xoutput, "set_number", text(reply.setno).c_str());
    XML_TaggedOut(&xoutput, "no_entries", text(reply.number_lines).c_str());
    XML_TagOpen(&xoutput, "collection");
    return copyReply(reply, true);
}

int ENVOY_GetRec(C9010Message &reply) {
    params({"set_number", "number_entry", "idn"});
    if (refused != 0) return refused;
    int rc = ENVOY_Call(nullptr, reply);
    if (rc != 0) return rc;
    XML_TagOpen(&xoutput, "collection");
    return copyReply(reply, true);
}

int ENVOY_PutRec(C9010Message &reply) {
    params({"idn", "mode"});
    if (refused != 0) return refused;
    int rc = ENVOY_Call(WWW_LookFor("data"), reply);
    return rc != 0 ? rc : copyReply(reply, false);
}

int ENVOY_PutBor(C9010Message &reply) {
    int rc = ENVOY_Call(WWW_LookFor("data"), reply);
    return rc != 0 ? rc : copyReply(reply, false);
}

int ENVOY_GetBor(C9010Message &reply) {
    params({"idn", "action"});
    if (refused != 0) return refused;
    int rc = ENVOY_Call(nullptr, reply);
    if (rc != 0) return rc;
    XML_TagOpen(&xoutput, "PLIF-SET");
    return copyReply(reply, true);
}

int ENVOY_DelRec(C9010Message &reply) {
    XML_TagOpen(&xoutput, "delrec");
    const char *idn = ENVOY_Param("idn");
    if (refused != 0) return refused;
    int rc = ENVOY_Call(nullptr, reply);
    if (rc != 0) return rc;
    XML_TaggedOut(&xoutput, "base", reply.header.library);
    XML_TaggedOut(&xoutput, "idn", text(idn != nullptr ? std::atol(idn) : 0).c_str());
    return 0;
}

int ENVOY_PublishAvail(C9010Message &reply) {
    const char *doc = ENVOY_Param("doc_num");
    if (refused != 0) return refused;
    if (doc == nullptr) return appl(REQUEST, "ENVOY_PublishAvail", ENVOY_ERR_PARAM, "doc_num");
    const char *library = WWW_LookFor("library");
    if (library == nullptr) return appl(REQUEST, "ENVOY_PublishAvail", ENVOY_ERR_PARAM, "library");
    char pool[2] = {CONS_LocalName(library)[0], 0};
    if (ENVOY_AddParm(commandLine, "POOL", pool) == 0)
        return appl(REQUEST, "ENVOY_PublishAvail", ENVOY_ERR_PARAM, "library");
    int rc = ENVOY_Call(nullptr, reply);
    return rc != 0 ? rc : copyReply(reply, false);
}

int ENVOY_Info(C9010Message &reply) {
    params({"what", "type", "set_number", "number_entry", "idn"});
    if (refused != 0) return refused;
    int rc = ENVOY_Call(nullptr, reply);
    return rc != 0 ? rc : copyReply(reply, false);
}

// Appends a key that the line lacks (case-sensitive test), when it fits the command field.
bool addDefault(C9010Message &request, const char *key, const std::string &value) {
    std::string probe = std::string(key) + "=";
    if (std::strstr(request.cmdline, probe.c_str()) != nullptr) return true;
    std::string more = " " + probe + "\"" + value + "\"";
    size_t used = std::strlen(request.cmdline);
    if (used + more.size() > static_cast<size_t>(ENVOY_LINE_MAX)) return false;
    std::memcpy(request.cmdline + used, more.c_str(), more.size() + 1);
    return true;
}

void start() {
    std::fputs("Content-type: text/xml; charset=UTF-8\n\n", stdout);
    MEM_DataInit(&xoutput, OUTPUT_START);
    XML_DocOpen(&xoutput, "UTF-8");
}

} // namespace

int ENVOY_AddParm(char *line, const char *key, const char *value) {
    if (value == nullptr || value[0] == 0) return 1;
    std::string written;
    for (const char *p = value; *p != 0; ++p) {
        written += *p;
        if (*p == '"') written += '"';
    }
    size_t used = std::strlen(line);
    if (used + std::strlen(key) + written.size() + 2 > static_cast<size_t>(ENVOY_LINE_MAX)) return 0;
    std::string part = " " + std::string(key) + "=\"" + written + "\"";
    // The test above leaves out the blank and the quotes: the line's buffer holds them.
    if (used + part.size() > sizeof commandLine - 1) return 0;
    std::memcpy(line + used, part.c_str(), part.size() + 1);
    return 1;
}

const char *ENVOY_Param(const char *name) {
    const char *value = WWW_LookFor(name);
    for (const EnvoyParameter *p = parameters; p->cgi != nullptr; ++p) {
        if (std::strcmp(p->cgi, name) != 0) continue;
        if (value == nullptr || refused != 0) break;
        // A longer value would be cut by the batch parser, the rest read as a parameter of
        // its own: refused whole.
        if (std::strlen(value) > static_cast<size_t>(ENVOY_VALUE_MAX)) {
            refused = appl(REQUEST, "ENVOY_Param", ENVOY_ERR_PARAM, name);
            break;
        }
        if (ENVOY_AddParm(commandLine, p->key, value) == 0)
            refused = appl(REQUEST, "ENVOY_Param", ENVOY_ERR_PARAM, name);
        break;
    }
    return value;
}

int ENVOY_Call(const char *data, C9010Message &reply) {
    const EnvoyOperation &row = operations[current];
    // The clear gives the data area its room of 100,000 bytes.
    CodecOwned<C9010Message> request(CDC_DescC9010);
    IFC_IniC9010(&request);
    const char *base = WWW_LookFor("base");
    const char *lang = WWW_LookFor("lang");
    std::snprintf(request.header.library, sizeof request.header.library, "%.5s", base != nullptr ? base : "");
    std::snprintf(request.header.service, sizeof request.header.service, "C9010");
    std::snprintf(request.header.con_lng, sizeof request.header.con_lng, "%.3s",
                  lang != nullptr ? lang : PAR_GetString(PAR_MAINSET, "Webapp", "Application"));
    // The configured login serves the reading operations; a change runs only under the
    // caller's own, and a login is taken from a POST body only.
    std::string user = PAR_GetString(PAR_MAINSET, "XService", "User");
    std::string password = PAR_GetString(PAR_MAINSET, "XService", "Password");
    const char *usr = posted() ? WWW_LookFor("usr") : nullptr;
    const char *pwd = posted() ? WWW_LookFor("pwd") : nullptr;
    if (row.writes && (usr == nullptr || pwd == nullptr))
        return appl(REQUEST, "ENVOY_Call", ENVOY_ERR_LOGIN, row.op);
    // Patron data goes only to a caller who logged in himself: the address filter alone
    // would hand every patron to whoever reaches the interface.
    if ((row.patron || patronBase(base)) && (usr == nullptr || pwd == nullptr))
        return appl(REQUEST, "ENVOY_Call", ENVOY_ERR_PATRON, row.op);
    if (usr != nullptr) user = usr;
    if (pwd != nullptr) password = pwd;
    std::snprintf(request.header.user_name, sizeof request.header.user_name, "%.10s", user.c_str());
    std::snprintf(request.header.user_password, sizeof request.header.user_password, "%.10s", password.c_str());
    // The caller's address: Server counts wrong patron passwords by it (from a front end's user).
    const char *remote = std::getenv("REMOTE_ADDR");
    if (remote != nullptr)
        std::snprintf(request.header.message_text, sizeof request.header.message_text, "CLIENT_IP=%.20s", remote);

    size_t a = 0;
    while (a < 10 && commandLine[a] != 0 && commandLine[a] != ' ' &&
           static_cast<unsigned char>(commandLine[a]) >= 32 && static_cast<unsigned char>(commandLine[a]) <= 127) {
        request.header.action[a] = static_cast<char>(std::toupper(static_cast<unsigned char>(commandLine[a])));
        ++a;
    }
    request.header.action[a] = 0;
    std::snprintf(request.cmdline, sizeof request.cmdline, "%.1000s", commandLine);
    if (data != nullptr) {
        size_t n = std::strlen(data);
        if (n > DATA_ROOM - 1) return appl(REQUEST, "ENVOY_Call", ENVOY_ERR_PARAM, "data");
        MEM_DataMove(&request.reply, static_cast<uint32_t>(n), data);
    }
    char library[6];
    std::snprintf(library, sizeof library, "%s", request.header.library);
    std::string file = std::strlen(library) > 2 ? std::string(library + 2) : "";
    if (!addDefault(request, "POOL", std::string(library, library[0] != 0 ? 1 : 0)) ||
        !addDefault(request, "FILE", file) || !addDefault(request, "LANGUAGE", request.header.con_lng))
        return appl(REQUEST, "ENVOY_Call", ENVOY_ERR_PARAM, "cmdline");

    char *cursor = callBuffer;
    int32_t length = 0;
    IFC_PutC9010(length, cursor, &request, 1);
    int rc = COM_CallServer(callBuffer, &length, nullptr);
    if (rc != 0) return rc;
    MEM_DataFree(&reply.reply);
    IFC_IniC9010(&reply);
    cursor = callBuffer;
    IFC_GetC9010(length, cursor, &reply, 1);
    if (reply.header.error_code != 0) {
        ERR_Service(REQUEST, "ENVOY_Call", __LINE__, &reply.header, 0, nullptr);
        return ENVOY_ERR_REPLY;
    }
    return 0;
}

int ENVOY_Request() {
    const char *address = std::getenv("REMOTE_ADDR");
    if (!admitted(address != nullptr ? address : ""))
        return appl(MAIN, "ENVOY_Request", ENVOY_ERR_ACCESS, "Access from current IP address denied");
    const char *op = WWW_LookFor("op");
    if (op == nullptr || op[0] == 0) return appl(MAIN, "ENVOY_Request", ENVOY_ERR_NOOP, nullptr);
    current = -1;
    for (int i = 0; operations[i].op != nullptr && current < 0; ++i)
        if (STR_CmpNoCase(operations[i].op, op) == 0) current = i;
    if (current < 0) return appl(MAIN, "ENVOY_Request", ENVOY_ERR_UNKNOWN, op);
    std::snprintf(commandLine, sizeof commandLine, "%s", operations[current].command);
    refused = 0;
    CodecOwned<C9010Message> reply(CDC_DescC9010);
    return operations[current].handler(reply);
}

int ENVOY_Main() {
    start();
    int rc = 0;
    if (PAR_Config(nullptr) != 0) {
        rc = appl(MAIN, "ENVOY_Start", ENVOY_ERR_ACCESS, "Error reading configuration");
    } else {
        TXT_Lang(PAR_GetString(PAR_MAINSET, "Webapp", "Application"));
        rc = WWW_ReadPairs() == WWW_ERR_TOOBIG ? WWW_ERR_TOOBIG : ENVOY_Request();
    }
    if (rc != 0) {
        // The diagnosis without the blank its empty last part leaves.
        std::string error = ERR_Form("%%%T %v");
        while (!error.empty() && (error.back() == ' ' || error.back() == '\n')) error.pop_back();
        if (error.empty()) error = "Error " + std::to_string(rc); // no message file to word it
        XML_TaggedOut(&xoutput, "error", error.c_str());
    }
    XML_DocClose(&xoutput);
    std::fwrite(xoutput.data, 1, xoutput.length, stdout);
    std::fflush(stdout);
    WWW_ClearPairs(nullptr);
    CloseConnection(); // the run's one Server connection ends with the run
    PAR_FreeCfg();
    MEM_DataFree(&xoutput);
    return 0;
}
