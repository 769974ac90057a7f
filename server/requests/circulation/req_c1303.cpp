// C1303: the self-check machine's item information: the item's circulation status, its due,
// recall and hold pickup dates, its locations and its media type (table "SIPMEDIA" by the
// item's "A87", three digits).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/selfcheck.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu.h"
#include "server/circulation/hold.h"
#include "server/circulation/sip.h"
#include "server/services/util/dsp.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

// The circulation statuses of the self-check protocol.
constexpr int kOther = 1;
constexpr int kOnOrder = 2; // holds wait for the item
constexpr int kAvailable = 3;
constexpr int kCharged = 4;
constexpr int kInProcess = 6;
constexpr int kRecalled = 7;
constexpr int kOnHoldShelf = 8;
constexpr int kLost = 12;
constexpr int kMissing = 13;

// A date as "YYYYMMDD    HHMISS" (the time is not kept: zeros).
void sipDate(const char *date, char *out, size_t size) {
    // A date that cannot be formatted gives an empty text. Otherwise eight date characters, four
    // blanks and six zeros make 18, so out needs 19 bytes to hold it whole.
    const char *d = DAT_Format(date, "YYYYMMDD");
    if (d == nullptr || d[0] == 0) {
        out[0] = 0;
        return;
    }
    std::snprintf(out, size, "%.8s    000000", d);
}

// Derives the status from the first letter of f100; another letter leaves the kOther that
// information has preset. Without a loan record the item is available, and location and recall
// date are not touched.
int loanStatus(C1303Message *m, const SipItem &item) {
    Record rec{};
    LOAN_InitRec();
    int rc = UTL_ReadRecFix("LOANS", item.id, LOAN_GetFix(), &rec);
    // The record can go at once, as the values below come from the shared loan buffer.
    REC_Free(&rec);
    if (rc == UTL_E_NOT_FOUND) {
        m->circulation_status = kAvailable;
        return 0;
    }
    if (rc != 0) return rc;
    LoanRecord *l = LOAN_GetRec();
    if (std::strncmp(l->f100, "A", 1) == 0) {
        m->circulation_status = kCharged;
        const char *due = DAT_Format(l->f103, "");
        std::snprintf(m->due_date, sizeof m->due_date, "%s", due != nullptr ? due : "");
    } else if (std::strncmp(l->f100, "L", 1) == 0) {
        m->circulation_status = kLost;
    } else if (std::strncmp(l->f100, "R", 1) == 0) {
        m->circulation_status = kAvailable;
    }
    std::snprintf(m->current_location, sizeof m->current_location, "%s", l->sub_library);
    // A recall date overrides the status chosen above: a charged item goes from 4 to 7 but keeps
    // its due date.
    if (l->f202[0] != 0 && l->f202[0] != ' ') {
        sipDate(l->f202, m->recall_date, sizeof m->recall_date);
        m->circulation_status = kRecalled;
    }
    return 0;
}

// Two steps, the later one winning: a queue gives kOnOrder, then a hold with status "B" whose EHD
// is today or later gives kOnHoldShelf. With a queue of 2 and one such hold, the reply has status
// 8 and queue length 2.
int holdStatus(C1303Message *m, const SipItem &item) {
    long queue = 0;
    int rc = HOLD_Present(item.title, item.id, 0, &queue);
    if (rc != 0) return rc;
    m->hold_queue_length = static_cast<int32_t>(queue);
    if (queue != 0) m->circulation_status = kOnOrder;
    char query[96];
    std::snprintf(query, sizeof query, "MID=%ld AND EHD>=%s AND STS=%s", item.id,
                  DAT_Sysdate("YYYYMMDD"), "B");
    long found = 0;
    ResultSet set{};
    rc = CIU_CountFindSub("HOLDS", query, &found, &set);
    if (rc < 0) return rc;
    if (found > 0 && set.ids.count > 0) {
        Record hold{};
        rc = UTL_SetFile("HOLDS");
        if (rc == 0) rc = UTL_ReadRecord(static_cast<uint32_t>(set.ids.ids[0]), &hold);
        if (rc == 0) {
            char pickup[9] = "";
            if (RCS_Get(&hold, "106", pickup, sizeof pickup) != 0) pickup[0] = 0;
            sipDate(pickup, m->hold_pickup_date, sizeof m->hold_pickup_date);
            // Set once the hold has been read; if that fails, the earlier status stays and the
            // error is returned.
            m->circulation_status = kOnHoldShelf;
        }
        REC_Free(&hold);
    }
    SET_Free(&set);
    return rc;
}

int information(C1303Message *m) {
    SipItem item;
    int rc = SIP_FindItem(m->item_id, &item, m->title, sizeof m->title);
    if (rc != 0) return rc;
    m->item_number = static_cast<int32_t>(item.id);
    m->title_number = static_cast<int32_t>(item.title);
    std::snprintf(m->permanent_location, sizeof m->permanent_location, "%s", item.sublibrary);
    char media[UTL_TABENTRY_SIZE] = "";
    UTL_GetTabentry("SIPMEDIA", item.a87, media);
    // The absolute value and the remainder keep the number to three digits: "7" gives 007, "1234"
    // gives 234, and text without a leading number gives 000.
    std::snprintf(m->media_type, sizeof m->media_type, "%03d", std::abs(std::atoi(media)) % 1000);
    m->circulation_status = kOther;
    // The order sets the precedence: a process code beats the item status, and either one spares
    // the loan lookup.
    if (item.process[0] != 0) {
        m->circulation_status = kInProcess;
    } else if (std::strcmp(item.status, "lo") == 0) {
        m->circulation_status = kLost;
    } else if (std::strcmp(item.status, "vm") == 0 || std::strcmp(item.status, "mi") == 0) {
        m->circulation_status = kMissing;
    } else {
        rc = loanStatus(m, item);
    }
    // Recalled and lost items keep their status, and their queue is not counted. In-process and
    // missing items do go on, so a missing item with a queue is reported as kOnOrder.
    if (rc == 0 && m->circulation_status != kRecalled && m->circulation_status != kLost)
        rc = holdStatus(m, item);
    return rc;
}

} // namespace

int IFC_C1303(int32_t &length, char *record) {
    C1303Message *m = IFC_GetReqC1303();
    // Releases lines that the message may still hold before it is initialised for this request.
    MEM_DataFree(&m->info_lines);
    IFC_IniC1303(m);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC1303(remaining, in, m, 0);
    if (result == 0) result = information(m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C13", &m->header, result);
    int32_t written = 0;
    // The reply overwrites the request in the same buffer, so everything needed must be in the
    // message by now.
    char *out = record;
    IFC_PutC1303(written, out, m, 0);
    length = written;
    MEM_DataFree(&m->info_lines);
    return result;
}
