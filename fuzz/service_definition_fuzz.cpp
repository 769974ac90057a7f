// A service definition file of arbitrary bytes read by the batch-service dialog, twice by one
// dialog: the reading ends; a definition that loads has no position above 50, at most five
// picker edits of a kind and thirty expand edits, and collects at most 50 values of at most
// 1000 bytes; a failure names a line of the file or none; the second reading answers as the
// first.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "client/printing/services/service_dialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string path = "/tmp/kv-service-def-fuzz-" + std::to_string(getpid()) + ".xml";
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) __builtin_trap();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    const std::string_view input(reinterpret_cast<const char *>(data), size);

    static AServiceDlg dlg("L-BIB");
    bool first = dlg.LoadDefinition(path);
    const std::string line = dlg.ErrorLine();
    if (first) {
        int pickers[4] = {0, 0, 0, 0}, expand = 0;
        for (const ServiceRow &row : dlg.Rows())
            for (const ServiceControl &c : row.controls) {
                if (c.argument > AServiceDlg::kMaxPosition) __builtin_trap();
                for (const ServiceItem &it : c.items)
                    if (it.argument > AServiceDlg::kMaxPosition) __builtin_trap();
                switch (c.kind) {
                case ServiceKind::BudgetCode: ++pickers[0]; break;
                case ServiceKind::VendorCode: ++pickers[1]; break;
                case ServiceKind::BorrowerCode: ++pickers[2]; break;
                case ServiceKind::SupplierCode: ++pickers[3]; break;
                case ServiceKind::ExpandEdit: ++expand; break;
                default: break;
                }
            }
        for (int n : pickers)
            if (n > AServiceDlg::kMaxPickerEdits) __builtin_trap();
        if (expand > AServiceDlg::kMaxExpandEdits) __builtin_trap();
        if (!dlg.CollectValues()) __builtin_trap();
        const std::vector<std::string> values = dlg.Parameters();
        if (values.size() > static_cast<size_t>(AServiceDlg::kMaxPosition)) __builtin_trap();
        for (const std::string &v : values)
            if (v.size() > 1000) __builtin_trap();
    } else if (!line.empty() && input.find(line) == std::string_view::npos) {
        __builtin_trap();
    }
    if (dlg.LoadDefinition(path) != first || dlg.ErrorLine() != line) __builtin_trap();
    return 0;
}
