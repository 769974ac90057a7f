// The editor tree (apps/registrar/trees EditorTree) on the headless interface: its rebuild from
// a C1506 reply of 800 rows (a title, 40 link nodes and 19 records below each), a thousand times
// in a row as a long-lived tree beside an editor is rebuilt, with the slots each rebuild leaves
// taken and the process's peak resident size. scripts/bench-editor-tree runs it.
#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "apps/registrar/trees/editor_tree.h"
#include "client/ui/backend.h"
#include "client/requests/cataloguing/tree_object_requests.h"

namespace {

std::unique_ptr<C1506Message> Reply() {
    auto m = std::make_unique<C1506Message>();
    int n = 0;
    auto line = [&](int level, int number, const char *type, const std::string &text, bool leaf) {
        auto &e = m->lines[n++];
        e.rep_level = level;
        std::snprintf(e.node_key, sizeof e.node_key, "L-BIB%09d%36s", number, "");
        std::snprintf(e.rep_type, sizeof e.rep_type, "%-10s", type);
        std::snprintf(e.rep_display, sizeof e.rep_display, "%s", text.c_str());
        std::snprintf(e.rep_leaf, sizeof e.rep_leaf, "%s", leaf ? "Y" : "N");
        std::snprintf(e.rep_expand, sizeof e.rep_expand, "%s", level == 1 ? "Y" : "N");
        e.rep_icon_ind = leaf ? 2 : 1;
    };
    line(0, 1, "BIB:BIB", "L-BIB - 1", false);
    for (int link = 0; link < 40; ++link) {
        line(1, 1, "PARTS", "Parts (19)", false);
        for (int r = 0; r < 19 && n < 800; ++r) line(2, 1000 + link * 19 + r, "BIB:BIB", "L-BIB - " + std::to_string(r), true);
    }
    m->reply_no_lines = n;
    return m;
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_ThousandRebuildsOf800Rows(benchmark::State &state) {
    UiApp app{std::make_unique<HeadlessBackend>()};
    UiWindow owner{UiKind::Window};
    owner.Create(nullptr, 1, {0, 0, 400, 800}, "bench");
    EditorTree tree;
    tree.Create(&owner, 2, {0, 0, 300, 800});
    auto reply = Reply();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) tree.Build(*reply);
        benchmark::DoNotOptimize(tree.FreeSlots());
    }
    state.counters["rows"] = double(reply->reply_no_lines);
    state.counters["slots_taken"] = double(ATreeView::kSlots - tree.FreeSlots());
    state.counters["peak_rss_kb"] = double(PeakKilobytes());
}

}  // namespace

BENCHMARK(BM_ThousandRebuildsOf800Rows)->Unit(benchmark::kMillisecond)->Iterations(3);
