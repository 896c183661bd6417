// Decode throughput of the LZX decoder against zlib's inflate on the shared
// payloads. LZX: the payload compressed by the test encoder (window 2^21,
// verbatim blocks of 64 KB, stored where coding does not pay), decoded one 32 KB data block per
// call as the cabinet reader does. zlib: the payload as one raw deflate stream at the default
// level, inflated 32 KB of output at a time. After the run a summary prints each ratio of CPU times
// (above 1: ours is faster).
#include "bench_payloads.h"
#include "decompressor.h"
#include "lzx_encoder.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

namespace {

constexpr int kWindowBits = 21;

struct Compressed {
    size_t size = 0;
    lzxenc::Encoded lzx;
    std::vector<uint8_t> deflate;
};

void check(bool ok, const char *what) {
    if (!ok) throw std::runtime_error(what);
}

std::vector<uint8_t> deflateStream(const std::vector<uint8_t> &data) {
    z_stream z{};
    check(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK,
          "deflateInit2");
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = const_cast<uint8_t *>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    check(deflate(&z, Z_FINISH) == Z_STREAM_END, "deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

const Compressed &compressed(BenchPayload kind) {
    static std::map<BenchPayload, Compressed> cache;
    auto it = cache.find(kind);
    if (it == cache.end()) {
        const std::vector<uint8_t> &data = benchPayloadBytes(kind);
        Compressed c;
        c.size = data.size();
        lzxenc::Options options;
        options.windowBits = kWindowBits;
        options.storeIncompressible = true;
        c.lzx = lzxenc::compress(data, options);
        c.deflate = deflateStream(data);
        it = cache.emplace(kind, std::move(c)).first;
    }
    return it->second;
}

void *allocate(uint32_t size) {
    return std::malloc(size);
}
void release(void *memory) {
    std::free(memory);
}

void lzxDecode(benchmark::State &state, const Compressed &c) {
    uint32_t blockMax = kCabBlockMax, inputSize = 0;
    LzxConfig config{1 << kWindowBits};
    void *handle = nullptr;
    check(LzxCreate(&blockMax, &config, allocate, release, &inputSize, &handle, nullptr) == decOk,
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

void zlibInflate(benchmark::State &state, const Compressed &c) {
    z_stream z{};
    check(inflateInit2(&z, -15) == Z_OK, "inflateInit2");
    std::vector<uint8_t> out(kCabBlockMax);
    for (auto _ : state) {
        inflateReset(&z);
        z.next_in = const_cast<uint8_t *>(c.deflate.data());
        z.avail_in = static_cast<uInt>(c.deflate.size());
        int result = Z_OK;
        while (result == Z_OK) {
            z.next_out = out.data();
            z.avail_out = kCabBlockMax;
            result = inflate(&z, Z_NO_FLUSH);
            benchmark::DoNotOptimize(out.data());
        }
        check(result == Z_STREAM_END, "inflate");
    }
    inflateEnd(&z);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.size));
}

} // namespace

int main(int argc, char **argv) {
    for (BenchPayload kind : kBenchPayloads) {
        const std::string name = benchPayloadName(kind);
        const Compressed &c = compressed(kind);
        std::printf(
            "%s: %zu bytes, lzx %zu bytes in %zu data blocks, deflate %zu bytes\n", name.c_str(),
            c.size,
            [&] {
                size_t total = 0;
                for (const auto &b : c.lzx.blocks)
                    total += b.size();
                return total;
            }(),
            c.lzx.blocks.size(), c.deflate.size());
        benchmark::RegisterBenchmark(("lzx/" + name).c_str(), [&c](benchmark::State &s) {
            lzxDecode(s, c);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("zlib/" + name).c_str(), [&c](benchmark::State &s) {
            zlibInflate(s, c);
        })->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nLZX decode speed relative to zlib inflate (CPU time, above 1: LZX faster)\n");
    for (BenchPayload kind : kBenchPayloads) {
        const std::string name = benchPayloadName(kind);
        std::printf("  %-11s %.2fx\n", name.c_str(), reporter.ratio("zlib/" + name, "lzx/" + name));
    }
    benchmark::Shutdown();
    return 0;
}
