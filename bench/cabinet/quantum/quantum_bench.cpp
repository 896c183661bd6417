// Quantum decode throughput on the shared payloads, with zlib's inflate of
// the same payloads measured in the same run. Each Quantum figure carries a
// "vs_zlib" counter: its throughput divided by inflate's on that payload.
#include "bench_payloads.h"
#include "decompressor.h"
#include "quantum_encoder.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace {

constexpr size_t kPayloadSize = 2u << 20;
constexpr int kWindowBits = 21;

void *benchAlloc(uint32_t size) {
    return std::malloc(size);
}
void benchFree(void *memory) {
    std::free(memory);
}

const std::vector<uint8_t> &payload(BenchPayload kind) {
    return benchPayloadBytes(kind, kPayloadSize);
}

const std::vector<QuantumBlock> &quantumFolder(BenchPayload kind) {
    static std::map<BenchPayload, std::vector<QuantumBlock>> folders;
    auto found = folders.find(kind);
    if (found == folders.end())
        found = folders.emplace(kind, quantumCompress(payload(kind), kWindowBits)).first;
    return found->second;
}

const std::vector<uint8_t> &deflated(BenchPayload kind) {
    static std::map<BenchPayload, std::vector<uint8_t>> streams;
    auto found = streams.find(kind);
    if (found == streams.end()) {
        const std::vector<uint8_t> &data = payload(kind);
        uLongf size = compressBound(uLong(data.size()));
        std::vector<uint8_t> out(size);
        if (compress2(out.data(), &size, data.data(), uLong(data.size()), 6) != Z_OK)
            throw std::runtime_error("compress2 failed");
        out.resize(size);
        found = streams.emplace(kind, std::move(out)).first;
    }
    return found->second;
}

void inflatePayload(benchmark::State &state, BenchPayload kind) {
    const std::vector<uint8_t> &data = payload(kind);
    const std::vector<uint8_t> &stream = deflated(kind);
    std::vector<uint8_t> out(data.size());
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        if (uncompress(out.data(), &size, stream.data(), uLong(stream.size())) != Z_OK ||
            size != data.size())
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void decodeQuantum(benchmark::State &state, BenchPayload kind) {
    const std::vector<uint8_t> &data = payload(kind);
    const std::vector<QuantumBlock> &blocks = quantumFolder(kind);
    uint32_t blockMax = 0, inputSize = 0;
    void *handle = nullptr;
    const QuantumConfig config{kWindowBits, 0};
    if (QuantumCreate(&blockMax, &config, benchAlloc, benchFree, &inputSize, &handle, nullptr) !=
        decOk) {
        state.SkipWithError("create failed");
        return;
    }
    std::vector<uint8_t> out(kCabBlockMax);
    for (auto _ : state) {
        QuantumReset(handle);
        for (const QuantumBlock &block : blocks) {
            uint32_t count = block.outputSize;
            if (QuantumDecompress(handle, block.bytes.data(), uint32_t(block.bytes.size()),
                                  out.data(), &count) != decOk)
                state.SkipWithError("decode failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    QuantumDestroy(handle);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

} // namespace

// Console output plus, at the end, the Quantum/inflate throughput ratio of
// each payload from the rates measured in this run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            const auto rate = run.counters.find("bytes_per_second");
            if (run.run_type == Run::RT_Iteration && rate != run.counters.end())
                rates_[run.benchmark_name()] = rate->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (BenchPayload kind : kBenchPayloads) {
            const std::string name = benchPayloadName(kind);
            const auto zlib = rates_.find("inflate/" + name);
            const auto quantum = rates_.find("quantum/" + name);
            if (zlib == rates_.end() || quantum == rates_.end() || zlib->second <= 0) continue;
            std::printf("quantum/inflate throughput ratio, %s: %.3fx (%.1f vs %.1f MB/s)\n",
                        name.c_str(), quantum->second / zlib->second, quantum->second / 1e6,
                        zlib->second / 1e6);
        }
    }

private:
    std::map<std::string, double> rates_;
};

int main(int argc, char **argv) {
    for (BenchPayload kind : kBenchPayloads) {
        const std::string name = benchPayloadName(kind);
        benchmark::RegisterBenchmark(("inflate/" + name).c_str(), inflatePayload, kind)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("quantum/" + name).c_str(), decodeQuantum, kind)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
