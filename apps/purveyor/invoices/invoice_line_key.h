// The key that ends each line of an invoice's or an order's invoice lines: vendor code 20 |
// invoice number 30 | line number 5 | document number 9 | order line sequence 5. In Purveyor's
// namespace: the shared parser's result has the same name.
#pragma once

#include <cstdint>
#include <string>

namespace purveyor {

struct InvoiceLineKey {
    std::string vendor, invoice;  // trailing blanks cut
    int32_t line = 0, docNumber = 0, sequence = 0;
    /// What ParseInvoiceLineKey reads; a null key gives an empty key.
    static InvoiceLineKey Parse(const char *key);
    bool Empty() const { return vendor.empty() && invoice.empty() && line == 0 && docNumber == 0 && sequence == 0; }
};

}  // namespace purveyor
