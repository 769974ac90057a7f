// The internal exchange format on arbitrary bytes: the reader takes records from the bytes as
// a file, each text stays within 50,000 bytes, and every text builds a record within its
// capacity that both writers write and the builder reads again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/interchange/formats/nuv.h"
#include "server/records/rec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    BioFile file;
    BIO_Init(&file);
    std::vector<uint8_t> bytes(data, data + size);
    file.stream = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "r");
    if (file.stream == nullptr) return 0;
    std::vector<char> text(NUV_MAX_TEXT + 1);
    Record rec{}, again{};
    REC_Init(&rec, 8192, REC_EXTERNAL);
    REC_Init(&again, 16384, REC_EXTERNAL);
    DataBuffer out;
    MEM_DataInit(&out, 0);
    for (int n = 0; n < 100 && NUV_Read(&file, text.data(), nullptr, 0) == 0; ++n) {
        if (std::strlen(text.data()) > NUV_MAX_TEXT) __builtin_trap();
        NUV_CnvToRec(text.data(), &rec, n % 2 ? "I" : nullptr);
        if (rec.length > rec.capacity) __builtin_trap();
        if (NUV_MakeFromRec(&out, &rec) == 0) {
            NUV_CnvToRec(out.data, &again, nullptr);
            if (again.length > again.capacity) __builtin_trap();
        }
        NUV_CnvFromRec(&out, &rec, "I");
    }
    std::fclose(file.stream);
    MEM_DataFree(&out);
    REC_Free(&rec);
    REC_Free(&again);
    return 0;
}
