// A converted record file of arbitrary bytes: the normaliser and the readers never fail unsafely,
// a normalised file keeps its records, every record's fields keep five-character tags, and the
// copies of the records asked for are never more than asked; the first line also as a procedure.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "apps/registrar/editor/record_convert.h"

namespace {

std::string Folder() {
    static std::string folder = [] {
        char name[] = "/tmp/kv-converted-XXXXXX";
        const char *made = mkdtemp(name);
        return made ? std::string(made) + "/" : std::string();
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (Folder().empty()) return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    ConvertProcedure p;
    if (ParseConvertProcedure(text.substr(0, text.find('\n')), &p)) {
        std::string kind, procedure;
        SplitConvertSpec(p.spec, &kind, &procedure);
        if (p.name.empty() || p.spec.empty()) __builtin_trap();
    }
    const std::string path = Folder() + "converted.txt";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    const size_t before = ConvertedRecordTitles(path).size();
    NormaliseConvertedFile(path);
    const std::vector<std::string> titles = ConvertedRecordTitles(path);
    if (titles.size() < before) __builtin_trap();
    for (int n = 1; n <= int(titles.size()) && n <= 3; ++n)
        for (const ConvertedRecord::Field &f : ReadConvertedRecord(path, n).fields)
            if (f.tag.size() > 5) __builtin_trap();
    const std::vector<int> wanted = {0, 1, 3};
    if (ReadConvertedRecordLines(path, wanted).size() > wanted.size()) __builtin_trap();
    return 0;
}
