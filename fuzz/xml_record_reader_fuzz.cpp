// The XML parser and record reader on arbitrary documents: every parse either fails or gives
// a document whose records read without a fault, each within the record's capacity, and whose
// id list has one entry per record read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "server/foundation/lst.h"
#include "server/interchange/xml/xmlp.h"
#include "server/records/rec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static XmlParser *parser = XMLP_Create();
    static bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr; // errors are printed
    (void)quiet;
    std::string text(reinterpret_cast<const char *>(data), size); // ends at the first zero byte
    if (XMLP_ParseBuffer(text.c_str(), parser) != 0) return 0;
    Record rec{};
    REC_Init(&rec, 4096, REC_EXTERNAL);
    char base[6];
    int n = 0;
    int rc = XMLP_GetFirstRecord(&rec, base);
    for (; n < 1000 && rc <= 0 && rc != -3; rc = XMLP_GetNextRecord(&rec, base)) {
        if (rec.length > rec.capacity) __builtin_trap();
        ++n;
    }
    IdList ids{};
    int count = XMLP_RecordSet(&ids);
    if (rc == 1 && count != n) __builtin_trap();
    LST_Free(&ids);
    REC_Free(&rec);
    return 0;
}
