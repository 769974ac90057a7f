/*
 * Sends the requests and keeps their replies, nearly always by one path: reset the record, fill
 * its header, set the request fields, call Exchange, then build the answer from the record with
 * ResultOf. The reset must come first, since the same record_ serves every send of an object. Two
 * calls can end without an exchange: a C0151 cache hit and C0173 when offline. What a class copies
 * out of the reply is written only after an accepted status, so callers check the result before
 * they use the getters.
 */
#include "client/requests/cataloguing/common_requests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/requests/cataloguing/catalogue_support.h"
#include "server/foundation/lst.h"

using cataloguing::CopyText;
using cataloguing::SplitLines;

namespace {

// A text field's content without its trailing blanks.
void CopyTrimmed(char *field, size_t width, const char *text) {
    CopyText(field, width, text);
    size_t n = std::strlen(field);
    // Cuts from the end, so inner blanks stay; a text of blanks only becomes empty, and the n > 0
    // test stops the loop there.
    while (n > 0 && field[n - 1] == ' ')
        field[--n] = '\0';
}

} // namespace

// ---- C0151 ----

RequestResult RequestC0151::GetParameter(RequestResult &out, const std::string &library,
                                         const std::string &name) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0151Message &m = record_.Msg();
    SetRequestField(m.var_name, 30, name);
    m.var_value[0] = '\0';
    value_[0] = '\0';
    // The record is already reset at this point, so after a cache hit the value is in value_ only,
    // not in Record().
    for (const Entry &e : cache_)
        if (library == e.library && name == e.name) {
            CopyText(value_, 99, e.value);
            return SetResult(out, 0, 0, "", "");
        }
    if (Exchange(record_, library, false) == 0) {
        Entry e{};
        // The entry's library comes from the argument, but its name is read back from the record
        // after the exchange. Both are trimmed, while a later look-up compares its arguments
        // untrimmed.
        CopyTrimmed(e.library, 5, library.c_str()); // the library asked for
        CopyTrimmed(e.name, 30, m.var_name);
        CopyTrimmed(e.value, 99, m.var_value);
        // Dropping before adding keeps the cache within kCacheSize: with 500 entries the last
        // goes, then the new one makes 500 again. A hit does not move its entry, so age since the
        // fetch decides, not last use.
        if (static_cast<int32_t>(cache_.size()) >= kCacheSize) cache_.pop_back();
        cache_.push_front(e);
        CopyText(value_, 99, e.value);
    }
    return ResultOf(out, record_);
}

// ---- C0174 ----

RequestResult RequestC0174::LookupByRecordKey(RequestResult &out, const std::string &library,
                                              int32_t recordNumber, int32_t itemSequence) {
    return send(out, library, "BY-RECKEY", recordNumber, itemSequence, "", "");
}
RequestResult RequestC0174::LookupByDocNumber(RequestResult &out, const std::string &library,
                                              int32_t recordNumber) {
    // The item sequence is sent as 0, as this look-up names no item.
    return send(out, library, "BY-DOCNO", recordNumber, 0, "", "");
}
RequestResult RequestC0174::LookupByBarcode(RequestResult &out, const std::string &library,
                                            const std::string &barcode) {
    return send(out, library, "BY-BARCODE", 0, 0, barcode, "");
}
RequestResult RequestC0174::LookupByCallNumber(RequestResult &out, const std::string &library,
                                               const std::string &callNumber) {
    return send(out, library, "BY-CALLNO", 0, 0, "", callNumber);
}

// All four look-ups end here. The action text tells which key counts; the keys that a look-up does
// not use go out as 0 or empty, so none is left over from the look-up before.
RequestResult RequestC0174::send(RequestResult &out, const std::string &library,
                                 const char *action, int32_t recordNumber, int32_t itemSequence,
                                 const std::string &barcode, const std::string &callNumber) {
    record_.Reset();
    FillHeader(record_, action, library);
    // The clear leaves the fields of C0174 alone: every one is set here.
    C0174Message &m = record_.Msg();
    m.doc_number = recordNumber;
    m.item_sequence = itemSequence;
    SetRequestField(m.barcode, 30, barcode);
    SetRequestField(m.call_no, 80, callNumber);
    m.bar_text[0] = '\0';
    // After a failure bar_text_, doc_number_ and item_sequence_ still hold the last success. They
    // are replaced together, so they always belong to the same item.
    if (Exchange(record_, library, false) == 0) {
        CopyText(bar_text_, 200, m.bar_text);
        doc_number_ = m.doc_number;
        item_sequence_ = m.item_sequence;
    }
    return ResultOf(out, record_);
}

// ---- C0170 ----

RequestResult RequestC0170::Send(RequestResult &out, const std::string &library,
                                 int32_t recordNumber, int32_t itemSequence) {
    record_.Reset();
    FillHeader(record_, "", library);
    // The clear leaves the texts of C0170 alone: a failed call leaves them empty.
    C0170Message &m = record_.Msg();
    m.doc_number = recordNumber;
    m.item_sequence = itemSequence;
    for (char *text : {m.item_list_root, m.item_bib, m.item_root, m.item_history, m.item_summary})
        text[0] = '\0';
    // The status is not needed here: nothing is copied out of the record, and ResultOf takes the
    // answer from it.
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0103 ----

RequestResult RequestC0103::Send(RequestResult &out, const std::string &library,
                                 int32_t bibRecordNumber, const std::string &bibLibrary,
                                 const std::string &holdingsText) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0103Message &m = record_.Msg();
    m.bib_doc_no = bibRecordNumber;
    SetRequestField(m.bib_library, 5, bibLibrary);
    SetRequestField(m.hol_text, 50, holdingsText);
    // hol_doc_no_ keeps the number of the last record created when this call fails, so it proves
    // nothing without the result.
    if (Exchange(record_, library, false) == 0) hol_doc_no_ = m.hol_doc_no;
    return ResultOf(out, record_);
}

// ---- C0173 ----

RequestResult RequestC0173::Send(RequestResult &out, const std::string &library,
                                 const std::string &fileName) {
    // Tested before the reset, so an offline call leaves the record and filename_ as the last send
    // left them.
    if (RequestOfflineMode()) return cataloguing::Offline(*this, out);
    record_.Reset();
    FillHeader(record_, "", library);
    SetRequestField(record_.Msg().filename, 255, fileName);
    // The reply's name arrives in the same field that carried the requested one, so it is copied
    // only on success; otherwise the caller's own name would pass for the server's.
    if (Exchange(record_, library, false) == 0) CopyText(filename_, 255, record_.Msg().filename);
    return ResultOf(out, record_);
}

// "/tmp/work/abc" gives "abc"; a name without a slash is returned whole, and one that ends in a
// slash gives an empty string. Only "/" counts as a separator.
std::string RequestC0173::BaseName() const {
    const char *slash = std::strrchr(filename_, '/');
    return slash != nullptr ? std::string(slash + 1) : std::string(filename_);
}

// ---- C0110 ----

RequestResult RequestC0110::Lock(RequestResult &out, const std::string &library,
                                 const std::string &lockText) {
    return send(out, library, "LOCK", lockText);
}
RequestResult RequestC0110::Unlock(RequestResult &out, const std::string &library,
                                   const std::string &lockText) {
    return send(out, library, "UNLOCK", lockText);
}
RequestResult RequestC0110::CheckLock(RequestResult &out, const std::string &library,
                                      const std::string &lockText) {
    return send(out, library, "CHECK-LOCK", lockText);
}

std::string RequestC0110::DocumentLockText(int32_t recordNumber) {
    char text[32];
    // The clamp keeps the number at nine digits without a sign, so the text is always 7 + 9 = 16
    // characters: record 1234 gives "PC-DOC-000001234".
    std::snprintf(text, sizeof text, "PC-DOC-%09d", std::clamp(recordNumber, 0, 999999999));
    return text;
}

// Nothing about the lock is kept in the object; whether it was granted, released or found shows
// only in the returned result.
RequestResult RequestC0110::send(RequestResult &out, const std::string &library,
                                 const char *action, const std::string &lockText) {
    record_.Reset();
    FillHeader(record_, action, library);
    SetRequestField(record_.Msg().lock_text, 50, lockText);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0141 ----

RequestResult RequestC0141::Send(RequestResult &out, const std::string &library,
                                 int32_t recordNumber, const std::string &action) {
    record_.Reset();
    // The old pointers lead into the record's tree field, so they are dropped before the exchange
    // can replace it. After a failure LineCount is therefore 0.
    lines_.clear();
    FillHeader(record_, action.c_str(), library);
    C0141Message &m = record_.Msg();
    m.doc_number = recordNumber;
    if (Exchange(record_, library, false) == 0) {
        // A four-digit count; the walk keeps what the field really holds.
        int32_t count = std::clamp(m.no_lines, 0, 9999);
        // SplitLines writes through the raw pointer, so the slots must exist beforehand. The
        // resize then cuts the vector to the lines found: a count of 12 with 10 entries in the
        // field leaves 10, and no null pointer remains for Line to return.
        lines_.assign(static_cast<size_t>(count), nullptr);
        int32_t n = SplitLines(m.tree, nullptr, count, lines_.data(), count);
        lines_.resize(static_cast<size_t>(n));
    }
    return ResultOf(out, record_);
}

// ---- C0154 ----

namespace {

// Entries of a list of self-counting four-digit lengths, at most limit, read without change.
int32_t CountEntries(const DataBuffer &list, int32_t limit) {
    // Walks the lengths alone and writes nothing, so SplitLines can still split the same field
    // afterwards. Each length includes its own four digits: "0009ABCDE0007XYZ" steps from 0 to 9
    // to 16 and counts 2.
    if (list.data == nullptr) return 0;
    const char *text = list.data;
    const int32_t length = static_cast<int32_t>(list.length);
    int32_t at = 0, entries = 0;
    while (entries < limit && at + 4 <= length) {
        int32_t entry = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[at + k];
            if (c < '0' || c > '9') return entries;
            entry = entry * 10 + (c - '0');
        }
        // A length of 0 would never move the walk on, and 1 to 3 would land inside the length's
        // own digits.
        if (entry < 4) return entries;
        ++entries;
        at += entry;
    }
    return entries;
}

} // namespace


void RequestC0154::SetParams(const std::string &library, const int32_t *numbers,
                             int32_t count) {
    library_ = library;
    // With null numbers n is 0, so the assign below gets an empty range. The numbers are copied,
    // so the caller's array may go away before a page is fetched.
    int32_t n = numbers != nullptr ? std::clamp(count, 0, kNumbers) : 0;
    numbers_.assign(numbers, numbers + n);
}

// Needs SetParams first; after that it can be called for page after page, since library_ and
// numbers_ are kept and the full number list is sent again each time.
RequestResult RequestC0154::ClearParams(RequestResult &out, int32_t firstLine, int32_t count) {
    RequestWithParams::ClearParams(out, firstLine, count);
    // Cleared because a reply without a heading, or a failure, does not set it, and the old
    // pointer led into the previous reply.
    first_line = nullptr;
    record_.Reset();
    FillHeader(record_, "", library_);
    C0154Message &m = record_.Msg();
    // The list of the previous page is released before a new one is allocated; with no numbers it
    // simply stays empty.
    LST_Free(&m.doc_numbers);
    if (!numbers_.empty() && LST_Alloc(&m.doc_numbers, static_cast<int32_t>(numbers_.size())) == 0)
        for (int32_t id : numbers_)
            LST_Put(&m.doc_numbers, id);
    m.no_docs = static_cast<int32_t>(numbers_.size());
    m.start = firstLine;
    m.no_lines = count;
    m.line_number = 0;
    m.total_no_lines = 0;
    int32_t status = Exchange(record_, library_, false);
    // 91 and 92 also bring a page, so their lines and totals are taken like those of 0; the caller
    // still sees the status in the result.
    if (status == 0 || status == 91 || status == 92) {
        second_count = m.total_no_lines;
        current_line = m.line_number;
        // A list form without a heading sends only the lines: then the first entry is a
        // record's line, not the caption.
        const bool heading = CountEntries(m.listdsp, m.no_lines + 1) > m.no_lines;
        line_count = SplitLines(m.listdsp, heading ? &first_line : nullptr, m.no_lines, lines,
                                kLines);
    } else {
        line_count = 0; // the cleared pointers are not lines
    }
    return ResultOf(out, record_);
}
