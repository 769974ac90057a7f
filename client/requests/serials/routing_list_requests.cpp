/*
 * Sends the requests on a title's routing lists: it fetches, changes and prints them, and stores a
 * new order for the lists or for the members of one. A call fills the class's own record,
 * exchanges it with Server and builds the result from the reply that comes back in that same
 * record. To re-sort, the caller first gathers entries one at a time in the record's order, then
 * calls Sort, and Pack lays them over the bytes the codec wrote. Rows, current line and print file
 * are taken over after a reply of 0, so a failed call leaves the earlier ones standing.
 */
#include "client/requests/serials/routing_list_requests.h"

#include <cstdio>
#include <cstring>

namespace {

// Where the order's count stands on the wire.
constexpr int32_t kC0340Order = 52304;
// The entries start right behind the count: here at 52279 after four digits, in C0340 at 52307
// after three.
constexpr int32_t kC0312Order = 52275;
// The member key of C0313.
constexpr int32_t kC0313Key = 2271;

} // namespace

// ---- The new order of a list ----

bool RoutingOrder::Add(const std::string &digits) {
    // A full order refuses the entry and stays as it was, so Put can never have more entries than
    // slots.
    if (static_cast<int32_t>(entries.size()) >= kRoutingOrder) return false;
    entries.push_back(digits);
    return true;
}

// Writes the count, then all kRoutingOrder slots, whatever the number of entries, so the wire must
// have room for countWidth + kRoutingOrder * width characters from offset. Entries 3 and 12 with
// widths 3 and 2 give "002", "03", "12", and each slot left over is filled with zeros or blanks as
// the flag says.
void RoutingOrder::Put(char *wire, int32_t offset, size_t countWidth, size_t width,
                       bool zeros) const {
    char *at = wire + offset;
    PutZeroFilled(at, std::to_string(entries.size()), countWidth);
    at += countWidth;
    for (int32_t i = 0; i < kRoutingOrder; ++i, at += width) {
        if (i < static_cast<int32_t>(entries.size()))
            PutZeroFilled(at, entries[static_cast<size_t>(i)], width);
        else
            std::memset(at, zeros ? '0' : ' ', width);
    }
}

// The codec writes the message's own (empty) order; the class's goes over it.
int RequestC0340Record::Pack() {
    int rc = RequestRecordBase::Pack();
    // Slots of two characters, the unused ones "00"; the count tells a real sequence 0 from
    // filling.
    order.Put(Wire(), kC0340Order, 3, 2, true);
    return rc;
}

int RequestC0312Record::Pack() {
    int rc = RequestRecordBase::Pack();
    // Unused key slots go out blank here, not as zeros: the single key 345 gives "0001",
    // "000000000345" and then spaces.
    order.Put(Wire(), kC0312Order, 4, 12, false);
    return rc;
}

int RequestC0313Record::Pack() {
    // The key travels as text, never converted to a number here: the codec writes a zero, and the
    // twelve characters from 2271 are then overwritten. The overlay must follow the base Pack,
    // which would otherwise replace it.
    Msg().member_id = 0;
    int rc = RequestRecordBase::Pack();
    PutZeroFilled(Wire() + kC0313Key, member_key, 12);
    return rc;
}

// ---- C0305 ----

void RequestC0305::SetRecord(const std::string &library, int32_t docNumber) {
    library_ = library;
    docNumber_ = docNumber;
    // A new title drops the old position, so SetPosition has to come after SetRecord.
    copySequence_ = 0;
    routingSequence_ = 0;
}

void RequestC0305::SetPosition(int32_t copySequence, int32_t routingSequence) {
    copySequence_ = copySequence;
    routingSequence_ = routingSequence;
}

RequestResult RequestC0305::FetchRows(RequestResult &out, int32_t firstLine, int32_t count) {
    ClearParams(out, firstLine, count);
    record_.Reset();
    FillHeader(record_, "", library_);
    C0305Message &m = record_.Msg();
    m.doc_number = docNumber_;
    m.copy_sequence = copySequence_;
    m.routing_sequence = routingSequence_;
    // start and no_lines carry the wanted page out; after the exchange the same message holds the
    // reply, from which TakePage reads the line counts.
    m.start = firstLine;
    m.no_lines = count;
    const int32_t code = Exchange(record_, library_, false);
    TakePage(code, m.list_lines, m.line_number, m.no_lines, m.total_no_lines);
    return ResultOf(out, record_);
}

// ---- C0340 ----

RequestResult RequestC0340::List(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t copySequence, int32_t sequence,
                                 int32_t routingSequence) {
    record_.Reset();
    FillHeader(record_, "GET", library);
    C0340Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.copy_sequence = copySequence;
    m.sequence = sequence;
    m.routing_sequence = routingSequence;
    if (Exchange(record_, library, false) == 0) {
        rows_.Take(m.list_lines, m.no_lines, kListEntries);
        currentLine_ = m.line_number;
    }
    return ResultOf(out, record_);
}

bool RequestC0340::AddSequence(int32_t routingSequence) {
    // An entry has two characters on the wire, so 99 is the highest sequence that fits. False
    // means either out of range or a full order.
    if (routingSequence < 0 || routingSequence > 99) return false;
    return record_.order.Add(std::to_string(routingSequence));
}

RequestResult RequestC0340::Sort(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t copySequence) {
    // No Reset here, since the order gathered by AddSequence is held in this record and goes out
    // with it.
    ClearReplyErrors(record_);
    FillHeader(record_, "SORT", library);
    C0340Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.copy_sequence = copySequence;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0311 ----

RequestResult RequestC0311::SendMode(RequestResult &out, Mode mode, const std::string &library,
                                     int32_t docNumber, int32_t copySequence,
                                     int32_t routingSequence) {
    const char *word = mode == Mode::Get      ? "GET"
                       : mode == Mode::New    ? "NEW"
                       : mode == Mode::Replace ? "REPLACE"
                                              : "DELETE";
    // GET and DELETE need just the key fields and start blank. NEW and REPLACE send what the
    // caller left in the record, so only the errors of the last reply are cleared.
    if (mode == Mode::Get || mode == Mode::Delete)
        record_.Reset();
    else
        ClearReplyErrors(record_);
    FillHeader(record_, word, library);
    C0311Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.copy_sequence = copySequence;
    m.routing_sequence = routingSequence;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0320 ----

RequestResult RequestC0320::Print(RequestResult &out, const std::string &library,
                                  int32_t docNumber, int32_t copySequence,
                                  int32_t routingSequence, const RequestPrintParams &print) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0320Message &m = record_.Msg();
    SetSerialPrint(m.print_id, m.printer_name, print);
    m.doc_number = docNumber;
    m.copy_sequence = copySequence;
    m.routing_sequence = routingSequence;
    // The name is cut to the size of printFile_ and always ends in a null character.
    if (Exchange(record_, library, false) == 0)
        std::snprintf(printFile_, sizeof printFile_, "%s", m.printfile);
    return ResultOf(out, record_);
}

// ---- C0312 ----

RequestResult RequestC0312::List(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t copySequence,
                                 int32_t routingSequence) {
    record_.Reset();
    FillHeader(record_, "GET", library);
    C0312Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.copy_sequence = copySequence;
    m.routing_sequence = routingSequence;
    if (Exchange(record_, library, false) == 0)
        rows_.Take(m.list_lines, m.no_lines, kRoutingMemberRows);
    return ResultOf(out, record_);
}

bool RequestC0312::AddKey(const std::string &key) {
    // The number check runs first, so a refused key takes up no slot; twelve is the width of a
    // slot in Pack.
    return IsNumberText(key, 12) && record_.order.Add(key);
}

RequestResult RequestC0312::Sort(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t copySequence,
                                 int32_t routingSequence) {
    // As with C0340, the record is kept because AddKey has put the new order in it.
    ClearReplyErrors(record_);
    FillHeader(record_, "SORT", library);
    C0312Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.copy_sequence = copySequence;
    m.routing_sequence = routingSequence;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0313 ----

RequestResult RequestC0313::SendMode(RequestResult &out, Mode mode, const std::string &library,
                                     int32_t docNumber, int32_t copySequence,
                                     int32_t routingSequence, const std::string &memberKey) {
    // A key that is not a number is answered here with an error, before the record is touched or
    // anything is sent. An empty key passes the check.
    if (!memberKey.empty() && !IsNumberText(memberKey, 12))
        return SetResult(out, kRoutUserIdNotNumber, kRoutUserIdNotNumber, "E",
                         "RoutUserIdNotNumber");
    const char *word = mode == Mode::Get     ? "GET"
                       : mode == Mode::New   ? "NEW"
                       : mode == Mode::Delete ? "DELETE"
                                             : "MODIFY";
    // Unlike C0311, DELETE keeps the record's fields here; only GET starts from a blank one.
    if (mode == Mode::Get)
        record_.Reset();
    else
        ClearReplyErrors(record_);
    FillHeader(record_, word, library);
    C0313Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.copy_sequence = copySequence;
    m.routing_sequence = routingSequence;
    // Set after the Reset above and before Exchange, as Pack reads the key from the record rather
    // than from the message.
    record_.member_key = memberKey;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}
