/*
 * Runs one print job over a list of borrowers and guards the entry count of the request behind it.
 * The borrowers are gathered into a sorted id list, and for each one a printout is started in the
 * shared print file before the caller's body prints into it. The first start opens the file and
 * reports its name; the later ones reopen it with a new head. The print service keeps the current
 * printout between calls, so start, body, finish and close must follow in that order. The first
 * failure is kept as the result while the remaining steps still run, except that a printout that
 * cannot be started ends the loop.
 */
#include "server/circulation/receipt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/foundation/ifc.h"
#include "server/foundation/lst.h"
#include "server/interchange/report/xprt.h"
#include "server/circulation/ciu.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"
#include "server/foundation/uti.h"

namespace {

constexpr int kMaxEntries = 200;
// The count after print_id, the print-file field and the ten printer names (100 each).
constexpr size_t kCountAt = IFC_HDR_LEN + 2 + 100 + 100;

// Starts the borrower's printout: a new print file for the first one, a new printout in it
// for each further one; his address and language when he has them.
int startPrintout(long borrower, bool first, const char *head, char *prtfile, size_t size) {
    int rc = 0;
    if (first) {
        char path[XPRT_NAME_MAX + 1] = "";
        rc = XPRT_Param(XPRT_OPT_FILE, path);
        if (rc != 0) return rc;
        // Checked before the file is opened, so a name the caller's buffer cannot hold leaves no
        // print file behind.
        if (std::strlen(path) >= size) return UTL_E_TMPNAME;
        rc = XPRT_Open(path, head);
        if (rc == 0) UTI_AnswerFetchable(prtfile, size, path);
    } else {
        rc = XPRT_Reopen(head);
    }
    if (rc != 0) return rc;
    const char *email = nullptr;
    char language[8] = "";
    CIU_GetMailAddress(borrower, &email, language);
    if (email != nullptr) XPRT_Param(XPRT_OPT_EMAIL, const_cast<char *>(email));
    if (language[0] != 0) XPRT_Param(XPRT_OPT_LANGUAGE, language);
    return 0;
}

} // namespace

bool CIRC_ReceiptTooMany(int32_t length, const char *record) {
    // The length test comes first, since the four digits may only be read when the record reaches
    // past them; a shorter record answers false. A count of 200 passes, 201 does not.
    return length >= static_cast<int32_t>(kCountAt + 4) &&
           std::atoi(std::string(record + kCountAt, 4).c_str()) > kMaxEntries;
}

int CIRC_ReceiptRun(const int32_t *borrowers, int count, const char *head, char *prtfile,
                    size_t size, const std::function<int(long)> &body,
                    const std::function<int()> &finish) {
    if (count <= 0) return 0;
    IdList order{};
    for (int i = 0; i < count; ++i)
        if (LST_Put(&order, borrowers[i]) != 0) {
            LST_Free(&order);
            return -451;
        }
    LST_Sort(&order);
    int result = 0;
    bool opened = false;
    for (uint32_t k = 0; k < order.count; ++k) {
        long borrower = order.ids[k];
        // Selected again in each round, because body may have left another file selected.
        int rc = UTL_SetFile("USERS");
        if (rc == 0) rc = startPrintout(borrower, !opened, head, prtfile, size);
        if (rc != 0) {
            result = rc;
            break;
        }
        // Stays false when the very first start fails; then neither finish nor the close runs.
        opened = true;
        rc = body(borrower);
        if (rc != 0 && result == 0) result = rc;
    }
    LST_Free(&order);
    if (opened && finish) {
        int rc = finish();
        if (result == 0) result = rc;
    }
    if (opened) {
        int closed = XPRT_Close();
        if (result == 0) result = closed;
    }
    return result;
}
