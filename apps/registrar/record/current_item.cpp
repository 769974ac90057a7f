/*
 * Looks up an item or a holdings item on the server and keeps the reply as the current one. Each
 * lookup runs its request through Waited, which holds the wait display for the length of the call,
 * and Shown then records and reports a failure. The two slots are written only after a request
 * succeeded, so callers can go on using the previous item when a search fails.
 */
#include "apps/registrar/record/current_item.h"

#include "client/controls/request_fields.h"
#include "client/frame/server_wait.h"
#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/requests/cataloguing/common_requests.h"

namespace {

// One request under the wait display.
template <class Send>
RequestResult Waited(Send &&send) {
    RequestResult out;
    ServerWaitScope wait;
    send(out);
    return out;
}

// Shows a failure without an owner window; its status.
int32_t Shown(const RequestResult &result) {
    // Stored before the box opens, and on success too, so LastRequestResult describes the request
    // just judged.
    LastRequestResult = result;
    if (result.error_code != 0) ShowRequestResult(nullptr, result);
    return result.error_code;
}

std::string Cut(const std::string &text, size_t width) {
    return text.size() > width ? text.substr(0, width) : text;
}

} // namespace

void CurrentItem::Reset() {
    item_library_.clear();
    item_record_ = item_sequence_ = 0;
    item_text_.clear();
    holding_library_.clear();
    holding_record_ = holding_sequence_ = 0;
    holding_text_.clear();
    spare_text_.clear();
}

int32_t CurrentItem::Find(const std::string &library, int32_t recordNumber,
                          int32_t itemSequence, const std::string &text) {
    RequestC0174 &lookup = *RequestC0174::Instance();
    RequestResult last;
    if (!text.empty()) {
        RequestC0151 &parameter = *RequestC0151::Instance();
        Waited([&](RequestResult &out) {
            parameter.GetParameter(out, library, kBarcodeOrCallNumber);
        });
        // Read before the barcode attempt; it only decides whether a failed barcode gets a second
        // try.
        bool orCallNumber = parameter.Value()[0] == 'Y';
        last = Waited([&](RequestResult &out) {
            lookup.LookupByBarcode(out, library, Cut(text, kBarcodeWidth));
        });
        // The call number's result replaces the barcode's, so when both fail only the second error
        // is shown.
        if (last.error_code != 0 && orCallNumber)
            last = Waited([&](RequestResult &out) {
                lookup.LookupByCallNumber(out, library, text);
            });
    } else if (itemSequence != 0) {
        last = Waited([&](RequestResult &out) {
            lookup.LookupByRecordKey(out, library, recordNumber, itemSequence);
        });
    } else {
        last = Waited([&](RequestResult &out) {
            lookup.LookupByDocNumber(out, library, recordNumber);
        });
    }
    if (last.error_code != 0) return Shown(last);
    LastRequestResult = last;
    item_text_ = Cut(lookup.BarText(), 255);
    item_library_ = Cut(library, 7);
    // Taken from the reply, not the arguments, because a search by text finds its own record and
    // sequence.
    item_record_ = lookup.RecordNumber();
    item_sequence_ = lookup.ItemSequence();
    return 0;
}

int CurrentItem::FindHolding(const std::string &library, int32_t recordNumber,
                             int32_t sequence) {
    RequestC0217 &item = *RequestC0217::Instance();
    RequestResult result = Waited([&](RequestResult &out) {
        item.Send(out, library, recordNumber, sequence);
    });
    // The return value runs opposite to Find: 0 here means failure, 1 success.
    if (Shown(result) != 0) return 0;
    holding_text_ = item.ItemText();
    holding_library_ = Cut(library, 7);
    holding_record_ = recordNumber;
    holding_sequence_ = sequence;
    return 1;
}
