// The gateway's dispatch table, its per-request set-up and the header messages.
#include <cstdio>
#include <cstring>

#include "programs/z3950/farlink/farlink.h"
#include "programs/z3950/farlink/gateway.h"
#include "server/core/req.h"
#include "server/core/srv.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/usr.h"
#include "server/dictionary/usr_rights.h"
#include "server/foundation/ifc.h"
#include "server/records/result_sets.h"
#include "server/requests/cataloguing/catr.h"
#include "server/requests/common/reqc.h"
#include "server/services/sys.h"

namespace farlink {

namespace {

// Every row: pool and file, user check, storage (the set-up below is the same for every row).
constexpr uint16_t kFlags = REQ_POOL | REQ_USER | REQ_STORAGE;

} // namespace

// Row 27 runs batch commands (paths, shutdown): it asks the administration right.
const ServiceEntry ServTab[] = {
    {"C0101", IFC_C0101, kFlags, 0, nullptr},
    {"C0104", IFC_C0104, kFlags, 0, nullptr},
    {"C0111", IFC_C0111, kFlags, 0, nullptr},
    {"C0141", IFC_C0141, kFlags, 0, nullptr},
    {"C0154", IFC_C0154, kFlags, 0, nullptr},
    {"C0180", IFC_C0180, kFlags, 0, nullptr},
    {"C0201", IFC_C0201, kFlags, 0, nullptr},
    {"C0202", IFC_C0202, kFlags, 0, nullptr},
    {"C0203", IFC_C0203, kFlags, 0, nullptr},
    {"C1001", IFC_C1001, kFlags, 0, nullptr},
    {"C1005", IFC_C1005, kFlags, 0, nullptr},
    {"C1010", IFC_C1010, kFlags, 0, nullptr},
    {"C1011", IFC_C1011, kFlags, 0, nullptr},
    {"C1012", IFC_C1012, kFlags, 0, nullptr},
    {"C1013", IFC_C1013, kFlags, 0, nullptr},
    {"C1016", IFC_C1016, kFlags, 0, nullptr},
    {"C1020", IFC_C1020, kFlags, 0, nullptr},
    {"C1021", IFC_C1021, kFlags, 0, nullptr},
    {"C1030", IFC_C1030, kFlags, 0, nullptr},
    {"C1502", IFC_C1502, kFlags, 0, nullptr},
    {"C1506", IFC_C1506, kFlags, 0, nullptr},
    {"C1507", IFC_C1507, kFlags, 0, nullptr},
    {"C9001", IFC_C9001, kFlags, 0, nullptr},
    {"C9002", IFC_C9002, kFlags, 0, nullptr},
    {"C9004", IFC_C9004, kFlags, 0, nullptr},
    {"C9009", IFC_C9009, kFlags, 0, nullptr},
    // Server's batch request, bound to the gateway's own batch commands.
    {"C9010", IFC_C9010, kFlags, USR_RIGHT_ADMIN, nullptr},
    {"C9014", IFC_C9014, kFlags, 0, nullptr},
    {"C9099", IFC_C9099, kFlags, 0, nullptr},
    {"", nullptr, 0, 0, nullptr},
};
const int ServTabRows = static_cast<int>(sizeof ServTab / sizeof ServTab[0]) - 1;

namespace {

const ServiceEntry *findRow(const char *code) {
    for (int i = 0; i < ServTabRows; ++i)
        if (std::strncmp(ServTab[i].code, code, 5) == 0) return &ServTab[i];
    return nullptr;
}

void readHeader(int32_t length, const char *record, MessageHeader *header) {
    IFC_IniHdr(header);
    int32_t unread = length < 0 ? 0 : (length > IFC_HDR_LEN ? IFC_HDR_LEN : length);
    const char *cursor = record;
    IFC_GetHdr(unread, cursor, header);
}

// The header alone, with the message of result.
void headerAlone(int32_t &length, char *record, int result) {
    MessageHeader header;
    readHeader(length, record, &header);
    if (COMM.message_table.loaded) MSG_Get(header.con_lng);
    farlink::put_hdrmessage("Common", &header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutHdr(written, out, &header);
    IFC_DispHdr(&header);
    length = written;
}

} // namespace

void put_hdrmessage(const char *module, MessageHeader *header, int result) {
    if (result == 0) return;
    int n = result < 0 ? -result : result;
    header->error_code = n <= 99 ? n : IFC_ERROR_CODE_LONG;
    if (header->error_control_id == 0) header->error_control_id = n;
    std::strcpy(header->error_alpha, "L");
    if (result > 0) return; // the handler's text (a target's or the converter's) stays
    const char *text = MSG_Text(module, n);
    std::snprintf(header->error_text, sizeof header->error_text, "%s", text);
}

void REQ_Message(char *record, int result) {
    if (result == 0) return;
    MessageHeader header;
    IFC_IniHdr(&header);
    int32_t unread = IFC_HDR_LEN;
    const char *in = record;
    IFC_ClientGetHdr(unread, in, &header);
    farlink::put_hdrmessage("Common", &header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutHdr(written, out, &header);
}

int REQ_SysInit() {
    int rc = SYS_INI(nullptr);
    if (rc >= 0 && COMM.max_sets > FARLINK_MAX_SETS) {
        COMM.max_sets = FARLINK_MAX_SETS;
        // The set-up opened the set files with the configured numbering: opened again, their
        // numbers stay within the cut one, so that every entry number keeps its nine digits.
        SET_Close();
        int opened = SET_Open();
        if (opened < 0) rc = opened;
    }
    return rc;
}

int REQ_GenInit(int32_t length, const char *record, uint16_t, uint16_t permission) {
    COMM.current_user = nullptr;
    MessageHeader header;
    readHeader(length, record, &header);
    int rc = SYS_GEN(header.library, header.con_lng, SYS_FLAG_POOL | SYS_FLAG_USER);
    if (rc < 0) return rc;
    const char *application = SRV_GetApplication();
    if (application == nullptr || application[0] == 0) return REQ_E_APPLICATION;
    rc = USR_Check(header.user_name, header.user_password);
    if (rc < 0) return rc;
    std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "%s", COMM.default_sublibrary);
    // The administration right of the batch row is asked of web sessions too: a session id
    // says nothing of the user's rights.
    if (permission == 0) return 0;
    return USR_CheckPerm(COMM.current_user, permission);
}

int REQU_Service(int32_t &length, char *record) {
    int result = 0;
    if (!COMM.initialised) result = REQ_SysInit();
    if (result < 0) {
        headerAlone(length, record, result);
        return 0;
    }
    const ServiceEntry *row = findRow(record);
    if (row == nullptr) {
        headerAlone(length, record, REQ_E_NOSERVICE);
        return 0;
    }
    result = REQ_GenInit(length, record, row->flags, row->permission);
    if (result < 0) {
        headerAlone(length, record, result);
        return 0;
    }
    if (row->handler == nullptr) {
        headerAlone(length, record, REQ_E_NOHANDLER);
        return 0;
    }
    // The handler writes its reply within the capacity: an overrun is refused as too long.
    IfcWindow outer = IFC_OpenWindow(record, REQ_REPLY_CAPACITY);
    row->handler(length, record);
    bool overrun = IFC_CloseWindow(outer);
    if (overrun || length < 0 || length > REQ_REPLY_CAPACITY) headerAlone(length, record, REQ_E_REPLY_TOO_LONG);
    return 0;
}

} // namespace farlink
