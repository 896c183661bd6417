// package-medium: builds an installation medium for setup.
//
//   package-medium --ini setup.ini --payload DIR --out DIR
//                  [--licence FILE]... [--program FILE]...
//                  [--method stored|mszip|lzx:15..21|quantum:10..21]
//   package-medium --help | --version

#include "medium_builder.h"

#include "common/program_version.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Prints the help text to the given stream; the method list is the same text the unknown-method
// error quotes.
void usage(FILE *to) {
    std::fputs("usage: package-medium --ini SETUP_INI --payload DIR --out DIR\n"
               "                      [--licence FILE]... [--program FILE]...\n"
               "                      [-m|--method METHOD]\n"
               "       package-medium --help | --version\n"
               "SETUP_INI and the licence texts are UTF-8; on the medium they become\n"
               "UTF-16LE with CR LF. The payload tree becomes the cabinet named by\n"
               "[Product] DataFile, compressed with METHOD\n(",
               to);
    std::fputs(cabwriter::kCompressionMethodChoices, to);
    std::fputs("; default mszip).\n"
               "Programs (setup, libvornFendra.so, regedit) are copied, without their\n"
               "debug information.\n",
               to);
}

} // namespace

// Parses options in order, each but --help and --version taking the next argument as its value; a
// repeated single option keeps its last value, while --licence and --program accumulate. Exits 0
// on success or help, 2 on a usage error, 1 when the build fails.
int main(int argc, char **argv) {
    vorn::packager::MediumSources sources;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (arg == "--version" || arg == "-V") {
            std::puts(vorn::versionLine("package-medium").c_str());
            return 0;
        }
        // Any other argument needs a value, so an unknown option given last is reported as needing
        // a value rather than as unknown.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "package-medium: %s needs a value\n", arg.c_str());
            usage(stderr);
            return 2;
        }
        // The value is consumed even when the option turns out to be unknown.
        const std::string value = argv[++i];
        if (arg == "--ini")
            sources.setupIni = value;
        else if (arg == "--payload")
            sources.payload = value;
        else if (arg == "--out")
            sources.output = value;
        else if (arg == "--licence")
            sources.licences.push_back(value);
        else if (arg == "--program")
            sources.programs.push_back(value);
        else if (arg == "--method" || arg == "-m") {
            // An unknown method yields no value, which ends with exit code 2 without the usage
            // text.
            const auto type = cabwriter::parseCompressionMethod(value);
            if (!type) {
                std::fprintf(stderr, "package-medium: unknown method %s (use %s)\n", value.c_str(),
                             cabwriter::kCompressionMethodChoices);
                return 2;
            }
            sources.compressionType = *type;
        } else {
            std::fprintf(stderr, "package-medium: unknown option %s\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    // Licences and programs are optional; the ini, payload and output folder are required.
    if (sources.setupIni.empty() || sources.payload.empty() || sources.output.empty()) {
        usage(stderr);
        return 2;
    }
    std::string error;
    std::vector<std::string> notes;
    const bool built = vorn::packager::buildMedium(sources, &error, &notes);
    // Notes are printed even when the build fails, before its error.
    for (const std::string &note : notes)
        std::fprintf(stderr, "package-medium: %s\n", note.c_str());
    if (!built) {
        std::fprintf(stderr, "package-medium: %s\n", error.c_str());
        return 1;
    }
    std::printf("package-medium: medium written to %s\n", sources.output.c_str());
    return 0;
}
