// What an extraction says when its outputs cannot take the files: a check of
// the room before anything is written that counts what files really take
// (whole blocks and an inode each), the system's reason when a write fails
// anyway, and, for bytes given to standard output, what went out before the
// output failed.
#include "cab_writer.h"
#include "extract_session.h"
#include "fault_injection.h"
#include "temp_dir.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace cabwriter;
namespace fs = std::filesystem;

namespace {

class Messages : public NullProgress {
public:
    void report(const std::string &message) override { text += message + "\n"; }
    std::string text;
};

CabSpec filesOf(size_t count, size_t size) {
    CabSpec spec;
    for (size_t i = 0; i < count; ++i)
        spec.files.push_back({.name = "f" + std::to_string(i), .data = pattern(size, uint32_t(i))});
    return spec;
}

size_t filesIn(const std::string &folder) {
    size_t count = 0;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        count += entry.is_regular_file();
    return count;
}

} // namespace

// The room check with a file system's figures given: 2,000 one-byte files
// take 2,000 blocks, not 2,000 bytes, and 2,000 inodes.
TEST(ExtractRoom, EachFileTakesWholeBlocksAndAnInode) {
    struct Case {
        const char *name;
        size_t files, size;
        vorn::FreeSpace room;
        const char *message; // nullptr: the files fit
    } cases[] = {
        {"one-byte files in 4 KB blocks",
         2000,
         1,
         {0, 1 << 20, 4096},
         "need 8192000 bytes (each file rounded up to whole 4096-byte blocks), but its file "
         "system has only 1048576 bytes free; nothing was written"},
        {"as many as fit", 256, 1, {0, 1 << 20, 4096}, nullptr},
        {"one block more than fits", 257, 1, {0, 1 << 20, 4096}, "need 1052672 bytes"},
        {"a block and a byte", 2, 4097, {0, 4 * 4096, 4096}, nullptr},
        {"a block and a byte, once too often", 3, 4097, {0, 5 * 4096, 4096}, "need 24576 bytes"},
        {"empty files take no block but an inode", 300, 0, {0, 0, 4096, 300}, nullptr},
        {"more files than free inodes",
         301,
         0,
         {0, 1 << 20, 4096, 300},
         "the 301 files to be written need as many inodes, but its file system has only 300 "
         "free; nothing was written"},
        {"no block size known", 2000, 1, {0, 2000}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeCabinetFiles(filesOf(c.files, c.size), dir.str());
        ExtractOptions options;
        options.freeSpace = [&c](const std::string &) { return std::optional(c.room); };
        Messages messages;
        const ExtractResult result =
            ExtractSession(options, messages).run(dir / "set1.cab", dir / "out");
        EXPECT_EQ(result.ok, c.message == nullptr) << messages.text;
        if (!c.message) continue;
        EXPECT_NE(messages.text.find(c.message), std::string::npos) << messages.text;
        EXPECT_FALSE(fs::exists(dir / "out/f0"));
    }
}

// A write that fails although the check let the files through (another
// program filled the disk meanwhile) names the system's reason.
TEST(ExtractRoom, AWriteThatFailsAnywayNamesTheSystemsReason) {
    TempDir dir;
    writeCabinetFiles(filesOf(3, 400000), dir.str());
    fs::create_directories(dir / "disk");
    ExtractOptions options;
    options.freeSpace = [](const std::string &) {
        return std::optional(vorn::FreeSpace{0, 1u << 30});
    };
    struct Fault {
        const char *name;
        const char *reason;
    } faults[] = {{"full disk", "No space left on device"}, {"file size limit", "File too large"}};
    for (const Fault &fault : faults) {
        SCOPED_TRACE(fault.name);
        const std::string out = dir / (std::string("disk/") + fault.name);
        Messages messages;
        ExtractResult result;
        if (fault.reason[0] == 'N') {
            hardening::SmallTmpfs disk(dir / "disk", 1 << 20);
            if (!disk.available()) continue; // mounting needs root
            result = ExtractSession(options, messages).run(dir / "set1.cab", out);
            EXPECT_EQ(filesIn(out), 2u) << "the files finished before stay";
        } else {
            hardening::FileSizeLimit limit(100000);
            ASSERT_TRUE(limit.ok());
            result = ExtractSession(options, messages).run(dir / "set1.cab", out);
        }
        EXPECT_FALSE(result.ok);
        EXPECT_NE(messages.text.find(std::string("cabErrTargetFile (an output file cannot be "
                                                 "written): ") +
                                     fault.reason),
                  std::string::npos)
            << messages.text;
        EXPECT_NE(messages.text.find("(nothing written)"), std::string::npos) << messages.text;
    }
}

// Bytes given to an output that closes part-way (fendra -p into a pipe whose
// reader went away): the message says how much of the entry went out, and
// why the output failed, instead of "nothing written".
TEST(ExtractRoom, AnOutputClosedPartWaySaysWhatWentOut) {
    TempDir dir;
    CabSpec spec = filesOf(2, 70000);
    writeCabinetFiles(spec, dir.str());
    // Takes the first entry and one write of the second, then fails as a
    // closed pipe does.
    class ClosingSink : public EntrySink {
    public:
        void begin(const EntryInfo &) override { ++entries, ofThisEntry = 0; }
        bool write(const uint8_t *, size_t size) override {
            if (entries == 2 && ofThisEntry > 0) return errno = EPIPE, false;
            ofThisEntry += size;
            return true;
        }
        int entries = 0;
        size_t ofThisEntry = 0;
    } sink;
    ExtractOptions options;
    options.sink = &sink;
    Messages messages;
    EXPECT_FALSE(ExtractSession(options, messages).run(dir / "set1.cab", "").ok);
    ASSERT_GT(sink.ofThisEntry, 0u);
    EXPECT_NE(messages.text.find(": Broken pipe while extracting 'f1' (its first " +
                                 std::to_string(sink.ofThisEntry) +
                                 " bytes were written to the output before that)"),
              std::string::npos)
        << messages.text;
    EXPECT_EQ(messages.text.find("nothing written"), std::string::npos);
}
