// libvornFendra.so as the installer uses it: loaded at run time, one export,
// results 1 and 0, here in a process without a GUI application.
#include "cab_writer.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>

using namespace cabwriter;

namespace {

using FendraFn = int (*)(const char *, const char *);

// Loaded once and kept: unloading also unloads Qt, whose start-up leaves a
// few bytes behind at every load.
class FendraLibrary : public ::testing::Test {
protected:
    // The handle is a function-local static, so dlopen runs once per process and every test shares
    // one handle that is never closed.
    void SetUp() override {
        static void *library = dlopen(VORN_FENDRA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        handle = library;
        // dlerror gives the loader's reason when the library cannot be opened.
        ASSERT_NE(handle, nullptr) << dlerror();
        fendra = reinterpret_cast<FendraFn>(dlsym(handle, "Fendra"));
        ASSERT_NE(fendra, nullptr);
    }
    void *handle = nullptr;
    FendraFn fendra = nullptr;
};

} // namespace

TEST_F(FendraLibrary, ExportsOnlyFendra) {
    // Internal entry points must not be reachable through dlsym.
    for (const char *hidden : {"CabUnpack", "CabMakeContext", "MszipCreate", "LzxCreate",
                               "QuantumCreate", "CabErrorName"})
        EXPECT_EQ(dlsym(handle, hidden), nullptr) << hidden;
    // nm lists the defined dynamic symbols; awk keeps the text, data, bss, weak and read-only
    // kinds and prints each name on its own line.
    std::string command = std::string("nm -D --defined-only ") + VORN_FENDRA_LIBRARY +
                          " 2>/dev/null | awk '$2 ~ /^[TtDdBbWwVvRr]$/ {print $3}'";
    if (std::FILE *nm = popen(command.c_str(), "r")) {
        std::string names;
        char line[512];
        while (std::fgets(line, sizeof line, nm))
            names += line;
        // The exact-list check runs only if nm exited cleanly and printed something; otherwise the
        // dlsym loop is the only check.
        if (pclose(nm) == 0 && !names.empty()) {
            EXPECT_EQ(names, "Fendra\n");
        }
    }
}

TEST_F(FendraLibrary, ExtractsACabinetAndReturnsOne) {
    TempDir dir;
    CabSpec spec;
    spec.files = {{.name = "sub\\a.txt", .data = {1, 2, 3}}, {.name = "b", .data = {4}}};
    writeCabinetFiles(spec, dir.str());
    // A trailing slash on the destination is accepted.
    EXPECT_EQ(fendra((dir / "set1.cab").c_str(), (dir / "out/").c_str()), 1);
    EXPECT_EQ(TempDir::read(dir / "out/sub/a.txt"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(FendraLibrary, ReturnsZeroForFailures) {
    TempDir dir;
    TempDir::write(dir / "plain.txt", {'h', 'e', 'l', 'l', 'o'});
    CabSpec spec;
    spec.checksums = Checksums::Corrupt;
    spec.files = {{.name = "a", .data = {1, 2, 3}}};
    writeCabinetFiles(spec, dir.str());
    // Stdout is captured so that failure messages from the library stay out of the test log, and
    // the text is thrown away at the end.
    testing::internal::CaptureStdout();
    EXPECT_EQ(fendra((dir / "plain.txt").c_str(), dir.str().c_str()), 0);
    EXPECT_EQ(fendra((dir / "absent.cab").c_str(), dir.str().c_str()), 0);
    EXPECT_EQ(fendra((dir / "set1.cab").c_str(), dir.str().c_str()), 0);
    // A null cabinet path must also return 0.
    EXPECT_EQ(fendra(nullptr, dir.str().c_str()), 0);
    testing::internal::GetCapturedStdout();
}
