// Decode throughput of the LZX decoder against zlib's inflate on the shared
// real-data payloads. LZX: the payload compressed as the cabinet writer
// compresses an LZX:21 folder (its production parser, block splitting, block
// kinds and E8 translation where the data is x86 code), decoded one 32 KB
// data block per call as the cabinet reader does. zlib: the payload as one
// raw deflate stream at the default level, inflated 32 KB of output at a
// time. The compressed sizes are printed side by side, so that a weak
// encoder cannot make the decoder look fast or slow. After the run a summary
// prints each ratio of CPU times (above 1: ours is faster).
#include "bench_payloads.h"
#include "decoder_heap.h"
#include "decompressor.h"
#include "lzx_encoder.h"
#include "payload_cache.h"
#include "ratio_reporter.h"
#include "zlib_peer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

constexpr int kWindowBits = 21;

struct Compressed {
    size_t size = 0;
    lzxenc::Encoded lzx;
    size_t lzxBytes = 0;
    std::vector<uint8_t> deflate;
};

void check(bool ok, const char *what) {
    if (!ok) throw std::runtime_error(what);
}

Compressed compress(const std::vector<uint8_t> &data) {
    Compressed c;
    c.size = data.size();
    c.lzx = lzxenc::compressFolder(data, kWindowBits);
    for (const auto &block : c.lzx.blocks)
        c.lzxBytes += block.size();
    c.deflate = deflateStream(data);
    return c;
}

PayloadCache<Compressed> compressed(compress);

void lzxDecode(benchmark::State &state, const Compressed &c) {
    uint32_t blockMax = kCabBlockMax, inputSize = 0;
    LzxConfig config{1 << kWindowBits};
    void *handle = nullptr;
    check(LzxCreate(&blockMax, &config, benchAllocate, benchRelease, &inputSize, &handle,
                    nullptr) == decOk,
          "create");
    std::vector<uint8_t> out(kCabBlockMax);
    for (auto _ : state) {
        LzxReset(handle);
        for (size_t i = 0; i < c.lzx.blocks.size(); ++i) {
            const auto &block = c.lzx.blocks[i];
            uint32_t n = c.lzx.outputSizes[i];
            check(LzxDecompress(handle, block.data(), static_cast<uint32_t>(block.size()),
                                out.data(), &n) == decOk,
                  "lzx");
            benchmark::DoNotOptimize(out.data());
        }
    }
    LzxDestroy(handle);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.size));
}

} // namespace

int main(int argc, char **argv) {
    for (BenchPayload kind : kBenchPayloads) {
        const std::string name = benchPayloadName(kind);
        // Compressed on first use, so that a filtered run encodes only what it measures.
        benchmark::RegisterBenchmark(("lzx/" + name).c_str(), [kind](benchmark::State &s) {
            lzxDecode(s, compressed(kind));
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("zlib/" + name).c_str(), [kind](benchmark::State &s) {
            const Compressed &c = compressed(kind);
            inflateStreamBench(s, c.deflate, c.size);
        })->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nLZX decode speed relative to zlib inflate (CPU time, above 1: LZX faster)\n");
    for (const auto &[kind, c] : compressed.built()) {
        const std::string name = benchPayloadName(kind);
        std::printf("summary %-7s lzx vs zlib inflate: %.2fx   compressed: lzx %.1f%%, deflate "
                    "%.1f%% of %zu bytes\n",
                    name.c_str(), reporter.ratio("zlib/" + name, "lzx/" + name),
                    100.0 * double(c.lzxBytes) / double(c.size),
                    100.0 * double(c.deflate.size()) / double(c.size), c.size);
    }
    benchmark::Shutdown();
    return 0;
}
