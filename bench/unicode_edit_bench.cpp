// The Unicode edit at its maximum length of mixed-direction text (Latin, Hebrew, Arabic and
// digits), on the headless interface: the time of one keystroke, each laid out again through
// shaping and FriBidi and redrawn. Keystrokes: a caret move (Left and Right in turn), a
// character refused at the maximum, and Back followed by the character again (two changes).
#include <string>

#include <benchmark/benchmark.h>

#include "client/controls/unicode_edit.h"
#include "client/ui/backend.h"
#include "client/ui/painter.h"

namespace {

struct Field {
    UiApp app{std::make_unique<HeadlessBackend>()};
    UiWindow dialog{UiKind::Dialog};
    std::unique_ptr<AUnicodeEdit> edit;
    explicit Field(int length) {
        dialog.Create(nullptr, 1, {0, 0, 800, 100}, "bench");
        // Words of three scripts in turn until the maximum.
        const std::string words[] = {"catalogue ", "\xD7\xA1\xD7\xA4\xD7\xA8 ", "\xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8 ", "2024 "};
        std::string text;
        for (int i = 0; int(text.size()) < length * 2; ++i) text += words[i % 4];  // cut at the maximum
        edit = std::make_unique<AUnicodeEdit>(&dialog, 2, text.c_str(), length);
        edit->Create(&dialog, 2, {10, 10, 610, 34}, "");
        edit->ComputeTextRect();
        app.SetFocus(edit.get());
        edit->SetSelection(length / 2, length / 2);
    }
    void Key(int vk, char32_t ch = 0) { app.KeyDown({vk, 0, 0, ch}); }
};

void BM_CaretMove(benchmark::State &state) {
    Field f(int(state.range(0)));
    bool left = true;
    for (auto _ : state) {
        f.Key(left ? VK_LEFT : VK_RIGHT);
        left = !left;
        PainterOf(*f.edit).ClearOps();
    }
    state.counters["length"] = double(f.edit->Text16().size());
}

void BM_RefusedAtMaximum(benchmark::State &state) {
    Field f(int(state.range(0)));
    for (auto _ : state) {
        f.app.TypeChar(U'x');
        PainterOf(*f.edit).ClearOps();
    }
}

void BM_BackAndRetype(benchmark::State &state) {
    Field f(int(state.range(0)));
    for (auto _ : state) {
        f.Key(VK_BACK);
        f.app.TypeChar(U'x');
        PainterOf(*f.edit).ClearOps();
    }
    state.counters["keystrokes"] = benchmark::Counter(double(state.iterations()) * 2, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_CaretMove)->Arg(80)->Arg(255)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefusedAtMaximum)->Arg(80)->Arg(255)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BackAndRetype)->Arg(80)->Arg(255)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
