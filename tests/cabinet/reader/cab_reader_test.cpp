// The cabinet reader over the memory host: contents of every folder kind and
// layout, the notifications, every error a broken cabinet or host can cause,
// folder restarts, cabinet sets with split blocks, and the decryption hook.
#include "cab_writer.h"
#include "reader_harness.h"

#include "test_bytes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace cabwriter;

namespace {

// Repetitive bytes, so that MSZIP blocks really compress.
std::vector<uint8_t> text(size_t size) {
    // Stepping 7 characters through the 45-character phrase, shifted one further every 97 bytes,
    // makes the bytes repeat every 4365, well inside the 32 KB MSZIP window.
    static const std::string words = "the quick brown fox jumps over the lazy dog; ";
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(words[(i * 7 + i / 97) % words.size()]);
    return bytes;
}

// Keyed by name, so it compares directly with the harness's extracted map.
std::map<std::string, std::vector<uint8_t>> expectedFiles(const CabSpec &spec) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const CabFileSpec &f : spec.files)
        files[f.name] = f.data;
    return files;
}

// Sizes 100, 40000 and 7 give 40107 bytes, two 32768-byte blocks' worth: 32768 and 7339, the sizes
// the decryption test expects.
CabSpec threeFiles() {
    CabSpec spec;
    spec.files = {{.name = "a.txt", .data = pattern(100)},
                  {.name = "sub\\b.bin", .data = pattern(40000, 2)},
                  {.name = "c", .data = pattern(7, 3)}};
    return spec;
}

CabFolderSpec folderOf(uint16_t type, uint32_t blockSize = 32768) {
    CabFolderSpec folder;
    folder.compressionType = type;
    folder.blockSize = blockSize;
    return folder;
}

// Each image of the set is stored under its own name, replacing any file of that name.
void writeSet(MemoryFs &fs, const CabSpec &spec, const CabFaults &faults = {}) {
    for (CabImage &image : writeCabinetSet(spec, faults))
        fs.files[image.name] = image.bytes;
}

} // namespace

// make builds a fresh spec for each run; needsMszip marks cases skipped while the MSZIP decoder
// cannot be created.
struct ContentCase {
    const char *name;
    std::function<CabSpec()> make;
    bool needsMszip = false;
};

class ReaderContent : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ReaderContent, ExtractsEveryFileExactly) {
    if (GetParam().needsMszip && !mszipAvailable())
        GTEST_SKIP() << "the MSZIP decoder has not landed yet (its create fails)";
    CabSpec spec = GetParam().make();
    // Read, and viewed a few bytes at a time (each block header and block
    // moves the window).
    for (const bool viewed : {false, true}) {
        SCOPED_TRACE(viewed ? "viewed" : "read");
        // A fresh host for each pass, so bytes read, handles and leaks are not carried from one
        // pass to the next.
        MemoryFs fs;
        fs.files["t.cab"] = writeCabinet(spec);
        fs.narrowViews = true;
        {
            ReaderHarness reader(fs);
            // With the view callbacks installed the reader uses the cabinet's bytes in place
            // instead of reading them.
            if (viewed) CabSetViews(reader.context, MemoryFs::viewCallbacks());
            ASSERT_TRUE(reader.unpack("t.cab")) << CabErrorName(reader.error.code);
            EXPECT_EQ(reader.extracted(), expectedFiles(spec));
        }
        EXPECT_EQ(fs.liveAllocations(), 0u);
        EXPECT_EQ(fs.openHandles(), 0u);
        EXPECT_EQ(fs.liveViews(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ReaderContent,
    ::testing::Values(
        ContentCase{"StoredOneFolder", threeFiles},
        ContentCase{"SmallBlocksAndEmptyFiles",
                    [] {
                        CabSpec s = threeFiles();
                        // 333-byte blocks split the 40107 bytes into 121 blocks, so most files
                        // start and end inside a block.
                        s.folders[0].blockSize = 333;
                        // Empty files both between non-empty ones and at the very end.
                        s.files.insert(s.files.begin() + 1, {.name = "empty", .data = {}});
                        s.files.push_back({.name = "last-empty", .data = {}});
                        return s;
                    }},
        ContentCase{"ThreeFoldersWithReserves",
                    [] {
                        CabSpec s = threeFiles();
                        // Two more default folders: b moves to folder 1 with 1000-byte blocks and
                        // c to folder 2, and every header, folder entry and data block carries a
                        // reserve the reader must skip.
                        s.folders.resize(3);
                        s.folders[1].blockSize = 1000;
                        s.files[1].folder = 1;
                        s.files[2].folder = 2;
                        s.headerReserveSize = 300;
                        s.folderReserveSize = 7;
                        s.dataReserveSize = 20;
                        return s;
                    }},
        // 65535 is an ordinary size: the reserve is skipped, not
        // taken for "not yet known" and read as folder entries.
        ContentCase{"HeaderReserveOf65535",
                    [] {
                        CabSpec s = threeFiles();
                        s.headerReserveSize = 0xFFFF;
                        s.headerReserve = std::vector<uint8_t>(0xFFFF, 0xEE);
                        return s;
                    }},
        ContentCase{"ReserveFlagWithZeroSizes",
                    [] {
                        CabSpec s = threeFiles();
                        // The flag says reserve sizes follow, and each is zero, so the reader must
                        // read them and skip nothing.
                        s.forceReserveFlag = true;
                        s.checksums = Checksums::Omit;
                        return s;
                    }},
        ContentCase{"NameOf255Characters",
                    [] {
                        CabSpec s = threeFiles();
                        // 255 characters is accepted; the broken-cabinet test shows 256 rejected.
                        s.files[0].name = std::string(255, 'n');
                        return s;
                    }},
        // Blocks straddle the edges of the reader's read-ahead
        // window, and the folders alternate in the cabinet.
        ContentCase{"FoldersLargerThanTheReadAhead",
                    [] {
                        CabSpec s;
                        // Folder 0 holds a and c, 790001 bytes in 30001-byte blocks, and folder 1
                        // holds b in 777-byte blocks, so the two folders' data alternates.
                        s.folders = {folderOf(kTypeStored, 30001), folderOf(kTypeStored, 777)};
                        s.dataReserveSize = 5;
                        s.files = {{.name = "a", .data = pattern(700000, 4)},
                                   {.name = "b", .data = pattern(300000, 6), .folder = 1},
                                   {.name = "c", .data = pattern(90001, 8)}};
                        return s;
                    }},
        ContentCase{"Mszip",
                    [] {
                        CabSpec s;
                        // The second folder keeps the default spec and holds the file named
                        // stored, so one cabinet mixes two folder types.
                        s.folders = {folderOf(kTypeMszip), {}};
                        s.files = {{.name = "t1", .data = text(70000)},
                                   {.name = "stored", .data = pattern(50), .folder = 1},
                                   {.name = "t2", .data = pattern(40000, 5)}};
                        return s;
                    },
                    true}),
    [](const auto &info) { return info.param.name; });

// Raw folder fixture: file x and y are built from the blocks' known bytes.
TEST(Reader, RawStoredBlocksDeliverTheirBytes) {
    CabSpec spec;
    // A raw folder is written from rawBlocks as given, each pair being a block's bytes and its
    // stated output size; the files take their sizes from sizeOverride.
    spec.folders[0].raw = true;
    std::vector<uint8_t> a = pattern(10), b = pattern(5, 2);
    spec.folders[0].rawBlocks = {{a, 10}, {b, 5}};
    // x takes the 10 bytes of block a and the first 2 of b, so it spans the block boundary; y
    // takes b's last 3 bytes.
    spec.files = {{.name = "x", .data = {}, .sizeOverride = 12},
                  {.name = "y", .data = {}, .sizeOverride = 3}};
    MemoryFs fs;
    fs.files["t.cab"] = writeCabinet(spec);
    ReaderHarness reader(fs);
    ASSERT_TRUE(reader.unpack("t.cab"));
    std::vector<uint8_t> x(a.begin(), a.end());
    x.insert(x.end(), b.begin(), b.begin() + 2);
    EXPECT_EQ(reader.extracted()["x"], x);
    EXPECT_EQ(reader.extracted()["y"], std::vector<uint8_t>(b.begin() + 2, b.end()));
}

TEST(Reader, NotificationsCarryNamesAttributesAndRunFlag) {
    CabSpec spec = threeFiles();
    spec.previousCabinet = "prev.cab";
    spec.previousDisk = "Disk 0";
    spec.nextCabinet = "next.cab";
    spec.nextDisk = "Disk 2";
    spec.setId = 77;
    spec.firstCabinetIndex = 1;
    spec.files[0].attributes = 0x61; // archive, run after extraction, read-only
    spec.files[1].date = dosDate(2001, 2, 3);
    MemoryFs fs;
    fs.files["t.cab"] = writeCabinet(spec);
    ReaderHarness reader(fs);
    std::vector<std::string> previous;
    std::vector<uint16_t> dates;
    // Returning nullopt leaves the harness to give its usual answer.
    reader.hook = [&](int kind, CabNotification &n) -> std::optional<int> {
        if (kind == notifyCabinetInfo) {
            EXPECT_STREQ(n.string2, "Disk 2");
            EXPECT_EQ(n.setId, 77);
        }
        if (kind == notifyCopyFile) {
            // Each copy notification carries the previous cabinet in string2 and its disk in
            // string3.
            previous.push_back(std::string(n.string2) + "|" + n.string3);
            dates.push_back(n.date);
        }
        return std::nullopt;
    };
    ASSERT_TRUE(reader.unpack("t.cab"));
    // Cabinet info comes first, with the next cabinet's name and this cabinet's index.
    const ReaderEvent &info = reader.events.front();
    EXPECT_EQ(info.kind, notifyCabinetInfo);
    EXPECT_EQ(info.string1, "next.cab");
    EXPECT_EQ(info.cabinetIndex, 1);
    EXPECT_EQ(previous, std::vector<std::string>(3, "prev.cab|Disk 0"));
    EXPECT_EQ(dates[1], dosDate(2001, 2, 3));
    std::vector<ReaderEvent> closes;
    for (const ReaderEvent &e : reader.events)
        if (e.kind == notifyCloseFileInfo) closes.push_back(e);
    ASSERT_EQ(closes.size(), 3u);
    // Bit 0x40 is taken out of the reported attributes, 0x61 becoming 0x21, and shows as count 1
    // instead; the second file, without it, has count 0.
    EXPECT_EQ(closes[0].attributes, 0x21);
    EXPECT_EQ(closes[0].count, 1);
    EXPECT_EQ(closes[1].count, 0);
}

// An empty file is announced and closed without its folder being selected:
// its folder has an unknown compression type, which selecting would reject.
TEST(Reader, EmptyFileNeedsNoFolder) {
    CabSpec spec;
    // Type 5 is not a type the reader accepts, as types 4 and 15 in the broken-cabinet test fail
    // when selected.
    spec.folders[0].compressionType = 0x0005;
    spec.files = {{.name = "empty", .data = {}}};
    MemoryFs fs;
    fs.files["t.cab"] = writeCabinet(spec);
    ReaderHarness reader(fs);
    ASSERT_TRUE(reader.unpack("t.cab")) << CabErrorName(reader.error.code);
    EXPECT_EQ(reader.namesOf(notifyCloseFileInfo), std::vector<std::string>{"empty"});
    EXPECT_EQ(reader.extracted()["empty"].size(), 0u);
}

// Skipping every file walks the entries only: corrupt checksums on every
// block go unnoticed, and the sizes add up to the files' total.
TEST(Reader, SkippingEveryFileReadsNoBlock) {
    CabSpec spec = threeFiles();
    spec.checksums = Checksums::Corrupt;
    MemoryFs fs;
    fs.files["t.cab"] = writeCabinet(spec);
    ReaderHarness reader(fs);
    int64_t total = 0;
    reader.hook = [&](int kind, CabNotification &n) -> std::optional<int> {
        if (kind != notifyCopyFile) return std::nullopt;
        // Answering 0 skips the file; count is the file's size, so the three add up to 100 + 40000
        // + 7.
        total += n.count;
        return 0;
    };
    ASSERT_TRUE(reader.unpack("t.cab"));
    EXPECT_EQ(total, 100 + 40000 + 7);
    EXPECT_TRUE(reader.extracted().empty());
}

// Entries listed out of the data's order force the folder to restart from
// its first block; consecutive files are served without a restart.
TEST(Reader, OutOfOrderEntriesRestartTheFolder) {
    CabSpec spec;
    // Six 1500-byte files fill nine 1000-byte blocks. Listing 5 before 0 and 4 before 1 sends the
    // reader back to the first block twice, while 3 to 4 and 1 to 2 continue without a restart.
    spec.folders[0].blockSize = 1000;
    for (int i = 0; i < 6; ++i)
        spec.files.push_back({.name = "f" + std::to_string(i), .data = pattern(1500, i + 1)});
    spec.listingOrder = {5, 0, 3, 4, 1, 2};
    MemoryFs fs;
    fs.files["t.cab"] = writeCabinet(spec);
    ReaderHarness reader(fs);
    ASSERT_TRUE(reader.unpack("t.cab")) << CabErrorName(reader.error.code);
    EXPECT_EQ(reader.extracted(), expectedFiles(spec));
}

TEST(Reader, EnumerateCanEndTheWalkOrMoveIt) {
    CabSpec spec = threeFiles();
    MemoryFs fs;
    fs.files["t.cab"] = writeCabinet(spec);
    {
        ReaderHarness reader(fs);
        reader.hook = [](int kind, CabNotification &n) -> std::optional<int> {
            // Setting folderIndex to 0 ends the walk before any entry is reported.
            if (kind == notifyEnumerate) n.folderIndex = 0;
            return std::nullopt;
        };
        ASSERT_TRUE(reader.unpack("t.cab"));
        EXPECT_TRUE(reader.namesOf(notifyCopyFile).empty());
    }
    // Resume at the first entry again after it was read once: it comes twice.
    ReaderHarness reader(fs);
    int32_t first = -1;
    int rounds = 0;
    // As this test drives it, folderIndex counts the entries left and count is where the next
    // entry is read. The first time the reader reports 0 left, the hook rewinds count to the first
    // value seen and asks for one more entry, so a.txt comes a fourth time; the next 0 ends the
    // walk.
    reader.hook = [&](int kind, CabNotification &n) -> std::optional<int> {
        if (kind != notifyEnumerate) return std::nullopt;
        if (first < 0) first = n.count;
        if (n.folderIndex == 0 && rounds++ == 0) {
            n.count = first;
            n.folderIndex = 1;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(reader.unpack("t.cab"));
    EXPECT_EQ(reader.namesOf(notifyCopyFile),
              (std::vector<std::string>{"a.txt", "sub\\b.bin", "c", "a.txt"}));
}

TEST(Reader, IsCabinet) {
    std::vector<uint8_t> good = writeCabinet(threeFiles());
    std::vector<uint8_t> version = good, signature = good;
    // Byte 24 is the low byte of the version; writing 4 there gives version 0x0104, which the
    // reader reports as the error detail.
    version[24] = 4;
    signature[0] = 'X';
    // Only the version case sets an error; a bad signature, or 35 bytes, one short of the 36-byte
    // fixed header, just makes the call return 0.
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        int result, code;
    } cases[] = {
        {"good", good, 1, cabErrNone},
        {"signature", signature, 0, cabErrNone},
        {"short", std::vector<uint8_t>(good.begin(), good.begin() + 35), 0, cabErrNone},
        {"version", version, 0, cabErrUnknownVersion},
    };
    for (const Case &c : cases) {
        MemoryFs fs;
        fs.files["t"] = c.bytes;
        CabError error{};
        CabContext *ctx =
            CabMakeContext(MemoryFs::alloc, MemoryFs::release, MemoryFs::open, MemoryFs::read,
                           MemoryFs::write, MemoryFs::close, MemoryFs::seek, 1, &error);
        // The handle is opened directly on the host rather than by the reader, and closed here
        // after the check.
        int handle = MemoryFs::open("t", cabOpenBinary, 0);
        CabinetInfo info{};
        EXPECT_EQ(CabIsCabinet(ctx, handle, &info), c.result) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name;
        EXPECT_EQ(error.errorSet != 0, c.code != cabErrNone) << c.name;
        if (c.result) {
            EXPECT_EQ(info.fileCount, 3);
            EXPECT_EQ(info.folderCount, 1);
            // 0x1234 is the set ID the cabinet carries when the spec sets none.
            EXPECT_EQ(info.setId, 0x1234);
            EXPECT_EQ(info.cabinetSize, good.size());
            EXPECT_EQ(info.hasNext, 0);
        }
        if (c.code == cabErrUnknownVersion) {
            EXPECT_EQ(error.detail, 0x0104);
        }
        MemoryFs::close(handle);
        CabFreeContext(ctx);
        EXPECT_EQ(fs.liveAllocations(), 0u);
    }
}

// Every error a broken cabinet can cause, each with the context and handles
// released afterwards.
TEST(Reader, BrokenCabinetsFailWithTheirErrorCode) {
    // with builds threeFiles, applies a change to the spec and writes it with the given faults.
    auto with = [](std::function<void(CabSpec &)> change, CabFaults faults = {}) {
        CabSpec spec = threeFiles();
        change(spec);
        return writeCabinet(spec, faults);
    };
    auto same = [](CabSpec &) {};
    std::vector<uint8_t> good = writeCabinet(threeFiles());
    // patched copies the good cabinet and overwrites bytes at one offset.
    auto patched = [&](size_t offset, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> out = good;
        std::copy(bytes.begin(), bytes.end(), out.begin() + long(offset));
        return out;
    };
    // The layout gives the entry offsets for the patches. Offset 16 of the header is the first
    // file entry's offset; the folder's block count sits 4 bytes into its entry, and 1 there
    // leaves the 7339-byte second block beyond the last block.
    CabImage image = writeCabinetSet(threeFiles()).front();
    const uint32_t fileEntries = image.layout.fileEntries;
    // A file entry holds a 4-byte size and a 4-byte offset before its 2-byte folder index, so
    // writing 1 at fileEntries + 8 names a second folder that the cabinet lacks.
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        int code;
        int32_t detail = 0;
    } cases[] = {
        {"wrong signature", with(same, {.signature = "MSCX"}), cabErrNotACabinet},
        {"short header", with(same, {.truncateTo = 30}), cabErrNotACabinet},
        {"short reserve sizes",
         with([](CabSpec &s) { s.headerReserveSize = 100; }, {.truncateTo = 38}),
         cabErrNotACabinet},
        {"short header reserve",
         with([](CabSpec &s) { s.headerReserveSize = 100; }, {.truncateTo = 90}),
         cabErrNotACabinet},
        {"version 0x0104", with(same, {.version = 0x0104}), cabErrUnknownVersion, 0x0104},
        {"bad checksum", with([](CabSpec &s) { s.checksums = Checksums::Corrupt; }),
         cabErrCorruptCabinet},
        {"data cut short", with(same, {.truncateTo = good.size() - 10}), cabErrCorruptCabinet},
        {"entries cut short", with(same, {.truncateTo = fileEntries + 20}), cabErrCorruptCabinet},
        {"name of 256 characters",
         with([](CabSpec &s) { s.files[1].name = std::string(256, 'n'); }), cabErrCorruptCabinet},
        {"folder index beyond the folders", patched(fileEntries + 8, {1, 0}), cabErrCorruptCabinet},
        {"first file entry offset beyond the end", patched(16, {0xFF, 0xFF, 0, 0}),
         cabErrCorruptCabinet},
        {"data beyond the last block", patched(image.layout.folderEntries + 4, {1, 0}),
         cabErrCorruptCabinet},
        {"compression type 4", with([](CabSpec &s) { s.folders[0].compressionType = 4; }),
         cabErrBadCompressionType},
        {"compression type 15", with([](CabSpec &s) { s.folders[0].compressionType = 15; }),
         cabErrBadCompressionType},
        {"stored block counts differ", with([](CabSpec &s) {
             // A 200-byte stored block that claims 300 bytes of output is caught by the decoder,
             // not by the parser.
             s.folders[0].raw = true;
             s.folders[0].rawBlocks = {{pattern(200), 300}};
         }),
         cabErrDecompressFail},
        {"quantum window 2^9",
         with([](CabSpec &s) { s.folders[0].compressionType = quantumType(9); }),
         cabErrDecompressFail},
        {"block larger than the compressed buffer", with([](CabSpec &s) {
             // A 40000-byte block is larger than the reader's compressed-block buffer and is
             // rejected as corrupt before decoding.
             s.folders[0].raw = true;
             s.folders[0].rawBlocks = {{pattern(40000), 40000}};
         }),
         cabErrCorruptCabinet},
    };
    // Read or viewed, a cabinet fails the same way.
    for (const bool viewed : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(viewed ? "viewed" : "read");
            // unpackOutcome reports the error code and detail together with the allocations,
            // handles and views left behind.
            UnpackOutcome outcome = unpackOutcome(c.bytes, viewed);
            EXPECT_EQ(outcome.code, c.code) << c.name << ": " << CabErrorName(outcome.code);
            EXPECT_EQ(outcome.detail, c.detail) << c.name;
            EXPECT_EQ(outcome.liveAllocations, 0u) << c.name;
            EXPECT_EQ(outcome.openHandles, 0u) << c.name;
            EXPECT_EQ(outcome.liveViews, 0u) << c.name;
        }
}

// A host that shows the cabinets' bytes in place: the data is used where it
// lies, never read, and bytes that the host reports lost after their use
// fail the file being extracted as unreadable, with no close as a success.
TEST(Reader, ViewedCabinetsAreUsedInPlaceAndLostBytesFailTheFile) {
    for (const uint16_t type : {kTypeStored, kTypeMszip}) {
        SCOPED_TRACE(type);
        CabSpec spec = threeFiles();
        spec.folders = {folderOf(type)};
        MemoryFs fs;
        fs.files["c.cab"] = writeCabinet(spec);
        {
            ReaderHarness reader(fs);
            CabSetViews(reader.context, MemoryFs::viewCallbacks());
            ASSERT_TRUE(reader.unpack("c.cab")) << CabErrorName(reader.error.code);
            for (const CabFileSpec &file : spec.files)
                EXPECT_EQ(reader.extracted().at(file.name), file.data) << file.name;
            EXPECT_LT(fs.bytesRead, 2000u) << "the header and file entries, not the 40 KB of data";
        }
        EXPECT_EQ(fs.liveViews(), 0u);

        ReaderHarness reader(fs);
        CabSetViews(reader.context, MemoryFs::viewCallbacks());
        // Marking the views lost when sub\b.bin is announced lets a.txt finish normally; the next
        // file's bytes then come back unreadable.
        reader.hook = [&](int kind, CabNotification &note) -> std::optional<int> {
            if (kind == notifyCopyFile && std::string(note.string1) == "sub\\b.bin")
                fs.viewsLost = true;
            return std::nullopt;
        };
        EXPECT_FALSE(reader.unpack("c.cab"));
        EXPECT_EQ(reader.error.code, cabErrCorruptCabinet);
        EXPECT_EQ(reader.error.detail, cabDetailUnreadable);
        // Only a.txt closes, so the failed file is never reported as a success.
        EXPECT_EQ(reader.namesOf(notifyCloseFileInfo), std::vector<std::string>{"a.txt"});
        EXPECT_EQ(fs.liveViews(), 0u);
    }
}

// Errors caused by the host: missing cabinet, long paths, allocation,
// output writes, close and copy answers.
TEST(Reader, HostFailuresFailWithTheirErrorCode) {
    struct Case {
        const char *name;
        std::function<void(MemoryFs &, ReaderHarness &)> setUp;
        std::string cabinet = "t.cab", folder = "";
        int code;
        size_t leftOpen = 0; // output handles the host did not close
    };
    // answer builds a setUp that returns value to one notification kind and leaves the others to
    // the harness.
    auto answer = [](int which, int value) {
        return [=](MemoryFs &, ReaderHarness &r) {
            r.hook = [=](int kind, CabNotification &) -> std::optional<int> {
                if (kind == which) return value;
                return std::nullopt;
            };
        };
    };
    auto none = [](MemoryFs &, ReaderHarness &) {};
    // A 251-byte folder plus the 5-byte name t.cab is 256 bytes, one over 255, as is the 256-byte
    // folder alone. Closing answered 0 is a target-file error that leaves the output handle open,
    // hence leftOpen 1; every -1 answer aborts.
    Case cases[] = {
        {"missing cabinet", none, "nothing.cab", "", cabErrCabinetNotFound},
        {"open fails in a folder",
         [](MemoryFs &fs, ReaderHarness &) { fs.failOpen = {"dir/t.cab"}; }, "t.cab", "dir/",
         cabErrCabinetNotFound},
        {"folder path of 256 bytes", none, "t.cab", std::string(256, 'd'), cabErrCabinetNotFound},
        {"folder and name beyond 255 bytes", none, "t.cab", std::string(251, 'd'),
         cabErrCabinetNotFound},
        {"allocation fails", [](MemoryFs &fs, ReaderHarness &) { fs.failAllocAfter = 1; }, "t.cab",
         "", cabErrAllocFail},
        {"short output write", [](MemoryFs &fs, ReaderHarness &) { fs.failWriteAfterBytes = 50; },
         "t.cab", "", cabErrTargetFile},
        {"close answered 0", answer(notifyCloseFileInfo, 0), "t.cab", "", cabErrTargetFile, 1},
        {"close answered -1", answer(notifyCloseFileInfo, -1), "t.cab", "", cabErrUserAbort},
        {"copy answered -1", answer(notifyCopyFile, -1), "t.cab", "", cabErrUserAbort},
        {"cabinet info answered -1", answer(notifyCabinetInfo, -1), "t.cab", "", cabErrUserAbort},
        {"enumerate answered -1", answer(notifyEnumerate, -1), "t.cab", "", cabErrUserAbort},
    };
    for (const Case &c : cases) {
        MemoryFs fs;
        // Both paths hold the same cabinet, so the dir/ case finds it unless open is made to fail.
        fs.files["t.cab"] = fs.files["dir/t.cab"] = writeCabinet(threeFiles());
        {
            // Scoped so the harness is gone before allocations and handles are counted.
            ReaderHarness reader(fs);
            c.setUp(fs, reader);
            EXPECT_FALSE(reader.unpack(c.cabinet, c.folder)) << c.name;
            EXPECT_EQ(reader.error.code, c.code)
                << c.name << ": " << CabErrorName(reader.error.code);
        }
        EXPECT_EQ(fs.liveAllocations(), 0u) << c.name;
        EXPECT_EQ(fs.openHandles(), c.leftOpen) << c.name;
    }
}

TEST(Reader, ReserveSizesAreFixedByTheFirstCabinet) {
    MemoryFs fs;
    CabSpec plain = threeFiles(), reserved = threeFiles();
    reserved.dataReserveSize = 4;
    fs.files["plain.cab"] = writeCabinet(plain);
    fs.files["reserved.cab"] = writeCabinet(reserved);
    // One harness for both calls: the first cabinet fixes the reserve sizes for the context, and
    // the second, with 4-byte data reserves, is refused.
    ReaderHarness reader(fs);
    ASSERT_TRUE(reader.unpack("plain.cab"));
    EXPECT_FALSE(reader.unpack("reserved.cab"));
    EXPECT_EQ(reader.error.code, cabErrReserveMismatch);
}

TEST(Reader, ErrorNamesAndDescriptions) {
    EXPECT_STREQ(CabErrorName(cabErrNone), "cabErrNone");
    EXPECT_STREQ(CabErrorName(cabErrReserveMismatch), "cabErrReserveMismatch");
    EXPECT_STREQ(CabErrorName(cabErrUserAbort), "cabErrUserAbort");
    // An undefined code such as 12 gets the fallback name.
    EXPECT_STREQ(CabErrorName(12), "cabErrUnknown");
    EXPECT_STREQ(CabErrorDescription(cabErrCorruptCabinet), "the cabinet is corrupt");
    // Every code from 0 to cabErrUserAbort must have a real description of more than five
    // characters.
    for (int code = 0; code <= cabErrUserAbort; ++code)
        EXPECT_GT(std::string(CabErrorDescription(code)).size(), 5u) << code;
}

TEST(Reader, DecryptHookSeesReservesAndMayAbort) {
    CabSpec spec = threeFiles();
    spec.headerReserveSize = 3;
    spec.headerReserve = {1, 2, 3};
    spec.folderReserveSize = 2;
    spec.folders[0].reserve = {9, 8};
    spec.dataReserveSize = 1;
    spec.dataReserve = {5};
    MemoryFs fs;
    fs.files["t.cab"] = writeCabinet(spec);
    // The hook is captureless so it converts to a plain function pointer; what it sees goes
    // through these statics, cleared before each run.
    static std::vector<std::string> seen;
    static bool abortOnBlock;
    seen.clear();
    abortOnBlock = false;
    auto hook = [](CabDecryptRecord *r) -> int {
        auto *p = static_cast<uint8_t *>(r->cabinet.reserve);
        if (r->kind == decryptNewCabinet)
            seen.push_back("cab " + std::to_string(r->cabinet.reserveSize) + " " +
                           std::to_string(p[2]));
        if (r->kind == decryptNewFolder)
            seen.push_back("folder " + std::to_string(r->folder.reserveSize) + " " +
                           std::to_string(static_cast<uint8_t *>(r->folder.reserve)[0]));
        if (r->kind == decryptDataBlock) {
            seen.push_back("block " + std::to_string(static_cast<uint8_t *>(r->block.reserve)[0]) +
                           " " + std::to_string(r->block.dataSize));
            // -1 on a block stops the unpack with cabErrUserAbort.
            if (abortOnBlock) return -1;
        }
        return 0;
    };
    {
        ReaderHarness reader(fs);
        reader.decrypt = hook;
        ASSERT_TRUE(reader.unpack("t.cab"));
        // One cabinet, one folder and two data blocks of 32768 and 7339 bytes, each with reserve
        // byte 5.
        EXPECT_EQ(seen, (std::vector<std::string>{"cab 3 3", "folder 2 9", "block 5 32768",
                                                  "block 5 7339"}));
        EXPECT_EQ(reader.extracted(), expectedFiles(spec));
    }
    abortOnBlock = true;
    ReaderHarness reader(fs);
    reader.decrypt = hook;
    EXPECT_FALSE(reader.unpack("t.cab"));
    EXPECT_EQ(reader.error.code, cabErrUserAbort);
}

// A set of three cabinets with one file running through all of them and
// split blocks at both joins.
class ReaderSet : public ::testing::Test {
protected:
    void SetUp() override {
        // With a 20000-byte limit the 51910 bytes of data take three cabinets, and the 4096-byte
        // blocks of big are split at both joins.
        spec.maxCabinetSize = 20000;
        spec.folders = {folderOf(kTypeStored, 4096), {}};
        spec.dataReserveSize = 3;
        spec.files = {{.name = "head", .data = pattern(1000)},
                      {.name = "big", .data = pattern(50000, 7)},
                      {.name = "tail", .data = pattern(10, 9)},
                      {.name = "other", .data = pattern(900, 4), .folder = 1}};
        writeSet(fs, spec);
        // An assertion here stops each test of the fixture before it runs on a set of the wrong
        // shape.
        ASSERT_EQ(fs.files.size(), 3u);
    }
    MemoryFs fs;
    CabSpec spec;
};

TEST_F(ReaderSet, FirstCabinetFollowsContinuedFilesThroughTheSet) {
    // Read, and viewed a few bytes at a time across the joins.
    for (const bool viewed : {false, true}) {
        SCOPED_TRACE(viewed ? "viewed" : "read");
        // A copy of the fixture's files for each pass, shadowing the member, so each pass starts
        // with fresh counters and views.
        MemoryFs fs;
        fs.files = this->fs.files;
        fs.narrowViews = true;
        ReaderHarness reader(fs);
        if (viewed) CabSetViews(reader.context, MemoryFs::viewCallbacks());
        ASSERT_TRUE(reader.unpack("set1.cab")) << CabErrorName(reader.error.code);
        // "tail" lies in the third cabinet in the continued folder, so it comes
        // with the continuation; "other" begins there and needs another call.
        std::map<std::string, std::vector<uint8_t>> expected = expectedFiles(spec);
        expected.erase("other");
        EXPECT_EQ(reader.extracted(), expected);
        EXPECT_EQ(reader.namesOf(notifyNeedCabinet),
                  (std::vector<std::string>{"set2.cab", "set3.cab"}));

        // set3.cab on the same harness: big and tail are reported as partial files continued from
        // earlier cabinets and other is extracted; with head and big from the first call, the
        // result holds all four files.
        ASSERT_TRUE(reader.unpack("set3.cab"));
        EXPECT_EQ(reader.namesOf(notifyPartialFile), (std::vector<std::string>{"big", "tail"}));
        EXPECT_EQ(reader.extracted(), expectedFiles(spec));
    }
}

TEST_F(ReaderSet, SkippedContinuedFilesKeepEntriesAligned) {
    ReaderHarness reader(fs);
    reader.hook = [](int kind, CabNotification &n) -> std::optional<int> {
        // Skipping big in set1 must still leave the entry walk in step, so set2 reports big as the
        // file continued into it.
        if (kind == notifyCopyFile && std::string(n.string1) == "big") return 0;
        return std::nullopt;
    };
    ASSERT_TRUE(reader.unpack("set1.cab"));
    EXPECT_EQ(reader.namesOf(notifyCloseFileInfo), std::vector<std::string>{"head"});
    ASSERT_TRUE(reader.unpack("set2.cab"));
    EXPECT_EQ(reader.namesOf(notifyPartialFile), std::vector<std::string>{"big"});
}

TEST_F(ReaderSet, MissingNextCabinetIsAskedForAgainWithItsError) {
    fs.files.erase("set2.cab");
    ReaderHarness reader(fs);
    int asked = 0;
    reader.hook = [&](int kind, CabNotification &) -> std::optional<int> {
        if (kind != notifyNeedCabinet) return std::nullopt;
        // The first two requests answer 0 and retry, the third answers -1 and aborts; the first
        // request carries no error, the two retries cabErrCabinetNotFound.
        return ++asked < 3 ? 0 : -1;
    };
    EXPECT_FALSE(reader.unpack("set1.cab"));
    EXPECT_EQ(reader.error.code, cabErrUserAbort);
    std::vector<int32_t> codes;
    for (const ReaderEvent &e : reader.events)
        if (e.kind == notifyNeedCabinet) codes.push_back(e.errorCode);
    EXPECT_EQ(codes, (std::vector<int32_t>{0, cabErrCabinetNotFound, cabErrCabinetNotFound}));
    EXPECT_LT(reader.extracted()["big"].size(), 50000u) << "the file stays incomplete";
}

TEST_F(ReaderSet, NextCabinetFromAnotherSetIsRefused) {
    // The second cabinet of the set gets a wrong set ID or cabinet index, so the second request
    // for it carries cabErrWrongCabinet.
    for (CabFaults faults : {CabFaults{.setIdOf = 1, .wrongSetId = 9},
                             CabFaults{.cabinetIndexOf = 1, .wrongCabinetIndex = 5}}) {
        MemoryFs other;
        writeSet(other, spec, faults);
        ReaderHarness reader(other);
        EXPECT_FALSE(reader.unpack("set1.cab"));
        std::vector<int32_t> codes;
        for (const ReaderEvent &e : reader.events)
            if (e.kind == notifyNeedCabinet) codes.push_back(e.errorCode);
        EXPECT_EQ(codes, (std::vector<int32_t>{0, cabErrWrongCabinet}));
    }
}

TEST_F(ReaderSet, NeedCabinetMayRewriteTheFolderPath) {
    MemoryFs moved;
    moved.files["set1.cab"] = fs.files["set1.cab"];
    moved.files["disk2/set2.cab"] = fs.files["set2.cab"];
    moved.files["disk2/set3.cab"] = fs.files["set3.cab"];
    ReaderHarness reader(moved);
    reader.hook = [](int kind, CabNotification &n) -> std::optional<int> {
        // Writing a new folder path into string3 makes the reader look for set2.cab and set3.cab
        // under disk2/.
        if (kind == notifyNeedCabinet) std::strcpy(n.string3, "disk2/");
        return std::nullopt;
    };
    ASSERT_TRUE(reader.unpack("set1.cab")) << CabErrorName(reader.error.code);
    EXPECT_EQ(reader.extracted().at("big"), spec.files[1].data);
}

// Each part of a split block is verified on its own: a wrong checksum on the
// second part (at the start of the second cabinet) fails with error 4.
TEST_F(ReaderSet, SecondPartOfASplitBlockIsVerified) {
    std::vector<CabImage> set = writeCabinetSet(spec);
    std::vector<uint8_t> &second = fs.files["set2.cab"];
    // Flipping one bit at the start of set2's first block, the second part of the split block,
    // spoils that part's check; the failure comes before set3.cab is asked for.
    second[set[1].layout.blocks.front()] ^= 0x01;
    ReaderHarness reader(fs);
    EXPECT_FALSE(reader.unpack("set1.cab"));
    EXPECT_EQ(reader.error.code, cabErrCorruptCabinet);
    EXPECT_EQ(reader.namesOf(notifyNeedCabinet), std::vector<std::string>{"set2.cab"});
}
