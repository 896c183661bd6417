// `fendra extract` of a 200 MB stored cabinet against `cp` of the same bytes,
// both timed in every iteration; the counter "speed_vs_cp" is cp's time over
// fendra's (1.0: as fast as cp; the goal is at least 0.5). The cabinet is
// built at start in a temporary folder.
#include "bench_payloads.h"
#include "cab_writer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr size_t kFileSize = 8u << 20;
constexpr int kFiles = 25; // 200 MB

struct Fixture {
    fs::path dir;
    std::string cabinet;
    uint64_t bytes = 0;

    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "vorn-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        cabwriter::CabSpec spec;
        spec.cabinetName = [](size_t) { return std::string("big.cab"); };
        const std::vector<uint8_t> &payload = benchPayloadBytes(BenchPayload::Text, kFileSize);
        for (int i = 0; i < kFiles; ++i)
            spec.files.push_back(
                {.name = "data\\file" + std::to_string(i) + ".txt", .data = payload});
        cabinet = cabwriter::writeCabinetFiles(spec, dir.string()).at(0);
        bytes = fs::file_size(cabinet);
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

double timed(const std::string &command) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FendraExtractVsCp(benchmark::State &state) {
    static Fixture fixture;
    const std::string out = (fixture.dir / "out").string();
    const std::string copy = (fixture.dir / "copy.cab").string();
    double fendraTotal = 0, cpTotal = 0;
    for (auto _ : state) {
        std::error_code ec;
        fs::remove_all(out, ec);
        fs::remove(copy, ec);
        double cp = timed("cp '" + fixture.cabinet + "' '" + copy + "'");
        double fendra = timed("'" VORN_FENDRA_TOOL "' extract '" + fixture.cabinet + "' -d '" +
                              out + "' >/dev/null 2>&1");
        state.SetIterationTime(fendra);
        fendraTotal += fendra;
        cpTotal += cp;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * fixture.bytes));
    state.counters["cp_seconds"] = cpTotal / double(state.iterations());
    state.counters["speed_vs_cp"] = cpTotal / fendraTotal;
}

} // namespace

BENCHMARK(BM_FendraExtractVsCp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
