// MARC 21 in ISO 2709 on arbitrary bytes: the reader takes records from the bytes as a file and
// the converter builds records from them (and from the raw bytes) within the record's capacity;
// whatever it builds writes again within 99,999 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/interchange/formats/marc.h"
#include "server/records/rec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    Record rec{};
    REC_Init(&rec, 16384, REC_EXTERNAL);
    DataBuffer out;
    MEM_DataInit(&out, 0);
    std::string raw(reinterpret_cast<const char *>(data), size);
    if (MARC_CnvToRec(raw.c_str(), &rec, nullptr, 0) == 0 && rec.length > rec.capacity)
        __builtin_trap();
    BioFile file;
    BIO_Init(&file);
    std::vector<uint8_t> bytes(data, data + size);
    file.stream = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "r");
    if (file.stream != nullptr) {
        std::vector<char> text(MARC_MAX_RECORD + 1);
        for (int n = 0; n < 100 && MARC_Read(&file, text.data()) == 0; ++n) {
            if (MARC_CnvToRec(text.data(), &rec, nullptr, 0) != 0) continue;
            if (rec.length > rec.capacity) __builtin_trap();
            if (MARC_CnvFromRec(&out, &rec, nullptr) == 0 && out.length > MARC_MAX_RECORD)
                __builtin_trap();
        }
        std::fclose(file.stream);
    }
    MEM_DataFree(&out);
    REC_Free(&rec);
    return 0;
}
