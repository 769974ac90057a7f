// The holdings item form's defaults file and the local owner file name a server reply gives,
// of arbitrary bytes (the first byte picks which): a defaults file either overlays the record
// keeping its sub-library and an empty barcode, or leaves the record exactly as it was; a
// local name taken is a plain file name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "apps/registrar/items/hol_item_expand.h"
#include "apps/registrar/items/owner_dialogs.h"
#include "client/requests/cataloguing/catalogue_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        // Short inputs are stretched to the file's length so that the overlay runs.
        if (data[0] % 4 == 0 && bytes.size() < size_t(HolItemExpand::kDefaultSize))
            bytes.resize(size_t(HolItemExpand::kDefaultSize), ' ');
        RequestC0216Record record;
        std::snprintf(record.Msg().sub_library, sizeof record.Msg().sub_library, "%s", "MAIN");
        std::snprintf(record.Msg().barcode, sizeof record.Msg().barcode, "%s", "BC-1");
        record.Pack();
        const std::string before(record.Wire(), size_t(record.Size()));
        if (HolItemExpand::OverlayDefaults(record, bytes)) {
            if (std::strcmp(record.Msg().sub_library, "MAIN") != 0 || record.Msg().barcode[0] != '\0')
                std::abort();
        } else {
            record.Pack();
            if (std::string(record.Wire(), size_t(record.Size())) != before) std::abort();
        }
    } else {
        const std::string name = LocalOwnerDlg::LocalFileName(bytes, 123);
        if (!bytes.empty() && !name.empty() && name != bytes) std::abort();
        if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
            name.find("..") != std::string::npos)
            std::abort();
    }
    return 0;
}
