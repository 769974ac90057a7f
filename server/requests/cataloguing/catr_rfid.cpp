// C9015, the RFID middleware for a staff client: read the tags on a reader, check an item out
// or in on its tag (the item's barcode sent), or set up a new item tag from the item record
// (the tag read first, then its data items written). Any other action contacts nothing.
//
// The item's values come from the demo dictionary's item tags: barcode BAR, item type A95,
// branch SUB, location 105 and call number CAL; the availability from the display form
// "AVL_e" applied to the item, the security bit from the loan record of the item's number.
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/webbatch.h"
#include "server/codecs/hooks/webbatch_hooks.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/mem.h"
#include "server/interchange/services/rfid.h"
#include "server/interchange/xml/rfid.h"
#include "server/dictionary/gen_ad.h"
#include "server/records/editing.h"
#include "server/records/format_lookup.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/cataloguing/catr.h"
#include "server/requests/cataloguing/frame.h"
#include "server/circulation/ciu.h"
#include "server/services/utl.h"

namespace {

// Item fields of the tag data.
constexpr const char *kBarcode = "BAR";
constexpr const char *kItemType = "A95";
constexpr const char *kBranch = "SUB";
constexpr const char *kLocation = "105";
constexpr const char *kSignature = "CAL";
constexpr const char *kAvailability = "AVL_e";
constexpr const char *kLoanStatus = "100";

struct FileBack {
    ApplDictFile *saved = COMM.current_file;
    ~FileBack() { COMM.current_file = saved; }
};

// A field's value without the blanks that fill a fixed-width field.
std::string field(Record *rec, const char *ref) {
    return RCS_Text(rec, ref, RFID_VALUE_LEN, RCS_TRIM_END);
}

void setElement(RfidRequest &r, const char *name, const std::string &value) {
    for (int i = 0; i < RFID_ELEMENTS; ++i)
        if (std::strcmp(r.elements[i].name, name) == 0)
            std::snprintf(r.elements[i].value, sizeof r.elements[i].value, "%s", value.c_str());
}

// The item of title doc_number and item_sequence; its number and record.
int readItem(const C9015Message &m, long *id, OwnedRecord &item) {
    int rc = CIU_ReadMexRec(m.doc_number, m.item_sequence, id, &item.rec);
    if (rc != 0) return rc;
    return 0;
}

// "1" when the display form gives any text for the item, "0" when it gives none; empty when
// the form is missing or fails.
std::string availability(Record *item) {
    FileBack back;
    if (UTL_SetFile("ITEMS") != 0) return "";
    ApplDictFormat *form = FRM_GetDisplayForm(kAvailability);
    if (form == nullptr) return "";
    DataBuffer out{};
    MEM_DataInit(&out, 0);
    int rc = EDT_Record(&out, form->tags, item);
    bool text = out.data != nullptr && out.length > 0;
    MEM_DataFree(&out);
    if (rc < 0) return "";
    return text ? "1" : "0";
}

// "1" when the loan record of the item's number is on loan ("A"), "0" for another status;
// empty without a loan record.
std::string security(long id) {
    FileBack back;
    if (UTL_SetFile("LOANS") != 0) return "";
    OwnedRecord loan;
    if (UTL_ReadRecord(static_cast<uint32_t>(id), &loan.rec) != 0) return "";
    return field(&loan.rec, kLoanStatus).compare(0, 1, "A") == 0 ? "1" : "0";
}

void fillTagData(RfidRequest &r, Record *item, long id) {
    setElement(r, "ItemID", field(item, kBarcode));
    setElement(r, "ItemType", field(item, kItemType));
    std::string available = availability(item);
    if (!available.empty()) setElement(r, "Availability", available);
    std::string secure = security(id);
    if (!secure.empty()) setElement(r, "Security", secure);
    setElement(r, "Branch", field(item, kBranch));
    setElement(r, "Location", field(item, kLocation));
    setElement(r, "Signature", field(item, kSignature));
}

int run(C9015Message &m, RfidRequest &r) {
    switch (m.mode) {
    case C9015_READTAG:
        r.mode = RFID_READTAG;
        return RFID_Execute(&r);
    case C9015_CHECKOUT:
    case C9015_CHECKIN: {
        long id = 0;
        OwnedRecord item;
        int rc = readItem(m, &id, item);
        if (rc != 0) return rc;
        std::snprintf(r.item_id, sizeof r.item_id, "%s", field(&item.rec, kBarcode).c_str());
        r.mode = m.mode == C9015_CHECKOUT ? RFID_CHECKOUT : RFID_CHECKIN;
        return RFID_Execute(&r);
    }
    case C9015_INITITEM: {
        // The tag id is the reader's answer, never the one the request carried.
        r.tag_id[0] = '\0';
        r.mode = RFID_READTAG;
        int rc = RFID_Execute(&r);
        if (rc != 0) return rc;
        r.message[0] = '\0';
        if (r.tag_id[0] == '\0') return RFID_E_MISSING;
        r.mode = RFID_INITITEM;
        long id = 0;
        OwnedRecord item;
        if ((rc = readItem(m, &id, item)) != 0) return rc;
        std::snprintf(r.item_id, sizeof r.item_id, "%s", field(&item.rec, kBarcode).c_str());
        fillTagData(r, &item.rec, id);
        return RFID_Execute(&r);
    }
    default:
        return 0;
    }
}

} // namespace

int REQ_C9015(C9015Message &m, char *) {
    if (m.mode < C9015_READTAG || m.mode > C9015_INITITEM) return 0;
    RfidRequest r{};
    RFID_Init(&r);
    std::snprintf(r.reader, sizeof r.reader, "%s", m.reader);
    std::snprintf(r.tag_id, sizeof r.tag_id, "%s", m.itemtagId);
    std::snprintf(r.user_tag_id, sizeof r.user_tag_id, "%s", m.usertagId);
    std::snprintf(r.item_id, sizeof r.item_id, "%s", m.itemId);
    std::snprintf(r.user_id, sizeof r.user_id, "%s", m.userId);
    int rc = run(m, r);
    std::snprintf(m.itemtagId, sizeof m.itemtagId, "%s", r.tag_id);
    std::snprintf(m.usertagId, sizeof m.usertagId, "%s", r.user_tag_id);
    std::snprintf(m.itemId, sizeof m.itemId, "%s", r.item_id);
    std::snprintf(m.userId, sizeof m.userId, "%s", r.user_id);
    std::snprintf(m.errorMsg, sizeof m.errorMsg, "%s", r.message);
    return rc;
}

int IFC_C9015(int32_t &length, char *record) {
    return CATR_Frame<C9015Message>(length, record, IFC_IniC9015,
                                    [](int32_t &r, char *&c, C9015Message *m) {
                                        return IFC_GetC9015(r, c, m);
                                    },
                                    [](int32_t &l, char *&c, C9015Message *m) {
                                        return IFC_PutC9015(l, c, m);
                                    },
                                    REQ_C9015);
}
