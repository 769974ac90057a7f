// Hand-written step of the patron information request (C0438).
#include "server/codecs/gen/patron.h"

namespace {

// Room the server sets up for the reply's data areas: the permission lines (written as
// exactly 20000 characters) and the patron's information form, each with a terminator.
constexpr uint32_t kPermLinesRoom = 20001;
constexpr uint32_t kBenInfoRoom = 50001;

} // namespace

// Stands before the table. The server reads id and sub_library by hand, so the table's
// current lengths stay as they were, and sets up the data areas; a front end's request is
// id and sub_library.
int C0438_Request(int op, int32_t &counter, char *&cursor, C0438Message *msg, int flag) {
    if (op == CDC_OP_GET && flag != 1) {
        IFC_GetInt(counter, cursor, 12, msg->id);
        IFC_GetString(counter, cursor, 5, msg->sub_library);
        MEM_DataInit(MEM_DataFree(&msg->perm_lines), kPermLinesRoom);
        MEM_DataInit(MEM_DataFree(&msg->ben_info), kBenInfoRoom);
    } else if (op == CDC_OP_PUT && flag == 1) {
        IFC_PutInt(counter, cursor, 12, msg->id);
        IFC_PutString(counter, cursor, 5, msg->sub_library);
    }
    return 0;
}
