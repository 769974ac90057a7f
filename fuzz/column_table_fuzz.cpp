// A column table file of arbitrary bytes: the reader never fails unsafely, every column holds one
// cell per kept line, and what the writer makes of a table it read is read again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "apps/registrar/tables/column_table.h"

namespace {

std::string Folder() {
    static std::string folder = [] {
        char name[] = "/tmp/kv-column-table-XXXXXX";
        const char *made = mkdtemp(name);
        return made ? std::string(made) + "/" : std::string();
    }();
    return folder;
}

bool CellsAligned(const ColumnTable &t) {
    for (const ColumnDescriptor &c : t.columns)
        if (c.cells.size() != t.RowCount()) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (Folder().empty()) return 0;
    const std::string path = Folder() + "table.tbl";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
    }
    ColumnTable table;
    table.SetReporter([](const std::string &, const std::string &, int) {});
    bool read = table.ParseTableHeader(path, "");
    if (!CellsAligned(table)) __builtin_trap();
    if (!read) return 0;
    const std::string saved = Folder() + "saved.tbl";
    {
        // The writer's bytes, without the locked replacement's sync to disk.
        std::ofstream out(saved, std::ios::binary | std::ios::trunc);
        out << table.Serialize();
    }
    ColumnTable again;
    again.SetReporter([](const std::string &, const std::string &, int) {});
    if (!again.ParseTableHeader(saved, "")) __builtin_trap();
    if (!CellsAligned(again) || again.columns.size() != table.columns.size() ||
        again.textTable != table.textTable || again.headerLines != table.headerLines)
        __builtin_trap();
    return 0;
}
