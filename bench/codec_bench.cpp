// Read plus write of the largest request layouts through the codec engine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "server/codecs/gen/c01.h"
#include "server/codecs/gen/fix.h"
#include "server/codecs/message_parts.h"

namespace {

void FillHeader(MessageHeader *h, const char *code) {
    IFC_IniHdr(h);
    std::strcpy(h->service, code);
    std::strcpy(h->library, "ABC50");
    std::strcpy(h->user_name, "CLERK");
    std::strcpy(h->message_text, "USERID=bench");
}

// C0101 reply, 2255 + 9396 characters: server write, front-end read.
void BM_C0101_PutGet(benchmark::State &state) {
    auto m = std::make_unique<C0101Message>();
    IFC_IniC0101(m.get());
    FillHeader(&m->header, "C0101");
    m->no_languages = 10;
    for (int i = 0; i < 10; ++i)
        std::strcpy(m->languages[i], "ENG");
    m->no_months = 120;
    for (int i = 0; i < 120; ++i)
        std::snprintf(m->month_line[i], 51, "Month line %d", i);
    std::vector<char> buf(20000);
    auto back = std::make_unique<C0101Message>();
    for (auto _ : state) {
        int32_t n = 0;
        char *p = buf.data();
        IFC_PutC0101(n, p, m.get(), 0);
        int32_t left = n;
        char *q = buf.data();
        IFC_GetC0101(left, q, back.get(), 1);
        benchmark::DoNotOptimize(back->header.error_code);
        state.SetBytesProcessed(state.bytes_processed() + n);
    }
}
BENCHMARK(BM_C0101_PutGet);

// C0112 reply with 100 files, 2255 + 24114 characters, and the server's read of a request.
void BM_C0112_PutGet(benchmark::State &state) {
    auto m = std::make_unique<C0112Message>();
    IFC_IniC0112(m.get());
    FillHeader(&m->header, "C0112");
    m->no_files = 100;
    for (int i = 0; i < 100; ++i) {
        std::strcpy(m->file_time[i], "202612210830");
        std::snprintf(m->file_name[i], 201, "client/files/program-%03d.exe", i);
        m->file_size[i] = 100000 + i;
    }
    std::vector<char> buf(30000);
    auto srv = std::make_unique<C0112Message>();
    for (auto _ : state) {
        int32_t n = 0;
        char *p = buf.data();
        IFC_PutC0112(n, p, m.get(), 0);
        IFC_IniC0112(srv.get());
        int32_t left = n;
        char *q = buf.data();
        IFC_GetC0112(left, q, srv.get(), 0);
        benchmark::DoNotOptimize(srv->pc_type[0]);
        state.SetBytesProcessed(state.bytes_processed() + n);
    }
}
BENCHMARK(BM_C0112_PutGet);

// C0180 with all 10 packages.
void BM_C0180_Put(benchmark::State &state) {
    auto m = std::make_unique<C0180Message>();
    IFC_IniC0180(m.get());
    FillHeader(&m->header, "C0180");
    m->number_files = 10;
    for (int i = 0; i < 10; ++i)
        std::strcpy(m->file_name[i], "/srv/print/templates.pkg");
    std::vector<char> buf(10000);
    for (auto _ : state) {
        int32_t n = 0;
        char *p = buf.data();
        IFC_PutC0180(n, p, m.get());
        benchmark::DoNotOptimize(n);
        state.SetBytesProcessed(state.bytes_processed() + n);
    }
}
BENCHMARK(BM_C0180_Put);

// The hold record's 34-row fixed-field table: write then read.
void BM_HoldTable_WriteRead(benchmark::State &state) {
    HOLD_InitRec();
    HoldRecord *h = HOLD_GetRec();
    h->bor_link = 123456;
    std::strcpy(h->f200, "A title of fifty characters at most");
    std::vector<char> buf(1000);
    for (auto _ : state) {
        int32_t n = 0;
        char *p = buf.data();
        FIX_WriteIFC(n, p, HOLD_GetFix());
        int32_t left = n;
        const char *q = buf.data();
        FIX_ReadIFC(left, q, HOLD_GetFix());
        benchmark::DoNotOptimize(h->bor_link);
        state.SetBytesProcessed(state.bytes_processed() + n);
    }
}
BENCHMARK(BM_HoldTable_WriteRead);

// One consortium message line: write then read.
void BM_Z105_PutGet(benchmark::State &state) {
    Z105Message m, back;
    IFC_IniZ105(&m);
    std::strcpy(m.timestamp, "20261221083000");
    m.msg_type = Z105_TITLE;
    std::strcpy(m.vemba_idn, "VID-000001");
    char buf[128];
    for (auto _ : state) {
        int32_t n = 0;
        char *p = buf;
        IFC_PutZ105(n, p, &m);
        int32_t left = n;
        char *q = buf;
        IFC_GetZ105(left, q, &back);
        benchmark::DoNotOptimize(back.vemba_sysno);
        state.SetBytesProcessed(state.bytes_processed() + n);
    }
}
BENCHMARK(BM_Z105_PutGet);

} // namespace
