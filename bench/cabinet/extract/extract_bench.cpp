// End-to-end extraction by the `fendra` tool, each figure against a peer
// measured in the same run, both as CPU time (user + system) of the work, so
// that a busy machine does not skew the ratio. Every figure is the median of
// the iterations' own ratios, which a burst of load on the machine moves
// less than a mean.
// - `fendra extract` of an MSZIP cabinet of the text payload (1 MB files)
//   against our MSZIP decoder alone on the same blocks, in memory:
//   "overhead" is the share that everything else in the fendra process adds
//   (the goal is below 0.10): the reader, the block checksums, writing the
//   files, and also the kernel's work of storing the bytes in the file
//   system and of starting the process, which the decoder alone does not do.
//   Storing 16 MB in a tmpfs costs the kernel about half the decoder's time
//   whoever writes them, so "overhead_vs_written" compares against the
//   decoder writing its output to one file on the same file system: that is
//   the share of fendra's own code (and its process start). "start_share" is
//   the CPU time of a fendra process that extracts a one-file cabinet, over
//   the decoder's time: the fixed part of both figures above. "own_share"
//   is what remains once both are taken out, (fendra - that start - the
//   decoder writing) / decoder: the reader, the checksums and fendra's
//   per-file work. "storing_share" is (decoder writing - decoder) /
//   decoder: what the kernel's storing of the bytes alone adds, the floor
//   of "overhead" for any program that writes the files;
// - `fendra extract` of a 200 MB stored cabinet against `cat CABINET > file`
//   on the same file system: "speed_vs_cat" is cat's time over fendra's (the
//   goal is at least 0.9). cat copies inside the kernel (copy_file_range);
//   fendra must bring every byte into the process to verify the block
//   checksums before it writes them.
// Cabinets and output go to /dev/shm (a tmpfs) when the machine has it, so
// that the figures measure the code, not a disk.
#include "bench_payloads.h"
#include "cab_writer.h"
#include "decoder_heap.h"
#include "decompressor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr size_t kStoredFileSize = 8u << 20;
constexpr int kStoredFiles = 25; // 200 MB
constexpr size_t kMszipFileSize = 1u << 20;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double seconds(const timeval &t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// CPU time (user + system) of the program run with arguments, its standard
// output going to the file `output`. Started without a shell, whose own
// start would count against the program.
double childCpuSeconds(std::vector<std::string> arguments, const std::string &output) {
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    getrusage(RUSAGE_CHILDREN, &after);
    posix_spawn_file_actions_destroy(&actions);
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
        return childCpuSeconds({VORN_FENDRA_TOOL, "extract", cabinet, "-d", out.string()},
                               "/dev/null");
    }
};

// The text payload as 1 MB files in one MSZIP folder, and its blocks; and a
// cabinet of one small file, for the cost of starting fendra.
struct MszipCabinet : Scratch {
    std::string cabinet, small;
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

        spec.cabinetName = [](size_t) { return std::string("small.cab"); };
        spec.files.resize(1);
        spec.files[0].data.resize(4096);
        small = cabwriter::writeCabinetFiles(spec, dir.string()).at(0);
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
    std::vector<double> overhead, overheadVsWritten, startShare, ownShare, storingShare, decoder;
    for (auto _ : state) {
        const double fendra = cab.extract(cab.cabinet);
        const double start = cab.extract(cab.small);
        const double alone = decodeSeconds(cab);
        const int output = ::open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (output == -1) std::abort();
        const double writing = decodeSeconds(cab, output);
        ::close(output);
        ::unlink(written.c_str());
        state.SetIterationTime(fendra);
        overhead.push_back(fendra / alone - 1);
        overheadVsWritten.push_back(fendra / writing - 1);
        startShare.push_back(start / alone);
        ownShare.push_back((fendra - start - writing) / alone);
        storingShare.push_back((writing - alone) / alone);
        decoder.push_back(alone);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * cab.bytes));
    state.counters["decoder_seconds"] = median(decoder);
    state.counters["overhead"] = median(overhead);
    state.counters["overhead_vs_written"] = median(overheadVsWritten);
    state.counters["start_share"] = median(startShare);
    state.counters["own_share"] = median(ownShare);
    state.counters["storing_share"] = median(storingShare);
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
    std::vector<double> speed, catSeconds;
    for (auto _ : state) {
        std::error_code ec;
        fs::remove(copy, ec);
        const double cat = childCpuSeconds({"/bin/cat", cab.cabinet}, copy);
        const double fendra = cab.extract(cab.cabinet);
        state.SetIterationTime(fendra);
        speed.push_back(cat / fendra);
        catSeconds.push_back(cat);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * cab.bytes));
    state.counters["cat_seconds"] = median(catSeconds);
    state.counters["speed_vs_cat"] = median(speed);
}

} // namespace

BENCHMARK(BM_ExtractMszipVsDecoder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_ExtractStoredVsCat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

BENCHMARK_MAIN();
