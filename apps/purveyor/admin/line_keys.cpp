// The administration lists' line keys (line_keys.h).
#include "apps/purveyor/admin/line_keys.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kInvoiceAt = 49, kInvoiceWidth = 30;

}  // namespace

MessageLineKey MessageLineKey::Parse(const char *key) {
    NewMessageKey parsed{};
    ParseNewMessageKey(&parsed, key);
    MessageLineKey out;
    out.kind = parsed.kind;
    out.docNumber = parsed.doc_number;
    out.sequence = parsed.sequence;
    out.logRecord = parsed.text;
    out.date = parsed.date;
    // The record number travels back as Server wrote it, blanks and all.
    if (key && std::strlen(key) > 15) out.logRecord = std::string(key + 15, std::min<size_t>(15, std::strlen(key) - 15));
    return out;
}

EDIErrorKey EDIErrorKey::Parse(const char *key) {
    EdiErrorKey parsed{};
    ParseEdiErrorKey(&parsed, key);
    EDIErrorKey out;
    out.docNumber = parsed.doc_number;
    out.sequence = parsed.sequence;
    out.vendor = parsed.text_1;
    // The shared parser keeps 15 characters of the invoice number; the key holds 30.
    if (key && std::strlen(key) > kInvoiceAt) {
        std::string number(key + kInvoiceAt, std::min(kInvoiceWidth, std::strlen(key) - kInvoiceAt));
        while (!number.empty() && number.back() == ' ') number.pop_back();
        out.invoiceNumber = number;
    }
    return out;
}
