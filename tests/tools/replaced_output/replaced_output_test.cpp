// `fendra create` and `regedit -e` replace their output whole or not at all:
// a disk that fills up part-way leaves the previous file as it was, a
// symbolic link at the name is never written through, a FIFO there is
// refused at once instead of blocking the tool, and a read-only file is not
// replaced. Every case checks the whole work folder afterwards: a failed run
// changes nothing in it, not even a temporary file left behind.
#include "fault_injection.h"
#include "temp_dir.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// What a folder holds, for comparing it before and after: each entry's kind,
// permission bits and bytes (a link's target).
std::map<std::string, std::string> snapshot(const fs::path &folder) {
    std::map<std::string, std::string> entries;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        const fs::file_status st = entry.symlink_status();
        std::string &shown = entries[name];
        shown = std::to_string(int(st.type())) + " " + std::to_string(int(st.permissions())) + " ";
        if (fs::is_symlink(st)) shown += fs::read_symlink(entry.path()).string();
        if (fs::is_regular_file(st)) {
            std::vector<uint8_t> bytes = TempDir::read(entry.path().string());
            shown.append(bytes.begin(), bytes.end());
        }
    }
    return entries;
}

std::vector<uint8_t> noise(size_t size) {
    std::vector<uint8_t> bytes(size);
    uint32_t seed = 7;
    for (uint8_t &b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    return bytes;
}

const std::vector<uint8_t> kOldBytes = {'o', 'l', 'd', '\n'};

// A tool that writes one named file into work/: how to prepare its input and
// run it. The output it writes is larger than kSmallLimit.
struct Writer {
    const char *name;
    std::string output; // below work/
    std::function<void(const TempDir &)> prepare;
    std::function<ToolRun(const TempDir &)> run;
};

constexpr rlim_t kSmallLimit = 64 * 1024;

std::string regeditEnvironment(const TempDir &dir) {
    return "-i HOME='" + dir / "home" + "' XDG_STATE_HOME='" + dir / "state" +
           "' VORN_SYSTEM_ROOT='" + dir / "root" + "' '" VORN_REGEDIT_TOOL "' ";
}

std::vector<Writer> writers() {
    return {
        {"fendra create", "data.cab",
         [](const TempDir &dir) {
             fs::create_directories(dir / "src");
             TempDir::write(dir / "src/a.bin", noise(200000));
         },
         [](const TempDir &dir) {
             return runTool("timeout", dir,
                            "20 '" VORN_FENDRA_TOOL "' create work/data.cab "
                            "-m stored -C src .");
         }},
        {"regedit -e", "all.reg",
         [](const TempDir &dir) {
             std::string script = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Bulk]\n";
             std::string hex = "ab";
             for (int i = 1; i < 1000; ++i)
                 hex += ",ab";
             for (int i = 0; i < 40; ++i)
                 script += "\"v" + std::to_string(i) + "\"=hex:" + hex + "\n";
             TempDir::write(dir / "bulk.reg", std::vector<uint8_t>(script.begin(), script.end()));
             ToolRun imported = runTool("env", dir, regeditEnvironment(dir) + "-s bulk.reg");
             ASSERT_EQ(imported.status, 0) << imported.err;
         },
         [](const TempDir &dir) {
             return runTool("timeout", dir,
                            "20 env " + regeditEnvironment(dir) + "-e work/all.reg");
         }},
    };
}

struct Case {
    const char *name;
    // Puts something at the output's name (path) in work/.
    std::function<void(const TempDir &, const std::string &path)> prepare;
    const char *message; // in standard error
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

const Case kFailures[] = {
    {"disk full part-way",
     [](const TempDir &, const std::string &path) { TempDir::write(path, kOldBytes); },
     "File too large", kSmallLimit},
    {"symbolic link",
     [](const TempDir &dir, const std::string &path) {
         TempDir::write(dir / "work/elsewhere", kOldBytes);
         fs::create_symlink("elsewhere", path);
     },
     "is a symbolic link"},
    {"dangling symbolic link",
     [](const TempDir &, const std::string &path) { fs::create_symlink("nowhere", path); },
     "is a symbolic link"},
    {"FIFO", [](const TempDir &, const std::string &path) { ::mkfifo(path.c_str(), 0644); },
     "is a FIFO, not a regular file"},
    {"folder", [](const TempDir &, const std::string &path) { fs::create_directory(path); },
     "is a folder"},
    {"read-only file",
     [](const TempDir &, const std::string &path) {
         TempDir::write(path, kOldBytes);
         ::chmod(path.c_str(), 0444);
     },
     "is read-only"},
};

} // namespace

TEST(ReplacedOutput, AFailedReplacementChangesNothing) {
    for (const Writer &writer : writers()) {
        for (const Case &c : kFailures) {
            SCOPED_TRACE(std::string(writer.name) + ": " + c.name);
            TempDir dir;
            writer.prepare(dir);
            fs::create_directory(dir / "work");
            c.prepare(dir, dir / ("work/" + writer.output));
            const auto before = snapshot(dir / "work");
            ToolRun run;
            {
                hardening::FileSizeLimit limit(c.fileSizeLimit);
                ASSERT_TRUE(limit.ok());
                run = writer.run(dir);
            }
            EXPECT_EQ(run.status, 1) << "124: blocked; " << run.err;
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            EXPECT_EQ(snapshot(dir / "work"), before);
        }
    }
}

// With room, an existing file is replaced and keeps its permission bits; a
// FIFO beside it is not touched.
TEST(ReplacedOutput, AnExistingFileIsReplacedWhole) {
    for (const Writer &writer : writers()) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        writer.prepare(dir);
        fs::create_directory(dir / "work");
        const std::string path = dir / ("work/" + writer.output);
        TempDir::write(path, kOldBytes);
        ::chmod(path.c_str(), 0600);
        ToolRun run = writer.run(dir);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_GT(fs::file_size(path), kSmallLimit);
        EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(snapshot(dir / "work").size(), 1u) << "a temporary file was left";
    }
}
