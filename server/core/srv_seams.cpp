// Stand-ins for services not built yet; each diagnostic line names what is missing.
#include <cstring>

#include "server/core/ios.h"
#include "server/core/srv.h"
#include "server/core/srv_seams.h"
#include "server/core/svc.h"
#include "server/foundation/dat.h"
#include "server/foundation/ifc.h"

int SEAM_SysInit() {
    SVC_Printf(SVC_NOTICE,
               "%s System tables (limits, users, messages, texts, dictionaries) not there - "
               "not loaded\n",
               DAT_Sysdate(nullptr));
    return -1;
}

void SEAM_SysEnd() {}

void SEAM_ServePayload(int32_t &length, char *payload) {
    // Reply envelope: blanks (the service-group names come with the request service).
    std::memset(payload, ' ', SRV_ENVELOPE_LEN);
    MessageHeader header;
    IFC_IniHdr(&header);
    int32_t unread = length > SRV_ENVELOPE_LEN ? length - SRV_ENVELOPE_LEN : 0;
    if (unread > IFC_HDR_LEN) unread = IFC_HDR_LEN;
    const char *in = payload + SRV_ENVELOPE_LEN;
    IFC_GetHdr(unread, in, &header);
    header.error_code = 99;
    if (header.error_control_id == 0) header.error_control_id = 99;
    std::strcpy(header.error_alpha, "L");
    SVC_Printf(SVC_TRAFFIC, "%s Request '%.10s': dispatch not there - answered 99\n",
               DAT_Sysdate(nullptr), header.service);
    int32_t written = 0;
    char *out = payload + SRV_ENVELOPE_LEN;
    IFC_PutHdr(written, out, &header);
    length = SRV_ENVELOPE_LEN + written;
}

int SEAM_FileTransfer(ConnectionSlot *slot, const char *body, int32_t length) {
    (void)length;
    SVC_Printf(SVC_ERROR, "%s Server [%d] File transfer '%.3s' not there - refused\n",
               DAT_Sysdate(nullptr), slot->slot_number, body);
    return IOS_SelSend(slot->socket, "PATH      ", 10) == 0 ? 0 : 1;
}

void SEAM_SetShutdown() {
    SVC_Printf(SVC_NOTICE, "%s Daily shutdown schedule not there - none armed\n",
               DAT_Sysdate(nullptr));
}

int SEAM_CheckShutdown() {
    return 0;
}
int SEAM_GetState() {
    return 0;
}

void SEAM_ShutdownJobEntry() {
    SVC_Printf(SVC_NOTICE, "%s Job log not there - no SHUTDOWN job entry written\n",
               DAT_Sysdate(nullptr));
}

void SEAM_InfoFree() {}
