/*
 * Lists the claim lines of an item or a subscription, and sends, reads, replaces or deletes a
 * claim. The list calls start from a reset record and keep the returned lines. The claim calls
 * share one record: SEND and REPLACE build on what it already holds, while GET and DELETE begin
 * from a reset one.
 */
#include "client/requests/serials/claim_requests.h"

#include <cstdio>
#include <cstring>

namespace {

// Where the vendor reply date stands on the wire.
constexpr int32_t kC0317ReplyDate = 2887;

} // namespace

int RequestC0317Record::Pack() {
    int rc = RequestRecordBase::Pack();
    // An empty reply date goes out as eight '0' characters, in bytes 2887 to 2894. This has to
    // follow the base Pack, which would otherwise write the field over them.
    if (Msg().vendor_reply_date[0] == '\0') std::memset(Wire() + kC0317ReplyDate, '0', 8);
    return rc;
}

// ---- C0310 ----

RequestResult RequestC0310::list(RequestResult &out, const char *action,
                                 const std::string &library, const std::string &text,
                                 int32_t docNumber, int32_t itemSequence, int32_t copySequence,
                                 int32_t sequence) {
    record_.Reset();
    FillHeader(record_, action, library);
    C0310Message &m = record_.Msg();
    SetRequestField(m.spare_text, 20, text);
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    m.copy_sequence = copySequence;
    m.sequence = sequence;
    // On a code other than 0 the lines of the previous list stay in place.
    if (Exchange(record_, library, false) == 0) rows_.Take(m.list_lines, m.no_lines);
    return ResultOf(out, record_);
}

RequestResult RequestC0310::Item(RequestResult &out, const std::string &library,
                                 const std::string &text, int32_t docNumber,
                                 int32_t itemSequence) {
    return list(out, "ITEM", library, text, docNumber, itemSequence, 0, 0);
}

RequestResult RequestC0310::Subscription(RequestResult &out, const std::string &library,
                                         const std::string &text, int32_t docNumber,
                                         int32_t copySequence, int32_t sequence) {
    return list(out, "SUBSC", library, text, docNumber, 0, copySequence, sequence);
}

// ---- C0317 ----

RequestResult RequestC0317::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence,
                                 const RequestPrintParams &print) {
    ClearReplyErrors(record_);
    FillHeader(record_, "SEND", library);
    C0317Message &m = record_.Msg();
    SetSerialPrint(m.print_id, m.printer_name, print);
    // The record is not reset here, so without this the name from an earlier reply would be sent
    // again.
    m.printfile[0] = '\0';
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    m.claim_sequence = 0;
    if (Exchange(record_, library, false) == 0)
        std::snprintf(printFile_, sizeof printFile_, "%s", m.printfile);
    return ResultOf(out, record_);
}

RequestResult RequestC0317::SendMode(RequestResult &out, Mode mode, const std::string &library,
                                     int32_t docNumber, int32_t itemSequence,
                                     int32_t claimSequence) {
    // Every value but Get and Replace becomes DELETE, so a new Mode needs its own branch here.
    const char *word = mode == Mode::Get ? "GET" : mode == Mode::Replace ? "REPLACE" : "DELETE";
    // REPLACE sends the claim fields already in the record; a reset would blank them before they
    // go out.
    if (mode == Mode::Replace)
        ClearReplyErrors(record_);
    else
        record_.Reset();
    FillHeader(record_, word, library);
    C0317Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    m.claim_sequence = claimSequence;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}
