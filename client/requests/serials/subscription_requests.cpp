/*
 * Sends the subscription requests and keeps what their replies bring. Each request starts from a
 * blank record, fills the header and the keys and then exchanges it, so no field of an earlier
 * reply goes out again. C0303 works from values stored beforehand by SetRecord or SetOrder, while
 * the others take theirs as arguments. C0341 and C0330 copy reply fields into members that outlast
 * the next Reset; C0331 and C0333 hand back only the result.
 */
#include "client/requests/serials/subscription_requests.h"

#include <cstdio>

namespace {

// The three keys every subscription code carries first.
template <class Message>
void putKeys(Message &m, int32_t docNumber, int32_t copySequence, int32_t sequence) {
    m.doc_number = docNumber;
    m.copy_sequence = copySequence;
    m.sequence = sequence;
}

} // namespace

// ---- C0303 ----

void RequestC0303::SetRecord(const std::string &library, const std::string &sortKey,
                             int32_t docNumber, int32_t copySequence, int32_t sequence) {
    library_ = library;
    sortKey_ = sortKey;
    docNumber_ = docNumber;
    copySequence_ = copySequence;
    sequence_ = sequence;
    // FetchRows sends the order number in either mode, so one left from an earlier SetOrder would
    // go out with a plain list.
    orderNumber_.clear();
    mode_ = 0;
}

void RequestC0303::SetOrder(const std::string &library, const std::string &sortKey,
                            int32_t docNumber, int32_t copySequence, int32_t sequence,
                            const std::string &orderNumber) {
    // Has to come first: SetRecord empties the order number and sets the mode to 0, which would
    // undo the two lines below.
    SetRecord(library, sortKey, docNumber, copySequence, sequence);
    orderNumber_ = orderNumber;
    mode_ = 1;
}

RequestResult RequestC0303::FetchRows(RequestResult &out, int32_t firstLine, int32_t count) {
    ClearParams(out, firstLine, count);
    record_.Reset();
    // The mode chooses just the action word; the keys, sort key and paging fields are filled the
    // same way for both lists.
    FillHeader(record_, mode_ == 1 ? "ORDER" : "", library_);
    C0303Message &m = record_.Msg();
    putKeys(m, docNumber_, copySequence_, sequence_);
    SetRequestField(m.order_number, 30, orderNumber_);
    SetRequestField(m.sort_key, 20, sortKey_);
    m.start = firstLine;
    m.no_lines = count;
    const int32_t code = Exchange(record_, library_, false);
    TakePage(code, m.list_lines, m.line_number, m.no_lines, m.total_no_lines);
    return ResultOf(out, record_);
}

// ---- C0341 ----

RequestResult RequestC0341::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t copySequence, int32_t sequence) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0341Message &m = record_.Msg();
    putKeys(m, docNumber, copySequence, sequence);
    // After any other code the library, number, current line and rows of the last good reply
    // remain, so RowCount alone does not tell that this call succeeded.
    if (Exchange(record_, library, false) == 0) {
        std::snprintf(library_, sizeof library_, "%s", m.hol_library);
        docNumber_ = m.bib_doc_number;
        currentLine_ = m.line_number;
        // The default room would stop at 500 rows. kListEntries is 50000 / 4 = 12500, the most
        // entries the area can hold, so the reply's own count and text set the limit.
        rows_.Take(m.list_lines, m.no_lines, kListEntries);
    }
    return ResultOf(out, record_);
}

// ---- C0330 ----

RequestResult RequestC0330::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t copySequence, int32_t sequence,
                                 const std::string &listLibrary, int32_t listDocNumber) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0330Message &m = record_.Msg();
    putKeys(m, docNumber, copySequence, sequence);
    // The list library and number travel out in the same fields that are read back after the
    // exchange, so the members take the reply's values and not the arguments.
    SetRequestField(m.hol_library, 5, listLibrary);
    m.bib_doc_number = listDocNumber;
    if (Exchange(record_, library, false) == 0) {
        holdingsNumber_ = m.hol_doc_number;
        docNumber_ = m.bib_doc_number;
        std::snprintf(library_, sizeof library_, "%s", m.hol_library);
        std::snprintf(storage_, sizeof storage_, "%s", m.hol_base);
    }
    return ResultOf(out, record_);
}

// ---- C0331, C0333 ----

RequestResult RequestC0331::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t copySequence, int32_t sequence,
                                 int32_t holdingsNumber) {
    record_.Reset();
    FillHeader(record_, "", library);
    putKeys(record_.Msg(), docNumber, copySequence, sequence);
    // The one field that sets this request apart from C0333 below, which sends the three keys
    // alone.
    record_.Msg().hol_doc_number = holdingsNumber;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC0333::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t copySequence, int32_t sequence) {
    record_.Reset();
    FillHeader(record_, "", library);
    putKeys(record_.Msg(), docNumber, copySequence, sequence);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0301 ----

RequestResult RequestC0301::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t copySequence, int32_t sequence) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0301Message &m = record_.Msg();
    putKeys(m, docNumber, copySequence, sequence);
    // The table carries the eight-digit number as a text: zeros, as the number 0 travels.
    SetRequestField(m.spare_text, 8, "00000000");
    Exchange(record_, library, false);
    const MessageHeader &h = record_.Header();
    // Built from the header directly and not through ResultOf, so that message_text reaches the
    // caller beside the error text.
    return SetResultWithText(out, h.error_code, h.error_control_id, h.error_alpha, h.error_text,
                             h.message_text);
}

// ---- C0337 ----

RequestResult RequestC0337::All(RequestResult &out, const std::string &library,
                                int32_t docNumber, int32_t itemSequence, int32_t copySequence,
                                int32_t sequence) {
    record_.Reset();
    FillHeader(record_, "ALL", library);
    C0337Message &m = record_.Msg();
    m.doc_number = docNumber;
    // An argument of -1 stands for no value and travels as 0. Without a copy sequence the sequence
    // is dropped as well, whatever it holds: copy -1 with sequence 3 sends 0 and 0, copy 2 with
    // sequence 3 sends 2 and 3. This is why putKeys is not used here.
    m.item_sequence = itemSequence == -1 ? 0 : itemSequence;
    m.copy_sequence = copySequence == -1 ? 0 : copySequence;
    m.sequence = copySequence == -1 ? 0 : sequence;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// Counts from 1: n = 1 reads node_texts[0], while 0 or anything above kTreeTexts gives null, which
// callers must test for. The pointer leads into the record, so the next call of All, which resets
// that record, changes the text behind it; copy it if it has to last.
const char *RequestC0337::Text(int32_t n) const {
    return n >= 1 && n <= kTreeTexts ? record_.Msg().node_texts[n - 1] : nullptr;
}
