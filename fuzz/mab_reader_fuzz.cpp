// MAB2 text and MAB-I on arbitrary bytes: both readers take records from the bytes as a file,
// the converters build records from what they read (and from the raw bytes) within the
// record's capacity, and the writers write what was built.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/interchange/formats/mab.h"
#include "server/records/rec.h"

namespace {

FILE *stream(std::vector<uint8_t> &bytes) {
    return fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "r");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    Record rec{};
    REC_Init(&rec, 16384, REC_EXTERNAL);
    DataBuffer out;
    MEM_DataInit(&out, 0);
    std::string raw(reinterpret_cast<const char *>(data), size);
    MAB2_CnvToRec(raw.c_str(), &rec);
    MABI_CnvToRec(raw.c_str(), &rec, nullptr);
    if (rec.length > rec.capacity) __builtin_trap();
    std::vector<uint8_t> bytes(data, data + size);
    BioFile file;
    BIO_Init(&file);
    file.stream = stream(bytes);
    if (file.stream != nullptr) {
        std::vector<char> text(MAB2_MAX_TEXT + 1);
        for (int n = 0; n < 100; ++n) {
            int rc = MAB2_Read(&file, text.data(), nullptr);
            if (rc > 0 || rc == -2) break;
            if (rc < 0) continue;
            if (MAB2_CnvToRec(text.data(), &rec) < 0) continue;
            if (rec.length > rec.capacity) __builtin_trap();
            MAB2_CnvFromRec(&out, &rec, n + 1);
        }
        std::fclose(file.stream);
    }
    file.stream = stream(bytes);
    if (file.stream != nullptr) {
        std::vector<char> text(MABI_MAX_RECORD + 1);
        for (int n = 0; n < 100; ++n) {
            int rc = MABI_Read(&file, text.data());
            if (rc > 0 || rc == MABI_E_READ) break;
            if (rc < 0) continue;
            if (MABI_CnvToRec(text.data(), &rec, nullptr) < 0) continue;
            if (rec.length > rec.capacity) __builtin_trap();
            if (MABI_CnvFromRec(&out, &rec, nullptr) == 0 && out.length > MABI_MAX_RECORD)
                __builtin_trap();
        }
        std::fclose(file.stream);
    }
    MEM_DataFree(&out);
    REC_Free(&rec);
    return 0;
}
