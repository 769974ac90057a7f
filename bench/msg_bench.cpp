// Compression and encryption of a typical 20 KB reply (header and list lines of fixed-width
// fields), next to zlib's deflate on the same body.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "server/foundation/compress.h"
#include "server/foundation/crypt.h"

namespace {

// A reply of a list request: 100-byte envelope, the 2255-character header, then list lines of
// numbers, codes and blank-filled texts.
const std::string &Reply() {
    // Built once on the first call; later calls get the same string. Each benchmark fetches it
    // before its loop, so building it is not timed.
    static const std::string reply = [] {
        std::string r(100, ' ');
        r += "C0204     LIST      ABC01GERSMITH               0000 ";
        // The 11 taken off is the length of the PARM1 text with its leading blank, so this stretch
        // is 200 + 11 + 1989 = 2200 characters long.
        r += std::string(200, ' ') + " PARM1=\"17\"" + std::string(2000 - 11, ' ');
        int i = 0;
        while (r.size() < 20000) {
            char line[256];
            // The widths add up to 9 + 60 + 40 + 4 + 8 + 30 + 3 = 154 characters, well inside the
            // buffer. The different moduli vary the lines, so the body is repetitive without being
            // one line over and over.
            std::snprintf(line, sizeof line, "%09d%-60s%-40s%04d%08d%-30s%03d", 100000 + i * 37,
                          i % 3 ? "Introduction to library systems" : "Korvella handbook",
                          i % 2 ? "Miller, Anne" : "", i % 100, 20260000 + i % 28, "", i % 7);
            r += line;
            ++i;
        }
        // The loop stops at the first size of 20000 or more and can overshoot by up to 153
        // characters. The cut makes the body exactly 20000 bytes, usually ending inside a line.
        r.resize(20000);
        return r;
    }();
    return reply;
}

// Times one CPR method, taken from the benchmark argument. The output buffer is allocated before
// the loop, so only the compression is measured.
void Compress(benchmark::State &state) {
    const std::string &in = Reply();
    std::vector<char> out(in.size() + CPR_ROOM);
    int method = static_cast<int>(state.range(0));
    int32_t n = 0;
    for (auto _ : state) {
        n = CPR_Compress(in.data(), static_cast<int32_t>(in.size()), out.data(), method);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
    // Packed size over original size, so smaller is better: 5000 bytes left of 20000 give 0.25.
    // The input never changes, so n from the last round stands for them all.
    state.counters["ratio"] = static_cast<double>(n) / static_cast<double>(in.size());
}

void Decompress(benchmark::State &state) {
    const std::string &in = Reply();
    int method = static_cast<int>(state.range(0));
    std::vector<char> packed(in.size() + CPR_ROOM);
    // Packed once, untimed. The loop must unpack with the same method and with the length returned
    // here.
    int32_t n = CPR_Compress(in.data(), static_cast<int32_t>(in.size()), packed.data(), method);
    std::vector<char> out(in.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(CPR_Decompress(packed.data(), n, out.data(), 0, method,
                                                static_cast<int32_t>(out.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void Deflate(benchmark::State &state) {
    const std::string &in = Reply();
    // compressBound gives the worst-case size, so compress2 has enough room at every level.
    std::vector<Bytef> out(compressBound(static_cast<uLong>(in.size())));
    uLongf n = 0;
    for (auto _ : state) {
        // compress2 reads n as the room available and overwrites it with the packed length.
        // Without the reset, the second round would be offered only the length of the first
        // result.
        n = static_cast<uLongf>(out.size());
        compress2(out.data(), &n, reinterpret_cast<const Bytef *>(in.data()),
                  static_cast<uLong>(in.size()), static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
    state.counters["ratio"] = static_cast<double>(n) / static_cast<double>(in.size());
}

void Inflate(benchmark::State &state) {
    const std::string &in = Reply();
    std::vector<Bytef> packed(compressBound(static_cast<uLong>(in.size())));
    uLongf n = static_cast<uLongf>(packed.size());
    compress2(packed.data(), &n, reinterpret_cast<const Bytef *>(in.data()),
              static_cast<uLong>(in.size()), Z_DEFAULT_COMPRESSION);
    std::vector<Bytef> out(in.size());
    for (auto _ : state) {
        // As in Deflate, the length goes in as room and comes back as the result size, so it is
        // set afresh in each round.
        uLongf m = static_cast<uLongf>(out.size());
        uncompress(out.data(), &m, packed.data(), n);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void Encrypt(benchmark::State &state) {
    const std::string &in = Reply();
    std::vector<char> out(in.size() + 64);
    int type = static_cast<int>(state.range(0));
    for (auto _ : state) {
        int32_t n = 0;
        ENC_Encrypt(in.data(), static_cast<int32_t>(in.size()), out.data(), n, type, "benchkey",
                    static_cast<int32_t>(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    // Counts plain input bytes, as the other benchmarks here do, so their throughputs can be
    // compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void Decrypt(benchmark::State &state) {
    const std::string &in = Reply();
    int type = static_cast<int>(state.range(0));
    std::vector<char> wire(in.size() + 64);
    int32_t n = 0;
    // Leaves the encrypted length in n, which the loop passes to ENC_Decrypt. Type and key must be
    // the same on both sides.
    ENC_Encrypt(in.data(), static_cast<int32_t>(in.size()), wire.data(), n, type, "benchkey",
                static_cast<int32_t>(wire.size()));
    std::vector<char> out(in.size() + 64);
    for (auto _ : state) {
        int32_t m = 0;
        ENC_Decrypt(wire.data(), n, out.data(), m, type, "benchkey",
                    static_cast<int32_t>(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

// The whole way out of a reply as the server sends it: method 3, then DES.
void CompressThenEncrypt(benchmark::State &state) {
    const std::string &in = Reply();
    std::vector<char> packed(in.size() + CPR_ROOM);
    std::vector<char> wire(in.size() + CPR_ROOM + 64);
    for (auto _ : state) {
        // Compression has to come first: encrypted bytes show hardly any repetition for a
        // compressor to use. The cipher then handles only the n packed bytes.
        int32_t n = CPR_Compress(in.data(), static_cast<int32_t>(in.size()), packed.data(), 3);
        int32_t m = 0;
        ENC_Encrypt(packed.data(), n, wire.data(), m, 2, "benchkey",
                    static_cast<int32_t>(wire.size()));
        benchmark::DoNotOptimize(wire.data());
    }
    // Still the 20000 bytes of the plain reply, not the packed size, so the figure is the rate for
    // whole replies.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

} // namespace

BENCHMARK(Compress)->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(Decompress)->Arg(1)->Arg(2)->Arg(3);
// zlib levels: 1 is the fastest, 6 the usual default and 9 the strongest.
BENCHMARK(Deflate)->Arg(1)->Arg(6)->Arg(9);
BENCHMARK(Inflate);
// The argument is the cipher type; type 2 is the one CompressThenEncrypt uses.
BENCHMARK(Encrypt)->Arg(1)->Arg(2);
BENCHMARK(Decrypt)->Arg(1)->Arg(2);
BENCHMARK(CompressThenEncrypt);
