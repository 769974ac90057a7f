// The navigate tree (client/frame ABaseNavigateTree) on the headless interface: filling a tree
// with 10,000 and with 64,000 items, each with a stored text and 32 bytes of data, and
// CollectUnused over a full tree that keeps every slot (the mark pass over all items) and over
// one that keeps only the first root's subtree of 100 items.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "client/frame/switch_tree.h"
#include "client/ui/backend.h"

namespace {

struct Tree {
    UiApp app{std::make_unique<HeadlessBackend>()};
    UiWindow owner{UiKind::Window};
    std::unique_ptr<ABaseNavigateTree> tree = std::make_unique<ABaseNavigateTree>();
    Tree() {
        owner.Create(nullptr, 1, {0, 0, 400, 800}, "bench");
        tree->CreateTree(&owner, 2, {0, 0, 300, 800});
    }
    // Roots of 100 children each.
    void Fill(int items) {
        const char data[32] = "0123456789abcdef0123456789abcde";
        int root = -1;
        for (int i = 0; i < items; ++i) {
            int item = i % 100 == 0 ? (root = tree->InsertItem("root " + std::to_string(i), 0))
                                    : tree->InsertItem("item " + std::to_string(i), 0, root);
            tree->StoreItemData(item, "stored text of item " + std::to_string(i), data, sizeof data);
        }
    }
};

void BM_FillWithData(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto t = std::make_unique<Tree>();
        state.ResumeTiming();
        t->Fill(int(state.range(0)));
        benchmark::DoNotOptimize(t->tree->FreeSlots());
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = double(state.range(0));
}

void BM_CollectUnused(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto t = std::make_unique<Tree>();
        t->Fill(int(state.range(0)));
        state.ResumeTiming();
        t->tree->CollectUnused(0);  // the first root: 100 items stay
        benchmark::DoNotOptimize(t->tree->FreeSlots());
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = double(state.range(0));
}

}  // namespace

BENCHMARK(BM_FillWithData)->Arg(10000)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectUnused)->Arg(10000)->Arg(64000)->Unit(benchmark::kMillisecond);
