// MARC 21 conversion: a file of KV_MARC_RECORDS (default 10^5) synthetic bibliographic records
// (scripts/synth-records) is read into records and written back as ISO 2709
// (MARC_Read, MARC_CnvToRec, MARC_CnvFromRec, MARC_Write); in the same run yaz-marcdump
// converts the same file (-i marc -o marc into a file). Reports records per second of both and
// their ratio (ours / yaz). Files live in a temporary directory under $KV_BENCH_DIR (default
// /tmp) and are removed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/interchange/formats/marc.h"
#include "server/records/rec.h"

namespace {

namespace fs = std::filesystem;

long recordCount() {
    const char *n = std::getenv("KV_MARC_RECORDS");
    long v = n != nullptr ? std::atol(n) : 100000;
    return v > 0 ? v : 100000;
}

// Writes the synthetic records (scripts/synth-records, seed 42) as ISO 2709; the count written.
long writeSample(const std::string &path, long count) {
    std::string command = std::string(KV_BENCH_SOURCE_DIR) + "/scripts/synth-records --seed 42 --count " +
                          std::to_string(count) + " --marc " + path;
    if (std::system(command.c_str()) != 0) return 0;
    BioFile f;
    BIO_Init(&f);
    if (BIO_Open(&f, path.c_str(), 'I', 'B') != 0) return 0;
    std::vector<char> text(MARC_MAX_RECORD + 1);
    long written = 0;
    while (MARC_Read(&f, text.data()) == 0)
        ++written;
    BIO_Close(&f);
    return written;
}

// Reads every record, builds it, writes it back; the count converted.
long convert(const std::string &in, const std::string &outPath) {
    BioFile f, o;
    BIO_Init(&f);
    BIO_Init(&o);
    if (BIO_Open(&f, in.c_str(), 'I', 'B') != 0 || BIO_Open(&o, outPath.c_str(), 'O', 'B') != 0)
        return 0;
    std::vector<char> text(MARC_MAX_RECORD + 1);
    Record rec{};
    REC_Init(&rec, 60000, REC_EXTERNAL);
    DataBuffer out;
    MEM_DataInit(&out, 0);
    long n = 0;
    while (MARC_Read(&f, text.data()) == 0) {
        if (MARC_CnvToRec(text.data(), &rec, nullptr, 0) != 0) continue;
        if (MARC_CnvFromRec(&out, &rec, nullptr) == 0) n += MARC_Write(&o, &out);
    }
    MEM_DataFree(&out);
    REC_Free(&rec);
    BIO_Close(&f);
    BIO_Close(&o);
    return n;
}

void BM_MarcConvert(benchmark::State &state) {
    const char *base = std::getenv("KV_BENCH_DIR");
    fs::path dir = fs::path(base != nullptr ? base : "/tmp") /
                   ("kv_marc_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string sample = (dir / "sample.mrc").string();
    long count = writeSample(sample, recordCount());
    if (count == 0) {
        state.SkipWithError("cannot write the sample file");
        fs::remove_all(dir);
        return;
    }
    bool haveYaz = std::system("command -v yaz-marcdump >/dev/null") == 0;
    double ours = 0, yaz = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        long n = convert(sample, (dir / "ours.mrc").string());
        auto t1 = std::chrono::steady_clock::now();
        if (n != count) state.SkipWithError("not every record converted");
        ours = n / std::chrono::duration<double>(t1 - t0).count();
        if (haveYaz) {
            std::string command = "yaz-marcdump -i marc -o marc " + sample + " > " +
                                  (dir / "yaz.mrc").string() + " 2>/dev/null";
            auto y0 = std::chrono::steady_clock::now();
            int rc = std::system(command.c_str());
            auto y1 = std::chrono::steady_clock::now();
            if (rc != 0) state.SkipWithError("yaz-marcdump failed");
            yaz = count / std::chrono::duration<double>(y1 - y0).count();
        }
    }
    state.counters["records"] = static_cast<double>(count);
    state.counters["ours_per_s"] = ours;
    if (haveYaz) {
        state.counters["yaz_per_s"] = yaz;
        state.counters["ratio"] = yaz > 0 ? ours / yaz : 0;
    }
    std::printf("records %ld: ours %.0f records/s, yaz-marcdump %.0f records/s, ratio %.2f\n",
                count, ours, yaz, yaz > 0 ? ours / yaz : 0.0);
    fs::remove_all(dir);
}

BENCHMARK(BM_MarcConvert)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
