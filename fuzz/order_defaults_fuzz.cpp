// The order form's defaults file (tab/orderdef.dmp) of arbitrary bytes: fewer than one record's
// give nothing; a whole record gives its default fields, each a terminated text within its
// field, and never the order number or the header's password.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "apps/purveyor/orders/order_defaults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    RequestC0503Record order;
    order.Reset();
    std::strcpy(order.Msg().f102_1, "KEPT");
    std::strcpy(order.Msg().header.user_password, "LOGIN");
    const bool taken = OrderDefaultsFromBytes(bytes, order);
    if (taken != (size >= size_t(kRecordSizeC0503))) __builtin_trap();
    const C0503Message &m = order.Msg();
    if (std::strcmp(m.f102_1, "KEPT") != 0 || std::strcmp(m.header.user_password, "LOGIN") != 0) __builtin_trap();
    if (std::strlen(m.f118) >= sizeof m.f118 || std::strlen(m.f114) >= sizeof m.f114 ||
        std::strlen(m.ben_link) >= sizeof m.ben_link || std::strlen(m.f113) >= sizeof m.f113)
        __builtin_trap();
    return 0;
}
