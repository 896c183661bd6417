// Runs a command-line tool in a test folder and keeps its exit status and
// what it wrote to standard output and standard error.
#pragma once

#include "temp_dir.h"

#include <cstdlib>
#include <string>
#include <sys/wait.h>

struct ToolRun {
    int status; // exit status, -1 when the tool did not exit normally
    std::string out, err;
};

// Runs "tool arguments" with dir as the current folder and no input.
inline ToolRun runTool(const std::string &tool, const TempDir &dir, const std::string &arguments) {
    auto slurp = [](const std::string &path) {
        std::vector<uint8_t> bytes = TempDir::read(path);
        return std::string(bytes.begin(), bytes.end());
    };
    std::string command =
        "cd '" + dir.str() + "' && '" + tool + "' " + arguments + " >.stdout 2>.stderr </dev/null";
    int rc = std::system(command.c_str());
    ToolRun run{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(dir / ".stdout"),
                slurp(dir / ".stderr")};
    std::filesystem::remove(dir / ".stdout");
    std::filesystem::remove(dir / ".stderr");
    return run;
}
