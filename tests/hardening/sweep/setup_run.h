#pragma once
// One run of `setup` for the sweep, with the fault shim preloaded: without a fault it
// counts the process's file-system calls; with one, the chosen call fails or the process
// is killed there, and the run tells which call that was.
//
// The sandbox is in the environment of this process (see the installer tests' Sandbox);
// every run inherits it, without a display, in English.

#include <QString>
#include <QStringList>

namespace vorn::sweep {

enum class FaultMode { None, NoSpace, IoError, Kill };

// The name of a mode as the shim and the figures spell it ("enospc", "eio", "kill").
QString modeName(FaultMode mode);

struct Fault {
    FaultMode mode = FaultMode::None;
    long at = 0; // the 1-based number of the call to hit
};

struct RunResult {
    enum class End { Exited, Killed, Crashed, Hung, NotStarted };
    End end = End::Exited;
    int exitCode = -1;
    QString output;      // standard output and error, for the report
    QString hitCall;     // "NAME PATH" of the call the fault hit; empty when none was hit
    long callCount = -1; // calls counted, when the process ended normally

    bool succeeded() const { return end == End::Exited && exitCode == 0; }
    QString describe() const; // "exit 1", "killed", "crashed", ...
};

class SetupRunner {
public:
    // shim: the fault shim library; scratch: a folder outside the sandbox for the
    // shim's files.
    SetupRunner(QString shim, QString scratch);

    RunResult run(const QString &program, const QStringList &arguments,
                  const Fault &fault = {}) const;

private:
    QString shim_, scratch_;
};

} // namespace vorn::sweep
