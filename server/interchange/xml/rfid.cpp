// The RFID request and the process-wide item data table (rfid.h).
#include "server/interchange/xml/rfid.h"

#include <cstring>

namespace {

// Empties an RFID request and turns the name of its mode into a number. Each request initialised
// here points at this one table, so RFID_Init on one request also clears the values seen through
// the others.
RfidElement gElements[RFID_ELEMENTS] = {
    {"ItemID", ""},      {"AltItemID", ""},   {"SupplierID", ""}, {"ItemIdentification", ""},
    {"OrderNo", ""},     {"InvoiceNo", ""},   {"ItemType", ""},   {"TypeOfUsage", ""},
    {"Security", ""},    {"Availability", ""}, {"Country", ""},   {"Institution", ""},
    {"ISILNo", ""},      {"Branch", ""},      {"Department", ""}, {"Location", ""},
    {"Signature", ""},
};

// Indexed by RFID_READTAG (0) to RFID_INITITEM (3), so the order must match those constants;
// RFID_NONE (4) has no entry.
const char *const kModes[] = {"READTAG", "CHECKOUT", "CHECKIN", "INITITEM"};

} // namespace

RfidRequest *RFID_Init(RfidRequest *request) {
    if (request == nullptr) return request;
    request->mode = RFID_NONE;
    request->tag_id[0] = request->user_tag_id[0] = request->item_id[0] = '\0';
    request->user_id[0] = request->message[0] = '\0';
    request->secure = request->total_parts = request->parts_found = 0;
    for (RfidElement &e : gElements)
        e.value[0] = '\0';
    request->elements = gElements;
    return request;
}

const char *RFID_Mode(const char *name, RfidRequest *request) {
    if (request == nullptr) return name;
    request->mode = RFID_NONE;
    // A null or unknown name matches nothing and leaves RFID_NONE.
    for (int m = RFID_READTAG; m <= RFID_INITITEM; ++m)
        if (name != nullptr && std::strcmp(name, kModes[m]) == 0) request->mode = m;
    return name;
}
