// Circulation jobs: the RFID command (the notice, list and statistics jobs have files of their own).
//
// RFID sends one request to the RFID middleware and writes what it answered. Since CHECKOUT,
// CHECKIN and INITITEM change an item's tag, the command needs batch position 3. A middleware
// that cannot be reached, a fault it reports or a media package with parts missing ends the
// command with the client's result, after its message line.
#include <cstdio>
#include <cstring>
#include <string>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/interchange/services/rfid.h"


namespace {
constexpr int RFID_RIGHT = 3; // batch position of commands that change an item's tag
} // namespace

int BAT_RFID(BatchParmList *command, BatchReply *) {
    int rc = BAT_Permission(COMM.current_user, RFID_RIGHT);
    if (rc != 0) return rc;
    RfidRequest request{};
    RFID_Init(&request);
    request.reader[0] = '\0';
    BAT_ParmCopy(command, "READER", request.reader, nullptr, RFID_ID_LEN, 0);
    char mode[9];
    BAT_ParmCopy(command, "MODE", mode, nullptr, 8, 1);
    RFID_Mode(mode, &request);
    char line[BAT_MSG_LINE];
    switch (request.mode) {
    case RFID_CHECKOUT:
    case RFID_CHECKIN:
        BAT_ParmCopy(command, "ITEMID", request.item_id, nullptr, RFID_ID_LEN, 0);
        std::snprintf(line, sizeof line, "READER=%s MODE=%s ITEMID=%s", request.reader, mode,
                      request.item_id);
        break;
    case RFID_INITITEM:
        BAT_ParmCopy(command, "TAGUID", request.tag_id, nullptr, RFID_ID_LEN, 0);
        BAT_ParmCopy(command, "ITEMID", request.item_id, nullptr, RFID_ID_LEN, 0);
        // A parameter name keeps 14 characters: each value is looked up by that part.
        for (int i = 0; i < RFID_ELEMENTS && request.elements != nullptr; ++i) {
            RfidElement &e = request.elements[i];
            std::string name = std::string(e.name).substr(0, BAT_NAME_MAX);
            BAT_ParmCopy(command, name.c_str(), e.value, nullptr, RFID_VALUE_LEN, 0);
        }
        std::snprintf(line, sizeof line, "READER=%s MODE=%s TAGUID=%s ITEMID=%s", request.reader,
                      mode, request.tag_id, request.item_id);
        break;
    default:
        std::snprintf(line, sizeof line, "READER=%s MODE=%s", request.reader, mode);
        break;
    }
    if (request.mode != RFID_NONE) BAT_MsgLog(line, 0);
    if (request.reader[0] == '\0' || request.mode == RFID_NONE) return BAT_E_PARAM;
    rc = RFID_Execute(&request);
    if (request.message[0] != '\0') BAT_MsgText(request.message, 0);
    if (request.mode == RFID_READTAG) {
        if (request.tag_id[0] != '\0' && request.item_id[0] != '\0') {
            std::snprintf(line, sizeof line, "Tag UID = [%s] / Item ID = [%s]", request.tag_id,
                          request.item_id);
            BAT_MsgText(line, 0);
            BAT_MsgText(request.secure != 0 ? "Secure = TRUE" : "Secure = FALSE", 0);
            if (request.total_parts != 0) {
                std::snprintf(line, sizeof line, "MediaPackage = %s [%d/%d]",
                              request.parts_found >= request.total_parts ? "Complete" : "Incomplete",
                              request.parts_found, request.total_parts);
                BAT_MsgText(line, 0);
            }
        } else if (request.tag_id[0] != '\0') {
            std::snprintf(line, sizeof line, "Tag UID = [%s]", request.tag_id);
            BAT_MsgText(line, 0);
        }
        if (request.user_tag_id[0] != '\0') {
            std::snprintf(line, sizeof line, "Tag UID = [%s] / User ID = [%s]",
                          request.user_tag_id, request.user_id);
            BAT_MsgText(line, 0);
        }
    }
    return rc > 0 ? -rc : rc;
}
