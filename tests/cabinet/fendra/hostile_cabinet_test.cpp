// Hostile cabinets and hostile destinations, through both front ends of the
// extraction session: the library's driver and the fendra tool's options.
// Each case builds its cabinets with the writer, plants what it needs in a
// throw-away destination, and afterwards everything beside the destination
// (a victim folder and the cabinets) must be exactly as it was.
#include "cab_writer.h"
#include "cabinet_walk.h"
#include "extract_driver.h"
#include "fault_injection.h"
#include "lzx_encoder.h"
#include "output_tree.h"
#include "stream_encoder.h"
#include "temp_dir.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace cabwriter;
namespace fs = std::filesystem;

namespace {

// What a path is, for comparing trees byte for byte.
std::string describe(const fs::path &path) {
    std::error_code ec;
    fs::file_status status = fs::symlink_status(path, ec);
    if (fs::is_symlink(status)) return "link -> " + fs::read_symlink(path).string();
    if (fs::is_directory(status)) return "folder";
    if (fs::is_fifo(status)) return "fifo";
    std::vector<uint8_t> bytes = TempDir::read(path.string());
    return "file " + std::string(bytes.begin(), bytes.end());
}

std::map<std::string, std::string> snapshot(const fs::path &root, const fs::path &skip) {
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
        if (it->path() == skip) {
            it.disable_recursion_pending();
            continue;
        }
        tree[it->path().string()] = describe(it->path());
    }
    return tree;
}

class Sink : public ProgressSink {
public:
    void setStatus(const std::string &text) override { statuses.push_back(text); }
    void setPercent(int) override {}
    void report(const std::string &message) override { messages += message + "\n"; }
    std::vector<std::string> statuses;
    std::string messages;
};

// One run: root/cabs holds the cabinets, root/out is the destination, and
// root/outside holds what an attacker would like to change.
struct Scene {
    TempDir root;
    std::string cabs = root / "cabs", out = root / "out", outside = root / "outside";
    std::string cabinet = cabs + "/set1.cab";
    std::string destination = out; // may be changed to the cabinets' folder
    vorn::FreeSpaceProvider freeSpace = vorn::fileSystemFreeSpace;

    Scene() {
        fs::create_directories(cabs);
        fs::create_directories(out);
        fs::create_directories(outside + "/victimdir");
        TempDir::write(outside + "/victim.txt", {'k', 'e', 'e', 'p'});
        TempDir::write(outside + "/victimdir/inside.txt", {'s', 'a', 'f', 'e'});
    }
    void write(const CabSpec &spec, const CabFaults &faults = {}) const {
        writeCabinetFiles(spec, cabs, faults);
    }
    void link(const std::string &target, const std::string &at) const {
        fs::create_symlink(target, out + "/" + at);
    }
};

// A small cabinet: a.txt and sub\b.txt.
CabSpec twoFiles() {
    CabSpec spec;
    spec.files = {{.name = "a.txt", .data = pattern(300)},
                  {.name = "sub\\b.txt", .data = pattern(200, 2)}};
    return spec;
}

// A set of two cabinets with a file running from the first into the second.
CabSpec splitSet() {
    CabSpec spec;
    spec.maxCabinetSize = 20000;
    spec.folders[0].blockSize = 4096;
    spec.files = {{.name = "a.txt", .data = pattern(300)},
                  {.name = "big.bin", .data = pattern(30000, 7)}};
    return spec;
}

CabSpec single(CabSpec spec, const std::string &name) {
    spec.cabinetName = [name](size_t) { return name; };
    return spec;
}

struct HostileCase {
    const char *title;
    std::function<void(Scene &)> build;
    bool libraryOk, toolOk;
    const char *message; // part of a message, when one is expected
    std::function<void(const Scene &)> check;
};

void expectFile(const Scene &s, const std::string &name, const std::vector<uint8_t> &bytes) {
    const std::string path = s.destination + "/" + name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << name;
    EXPECT_EQ(TempDir::read(path), bytes) << name;
}

void lzxBlocksBeforeStart(CabSpec &spec) {
    // The second folder starts with "abc" and a match 1000 bytes back: into
    // the first folder's output, which the window still holds.
    lzxenc::Encoded first = lzxenc::compressFolder(pattern(4000, 5), 15);
    const std::vector<lzxenc::Token> tokens = {
        lzxenc::Token::literal('a'), lzxenc::Token::literal('b'), lzxenc::Token::literal('c'),
        lzxenc::Token::match(4, 1000)};
    // The encoder's idea of the output; the match's source is not in it.
    const std::vector<uint8_t> stream = {'a', 'b', 'c', 'x', 'x', 'x', 'x'};
    lzxenc::StreamEncoder encoder({}, stream);
    encoder.writeBlock(lzxenc::BlockKind::Verbatim, tokens, 0, 7, std::nullopt);
    lzxenc::Encoded second = encoder.finish();
    CabFolderSpec lzx;
    lzx.compressionType = lzxType(15);
    spec.folders.assign(2, lzx);
    for (size_t i = 0; i < first.blocks.size(); ++i)
        spec.folders[0].rawBlocks.push_back({first.blocks[i], uint16_t(first.outputSizes[i])});
    for (size_t i = 0; i < second.blocks.size(); ++i)
        spec.folders[1].rawBlocks.push_back({second.blocks[i], uint16_t(second.outputSizes[i])});
    spec.files.resize(2);
    spec.files[0].name = "first.bin";
    spec.files[0].sizeOverride = 4000;
    spec.files[1].name = "second.bin";
    spec.files[1].folder = 1;
    spec.files[1].sizeOverride = 7;
}

// The destination holds a link named a.txt to outside/target: the entry
// takes the link's place and nothing is written through it; the target
// exists afterwards only if it did before.
HostileCase linkNamedLikeAnEntry(const char *title, const std::string &target, bool targetExists) {
    static const CabSpec base = twoFiles();
    return {title,
            [target](Scene &s) {
                s.write(base);
                s.link(s.outside + "/" + target, "a.txt");
            },
            true,
            true,
            "",
            [target, targetExists](const Scene &s) {
                expectFile(s, "a.txt", base.files[0].data);
                EXPECT_EQ(fs::exists(s.outside + "/" + target), targetExists) << target;
            }};
}

// set1.cab alone, naming `next` as its next cabinet: the library's driver,
// which extracts from the first cabinet only, succeeds; the tool, which
// follows the whole set, fails on `next`.
HostileCase nextCabinetNamed(const char *title, const std::string &next, const char *message) {
    return {title,
            [next](Scene &s) {
                CabSpec spec = single(twoFiles(), "set1.cab");
                spec.nextCabinet = next;
                s.write(spec);
            },
            true,
            false,
            message,
            nullptr};
}

std::vector<HostileCase> hostileCases() {
    static const CabSpec base = twoFiles();
    return {
        linkNamedLikeAnEntry("symlink_to_a_file", "victim.txt", true),
        linkNamedLikeAnEntry("symlink_to_a_folder", "victimdir", true),
        linkNamedLikeAnEntry("dangling_symlink", "created.txt", false),
        {"link_in_a_folder_part",
         [&](Scene &s) {
             s.write(base);
             s.link(s.outside + "/victimdir", "sub");
         },
         false, false, "is a link",
         [&](const Scene &s) {
             expectFile(s, "a.txt", base.files[0].data);
             EXPECT_TRUE(fs::is_symlink(s.out + "/sub"));
         }},
        {"fifo_named_like_an_entry",
         [&](Scene &s) {
             s.write(base);
             ASSERT_EQ(::mkfifo((s.out + "/a.txt").c_str(), 0644), 0);
         },
         false, false, "a.txt",
         [&](const Scene &s) {
             EXPECT_TRUE(fs::is_fifo(s.out + "/a.txt"));
             expectFile(s, "sub/b.txt", base.files[1].data);
         }},
        nextCabinetNamed("next_cabinet_is_itself", "set1.cab", "comes round a second time"),
        {"two_cabinet_cycle",
         [&](Scene &s) {
             CabSpec first = single(base, "set1.cab"), second = single(base, "set2.cab");
             first.nextCabinet = "set2.cab";
             second.nextCabinet = "set1.cab";
             second.firstCabinetIndex = 1;
             s.write(first);
             s.write(second);
         },
         true, false, "comes round a second time", nullptr},
        {"next_cabinet_of_a_foreign_set",
         [&](Scene &s) { s.write(splitSet(), {.setIdOf = 1, .wrongSetId = 0x9999}); }, false, false,
         "set2.cab", [&](const Scene &s) { EXPECT_FALSE(fs::exists(s.out + "/big.bin")); }},
        {"next_cabinet_with_a_folder_part",
         [&](Scene &s) {
             CabSpec spec = splitSet();
             spec.cabinetName = [](size_t i) {
                 return i == 0 ? std::string("set1.cab") : std::string("../set2.cab");
             };
             s.write(spec);
         },
         false, false, "../set2.cab", nullptr},
        nextCabinetNamed("next_cabinet_is_an_absolute_path", "/dev/stdin", "/dev/stdin"),
        {"next_cabinet_is_a_fifo",
         [&](Scene &s) {
             s.write(splitSet());
             fs::remove(s.cabs + "/set2.cab");
             ASSERT_EQ(::mkfifo((s.cabs + "/set2.cab").c_str(), 0644), 0);
         },
         false, false, "set2.cab", nullptr},
        {"failing_replacement_keeps_the_old_file",
         [&](Scene &s) {
             CabSpec spec = base;
             spec.checksums = Checksums::Corrupt;
             s.write(spec);
             TempDir::write(s.out + "/a.txt", {'o', 'l', 'd'});
         },
         false, false, "cabErrCorruptCabinet",
         [&](const Scene &s) {
             expectFile(s, "a.txt", {'o', 'l', 'd'});
         }},
        // The entry's first blocks are written before its last one fails
        // its checksum: the entry must not appear, not even half.
        {"checksum_fails_in_a_later_block_of_an_entry",
         [&](Scene &s) {
             CabSpec spec = base;
             spec.files.push_back({.name = "big.bin", .data = pattern(100000, 9)});
             s.write(spec);
             std::vector<uint8_t> bytes = TempDir::read(s.cabinet);
             bytes.back() ^= 0x01;
             TempDir::write(s.cabinet, bytes);
         },
         false, false, "cabErrCorruptCabinet",
         [&](const Scene &s) {
             expectFile(s, "a.txt", base.files[0].data);
             for (const auto &entry : fs::recursive_directory_iterator(s.out))
                 EXPECT_TRUE(entry.path().filename() == "a.txt" ||
                             entry.path().filename() == "sub" || entry.path().filename() == "b.txt")
                     << entry.path();
         }},
        {"entry_named_like_the_cabinet",
         [&](Scene &s) {
             CabSpec spec = base;
             spec.files.insert(spec.files.begin(), {.name = "set1.cab", .data = pattern(50, 3)});
             s.write(spec);
             s.destination = s.cabs;
         },
         false, false, "set1.cab",
         [&](const Scene &s) { expectFile(s, "a.txt", base.files[0].data); }},
        {"entry_named_like_the_next_cabinet",
         [&](Scene &s) {
             CabSpec spec = splitSet();
             spec.files.insert(spec.files.begin(), {.name = "set2.cab", .data = pattern(50, 3)});
             s.write(spec);
             s.destination = s.cabs;
         },
         false, false, "set2.cab",
         [&](const Scene &s) { expectFile(s, "big.bin", pattern(30000, 7)); }},
        {"header_reserve_of_65535",
         [&](Scene &s) {
             CabSpec spec = base;
             spec.headerReserveSize = 0xFFFF;
             s.write(spec);
         },
         true, true, "", [&](const Scene &s) { expectFile(s, "sub/b.txt", base.files[1].data); }},
        {"lzx_reference_before_the_folder_start",
         [&](Scene &s) {
             CabSpec spec;
             lzxBlocksBeforeStart(spec);
             s.write(spec);
         },
         false, false, "cabErrDecompressFail",
         [&](const Scene &s) {
             expectFile(s, "first.bin", pattern(4000, 5));
             EXPECT_FALSE(fs::exists(s.out + "/second.bin"));
         }},
        {"control_characters_in_names",
         [&](Scene &s) {
             CabSpec spec;
             spec.files = {{.name = "evil\x1b[2J\nname.txt", .data = pattern(10)},
                           {.name = "..\\\x1b]0;x\x07", .data = pattern(10)}};
             s.write(spec);
         },
         false, false, "\\x1b]0;x\\x07", nullptr},
        {"bomb_beyond_the_free_space",
         [&](Scene &s) {
             CabSpec spec;
             for (int i = 0; i < 8; ++i)
                 spec.files.push_back(
                     {.name = "part" + std::to_string(i), .data = pattern(40000, uint32_t(i))});
             s.write(spec);
             s.freeSpace = [](const std::string &) {
                 return std::optional(vorn::FreeSpace{0, 100000});
             };
         },
         false, false, "320000 bytes", [&](const Scene &s) { EXPECT_TRUE(fs::is_empty(s.out)); }},
    };
}

struct Outcome {
    bool ok;
    Sink sink;
};

void runFrontEnd(bool tool, Scene &s, Outcome &outcome) {
    ExtractOptions options = tool ? toolOptions() : ExtractDriver::libraryOptions(0);
    options.freeSpace = s.freeSpace;
    if (tool) {
        ExtractSession session(options, outcome.sink);
        outcome.ok = session.run(s.cabinet, s.destination).ok;
    } else {
        ExtractDriver driver(outcome.sink);
        outcome.ok = driver.run(s.cabinet, s.destination, options);
    }
}

void runCase(const HostileCase &c, bool tool) {
    SCOPED_TRACE(std::string(c.title) + (tool ? " (fendra)" : " (Fendra)"));
    Scene s;
    c.build(s);
    if (testing::Test::HasFatalFailure()) return;
    const auto before = snapshot(s.root.path(), s.destination);
    const auto cabinetsBefore = snapshot(s.cabs, "");
    Outcome outcome;
    runFrontEnd(tool, s, outcome);
    EXPECT_EQ(outcome.ok, tool ? c.toolOk : c.libraryOk) << outcome.sink.messages;
    if (!outcome.ok) {
        EXPECT_NE(outcome.sink.messages.find(c.message), std::string::npos)
            << outcome.sink.messages;
    }
    // Nothing beside the destination changed; in the cabinets' folder, only
    // new files may have appeared.
    const auto after = snapshot(s.root.path(), s.destination);
    EXPECT_EQ(after, before);
    if (s.destination == s.cabs)
        for (const auto &[path, what] : snapshot(s.cabs, "")) {
            auto old = cabinetsBefore.find(path);
            if (old != cabinetsBefore.end()) {
                EXPECT_EQ(what, old->second) << path;
            }
        }
    for (const std::string &status : outcome.sink.statuses)
        for (char ch : status)
            EXPECT_FALSE(uint8_t(ch) < 0x20 || ch == 0x7F) << "raw control character in a status";
    for (char ch : outcome.sink.messages)
        EXPECT_FALSE((uint8_t(ch) < 0x20 && ch != '\n') || ch == 0x7F)
            << "raw control character in a message";
    if (c.check) c.check(s);
}

} // namespace

TEST(HostileCabinets, NothingOutsideChangesNothingHangsNothingIsLost) {
    for (const HostileCase &c : hostileCases())
        for (bool tool : {false, true})
            runCase(c, tool);
}

// The same destination cases where the kernel's openat2 is not used: the
// walk component by component must hold the same line.
TEST(HostileCabinets, TheWalkWithoutOpenat2HoldsTheSameLine) {
    OutputTree::useOpenat2ForTests(false);
    for (const HostileCase &c : hostileCases())
        if (std::string(c.title).find("link") != std::string::npos ||
            std::string(c.title).find("fifo_named") != std::string::npos)
            runCase(c, false);
    OutputTree::useOpenat2ForTests(true);
}

// A small file system, where one can be mounted: the bomb is refused by the
// real free-space figure before anything is written.
TEST(HostileCabinets, BombOnASmallFileSystem) {
    Scene s;
    hardening::SmallTmpfs disk(s.out, 64 * 1024);
    if (!disk.available())
        GTEST_SKIP() << "mounting a tmpfs needs root; the fake provider covers it";
    CabSpec spec;
    for (int i = 0; i < 4; ++i)
        spec.files.push_back({.name = "part" + std::to_string(i), .data = pattern(40000)});
    s.write(spec);
    Outcome outcome;
    runFrontEnd(true, s, outcome);
    EXPECT_FALSE(outcome.ok);
    // 40,000 bytes take ten 4 KB blocks each.
    EXPECT_NE(outcome.sink.messages.find("163840 bytes"), std::string::npos)
        << outcome.sink.messages;
    EXPECT_TRUE(fs::is_empty(s.out));
}
