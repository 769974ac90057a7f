// C0317: the claims of one serial item. "SEND" looks up the vendor's letter data (119 without
// them, nothing stored), writes the next claim into the item, recomputes
// the next claim date, prints the claim letter "ITMCLAIM" for the subscription's vendor (mailed
// to its claim address, in its language) and logs "07" on the subscription; "DELETE" removes a
// claim, "GET" shows one with the vendor's reply, "REPLACE" changes a claim and its reply. The
// changing actions need the user's right for the item's sublibrary.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/serial.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/foundation/dat.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/circulation/ciu.h"
#include "server/services/util/dsp.h"
#include "server/services/utl.h"
#include "server/foundation/uti.h"

using purveyor_detail::field;

namespace {

constexpr int kArrived = 109;
constexpr int kNoVendor = 108;
constexpr int kTenClaims = 107;
constexpr int kNoLetterData = 119;
constexpr int kVendorInactive = 112; // the letter data look-up's answer
constexpr int kMaxClaims = 10;

bool is(const C0317Message &m, const char *word) {
    return std::strncmp(m.header.action, word, std::strlen(word)) == 0;
}

std::string claimRef(long n, char subfield) {
    char ref[24];
    std::snprintf(ref, sizeof ref, "A50.%ld$%c", n, subfield);
    return ref;
}

// An empty value removes the subfield, so that it reads back empty.
int putOrDelete(Record *rec, const std::string &ref, const char *value) {
    if (value[0] == 0) {
        RCS_Delete(rec, ref.c_str());
        return 0;
    }
    return RCS_Put(rec, ref.c_str(), value);
}

int store(Record *item) {
    int rc = UTL_SetFile("ITEMS");
    return rc != 0 ? rc : UTL_UpdateRecord(item);
}

// The first record of the link of record id of file; 0 with *out 0 when none.
int firstLinked(const char *file, long id, const char *link, long *out) {
    *out = 0;
    int rc = UTL_SetFile(file);
    if (rc != 0) return rc;
    OwnedList ids{OwnedList::Allocated};
    rc = UTL_GetLinkList(static_cast<uint32_t>(id), link, nullptr, &ids.list);
    if (rc != 0) return rc;
    if (ids.list.count > 0) *out = ids.list.ids[0];
    return 0;
}

// The vendor's letter data: the claim address and the language the letter goes out in
// (copies: the look-up's texts live until its next call). 119 when the vendor has none.
struct LetterData {
    std::string mail, language;
};

int letterData(long vendor, LetterData &out) {
    const char *email = nullptr, *language = nullptr;
    int rc = PURVEYOR_VendorLetterInfo(nullptr, static_cast<int32_t>(vendor), 1, &email, &language);
    if (rc == kVendorInactive) return kNoLetterData;
    if (rc != 0) return rc;
    out.mail = email != nullptr ? email : "";
    out.language = language != nullptr ? language : "";
    return 0;
}

// The claim letter of the item to the vendor in a new temporary print file.
int claimLetter(C0317Message &m, Record *item, const LetterData &letter) {
    char name[XPRT_NAME_MAX + 1] = "";
    int rc = UTL_PrtFilenam(name, sizeof name);
    if (rc != 0) return rc;
    UTI_AnswerFetchable(m.printfile, sizeof m.printfile, name);
    std::string mail = letter.mail, lang = letter.language; // the print options take them
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    if ((rc = XPRT_Open(name, "ITMCLAIM")) != 0) return rc;
    if (!mail.empty()) rc = XPRT_Param(XPRT_OPT_EMAIL, mail.data());
    if (rc == 0 && !lang.empty()) rc = XPRT_Param(XPRT_OPT_LANGUAGE, lang.data());
    // The format and the text go into the printed copy only.
    if (rc == 0) rc = putOrDelete(item, "CLF", m.claim_format);
    if (rc == 0) rc = putOrDelete(item, "CLN", m.claim_text);
    if (rc == 0) rc = XPRT_Record(0, item, "ITMCLAIM");
    const int closed = XPRT_Close();
    return rc != 0 ? rc : closed;
}

int C0317_SendClaim(C0317Message &m, Record *item, long id) {
    if (PURVEYOR_CheckItemArrived(item)) return kArrived;
    long subscription = 0, vendor = 0;
    int rc = firstLinked("ITEMS", id, "ABO", &subscription);
    if (rc != 0) return rc;
    if (subscription == 0) return SER_NO_SUBSCRIPTION;
    if ((rc = firstLinked("ABONN", subscription, "VDR", &vendor)) != 0) return rc;
    if (vendor == 0) return kNoVendor;
    // The letter data first: a claim that cannot be written to the vendor is not stored, so a
    // retry does not add a second one.
    LetterData letter;
    if ((rc = letterData(vendor, letter)) != 0) return rc;
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    const int claims = SER_GetCounter(item);
    if (claims >= kMaxClaims) return kTenClaims;
    const long n = claims + 1;
    if ((rc = RCS_Put(item, claimRef(n, 'c').c_str(), m.claim_date)) != 0) return rc;
    if ((rc = putOrDelete(item, claimRef(n, 'C'), m.claim_text)) != 0) return rc;
    if ((rc = SER_SetCounter(item, static_cast<int>(n))) != 0) return rc;
    SER_SetNewEda(item);
    if ((rc = store(item)) != 0) return rc;
    // The reply names the claim it stored, so that the client can select it.
    m.claim_sequence = static_cast<int32_t>(n);
    // A letter that fails to print keeps the claim but writes no log entry.
    if ((rc = claimLetter(m, item, letter)) != 0) return rc;
    std::string text = GTX_Text("Text", "AL102");
    const size_t at = text.find("&1");
    if (at != std::string::npos) text.replace(at, 2, field(item, "125", 100));
    return PURVEYOR_AboLog(static_cast<int32_t>(subscription), "07", text.c_str(), nullptr);
}

int C0317_DeleteClaim(C0317Message &m, Record *item) {
    const long n = m.claim_sequence;
    // The occurrence stays, empty, so that the claims after it keep their numbers: a field
    // that loses its last subfield would be removed and the later claims move down. An empty
    // subfield holds it until the values are gone; it is not stored.
    bool present = false;
    for (char subfield : {'c', 'C', 'r', 'R'}) {
        char buf[4];
        present = present || RCS_Get(item, claimRef(n, subfield).c_str(), buf, 1) == 0;
    }
    if (present) {
        int rc = RCS_Put(item, claimRef(n, 'r').c_str(), "");
        if (rc != 0) return rc;
    }
    for (char subfield : {'c', 'C', 'R'})
        RCS_Delete(item, claimRef(n, subfield).c_str());
    int rc = SER_SetCounter(item, SER_GetCounter(item));
    if (rc != 0) return rc;
    SER_SetNewEda(item);
    return store(item);
}

int C0317_GetClaim(C0317Message &m, Record *item) {
    if (m.claim_sequence == 0) m.claim_sequence = 1;
    const long n = m.claim_sequence;
    auto copy = [&](char *out, size_t size, const std::string &ref, int width) {
        std::snprintf(out, size, "%s", field(item, ref.c_str(), width).c_str());
    };
    copy(m.expected_arrival_date, sizeof m.expected_arrival_date, "A73", 8);
    copy(m.claim_date, sizeof m.claim_date, claimRef(n, 'c'), 8);
    copy(m.claim_text, sizeof m.claim_text, claimRef(n, 'C'), 200);
    copy(m.vendor_reply_date, sizeof m.vendor_reply_date, claimRef(n, 'r'), 8);
    copy(m.vendor_reply, sizeof m.vendor_reply, claimRef(n, 'R'), 200);
    return 0;
}

int C0317_ChangeClaim(C0317Message &m, Record *item) {
    const long n = m.claim_sequence;
    if (std::strcmp(m.vendor_reply_date, "00000000") == 0)
        std::snprintf(m.vendor_reply_date, sizeof m.vendor_reply_date, "%s",
                      DAT_Sysdate("YYYYMMDD"));
    int rc = putOrDelete(item, "A73", m.expected_arrival_date);
    if (rc == 0) rc = putOrDelete(item, claimRef(n, 'c'), m.claim_date);
    if (rc == 0) rc = putOrDelete(item, claimRef(n, 'r'), m.vendor_reply_date);
    if (rc == 0) rc = putOrDelete(item, claimRef(n, 'R'), m.vendor_reply);
    if (rc != 0) return rc;
    SER_SetNewEda(item);
    return store(item);
}

int C0317_Work(C0317Message &m) {
    OwnedRecord found;
    long id = 0;
    int rc = CIU_ReadMexRec(m.doc_number, m.item_sequence, &id, &found.rec);
    if (rc != 0) return rc;
    const bool send = is(m, "SEND"), remove = !send && is(m, "DELETE");
    const bool get = !send && !remove && is(m, "GET");
    const bool change = !send && !remove && !get && is(m, "REPLACE");
    if (!send && !remove && !get && !change) return 0;
    // The stored item, not the copy with its links expanded, is the one written back.
    OwnedRecord item;
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(id), &item.rec)) != 0) return rc;
    if (get) return C0317_GetClaim(m, &item.rec);
    // Claims are kept only by users who may act for the item's sublibrary.
    if (UTL_CheckSubPerm(field(&item.rec, "SUB", 5).c_str()) != 0) return SER_SUBLIB_REFUSED;
    if (send) return C0317_SendClaim(m, &item.rec, id);
    if (remove) return C0317_DeleteClaim(m, &item.rec);
    return C0317_ChangeClaim(m, &item.rec);
}

} // namespace

int IFC_C0317(int32_t &length, char *record) {
    C0317Message m;
    IFC_IniC0317(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0317(remaining, in, &m);
    const int result = C0317_Work(m);
    // The missing letter data is the vendor's, told as the acquisitions letters tell it.
    if (result != 0)
        put_hdrmessage(result < 0 ? "Common" : result == kNoLetterData ? "C01" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0317(written, out, &m);
    length = written;
    return result;
}
