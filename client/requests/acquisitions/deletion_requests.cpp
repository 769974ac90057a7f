#include "client/requests/acquisitions/deletion_requests.h"

#include <cstring>

#include "server/foundation/lst.h"

namespace {

bool exactlyYes(const char *flag) {
    return std::strcmp(flag, "Y") == 0;
}

} // namespace

void RequestC0516::Begin(const char *action, const std::string &library,
                         const RequestPrintChoice &print) {
    record_.Reset();
    FillHeader(record_, action, library);
    C0516Message &m = record_.Msg();
    m.print_id = print.print_id;
    SetRequestField(m.print_option, 100, PrintBlock(print));
    // Blank: Server names a new file in its Temp folder, never one the client chose.
    m.prtfile[0] = '\0';
    LST_Clear(&m.order_positions);
}

RequestResult RequestC0516::Single(RequestResult &out, const std::string &library,
                                   int32_t docNumber, int32_t sequence,
                                   const RequestPrintChoice &print) {
    force_ = "N";
    return SendSingle(out, library, docNumber, sequence, print);
}

RequestResult RequestC0516::SingleForced(RequestResult &out, const std::string &library,
                                         int32_t docNumber, int32_t sequence,
                                         const RequestPrintChoice &print) {
    force_ = "Y";
    return SendSingle(out, library, docNumber, sequence, print);
}

RequestResult RequestC0516::SendSingle(RequestResult &out, const std::string &library,
                                       int32_t docNumber, int32_t sequence,
                                       const RequestPrintChoice &print) {
    Begin("SINGLE", library, print);
    C0516Message &m = record_.Msg();
    SetRequestField(m.force_delete, 1, force_);
    arrivals_ = invoices_ = itemsArrived_ = claims_ = false;
    m.doc_number = docNumber;
    m.sequence = sequence;
    if (Exchange(record_, library, false) == 0) {
        invoices_ = exactlyYes(m.has_invoices);
        arrivals_ = exactlyYes(m.has_arrivals);
        itemsArrived_ = exactlyYes(m.items_arrived);
        claims_ = exactlyYes(m.has_field_139);
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0516::DeleteSelected(RequestResult &out, const std::string &library,
                                           const std::string &setNumber, const int32_t *positions,
                                           int32_t count, const RequestPrintChoice &print) {
    return SendList(out, library, "SELECTED", setNumber, positions, count, print);
}

RequestResult RequestC0516::DeleteAll(RequestResult &out, const std::string &library,
                                      const std::string &setNumber,
                                      const RequestPrintChoice &print) {
    return SendList(out, library, "ALL", setNumber, nullptr, 0, print);
}

RequestResult RequestC0516::SendList(RequestResult &out, const std::string &library,
                                     const char *action, const std::string &setNumber,
                                     const int32_t *positions, int32_t count,
                                     const RequestPrintChoice &print) {
    if (count < 0 || count > kPositions || (count > 0 && positions == nullptr))
        return SetResult(out, kRequestRefused, 0, "", "At most 1000 orders can be deleted at once");
    Begin(action, library, print);
    C0516Message &m = record_.Msg();
    SetRequestField(m.force_delete, 1, "N");
    SetRequestField(m.set_number, 100, setNumber);
    m.doc_number = 0;
    m.sequence = 0;
    m.no_orders = count;
    m.no_deleted = 0;
    for (int32_t i = 0; i < count; ++i)
        LST_Put(&m.order_positions, positions[i]);
    if (Exchange(record_, library, false) == 0) deleted_ = m.no_deleted;
    return ResultOf(out, record_);
}
