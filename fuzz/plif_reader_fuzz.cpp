// The borrower interchange readers on arbitrary bytes: the text form read borrower by borrower
// from the bytes as a file, and the bytes parsed as an XML document and read borrower by
// borrower.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "server/interchange/plif/plif.h"
#include "server/interchange/xml/xmlp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    PlifSet set;
    std::vector<uint8_t> bytes(data, data + size);
    if (FILE *f = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "r")) {
        for (int n = 0; n < 100 && PLIF_ReadRecord(f, &set, 0) == 0; ++n) {
        }
        std::fclose(f);
    }
    std::string text(reinterpret_cast<const char *>(data), size);
    static XmlParser *parser = XMLP_Create();
    if (XMLP_ParseBuffer(text.c_str(), parser) == 0) {
        int rc = XMLP_GetFirstPLIFRecord(&set);
        for (int n = 0; n < 100 && rc == 0; ++n)
            rc = XMLP_GetNextPLIFRecord(&set);
    }
    PLIF_Free(&set);
    return 0;
}
