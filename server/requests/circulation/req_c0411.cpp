// C0411: a borrower's printout into a new print file, chosen by `form`: "CARD..." the
// borrower record in the print form of that name; "LIST..." the account (header "KONTOHDR"
// and the fifth letter of the form, then the loans and holds in "KONTOENT"); "RENEW-LIST"
// the loans renewed today under the header "RENEWLIST". A first printer "NO-PRINT" prints
// nothing.
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/patron.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/interchange/report/xprt.h"
#include "server/records/result_sets.h"
#include "server/records/sorting.h"
#include "server/circulation/ciu.h"
#include "server/requests/circulation/req_circ.h"
#include "server/services/utl.h"
#include "server/foundation/uti.h"

namespace {

constexpr int kNoBorrower = -457;

// The borrower's e-mail address and language for the printout, then his record in the header
// form.
int header(long id, const char *form) {
    const char *email = nullptr;
    char language[8] = "";
    if (CIU_GetMailAddress(id, &email, language) >= 0) {
        if (email != nullptr) XPRT_Param(XPRT_OPT_EMAIL, const_cast<char *>(email));
        if (language[0] != 0) XPRT_Param(XPRT_OPT_LANGUAGE, language);
    }
    int rc = UTL_SetFile("USERS");
    if (rc == 0) rc = XPRT_Record(static_cast<int32_t>(id), nullptr, form);
    return rc;
}

// The records the borrower's link reaches into set (prepared, empty); a negative failure.
int linked(long id, const char *link, ResultSet *set) {
    int rc = UTL_SetFile("USERS");
    if (rc == 0) rc = UTL_GetLinkList(static_cast<uint32_t>(id), link, nullptr, &set->ids);
    return rc < 0 ? rc : 0;
}

int account(long id, const char *form) {
    int rc = header(id, form);
    if (rc != 0) return rc;
    rc = UTL_SetFile("LOANS");
    if (rc != 0) return rc;
    ResultSet set{};
    if ((rc = SET_Prepare(&set)) != 0) return rc;
    rc = linked(id, "VBU", &set);
    if (rc == 0 && set.ids.count > 0) {
        rc = UTL_SetFile("LOANS");
        // Sort form 1 of the loans, ascending; an unsortable list keeps its order.
        const uint16_t keys[] = {1, 0};
        if (rc == 0) SRT_List(&set.ids, keys, 'A');
        if (rc == 0) rc = XPRT_List(&set, "KONTOENT");
    }
    SET_Free(&set);
    if (rc != 0) return rc;
    if ((rc = SET_Prepare(&set)) != 0) return rc;
    rc = linked(id, "VOR", &set);
    if (rc == 0 && set.ids.count > 0 && UTL_SetFile("HOLDS") == 0)
        rc = XPRT_List(&set, "KONTOENT");
    SET_Free(&set);
    return rc;
}

int renewedToday(long id) {
    int rc = header(id, "RENEWLIST");
    if (rc != 0) return rc;
    rc = UTL_SetFile("LOANS");
    if (rc != 0) return rc;
    ResultSet set{};
    if ((rc = SET_Prepare(&set)) != 0) return rc;
    rc = linked(id, "VBU", &set);
    if (rc == 0) rc = UTL_SetFile("LOANS");
    // The index of the renewal date "204".
    if (rc == 0) rc = UTL_Filter(DAT_Sysdate("YYYYMMDD"), "RND", &set);
    if (rc >= 0 && set.ids.count > 0) rc = XPRT_List(&set, "KONTOENT");
    SET_Free(&set);
    return rc < 0 ? rc : 0;
}

int patronPrint(C0411Message &printMsg) {
    if (std::strncmp(printMsg.printer_names, "NO-PRINT", 8) == 0) return 0;
    if (printMsg.id == 0) return kNoBorrower;
    int rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    const char *form = printMsg.form;
    char path[XPRT_NAME_MAX + 1] = "";
    if (std::strncmp(form, "CARD", 4) == 0) {
        rc = XPRT_Param(XPRT_OPT_FILE, path);
        if (rc != 0) return rc;
        UTI_AnswerFetchable(printMsg.prtfile, sizeof printMsg.prtfile, path);
        return XPRT_Record(printMsg.id, nullptr, form);
    }
    std::string head;
    if (std::strncmp(form, "LIST", 4) == 0) {
        head = std::string("KONTOHDR") + (std::strlen(form) > 4 ? std::string(1, form[4]) : "");
    } else if (std::strncmp(form, "RENEW-LIST", 10) == 0) {
        head = "RENEWLIST";
    } else {
        return 0;
    }
    rc = XPRT_Param(XPRT_OPT_FILE, path);
    if (rc == 0) rc = XPRT_Open(path, head.c_str());
    if (rc != 0) return rc;
    UTI_AnswerFetchable(printMsg.prtfile, sizeof printMsg.prtfile, path);
    rc = head == "RENEWLIST" ? renewedToday(printMsg.id) : account(printMsg.id, head.c_str());
    int closed = XPRT_Close();
    return rc != 0 ? rc : closed;
}

} // namespace

int IFC_C0411(int32_t &length, char *record) {
    CodecOwned<C0411Message> printMsg(CDC_DescC0411);
    IFC_IniC0411(&printMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0411(remaining, in, &printMsg);
    // Server chooses the print file; the request's name is not used.
    printMsg.prtfile[0] = 0;
    if (result == 0) result = patronPrint(printMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &printMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0411(written, out, &printMsg);
    length = written;
    return result;
}
