/*
 * Runs one program with the fault shim preloaded in a cleaned environment and turns how it ended
 * into a RunResult. The shim's two files in scratch, the call count and the hit call, are removed
 * before each run and read back after it, so nothing left by an earlier run is taken for this one.
 * modeName gives the spelling passed in VORN_FAULT_MODE, and describe gives the words of the
 * report.
 */
#include "setup_run.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

namespace vorn::sweep {
namespace {

// Long enough for any run of the sample medium, short enough that a run waiting for
// ever (on a lock, say) does not stall the sweep.
constexpr int kRunTimeoutMs = 120000;

// Empty when the file is missing or unreadable, so a run that wrote no hit file gives an empty
// hitCall.
QString readTrimmed(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

} // namespace

QString modeName(FaultMode mode) {
    switch (mode) {
    case FaultMode::NoSpace:
        return QStringLiteral("enospc");
    case FaultMode::IoError:
        return QStringLiteral("eio");
    case FaultMode::Kill:
        return QStringLiteral("kill");
    // None breaks out to the return below, as does any value outside the enum, giving "none".
    case FaultMode::None:
        break;
    }
    return QStringLiteral("none");
}

QString RunResult::describe() const {
    switch (end) {
    case End::Exited:
        return QStringLiteral("exit %1").arg(exitCode);
    case End::Killed:
        return QStringLiteral("killed");
    case End::Crashed:
        return QStringLiteral("crashed");
    case End::Hung:
        // With 120000 ms this reads "hung (stopped after 120 s)".
        return QStringLiteral("hung (stopped after %1 s)").arg(kRunTimeoutMs / 1000);
    case End::NotStarted:
        return QStringLiteral("not started");
    }
    return {};
}

SetupRunner::SetupRunner(QString shim, QString scratch)
    : shim_(std::move(shim)), scratch_(std::move(scratch)) {}

RunResult SetupRunner::run(const QString &program, const QStringList &arguments,
                           const Fault &fault) const {
    const QString countFile = scratch_ + QStringLiteral("calls");
    const QString hitFile = scratch_ + QStringLiteral("hit");
    // Removed first: a count or hit file left by the previous run would otherwise be read as this
    // run's.
    QFile::remove(countFile);
    QFile::remove(hitFile);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With no display and no language variables, and LC_ALL set to C.UTF-8, every run is headless
    // with the same messages, so outputs and states agree between runs.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "LANGUAGE", "LC_MESSAGES", "LANG"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LD_PRELOAD"), shim_);
    // A sanitizer build wants its runtime first among the preloaded libraries.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":verify_asan_link_order=0"));
    environment.insert(QStringLiteral("VORN_FAULT_SKIP_SYNC"), QStringLiteral("1"));
    environment.insert(QStringLiteral("VORN_FAULT_COUNT_FILE"), countFile);
    // Without a fault only the count file is named; the three fault variables are set only
    // together.
    if (fault.mode != FaultMode::None) {
        environment.insert(QStringLiteral("VORN_FAULT_AT"), QString::number(fault.at));
        environment.insert(QStringLiteral("VORN_FAULT_MODE"), modeName(fault.mode));
        environment.insert(QStringLiteral("VORN_FAULT_HIT_FILE"), hitFile);
    }

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    RunResult result;
    // The process's own error text becomes the output; exitCode stays -1 and the shim files are
    // not read.
    if (!process.waitForStarted()) {
        result.end = RunResult::End::NotStarted;
        result.output = process.errorString();
        return result;
    }
    if (!process.waitForFinished(kRunTimeoutMs)) {
        // Killed and then waited on without limit, so the output is complete before it is read.
        process.kill();
        process.waitForFinished(-1);
        result.end = RunResult::End::Hung;
    } else if (process.exitStatus() == QProcess::CrashExit) {
        // Killed only when a kill was asked for and the shim wrote its hit file; any other
        // abnormal end, such as a crash under ENOSPC or EIO, stays Crashed.
        result.end = fault.mode == FaultMode::Kill && QFile::exists(hitFile)
                         ? RunResult::End::Killed
                         : RunResult::End::Crashed;
    } else {
        // end keeps its default Exited; only here is exitCode set.
        result.exitCode = process.exitCode();
    }
    result.output = QString::fromUtf8(process.readAll());
    result.hitCall = readTrimmed(hitFile);
    bool counted = false;
    // toLong fails on empty text, so a missing count file gives -1 rather than 0.
    result.callCount = readTrimmed(countFile).toLong(&counted);
    if (!counted) result.callCount = -1;
    return result;
}

} // namespace vorn::sweep
