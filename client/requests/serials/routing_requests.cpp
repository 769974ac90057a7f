/*
 * Sends the two routing commands: both fill the record, exchange it and report through ResultOf,
 * but a malformed user id is refused before the record is touched.
 */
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
    // On any other code the print file and number of the last successful return stay, so look at
    // the result before reading them.
    if (Exchange(record_, library, false) == 0) {
        std::snprintf(printFile_, sizeof printFile_, "%s", m.printfile);
        docNumber_ = m.doc_number;
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0327::Send(RequestResult &out, const std::string &library,
                                 const std::string &userId) {
    if (!IsNumberText(userId, 12))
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
    // Must follow the base Pack, which writes the number field as 0: user id 4711 then overwrites
    // it as 000000004711.
    PutZeroFilled(Wire() + 2255, user_id, 12);
    return rc;
}
