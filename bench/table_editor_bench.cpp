// The table editor (apps/registrar/tables CTable) on the headless interface: a column table of
// 10,000 rows and 10 columns of 8 characters, three of them code tables, loaded (read and the
// list filled) and saved, in the all-columns layout and in the key layout (two key columns);
// and a repaint of the list with 1,000 of the rows deactivated (every tenth), which asks the
// colours of each shown line. scripts/bench-table-editor runs it.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "apps/registrar/tables/table_editor.h"
#include "apps/registrar/tables/table_util.h"
#include "client/core/settings.h"
#include "client/ui/backend.h"
#include "client/ui/painter.h"

namespace fs = std::filesystem;

namespace {

// The counts bind the cell text: the longest plain cell, "r9999c10", is exactly 8 characters, so
// more rows or columns at this width would make TableText cut cells off.
constexpr int kRows = 10000, kColumns = 10, kWidth = 8;
// These four letters must cover what TableText writes into the code columns, 'A' + (r + c) % 4,
// which runs from A to D.
const char kCodes[] = "A=Alpha,B=Beta,C=Gamma,D=Delta";

// Builds the whole file in memory: a title, the key line if keyed, a heading line per column, a
// ruler of dashes, then the rows. Columns 3, 6 and 9 carry the code list.
std::string TableText(bool keyed, bool deactivated) {
    std::string t = "Bench table\r\n";
    if (keyed) t += "!TABLE_KEY 1,2;\r\n";
    for (int c = 1; c <= kColumns; ++c) {
        bool code = c % 3 == 0;
        t += "!COL " + std::to_string(c) + "." + std::to_string(kWidth) + ";TEXT" +
             (code ? std::string(" {") + kCodes + "}" : "") + ";;Heading " + std::to_string(c) + ";Hint;\r\n";
    }
    t += "!";
    for (int c = 0; c < kColumns; ++c) t += std::string(kWidth, '-') + (c + 1 < kColumns ? "!" : "");
    t += "\r\n";
    for (int r = 0; r < kRows; ++r) {
        // With deactivated set, rows 0, 10, ... 9990 get the leading mark, which makes 1,000 of
        // 10,000.
        if (deactivated && r % 10 == 0) t += "!";
        for (int c = 1; c <= kColumns; ++c) {
            // Row 0, column 3 gives (0 + 3) % 4 = 3, so "D"; row 0, column 1 gives "r0c1". Both
            // are then padded with blanks to the column width, so a row is 10 * 8 + 9 = 89
            // characters before its line end.
            std::string f = c % 3 == 0 ? std::string(1, char('A' + (r + c) % 4)) : "r" + std::to_string(r) + "c" + std::to_string(c);
            f.resize(kWidth, ' ');
            t += f + (c < kColumns ? " " : "");
        }
        t += "\r\n";
    }
    return t;
}

struct Host : TableEditorHost {
    void SetColumnTable(bool) override {}
    bool RefreshAllowed() const override { return false; }
    void SetViewerFolder(const std::string &) override {}
};

// The table keeps a pointer to host, so host is declared before it and is destroyed after it.
struct Screen {
    std::string root;
    std::unique_ptr<UiApp> app;
    UiWindow frame{UiKind::Frame};
    Host host;
    CTable table;
    Screen() {
        // The process id keeps the folders of two simultaneous runs apart.
        root = (fs::temp_directory_path() / ("kv-tablebench-" + std::to_string(::getpid()))).string();
        fs::create_directories(root + "/data");
        SetDataRoot(root + "/data");
        SetInstallRoot(root + "/install");
        SetProgramNumber(2);
        SetResourceFolder(std::string(KV_BENCH_SOURCE_DIR) + "/client/resources");
        SetProgramResourceFolder(std::string(KV_BENCH_SOURCE_DIR) + "/apps/registrar/resources");
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        frame.Create(nullptr, 0, {0, 0, 1200, 800}, "Bench");
        table.SetHost(&host);
        table.CreateFromTemplate(&frame);
        table.Move({0, 0, 1200, 800});
    }
    // Takes things down in the reverse order of their making: the table, its parent frame, then
    // the application. The error code form of remove_all keeps a failed removal from throwing out
    // of the destructor.
    ~Screen() {
        table.Destroy();
        frame.Destroy();
        app.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

// Built on the first call and shared by the benchmarks, so each of them loads its own file and
// sets the column layout before measuring.
Screen &TheScreen() {
    static Screen screen;
    return screen;
}

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Argument 0 runs the all-columns layout and 1 the key layout, each with its own file. The
// benchmark's own time covers the whole loop body; the two counters split it into load and save.
void BM_LoadFillSave(benchmark::State &state) {
    const bool keyed = state.range(0) == 1;
    Screen &s = TheScreen();
    const std::string path = s.root + "/data/table" + std::to_string(keyed) + ".tbl";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // first load.
    std::ofstream(path, std::ios::binary) << TableText(keyed, false);
    double load = 0, save = 0;
    for (auto _ : state) {
        CTableUtil::Instance().allColumnsInList = keyed ? 0 : 1;
        auto t0 = std::chrono::steady_clock::now();
        if (!s.table.LoadTableFile(path, "")) {
            state.SkipWithError("load failed");
            return;
        }
        auto t1 = std::chrono::steady_clock::now();
        // Set between the two timed spans, so it counts in neither.
        s.table.SetModified(1);
        auto t2 = std::chrono::steady_clock::now();
        if (!s.table.SaveTable()) {
            state.SkipWithError("save failed");
            return;
        }
        auto t3 = std::chrono::steady_clock::now();
        load += Ms(t0, t1);
        save += Ms(t2, t3);
    }
    // Checked once, outside the timing: the key layout must list 2 columns, the other all 10.
    if (s.table.list.RowCount() != kRows || s.table.list.ColumnCount() != (keyed ? 2 : kColumns))
        state.SkipWithError("the list does not show the table");
    double n = double(state.iterations());
    state.counters["load_fill_ms"] = load / n;
    state.counters["save_ms"] = save / n;
}
BENCHMARK(BM_LoadFillSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RepaintDeactivated(benchmark::State &state) {
    Screen &s = TheScreen();
    const std::string path = s.root + "/data/deactivated.tbl";
    std::ofstream(path, std::ios::binary) << TableText(false, true);
    // Set again here because a keyed run leaves 0 in the shared instance.
    CTableUtil::Instance().allColumnsInList = 1;
    if (!s.table.LoadTableFile(path, "")) {
        state.SkipWithError("load failed");
        return;
    }
    // Reported as a counter so that a reader can see the marks were recognised: 1,000 is expected.
    int marked = 0;
    for (int i = 0; i < s.table.list.RowCount(); ++i) marked += s.table.list.LineDeactivated(i);
    double paint = 0;
    // The table is loaded once, before the loop, so only the painting is repeated and timed.
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        PaintWindow(s.table.list);
        paint += Ms(t0, std::chrono::steady_clock::now());
    }
    state.counters["deactivated"] = marked;
    state.counters["repaint_ms"] = paint / double(state.iterations());
}
BENCHMARK(BM_RepaintDeactivated)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
