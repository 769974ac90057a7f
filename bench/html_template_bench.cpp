// HtmlTemplate filling a section of 100, 1,000 and 10,000 elements of a printout's XML (three
// placeholders a line). Counter: microseconds per element, which must not grow with the count.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "client/printing/html_template.h"

namespace fs = std::filesystem;

namespace {

void BM_FillSection(benchmark::State &state) {
    char tmpl[] = "/tmp/kv-template-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string root = tmpl;
    const long count = state.range(0);
    {
        std::ofstream xml(root + "/p.xml");
        xml << "<?xml version=\"1.0\"?>\n<printout>\n<section-00><title>Loans</title></section-00>\n";
        for (long i = 0; i < count; ++i)
            xml << "<section-01><title>Title " << i << "</title><due>2026" << i % 12
                << "</due><reader>Reader " << i << "##floor " << i % 4 << "</reader></section-01>\n";
        xml << "</printout>\n";
        std::ofstream html(root + "/t.html");
        html << "<html><body><h1>\n<!--section-00-->\n$title$\n<!--/section-00-->\n</h1><table>\n"
                "<!--section-01-->\n<tr><td>$title$</td><td>$due$</td><td>$reader$</td></tr>\n"
                "<!--/section-01-->\n</table></body></html>\n";
    }
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        HtmlTemplate filler(root + "/p.xml", root + "/t.html", root + "/out.html");
        if (filler.Run() != 1)
            state.SkipWithError("the template was not filled");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["us_per_element"] =
        benchmark::Counter(seconds * 1e6 / (static_cast<double>(state.iterations()) * count));
    std::error_code ec;
    fs::remove_all(root, ec);
}

BENCHMARK(BM_FillSection)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
