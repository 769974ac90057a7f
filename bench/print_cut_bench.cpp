// The print utility's cut of a print file: 1000 printouts of a print file from Server cut into
// the print history, named and handed to recording handlers of their kinds. Counters: ms per
// printout, and the writes of the common ini (the printout counter) per printout, counted with
// inotify on the ini's folder.
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "client/core/settings.h"
#include "client/printing/print_utility.h"

namespace fs = std::filesystem;

namespace {

// Measures PrintUtility::ProcessPrintoutFile on one generated file, with settings, data and print
// folders all below a temporary root. The roots and the ini are in place before the utility is
// made, and the hooks replace the library lookup, the queue check, the reports and the handlers,
// so no real printing happens. Around each timed call the benchmark writes the input, empties the
// inotify queue, then reads it again to count the ini writes, and deletes the history.
constexpr int kPrintouts = 1000;

void BM_CutNameDispatch(benchmark::State &state) {
    char tmpl[] = "/tmp/kv-print-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string root = tmpl;
    fs::create_directories(root + "/data");
    fs::create_directories(root + "/install");
    SetProgramNumber(5);
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    // The ini needs its folder first, since an ofstream creates the file but no directories.
    std::string ini = GetSettingsFilePath(ProgramNumber(), 2);
    fs::create_directories(fs::path(ini).parent_path());
    std::ofstream(ini) << "[Print]\nTempDir=" << root << "/temp\n";

    PrintHooks hooks;
    hooks.libraryAddress = [](const std::string &, std::string &a) {
        a = "127.0.0.1:1";
        return true;
    };
    hooks.queueExists = [](const std::string &) { return false; };
    hooks.report = [](std::FILE *, const std::string &id, const std::string &, const MessageArgs &) {
        std::fprintf(stderr, "message %s\n", id.c_str());
    };
    long handled = 0;
    // Taking each handler by reference replaces the entry in the hooks themselves. The counter is
    // captured by reference too, so it adds up over all runs.
    for (PrintoutHandler &h : hooks.handlers)
        h = [&](PrintUtility &, const std::string &, const std::string &, const PrintoutInfo &) {
            ++handled;
            return 1;
        };
    PrintUtility pu(hooks);
    std::string folder = pu.PrintFolder("KVL01", true);
    fs::create_directories(folder);
    std::string text;
    // Every fourth printout is HTML, the others plain: i = 0, 1, 2 give PLAIN and i = 3 HTML, so
    // 750 plain and 250 HTML.
    for (int i = 0; i < kPrintouts; ++i) {
        text += i % 4 == 3 ? "## - HTML\n<html><body><p>Reminder " : "## - PLAIN,L01\nTwelve overdue notices ";
        text += std::to_string(i) + "\nBorrower of the branch library, item due on 1 March\n";
        for (int line = 0; line < 8; ++line)
            text += "  Title of a book lent out and not yet returned, by an author\n";
        if (i % 4 == 3)
            text += "</p></body></html>\n";
    }

    // Non-blocking, so that the read in drain fails once the queue is empty and ends its loop
    // instead of waiting.
    int watch = inotify_init1(IN_NONBLOCK);
    // The printout counter lives in the common folder's tab/ZadIvi.ini.
    std::string counter = BuildDataCommonPath({"tab", "ZadIvi.ini"});
    fs::create_directories(fs::path(counter).parent_path());
    // Both a file written in place and one renamed over the old ini raise an event. The folder is
    // watched, as a watch on the file itself would stay with the replaced inode.
    inotify_add_watch(watch, fs::path(counter).parent_path().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
    std::string iniName = fs::path(counter).filename().string();
    long writes = 0;
    auto drain = [&] {
        alignas(inotify_event) char buf[16384];
        ssize_t n;
        while ((n = read(watch, buf, sizeof buf)) > 0) {
            for (char *p = buf; p < buf + n;) {
                auto *e = reinterpret_cast<inotify_event *>(p);
                if (e->len > 0 && iniName == e->name)
                    ++writes;
                // Events vary in length: the name after the fixed part is padded with null bytes,
                // which len includes.
                p += sizeof(inotify_event) + e->len;
            }
        }
    };
    long runs = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(folder + "/" + pu.LocalFileName(), std::ios::binary) << text;
        // Discards events left from earlier work, so writes covers this run alone.
        drain();
        writes = 0;
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        int rc = pu.ProcessPrintoutFile("KVL01", pu.LocalFileName());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        drain();
        if (rc != 1) {
            state.SkipWithError("the print file was not processed");
            break;
        }
        ++runs;
        // The history of this run goes before the next.
        fs::remove_all(folder + "/history");
        state.ResumeTiming();
    }
    // The time is a sum over the runs: 2.5 s in 5 runs gives 2500 / 5000 = 0.5 ms. The writes are
    // those of the last run, so they are divided by kPrintouts only.
    state.counters["ms_per_printout"] = seconds * 1000.0 / (runs * kPrintouts);
    state.counters["ini_writes_per_printout"] = static_cast<double>(writes) / kPrintouts;
    state.counters["handled_per_run"] = static_cast<double>(handled) / runs;
    close(watch);
    SetDataRoot("");
    SetInstallRoot("");
    fs::remove_all(root);
}
BENCHMARK(BM_CutNameDispatch)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
