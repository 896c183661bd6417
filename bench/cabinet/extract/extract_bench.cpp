// End-to-end extraction by the `fendra` tool, each figure against a peer
// measured in the same run, both as CPU time (user + system) of the work, so
// that a busy machine does not skew the ratio:
// - `fendra extract` of an MSZIP cabinet of the text payload against our
//   MSZIP decoder alone on the same blocks: the counter "overhead" is the
//   share that the reader, the block checksums and writing the files add
//   (the goal is below 0.10). Writing 16 MB to a file costs the kernel
//   about half the decoder's time whoever does it, so "overhead_vs_written"
//   also compares against the decoder writing its output to one file on the
//   same file system, which is the share fendra's own code adds;
// - `fendra extract` of a 200 MB stored cabinet against `cat CABINET > file`
//   on the same file system: "speed_vs_cat" is cat's time over fendra's (the
//   goal is at least 0.9).
// Cabinets and output go to /dev/shm (a tmpfs) when the machine has it, so
// that the figures measure the code, not a disk.
#include "bench_payloads.h"
#include "cab_writer.h"
#include "decoder_heap.h"
#include "decompressor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr size_t kStoredFileSize = 8u << 20;
constexpr int kStoredFiles = 25; // 200 MB
constexpr size_t kMszipFileSize = 1u << 20;

double seconds(const timeval &t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// CPU time (user + system) that `command` and everything it started used.
double childCpuSeconds(const std::string &command) {
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    if (std::system(command.c_str()) != 0) std::abort();
    getrusage(RUSAGE_CHILDREN, &after);
    return seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
           seconds(before.ru_stime);
}

fs::path scratchRoot() {
    std::error_code ec;
    return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

struct Scratch {
    fs::path dir;
    Scratch() {
        std::string pattern = (scratchRoot() / "vorn-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Extracts `cabinet` into a fresh folder; returns the CPU time taken.
    double extract(const std::string &cabinet) const {
        const fs::path out = dir / "out";
        std::error_code ec;
        fs::remove_all(out, ec);
        return childCpuSeconds("'" VORN_FENDRA_TOOL "' extract '" + cabinet + "' -d '" +
                               out.string() + "' >/dev/null 2>&1");
    }
};

// The text payload as 1 MB files in one MSZIP folder, and its blocks.
struct MszipCabinet : Scratch {
    std::string cabinet;
    std::vector<cabwriter::RawBlock> blocks;
    size_t bytes = 0;

    MszipCabinet() {
        const std::vector<uint8_t> &payload = benchPayloadBytes(BenchPayload::Text);
        bytes = payload.size();
        cabwriter::CabSpec spec;
        spec.cabinetName = [](size_t) { return std::string("text.cab"); };
        spec.folders[0].compressionType = cabwriter::kTypeMszip;
        for (size_t at = 0; at < payload.size(); at += kMszipFileSize) {
            const auto begin = payload.begin() + static_cast<std::ptrdiff_t>(at);
            spec.files.push_back(
                {.name = "include\\part" + std::to_string(at / kMszipFileSize) + ".h",
                 .data = std::vector<uint8_t>(begin, begin + kMszipFileSize)});
        }
        cabinet = cabwriter::writeCabinetFiles(spec, dir.string()).at(0);
        // The writer compresses the folder with this same function.
        blocks = cabwriter::mszipBlocks(payload);
    }
};

// CPU time of our MSZIP decoder over the folder's blocks, writing each
// block's output to `output` unless it is -1.
double decodeSeconds(const MszipCabinet &cab, int output = -1) {
    uint32_t blockMax = 0, inputSize = 0;
    void *handle = nullptr;
    if (MszipCreate(&blockMax, benchAllocate, benchRelease, &inputSize, &handle) != decOk)
        std::abort();
    std::vector<uint8_t> out(kCabBlockMax);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    for (const cabwriter::RawBlock &block : cab.blocks) {
        uint32_t n = kCabBlockMax;
        if (MszipDecompress(handle, block.compressed.data(), uint32_t(block.compressed.size()),
                            out.data(), &n) != decOk)
            std::abort();
        benchmark::DoNotOptimize(out.data());
        if (output != -1 && ::write(output, out.data(), n) != ssize_t(n)) std::abort();
    }
    getrusage(RUSAGE_SELF, &after);
    MszipDestroy(handle);
    return seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
           seconds(before.ru_stime);
}

void BM_ExtractMszipVsDecoder(benchmark::State &state) {
    static MszipCabinet cab;
    const std::string written = (cab.dir / "decoded").string();
    double fendraTotal = 0, decoderTotal = 0, writtenTotal = 0;
    for (auto _ : state) {
        const double fendra = cab.extract(cab.cabinet);
        decoderTotal += decodeSeconds(cab);
        const int output = ::open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (output == -1) std::abort();
        writtenTotal += decodeSeconds(cab, output);
        ::close(output);
        ::unlink(written.c_str());
        state.SetIterationTime(fendra);
        fendraTotal += fendra;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * cab.bytes));
    state.counters["decoder_seconds"] = decoderTotal / double(state.iterations());
    state.counters["overhead"] = fendraTotal / decoderTotal - 1;
    state.counters["overhead_vs_written"] = fendraTotal / writtenTotal - 1;
}

// The 200 MB stored cabinet.
struct StoredCabinet : Scratch {
    std::string cabinet;
    uint64_t bytes = 0;

    StoredCabinet() {
        cabwriter::CabSpec spec;
        spec.cabinetName = [](size_t) { return std::string("big.cab"); };
        const std::vector<uint8_t> &payload =
            benchPayloadBytes(BenchPayload::Text, kStoredFileSize);
        for (int i = 0; i < kStoredFiles; ++i)
            spec.files.push_back(
                {.name = "data\\file" + std::to_string(i) + ".txt", .data = payload});
        cabinet = cabwriter::writeCabinetFiles(spec, dir.string()).at(0);
        bytes = fs::file_size(cabinet);
    }
};

void BM_ExtractStoredVsCat(benchmark::State &state) {
    static StoredCabinet cab;
    const std::string copy = (cab.dir / "copy.cab").string();
    double fendraTotal = 0, catTotal = 0;
    for (auto _ : state) {
        std::error_code ec;
        fs::remove(copy, ec);
        const double cat = childCpuSeconds("cat '" + cab.cabinet + "' > '" + copy + "'");
        const double fendra = cab.extract(cab.cabinet);
        state.SetIterationTime(fendra);
        fendraTotal += fendra;
        catTotal += cat;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * cab.bytes));
    state.counters["cat_seconds"] = catTotal / double(state.iterations());
    state.counters["speed_vs_cat"] = catTotal / fendraTotal;
}

} // namespace

BENCHMARK(BM_ExtractMszipVsDecoder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExtractStoredVsCat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
