// The files the catalogue dialogs read, of arbitrary bytes (the first byte picks which): a
// local record file's header for the preview, the CAT lines of a record, and a choice table
// file (form formats, record formats); every value stays within its line.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "apps/registrar/dialogs/catalogue_dialogs.h"
#include "apps/registrar/dialogs/dialog_support.h"
#include "apps/registrar/dialogs/directory_listing.h"

namespace {

std::string TablePath() {
    static std::string path = [] {
        char name[] = "/tmp/kv-choice-XXXXXX";
        const char *made = mkdtemp(name);
        return made ? std::string(made) + "/formats.ENG" : std::string();
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        std::istringstream in(text);
        RecordFileHeader h = ReadRecordFileHeader(in);
        if (h.library.size() > text.size() || h.number.size() > text.size() ||
            h.format.size() > text.size())
            std::abort();
        break;
    }
    case 1: {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            CatParts p = ParseCatLine(line);
            if (p.cataloguer.size() > 100 || p.level.size() > 100 || p.date.size() > 100 ||
                p.time.size() > 100)
                std::abort();
        }
        break;
    }
    default: {
        const std::string path = TablePath();
        if (path.empty()) return 0;
        std::ofstream(path, std::ios::binary) << text;
        for (const std::string &row : registrar_dialogs::ReadTableLines(path, 6))
            if (row.size() < 6 || row[0] == '!' || row.back() == ' ') std::abort();
        break;
    }
    }
    return 0;
}
