// The renewal result keys of the patron's loan page, of arbitrary bytes: a key that is taken
// gives a position of four digits and a document number and sequence within their widths;
// the LINE reply's loan line is one of the reply's rows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "apps/lender/patron/user_loan.h"
#include "apps/lender/patron/user_loan_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    int position = -1;
    int32_t doc = -1, sequence = -1;
    if (ParseRenewResultKey(text, &position, &doc, &sequence)) {
        if (position < 0 || position > 9999 || doc < 0 || doc > 999999999 || sequence < 0 ||
            sequence > 999999)
            __builtin_trap();
    }
    std::vector<std::string> rows;
    for (size_t at = 0; at < text.size() && rows.size() < 8;) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        rows.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    const std::string line = user_loan::LoanLineOf(rows);
    if (!rows.empty() && line != rows[rows.size() > 1 ? 1 : 0]) __builtin_trap();
    return 0;
}
