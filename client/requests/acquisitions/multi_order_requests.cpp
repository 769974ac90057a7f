/*
 * Sends the two requests behind a multi-order. C0531 turns chosen positions of a set, or the whole
 * set, into a selection key and keeps it after a good reply. The caller then hands that key to
 * C0532 for each step. C0531 empties its record before filling it, whereas C0532 builds each step
 * on what its record already holds.
 */
#include "client/requests/acquisitions/multi_order_requests.h"

#include "client/requests/display_requests.h"
#include "server/foundation/lst.h"

// ---- C0531 ----

RequestResult RequestC0531::Send(RequestResult &out, const std::string &library,
                                 const char *action, const std::string &setNumber,
                                 const int32_t *positions, int32_t count) {
    const bool all = std::string(action) == "ALL";
    // Zeroing the count first lets "ALL" pass the check below with a null pointer and sends an
    // empty position list.
    if (all) count = 0;
    // The record has room for 1000 positions; a larger choice is refused, nothing sent.
    if (count < 0 || count > kPositions || (count > 0 && positions == nullptr))
        return SetResult(out, kRequestRefused, 0, "", "At most 1000 titles can be ordered at once");
    record_.Reset();
    FillHeader(record_, action, library);
    C0531Message &m = record_.Msg();
    LST_Clear(&m.selected_positions);
    m.no_selected = count;
    for (int32_t i = 0; i < count; ++i)
        LST_Put(&m.selected_positions, positions[i]);
    SetRequestField(m.set_number, 100, setNumber);
    m.selection_key[0] = '\0';
    // After a failure the key of an earlier selection stays, so look at the result before using
    // SelectionKey().
    if (Exchange(record_, library, false) == 0) selectionKey_ = m.selection_key;
    return ResultOf(out, record_);
}

// ---- C0532 ----

RequestResult RequestC0532::Send(RequestResult &out, const std::string &library, int mode,
                                 const std::string &selectionKey,
                                 const RequestPrintChoice &print) {
    // The empty entry 0 lets mode index the table directly; the bound of 8 below must follow its
    // length.
    static const char *const kActions[] = {"",      "CHECK",    "PRICE",      "ADD-ITEMS", "BUDGET",
                                           "ORDER", "UP-INDEX", "GET-VENDOR", "PRINT-INFO"};
    // No reset: the record carries the multi-order from step to step.
    ClearReplyErrors(record_);
    FillHeader(record_, mode >= 1 && mode <= 8 ? kActions[mode] : "", library);
    C0532Message &m = record_.Msg();
    SetRequestField(m.selection_key, 100, selectionKey);
    SetRequestField(m.print_setup, 100, PrintBlock(print));
    m.print_id = print.print_id;
    if (Exchange(record_, library, false) == 0) {
        totalPrice_ = m.total_price;
        units_ = m.no_units;
    }
    return ResultOf(out, record_);
}
