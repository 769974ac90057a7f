// Arbitrary budget list lines to the budget list's reading of a line (apps/purveyor/admin):
// its key, or the first column of a line with a blank key. The reader never reads past the
// line, and the parts it keeps stay within their widths.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "apps/purveyor/admin/budget_views.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string line(reinterpret_cast<const char *>(data), size);
    line = line.c_str();  // a list line is a C string
    BudgetListKey key = BudgetListKey::FromLine(line);
    if (key.code.size() > 50 || key.part5.size() > 5 || key.part2.size() > 2 || key.type.size() > 1) std::abort();
    return 0;
}
