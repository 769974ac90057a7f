// C0345: the name of the vendor with vendor_code; an unknown code is its own name.
#include <cstdio>
#include <string>

#include "server/codecs/gen/serial.h"
#include "server/core/req.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/utl.h"

namespace {

// Writes the code as the name first, so that each early return below leaves a usable answer and no
// error has to be reported.
void C0345_VendorName(C0345Message *m) {
    std::snprintf(m->vendor_name, sizeof m->vendor_name, "%s", m->vendor_code);
    std::snprintf(m->vendor_extra_copy, sizeof m->vendor_extra_copy, "%s", m->vendor_extra);
    // Trailing blanks are cut from a copy for the lookup alone: "ABC  " is searched as "ABC",
    // while the fallback name keeps the text as sent.
    std::string code = m->vendor_code;
    while (!code.empty() && code.back() == ' ')
        code.pop_back();
    int32_t id = 0;
    if (code.empty() || PURVEYOR_GetVendor(code.c_str(), &id) != 0 || id <= 0) return;
    OwnedRecord vendor;
    // The file has to be selected before the read, which takes only a record number.
    if (UTL_SetFile("VENDR") != 0 || UTL_ReadRecord(static_cast<uint32_t>(id), &vendor.rec) != 0)
        return;
    // The name is the vendor's 102; the demo's vendors keep it in NAM.
    std::string name = purveyor_detail::field(&vendor.rec, "102", 200);
    if (name.empty()) name = purveyor_detail::field(&vendor.rec, "NAM", 200);
    std::snprintf(m->vendor_name, sizeof m->vendor_name, "%s", name.c_str());
}

} // namespace

// Returns 0 in every case; a failed lookup shows only as the code standing in the name.
int IFC_C0345(int32_t &length, char *record) {
    C0345Message m;
    IFC_IniC0345(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0345(remaining, in, &m);
    C0345_VendorName(&m);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0345(written, out, &m);
    length = written;
    return 0;
}
