// The record editor: one keystroke's Refresh (layout of every line, the rows compared and the
// changed cells drawn into the headless back end's recording painter) on records of 50, 500
// and 5000 lines, and a record of 500 fields opened to its first paint. The target is one
// frame, 16 ms, for ordinary records. scripts/bench-record-editor runs it.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/record/record_document.h"
#include "client/ui/backend.h"
#include "client/ui/dialog.h"
#include "client/ui/painter.h"

namespace {

/// A record of the lines: a leader, then fields of a first line and two continuation lines.
void Fill(RecordDocument &doc, int lines) {
    doc.InsertLine(u"LLDR   00000nam a2200000 a 4500", 0);
    for (int i = 1; i < lines; ++i) {
        std::u16string line = i % 3 == 1 ? u"L24510a" : u"L\x0001  \x0001 b";
        for (char c : "A title of some length for line " + std::to_string(i) + " of the record")
            line += char16_t(c);
        doc.InsertLine(line, i);
    }
    doc.cursorColumn = 7;
    doc.cursorLine = 1;
    doc.loaded = true;
}

struct Screen {
    UiApp app{std::make_unique<HeadlessBackend>()};
    UiFrameWindow frame;
    RecordEditor editor;
    RecordDocument doc{&editor};
    Screen() {
        frame.Create(nullptr, 0, {0, 0, 1024, 768}, "frame");
        editor.Create(&frame, 100, {0, 0, 1000, 700});
    }
    ~Screen() {
        editor.Destroy();
        frame.Destroy();
    }
};

void BM_KeystrokeRefresh(benchmark::State &state) {
    Screen s;
    Fill(s.doc, int(state.range(0)));
    s.editor.SetDocument(&s.doc);
    s.editor.ViewHook();
    s.editor.RefreshAll();
    s.doc.cursorColumn = int(s.doc.Line(1).size());
    for (auto _ : state) {
        s.doc.LineAt(1).push_back(u'x');
        s.doc.cursorColumn++;
        s.editor.Refresh();
        state.PauseTiming();
        s.doc.LineAt(1).pop_back();
        s.doc.cursorColumn--;
        s.editor.Refresh();
        PainterOf(s.editor.Canvas()).ClearOps();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeystrokeRefresh)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_Open500FieldsToFirstPaint(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Screen>();
        Fill(s->doc, 1500); // 500 fields of three subfields
        state.ResumeTiming();
        s->editor.SetDocument(&s->doc);
        s->editor.ViewHook();
        s->app.Paint(&s->editor.Canvas());
        benchmark::DoNotOptimize(PainterOf(s->editor.Canvas()).Ops().size());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Open500FieldsToFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace
