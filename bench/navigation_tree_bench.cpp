// The navigation tree (apps/registrar/editor NavigateTree) on the headless interface: its
// rebuild from a C1506 reply of 800 rows (a title; per library an ADM row with its items, a
// HOL-LIB row and holdings records), with the ADM and HOL lists of the title's library in
// force so that every other library's rows are filtered out, and without lists (every row
// shown); a thousand rebuilds in a row, with the slots taken afterwards and the peak resident
// size. scripts/bench-navigation-tree runs it.
#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "apps/registrar/editor/navigate_tree.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/requests/cataloguing/tree_object_requests.h"
#include "client/ui/backend.h"

namespace {

std::unique_ptr<C1506Message> Reply() {
    auto m = std::make_unique<C1506Message>();
    int n = 0;
    auto line = [&](int level, const std::string &key, const char *kind, const std::string &text, bool leaf) {
        auto &e = m->lines[n++];
        e.rep_level = level;
        std::snprintf(e.node_key, sizeof e.node_key, "%-50s", key.c_str());
        std::snprintf(e.rep_type, sizeof e.rep_type, "%s", kind);
        std::snprintf(e.rep_display, sizeof e.rep_display, "%s", text.c_str());
        std::snprintf(e.rep_leaf, sizeof e.rep_leaf, "%s", leaf ? "Y" : "N");
        std::snprintf(e.rep_expand, sizeof e.rep_expand, "%s", level == 1 ? "Y" : "N");
        e.rep_icon_ind = leaf ? 2 : 1;
    };
    char key[64];
    line(0, "L-BIB000000001", "BIB:BIB", "L-BIB - 1", false);
    for (int lib = 0; n < 800; ++lib) {
        // Every fourth library is listed for L-BIB; the others' rows are filtered out.
        std::snprintf(key, sizeof key, "A%04d%09dL-BIB000000001", lib, lib + 1);
        line(1, key, "ADM", std::string("ADM of ") + key, false);
        for (int r = 0; r < 15 && n < 800; ++r) {
            std::snprintf(key, sizeof key, "A%04d%09d", lib, lib * 100 + r);
            line(2, key, "MEX", "item " + std::to_string(r), true);
        }
        if (n < 800) {
            std::snprintf(key, sizeof key, "H%04dL-BIB000000001", lib);
            line(1, key, "HOL-LIB", "new holdings", true);
        }
        for (int r = 0; r < 3 && n < 800; ++r) {
            std::snprintf(key, sizeof key, "L-HOL%09d", lib * 10 + r);
            line(2, key, "HOL:BIB", "holdings " + std::to_string(r), true);
        }
    }
    m->reply_no_lines = n;
    return m;
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void Rebuilds(benchmark::State &state, bool lists) {
    UiApp app{std::make_unique<HeadlessBackend>()};
    UiWindow owner{UiKind::Window};
    owner.Create(nullptr, 1, {0, 0, 400, 800}, "bench");
    RegistrarSettings settings;
    SetCurrentRegistrarSettings(&settings);
    settings.LoadLibraryTables("L-BIB", "ENG");
    settings.SelectLibrary("L-BIB");
    if (lists)
        for (int lib = 0; lib < 60; lib += 4) {
            char code[8];
            std::snprintf(code, sizeof code, "A%04d", lib);
            settings.Current().admLibraries.push_back(code);
            std::snprintf(code, sizeof code, "H%04d", lib);
            settings.Current().holLibraries.push_back(code);
        }
    NavigateTree tree;
    tree.Create(&owner, 2, {0, 0, 300, 800});
    auto reply = Reply();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) tree.Build(*reply);
        benchmark::DoNotOptimize(tree.FreeSlots());
    }
    state.counters["rows"] = double(reply->reply_no_lines);
    state.counters["items"] = double(tree.TreeItems().size());
    state.counters["slots_taken"] = double(ATreeView::kSlots - tree.FreeSlots());
    state.counters["peak_rss_kb"] = double(PeakKilobytes());
    tree.Destroy();
    SetCurrentRegistrarSettings(nullptr);
}

void BM_ThousandRebuildsOf800RowsFiltered(benchmark::State &state) { Rebuilds(state, true); }
void BM_ThousandRebuildsOf800RowsAllShown(benchmark::State &state) { Rebuilds(state, false); }

}  // namespace

BENCHMARK(BM_ThousandRebuildsOf800RowsFiltered)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ThousandRebuildsOf800RowsAllShown)->Unit(benchmark::kMillisecond)->Iterations(3);
