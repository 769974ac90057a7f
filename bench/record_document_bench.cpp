// The record document: pack and unpack of a record of 45,000 bytes, the load of a 5000-line
// document with its tidy pass, and the undo snapshots of 1000 keystrokes on that document
// (time, and the bytes the ring holds). scripts/bench-record-document runs it.
#include <sys/resource.h>

#include <cstring>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "apps/registrar/record/record_document.h"
#include "client/ui/backend.h"
#include "client/ui/ui.h"

namespace {

std::u16string Line(bool first, int n) {
    std::u16string line = first ? u"L500  a" : u"L\x0001  \x0001 b";
    std::string text = "  note " + std::to_string(n) + "   with  blanks to tidy  ";
    for (char c : text) line += char16_t(c);
    return line;
}

/// A document of 5000 lines: fields of five subfields.
void Fill(RecordDocument &doc, int lines) {
    doc.InsertLine(u"L" u"LDR     " u"00000nam", 0);
    for (int i = 1; i < lines; ++i) doc.InsertLine(Line(i % 5 == 1, i), i);
}

/// A record whose packed form is 45,000 bytes: fields of 1990-byte subfields.
void FillFull(RecordDocument &doc) {
    doc.formatCode = "BK";
    int used = 4 + 6 + 2;
    while (45000 - used > 2000) {
        doc.InsertLine(u"L50000 " + std::u16string(1990, u'n'), doc.LineCount());
        used += 2000;
    }
    doc.InsertLine(u"L50000 " + std::u16string(size_t(45000 - used - 10), u'm'), doc.LineCount());
}

void BM_PackFullRecord(benchmark::State &state) {
    UiApp app{std::make_unique<HeadlessBackend>()};
    RecordDocument doc;
    FillFull(doc);
    auto flat = std::make_unique<FlatRecordBuffer>();
    int32_t position = 0;
    for (auto _ : state) {
        if (!doc.PackRecordForRequest(*flat, position, 0)) state.SkipWithError("refused");
        benchmark::DoNotOptimize(flat->doc_dlen);
    }
    state.counters["bytes"] = flat->doc_dlen;
}
BENCHMARK(BM_PackFullRecord)->Unit(benchmark::kMicrosecond);

void BM_UnpackFullRecord(benchmark::State &state) {
    UiApp app{std::make_unique<HeadlessBackend>()};
    RecordDocument doc;
    FillFull(doc);
    auto flat = std::make_unique<FlatRecordBuffer>();
    int32_t position = 0;
    doc.PackRecordForRequest(*flat, position, 0);
    RecordDocument back;
    for (auto _ : state) {
        back.UnpackRecordReply(*flat);
        benchmark::DoNotOptimize(back.LineCount());
    }
    state.counters["bytes"] = flat->doc_dlen;
}
BENCHMARK(BM_UnpackFullRecord)->Unit(benchmark::kMicrosecond);

void BM_Load5000LinesAndTidy(benchmark::State &state) {
    UiApp app{std::make_unique<HeadlessBackend>()};
    for (auto _ : state) {
        RecordDocument doc;
        Fill(doc, 5000);
        doc.TidyAfterLoad();
        benchmark::DoNotOptimize(doc.LineCount());
    }
}
BENCHMARK(BM_Load5000LinesAndTidy)->Unit(benchmark::kMillisecond);

long PeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

/// 1000 keystrokes on a 5000-line document. 50 ms apart they are one undo step (each push
/// within 300 ms of the last merges with it); 400 ms apart each is a step of its own and the
/// ring fills with 499 whole copies of the document.
void BM_UndoSnapshots1000Keys(benchmark::State &state) {
    UiApp app{std::make_unique<HeadlessBackend>()};
    const int gap = int(state.range(0));
    size_t ringBytes = 0;
    long before = PeakKb();
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<RecordDocument>();
        Fill(*doc, 5000);
        state.ResumeTiming();
        for (int k = 0; k < 1000; ++k) {
            doc->PushUndoSnapshot();
            doc->LineAt(1 + k % 4999) += u'k';
            app.AdvanceClock(gap);
        }
        state.PauseTiming();
        ringBytes = 0;
        size_t snapshots = 0;
        while (doc->Undo()) ++snapshots;
        for (int i = 0; i < doc->LineCount(); ++i) ringBytes += doc->Line(i).size() * 2;
        ringBytes *= snapshots + 1;
        state.counters["snapshots"] = double(snapshots);
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["ring_MB"] = double(ringBytes) / 1e6;
    state.counters["peak_rss_MB"] = double(PeakKb()) / 1024.0;
    state.counters["rss_growth_MB"] = double(PeakKb() - before) / 1024.0;
}
BENCHMARK(BM_UndoSnapshots1000Keys)->Arg(50)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
