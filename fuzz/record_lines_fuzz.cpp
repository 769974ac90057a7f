// The record line form the tests write their records in, on arbitrary text: written as the
// internal exchange format (patrons' passwords hashed) and back, every record the exchange
// text holds is read by the internal format reader into a record within its capacity.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/usr.h"
#include "server/foundation/bio.h"
#include "server/interchange/formats/nuv.h"
#include "server/records/rec.h"
#include "server/requests/wire/demo_runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool once = [] {
        USR_SetHashCost(1);
        return std::freopen("/dev/null", "w", stdout) != nullptr;
    }();
    (void)once;
    if (size == 0) return 0;
    bool patrons = (data[0] & 1) != 0;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    std::string exchange = WIRE_ExchangeRecords(text, patrons);
    std::string lines = WIRE_LineRecords(exchange);
    (void)lines;

    BioFile file;
    BIO_Init(&file);
    std::vector<char> bytes(exchange.begin(), exchange.end());
    file.stream = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "r");
    if (file.stream == nullptr) return 0;
    std::vector<char> record(NUV_MAX_TEXT + 1);
    Record rec{};
    REC_Init(&rec, 8192, REC_EXTERNAL);
    for (int n = 0; n < 100 && NUV_Read(&file, record.data(), nullptr, 0) == 0; ++n) {
        if (std::strlen(record.data()) > NUV_MAX_TEXT) __builtin_trap();
        NUV_CnvToRec(record.data(), &rec, nullptr);
        if (rec.length > rec.capacity) __builtin_trap();
    }
    std::fclose(file.stream);
    REC_Free(&rec);
    return 0;
}
