// The pieces of `fendra create` that decide names, stamps and attributes.
#include "cabinet_create.h"
#include "create_sources.h"

#include "cab_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

using namespace cabwriter;

// storedNameOf returns an empty string on success and otherwise a reason. These cases turn '/'
// into '\', drop "." segments, doubled slashes, a leading '/' and a trailing '/', and map "."
// alone to the empty name.
TEST(CreateSources, StoredNames) {
    struct Case {
        const char *path, *name, *problem;
    } cases[] = {
        {"a.txt", "a.txt", nullptr},
        {"./dir//sub/./b.bin", "dir\\sub\\b.bin", nullptr},
        {"/abs/c", "abs\\c", nullptr},
        {"dir/", "dir", nullptr},
        {".", "", nullptr},
        {"../up.txt", nullptr, "lead outside"},
        {"dir/../x", nullptr, "lead outside"},
        {"dir/a\\b", nullptr, "backslash"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        std::string name;
        std::string why = storedNameOf(c.path, &name);
        if (c.problem) {
            // Only a fragment of the reason is looked for, so the words around it can change
            // without breaking the case.
            EXPECT_NE(why.find(c.problem), std::string::npos) << why;
        } else {
            EXPECT_EQ(why, "");
            EXPECT_EQ(name, c.name);
        }
    }
}

TEST(CreateSources, DosStampsInLocalTimeClampedToTheFormat) {
    // dosStampOf works in local time, so the zone is fixed to get known stamps. TZ is unset again
    // at the end.
    setenv("TZ", "Asia/Shanghai", 1); // UTC+8 all year
    tzset();
    // Adding eight hours to 22:13:20 UTC crosses midnight, giving 06:13:20 on the next local day.
    // Instants outside the DOS range clamp to its first moment in 1980 or its last even second in
    // 2107.
    struct Case {
        int64_t seconds;
        uint16_t date, time;
    } cases[] = {
        {1700000000, dosDate(2023, 11, 15), dosTime(6, 13, 20)},  // 22:13:20 UTC
        {1700000001, dosDate(2023, 11, 15), dosTime(6, 13, 20)},  // odd second rounds down
        {0, dosDate(1980, 1, 1), dosTime(0, 0, 0)},               // before 1980
        {4354819200, dosDate(2107, 12, 31), dosTime(23, 59, 58)}, // 2108
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        uint16_t date = 0, time = 0;
        dosStampOf(c.seconds, &date, &time);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
    }
    unsetenv("TZ");
    tzset();
}

// In every case 0x20 is set, and 0x01 is added when the mode has no write bit. 0x80 is added when
// the name has a byte of 0x80 or above, and execute bits change nothing.
TEST(CreateSources, AttributesFromPermissionsAndName) {
    struct Case {
        unsigned mode;
        const char *name;
        uint16_t attributes;
    } cases[] = {
        {0644, "a.txt", 0x20},
        {0444, "a.txt", 0x21},
        {0555, "dir\\run", 0x21},           // executable: not "run after extraction"
        {0600, "d\xC3\xA9j\xC3\xA0", 0xA0}, // "déjà"
        {0400, "\xE4\xB8\xAD", 0xA1},       // "中"
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entryAttributes(c.mode, c.name), c.attributes);
    }
}

// setMemberPath puts index + 1 before the file name's last extension, or at its end when there is
// none. Index 0 keeps the name unchanged, and dots in folder names are ignored (for example, index
// 9 turns x.CAB into x10.CAB).
TEST(CreateSources, SetMemberNames) {
    struct Case {
        const char *first;
        size_t index;
        const char *path;
    } cases[] = {
        {"data.cab", 0, "data.cab"},
        {"data.cab", 1, "data2.cab"},
        {"out/d.v1/x.CAB", 9, "out/d.v1/x10.CAB"},
        {"out.d/plain", 2, "out.d/plain3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(setMemberPath(c.first, c.index), c.path) << c.first << " " << c.index;
}
