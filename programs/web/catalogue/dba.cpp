// Lectern's requests to Server: header preparation and the wrappers of searching, loading and
// sorting sets and of the logout.
#include "programs/web/catalogue/dba.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "programs/web/catalogue/com.h"
#include "programs/web/catalogue/hist.h"
#include "programs/web/catalogue/pac.h"
#include "server/codecs/gen/search.h"
#include "server/codecs/gen/webbatch.h"
#include "server/foundation/lst.h"
#include "server/foundation/par.h"
#include "server/interchange/web/cnt.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/www.h"

namespace {

char srvdata[COM_BUFFER]; // the request, then the reply

// Writes the record, calls the server with the session id and reads the reply into the
// record. 0 or the call's result.
template <typename M>
int call(M &msg, int (*put)(int32_t &, char *&, M *, int), int (*get)(int32_t &, char *&, M *, int)) {
    char *cursor = srvdata;
    int32_t length = 0;
    put(length, cursor, &msg, 1);
    int rc = COM_CallServer(srvdata, &length, LOG_GetSessionId());
    if (rc != 0) return rc;
    cursor = srvdata;
    get(length, cursor, &msg, 1);
    return 0;
}

void copy(char *target, size_t size, const char *text, size_t max) {
    std::snprintf(target, size, "%.*s", static_cast<int>(max), text != nullptr ? text : "");
}

} // namespace

int DBA_PrepDefaults(int value) {
    MessageHeader &h = G_PAC.header;
    copy(h.library, sizeof h.library, WWW_Library(), 5);
    std::string lang = WWW_Language(nullptr);
    for (char &c : lang) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    copy(h.con_lng, sizeof h.con_lng, lang.c_str(), 3);
    copy(h.user_name, sizeof h.user_name, PAR_GetString(PAR_MAINSET, "Common", "User"), 10);
    copy(h.user_password, sizeof h.user_password, PAR_GetString(PAR_MAINSET, "Common", "Password"), 10);
    std::string server = std::string(PAR_GetString(PAR_MAINSET, "Libraries", h.library)).substr(0, 100);
    size_t colon = server.find(':');
    if (colon != std::string::npos) {
        PAR_PutParm(PAR_MAINSET, "Communication", "Host", server.substr(0, colon).c_str());
        PAR_PutParm(PAR_MAINSET, "Communication", "Port", server.substr(colon + 1).c_str());
    }
    return value;
}

MessageHeader *DBA_PrepHeader(MessageHeader *header, const char *code) {
    DBA_PrepDefaults(0);
    const MessageHeader &d = G_PAC.header;
    copy(header->service, sizeof header->service, code, 10);
    std::memcpy(header->library, d.library, sizeof header->library);
    std::memcpy(header->con_lng, d.con_lng, sizeof header->con_lng);
    std::memcpy(header->user_name, d.user_name, sizeof header->user_name);
    std::memcpy(header->user_password, d.user_password, sizeof header->user_password);
    std::snprintf(header->message_text, sizeof header->message_text, "USERID=%ld CLIENT_IP=%s",
                  LOG_GetLong(WWW_LibPrefix("USERID")), LOG_GetString("REMOTE_ADDR"));
    return header;
}

int DBA_C1011Find(const char *query, char mode, long *hits) {
    static C1011Message msg;
    LST_Free(&msg.setnumbers);
    IFC_IniC1011(&msg);
    DBA_PrepHeader(&msg.header, "C1011");
    if (mode == 'F' || mode == 'T') {
        int rc = PAC_GetSet("FILE_BLST");
        if (rc != 0) return rc;
        copy(msg.header.action, sizeof msg.header.action, mode == 'F' ? "FILTER" : "FACET", 10);
        msg.set_number = G_PAC.listSet.number;
    }
    copy(msg.query_alpha, sizeof msg.query_alpha, "L", 1);
    copy(msg.query, sizeof msg.query, query, 500);
    msg.adjacent[0] = mode;
    msg.adjacent[1] = 0;
    int rc = call(msg, IFC_PutC1011, IFC_GetC1011);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c1011", "DBA_C1011Find", __LINE__, &msg.header, 0, query);
        return -1;
    }
    if (hits != nullptr) *hits = msg.no_results;
    CNT_Access();
    if (msg.no_results == 0) return 0;
    PAC_NoteSet(msg.set_number);
    ResultSet &list = G_PAC.listSet;
    list.number = msg.set_number;
    list.ids.count = static_cast<uint32_t>(msg.no_results);
    std::memset(list.query, 0, sizeof list.query);
    copy(list.query, sizeof list.query, msg.query_long[0] != 0 ? msg.query_long : query, 250);
    std::memset(list.pool, 0, sizeof list.pool);
    copy(list.pool, sizeof list.pool, msg.header.library, 11);
    rc = 0;
    if (mode != 'C') rc = PAC_PutSet("FILE_BLST", list.number, msg.no_results, list.query, list.pool);
    if (rc == 0 && mode != 'S') rc = HIST_AddSet();
    return rc;
}

int DBA_C1011Load(long number) {
    static C1011Message msg;
    LST_Free(&msg.setnumbers);
    IFC_IniC1011(&msg);
    DBA_PrepHeader(&msg.header, "C1011");
    copy(msg.header.action, sizeof msg.header.action, "LOAD-SET", 10);
    msg.set_number = static_cast<int32_t>(number != 0 ? number : G_PAC.listSet.number);
    int rc = call(msg, IFC_PutC1011, IFC_GetC1011);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c1011", "DBA_C1011Load", __LINE__, &msg.header, msg.set_number, nullptr);
        return -1;
    }
    PAC_NoteSet(msg.set_number);
    rc = PAC_PutSet("FILE_BLST", msg.set_number, msg.no_results, msg.query_long, msg.base);
    if (rc == 0 && number == 0) rc = HIST_AddSet();
    return rc;
}

int DBA_SortDefinition(const char *key, char codes[3][6], char sequence[2]) {
    std::memset(codes, 0, 3 * 6);
    sequence[0] = sequence[1] = 0;
    std::string section = std::string("Sort") + WWW_Language(nullptr);
    const char *definition = PAR_GetString(PAR_MAINSET, section.c_str(), key != nullptr ? key : "");
    if (key == nullptr || key[0] == 0 || definition[0] == 0) {
        ERR_Appl("dba_c1021", "DBA_C1021", __LINE__, -105, key);
        return -105;
    }
    int code = 0;
    size_t digits = 0;
    for (const char *p = definition; *p != 0 && *p != ' ' && *p != '"'; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (code < 3 && digits < 5) codes[code][digits++] = *p;
        } else if (*p == ',') {
            ++code;
            digits = 0;
        } else if (*p == '-') {
            sequence[0] = 'D';
        } else if (code < 3) {
            std::memset(codes[code], 0, 6); // any other character starts the code again
            digits = 0;
        }
    }
    return 0;
}

int DBA_C1021(long set, const char *key) {
    static C1021Message msg;
    IFC_IniC1021(&msg);
    DBA_PrepHeader(&msg.header, "C1021");
    msg.set_number = static_cast<int32_t>(set);
    int rc = DBA_SortDefinition(key, msg.sort_code, msg.sequence);
    if (rc != 0) return rc;
    // The same key twice in a row reverses the order; any other sort uses the defined one.
    if (std::strcmp(LOG_GetString("SORT"), key) == 0 && LOG_GetInt("SORTDIR") == 1) {
        msg.sequence[0] = msg.sequence[0] == 'D' ? 0 : 'D';
        LOG_PutInt("SORTDIR", 0);
    } else {
        LOG_PutInt("SORTDIR", 1);
    }
    rc = call(msg, IFC_PutC1021, IFC_GetC1021);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c1021", "DBA_C1021", __LINE__, &msg.header, set, key);
        return -1;
    }
    return 0;
}

int DBA_C9099(const char *action) {
    static C9099Message msg;
    IFC_IniC9099(&msg);
    DBA_PrepHeader(&msg.header, "C9099");
    copy(msg.header.action, sizeof msg.header.action, action, 10);
    int rc = call(msg, IFC_PutC9099, IFC_GetC9099);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c9099", "DBA_C9099", __LINE__, &msg.header, 0, LOG_GetSessionId());
        return -1;
    }
    return 0;
}
