/*
 * Runs the serials check-in requests and keeps parts of their replies for the screens. Each call
 * prepares a record, fills its header and fields, exchanges it with Server and turns the reply
 * into a result. The issue operations go through one cycle, Run, and differ in the flags and the
 * field callback they pass. They also share one record, so PUT sends what an earlier call and the
 * screen left in it.
 */
#include "client/requests/serials/checkin_requests.h"

#include <cstdio>
#include <cstring>

// ---- C0309 ----

RequestResult RequestC0309::Run(RequestResult &out, const std::string &library,
                                const char *action, bool reset, bool also99, bool takeRows,
                                bool withText,
                                const std::function<void(C0309Message &)> &fields) {
    // Has to come before the header and fields are filled, as a reset would wipe them. Without a
    // reset only the last reply's errors are cleared, so item data changed since then is still
    // sent.
    if (reset)
        record_.Reset();
    else
        ClearReplyErrors(record_);
    FillHeader(record_, action, library);
    C0309Message &m = record_.Msg();
    // The callback runs here, before Run returns, so the lambdas can capture their caller's
    // arguments by reference.
    fields(m);
    const int32_t code = Exchange(record_, library, false);
    // After a 99, AUTO takes the print file and the lines, while PUT keeps its previous ones. A
    // code that is not accepted leaves the old values standing, so check the result before reading
    // them.
    if (code == 0 || (also99 && code == 99)) {
        std::snprintf(printFile_, sizeof printFile_, "%s", m.printfile);
        if (takeRows) rows_.Take(m.list_lines, m.no_lines);
    }
    const MessageHeader &h = record_.Header();
    if (withText)
        return SetResultWithText(out, h.error_code, h.error_control_id, h.error_alpha,
                                 h.error_text, h.message_text);
    return SetResult(out, h.error_code, h.error_control_id, h.error_alpha, h.error_text);
}

namespace {

void setItem(C0309Message &m, int32_t docNumber, int32_t itemSequence) {
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
}

} // namespace

RequestResult RequestC0309::Get(RequestResult &out, const std::string &library,
                                int32_t docNumber, int32_t itemSequence,
                                const RequestPrintParams &print) {
    return Run(out, library, "GET", true, true, false, true, [&](C0309Message &m) {
        SetSerialPrint(m.print_id, m.printer_name, print);
        setItem(m, docNumber, itemSequence);
    });
}

// Expects the record to hold the issue already: besides the header, only the print settings, the
// two item keys and the log flag are written over it.
RequestResult RequestC0309::Put(RequestResult &out, const std::string &library,
                                int32_t docNumber, int32_t itemSequence,
                                const RequestPrintParams &print, bool log) {
    return Run(out, library, "PUT", false, false, true, true, [&](C0309Message &m) {
        SetSerialPrint(m.print_id, m.printer_name, print);
        setItem(m, docNumber, itemSequence);
        SetYesNo(m.list_flag, log);
    });
}

RequestResult RequestC0309::Auto(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence,
                                 const RequestPrintParams &print, bool log) {
    return Run(out, library, "AUTO", true, true, true, true, [&](C0309Message &m) {
        SetSerialPrint(m.print_id, m.printer_name, print);
        setItem(m, docNumber, itemSequence);
        SetYesNo(m.list_flag, log);
    });
}

RequestResult RequestC0309::Labels(RequestResult &out, const std::string &library,
                                   int32_t docNumber, int32_t itemSequence,
                                   const RequestPrintParams &print) {
    // takeRows is false, so arrival lines from an earlier call stay readable through Row.
    return Run(out, library, "LABELS", true, true, false, false, [&](C0309Message &m) {
        SetSerialPrint(m.print_id, m.printer_name, print);
        setItem(m, docNumber, itemSequence);
    });
}

// Fills no fields, so the request carries the item numbers the record already holds. A reply of 0
// also replaces the kept print file name.
RequestResult RequestC0309::CheckFlag(RequestResult &out, const std::string &library) {
    return Run(out, library, "CHECK-FLAG", false, false, false, true, [](C0309Message &) {});
}

RequestResult RequestC0309::Unarrive(RequestResult &out, const std::string &library,
                                     int32_t docNumber, int32_t itemSequence, bool log) {
    return Run(out, library, "UNARRIVE", true, true, true, true, [&](C0309Message &m) {
        SetYesNo(m.list_flag, log);
        setItem(m, docNumber, itemSequence);
    });
}

// ---- C0335 ----

RequestResult RequestC0335::Send(RequestResult &out, const std::string &library,
                                 const std::string &indexCode, const std::string &value) {
    // Cleared ahead of the exchange, so a failed find leaves zeros and an empty library instead of
    // an earlier hit.
    docNumber_ = itemSequence_ = setNumber_ = severalHits_ = 0;
    setLibrary_[0] = '\0';
    record_.Reset();
    FillHeader(record_, "", library);
    C0335Message &m = record_.Msg();
    SetRequestField(m.find_value, 200, value);
    SetRequestField(m.find_index, 20, indexCode);
    if (Exchange(record_, library, false) == 0) {
        docNumber_ = m.doc_number;
        itemSequence_ = m.item_sequence;
        setNumber_ = m.set_number;
        std::snprintf(setLibrary_, sizeof setLibrary_, "%s", m.set_library);
        severalHits_ = m.set_flag[0] == 'Y' ? 1 : 0;
    }
    return ResultOf(out, record_);
}

// ---- C0339 ----

RequestResult RequestC0339::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence) {
    // Both 0 and -1 stand for the whole record: -1 goes out as DOC with item sequence 0, while 5
    // goes out as ITEM with 5.
    const bool item = itemSequence != 0 && itemSequence != -1;
    record_.Reset();
    FillHeader(record_, item ? "ITEM" : "DOC", library);
    C0339Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.item_sequence = item ? itemSequence : 0;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0345 ----

RequestResult RequestC0345::Get(RequestResult &out, const std::string &library,
                                const std::string &subLibrary, const std::string &vendorCode) {
    record_.Reset();
    FillHeader(record_, "GET", library);
    C0345Message &m = record_.Msg();
    SetRequestField(m.vendor_extra, 5, subLibrary);
    SetRequestField(m.vendor_code, 20, vendorCode);
    Exchange(record_, library, false);
    const MessageHeader &h = record_.Header();
    return SetResultWithText(out, h.error_code, h.error_control_id, h.error_alpha, h.error_text,
                             h.message_text);
}
