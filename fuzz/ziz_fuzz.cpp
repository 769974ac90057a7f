// Arbitrary bytes as a ZIZ script: compiling and running must end (small step limit, small
// sizes) without a crash, and clearing the interpreter must give back every byte it held.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/foundation/par.h"
#include "server/script/ziz/zmachine.h"
#include "server/script/ziz/ziz.h"

namespace {

void discard(const char *) {}

void configure() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string path = "/tmp/ziz_fuzz_" + std::to_string(getpid()) + ".cfg";
    if (FILE *f = std::fopen(path.c_str(), "w")) {
        std::fputs("(Limits)\nZizMaxSteps = 20000\n", f);
        std::fclose(f);
    }
    COMM.config_set = PAR_ReadFile(path.c_str(), 0);
    unlink(path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    configure();
    if (psisetup(64, 1000, 20) != 1) __builtin_trap();
    ziz(static_cast<int>(size), reinterpret_cast<const char *>(data), 'N', discard, discard,
        nullptr);
    psiclear();
    if (zz::memoryHeld() != 0) __builtin_trap();
    return 0;
}
