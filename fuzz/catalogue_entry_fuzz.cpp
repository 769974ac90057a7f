// The catalogue conversion file on arbitrary bytes: entries of a few names (one a prefix of
// another, one empty) are looked up, and every value stays within its room.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/foundation/par.h"
#include "server/interchange/catalogue/catconv.h"

namespace {

std::string gFile;

void setUp() {
    char dir[] = "/tmp/catconv_fuzz_XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    gFile = std::string(dir) + "/catconv.txt";
    std::string cfg = std::string(dir) + "/fuzz.cfg";
    FILE *f = std::fopen(cfg.c_str(), "w");
    if (f == nullptr) std::abort();
    std::fprintf(f, "(Convert)\nCatConv=%s\n", gFile.c_str());
    std::fclose(f);
    COMM.config_set = PAR_ReadFile(cfg.c_str(), 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = (setUp(), true);
    (void)ready;
    FILE *f = std::fopen(gFile.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    for (const char *name : {"mab", "mab2", "", "x"}) {
        CatConvEntry e;
        CNV_CatEntry(name, &e);
        if (std::strlen(e.type) >= sizeof e.type || std::strlen(e.tab) >= sizeof e.tab ||
            std::strlen(e.ziz) >= sizeof e.ziz || std::strlen(e.head) >= sizeof e.head)
            __builtin_trap();
    }
    return 0;
}
