// Orders deleted on Server (C0516): one order ("SINGLE"), first with Server's checks and, once
// the user agreed, without them; or the orders at chosen positions of a stored list of orders
// ("SELECTED"). Server prints the deletion list into a print file of its Temp folder unless
// the first printer entry is "NO-PRINT".
//
// Client wire length (header 2255): C0516 8588. The positions always take 1000 slots of six
// digits: the ones given, then zeros. More than 1000 are refused before sending.
#pragma once

#include <cstdint>
#include <string>

#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/requests/display_requests.h"
#include "server/codecs/gen/order.h"

constexpr int32_t kRecordSizeC0516 = 8588;

struct RequestC0516Record : RequestRecord<C0516Message> {
    RequestC0516Record() : RequestRecord(CDC_DescC0516, "C0516", kRecordSizeC0516) {}
};

class RequestC0516 : public RequestBase, public RequestSingleton<RequestC0516> {
public:
    static constexpr int32_t kPositions = 1000;
    /// One order with Server's checks: a success with a flag set deleted nothing.
    RequestResult Single(RequestResult &out, const std::string &library, int32_t docNumber,
                         int32_t sequence, const RequestPrintChoice &print);
    /// One order without the checks, after the user agreed.
    RequestResult SingleForced(RequestResult &out, const std::string &library, int32_t docNumber,
                               int32_t sequence, const RequestPrintChoice &print);
    /// The orders at the 1-based positions of the stored set setNumber (at most 1000).
    RequestResult DeleteSelected(RequestResult &out, const std::string &library,
                                 const std::string &setNumber, const int32_t *positions,
                                 int32_t count, const RequestPrintChoice &print);
    /// Every order of the set; Server does not serve it.
    RequestResult DeleteAll(RequestResult &out, const std::string &library,
                            const std::string &setNumber, const RequestPrintChoice &print);
    /// The order views' names of Single, SingleForced and DeleteSelected.
    RequestResult SingleCheck(RequestResult &out, const std::string &library, int32_t docNumber,
                              int32_t sequence, const RequestPrintChoice &print) {
        return Single(out, library, docNumber, sequence, print);
    }
    RequestResult SingleForce(RequestResult &out, const std::string &library, int32_t docNumber,
                              int32_t sequence, const RequestPrintChoice &print) {
        return SingleForced(out, library, docNumber, sequence, print);
    }
    RequestResult Selected(RequestResult &out, const std::string &library,
                           const std::string &setNumber, const int32_t *positions, int32_t count,
                           const RequestPrintChoice &print) {
        return DeleteSelected(out, library, setNumber, positions, count, print);
    }

    /// The checks' findings of the last "SINGLE" (all false after a refusal).
    bool HasArrivals() const { return arrivals_; }
    bool HasInvoices() const { return invoices_; }
    bool ItemsArrived() const { return itemsArrived_; }
    bool HasClaims() const { return claims_; }
    /// The orders the last successful list deletion removed.
    int32_t Deleted() const { return deleted_; }
    /// The print file of the last reply, empty when none was made.
    std::string FileName() { return record_.Msg().prtfile; }
    RequestC0516Record &Record() { return record_; }

private:
    RequestResult SendSingle(RequestResult &out, const std::string &library, int32_t docNumber,
                             int32_t sequence, const RequestPrintChoice &print);
    RequestResult SendList(RequestResult &out, const std::string &library, const char *action,
                           const std::string &setNumber, const int32_t *positions, int32_t count,
                           const RequestPrintChoice &print);
    void Begin(const char *action, const std::string &library, const RequestPrintChoice &print);
    RequestC0516Record record_;
    bool arrivals_ = false, invoices_ = false, itemsArrived_ = false, claims_ = false;
    int32_t deleted_ = 0;
    std::string force_ = "N";
};
