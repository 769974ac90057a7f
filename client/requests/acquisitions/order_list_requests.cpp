/*
 * Fetches pages of three lists in one pattern: BeginPage, then the stored query and the page
 * range, then EndPage, which hands over the reply's rows, counts and line number. The setters only
 * store the query; ClearParams copies it into the record for each page. A number returned with a
 * good page is kept and sent with the next one.
 */
#include "client/requests/acquisitions/order_list_requests.h"

// ---- C0517 ----

void RequestC0517Record::Reset() {
    C0517Message &m = Msg();
    m.odt_from[0] = m.odt_to[0] = m.ogx[0] = m.vdr[0] = m.typ[0] = m.mat[0] = '\0';
    // Only the record's copy is emptied; setNumber_ survives, and ClearParams writes it back.
    m.set_number[0] = '\0';
    m.line_number = m.start = m.no_lines = m.no_found = 0;
    RequestRecordBase::Reset();
}

void RequestC0517::SetQuery(const std::string &library, int32_t dateFrom, int32_t dateTo,
                            const std::string &orderGroup, const std::string &vendorCode,
                            const std::string &orderType, const std::string &materialType) {
    library_ = library;
    dateFrom_ = dateFrom;
    dateTo_ = dateTo;
    orderGroup_ = orderGroup;
    vendorCode_ = vendorCode;
    orderType_ = orderType;
    materialType_ = materialType;
}

RequestResult RequestC0517::ClearParams(RequestResult &out, int32_t start, int32_t count) {
    BeginPage(out, record_, "", library_, start, count);
    C0517Message &m = record_.Msg();
    DateToText(m.odt_from, dateFrom_);
    DateToText(m.odt_to, dateTo_);
    SetRequestField(m.ogx, 10, orderGroup_);
    SetRequestField(m.vdr, 20, vendorCode_);
    SetRequestField(m.typ, 1, orderType_);
    SetRequestField(m.mat, 2, materialType_);
    SetRequestField(m.set_number, 100, setNumber_);
    m.start = start;
    m.no_lines = count;
    EndPage(out, record_, library_, m.dsp, m.no_lines, m.no_found, m.line_number);
    // Without this guard, a page that was not taken could replace the set number that the next
    // page sends.
    if (PageTaken()) setNumber_ = m.set_number;
    return out;
}

// ---- C0530 ----

RequestResult RequestC0530::ClearParams(RequestResult &out, int32_t start, int32_t count) {
    BeginPage(out, record_, "", library_, start, count);
    C0530Message &m = record_.Msg();
    SetRequestField(m.search_text, 30, searchText_);
    SetRequestField(m.set_number, 100, setNumber_);
    m.start = start;
    m.no_lines = count;
    EndPage(out, record_, library_, m.dsp, m.no_lines, m.total_no_lines, m.line_number);
    if (PageTaken()) setNumber_ = m.set_number;
    return out;
}

// ---- C0534 ----

RequestResult RequestC0534::ClearParams(RequestResult &out, int32_t start, int32_t count) {
    BeginPage(out, record_, "", library_, start, count);
    C0534Message &m = record_.Msg();
    SetRequestField(m.edi_type, 1, type_);
    m.search_number = searchNumber_;
    m.start = start;
    m.no_lines = count;
    EndPage(out, record_, library_, m.dsp, m.no_lines, m.total_no_lines, m.line_number);
    // The reply's number replaces the one asked for: if 500 comes back as 512, the next page sends
    // 512 until SetQuery stores another.
    if (PageTaken()) searchNumber_ = m.search_number;
    return out;
}
