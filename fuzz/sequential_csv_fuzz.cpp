// The sequential format and CSV on arbitrary bytes: the readers take records from the bytes as
// a file (the sequential reader with its look-ahead line), the converters build records from
// what they read within the record's capacity, and the writers write what was built.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/interchange/formats/asf.h"
#include "server/interchange/formats/csv.h"
#include "server/records/rec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    Record rec{};
    REC_Init(&rec, 16384, REC_EXTERNAL);
    DataBuffer out;
    MEM_DataInit(&out, 0);
    // The first byte picks the CSV options.
    static const char *const options[] = {nullptr, "S=COMMA/Q=Y", "S=SLASH/E=-", "Q=Y/S=/E="};
    const char *csvOptions = size > 0 ? options[data[0] % 4] : nullptr;
    std::vector<uint8_t> bytes(data, data + size);
    std::vector<char> text(ASF_MAX_TEXT + 1);
    BioFile file;
    BIO_Init(&file);
    file.stream = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "r");
    if (file.stream != nullptr) {
        ASF_Init(0);
        for (int n = 0; n < 100; ++n) {
            int rc = ASF_Read(&file, text.data(), nullptr);
            if (rc > 0 || rc == -2) break;
            if (rc < 0) continue;
            ASF_CnvToRec(text.data(), &rec, n % 2 ? "I" : nullptr);
            if (rec.length > rec.capacity) __builtin_trap();
            ASF_CnvFromRec(&out, &rec);
        }
        std::fclose(file.stream);
    }
    file.stream = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "r");
    if (file.stream != nullptr) {
        for (int n = 0; n < 100 && CSV_Read(&file, text.data(), nullptr) == 0; ++n) {
            CSV_CnvToRec(text.data(), &rec, csvOptions);
            if (rec.length > rec.capacity) __builtin_trap();
            CSV_CnvFromRec(&out, &rec, csvOptions, 8);
        }
        std::fclose(file.stream);
    }
    MEM_DataFree(&out);
    REC_Free(&rec);
    return 0;
}
