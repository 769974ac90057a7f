// A browse list's heading keys and the levels of an overview tree reply, of arbitrary bytes: a
// key's kind is at most 5 bytes and its number at most 9 digits; every row's parent is an
// earlier row or none.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/search/browse_view.h"
#include "client/search/overview.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    ScanHeading h = ReadScanHeading(text);
    if (h.kind.size() > 5 || h.number > 999999999 || h.number < -99999999) __builtin_trap();
    std::vector<int> levels;
    for (size_t i = 0; i < size && i < 800; ++i) levels.push_back(int(int8_t(data[i])));
    std::vector<int> parents = OverviewParentRows(levels);
    if (parents.size() != levels.size()) __builtin_trap();
    for (size_t i = 0; i < parents.size(); ++i)
        if (parents[i] < -1 || parents[i] >= int(i)) __builtin_trap();
    return 0;
}
