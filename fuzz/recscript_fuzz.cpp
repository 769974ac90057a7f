// Arbitrary script files: reading either refuses the file with an error kind or stores a tree;
// what reads is run on a small record with small run bounds and written back, and must neither
// crash, leak nor run without end.
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/script/record/scr.h"

namespace {

std::string g_script, g_written;

void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::string base = "/tmp/recscript_fuzz_" + std::to_string(getpid());
    g_script = base + ".scr";
    g_written = base + ".out";
    const std::string cfg = base + ".cfg";
    FILE *f = std::fopen(cfg.c_str(), "w");
    if (!f) __builtin_trap();
    std::fputs("(Limits)\nScriptSteps=2000\nScriptCalls=16\nScriptNesting=16\n", f);
    std::fclose(f);
    COMM.config_set = PAR_ReadFile(cfg.c_str(), 0);
    std::remove(cfg.c_str());
}

// The name after the first "PROC ", so that most inputs name a procedure they hold.
std::string firstProc(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    size_t at = text.find("PROC ");
    std::string name;
    if (at != std::string::npos)
        for (size_t i = at + 5; i < text.size() && name.size() < 20 &&
                                std::isalnum(static_cast<unsigned char>(text[i]));
             ++i)
            name += text[i];
    return name.empty() ? "T" : name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    setUp();
    FILE *f = std::fopen(g_script.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    std::string name = firstProc(data, size);
    ScriptFileRequest req{g_script.c_str(), name.c_str(), 0, 0, nullptr};
    if (SCR_Read(&req) != 0) {
        if (req.error_kind < 1 || req.error_kind > 5) __builtin_trap();
        return 0;
    }
    Record rec{};
    REC_Init(&rec, 4000, REC_EXTERNAL);
    rec.id = 7;
    RCS_Insert(&rec, "100$a", "Smith");
    RCS_Insert(&rec, "245$a", "Title");
    RCS_Insert(&rec, "500", "Note");
    DataBuffer out{}, messages{};
    ScriptRunRequest run{};
    run.handle = req.handle;
    run.param_count = 2;
    run.params[0] = "L-BIB";
    run.params[1] = "12";
    run.record = &rec;
    run.output = &out;
    run.messages = &messages;
    int changed = 0;
    if (SCR_Exec(&run, &changed) != 0 && run.error_kind != 3) __builtin_trap();
    ScriptFileRequest w{g_written.c_str(), nullptr, req.handle, 0, nullptr};
    SCR_Write(&w);
    SCR_Free(&req);
    MEM_DataFree(&out);
    MEM_DataFree(&messages);
    REC_Free(&rec);
    return 0;
}
