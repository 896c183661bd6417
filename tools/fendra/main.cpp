// fendra: lists, tests and extracts cabinet files (whole cabinet sets).
#include "cabinet_walk.h"
#include "create_command.h"
#include "name_display.h"
#include "terminal_progress.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const char kUsage[] = "Usage: fendra list CABINET\n"
                      "       fendra test CABINET\n"
                      "       fendra extract CABINET [-d FOLDER]\n"
                      "       fendra create CABINET [-m METHOD] [--max-size BYTES] [-C DIR] [-L]"
                      " PATH...\n"
                      "       fendra --help\n"
                      "\n"
                      "  list     show the files of one cabinet: size, date, time, attributes,\n"
                      "           compression method (with window bits) and name\n"
                      "  test     decode every file of the cabinet set, writing nothing\n"
                      "  extract  write every file of the cabinet set below FOLDER\n"
                      "           (default: the current folder), with dates and read-only bits\n"
                      "  create   store files and folders in a cabinet or a cabinet set\n"
                      "           (fendra create --help tells more)\n"
                      "\n"
                      "Files continued into the following cabinets of a set are followed;\n"
                      "give the first cabinet of the set. Exit status 0 on success, 1 when\n"
                      "the cabinet cannot be read or extracted, 2 for a usage error.\n";

int usageError(const char *why) {
    std::fprintf(stderr, "fendra: %s\n%s", why, kUsage);
    return 2;
}

std::string attributeText(uint16_t attributes) {
    std::string text = "----";
    if (attributes & 0x01) text[0] = 'r';
    if (attributes & 0x02) text[1] = 'h';
    if (attributes & 0x04) text[2] = 's';
    if (attributes & 0x20) text[3] = 'a';
    if (attributes & 0x40) text += 'x';
    return text;
}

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

int list(const std::string &cabinet) {
    ListResult result = listCabinet(cabinet);
    if (!result.ok) {
        std::fprintf(stderr, "fendra: %s\n", result.message.c_str());
        return 1;
    }
    std::printf("%10s  %-10s %-8s  %-5s %-11s %s\n", "Size", "Date", "Time", "Attr", "Method",
                "Name");
    for (const ListedEntry &e : result.entries) {
        std::string method = e.compressionType == 0xFFFF ? "?" : methodName(e.compressionType);
        std::printf("%10u  %04d-%02d-%02d %02d:%02d:%02d  %-5s %-11s %s%s\n", e.size,
                    1980 + (e.date >> 9), (e.date >> 5) & 0x0F, e.date & 0x1F, e.time >> 11,
                    (e.time >> 5) & 0x3F, (e.time & 0x1F) * 2, attributeText(e.attributes).c_str(),
                    method.c_str(), escapeName(e.name).c_str(), continuation(e.folderIndex));
    }
    std::printf("%llu file%s, %llu bytes\n", (unsigned long long)result.files,
                result.files == 1 ? "" : "s", (unsigned long long)result.bytes);
    return 0;
}

std::unique_ptr<ProgressSink> progressView() {
    if (isatty(STDERR_FILENO)) return std::make_unique<TerminalProgress>();
    return std::make_unique<NullProgress>();
}

int testOrExtract(bool extract, const std::string &cabinet, const std::string &folder) {
    ExtractResult result;
    {
        std::unique_ptr<ProgressSink> progress = progressView();
        result = extract ? extractCabinetSet(cabinet, folder, *progress)
                         : testCabinetSet(cabinet, *progress);
        if (result.ok) progress->setPercent(100);
    }
    for (const std::string &message : result.messages)
        std::fprintf(stderr, "fendra: %s\n", message.c_str());
    if (!result.ok) return 1;
    std::printf("%s %llu file%s, %llu bytes\n",
                extract ? "Extracted" : "OK:", (unsigned long long)result.files,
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
    if (command == "create") return runCreateCommand(argc - 2, argv + 2);
    if (command != "list" && command != "test" && command != "extract")
        return usageError(("unknown command '" + command + "'").c_str());
    std::string cabinet, folder = ".";
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-d") == 0 && command == "extract") {
            if (++i == argc) return usageError("-d needs a folder");
            folder = argv[i];
        } else if (cabinet.empty() && argv[i][0] != '-') {
            cabinet = argv[i];
        } else {
            return usageError(("unexpected argument '" + std::string(argv[i]) + "'").c_str());
        }
    }
    if (cabinet.empty()) return usageError("no cabinet given");
    if (command == "list") return list(cabinet);
    return testOrExtract(command == "extract", cabinet, folder);
}
