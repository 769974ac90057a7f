/*
 * Builds the desk's item and loan requests, sends them and turns the replies into values the
 * accessors hand out. A call fills the message in the object's own record, passes it to Exchange
 * and, when that returns 0, copies the answer into members; the result handed back is built from
 * the record. Short fields are read from the decoded message, while long texts and line lists are
 * cut from the raw reply at fixed offsets, with the received length passed along. Records and
 * members outlive a call, so what is reset beforehand decides what a caller sees after a failure.
 */
#include "client/requests/circulation/item_requests.h"

#include <algorithm>
#include <cstring>

#include "server/foundation/lst.h"

namespace {

// Wire offsets (header included) of the fields read from the reply as it came.
constexpr int32_t kC0462BorId = 2270;
// Follows from the field widths: the borrower id starts at 2270 and takes 12 bytes, so the status
// is at 2282 and the text one byte later. A changed field width in the record moves each offset
// after it.
constexpr int32_t kC0462Status = 2282;
constexpr int32_t kC0462Text = 2283;
constexpr int32_t kC0408Text = 2270;
constexpr int32_t kTextRoom = 50000;
// The 2255-byte header plus 202 bytes of item fields gives 2457; the count's 4 digits put the
// lines at 2461.
constexpr int32_t kC0424Count = 2457;
constexpr int32_t kC0424Lines = 2461;
constexpr int32_t kC0424LineRoom = 10000;
// The first of two adjacent one-byte flags; the second is read at this offset plus 1.
constexpr int32_t kC0452Flags = 2267;
constexpr int32_t kC0407Lines = 2312;
constexpr int32_t kC0407LineRoom = 95000;
constexpr int32_t kC0140Count = 2760;
constexpr int32_t kC0140Docs = 2763;
// 100 numbers of this width from 2763 end at 3663, the full record size.
constexpr int32_t kDocWidth = 9;

} // namespace

// ---- C0402 ----

constexpr int32_t kC0402Count = 10043;
// The lines follow the 4-digit count. The count itself sits after the header, 784 bytes of fixed
// fields, a 4-digit form count and 50 form lines of 140: 2255 + 784 + 4 + 7000 = 10043.
constexpr int32_t kC0402Lines = 10047;
constexpr int32_t kC0402LineRoom = 10000;

// Rewrites f002 in the message itself before the base class packs it, so "42" becomes "00000042"
// and the caller's original text is gone after a send.
int RequestC0402Record::Pack() {
    C0402Message &m = Msg();
    PutNumberText(m.f002, 8, NumberText(m.f002));
    return RequestRecordBase::Pack();
}

// Leaves the record's fields as they are, because Write and Delete send what the caller put there;
// a Reset here would wipe the title and item. Only the errors of the previous reply are cleared.
RequestResult RequestC0402::Send(RequestResult &out, const char *word,
                                 const std::string &library, const std::string &spareText) {
    ClearReplyErrors(record_);
    FillHeader(record_, word, library);
    C0402Message &m = record_.Msg();
    SetRequestField(m.spare_1, 5, spareText);
    int32_t received = 0;
    int32_t status = Exchange(record_, library, false, received);
    // Copied whatever the status, unlike the lines, which are replaced only on 0.
    docNumber_ = m.doc_number;
    docNumber2_ = m.spare_3;
    if (status == 0) {
        int32_t count = WireNumber(record_.Wire(), kC0402Count, 4, received);
        lines_ = SplitEntries(record_.Wire(), kC0402Lines, kC0402LineRoom, received, count,
                              kC0402LineRoom / 4);
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0402::Get(RequestResult &out, const std::string &library,
                                const std::string &spareText) {
    // GET starts from an empty record, so anything the caller filled in before is dropped.
    record_.Reset();
    return Send(out, "GET", library, spareText);
}

RequestResult RequestC0402::Write(RequestResult &out, const std::string &library,
                                  const std::string &spareText) {
    return Send(out, "WRITE", library, spareText);
}

RequestResult RequestC0402::Delete(RequestResult &out, const std::string &library,
                                   const std::string &spareText) {
    return Send(out, "DELETE", library, spareText);
}

// ---- C0461 ----

RequestResult RequestC0461::Send(RequestResult &out, const char *word,
                                 const std::string &library, const std::string &key,
                                 const std::string &barcode, const std::string &callNumber,
                                 int32_t docNumber, int32_t itemSequence) {
    // Cleared before the exchange, so a failed lookup leaves zeros, empty texts and a blank status
    // instead of the previous item's data.
    docNumber_ = itemSequence_ = spareNumber_ = 0;
    onLoan_ = false;
    status_ = ' ';
    barcode_.clear();
    text1_.clear();
    text2_.clear();
    barText_.clear();
    record_.Reset();
    FillHeader(record_, word, library);
    C0461Message &m = record_.Msg();
    SetRequestField(m.spare_key, 20, key);
    SetRequestField(m.barcode, 30, barcode);
    SetRequestField(m.call_number, 80, callNumber);
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    if (Exchange(record_, library, false) == 0) {
        docNumber_ = m.doc_number;
        itemSequence_ = m.item_sequence;
        spareNumber_ = m.spare_number;
        // An empty status is stored as a space. Since only 'N' means not on loan, a successful
        // reply with an empty status counts as on loan, while after a failed call the same space
        // goes with onLoan_ false.
        status_ = m.loan_status[0] != '\0' ? m.loan_status[0] : ' ';
        onLoan_ = status_ != 'N';
        barcode_ = m.barcode;
        text1_ = m.spare_text_1;
        text2_ = m.spare_text_2;
        barText_ = m.bar_text;
    }
    return ResultOf(out, record_);
}

// The four lookups differ in the action word and in which keys they fill; the unused ones go out
// empty or 0.
RequestResult RequestC0461::ByBarcode(RequestResult &out, const std::string &library,
                                      const std::string &barcode) {
    return Send(out, "BY-BARCODE", library, "", barcode, "", 0, 0);
}

RequestResult RequestC0461::ByCallNo(RequestResult &out, const std::string &library,
                                     const std::string &callNumber) {
    return Send(out, "BY-CALLNO", library, "", "", callNumber, 0, 0);
}

RequestResult RequestC0461::ByRecKey(RequestResult &out, const std::string &library,
                                     int32_t docNumber, int32_t itemSequence) {
    return Send(out, "BY-RECKEY", library, "", "", "", docNumber, itemSequence);
}

// The free text travels in the key field that the other lookups leave empty, and the item sequence
// is 0.
RequestResult RequestC0461::ByDocNo(RequestResult &out, const std::string &library,
                                    int32_t docNumber, const std::string &text) {
    return Send(out, "BY-DOCNO", library, text, "", "", docNumber, 0);
}

// ---- C0462, C0408 ----

RequestResult RequestC0462::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence) {
    record_.Reset();
    FillHeader(record_, "", library);
    record_.Msg().doc_number = docNumber;
    record_.Msg().item_sequence = itemSequence;
    int32_t received = 0;
    // Nothing is cleared beforehand: on another status the borrower, status and text of the last
    // successful call remain, so check the result before reading them.
    if (Exchange(record_, library, false, received) == 0) {
        const char *w = record_.Wire();
        borId_ = WireText(w, kC0462BorId, 12, received);
        status_ = WireChar(w, kC0462Status, received);
        text_ = WireText(w, kC0462Text, kTextRoom, received);
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0408::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence) {
    record_.Reset();
    FillHeader(record_, "", library);
    record_.Msg().doc_number = docNumber;
    record_.Msg().item_sequence = itemSequence;
    int32_t received = 0;
    if (Exchange(record_, library, false, received) == 0)
        text_ = WireText(record_.Wire(), kC0408Text, kTextRoom, received);
    return ResultOf(out, record_);
}

// ---- C0424 ----

RequestResult RequestC0424::Get(RequestResult &out, const std::string &library) {
    record_.Reset();
    FillHeader(record_, "GET", library);
    // Changes only on a status of 0; Check and Put never touch it, so the answer of the last
    // successful Get stays readable across them.
    if (Exchange(record_, library, false) == 0) allowed_ = record_.Msg().spare_12[0] == 'Y';
    return ResultOf(out, record_);
}

// Shared by Check and Put. The record is reset and refilled from values each time, so no field
// carries over from an earlier call, and the old lines are gone even if the exchange fails.
RequestResult RequestC0424::Send(RequestResult &out, const char *word,
                                 const std::string &library, int32_t docNumber,
                                 int32_t itemSequence, const Values &values) {
    lines_.clear();
    record_.Reset();
    FillHeader(record_, word, library);
    C0424Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    SetRequestField(m.sub_library, 5, values.subLibrary);
    SetRequestField(m.item_status, 2, values.itemStatus);
    SetRequestField(m.proc_status, 2, values.procStatus);
    SetRequestField(m.spare_10, 5, values.procCode);
    SetRequestField(m.collection, 5, values.collection);
    SetRequestField(m.location, 80, values.location);
    SetRequestField(m.location_2, 80, values.location2);
    SetRequestField(m.permanent_change, 1, values.permanentChange ? "Y" : "N");
    SetRequestField(m.spare_13, 1, values.flag3 ? "Y" : "N");
    int32_t received = 0;
    if (Exchange(record_, library, false, received) == 0) {
        int32_t count = WireNumber(record_.Wire(), kC0424Count, 4, received);
        lines_ = SplitEntries(record_.Wire(), kC0424Lines, kC0424LineRoom, received, count,
                              kC0424LineRoom / 4);
    }
    // The result is built from the header's fields one by one so that message_text is handed over
    // along with the error text.
    const MessageHeader &h = record_.Header();
    return SetResultWithText(out, h.error_code, h.error_control_id, h.error_alpha, h.error_text,
                             h.message_text);
}

RequestResult RequestC0424::Check(RequestResult &out, const std::string &library,
                                  const Values &values) {
    // Zero for both numbers ties the preview to no particular item; the answer rests on the values
    // alone.
    return Send(out, "CHECK", library, 0, 0, values);
}

RequestResult RequestC0424::Put(RequestResult &out, const std::string &library,
                                int32_t docNumber, int32_t itemSequence, const Values &values) {
    return Send(out, "PUT", library, docNumber, itemSequence, values);
}

// ---- C0452 ----

RequestResult RequestC0452::Send(RequestResult &out, const std::string &library,
                                 const std::string &patronId) {
    record_.Reset();
    FillHeader(record_, "", library);
    record_.Msg().id = BorrowerNumber(patronId);
    int32_t received = 0;
    if (Exchange(record_, library, false, received) == 0) {
        // Taken from the id that was asked for, not from the reply. It is set only on success, so
        // it tells which patron the two flags belong to.
        id_ = BorrowerNumber(patronId);
        modifyAddress_ = WireChar(record_.Wire(), kC0452Flags, received) == 'Y';
        modifyId_ = WireChar(record_.Wire(), kC0452Flags + 1, received) == 'Y';
    }
    return ResultOf(out, record_);
}

// ---- C0407 ----

RequestResult RequestC0407::Send(RequestResult &out, const char *word,
                                 const std::string &library) {
    // Does not reset the record: List and Line must do that and set their keys first, since a
    // Reset here would erase them.
    FillHeader(record_, word, library);
    int32_t received = 0;
    if (Exchange(record_, library, false, received) == 0) {
        C0407Message &m = record_.Msg();
        // Only a LIST reply sets these flags; after Line they stay false, as Line cleared them.
        if (std::strcmp(word, "LIST") == 0) {
            haveActive_ = m.have_active[0] == 'Y';
            haveMore_ = m.have_more[0] == 'Y';
        }
        // A LINE reply counts the loans but also carries the list form's heading before them.
        const int32_t count = std::strcmp(word, "LINE") == 0 ? m.no_lines + 1 : m.no_lines;
        // With no_lines 1, a LINE reply is split into 2 entries, heading and loan; without the
        // extra one the loan's line would be lost. For LIST the count is used as it came.
        lines_ = SplitEntries(record_.Wire(), kC0407Lines, kC0407LineRoom, received, count,
                              kC0407LineRoom / 4);
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0407::List(RequestResult &out, const std::string &library,
                                 const std::string &patronId, const std::string &sortType,
                                 int32_t start) {
    haveActive_ = haveMore_ = false;
    lines_.clear();
    record_.Reset();
    C0407Message &m = record_.Msg();
    m.id = BorrowerNumber(patronId);
    SetRequestField(m.sort_type, 20, sortType);
    // Turns the number of lines already shown into a 1-based start: -1 and 0 both give 1, and 10
    // gives 11.
    m.start_number = start <= 0 ? 1 : start + 1;
    return Send(out, "LIST", library);
}

RequestResult RequestC0407::Line(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence) {
    haveActive_ = haveMore_ = false;
    lines_.clear();
    record_.Reset();
    record_.Msg().doc_number = docNumber;
    record_.Msg().item_sequence = itemSequence;
    return Send(out, "LINE", library);
}

RequestResult RequestC0407::LineByKey(RequestResult &out, const std::string &library,
                                      const std::string &key) {
    // Anything past 15 characters is ignored. "000012345000010" gives document 12345 and sequence
    // 10.
    std::string k = key.substr(0, 15);
    int32_t doc = NumberText(k.substr(0, 9).c_str());
    // The size test keeps substr from throwing on a key shorter than 9 characters; without an item
    // part the sequence is 0.
    int32_t sequence = k.size() > 9 ? NumberText(k.substr(9, 6).c_str()) : 0;
    return Line(out, library, doc, sequence);
}

// ---- C0140 ----

RequestC0140Record::~RequestC0140Record() { LST_Free(&Msg().doc_number); }

// On a status other than 0 the count and numbers of the previous query stay in place.
RequestResult RequestC0140::Send(RequestResult &out, const std::string &library,
                                 const std::string &searchLibrary, const std::string &query) {
    record_.Reset();
    FillHeader(record_, "", library);
    SetRequestField(record_.Msg().request, 500, query);
    SetRequestField(record_.Msg().bib_library, 5, searchLibrary);
    int32_t received = 0;
    if (Exchange(record_, library, false, received) == 0) {
        const char *w = record_.Wire();
        // Three digits can say up to 999, but the record has room for 100 numbers, so the count is
        // capped there.
        count_ = std::min(WireNumber(w, kC0140Count, 3, received), kDocs);
        docs_.clear();
        for (int32_t k = 0; k < count_; ++k) {
            int32_t at = kC0140Docs + k * kDocWidth;
            // Stops at the first number that did not arrive whole: the third one (k = 2) starts at
            // 2781 and needs 2790 bytes received. After a short reply docs_ can therefore hold
            // fewer entries than count_ says, so loop over the size of docs_.
            if (at + kDocWidth > received) break;
            docs_.push_back(WireNumber(w, at, kDocWidth, received));
        }
    }
    return ResultOf(out, record_);
}
