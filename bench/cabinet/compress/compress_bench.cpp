// Compressed size and compression speed of the cabinet writer's LZX:21 and
// Quantum:21 compressors on real files (system headers and shared libraries,
// see system_corpus.h).
//
// Size reference: MSZIP as the writer makes it with zlib at level 9 (32 KB
// blocks, each primed with the previous block). Speed reference: zlib at
// level 6 deflating the same bytes as one raw stream. After the run a
// summary prints, per corpus, each size as a ratio to the reference (below
// 1: ours is smaller) and each speed as a ratio of CPU times (above 1: ours
// is faster). Goals: LZX:21 size <= 0.90, Quantum:21 size <= 0.95, LZX:21
// speed >= 0.25.
#include "cab_writer.h"
#include "lzx_encoder.h"
#include "quantum_encoder.h"
#include "ratio_reporter.h"
#include "system_corpus.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace {

constexpr int kWindowBits = 21;

size_t lzxSize(const std::vector<uint8_t> &data) {
    size_t total = 0;
    for (const auto &block : lzxenc::compressFolder(data, kWindowBits).blocks)
        total += block.size();
    return total;
}

size_t quantumSize(const std::vector<uint8_t> &data) {
    size_t total = 0;
    for (const QuantumBlock &block : quantumCompress(data, kWindowBits))
        total += block.bytes.size();
    return total;
}

size_t mszipSize(const std::vector<uint8_t> &data, int level) {
    size_t total = 0;
    for (const cabwriter::RawBlock &block : cabwriter::mszipBlocks(data, 32768, level))
        total += block.compressed.size();
    return total;
}

size_t zlibSize(const std::vector<uint8_t> &data, int level) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::vector<uint8_t> out(deflateBound(&z, uLong(data.size())));
    z.next_in = const_cast<uint8_t *>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    deflateEnd(&z);
    return z.total_out;
}

struct Method {
    const char *name;
    size_t (*compress)(const std::vector<uint8_t> &);
};

const Method kMethods[] = {
    {"lzx21", lzxSize},
    {"quantum21", quantumSize},
    {"mszip9", [](const std::vector<uint8_t> &d) { return mszipSize(d, 9); }},
    {"zlib6", [](const std::vector<uint8_t> &d) { return zlibSize(d, 6); }},
};

} // namespace

int main(int argc, char **argv) {
    const std::vector<SystemCorpus> corpora = loadSystemCorpora();
    std::map<std::string, size_t> sizes; // "method/corpus" -> compressed bytes
    for (const SystemCorpus &corpus : corpora) {
        if (corpus.bytes.empty()) continue;
        std::printf("%s: %zu bytes from %zu files\n", corpus.name.c_str(), corpus.bytes.size(),
                    corpus.files);
        for (const Method &method : kMethods) {
            const std::string name = std::string(method.name) + "/" + corpus.name;
            benchmark::RegisterBenchmark(
                name.c_str(),
                [&corpus, &method, &sizes, name](benchmark::State &state) {
                    for (auto _ : state)
                        sizes[name] = method.compress(corpus.bytes);
                    state.SetBytesProcessed(int64_t(state.iterations() * corpus.bytes.size()));
                    state.counters["ratio"] = double(sizes[name]) / double(corpus.bytes.size());
                })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2);
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nSize relative to MSZIP at zlib level 9 (below 1: smaller; goals LZX 0.90, "
                "Quantum 0.95)\n");
    for (const SystemCorpus &corpus : corpora) {
        const size_t reference = sizes["mszip9/" + corpus.name];
        if (!reference) continue;
        for (const char *method : {"lzx21", "quantum21"}) {
            const size_t size = sizes[std::string(method) + "/" + corpus.name];
            if (size)
                std::printf("  %-10s %-9s %.3fx\n", corpus.name.c_str(), method,
                            double(size) / double(reference));
        }
    }
    std::printf("\nCompression speed relative to zlib level 6 (CPU time, above 1: faster; goal "
                "LZX 0.25)\n");
    for (const SystemCorpus &corpus : corpora)
        for (const char *method : {"lzx21", "quantum21"}) {
            const std::string suffix = "/" + corpus.name + "/iterations:2";
            const double ratio = reporter.ratio("zlib6" + suffix, std::string(method) + suffix);
            if (ratio > 0) std::printf("  %-10s %-9s %.2fx\n", corpus.name.c_str(), method, ratio);
        }
    benchmark::Shutdown();
    return 0;
}
