// C0507: a vendor's defaults for the order form and the expected arrival date: open_date plus
// the days of the vendor's delivery interval for the delivery type.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/orderlog.h"
#include "server/core/req.h"
#include "server/foundation/dat.h"
#include "server/foundation/str.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

using purveyor_detail::field;

// The vendor is looked up by code, its record read, and the delivery type settled before the
// interval is searched, because the search compares against that type.
int work(C0507Message &m) {
    int32_t vendor = 0;
    int rc = PURVEYOR_GetVendor(STR_TrimEnd(m.vendor_code).c_str(), &vendor);
    if (rc != 0) return rc;
    OwnedRecord rec;
    if ((rc = UTL_ReadRecFix("VENDR", vendor, IFC_GetFixC0507(), &rec.rec)) != 0) return rc;
    // A type already in the message is kept; only a blank one is filled, from 209$a when the
    // action begins with "S" and otherwise from 206$a.
    if (STR_TrimEnd(m.term_code).empty())
        std::snprintf(m.term_code, sizeof m.term_code, "%s",
                      field(&rec.rec, m.header.action[0] == 'S' ? "209$a" : "206$a", 2).c_str());
    const std::string type = STR_TrimEnd(m.term_code);
    long days = 0;
    // The first field whose $a equals the type decides: if 207 matches and its $b is "14", days is
    // 14. An empty type is skipped explicitly, since it would equal a missing $a. Without a match
    // days stays 0.
    for (const char *tag : {"206", "207", "208", "209", "210"}) {
        if (type.empty() || field(&rec.rec, (std::string(tag) + "$a").c_str(), 2) != type) continue;
        days = std::strtol(field(&rec.rec, (std::string(tag) + "$b").c_str(), 3).c_str(), nullptr, 10);
        break;
    }
    // Set beforehand so that the reply carries the start date if the date routine fails.
    std::snprintf(m.due_date, sizeof m.due_date, "%s", m.start_date);
    char open[9] = "", date[9] = "";
    std::snprintf(open, sizeof open, "%s", m.start_date);
    // Separate buffers: the date routine clears its output before it reads its input.
    rc = DAT_AddDays(6, 6, open, date, static_cast<int>(days));
    if (rc != 0) return rc;
    std::snprintf(m.due_date, sizeof m.due_date, "%s", date);
    return 0;
}

} // namespace

int IFC_C0507(int32_t &length, char *record) {
    C0507Message *m = IFC_GetReqC0507();
    // Initialising and clearing come before decoding, or they would wipe the request's values.
    IFC_IniC0507(m);
    FIX_ClearAll(IFC_GetFixC0507());
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0507(remaining, in, m);
    ACQO_NoZeroDates({m->start_date, m->due_date});
    int result = work(*m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &m->header, result);
    int32_t written = 0;
    char *out = record;
    // The reply overwrites the request in the same buffer, also after an error.
    IFC_PutC0507(written, out, m);
    length = written;
    return result;
}
