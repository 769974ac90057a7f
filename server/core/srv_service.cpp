// The request service: log, trace, dispatch, and the reply envelope (layout in srv.h).
#include <cstdio>
#include <cstring>
#include <string>

#include "server/core/log.h"
#include "server/core/req.h"
#include "server/core/srv.h"
#include "server/core/srv_internal.h"
#include "server/core/srv_settings.h"
#include "server/frame/svc.h"
#include "server/foundation/bio.h"
#include "server/foundation/ifc.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"

namespace {

constexpr ServiceGroup GROUPS[] = {
    {1, "Common Services", "Common"},
    {2, "Catalog Services", "Catalog"},
    {3, "Serials Services", "Serials"},
    {4, "Circulation Services", "Circulation"},
    {5, "Acquisition Services", "Acquisition"},
    {6, "Administration Services", "Not for Korvella"},
    {7, "Cash Services", "Circulation Cash"},
    {8, "ILL Services", "Not for Korvella"},
    {9, "Item Services", "Items"},
    {10, "OPAC Services", "Search"},
    {12, "Task Manager Services", "Task Manager"},
    {13, "Korvella SIP2 Services", "SIP2 Server"},
    {14, "Administration Services", "Not for Korvella"},
    {15, "Tree View Services", "Tree View"},
    {16, "Bind Services", "Not for Korvella"},
    {20, "Self Check Services", "Not for Korvella"},
    {30, "Generic I/O Services", "Generic I/O"},
    {90, "Korvella Web Services", "Korvella Web"},
    {-1, "Unknown Service Group", ""},
};

// The service description text (SERVICE_INFO).
struct ServiceInfo {
    char *text = nullptr;
    int32_t length = 0;
    int32_t position = 0;
    bool loaded = false;
} info;

constexpr int INFO_LINE_MAX = 99;

void loadInfo() {
    info.loaded = true;
    const char *path = SRV_RequestSettings().info.c_str();
    if (path[0] == 0) return;
    BioFile file;
    BIO_Init(&file);
    if (BIO_LOpen(&file, path, 'I', 'T') != 0) return;
    int64_t size = BIO_GetLength(path);
    if (size > 0 && size < (1 << 30)) {
        info.text = static_cast<char *>(MEM_Alloc(static_cast<size_t>(size) + 1));
        int32_t got = 0;
        if (info.text != nullptr) {
            int n;
            while (got < size &&
                   (n = BIO_LRead(&file, info.text + got, static_cast<int>(size - got))) > 0)
                got += n;
            info.text[got] = 0;
        }
        info.length = got;
    }
    BIO_LClose(&file);
    info.position = 0;
}

// A request code is "C" and four digits, nothing else.
bool wellFormed(const char *code) {
    if (code[0] != 'C') return false;
    for (int i = 1; i < 5; ++i)
        if (code[i] < '0' || code[i] > '9') return false;
    return code[5] == 0;
}

// C1204, C1205, C3001, C3002 and C3003; compared by hand, as it runs twice per request.
bool notLogged(const char *code) {
    if (code[0] != 'C') return false;
    if (code[1] == '1' && code[2] == '2' && code[3] == '0')
        return code[4] == '4' || code[4] == '5';
    if (code[1] == '3' && code[2] == '0' && code[3] == '0')
        return code[4] >= '1' && code[4] <= '3';
    return false;
}

// Logs a masked copy of the payload with the client's address (the secrets found by the
// layout of the request's dispatch row, null for none); nothing for calls made inside the
// process (no connection: port "0" or none).
void logRequest(const char *direction, const char *code, const CodecDesc *layout,
                const char *payload, int32_t length, int request) {
    const RequestSettings &settings = SRV_RequestSettings();
    if (settings.logfile.empty() || notLogged(code)) return;
    char address[SRV_TEXT_MAX + 1] = "";
    char port[SRV_TEXT_MAX + 1] = "";
    SRV_GetClientAddr(address, sizeof address, port, sizeof port);
    if (port[0] == 0 || std::strcmp(port, "0") == 0) return;
    // Unless bodies are asked for, only the envelope and the header.
    if (!settings.log_bodies && length > SRV_ENVELOPE_LEN + IFC_HDR_LEN)
        length = SRV_ENVELOPE_LEN + IFC_HDR_LEN;
    LOG_WritePayload(direction, address, payload, length, layout, request);
}

void putEnvelopeField(char *envelope, const char *text, int width) {
    size_t n = std::strlen(text);
    if (n > static_cast<size_t>(width)) n = static_cast<size_t>(width);
    std::memcpy(envelope, text, n);
}

} // namespace

const ServiceGroup *SRV_ServiceGroup(const char *code) {
    int area = (code[1] - '0') * 10 + (code[2] - '0');
    const ServiceGroup *g = GROUPS;
    while (g->area >= 0 && g->area != area)
        ++g;
    return g;
}

const char *SRV_FindInfo(const char *code) {
    static char description[INFO_LINE_MAX + 1];
    description[0] = 0;
    if (!info.loaded) loadInfo();
    if (info.text == nullptr) return description;
    const char *p = info.text;
    const char *end = info.text + info.length;
    while (p < end) {
        const char *eol =
            static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (eol == nullptr) eol = end;
        if (eol - p >= 4 && std::strncmp(p, code + 1, 4) == 0) {
            int n = 0;
            for (const char *q = p + 4; q < eol && n < INFO_LINE_MAX - 4; ++q)
                if (*q != '\r') description[n++] = *q;
            description[n] = 0;
            return description;
        }
        p = eol + 1;
    }
    return description;
}

void SRV_InfoFree() {
    MEM_Free(info.text);
    info = ServiceInfo{};
}

int32_t *SRV_Server(int32_t *length, char *payload) {
    if (!info.loaded) loadInfo();
    // Only the request code and the action are used here: the dispatcher reads the whole
    // header itself.
    MessageHeader header;
    IFC_IniHdr(&header);
    int32_t unread = *length > SRV_ENVELOPE_LEN ? *length - SRV_ENVELOPE_LEN : 0;
    if (unread > IFC_HDR_LEN) unread = IFC_HDR_LEN;
    const char *in = payload + SRV_ENVELOPE_LEN;
    IFC_GetString(unread, in, IFC_W_SERVICE, header.service);
    IFC_GetString(unread, in, IFC_W_ACTION, header.action);
    const ServiceEntry *entry = REQ_FindEntry(header.service);
    const CodecDesc *layout = entry != nullptr ? entry->layout : nullptr;

    // A frame served again after its user check was verified, or for its task, was logged and
    // traced already.
    bool again = SRV_VerifiedCheck() != nullptr || SRV_VerifiedPatron() != nullptr || SRV_TaskReplay();
    if (!again) logRequest("IN ", header.service, layout, payload, *length, 1);
    if (!wellFormed(header.service)) {
        SVC_Printf(SVC_TRAFFIC, "\nUnknown service format: %s\n", header.service);
        return length;
    }
    const ServiceGroup *group = SRV_ServiceGroup(header.service);
    char description[INFO_LINE_MAX + 1] = "";
    const char *infoPath = SRV_RequestSettings().info.c_str();
    if (infoPath[0] != 0) {
        const char *found = SRV_FindInfo(header.service); // at most INFO_LINE_MAX characters
        std::memcpy(description, found, std::strlen(found) + 1);
    }
    if (!again && SRV_RequestSettings().trace_requests) {
        // The trace of the request, put together as one piece.
        SvcLine trace;
        trace.add("\n\nSERVICE    : ").add(header.service);
        trace.add("\nMODULE     : ").add(group->module_name);
        if (infoPath[0] != 0) {
            if (description[0] != 0)
                trace.add("\nDESCRIPTION: ").add(description);
            else
                trace.add("\nDESCRIPTION : Not found in file ").add(infoPath).add("\n");
        }
        trace.add("\nACTION     : ").add(header.action).add("\n");
        trace.out(SVC_TRAFFIC);
    }

    int32_t recordLength = *length - SRV_ENVELOPE_LEN;
    if (recordLength < 0) recordLength = 0;
    REQU_Service(recordLength, payload + SRV_ENVELOPE_LEN);
    if (SRV_CycleDeferred()) return length; // answered once its user check is verified
    *length = recordLength + SRV_ENVELOPE_LEN;

    std::memset(payload, ' ', SRV_ENVELOPE_LEN);
    putEnvelopeField(payload + 30, group->short_name, 20);
    if (description[0] != 0) putEnvelopeField(payload + 50, description, 50);

    logRequest("OUT", header.service, layout, payload, *length, 0);
    return length;
}
