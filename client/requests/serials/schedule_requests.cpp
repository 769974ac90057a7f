/*
 * Fills, sends and reads the records for a title's schedule and for the issues of its next run.
 * Get, Delete and FetchRows clear the record first, while Save and Open send on what it already
 * holds. FetchRows takes library and title from SetRecord; Open uses its own arguments and leaves
 * the stored ones alone.
 */
#include "client/requests/serials/schedule_requests.h"

// ---- C0325 ----

RequestResult RequestC0325::Get(RequestResult &out, const std::string &library,
                                int32_t docNumber) {
    // Cleared before the exchange, so a failed GET cannot show the answer for an earlier title.
    found_ = 0;
    record_.Reset();
    FillHeader(record_, "GET", library);
    C0325Message &m = record_.Msg();
    m.doc_number = docNumber;
    if (Exchange(record_, library, false) == 0)
        found_ = m.record_exists[0] == 'Y' || m.record_exists[0] == 'y' ? 1 : 0;
    return ResultOf(out, record_);
}

RequestResult RequestC0325::Save(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t newFlag) {
    // No Reset here: it would empty the schedule fields that are about to be stored.
    ClearReplyErrors(record_);
    // A flag of 256 gives REPLACE, since 256 & 0xff is 0.
    FillHeader(record_, (newFlag & 0xff) != 0 ? "NEW" : "REPLACE", library);
    record_.Msg().doc_number = docNumber;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC0325::Delete(RequestResult &out, const std::string &library,
                                   int32_t docNumber) {
    record_.Reset();
    FillHeader(record_, "DELETE", library);
    record_.Msg().doc_number = docNumber;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0315 ----

void RequestC0315::SetRecord(const std::string &library, int32_t docNumber) {
    library_ = library;
    docNumber_ = docNumber;
}

RequestResult RequestC0315::Open(RequestResult &out, const std::string &library,
                                 int32_t docNumber) {
    ClearReplyErrors(record_);
    FillHeader(record_, "OPEN", library);
    record_.Msg().doc_number = docNumber;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC0315::FetchRows(RequestResult &out, int32_t firstLine, int32_t count) {
    ClearParams(out, firstLine, count);
    record_.Reset();
    FillHeader(record_, "PREVIEW", library_);
    C0315Message &m = record_.Msg();
    m.doc_number = docNumber_;
    m.start = firstLine;
    m.no_lines = count;
    const int32_t code = Exchange(record_, library_, false);
    // no_lines carried the wanted count out; read after the exchange, the same field gives the
    // reply's count.
    TakePage(code, m.list_lines, m.line_number, m.no_lines, m.total_no_lines);
    return ResultOf(out, record_);
}
