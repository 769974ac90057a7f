// The multi-order of the acquisitions client: hits of a title search (C0530) taken into one
// multi-order (C0531), then the steps of that multi-order, one request each (C0532).
//
// Client wire lengths (header 2255): C0531 8461  C0532 4501.
// C0531 sends its positions in 1000 slots of six digits and refuses more than 1000 before
// sending. C0532 never resets its record: the dialog fills the order values into it and each
// step sends what the dialog and the previous reply left there. Server has no handler for
// either: it answers them with the header alone and message 99, which leaves the kept values.
#pragma once

#include <cstdint>
#include <string>

#include "client/requests/acquisitions/acquisition_requests.h"
#include "server/codecs/gen/order.h"

constexpr int32_t kRecordSizeC0531 = 8461;
constexpr int32_t kRecordSizeC0532 = 4501;

struct RequestC0531Record : RequestRecord<C0531Message> {
    RequestC0531Record() : RequestRecord(CDC_DescC0531, "C0531", kRecordSizeC0531) {}
};
/// The multi-order's working copy: vendor, units, quantity text, item creation, budget, total
/// price and the item rows (at most 100) are the dialog's to write.
struct RequestC0532Record : RequestRecord<C0532Message> {
    RequestC0532Record() : RequestRecord(CDC_DescC0532, "C0532", kRecordSizeC0532) {}
};

/// The chosen hits of a found set taken into one multi-order.
class RequestC0531 : public RequestBase, public RequestSingleton<RequestC0531> {
public:
    static constexpr int32_t kPositions = 1000;
    /// action "SELECTED" with the positions or "ALL" (positions ignored).
    RequestResult Send(RequestResult &out, const std::string &library, const char *action,
                       const std::string &setNumber, const int32_t *positions, int32_t count);
    /// The 1-based positions of the hits in the set of the title search (at most 1000).
    RequestResult OrderSelected(RequestResult &out, const std::string &library,
                                const std::string &setNumber, const int32_t *positions,
                                int32_t count) {
        return Send(out, library, "SELECTED", setNumber, positions, count);
    }
    RequestResult OrderAll(RequestResult &out, const std::string &library,
                           const std::string &setNumber) {
        return Send(out, library, "ALL", setNumber, nullptr, 0);
    }
    /// The multi-order dialog's names of OrderSelected and OrderAll.
    RequestResult Selected(RequestResult &out, const std::string &library,
                           const std::string &setNumber, const int32_t *positions,
                           int32_t count) {
        return OrderSelected(out, library, setNumber, positions, count);
    }
    RequestResult All(RequestResult &out, const std::string &library,
                      const std::string &setNumber) {
        return OrderAll(out, library, setNumber);
    }
    /// The text naming the taken hits for the steps, from the last good reply.
    const std::string &SelectionKey() const { return selectionKey_; }
    RequestC0531Record &Record() { return record_; }

private:
    RequestC0531Record record_;
    std::string selectionKey_;
};

/// One step of the multi-order named by the selection key.
class RequestC0532 : public RequestBase, public RequestSingleton<RequestC0532> {
public:
    /// mode 1 "CHECK", 2 "PRICE", 3 "ADD-ITEMS", 4 "BUDGET", 5 "ORDER", 6 "UP-INDEX",
    /// 7 "GET-VENDOR", 8 "PRINT-INFO" (others: no action word).
    RequestResult Send(RequestResult &out, const std::string &library, int mode,
                       const std::string &selectionKey, const RequestPrintChoice &print);
    RequestResult Check(RequestResult &out, const std::string &library,
                        const std::string &selectionKey, const RequestPrintChoice &print) {
        return Send(out, library, 1, selectionKey, print);
    }
    RequestResult Price(RequestResult &out, const std::string &library,
                        const std::string &selectionKey, const RequestPrintChoice &print) {
        return Send(out, library, 2, selectionKey, print);
    }
    RequestResult AddItems(RequestResult &out, const std::string &library,
                           const std::string &selectionKey, const RequestPrintChoice &print) {
        return Send(out, library, 3, selectionKey, print);
    }
    RequestResult Budget(RequestResult &out, const std::string &library,
                         const std::string &selectionKey, const RequestPrintChoice &print) {
        return Send(out, library, 4, selectionKey, print);
    }
    RequestResult Order(RequestResult &out, const std::string &library,
                        const std::string &selectionKey, const RequestPrintChoice &print) {
        return Send(out, library, 5, selectionKey, print);
    }
    RequestResult UpIndex(RequestResult &out, const std::string &library,
                          const std::string &selectionKey, const RequestPrintChoice &print) {
        return Send(out, library, 6, selectionKey, print);
    }
    RequestResult GetVendor(RequestResult &out, const std::string &library,
                            const std::string &selectionKey, const RequestPrintChoice &print) {
        return Send(out, library, 7, selectionKey, print);
    }
    RequestResult PrintInfo(RequestResult &out, const std::string &library,
                            const std::string &selectionKey, const RequestPrintChoice &print) {
        return Send(out, library, 8, selectionKey, print);
    }
    /// The total price and units of the last good step.
    double TotalPrice() const { return totalPrice_; }
    int32_t Units() const { return units_; }
    RequestC0532Record &Record() { return record_; }

private:
    RequestC0532Record record_;
    double totalPrice_ = 0;
    int32_t units_ = 0;
};
