// Pages of the acquisitions order lists as the client handles them: the orders of a title
// (C0502, 40 lines a page) and the order index (C0509, 20 lines a page). With a recording peer
// (a stand-in call answering a page recorded from the layouts) the figure is the client's own
// time per page: reset, pack, unpack and split. Beside it the same pages from the real Server
// on loopback on a demo runtime with 65 orders of one title. The counter wire_bytes is a
// page's reply after the run-length compression the connection applies (method 3).
// The program is taken from KV_SERVER, else ../programs/server/ beside this program's folder.
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/client_bench_support.h"
#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/shared/library_requests.h"
#include "client/transport/message_coding.h"
#include "client/transport/server_connection.h"

namespace {

std::string Pad(const std::string &text, size_t width) {
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}
std::string Digits(long value, int width) {
    char b[32];
    std::snprintf(b, sizeof b, "%0*ld", width, value);
    return b;
}
std::string Entry(const std::string &text) { return Digits(static_cast<long>(text.size()) + 4, 4) + text; }
std::string Header(const char *code) {
    return Pad(code, 10) + Pad("", 10) + Pad("L-BIB", 5) + "ENG" + Pad("SYS", 10) + Pad("", 10) +
           "00" + "0000" + " " + Pad("", 200) + Pad("", 2000);
}
std::string Line(int i) {
    return Entry("Quillon shelving almanac. | IX-" + Digits(i, 3) + " | V-ALPHA | NEW | 10,00 | O" +
                 Digits(1, 9) + Digits(i, 5));
}

// The recorded pages: 40 lines of C0502, 20 of C0509 (each with its heading).
std::string PageC0502() {
    std::string data = Entry("Order | Vendor | Status | Price");
    for (int i = 1; i <= 40; ++i) data += Line(i);
    return Header("C0502") + Digits(1, 9) + Digits(0, 5) + "L" + Pad("Quillon shelving almanac.", 100) +
           Digits(0, 6) + Digits(0, 6) + Digits(40, 4) + Digits(65, 6) + data;
}
std::string PageC0509() {
    std::string data = Entry("Order | Vendor | Status | Price");
    for (int i = 1; i <= 20; ++i) data += Line(i);
    std::string key = Pad("ONX0000021IX-021", 54);
    return Header("C0509") + Pad("START", 10) + "L" + Pad("ONX", 5) + Pad("", 35) + "N" + "00" + "20" +
           Digits(21, 4) + Pad("", 54) + Pad("", 54) + key + Pad("", 40) + data;
}

const std::string *recorded = nullptr;

int Recorded(const std::string &, char *buffer, int32_t &length, int32_t size, bool) {
    int32_t n = std::min(static_cast<int32_t>(recorded->size()), size);
    std::memcpy(buffer, recorded->data(), static_cast<size_t>(n));
    length = n;
    return 1;
}

int64_t CompressedBytes(const std::string &reply) {
    std::vector<char> out(reply.size() + 12);
    RunLengthCoder coder;
    return coder.CompressMessage(reply.data(), static_cast<int32_t>(reply.size()), out.data(), 0, 3);
}

void BM_RecordedPageC0502(benchmark::State &state) {
    const std::string page = PageC0502();
    recorded = &page;
    SetRequestServerCall(Recorded);
    RequestC0502 &list = *RequestC0502::Instance();
    list.SetKey("L-BIB", 1, 0);
    RequestResult out;
    for (auto _ : state) {
        list.ClearParams(out, 0, 0);
        if (list.line_count != 40) {
            state.SkipWithError("the page did not split into 40 lines");
            break;
        }
        benchmark::DoNotOptimize(list.lines[39]);
    }
    SetRequestServerCall(nullptr);
    state.counters["wire_bytes"] = static_cast<double>(CompressedBytes(page.substr(0, page.size())));
}

void BM_RecordedPageC0509(benchmark::State &state) {
    const std::string page = PageC0509();
    recorded = &page;
    SetRequestServerCall(Recorded);
    RequestC0509 &index = *RequestC0509::Instance();
    RequestResult out;
    int32_t count = 0;
    bool before = false, after = false;
    for (auto _ : state) {
        index.Start(out, "L-BIB", "L", "ONX", "", "N", &count, &before, &after);
        if (count != 21) {
            state.SkipWithError("the page did not split into 21 entries");
            break;
        }
        benchmark::DoNotOptimize(index.Line(20));
    }
    SetRequestServerCall(nullptr);
    state.counters["wire_bytes"] = static_cast<double>(CompressedBytes(page));
}

// The runtime with 65 orders of title 1 (IX-001 ... IX-065), Server and the client logged in
// as the demo administrator.
struct Bench {
    DemoRuntime demo;
    std::unique_ptr<LibraryDirectory> directory;
    std::string root;
    bool ready = false, tried = false;

    bool Use() {
        if (tried) return ready;
        tried = true;
        if (!demo.make(KV_BENCH_SOURCE_DIR, "kv_order_pages_", false) || !demo.setPort()) return false;
        {
            std::ofstream o(demo.dir() + "/records/account_orders.txt", std::ios::app);
            for (int i = 1; i <= 65; ++i)
                o << "\nBIB 000000001\nNUM IX-" << Digits(i, 3) << "\n100 M\n103 NEW\n118 V-ALPHA\nSUB ZB\n";
        }
        if (!demo.load() || !demo.set("Logfile", "") || !demo.start(programPath("KV_SERVER", "Server")))
            return false;
        ready = StartBenchClient(demo, directory, &root, {1, "SYS", "DEMO-ADMIN"});
        return ready;
    }
    ~Bench() { StopBenchClient(demo, directory); }
};

Bench &TheBench() {
    static Bench bench;
    return bench;
}

void BM_ServerPageC0502(benchmark::State &state) {
    if (!TheBench().Use()) {
        state.SkipWithError("the runtime or Server did not start");
        return;
    }
    RequestC0502 &list = *RequestC0502::Instance();
    list.SetKey("L-BIB", 1, 0);
    RequestResult out;
    for (auto _ : state) {
        list.ClearParams(out, 0, 0);
        if (out.error_code != 0 || list.line_count != 40) {
            state.SkipWithError("the page did not come");
            break;
        }
    }
    std::string reply(list.Record().Wire(), static_cast<size_t>(list.Record().Size()));
    reply.resize(static_cast<size_t>(2255 + 137 + list.Record().Msg().dsp.length));
    state.counters["wire_bytes"] = static_cast<double>(CompressedBytes(reply));
}

void BM_ServerPageC0509(benchmark::State &state) {
    if (!TheBench().Use()) {
        state.SkipWithError("the runtime or Server did not start");
        return;
    }
    RequestC0509 &index = *RequestC0509::Instance();
    index.SetFilter({});
    RequestResult out;
    int32_t count = 0;
    bool before = false, after = false;
    for (auto _ : state) {
        index.Start(out, "L-BIB", "L", "ONX", "", "N", &count, &before, &after);
        if (out.error_code != 0 || count != 21) {
            state.SkipWithError("the page did not come");
            break;
        }
    }
    std::string reply(index.Record().Wire(), static_cast<size_t>(index.Record().Size()));
    reply.resize(static_cast<size_t>(2255 + 262 + index.Record().Msg().dsp.length));
    state.counters["wire_bytes"] = static_cast<double>(CompressedBytes(reply));
}

BENCHMARK(BM_RecordedPageC0502)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordedPageC0509)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServerPageC0502)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServerPageC0509)->Unit(benchmark::kMicrosecond);

} // namespace
