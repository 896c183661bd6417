// regedit: imports, exports and shows the registry store of this user (or of
// the machine, when run as root).
//
//   regedit -s FILE            import a registry script silently
//   regedit FILE               the same
//   regedit -e FILE [KEY]      export KEY (default: everything) to FILE
//   regedit query KEY [NAME]   show a key, or one value of it ("" or @: default)
//   regedit --help | --version
#include "common/program_version.h"
#include "common/replacing_file.h"
#include "platform/registry_script.h"
#include "platform/system_folders.h"
#include "platform/text_encoding.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace vorn::platform;

namespace {

// Printed alone on stderr for a usage error, and printed ahead of kHelp on stdout for --help.
const char kUsage[] = "usage: regedit [-s] FILE\n"
                      "       regedit -e FILE [KEY]\n"
                      "       regedit query KEY [NAME]\n"
                      "       regedit --help | --version\n";

const char kHelp[] =
    "\n"
    "  [-s] FILE       import the registry script FILE (REGEDIT4 or \"Windows Registry\n"
    "                  Editor Version 5.00\"); all of it or nothing\n"
    "  -e FILE [KEY]   export KEY and its sub-keys (default: everything) to FILE,\n"
    "                  as a version 5 script in UTF-16LE\n"
    "  query KEY [NAME]  show KEY's values and sub-keys, or only the value NAME\n"
    "                  (\"\" or @: the default value)\n"
    "\n"
    "The store is this user's ($XDG_STATE_HOME/vorn/registry.db), or the machine's\n"
    "when run as root. Exit status 0 on success, 1 on failure, 2 for a usage error.\n";

// Returns exit status 2 so that callers can tell a usage error apart from the status 1 that every
// failed operation returns.
int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Accepts a dash or a slash and either case, so "-e", "/e" and "-E" all match 'e', while "-ex"
// does not match. The upper-case form is derived by arithmetic, so the letter passed in must be
// lower case.
bool isOption(const std::string &arg, char letter) {
    return arg.size() == 2 && (arg[0] == '-' || arg[0] == '/') &&
           (arg[1] == letter || arg[1] == letter - 'a' + 'A');
}

int import(RegistryStore &store, const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "regedit: cannot open %s\n", file.c_str());
        return 1;
    }
    // Reads the whole file as raw bytes, so a UTF-16LE version 5 script reaches
    // importRegistryScript unchanged. The extra parentheses keep this line from being parsed as a
    // function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ScriptResult result = importRegistryScript(store, bytes);
    if (!result.ok) {
        std::fprintf(stderr, "regedit: %s: %s; nothing was imported\n", file.c_str(),
                     result.message.c_str());
        return 1;
    }
    return 0;
}

// An empty key asks for everything to be exported. A false result from exportRegistryScript is
// reported as the key being absent.
int exportTo(const RegistryStore &store, const std::string &file, const std::string &key) {
    std::string bytes;
    if (!exportRegistryScript(store, utf8ToUtf16(key), bytes)) {
        std::fprintf(stderr, "regedit: no key %s\n", key.c_str());
        return 1;
    }
    // Written beside and renamed over: a failed export keeps the previous file whole.
    std::string why;
    if (!vorn::io::replaceWholeFile(file, bytes.data(), bytes.size(), &why)) {
        std::fprintf(stderr, "regedit: %s: %s\n", file.c_str(), why.c_str());
        return 1;
    }
    return 0;
}

// A null name shows the whole key, while a non-null name asks for that one value only.
int query(const RegistryStore &store, const std::string &key, const std::string *name) {
    std::optional<std::u16string> valueName;
    // "@" becomes the empty name, which stands for the default value, so "regedit query K @" and
    // "regedit query K ''" ask for the same value.
    if (name) valueName = *name == "@" ? u"" : utf8ToUtf16(*name);
    std::string report;
    // describeKey fills report with either the description or the error text, so one string serves
    // both outcomes.
    if (!describeKey(store, utf8ToUtf16(key), valueName, report)) {
        std::fprintf(stderr, "regedit: %s\n", report.c_str());
        return 1;
    }
    std::fputs(report.c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::printf("%s%s", kUsage, kHelp);
        return 0;
    }
    if (args.size() == 1 && (args[0] == "--version" || args[0] == "-V")) {
        std::puts(vorn::versionLine("regedit").c_str());
        return 0;
    }

    // The store is opened only after the help and version checks, so those two commands work even
    // when the store cannot be opened.
    std::string error;
    std::unique_ptr<RegistryStore> store =
        RegistryStore::openDefault(SystemFolders::fromProcess(), &error);
    if (!store) {
        std::fprintf(stderr, "regedit: cannot open the registry store: %s\n", error.c_str());
        return 1;
    }
    // A lone "query" has one argument and fails this test. It then falls through to the last rule
    // and is imported as a file named "query".
    if (args[0] == "query" && (args.size() == 2 || args.size() == 3))
        return query(*store, args[1], args.size() == 3 ? &args[2] : nullptr);
    if (isOption(args[0], 'e') && (args.size() == 2 || args.size() == 3))
        return exportTo(*store, args[1], args.size() == 3 ? args[2] : std::string());
    if (isOption(args[0], 's') && args.size() == 2) return import(*store, args[1]);
    // A bare argument that does not start with a dash is imported. A lone "/s" therefore counts as
    // a file name here, because the "-s" rule above needs two arguments.
    if (args.size() == 1 && args[0][0] != '-') return import(*store, args[0]);
    return usage();
}
