/*
 * Writes a cabinet set into memory, unpacks it from its first cabinet through ReaderHarness, and
 * checks the extracted files, the set size and any leftovers.
 */
#include "set_round_trip.h"

#include "memory_fs.h"
#include "reader_harness.h"

#include <gtest/gtest.h>

void expectSetRoundTrip(const cabwriter::CabSpec &spec,
                        const std::map<std::string, std::vector<uint8_t>> &expected,
                        bool expectSet) {
    MemoryFs fs;
    const auto cabinets = cabwriter::writeCabinetSet(spec);
    EXPECT_EQ(cabinets.size() > 1, expectSet);
    for (const auto &image : cabinets)
        fs.files[image.name] = image.bytes;
    {
        ReaderHarness reader(fs);
        ASSERT_TRUE(reader.unpack(cabinets.front().name)) << reader.error.code;
        EXPECT_EQ(reader.extracted(), expected);
    }
    EXPECT_EQ(fs.liveAllocations(), 0u);
    EXPECT_EQ(fs.openHandles(), 0u);
}
