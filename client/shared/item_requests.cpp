/*
 * The requests share one pattern: prepare the record, fill the header and keys, run Exchange, and
 * copy reply values into members when the status allows it. The result returned to the caller
 * comes from the reply header, or from a local refusal when too many sequences are given. C0901
 * keeps its parameters between calls so that a list can ask for page after page. C0902 differs
 * from the rest in that Change deliberately sends fields filled in beforehand through Fields(), so
 * its record is not reset there.
 */
#include "client/shared/item_requests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/core/fields.h"
#include "client/shared/request_fields.h"
#include "server/foundation/lst.h"

using RequestFields::ClearErrors;
using RequestFields::SetField;
using RequestFields::SetPrinters;
using RequestFields::TakeListPage;

namespace {

// The list's entries as sequences: count of them (the caller checked the room).
void putSequences(IdList &list, const int32_t *sequences, int32_t count) {
    // The list is allocated on first use and emptied on later ones, so sequences from an earlier
    // change are not sent again.
    if (list.ids == nullptr) LST_Alloc(&list, 0);
    LST_Clear(&list);
    for (int32_t i = 0; i < count; ++i)
        LST_Put(&list, sequences[i]);
}

} // namespace

// The record owns the sequence list and has to release it itself.
RequestC0902Record::~RequestC0902Record() { LST_Free(&Msg().item_sequences); }

void RequestC0902Record::Blank() {
    // Freed before the message is overwritten; the assignment below would drop the only pointer to
    // the list and leak it.
    LST_Free(&Msg().item_sequences);
    Msg() = {};
    Reset();
}

// ---- C0901 ----

void RequestC0901::SetParams(const std::string &library, const std::string &action,
                             const std::string &sortText, int32_t docNumber,
                             int32_t itemSequence) {
    // Nothing is sent here. The texts are cut to their field widths and kept for each later
    // ClearParams call.
    library_ = library.substr(0, 5);
    action_ = action.substr(0, 10);
    sortText_ = sortText.substr(0, 20);
    docNumber_ = docNumber;
    itemSequence_ = itemSequence;
}

// Despite its name this fetches a page: the base class clears the previous page's state, then the
// stored parameters are sent with the requested range.
RequestResult RequestC0901::ClearParams(RequestResult &out, int32_t firstLine, int32_t count) {
    RequestWithParams::ClearParams(out, firstLine, count);
    record_.Reset();
    FillHeader(record_, action_.c_str(), library_);
    C0901Message &m = record_.Msg();
    m.doc_number = docNumber_;
    m.item_sequence = itemSequence_;
    SetField(m.sort_key, 20, sortText_);
    m.start = firstLine;
    // A request for 80 lines is sent as kLines, and a negative count as 0.
    m.no_lines = std::clamp(count, 0, kLines);
    int32_t status = Exchange(record_, library_, false);
    // lineNumber_ changes only for these three statuses; after any other it still holds the value
    // of an earlier page.
    if (status == 0 || status == 91 || status == 92) {
        second_count = m.total_no_lines;
        lineNumber_ = m.line_number;
        // The caption, then the page's lines.
        TakeListPage(*this, m.data, std::clamp(m.no_lines, 0, kLines) + 1);
    }
    return ResultOf(out, record_);
}

// ---- C0902 ----

RequestResult RequestC0902::Get(RequestResult &out, const std::string &library,
                                int32_t docNumber, int32_t itemSequence) {
    // Blank rather than Reset, because Reset would keep the values of both blocks from the
    // previous use.
    record_.Blank();
    FillHeader(record_, "GET", library);
    C0902Message &m = record_.Msg();
    m.bib_link = docNumber;
    m.bib_s = itemSequence;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC0902::Change(RequestResult &out, const std::string &library,
                                   int32_t docNumber, const int32_t *itemSequences,
                                   int32_t count) {
    // Zeroed before the check, so a refused or failed change reports no items instead of the
    // previous counts.
    matched_ = 0;
    changed_ = 0;
    // A count of 0 is let through, even with a null pointer, because it stands for every item of
    // the title. A refusal happens before the record is touched.
    if (count < 0 || count > kSequences || (count > 0 && itemSequences == nullptr))
        return SetResult(out, kItemRequestRefused, 0, "",
                         "At most 100 items can be changed by their sequences at once");
    // Both blocks and the flag go as the caller left them.
    C0902Message &m = record_.Msg();
    // The record is not reset here, so errors left in the header by the previous reply are cleared
    // separately.
    ClearErrors(m.header);
    FillHeader(record_, "CHANGE", library);
    m.bib_link = docNumber;
    // No single item is named in the key; the items are chosen by the count and the list below.
    m.bib_s = 0;
    m.no_items = count;
    putSequences(m.item_sequences, itemSequences, count);
    // The places after the sequences sent are blank, not what the last reply left there.
    std::memset(record_.Wire(), ' ', static_cast<size_t>(record_.Size()));
    if (Exchange(record_, library, false) == 0) {
        // Server's counts: items matched in characters 1-5, items changed in 6-10.
        const char *text = m.header.error_text;
        // The length is bounded by the array, so a text that fills it without a terminator is not
        // read past its end.
        size_t length = strnlen(text, sizeof m.header.error_text);
        // The text 0001200010 gives 12 matched and 10 changed. A shorter text is read only as far
        // as it goes: with five characters or fewer, changed stays 0.
        matched_ = length > 0 ? FieldToLong(text, static_cast<int>(std::min<size_t>(length, 5))) : 0;
        changed_ = length > 5 ? FieldToLong(text + 5, static_cast<int>(std::min<size_t>(length - 5, 5)))
                              : 0;
    }
    const MessageHeader &h = m.header;
    // ResultOf is not used here because this result also carries the reply's message text.
    return SetResultWithText(out, h.error_code, h.error_control_id, h.error_alpha, h.error_text,
                             h.message_text);
}

// ---- C0903 ----

RequestResult RequestC0903::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence,
                                 const PrintSelection &selection) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0903Message &m = record_.Msg();
    m.print_id = selection.number;
    SetPrinters(m.printer_name, selection);
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    // The file name is replaced only on success; after a failure the member still names an earlier
    // file.
    if (Exchange(record_, library, false) == 0)
        print_file_name = m.prtfile;
    return ResultOf(out, record_);
}

// ---- C0905 ----

RequestResult RequestC0905::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, const int32_t *itemSequences, int32_t count) {
    // Checked before the reset, so a refused call keeps the last reply in the record. A count of 0
    // is sent, and the reply decides.
    if (count < 0 || count > kSequences || (count > 0 && itemSequences == nullptr))
        return SetResult(out, kItemRequestRefused, 0, "", "At most 400 items can be checked at once");
    record_.Reset();
    FillHeader(record_, "", library);
    C0905Message &m = record_.Msg();
    m.doc_number = docNumber;
    // Every place is written, the unused ones as 0: with count 3, places 3 to 399 hold 0.
    for (int32_t i = 0; i < kSequences; ++i)
        m.item_sequence[i] = i < count ? itemSequences[i] : 0;
    m.no_items = count;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0910, C0911, C0913 ----

RequestResult RequestC0910::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence,
                                 const std::string &holdingsLibrary, int32_t holdingsDocNumber) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0910Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    SetField(m.library, 5, holdingsLibrary);
    // This field carries the caller's record number out and is read back from the reply below, so
    // docNumber_ holds the answered number, not necessarily the one sent.
    m.bib_doc_number = holdingsDocNumber;
    // The four members change together and only on success; after a failure the getters still give
    // the previous values, so test the result first.
    if (Exchange(record_, library, false) == 0) {
        holdingsNumber_ = m.hol_doc_number;
        docNumber_ = m.bib_doc_number;
        library_ = m.library;
        holdingsText_ = m.hol_base;
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0911::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence, int32_t holDocNumber) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0911Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    // The holdings record must be known beforehand; C0910 gives the number of one it creates
    // through HoldingsNumber().
    m.hol_doc_number = holDocNumber;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC0913::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0913Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    // The return value is not needed, since the reply fills no members and ResultOf reports the
    // status.
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0912 ----

RequestResult RequestC0912::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0912Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    if (Exchange(record_, library, false) == 0) {
        // A new array to the count on every reply, at most the entries the lines hold.
        const DataBuffer &list = m.hol_list;
        // Each entry is counted as at least 4 bytes, which bounds the reply's line count by the
        // data received: 200 bytes allow 50 entries, so a count of 60 becomes 50. Without data the
        // limit is 0 and SplitList is not called.
        int32_t present = list.data != nullptr ? static_cast<int32_t>(list.length) / 4 : 0;
        int32_t want = std::clamp(m.no_lines, 0, present);
        std::vector<char *> rows(static_cast<size_t>(want), nullptr);
        int32_t kept = want > 0 ? SplitList(m.hol_list.data, static_cast<int32_t>(list.length), want,
                                            rows.data(), want)
                                : 0;
        // SplitList may find fewer entries than asked for; the unfilled null pointers are cut off
        // so that LineCount() counts only real lines.
        rows.resize(static_cast<size_t>(kept));
        // lines_ holds bare pointers and frees none of them, and Line() does not check its index,
        // so callers stay below LineCount().
        lines_ = std::move(rows);
        markedLine_ = m.hol_line;
        library_ = m.library;
        docNumber_ = m.bib_doc_number;
    }
    return ResultOf(out, record_);
}
