/*
 * Sends the hold requests to Server and keeps parts of the replies in the request objects for the
 * views to read. The sends share one path: the header and, apart from the bulk deletion, the key
 * fields go into the object's own record, Exchange makes the call, reply values are copied out of
 * the same message or the raw wire, and ResultOf gives the caller the outcome. Requests that start
 * afresh call Reset first. PUT, REPLACE and the bulk deletion call ClearReplyErrors instead, so
 * that what a GET or the view left in the record goes out again; a GET therefore belongs before
 * its PUT or REPLACE.
 */
#include "client/requests/circulation/hold_requests.h"

#include <algorithm>
#include <cstdio>

namespace {

// The reply's two counts; C0429's check lines.
constexpr int32_t kC0427Counts = 2294;
// Offsets count from the start of the wire record, header included, and the line area runs to its
// end: 2645 + 10000 = 12645, the record size. They are written out by hand here, so a changed
// layout needs them changed too.
constexpr int32_t kC0429Lines = 2645;
constexpr int32_t kC0429LineRoom = 10000;
constexpr int32_t kC0419Lines = 2904;
constexpr int32_t kC0419LineRoom = 10000;
constexpr int32_t kC0425Counts = 2930;
constexpr int32_t kC0425Title = 2938;
constexpr int32_t kC0425Lines = 12938;
constexpr int32_t kC0425Room = 10000;

// The length test comes first because substr throws when the start lies beyond the end of the
// text. A part that is cut short is read from the characters there are.
int32_t digitsAt(const std::string &text, size_t at, size_t width) {
    return at < text.size() ? NumberText(text.substr(at, width).c_str()) : 0;
}

} // namespace

// For example "0000012340000100002" splits into title 1234, item 10 and hold 2. A text of only 15
// characters gives hold 0.
HoldKey HoldKey::FromText(const std::string &text) {
    HoldKey key;
    key.docNumber = digitsAt(text, 0, 9);
    key.itemSequence = digitsAt(text, 9, 6);
    key.sequence = digitsAt(text, 15, 4);
    return key;
}

// The reverse of FromText for numbers that fit their widths. The result has 19 digits whatever the
// values: a negative number becomes 0 and one too wide keeps its low digits, so hold 12345 is
// written "2345". The fixed widths matter because FromText splits by position alone.
std::string HoldKey::Text() const {
    char text[24];
    std::snprintf(text, sizeof text, "%09d%06d%04d", std::max(docNumber, 0) % 1000000000,
                  std::max(itemSequence, 0) % 1000000, std::max(sequence, 0) % 10000);
    return text;
}

RequestResult RequestC0427::Send(RequestResult &out, const std::string &library) {
    // No Reset here, since it would wipe the query the view set in the record.
    ClearReplyErrors(record_);
    FillHeader(record_, "", library);
    int32_t received = 0;
    // The counts are the last 8 characters of the record, so they are read only from a reply of at
    // least 2302. Otherwise the counts of the previous successful call stay. "00120009" means 12
    // holds found and 9 deleted.
    if (Exchange(record_, library, false, received) == 0 && received >= kC0427Counts + 8) {
        const std::string counts(record_.Wire() + kC0427Counts, 8);
        holds_ = NumberText(counts.substr(0, 4).c_str());
        deleted_ = NumberText(counts.substr(4, 4).c_str());
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0429::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence, int32_t sequence,
                                 bool confirm, char printOption, const PrintSettings &print,
                                 const std::string &word) {
    // The results of the previous hold go before the call, so a failed one cannot show its letter
    // or check lines. The key is not cleared and stays that of the last call answered 0.
    printFile_.clear();
    replyFlag_ = false;
    errorLines_.clear();
    record_.Reset();
    FillHeader(record_, word.substr(0, 10).c_str(), library);
    // A reference into the record, not a copy: the fields set through it are sent, and after
    // Exchange the same names hold the reply's values.
    C0429Message &m = record_.Msg();
    SetPrintFields(m.print_id, m.printer_names, m.prtfile, print);
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    m.sequence = sequence;
    SetRequestField(m.spare_flag_1, 1, confirm ? "Y" : "N");
    SetRequestField(m.spare_flag_2, 1, std::string(1, printOption));
    int32_t received = 0;
    int32_t status = Exchange(record_, library, false, received);
    if (status == 0) {
        key_ = HoldKey{m.doc_number, m.item_sequence, m.sequence};
        printFile_ = m.prtfile;
    }
    // With 20 the hold's checks came up, and their lines are what the user has to confirm, so the
    // flag and lines are taken as for 0. The key and the print file come from a 0 only.
    if (status == 0 || status == 20) {
        replyFlag_ = m.spare_flag_3[0] == 'Y';
        errorLines_ = SplitEntries(record_.Wire(), kC0429Lines, kC0429LineRoom, received,
                                   m.no_error_lines, kC0429LineRoom / 4);
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0429::SendByKey(RequestResult &out, const std::string &library,
                                      const std::string &key, bool confirm, char printOption,
                                      const PrintSettings &print, const std::string &word) {
    HoldKey k = HoldKey::FromText(key);
    return Send(out, library, k.docNumber, k.itemSequence, k.sequence, confirm, printOption,
                print, word);
}

RequestResult RequestC0430::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence, int32_t sequence,
                                 const PrintSettings &print) {
    // Cleared first, so after a failed call PrintFile is empty and does not name the printout of
    // an earlier hold.
    printFile_.clear();
    record_.Reset();
    FillHeader(record_, "", library);
    C0430Message &m = record_.Msg();
    SetPrintFields(m.print_id, m.printer_names, m.prtfile, print);
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    m.sequence = sequence;
    if (Exchange(record_, library, false) == 0) {
        key_ = HoldKey{m.doc_number, m.item_sequence, m.sequence};
        printFile_ = m.prtfile;
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0430::SendByKey(RequestResult &out, const std::string &library,
                                      const std::string &key, const PrintSettings &print) {
    HoldKey k = HoldKey::FromText(key);
    return Send(out, library, k.docNumber, k.itemSequence, k.sequence, print);
}

// The common half of GET and PUT. It neither resets the record nor touches the override field, so
// both must be prepared by the caller before this runs.
RequestResult RequestC0419::Send(RequestResult &out, const char *word,
                                 const std::string &library, const std::string &patronId,
                                 int32_t docNumber, int32_t itemSequence) {
    FillHeader(record_, word, library);
    C0419Message &m = record_.Msg();
    m.id = BorrowerNumber(patronId);
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    int32_t received = 0;
    int32_t status = Exchange(record_, library, false, received);
    if (status == 0 || status == 20) {
        name_ = m.name;
        errorLines_ = SplitEntries(record_.Wire(), kC0419Lines, kC0419LineRoom, received,
                                   m.no_error_lines, kC0419LineRoom / 4);
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0419::Get(RequestResult &out, const std::string &library,
                                const std::string &patronId, int32_t docNumber,
                                int32_t itemSequence) {
    name_.clear();
    overrideAllowed_ = false;
    record_.Reset();
    RequestResult result = Send(out, "GET", library, patronId, docNumber, itemSequence);
    // The override field has two uses: in a PUT it carries the user's confirmation, in a GET reply
    // answered 20 the permission to override. It is copied out here because the next PUT
    // overwrites it.
    if (result.error_code == 20) overrideAllowed_ = record_.Msg().override[0] == 'Y';
    return result;
}

RequestResult RequestC0419::Put(RequestResult &out, const std::string &library,
                                const std::string &patronId, int32_t docNumber,
                                int32_t itemSequence, bool force) {
    // Only the errors of the last reply are cleared. A Reset would lose the hold fields that GET
    // returned and the view edited.
    ClearReplyErrors(record_);
    SetRequestField(record_.Msg().override, 1, force ? "Y" : "N");
    return Send(out, "PUT", library, patronId, docNumber, itemSequence);
}

// As in C0419, the record must be prepared by GET or PUT beforehand. The title, item and patron
// numbers are kept from the reply, for 20 as well as 0, so the view can show the hold while its
// checks await an answer.
RequestResult RequestC0425::Send(RequestResult &out, const char *word,
                                 const std::string &library, const std::string &patronId,
                                 int32_t docNumber, int32_t itemSequence) {
    FillHeader(record_, word, library);
    C0425Message &m = record_.Msg();
    m.id = BorrowerNumber(patronId);
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    int32_t received = 0;
    int32_t status = Exchange(record_, library, false, received);
    if (status == 0 || status == 20) {
        docNumber_ = m.doc_number;
        itemSequence_ = m.item_sequence;
        id_ = m.id;
        // The counts are reply fields the record reads past.
        const std::string counts(record_.Wire() + kC0425Counts, 8);
        // The first four digits count the title lines, the last four the check lines: "00030002"
        // gives 3 and 2.
        titleLines_ = SplitEntries(record_.Wire(), kC0425Title, kC0425Room, received,
                                   NumberText(counts.substr(0, 4).c_str()), kC0425Room / 4);
        errorLines_ = SplitEntries(record_.Wire(), kC0425Lines, kC0425Room, received,
                                   NumberText(counts.substr(4, 4).c_str()), kC0425Room / 4);
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0425::Get(RequestResult &out, const std::string &library,
                                const std::string &patronId, int32_t docNumber,
                                int32_t itemSequence) {
    // Everything kept from the former hold goes before the call, so after a failed GET the numbers
    // are 0 and the lists empty.
    docNumber_ = itemSequence_ = id_ = 0;
    titleLines_.clear();
    errorLines_.clear();
    overrideAllowed_ = false;
    record_.Reset();
    RequestResult result = Send(out, "GET", library, patronId, docNumber, itemSequence);
    if (result.error_code == 20) overrideAllowed_ = record_.Msg().override[0] == 'Y';
    return result;
}

RequestResult RequestC0425::Put(RequestResult &out, const std::string &library,
                                const std::string &patronId, int32_t docNumber,
                                int32_t itemSequence, bool force) {
    ClearReplyErrors(record_);
    SetRequestField(record_.Msg().override, 1, force ? "Y" : "N");
    return Send(out, "PUT", library, patronId, docNumber, itemSequence);
}

// Writes from the start of the wire with the whole record size as the limit, so the header and the
// hold fields go out in one pass.
int RequestC0421Record::Pack() {
    int32_t length = 0;
    char *cursor = Wire();
    return CDC_Put(length, cursor, Desc(), &Msg(), 0, Size());
}

int RequestC0421Record::Unpack() {
    // The header as a front end reads it (with the reply's result), then every field.
    int rc = RequestRecordBase::Unpack();
    // A header that cannot be read ends the work here, before any hold field is overwritten.
    if (rc < 0) return rc;
    // The body begins after the header, so the room left is the record size less the header's
    // length.
    int32_t remaining = Size() - IFC_HDR_LEN;
    char *cursor = Wire() + IFC_HDR_LEN;
    return CDC_GetRows(remaining, cursor, Desc(), &Msg(), 0, 0, Desc().nrows);
}

// The key is kept only from a reply of 0. The record goes out as it stands, so a caller using this
// directly must reset or prepare it first.
RequestResult RequestC0421::Send(RequestResult &out, const char *word,
                                 const std::string &library, const HoldKey &key) {
    FillHeader(record_, word, library);
    C0421Message &m = record_.Msg();
    m.doc_number = key.docNumber;
    m.item_sequence = key.itemSequence;
    m.sequence = key.sequence;
    if (Exchange(record_, library, false) == 0)
        key_ = HoldKey{m.doc_number, m.item_sequence, m.sequence};
    return ResultOf(out, record_);
}

RequestResult RequestC0421::Get(RequestResult &out, const std::string &library,
                                const HoldKey &key) {
    // After a failed GET, Key gives zeros and not the hold shown before.
    key_ = HoldKey();
    record_.Reset();
    return Send(out, "GET", library, key);
}

RequestResult RequestC0421::GetByKey(RequestResult &out, const std::string &library,
                                     const std::string &key) {
    return Get(out, library, HoldKey::FromText(key));
}

RequestResult RequestC0421::Replace(RequestResult &out, const std::string &library,
                                    const std::string &key) {
    // The hold fields must survive from the GET, so only the reply errors are cleared; the key is
    // written anew from the text.
    ClearReplyErrors(record_);
    return Send(out, "REPLACE", library, HoldKey::FromText(key));
}

RequestResult RequestC0421::Delete(RequestResult &out, const std::string &library,
                                   int32_t scope, const HoldKey &key) {
    record_.Reset();
    // Set after the Reset, which would blank it. Any scope other than 2 counts as "S".
    SetRequestField(record_.Msg().flag, 1, scope == 2 ? "A" : "S");
    return Send(out, "DELETE", library, key);
}

RequestResult RequestC0421::DeleteByKey(RequestResult &out, const std::string &library,
                                        int32_t scope, const std::string &key) {
    return Delete(out, library, scope, HoldKey::FromText(key));
}
