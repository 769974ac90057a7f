// The invoice line key (invoice_line_key.h): a forwarding alias of the shared parser.
#include "apps/purveyor/invoices/invoice_line_key.h"

#include "client/shared/key_parsers.h"

namespace purveyor {

namespace {

std::string Trimmed(const char *text) {
    std::string s(text);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

InvoiceLineKey InvoiceLineKey::Parse(const char *key) {
    ::InvoiceLineKey k;
    ParseInvoiceLineKey(&k, key);
    InvoiceLineKey out;
    out.vendor = Trimmed(k.vendor_code);
    out.invoice = Trimmed(k.invoice_number);
    out.line = k.number;
    out.docNumber = k.doc_number;
    out.sequence = k.order_sequence;
    return out;
}

}  // namespace purveyor
