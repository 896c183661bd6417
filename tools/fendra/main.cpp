// fendra: lists, tests, extracts and creates cabinet files (whole cabinet sets).
#include "cabinet_walk.h"
#include "create_command.h"
#include "entry_selection.h"
#include "folder_listing.h"
#include "name_display.h"
#include "terminal_progress.h"

#include "common/program_version.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Printed to standard output for help and to standard error after every usage error.
const char kUsage[] =
    "Usage: fendra list CABINET [--long] [--encoding CP]\n"
    "       fendra test CABINET [--encoding CP]\n"
    "       fendra extract CABINET [-d FOLDER] [-p] [--encoding CP] [PATTERN...]\n"
    "       fendra create CABINET [-m METHOD] [--max-size BYTES] [-C DIR] [-L] PATH...\n"
    "       fendra --help | --version\n"
    "\n"
    "  list     show the files of one cabinet: size, date, time, attributes,\n"
    "           compression method (with window bits) and name; --long also\n"
    "           shows each folder: method, window, blocks, sizes and ratio\n"
    "  test     decode every file of the cabinet set, writing nothing\n"
    "  extract  write every file of the cabinet set below FOLDER\n"
    "           (default: the current folder), with dates and read-only bits;\n"
    "           with PATTERNs (shell wildcards, any case, '/' between folders)\n"
    "           only the files that match; -p writes their bytes to standard\n"
    "           output instead of files\n"
    "  create   store files and folders in a cabinet or a cabinet set\n"
    "           (fendra create --help tells more)\n"
    "\n"
    "Names without the UTF-8 attribute that are not UTF-8 are read in code\n"
    "page CP (default: 936 in a Chinese locale, else 1252).\n"
    "Files continued into the following cabinets of a set are followed;\n"
    "give the first cabinet of the set. Exit status 0 on success, 1 when\n"
    "the cabinet cannot be read or extracted, 2 for a usage error.\n";

int usageError(const char *why) {
    std::fprintf(stderr, "fendra: %s\n%s", why, kUsage);
    return 2;
}

// Four fixed columns for read-only, hidden, system and archive, with 'x' appended for 0x40: 0x21
// gives "r--a" and 0x60 gives "---ax".
std::string attributeText(uint16_t attributes) {
    std::string text = "----";
    if (attributes & 0x01) text[0] = 'r';
    if (attributes & 0x02) text[1] = 'h';
    if (attributes & 0x04) text[2] = 's';
    if (attributes & 0x20) text[3] = 'a';
    if (attributes & 0x40) text += 'x';
    return text;
}

// Folder index values 0xFFFD to 0xFFFF mark entries split across cabinets; any other index adds
// nothing.
const char *continuation(uint16_t folderIndex) {
    switch (folderIndex) {
    case 0xFFFD:
        return " (continued from the previous cabinet)";
    case 0xFFFE:
        return " (continued in the next cabinet)";
    case 0xFFFF:
        return " (continued from the previous and in the next cabinet)";
    default:
        return "";
    }
}

// The folder table of list --long.
int listFolderTable(const std::string &cabinet) {
    FolderListing listing = listFolders(cabinet);
    if (!listing.ok) {
        std::fprintf(stderr, "fendra: %s\n", listing.message.c_str());
        return 1;
    }
    std::printf("\n%6s  %-11s %-7s %7s %12s %12s %6s\n", "Folder", "Method", "Window", "Blocks",
                "Compressed", "Uncompressed", "Ratio");
    for (size_t i = 0; i < listing.folders.size(); ++i) {
        const FolderSummary &f = listing.folders[i];
        // The ratio is compressed over uncompressed bytes: 25000 of 100000 shows "25.0%". A folder
        // with no uncompressed bytes keeps "-".
        char ratio[16] = "-";
        if (f.uncompressed > 0)
            std::snprintf(ratio, sizeof ratio, "%.1f%%", 100.0 * f.compressed / f.uncompressed);
        std::printf("%6zu  %-11s %-7s %7u %12llu %12llu %6s%s\n", i,
                    methodName(f.compressionType).c_str(), windowText(f.compressionType).c_str(),
                    f.blocks, (unsigned long long)f.compressed, (unsigned long long)f.uncompressed,
                    ratio, f.continuesInNext ? " (continued in the next cabinet)" : "");
    }
    return 0;
}

int list(const std::string &cabinet, const NameDecoder &names, bool withFolders) {
    ListResult result = listCabinet(cabinet);
    if (!result.ok) {
        std::fprintf(stderr, "fendra: %s\n", result.message.c_str());
        return 1;
    }
    std::printf("%10s  %-10s %-8s  %-5s %-11s %s\n", "Size", "Date", "Time", "Attr", "Method",
                "Name");
    for (const ListedEntry &e : result.entries) {
        // 0xFFFF marks an unknown type and shows as "?".
        std::string method = e.compressionType == 0xFFFF ? "?" : methodName(e.compressionType);
        // Date and time are MS-DOS fields: year from 1980 in bits 9–15, month in 5–8, day in 0–4,
        // hour in 11–15, minute in 5–10 and seconds in two-second units. Time 0x6013 prints
        // 12:00:38.
        std::printf("%10u  %04d-%02d-%02d %02d:%02d:%02d  %-5s %-11s %s%s\n", e.size,
                    1980 + (e.date >> 9), (e.date >> 5) & 0x0F, e.date & 0x1F, e.time >> 11,
                    (e.time >> 5) & 0x3F, (e.time & 0x1F) * 2, attributeText(e.attributes).c_str(),
                    method.c_str(), escapeName(names.decode(e.name, e.attributes)).c_str(),
                    continuation(e.folderIndex));
    }
    // Totals come from listCabinet, which excludes entries continued from an earlier cabinet.
    std::printf("%llu file%s, %llu bytes\n", (unsigned long long)result.files,
                result.files == 1 ? "" : "s", (unsigned long long)result.bytes);
    // With --long the folder table follows, and its status becomes the exit status.
    return withFolders ? listFolderTable(cabinet) : 0;
}

std::unique_ptr<ProgressSink> progressView() {
    if (isatty(STDERR_FILENO)) return std::make_unique<TerminalProgress>();
    return std::make_unique<NullProgress>();
}

// Where the bytes of test and extract go.
enum class Output { Nowhere, Files, StandardOutput };

int testOrExtract(Output output, const std::string &cabinet, const std::string &folder,
                  EntrySelection &selection) {
    ExtractOptions options = toolOptions();
    // Testing decodes every selected entry without writing.
    options.testOnly = output == Output::Nowhere;
    selectEntries(selection, options);
    // The sink lives in this frame but is handed to the session only for -p.
    DescriptorSink standardOutput(STDOUT_FILENO);
    if (output == Output::StandardOutput) options.sink = &standardOutput;
    ExtractResult result;
    {
        // The bytes on standard output must not mix with a progress line.
        std::unique_ptr<ProgressSink> progress =
            output == Output::StandardOutput ? std::make_unique<NullProgress>() : progressView();
        // The session starts from the given cabinet, with folder as the output root for
        // extraction.
        result = ExtractSession(options, *progress).run(cabinet, folder);
        // Set to 100 only after a successful run, before the view is destroyed.
        if (result.ok) progress->setPercent(100);
    }
    for (const std::string &message : result.messages)
        std::fprintf(stderr, "fendra: %s\n", message.c_str());
    // Patterns that matched nothing make the exit status 1 even when every entry was extracted.
    const std::vector<std::string> unmatched = selection.patterns.unmatched();
    for (const std::string &pattern : unmatched)
        std::fprintf(stderr, "fendra: %s: no entry matches '%s'\n", cabinet.c_str(),
                     escapeName(pattern).c_str());
    if (!result.ok || !unmatched.empty()) return 1;
    // With -p, standard output carries entry bytes, so no summary is added.
    if (output == Output::StandardOutput) return 0;
    std::printf("%s %llu file%s, %llu bytes\n",
                output == Output::Files ? "Extracted" : "OK:", (unsigned long long)result.files,
                result.files == 1 ? "" : "s", (unsigned long long)result.bytes);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) return usageError("no command given");
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "--version" || command == "-V") {
        std::puts(vorn::versionLine("fendra").c_str());
        return 0;
    }
    // create parses its own arguments and gets those after the command name.
    if (command == "create") return runCreateCommand(argc - 2, argv + 2);
    if (command != "list" && command != "test" && command != "extract")
        return usageError(("unknown command '" + command + "'").c_str());
    const bool extract = command == "extract";
    std::string cabinet, folder = ".";
    std::vector<std::string> patterns;
    bool toStandardOutput = false, folderGiven = false, withFolders = false;
    // The code page defaults to what NameDecoder reports, until --encoding overrides it.
    int codePage = NameDecoder::defaultCodePage();
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // -d and -p count only for extract, and --long only for list; elsewhere they fall through
        // to the unexpected-argument branch.
        if (arg == "-d" && extract) {
            if (++i == argc) return usageError("-d needs a folder");
            folder = argv[i];
            folderGiven = true;
        } else if (arg == "-p" && extract) {
            toStandardOutput = true;
        } else if ((arg == "--long" || arg == "-l") && command == "list") {
            withFolders = true;
        } else if (arg == "--encoding" || arg.rfind("--encoding=", 0) == 0) {
            // "--encoding=936" takes the text after '='. A bare "--encoding" takes the next
            // argument, and its value stays empty when none follows, which parseCodePage then
            // judges.
            std::string value = arg.size() > 10 ? arg.substr(11) : "";
            if (arg.size() == 10 && ++i < argc) value = argv[i];
            std::optional<int> parsed = parseCodePage(value);
            if (!parsed) return usageError(("unknown code page '" + value + "'").c_str());
            codePage = *parsed;
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError(("unexpected argument '" + arg + "'").c_str());
        } else if (cabinet.empty()) {
            cabinet = arg;
        } else if (extract) {
            patterns.push_back(arg);
        } else {
            return usageError(("unexpected argument '" + arg + "'").c_str());
        }
    }
    if (cabinet.empty()) return usageError("no cabinet given");
    // -p and -d together are refused, since -p writes no files.
    if (toStandardOutput && folderGiven) return usageError("-p writes no files: -d does not apply");
    NameDecoder names(codePage);
    // list returns before any patterns or output mode are set up.
    if (command == "list") return list(cabinet, names, withFolders);
    // The selection holds its own decoder and patterns and stays alive for the whole testOrExtract
    // call, as selectEntries needs.
    EntrySelection selection{names, NamePatterns(patterns)};
    // test writes nowhere, extract -p writes to standard output, and extract alone writes files.
    const Output output = !extract           ? Output::Nowhere
                          : toStandardOutput ? Output::StandardOutput
                                             : Output::Files;
    return testOrExtract(output, cabinet, folder, selection);
}
