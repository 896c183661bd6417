#include "program_copy.h"

#include "platform/system.h"
#include "platform/text_encoding.h"

#include <cstring>

namespace vorn::packager {
namespace fs = std::filesystem;

namespace {

// Runs strip as a separate program: binutils knows every object format it was
// built for, and a failure there leaves this program running to fall back.
// Returns an empty text when `target` holds the stripped program, else why not.
std::string stripInto(const fs::path &program, const fs::path &target) {
    const platform::ProcessResult run = platform::runProcessAndWait(
        u"strip", {u"--strip-unneeded", u"-o", platform::utf8ToUtf16(target.string()),
                   platform::utf8ToUtf16(program.string())});
    if (run.startError != 0)
        return std::string("strip cannot be started: ") + std::strerror(run.startError);
    if (run.exitCode != 0) return "strip failed with exit status " + std::to_string(run.exitCode);
    return {};
}

} // namespace

ProgramCopy copyProgramStripped(const fs::path &program, const fs::path &target) {
    ProgramCopy copy;
    std::error_code ec;
    const fs::perms mode = fs::status(program, ec).permissions();
    if (ec) {
        copy.error = "cannot copy " + program.string() + ": " + ec.message();
        return copy;
    }
    fs::remove(target, ec);
    const std::string why = stripInto(program, target);
    if (!why.empty()) {
        copy.note = program.string() + " is copied as it is: " + why;
        fs::copy_file(program, target, fs::copy_options::overwrite_existing, ec);
    }
    if (!ec) fs::permissions(target, mode, ec);
    if (ec) {
        copy.error = "cannot copy " + program.string() + ": " + ec.message();
        return copy;
    }
    copy.ok = true;
    return copy;
}

} // namespace vorn::packager
