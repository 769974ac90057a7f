// The vendor list's key (vendor_key.h).
#include "apps/purveyor/admin/vendor_key.h"

#include "client/shared/key_parsers.h"

namespace purveyor {

VendorKey VendorKey::Parse(const char *key) {
    ::VendorKey shared;
    ParseVendorKey(&shared, key);
    VendorKey out;
    out.code = shared.vendor_code;
    out.name = shared.vendor_name;
    return out;
}

}  // namespace purveyor
