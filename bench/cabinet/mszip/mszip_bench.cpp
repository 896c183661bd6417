// Decode throughput of the MSZIP decoder on the shared real-data payloads,
// against zlib's inflate on the same folders (each block inflated with the previous block as its
// dictionary, as MSZIP requires), and against libdeflate on folders of independent blocks
// (libdeflate takes no dictionary), where our decoder is measured as well.
// After the run a summary prints each ratio of CPU times (above 1: ours is
// faster); CPU time rather than wall time, as the machine may be shared.
#include "bench_payloads.h"
#include "mszip_test_support.h"
#include "payload_cache.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

using mszip_test::Bytes;

namespace {

// One payload compressed as a folder: blocks that refer back into the
// previous one, and blocks compressed each on its own.
struct Folder {
    Bytes data;
    std::vector<Bytes> chained;
    std::vector<Bytes> independent;
};

std::vector<Bytes> compressIndependent(const Bytes &data) {
    std::vector<Bytes> blocks;
    for (size_t start = 0; start < data.size(); start += kCabBlockMax) {
        const Bytes part(data.begin() + start,
                         data.begin() + std::min<size_t>(start + kCabBlockMax, data.size()));
        blocks.push_back(mszip_test::compressFolder(part, {"default", 6, Z_DEFAULT_STRATEGY})[0]);
    }
    return blocks;
}

Folder makeFolder(const Bytes &data) {
    Folder f;
    f.data = data;
    f.chained = mszip_test::compressFolder(f.data, {"default", 6, Z_DEFAULT_STRATEGY});
    f.independent = compressIndependent(f.data);
    return f;
}

PayloadCache<Folder> folder(makeFolder);

void check(bool ok, const char *what) {
    if (!ok) throw std::runtime_error(what);
}

void ours(benchmark::State &state, const std::vector<Bytes> &blocks, size_t total) {
    uint32_t blockMax = 0, inputSize = 0;
    void *handle = nullptr;
    check(MszipCreate(&blockMax, mszip_test::CountingHeap::alloc, mszip_test::CountingHeap::free,
                      &inputSize, &handle) == decOk,
          "create");
    Bytes out(kCabBlockMax);
    for (auto _ : state) {
        MszipReset(handle);
        for (const Bytes &b : blocks) {
            uint32_t n = kCabBlockMax;
            check(MszipDecompress(handle, b.data(), static_cast<uint32_t>(b.size()), out.data(),
                                  &n) == decOk,
                  "mszip");
            benchmark::DoNotOptimize(out.data());
        }
    }
    MszipDestroy(handle);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}

void zlibInflate(benchmark::State &state, const Folder &f) {
    z_stream z{};
    check(inflateInit2(&z, -15) == Z_OK, "inflateInit2");
    Bytes out(kCabBlockMax);
    for (auto _ : state) {
        const uint8_t *previous = nullptr;
        for (const Bytes &b : f.chained) {
            inflateReset(&z);
            if (previous) inflateSetDictionary(&z, previous, kCabBlockMax);
            z.next_in = const_cast<uint8_t *>(b.data() + 2);
            z.avail_in = static_cast<uInt>(b.size() - 2);
            z.next_out = out.data();
            z.avail_out = kCabBlockMax;
            check(inflate(&z, Z_FINISH) == Z_STREAM_END, "inflate");
            // The next block's dictionary is this block's output, which the
            // reader keeps in its buffer: the same memory, as with ours.
            previous = out.data();
        }
    }
    inflateEnd(&z);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.data.size()));
}

void libdeflate(benchmark::State &state, const Folder &f) {
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    Bytes out(kCabBlockMax);
    for (auto _ : state) {
        for (const Bytes &b : f.independent) {
            size_t n = 0;
            check(libdeflate_deflate_decompress(d, b.data() + 2, b.size() - 2, out.data(),
                                                out.size(), &n) == LIBDEFLATE_SUCCESS,
                  "libdeflate");
            benchmark::DoNotOptimize(out.data());
        }
    }
    libdeflate_free_decompressor(d);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.data.size()));
}

} // namespace

int main(int argc, char **argv) {
    for (BenchPayload kind : kBenchPayloads) {
        const std::string name = benchPayloadName(kind);
        // Compressed on first use, so that a filtered run prepares only what it measures.
        benchmark::RegisterBenchmark(("mszip/" + name).c_str(), [kind](benchmark::State &s) {
            const Folder &f = folder(kind);
            ours(s, f.chained, f.data.size());
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("zlib/" + name).c_str(), [kind](benchmark::State &s) {
            zlibInflate(s, folder(kind));
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("mszip_independent/" + name).c_str(),
                                     [kind](benchmark::State &s) {
                                         const Folder &f = folder(kind);
                                         ours(s, f.independent, f.data.size());
                                     })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("libdeflate_independent/" + name).c_str(),
                                     [kind](benchmark::State &s) { libdeflate(s, folder(kind)); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (BenchPayload kind : kBenchPayloads) {
        const std::string name = benchPayloadName(kind);
        std::printf("summary %-7s mszip vs zlib inflate: %.2fx   vs libdeflate: %.2fx\n",
                    name.c_str(), reporter.ratio("zlib/" + name, "mszip/" + name),
                    reporter.ratio("libdeflate_independent/" + name, "mszip_independent/" + name));
    }
    benchmark::Shutdown();
    return 0;
}
