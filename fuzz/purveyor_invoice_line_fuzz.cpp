// Arbitrary texts to the invoice page's readers (apps/purveyor/invoices): an invoice line's key
// and a currency ratio's twelve-digit field. The key's texts stay within their widths, the
// ratio is never negative and reads back from its own wire text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "apps/purveyor/invoices/invoice_amounts.h"
#include "apps/purveyor/invoices/invoice_line_key.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str();  // list keys and fixed fields are C strings
    const purveyor::InvoiceLineKey key = purveyor::InvoiceLineKey::Parse(text.c_str());
    if (key.vendor.size() > 20 || key.invoice.size() > 30) std::abort();
    const double ratio = purveyor::RatioFromWire(text.c_str());
    if (ratio < 0 || ratio >= 1000000.0) std::abort();
    const std::string wire = purveyor::RatioWireText(ratio);
    if (wire.size() != 12 || std::fabs(purveyor::RatioFromWire(wire.c_str()) - ratio) > 0.0000005) std::abort();
    return 0;
}
