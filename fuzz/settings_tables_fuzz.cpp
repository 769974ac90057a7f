// A base list (locate.dat, SearBase.dat) of arbitrary bytes: the reader never fails unsafely,
// every row it keeps has a base and a code, and each row written again as a line is read back
// as the same row; every line also goes through the address check of library.ini saves.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "apps/registrar/tables/settings_tables.h"

namespace {

std::string Folder() {
    static std::string folder = [] {
        char name[] = "/tmp/kv-settings-tables-XXXXXX";
        const char *made = mkdtemp(name);
        return made ? std::string(made) + "/" : std::string();
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (Folder().empty()) return 0;
    const std::string path = Folder() + "bases.dat";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
    }
    std::vector<BaseRow> rows;
    std::vector<std::string> comments;
    if (!LoadBaseTable(path, &rows, &comments, nullptr)) return 0;
    for (const BaseRow &row : rows) {
        if (row.base.empty() || row.code.empty() || row.base.size() > 20 || row.code.size() > 5 ||
            row.description.size() > 26)
            std::abort();
        BaseRow again;
        if (!ParseBaseLine(FormatBaseLine(row), &again) || again.base != row.base || again.code != row.code ||
            again.description != row.description)
            std::abort();
    }
    for (const std::string &line : comments)
        if (line.empty() || line[0] != '!') std::abort();
    (void)ValidServerAddress(std::string(reinterpret_cast<const char *>(data), size));
    return 0;
}
