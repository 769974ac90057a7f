#include "client/requests/serials/routing_requests.h"

#include <cstdio>
#include <cstring>

RequestResult RequestC0318::Send(RequestResult &out, const std::string &library,
                                 const std::string &barcode, const RequestPrintParams &print) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0318Message &m = record_.Msg();
    SetSerialPrint(m.print_id, m.printer_name, print);
    SetRequestField(m.barcode, 30, barcode);
    if (Exchange(record_, library, false) == 0) {
        std::snprintf(printFile_, sizeof printFile_, "%s", m.printfile);
        docNumber_ = m.doc_number;
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0327::Send(RequestResult &out, const std::string &library,
                                 const std::string &userId) {
    bool digits = !userId.empty() && userId.size() <= 12;
    for (char c : userId)
        if (c < '0' || c > '9') digits = false;
    if (!digits)
        return SetResult(out, kRoutUserIdNotNumber, kRoutUserIdNotNumber, "E",
                         "RoutUserIdNotNumber");
    FillHeader(record_, "", library);
    record_.user_id = userId;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

int RequestC0327Record::Pack() {
    Msg().user_id = 0;
    int rc = RequestRecordBase::Pack();
    std::string digits = std::string(12 - user_id.size(), '0') + user_id;
    std::memcpy(Wire() + 2255, digits.data(), 12);
    return rc;
}
