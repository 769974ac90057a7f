// Arbitrary vendor list lines to the vendor list's reading of a line (apps/purveyor/admin):
// its key, or the first two columns of a line without one. The reader never reads past the
// line, and the code and name it keeps stay within their widths.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "apps/purveyor/admin/vendor_key.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string line(reinterpret_cast<const char *>(data), size);
    line = line.c_str();  // a list line is a C string
    purveyor::VendorKey key = purveyor::VendorKey::FromLine(line);
    if (key.code.size() > 20 || key.name.size() > 150 || !key.subLibrary.empty()) std::abort();
    return 0;
}
