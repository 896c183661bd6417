// Compressed size and compression speed of the cabinet writer's LZX:21 and
// Quantum:21 compressors on real files: the first 4 MB of the shared text
// (system headers) and code (shared libraries) payloads.
//
// Size reference: MSZIP as the writer makes it with zlib at level 9 (32 KB
// blocks, each primed with the previous block). Speed reference: zlib at
// level 6 deflating the same bytes as one raw stream. After the run a
// summary prints, per corpus, each size as a ratio to the reference (below
// 1: ours is smaller) and each speed as a ratio of CPU times (above 1: ours
// is faster). Goals: LZX:21 size <= 0.90, Quantum:21 size <= 0.95, LZX:21
// speed >= 0.25.
#include "bench_payloads.h"
#include "cab_writer.h"
#include "lzx_encoder.h"
#include "quantum_encoder.h"
#include "ratio_reporter.h"
#include "zlib_peer.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kWindowBits = 21;
constexpr size_t kCorpusBytes = size_t{4} << 20;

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

struct Method {
    const char *name;
    size_t (*compress)(const std::vector<uint8_t> &);
};

const Method kMethods[] = {
    {"lzx21", lzxSize},
    {"quantum21", quantumSize},
    {"mszip9", [](const std::vector<uint8_t> &d) { return mszipSize(d, 9); }},
    {"zlib6", [](const std::vector<uint8_t> &d) { return deflateStream(d).size(); }},
};

} // namespace

int main(int argc, char **argv) {
    struct Corpus {
        std::string name;
        const std::vector<uint8_t> &bytes;
    };
    const std::vector<Corpus> corpora = {
        {benchPayloadName(BenchPayload::Text), benchPayloadBytes(BenchPayload::Text, kCorpusBytes)},
        {benchPayloadName(BenchPayload::Code), benchPayloadBytes(BenchPayload::Code, kCorpusBytes)},
    };
    std::map<std::string, size_t> sizes; // "method/corpus" -> compressed bytes
    for (const Corpus &corpus : corpora) {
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
    for (const Corpus &corpus : corpora) {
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
    for (const Corpus &corpus : corpora)
        for (const char *method : {"lzx21", "quantum21"}) {
            const std::string suffix = "/" + corpus.name + "/iterations:2";
            const double ratio = reporter.ratio("zlib6" + suffix, std::string(method) + suffix);
            if (ratio > 0) std::printf("  %-10s %-9s %.2fx\n", corpus.name.c_str(), method, ratio);
        }
    benchmark::Shutdown();
    return 0;
}
