// Decode throughput of the Quantum decoder against zlib's inflate on the
// shared real-data payloads. Quantum: the payload compressed by our encoder
// (window 2^21), decoded one 32 KB data block per call as the cabinet reader
// does. zlib: the payload as one raw deflate stream at the default level,
// inflated 32 KB of output at a time. After the run a summary prints each
// ratio of CPU times (above 1: ours is faster) and the compressed sizes side
// by side.
#include "bench_payloads.h"
#include "decoder_heap.h"
#include "decompressor.h"
#include "payload_cache.h"
#include "quantum_encoder.h"
#include "ratio_reporter.h"
#include "zlib_peer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kWindowBits = 21;

struct Compressed {
    size_t size = 0;
    std::vector<QuantumBlock> quantum;
    size_t quantumBytes = 0;
    std::vector<uint8_t> deflate;
};

Compressed compress(const std::vector<uint8_t> &data) {
    Compressed c;
    c.size = data.size();
    c.quantum = quantumCompress(data, kWindowBits);
    for (const QuantumBlock &block : c.quantum)
        c.quantumBytes += block.bytes.size();
    c.deflate = deflateStream(data);
    return c;
}

PayloadCache<Compressed> compressed(compress);

void decodeQuantum(benchmark::State &state, const Compressed &c) {
    uint32_t blockMax = 0, inputSize = 0;
    void *handle = nullptr;
    const QuantumConfig config{kWindowBits, 0};
    if (QuantumCreate(&blockMax, &config, benchAllocate, benchRelease, &inputSize, &handle,
                      nullptr) != decOk) {
        state.SkipWithError("create failed");
        return;
    }
    std::vector<uint8_t> out(kCabBlockMax);
    for (auto _ : state) {
        QuantumReset(handle);
        for (const QuantumBlock &block : c.quantum) {
            uint32_t count = block.outputSize;
            if (QuantumDecompress(handle, block.bytes.data(), uint32_t(block.bytes.size()),
                                  out.data(), &count) != decOk)
                state.SkipWithError("decode failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
    QuantumDestroy(handle);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.size));
}

} // namespace

int main(int argc, char **argv) {
    for (BenchPayload kind : kBenchPayloads) {
        const std::string name = benchPayloadName(kind);
        // Compressed on first use, so that a filtered run encodes only what it measures.
        benchmark::RegisterBenchmark(("quantum/" + name).c_str(), [kind](benchmark::State &s) {
            decodeQuantum(s, compressed(kind));
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("zlib/" + name).c_str(), [kind](benchmark::State &s) {
            const Compressed &c = compressed(kind);
            inflateStreamBench(s, c.deflate, c.size);
        })->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\nQuantum decode speed relative to zlib inflate (CPU time, above 1: Quantum faster)\n");
    for (const auto &[kind, c] : compressed.built()) {
        const std::string name = benchPayloadName(kind);
        std::printf("summary %-7s quantum vs zlib inflate: %.3fx   compressed: quantum %.1f%%, "
                    "deflate %.1f%% of %zu bytes\n",
                    name.c_str(), reporter.ratio("zlib/" + name, "quantum/" + name),
                    100.0 * double(c.quantumBytes) / double(c.size),
                    100.0 * double(c.deflate.size()) / double(c.size), c.size);
    }
    benchmark::Shutdown();
    return 0;
}
