// C0505: an order found by one term of one of the order file's indexes: its key for exactly one
// hit, status "M" for several, "N" for none (-457 for none by record number, "IDN").
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/order.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/str.h"
#include "server/records/field_references.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/services/utl.h"

namespace {

constexpr int kNoSuchIndex = 191; // C05: the index is not one of the order file's

int work(C0505Message &m) {
    int rc = UTL_SetFile("ORDER");
    if (rc != 0) return rc;
    const std::string code = STR_Trim(m.index_code);
    // Only an index of the order file is searched, and the text is one exact term of it.
    if (code.empty() || GEN_ADIndex(COMM.current_file->indexes, code.c_str(), ' ') == nullptr)
        return kNoSuchIndex;
    OwnedList hits{OwnedList::Allocated};
    if ((rc = ACQO_FindTerm(code.c_str(), STR_Trim(m.index_text).c_str(), &hits.list)) != 0) return rc;
    if (hits.list.count == 1) {
        long title = 0, sequence = 0;
        ACC_GetSeq(COMM.current_file, "BIBLS", nullptr, static_cast<uint32_t>(hits.list.ids[0]), &title,
                   &sequence);
        m.status[0] = 0;
        m.doc_number = static_cast<int32_t>(title);
        m.sequence = static_cast<int32_t>(sequence);
        return 0;
    }
    if (hits.list.count > 1) {
        std::strcpy(m.status, "M");
        return 0;
    }
    if (code == "IDN") return PURVEYOR_E_NOTFOUND;
    std::strcpy(m.status, "N");
    return 0;
}


} // namespace

int IFC_C0505(int32_t &length, char *record) {
    CodecOwned<C0505Message> message(CDC_DescC0505);
    IFC_IniC0505(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0505(remaining, in, &message);
    int result = work(message);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0505(written, out, &message);
    length = written;
    return result;
}
