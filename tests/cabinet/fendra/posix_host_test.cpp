// The POSIX host callbacks: open flags and modes mapped from the cabinet
// convention, and the anonymous scratch file behind the name "*".
#include "posix_host.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(PosixHost, FlagsAndModesMapToPosix) {
    struct Case {
        // `cabFlags` uses the cabinet convention; `posix` is the expected result before O_CLOEXEC.
        int cabFlags, posix;
    } cases[] = {
        {cabOpenBinary, O_RDONLY},
        {cabOpenBinary | cabOpenSequential, O_RDONLY},
        {cabOpenWriteOnly | cabOpenCreate | cabOpenBinary, O_WRONLY | O_CREAT},
        {cabOpenReadWrite | cabOpenCreate | cabOpenTruncate, O_RDWR | O_CREAT | O_TRUNC},
        {cabOpenWriteOnly | cabOpenAppend | cabOpenExclusive | cabOpenCreate,
         O_WRONLY | O_APPEND | O_EXCL | O_CREAT},
    };
    // Each mapping must add O_CLOEXEC, and the binary and sequential bits add nothing, so both of
    // the first two cases give plain O_RDONLY.
    for (const Case &c : cases)
        EXPECT_EQ(posixhost::posixFlags(c.cabFlags), c.posix | O_CLOEXEC) << c.cabFlags;
    EXPECT_EQ(posixhost::posixMode(cabModeRead | cabModeWrite), 0666u);
    EXPECT_EQ(posixhost::posixMode(cabModeRead), 0444u);
}

TEST(PosixHost, ReadWriteSeekOnFiles) {
    TempDir dir;
    std::string path = dir / "f";
    int fd =
        posixhost::open(path.c_str(), cabOpenReadWrite | cabOpenCreate, cabModeRead | cabModeWrite);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(posixhost::write(fd, "hello world", 11), 11);
    EXPECT_EQ(posixhost::seek(fd, 6, cabSeekSet), 6);
    // Seek returns the new offset: 6, then 6 - 2 = 4, so the read gets the 7 bytes "o world" from
    // "hello world".
    EXPECT_EQ(posixhost::seek(fd, -2, cabSeekCurrent), 4);
    // Zero-filled and larger than the read, so the text stays terminated for EXPECT_STREQ.
    char buffer[16] = {};
    EXPECT_EQ(posixhost::read(fd, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "o world");
    EXPECT_EQ(posixhost::seek(fd, 0, 2), -1) << "only origins 0 and 1 exist";
    EXPECT_EQ(posixhost::close(fd), 0);
    // Without the create flag, a missing file gives -1.
    EXPECT_EQ(posixhost::open((dir / "absent").c_str(), cabOpenBinary, 0), -1);
}

// The spill-file request: '*', a zero byte and the window size. The file
// works for paging and leaves nothing behind in TMPDIR.
TEST(PosixHost, StarOpensAnAnonymousScratchFile) {
    TempDir dir;
    // Points the scratch file's directory at the empty temp dir, so the check below can see
    // whether any name was left there.
    setenv("TMPDIR", dir.str().c_str(), 1);
    const char request[6] = {'*', 0, 0, 0, 0x20, 0}; // window of 2 MB
    int fd = posixhost::open(request, cabOpenBinary | cabOpenCreate | cabOpenReadWrite,
                             cabModeRead | cabModeWrite);
    unsetenv("TMPDIR");
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> page(4096, 0xAB);
    // Writes and rereads one page at 12288, away from the start, as paging would.
    EXPECT_EQ(posixhost::seek(fd, 3 * 4096, cabSeekSet), 3 * 4096);
    EXPECT_EQ(posixhost::write(fd, page.data(), 4096), 4096);
    EXPECT_EQ(posixhost::seek(fd, 3 * 4096, cabSeekSet), 3 * 4096);
    std::vector<uint8_t> back(4096);
    EXPECT_EQ(posixhost::read(fd, back.data(), 4096), 4096);
    EXPECT_EQ(back, page);
    // The directory is empty while the handle is still open, so the scratch file never had a
    // visible name.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_EQ(posixhost::close(fd), 0);
}
