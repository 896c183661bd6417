// Compressed size and compression speed of the cabinet writer's compressors
// on real files: the first 4 MB of the shared text (system headers) and code
// (shared libraries) payloads.
//
// MSZIP: ours at levels 6 and 9 against zlib's deflate at the same levels
// making the same blocks (32 KB, each primed with the previous block), sizes
// and CPU times as ratios (goal: size within a few percent of zlib's).
// LZX:21 and Quantum:21: size relative to zlib's MSZIP at level 9, speed
// relative to zlib at level 6 deflating the same bytes as one raw stream.
// Goals: LZX:21 size <= 0.90, Quantum:21 size <= 0.95, LZX:21 speed >= 0.25.
#include "bench_payloads.h"
#include "cab_writer.h"
#include "lzx_encoder.h"
#include "quantum_encoder.h"
#include "ratio_reporter.h"
#include "zlib_peer.h"

#include <zlib.h>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace {

constexpr int kWindowBits = 21;
constexpr size_t kCorpusBytes = size_t{4} << 20;
constexpr uInt kMszipBlock = 32768;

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

// zlib's deflate making the same MSZIP blocks: each block one raw stream
// primed with the previous block as dictionary.
size_t zlibMszipSize(const std::vector<uint8_t> &data, int level) {
    size_t total = 0;
    std::vector<uint8_t> out;
    for (size_t start = 0; start < data.size(); start += kMszipBlock) {
        const size_t size = std::min<size_t>(kMszipBlock, data.size() - start);
        z_stream z{};
        if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2");
        if (start > 0) deflateSetDictionary(&z, data.data() + start - kMszipBlock, kMszipBlock);
        out.resize(deflateBound(&z, uLong(size)));
        z.next_in = const_cast<uint8_t *>(data.data() + start);
        z.avail_in = uInt(size);
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        const int result = deflate(&z, Z_FINISH);
        deflateEnd(&z);
        if (result != Z_STREAM_END) throw std::runtime_error("deflate");
        total += 2 + z.total_out; // "CK" and the stream
    }
    return total;
}

struct Method {
    const char *name;
    size_t (*compress)(const std::vector<uint8_t> &);
};

const Method kMethods[] = {
    {"lzx21", lzxSize},
    {"quantum21", quantumSize},
    {"mszip6", [](const std::vector<uint8_t> &d) { return mszipSize(d, 6); }},
    {"mszip9", [](const std::vector<uint8_t> &d) { return mszipSize(d, 9); }},
    {"zlib-mszip6", [](const std::vector<uint8_t> &d) { return zlibMszipSize(d, 6); }},
    {"zlib-mszip9", [](const std::vector<uint8_t> &d) { return zlibMszipSize(d, 9); }},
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

    const auto timeRatio = [&reporter](const std::string &peer, const std::string &mine,
                                       const std::string &corpus) {
        const std::string suffix = "/" + corpus + "/iterations:2";
        return reporter.ratio(peer + suffix, mine + suffix);
    };
    const auto sizeRatio = [&sizes](const std::string &mine, const std::string &reference,
                                    const std::string &corpus) {
        const size_t size = sizes[mine + "/" + corpus], base = sizes[reference + "/" + corpus];
        return size && base ? double(size) / double(base) : 0.0;
    };

    std::printf("\nOur MSZIP against zlib's deflate making the same blocks (size below 1: "
                "smaller; speed above 1: faster)\n");
    for (const Corpus &corpus : corpora)
        for (const char *level : {"6", "9"}) {
            const std::string mine = std::string("mszip") + level;
            const std::string peer = std::string("zlib-mszip") + level;
            std::printf("  %-10s level %s  size %.3fx  speed %.2fx\n", corpus.name.c_str(), level,
                        sizeRatio(mine, peer, corpus.name), timeRatio(peer, mine, corpus.name));
        }

    std::printf("\nSize relative to zlib's MSZIP at level 9 (below 1: smaller; goals LZX 0.90, "
                "Quantum 0.95)\n");
    for (const Corpus &corpus : corpora)
        for (const char *method : {"lzx21", "quantum21"}) {
            const double ratio = sizeRatio(method, "zlib-mszip9", corpus.name);
            if (ratio > 0) std::printf("  %-10s %-9s %.3fx\n", corpus.name.c_str(), method, ratio);
        }
    std::printf("\nCompression speed relative to zlib level 6 (CPU time, above 1: faster; goal "
                "LZX 0.25)\n");
    for (const Corpus &corpus : corpora)
        for (const char *method : {"lzx21", "quantum21"}) {
            const double ratio = timeRatio("zlib6", method, corpus.name);
            if (ratio > 0) std::printf("  %-10s %-9s %.2fx\n", corpus.name.c_str(), method, ratio);
        }
    benchmark::Shutdown();
    return 0;
}
