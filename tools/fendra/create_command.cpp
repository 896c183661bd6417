/*
 * Parses the arguments that follow "create" into CreateOptions, runs createCabinet with a progress
 * view and reports the outcome. Positional arguments fill the cabinet first and then the paths to
 * store, and options take their value either as the next argument or after '='. A usage error
 * prints the help to standard error and returns 2. Creation problems are printed one per line and
 * return 1. Success prints the cabinet names with the file and byte totals.
 */
#include "create_command.h"

#include "cab_writer.h"
#include "cabinet_create.h"
#include "terminal_progress.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Printed to standard output by --help and after every usage error on standard error.
const char kCreateHelp[] =
    "Usage: fendra create CABINET [-m METHOD] [--max-size BYTES] [-C DIR] [-L] PATH...\n"
    "\n"
    "Stores the files and folders (recursively) given as PATH in CABINET.\n"
    "  -m METHOD          stored, mszip (default), lzx:15..21 or quantum:10..21\n"
    "  --max-size BYTES   write a cabinet set, no cabinet larger than BYTES:\n"
    "                     NAME.cab, NAME2.cab, NAME3.cab...\n"
    "  -C DIR             look PATHs up in DIR and name them relative to it\n"
    "  -L, --follow-symlinks  store what symbolic links point to (else refused)\n";

int usageError(const std::string &why) {
    std::fprintf(stderr, "fendra: %s\n%s", why.c_str(), kCreateHelp);
    return 2;
}

// Accepts a plain decimal byte count from 1 to UINT32_MAX, writing *size only on success.
bool parseSize(const char *text, uint32_t *size) {
    // strtoull would accept a sign and turn "-1" into a huge value, so empty text and a leading
    // sign are refused before parsing.
    if (!*text || *text == '-' || *text == '+') return false;
    errno = 0;
    char *end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    // Trailing characters, range errors, zero and values above 32 bits all fail: "65536" gives
    // 65536, while "0", "64k" and "4294967296" give false.
    if (errno || *end || value == 0 || value > UINT32_MAX) return false;
    *size = uint32_t(value);
    return true;
}

// The value of an option given as "--name VALUE" or "--name=VALUE".
bool optionValue(int argc, char **argv, int *i, const char *name, const char **value) {
    const char *arg = argv[*i];
    size_t length = std::strlen(name);
    // Only the exact name, or the name followed by '=', matches, so "-mlzx" is not taken as -m.
    if (std::strncmp(arg, name, length) != 0) return false;
    if (arg[length] == '=') {
        *value = arg + length + 1;
        return true;
    }
    if (arg[length] != '\0') return false;
    *value = ++*i < argc ? argv[*i] : nullptr;
    return true;
}

// A live progress line only when standard error is a terminal; otherwise progress is discarded.
std::unique_ptr<ProgressSink> progressView() {
    if (isatty(STDERR_FILENO)) return std::make_unique<TerminalProgress>();
    return std::make_unique<NullProgress>();
}

} // namespace

int runCreateCommand(int argc, char **argv) {
    CreateOptions options;
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const char *value = nullptr;
        // After "--", and for anything not starting with '-', an empty argument or a lone "-", the
        // argument is positional: the first becomes the cabinet and every later one a path to
        // store.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            (options.cabinet.empty() ? options.cabinet : options.paths.emplace_back()) = arg;
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kCreateHelp, stdout);
            return 0;
        } else if (arg == "-L" || arg == "--follow-symlinks") {
            options.sources.followSymlinks = true;
        } else if (optionValue(argc, argv, &i, "-m", &value) ||
                   optionValue(argc, argv, &i, "--method", &value)) {
            // A method option that ends argv has no value.
            if (!value) return usageError(arg + " needs a method");
            std::optional<uint16_t> type = cabwriter::parseCompressionMethod(value);
            if (!type) return usageError(std::string("unknown method '") + value + "'");
            options.compressionType = *type;
        } else if (optionValue(argc, argv, &i, "--max-size", &value)) {
            // Covers a missing value as well as text parseSize refuses, including 0.
            if (!value || !parseSize(value, &options.maxCabinetSize))
                return usageError("--max-size needs a size in bytes from 1 to 4294967295");
        } else if (optionValue(argc, argv, &i, "-C", &value)) {
            if (!value || !*value) return usageError("-C needs a folder");
            options.sources.baseFolder = value;
        } else {
            return usageError("unknown option '" + arg + "'");
        }
    }
    // Both checks run only after the whole command line is parsed, so an unknown option is
    // reported first.
    if (options.cabinet.empty()) return usageError("no cabinet given");
    if (options.paths.empty()) return usageError("no files or folders to store given");

    CreateResult result;
    {
        // The progress view lives only for the creation and is destroyed before any problem or the
        // summary is printed.
        std::unique_ptr<ProgressSink> progress = progressView();
        result = createCabinet(options, *progress);
    }
    if (!result.ok) {
        for (const std::string &problem : result.problems)
            std::fprintf(stderr, "fendra: %s\n", problem.c_str());
        return 1;
    }
    std::string names;
    // Names are joined with ", ": a set of a.cab and a2.cab prints as "a.cab, a2.cab".
    for (const std::string &cabinet : result.cabinets)
        names += (names.empty() ? "" : ", ") + cabinet;
    std::printf("Created %s: %llu file%s, %llu bytes\n", names.c_str(),
                (unsigned long long)result.files, result.files == 1 ? "" : "s",
                (unsigned long long)result.bytes);
    return 0;
}
