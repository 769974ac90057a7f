// C0452: may the requesting user change the patron's address and id? "Y" only when he may
// act for the patron's home sublibrary ("SUB" of the patron record); "N" otherwise and for
// a patron who is not stored.
#include <cstdio>
#include <cstring>

#include "server/codecs/gen/patron.h"
#include "server/core/req.h"
#include "server/requests/circulation/req_circ.h"
#include "server/services/util/dsp.h"
#include "server/services/util/rdr.h"

namespace {

int mayModify(C0452Message &modifyMsg) {
    char home[12] = "";
    FixedField table[] = {{home, 'X', 5, 0, "SUB", 0}, {nullptr, 0, 0, 0, nullptr, 0}};
    bool found = modifyMsg.id > 0 && UTL_ReadRecFix("USERS", modifyMsg.id, table, nullptr) == 0;
    for (size_t n = std::strlen(home); n > 0 && home[n - 1] == ' '; --n)
        home[n - 1] = 0;
    bool allowed = found && UTL_CheckSubPerm(home) == 0;
    const char *answer = allowed ? "Y" : "N";
    std::snprintf(modifyMsg.modify_address, sizeof modifyMsg.modify_address, "%s", answer);
    std::snprintf(modifyMsg.modify_id, sizeof modifyMsg.modify_id, "%s", answer);
    return 0;
}

} // namespace

int IFC_C0452(int32_t &length, char *record) {
    CodecOwned<C0452Message> modifyMsg(CDC_DescC0452);
    IFC_IniC0452(&modifyMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0452(remaining, in, &modifyMsg);
    if (result == 0) result = mayModify(modifyMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &modifyMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0452(written, out, &modifyMsg);
    length = written;
    return result;
}
