// The main frame's key filter (client/frame AMDIMainFrame::PreTranslateKey) in full mode on the
// headless interface, with 100 accelerators in the frame's table and 100 in the common one (the
// most a table holds): the time a key-down spends in the filter for a plain letter that no
// table knows (both tables and the pane checks run), for Ctrl+8 (no pane key) and for Tab in a
// toolbar field (the focus moves to the next field).
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/main_frame.h"
#include "client/text/accelerators.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/ui.h"

namespace fs = std::filesystem;

namespace {

struct Frame {
    std::string root;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<AMDIMainFrame> frame;
    UiWindow *first = nullptr, *second = nullptr;

    Frame() {
        root = (fs::temp_directory_path() / ("kv-keybench-" + std::to_string(::getpid()))).string();
        fs::create_directories(root + "/data");
        fs::create_directories(root + "/run");
        fs::permissions(root + "/run", fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        fs::copy(std::string(KV_BENCH_SOURCE_DIR) + "/client/resources/install", root + "/install",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        SetDataRoot(root + "/data");
        SetInstallRoot(root + "/install");
        SetProgramNumber(3);
        SetResourceFolder(std::string(KV_BENCH_SOURCE_DIR) + "/client/resources");
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        SetFrameKeyboardMode(1);
        frame = std::make_unique<AMDIMainFrame>(nullptr, 7101);
        frame->CreateFrame({0, 0, 1000, 700});
        app->SetMainWindow(frame.get());
        // 100 keys in each table, none of them typed below: Ctrl+Alt+Shift with F1 to F24 and
        // the numpad keys, Alt with the F keys ...
        for (AcceleratorTable *table : {frame->FrameAccelerators(), CommonAccelerators()}) {
            for (int i = 0; i < AcceleratorTable::kMaxKeys + 1; ++i) {
                table->AddKey(40000 + i, "Ctrl+VK_F1", false);
                uint8_t mods = uint8_t(ACCEL_VIRTKEY | (i % 2 ? ACCEL_ALT : ACCEL_CONTROL | ACCEL_SHIFT));
                table->ChangeKeyCode(40000 + i, mods, uint16_t(0x70 + i % 24 + (i / 48) * 0x100));
            }
            table->Rebuild();
        }
        first = frame->AddChild(UiKind::Edit, 500, {0, 0, 100, 20});
        second = frame->AddChild(UiKind::Edit, 501, {100, 0, 200, 20});
        frame->RegisterView(first);
        frame->RegisterView(second);
        app->SetFocus(first);
    }
    ~Frame() {
        frame->Destroy();
        frame.reset();
        app.reset();
        SetFrameKeyboardMode(0);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

void Run(benchmark::State &state, int vk, unsigned modifiers) {
    Frame f;
    UiKey key;
    key.vk = vk;
    key.modifiers = modifiers;
    for (auto _ : state) benchmark::DoNotOptimize(f.frame->PreTranslateKey(key));
    state.counters["frame_keys"] = double(f.frame->FrameAccelerators()->Count());
    state.counters["common_keys"] = double(CommonAccelerators()->Count());
}

void BM_KeyFilterPlainLetter(benchmark::State &state) { Run(state, 'X', 0); }
void BM_KeyFilterCtrl8(benchmark::State &state) { Run(state, '8', UI_MOD_CTRL); }
void BM_KeyFilterTabInField(benchmark::State &state) { Run(state, VK_TAB, 0); }

}  // namespace

BENCHMARK(BM_KeyFilterPlainLetter)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_KeyFilterCtrl8)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_KeyFilterTabInField)->Unit(benchmark::kNanosecond);
