// copyProgramStripped: a program with debug information reaches the medium
// without it and still runs; a file strip refuses is copied byte for byte with a
// note; both keep their permissions.
#include "program_copy.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using vorn::packager::copyProgramStripped;
using vorn::packager::ProgramCopy;

namespace {

// Reads the whole file; a file that cannot be opened yields an empty string.
std::string bytesOf(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A section named ".debug_info" leaves its name in the section names' table.
bool hasDebugInformation(const fs::path &path) {
    // A plain byte search over the whole file, so any file holding this text anywhere counts as
    // having debug information.
    return bytesOf(path).find(".debug_info") != std::string::npos;
}

// Each test works in its own new folder under /tmp, which is removed with everything in it after
// the test.
class ProgramCopyTest : public ::testing::Test {
protected:
    fs::path folder;
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the template must be a writable array and not a
        // string literal.
        char name[] = "/tmp/program-copy-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { fs::remove_all(folder); }
};

} // namespace

TEST_F(ProgramCopyTest, ProgramLosesItsDebugInformationAndStillRuns) {
    // The source is the built fendra tool itself; the test is skipped when that build carries no
    // debug sections.
    const fs::path source = VORN_FENDRA_TOOL;
    if (!hasDebugInformation(source)) GTEST_SKIP() << "this build has no debug information";
    const fs::path target = folder / "fendra";
    // A file already at the target shows that the stripped copy replaces it rather than failing.
    std::ofstream(target) << "an earlier copy";

    const ProgramCopy copy = copyProgramStripped(source, target);
    ASSERT_TRUE(copy.ok) << copy.error;
    EXPECT_EQ(copy.note, "");
    EXPECT_FALSE(hasDebugInformation(target));
    EXPECT_LT(fs::file_size(target), fs::file_size(source));
    EXPECT_EQ(fs::status(target).permissions(), fs::status(source).permissions());
    // Running the copy with --version and expecting exit status 0 shows that stripping left a
    // working program.
    const std::string run = target.string() + " --version >/dev/null";
    EXPECT_EQ(std::system(run.c_str()), 0);
}

TEST_F(ProgramCopyTest, FilesStripRefusesAreCopiedAsTheyAre) {
    struct Case {
        const char *name;
        std::string bytes;
        fs::perms mode;
    };
    // One case is a shell script and the other a truncated ELF header, and strip refuses both.
    // Each must arrive byte for byte with its mode kept, and the note must name the source.
    const Case cases[] = {
        {"install-helper", "#!/bin/sh\necho helper\n", fs::perms(0755)},
        {"broken.so",
         std::string("\x7f"
                     "ELF\x02\x01\x01",
                     7) +
             std::string(40, '\0'),
         fs::perms(0700)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = folder / c.name;
        std::ofstream(source, std::ios::binary) << c.bytes;
        // The mode is set after writing, so the expected permissions are exactly c.mode and not
        // the default mode from creating the file.
        fs::permissions(source, c.mode);
        const fs::path target = folder / (std::string(c.name) + ".copy");

        const ProgramCopy copy = copyProgramStripped(source, target);
        ASSERT_TRUE(copy.ok) << copy.error;
        EXPECT_NE(copy.note.find(source.string() + " is copied as it is"), std::string::npos)
            << copy.note;
        EXPECT_EQ(bytesOf(target), c.bytes);
        EXPECT_EQ(fs::status(target).permissions(), c.mode);
    }
}

TEST_F(ProgramCopyTest, MissingProgramIsAnError) {
    // A missing source must give an error that names it and must leave no target behind.
    const ProgramCopy copy = copyProgramStripped(folder / "absent", folder / "target");
    EXPECT_FALSE(copy.ok);
    EXPECT_NE(copy.error.find("absent"), std::string::npos) << copy.error;
    EXPECT_FALSE(fs::exists(folder / "target"));
}
