// The fendra tool's mapped cabinets: a cabinet that shrinks while it is
// mapped and read fails the entry being read, never the process; a fault
// elsewhere still kills the process.
#include "cab_writer.h"
#include "cabinet_walk.h"
#include "mapped_cabinets.h"
#include "temp_dir.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class Messages : public ProgressSink {
public:
    void setStatus(const std::string &) override {}
    void setPercent(int) override {}
    void report(const std::string &message) override { text += message + "\n"; }
    std::string text;
};

// Two entries; the cabinet is cut short, well inside the second entry's data,
// just as the tool begins to write that entry: by then the first entry's
// blocks mapped the whole (small) cabinet.
TEST(MappedCabinets, CabinetCutShortWhileReadFailsOnlyItsEntry) {
    for (const uint16_t type : {cabwriter::kTypeStored, cabwriter::kTypeMszip}) {
        SCOPED_TRACE(type);
        TempDir dir;
        const std::string cabinet = dir / "data.cab", out = dir / "out";
        fs::create_directories(out);
        cabwriter::CabSpec spec;
        spec.cabinetName = [](size_t) { return std::string("data.cab"); };
        spec.folders[0].compressionType = type;
        spec.files = {{.name = "a.bin", .data = pattern(300000, 1)},
                      {.name = "b.bin", .data = pattern(300000, 2)}};
        cabwriter::writeCabinetFiles(spec, dir.str());
        const off_t cut = off_t(fs::file_size(cabinet) - 150000) & ~off_t(4095);

        ExtractOptions options = toolOptions();
        options.entryName = [&](const EntryInfo &entry) {
            if (entry.name == "b.bin") {
                EXPECT_EQ(::truncate(cabinet.c_str(), cut), 0);
            }
            return entry.name;
        };
        Messages messages;
        const ExtractResult result = ExtractSession(options, messages).run(cabinet, out);

        EXPECT_FALSE(result.ok);
        EXPECT_NE(messages.text.find("cannot be read: bytes of it went missing"), std::string::npos)
            << messages.text;
        EXPECT_NE(messages.text.find("while extracting 'b.bin' (nothing written)"),
                  std::string::npos)
            << messages.text;
        EXPECT_EQ(TempDir::read(out + "/a.bin"), pattern(300000, 1));
        std::vector<std::string> left;
        for (const auto &entry : fs::directory_iterator(out))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"a.bin"}) << "no b.bin, no temporary file";
    }
}

// A handle whose file cannot be mapped (here: opened for writing only) is
// read instead; it leaves no slot behind, so the handle number, reused by the
// next file opened, shows that file whole, and slots never run out.
TEST(MappedCabinets, HandleThatCannotBeMappedLeavesNoSlotBehind) {
    TempDir dir;
    const std::string small = dir / "small.bin", large = dir / "large.bin";
    TempDir::write(small, pattern(100));
    const std::vector<uint8_t> largeBytes = pattern(8192, 3);
    TempDir::write(large, largeBytes);
    const CabViewCallbacks *views = mappedcabinets::callbacks();
    uint32_t available = 0;
    for (int i = 0; i < 9; ++i) {
        const int handle = ::open(small.c_str(), O_WRONLY);
        ASSERT_GE(handle, 0);
        EXPECT_EQ(views->view(handle, 0, 0, &available), nullptr);
        ::close(handle);
    }
    const int handle = ::open(large.c_str(), O_RDONLY);
    ASSERT_GE(handle, 0);
    const uint8_t *bytes = views->view(handle, 4096, 16, &available);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 16),
              std::vector<uint8_t>(largeBytes.begin() + 4096, largeBytes.begin() + 4112));
    EXPECT_EQ(views->intact(handle), 1);
    views->end(handle);
    ::close(handle);
}

// The cabinet is cut short after a block was checked and before its bytes
// are written out: the kernel's copy meets the missing pages without a
// signal (EFAULT). The entry fails as a cabinet that cannot be read, not as
// an output that cannot be written.
TEST(MappedCabinets, CabinetCutShortBeforeTheWriteIsAReadFailure) {
    TempDir dir;
    const std::string cabinet = dir / "data.cab";
    cabwriter::CabSpec spec;
    spec.cabinetName = [](size_t) { return std::string("data.cab"); };
    spec.folders[0].compressionType = cabwriter::kTypeStored;
    spec.files = {{.name = "a.bin", .data = pattern(300000, 1)}};
    cabwriter::writeCabinetFiles(spec, dir.str());

    // Writes like the tool does: straight from the bytes it is given.
    class CuttingSink : public EntrySink {
    public:
        CuttingSink(std::string cabinet, std::string output)
            : cabinet_(std::move(cabinet)), output_(std::move(output)) {}
        bool write(const uint8_t *data, size_t size) override {
            EXPECT_EQ(::truncate(cabinet_.c_str(), 0), 0);
            const int fd = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const ssize_t written = ::write(fd, data, size);
            ::close(fd);
            return written == ssize_t(size);
        }

    private:
        std::string cabinet_, output_;
    } sink(cabinet, dir / "copy.bin");
    ExtractOptions options = toolOptions();
    options.sink = &sink;
    Messages messages;
    const ExtractResult result = ExtractSession(options, messages).run(cabinet, dir.str());

    EXPECT_FALSE(result.ok);
    EXPECT_NE(messages.text.find("cannot be read: bytes of it went missing"), std::string::npos)
        << messages.text;
}

// Once the tool's handler is in place, a SIGBUS from a mapping that is not a
// cabinet's kills the process as before.
TEST(MappedCabinetsDeathTest, FaultOutsideTheCabinetsIsNotSwallowed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    const std::string cabinet = dir / "c.bin", other = dir / "other.bin";
    TempDir::write(cabinet, pattern(8192));
    TempDir::write(other, pattern(8192));
    EXPECT_DEATH(
        {
            const CabViewCallbacks *views = mappedcabinets::callbacks();
            const int viewed = ::open(cabinet.c_str(), O_RDONLY);
            uint32_t available = 0;
            if (!views->view(viewed, 0, 16, &available)) std::_Exit(0);
            const int fd = ::open(other.c_str(), O_RDONLY);
            auto *bytes = static_cast<volatile uint8_t *>(
                ::mmap(nullptr, 8192, PROT_READ, MAP_PRIVATE, fd, 0));
            if (bytes == MAP_FAILED) std::_Exit(0);
            if (::truncate(other.c_str(), 0) != 0) std::_Exit(0);
            std::printf("%d\n", bytes[4096]);
            std::_Exit(0);
        },
        "");
}

// Where SIGBUS was ignored, a SIGBUS sent by another program is still
// ignored, and the handler stays: a cabinet cut short afterwards fails its
// reads instead of killing the process. errno comes through unchanged.
TEST(MappedCabinetsDeathTest, IgnoredSentSignalKeepsTheHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    const std::string cabinet = dir / "c.bin";
    TempDir::write(cabinet, pattern(8192));
    EXPECT_EXIT(
        {
            std::signal(SIGBUS, SIG_IGN);
            const CabViewCallbacks *views = mappedcabinets::callbacks();
            const int viewed = ::open(cabinet.c_str(), O_RDONLY);
            uint32_t available = 0;
            auto *bytes = reinterpret_cast<const volatile uint8_t *>(
                views->view(viewed, 0, 8192, &available));
            if (!bytes) std::_Exit(2);
            errno = ENOTTY;
            ::kill(::getpid(), SIGBUS);
            if (errno != ENOTTY) std::_Exit(3);
            if (::truncate(cabinet.c_str(), 0) != 0) std::_Exit(4);
            errno = ENOTTY;
            const int zero = bytes[4096];
            if (errno != ENOTTY) std::_Exit(5);
            std::_Exit(zero == 0 && views->intact(viewed) == 0 ? 0 : 6);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
