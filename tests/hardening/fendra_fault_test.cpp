// Extraction into a destination that fills up or refuses a file: Fendra
// returns 0, the files finished before stay whole, and the file being written
// when the fault came is removed rather than left looking complete.
#include "cab_writer.h"
#include "extract_driver.h"
#include "fault_injection.h"
#include "memory_fs.h"
#include "reader_harness.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <functional>

using namespace cabwriter;
namespace fs = std::filesystem;

namespace {

using FendraFn = int (*)(const char *, const char *);

std::vector<uint8_t> noise(size_t size, uint32_t seed) {
    std::vector<uint8_t> out(size);
    for (uint8_t &b : out) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    return out;
}

// A small file, a large one (about 300 KB, more than the faults allow) and
// another small one after it, in one MSZIP folder.
CabSpec threeFiles() {
    CabSpec spec;
    spec.folders[0].compressionType = kTypeMszip;
    spec.files = {{.name = "a.txt", .data = noise(3000, 1)},
                  {.name = "sub\\big.bin", .data = noise(300000, 2)},
                  {.name = "c.txt", .data = noise(100, 3)}};
    return spec;
}

// What a failed extraction of threeFiles() into out may leave: a.txt whole,
// no big.bin claiming to be complete, nothing after it.
void expectNothingLost(const CabSpec &spec, const std::string &out) {
    EXPECT_EQ(TempDir::read(out + "a.txt"), spec.files[0].data);
    EXPECT_FALSE(fs::exists(out + "sub/big.bin")) << "a partly written file was left behind";
    EXPECT_FALSE(fs::exists(out + "c.txt"));
}

class FendraFaults : public ::testing::Test {
protected:
    void SetUp() override {
        library = dlopen(VORN_FENDRA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        fendra = reinterpret_cast<FendraFn>(dlsym(library, "Fendra"));
        ASSERT_NE(fendra, nullptr);
        writeCabinetFiles(spec, dir.str());
        fs::create_directories(dir / "disk");
    }
    void TearDown() override {
        if (library) dlclose(library);
    }
    int extractTo(const std::string &destination) {
        return fendra((dir / "set1.cab").c_str(), destination.c_str());
    }
    TempDir dir;
    CabSpec spec = threeFiles();
    void *library = nullptr;
    FendraFn fendra = nullptr;
};

} // namespace

TEST_F(FendraFaults, FileTooLargeForTheDiskPartWay) {
    const std::string out = dir / "disk/out/";
    int result;
    {
        hardening::FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.ok());
        result = extractTo(out);
    }
    EXPECT_EQ(result, 0);
    expectNothingLost(spec, out);
    // With room again the same call succeeds.
    EXPECT_EQ(extractTo(out), 1);
    EXPECT_EQ(TempDir::read(out + "sub/big.bin"), spec.files[1].data);
}

// The declared sizes do not fit: Fendra refuses before writing anything.
TEST_F(FendraFaults, SmallFileSystemIsRefusedUpFront) {
    hardening::SmallTmpfs disk(dir / "disk", 64 * 1024);
    if (!disk.available()) GTEST_SKIP() << "mounting a tmpfs needs root";
    const std::string out = dir / "disk/out/";
    EXPECT_EQ(extractTo(out), 0);
    EXPECT_FALSE(fs::exists(out + "a.txt"));
    EXPECT_FALSE(fs::exists(out + "sub"));
}

// The file system runs full part-way although the sizes seemed to fit (the
// free-space figure is stale): the files finished before stay whole.
TEST(ExtractFaults, SmallFileSystemRunsFullPartWay) {
    TempDir dir;
    CabSpec spec = threeFiles();
    writeCabinetFiles(spec, dir.str());
    fs::create_directories(dir / "disk");
    hardening::SmallTmpfs disk(dir / "disk", 64 * 1024);
    if (!disk.available()) GTEST_SKIP() << "mounting a tmpfs needs root";
    const std::string out = dir / "disk/out/";
    NullProgress sink;
    ExtractOptions options = ExtractDriver::libraryOptions(0);
    options.freeSpace = [](const std::string &) {
        return std::optional(vorn::FreeSpace{0, 1u << 30});
    };
    ExtractDriver driver(sink);
    EXPECT_FALSE(driver.run(dir / "set1.cab", out, options));
    expectNothingLost(spec, out);
}

// The destination refuses the next file (a folder stands in its way), seen
// through the driver so that the fault comes between two files.
TEST(ExtractFaults, DestinationRefusesALaterFile) {
    struct BlockingSink : ProgressSink {
        std::function<void(const std::string &)> onStatus;
        void setStatus(const std::string &text) override { onStatus(text); }
        void setPercent(int) override {}
    };
    TempDir dir;
    CabSpec spec = threeFiles();
    writeCabinetFiles(spec, dir.str());
    const std::string out = dir / "out/";
    BlockingSink sink;
    sink.onStatus = [&](const std::string &text) {
        if (text == "Fendra File: c.txt") fs::create_directories(out + "c.txt");
    };
    ExtractDriver driver(sink);
    EXPECT_FALSE(driver.run(dir / "set1.cab", out));
    EXPECT_EQ(TempDir::read(out + "a.txt"), spec.files[0].data);
    EXPECT_EQ(TempDir::read(out + "sub/big.bin"), spec.files[1].data);
    EXPECT_TRUE(fs::is_directory(out + "c.txt"));
}

// A write callback that comes out short at any point: the reader reports a
// target-file error, every file finished before is whole, the file being
// written is never reported complete, and nothing leaks.
TEST(ReaderWriteFaults, WriteFailsPartWayAnywhere) {
    const CabSpec spec = threeFiles();
    const std::vector<uint8_t> cabinet = writeCabinet(spec);
    const struct {
        long failAfter;
        size_t wholeFiles;
    } cases[] = {{0, 0}, {2999, 0}, {3000, 1}, {3001, 1}, {150000, 1}, {302999, 1}, {303000, 2}};
    const std::vector<std::string> names = {"a.txt", "sub\\big.bin", "c.txt"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failAfter);
        MemoryFs memory;
        memory.files["c.cab"] = cabinet;
        memory.failWriteAfterBytes = c.failAfter;
        {
            ReaderHarness reader(memory);
            EXPECT_FALSE(reader.unpack("c.cab"));
            EXPECT_EQ(reader.error.code, cabErrTargetFile);
            std::map<std::string, std::vector<uint8_t>> files = reader.extracted();
            for (size_t i = 0; i < c.wholeFiles; ++i)
                EXPECT_EQ(files[names[i]], spec.files[i].data) << names[i];
            EXPECT_EQ(reader.namesOf(notifyCloseFileInfo),
                      std::vector<std::string>(names.begin(), names.begin() + c.wholeFiles));
        }
        EXPECT_EQ(memory.liveAllocations(), 0u);
        EXPECT_EQ(memory.openHandles(), 0u);
    }
}
