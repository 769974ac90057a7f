// C0405: a borrower's holds. "LIST" writes one page of at most 10 hold lines (list form
// "VORMLIST", line supplement "R" carrying the hold key), paged by the key of the last hold
// shown or, from the web, by "LIST" and a start number; "LINE" writes the line of one hold.
// From the web catalogue only the session's verified borrower's holds are shown, by list or
// by line.
#include <cstdlib>
#include <cstring>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/hold.h"
#include "server/core/req.h"
#include "server/core/srv.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/records/format_lookup.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/hold.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

constexpr int kPage = 10;
constexpr int kNotYourself = -129;
constexpr int kNoForm = -455;

int listPage(C0405Message &holdsMsg) {
    int rc = UTL_SetFile("HOLDS");
    if (rc != 0) return rc;
    ResultSet set{};
    if ((rc = SET_Prepare(&set)) != 0) return rc;
    rc = UTL_SetFile("USERS");
    if (rc == 0) rc = UTL_GetLinkList(static_cast<uint32_t>(holdsMsg.id), "VOR", nullptr, &set.ids);
    if (rc >= 0) rc = UTL_SetFile("HOLDS");
    const long total = set.ids.count;
    int32_t start = 1;
    if (rc >= 0 && holdsMsg.doc_number != 0) {
        long hold = 0;
        rc = HOLD_GetId(holdsMsg.doc_number, holdsMsg.item_sequence, holdsMsg.sequence, nullptr,
                        &hold);
        for (uint32_t i = 0; rc == 0 && i < set.ids.count; ++i)
            if (set.ids.ids[i] == hold) {
                start = static_cast<int32_t>(i) + 2;
                break;
            }
        if (rc == 0) rc = UTL_SetFile("HOLDS");
    } else if (rc >= 0) {
        long n = std::atol(holdsMsg.header.action + 4);
        if (n > 0) start = static_cast<int32_t>(n);
    }
    if (rc >= 0) {
        int lines = total < kPage ? static_cast<int>(total) : kPage;
        rc = FRM_List(&set, "VORMLIST", start, &holdsMsg.hold_data, &lines, 'R');
        holdsMsg.no_lines = lines;
        if (lines != 0) {
            holdsMsg.have_more[0] = start + lines <= total ? 'Y' : 'N';
            holdsMsg.no_lines = lines + 1;
        }
    }
    LST_Free(&set.ids);
    SET_Free(&set);
    return rc < 0 ? rc : 0;
}

bool webPatron() {
    const char *application = SRV_GetApplication();
    return application != nullptr && std::strcmp(application, "WWW") == 0;
}

int oneLine(C0405Message &holdsMsg) {
    long hold = 0;
    int rc = HOLD_GetId(holdsMsg.doc_number, holdsMsg.item_sequence, holdsMsg.sequence, nullptr,
                        &hold);
    if (rc == 0) rc = UTL_SetFile("HOLDS");
    if (rc != 0) return rc;
    // The key names any hold: the web patron sees the line only of one of his own.
    if (webPatron()) {
        int32_t owner = 0;
        FixedField table[] = {{&owner, 'N', 9, 0, "BOR$L", 0}, {nullptr, 0, 0, 0, nullptr, 0}};
        if ((rc = UTL_ReadRecFix("HOLDS", hold, table, nullptr)) != 0) return rc;
        if (owner != COMM.end_user_id) return kNotYourself;
    }
    Record rec{};
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(hold), &rec)) != 0) return rc;
    ApplDictFormat *form = FRM_GetListForm("VORMLIST");
    int written = 0;
    rc = form != nullptr ? FRM_RecList(&holdsMsg.hold_data, form, &rec, &written, 'R') : kNoForm;
    if (written != 0) holdsMsg.no_lines = 1;
    REC_Free(&rec);
    return rc;
}

int work(C0405Message &holdsMsg) {
    std::strcpy(holdsMsg.have_more, "N");
    if (webPatron() && holdsMsg.id != COMM.end_user_id) return kNotYourself;
    if (std::strncmp(holdsMsg.header.action, "LIST", 4) == 0) return listPage(holdsMsg);
    if (std::strncmp(holdsMsg.header.action, "LINE", 4) == 0) return oneLine(holdsMsg);
    return 0;
}

} // namespace

int IFC_C0405(int32_t &length, char *record) {
    CodecOwned<C0405Message> holdsMsg(CDC_DescC0405);
    IFC_IniC0405(&holdsMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0405(remaining, in, &holdsMsg, 0);
    if (result == 0) result = work(holdsMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &holdsMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0405(written, out, &holdsMsg, 0);
    length = written;
    MEM_DataFree(&holdsMsg.hold_data);
    return result;
}
