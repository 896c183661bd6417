// The transaction sweep: whatever file-system call of a setup run fails, and wherever
// the run is killed, the system must end up as it was before the run or as a clean run
// leaves it, never in between.
//
// For each scenario (install, upgrade from version A to B, uninstall, uninstall with
// --remove-data), a clean run from the prepared "before" state gives the "after" state
// and the number of calls the fault shim counts (fault_shim.c). Then, for each chosen
// call number N and each way of failing (ENOSPC, EIO, SIGKILL), the sandbox is put back
// to "before" and the scenario runs with call N hit:
//   - a run that exits 0 must have left the "after" state;
//   - any other run is followed by a recovery (`setup --recover --unattended`, or, in a
//     setup without it, an uninstall of a folder that does not exist, since every run
//     first finishes an interrupted one), which must leave "before" or "after"; from
//     "before" the scenario runs once more, which must exit 0 and leave "after".
// States are whole-sandbox pictures (sandbox_state.h). Every run happens in the same
// sandbox folder, so that absolute paths written into files and the registry agree with
// the references.
//
// The figure (cases held / cases run, per scenario and way of failing) and the failing
// cases are printed at the end. With VORN_SWEEP_REPORT_ONLY=1 the test passes whatever
// the figure; otherwise any failing case fails it. Which calls are hit: call_choice.h.
// VORN_SWEEP_MODES=kill,eio limits the ways of failing; VORN_SWEEP_REPORT_FILE=PATH
// appends every failing case as a tab-separated line.

#include "call_choice.h"
#include "sandbox.h"
#include "sandbox_state.h"
#include "setup_run.h"
#include "sweep_media.h"

#include "platform/system_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <optional>

namespace {

using namespace vorn::sweep;
namespace fs = std::filesystem;

struct Scenario {
    const char *name;
    bool startsInstalled; // "before" is the sample medium installed; else nothing is
    bool runsVersionB;    // the setup of the next version runs (the upgrade)
    const char *options;  // the installation folder follows, as the value of --dir
};

const Scenario kScenarios[] = {
    {"install", false, false, "--unattended --dir"},
    {"upgrade", true, true, "--unattended --dir"},
    {"uninstall", true, false, "--uninstall --unattended --dir"},
    {"uninstall_remove_data", true, false, "--uninstall --unattended --remove-data --dir"},
};

const FaultMode kModes[] = {FaultMode::NoSpace, FaultMode::IoError, FaultMode::Kill};

// How many differences a failing case shows.
constexpr int kDifferencesShown = 6;

void say(const QString &line) {
    std::cout << "[ sweep    ] " << line.toStdString() << std::endl;
}

// What the sweep runs in: the media, one sandbox, and the prepared trees that reset it.
// Made once per process; the work folder is made before the sandbox, which redirects
// the temporary folder into itself.
class SweepWorld {
public:
    static SweepWorld &get() {
        static SweepWorld world;
        return world;
    }

    QString error; // why the world could not be made
    SandboxLayout layout;
    SweepMedia media;
    QString emptyTree, installedTree;
    QStringList recoveryOptions;
    std::optional<SetupRunner> runner;

    // Empties the sandbox and copies `tree` into it.
    bool reset(const QString &tree) {
        std::error_code failure;
        for (const auto &entry : fs::directory_iterator(layout.root.toStdString(), failure))
            fs::remove_all(entry.path(), failure);
        fs::copy(tree.toStdString(), layout.root.toStdString(),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks, failure);
        return !failure;
    }

    bool mediaUnchanged() const {
        return mediumListing(media.a) == listingA_ && mediumListing(media.b) == listingB_;
    }

    QString shortened(QString text) const { return text.replace(layout.root, QString()); }

private:
    SweepWorld() {
        if (!work_.isValid()) {
            error = QStringLiteral("no work folder");
            return;
        }
        const QString work = work_.path() + u'/';
        sandbox_ = std::make_unique<vorn::setup::test::Sandbox>();
        const auto folders = vorn::platform::SystemFolders::fromProcess();
        layout.root = sandbox_->path();
        layout.stateFolder = QString::fromStdU16String(folders.stateFolder());
        layout.installFolder = layout.root + QStringLiteral("opt/VornTest/");
        layout.scratch = work + QStringLiteral("scratch/store/");
        QDir().mkpath(work + QStringLiteral("scratch/"));
        runner.emplace(QStringLiteral(VORN_FAULT_SHIM), work + QStringLiteral("scratch/"));

        const std::optional<SweepMedia> made =
            prepareMedia(work + QStringLiteral("media/"), &error);
        if (!made) return;
        media = *made;
        listingA_ = mediumListing(media.a);
        listingB_ = mediumListing(media.b);

        emptyTree = work + QStringLiteral("empty/");
        installedTree = work + QStringLiteral("installed/");
        if (!keep(emptyTree)) return;
        const RunResult install = runner->run(
            media.a + QStringLiteral("setup"),
            {QStringLiteral("--unattended"), QStringLiteral("--dir"), layout.installFolder});
        if (!install.succeeded()) {
            error = QStringLiteral("the sample medium does not install: %1\n%2")
                        .arg(install.describe(), install.output);
            return;
        }
        if (!keep(installedTree)) return;

        const RunResult help = runner->run(media.a + QStringLiteral("setup"), {"--help"});
        recoveryOptions = help.output.contains(QLatin1String("--recover"))
                              ? QStringList{"--recover", "--unattended"}
                              : QStringList{"--uninstall", "--unattended", "--dir",
                                            layout.root + QStringLiteral("nonexistent/")};
    }

    bool keep(const QString &tree) {
        std::error_code failure;
        fs::copy(layout.root.toStdString(), tree.toStdString(),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks, failure);
        if (failure)
            error = QStringLiteral("cannot keep the sandbox in %1: %2")
                        .arg(tree, QString::fromStdString(failure.message()));
        return !failure;
    }

    QTemporaryDir work_;
    std::unique_ptr<vorn::setup::test::Sandbox> sandbox_;
    QString listingA_, listingB_;
};

struct CaseFailure {
    QString name; // "upgrade kill @123"
    QString hit;  // the call hit, as the shim named it
    QString problem;
    QStringList differences;
};

struct Figure {
    QString scenario, mode;
    int run = 0, held = 0;
};

std::vector<Figure> &allFigures() {
    static std::vector<Figure> figures;
    return figures;
}

class TransactionSweep : public ::testing::TestWithParam<Scenario> {
protected:
    SweepWorld &world = SweepWorld::get();
    QString program;
    QStringList arguments;
    QString beforeTree;
    SandboxState before, after;

    void SetUp() override {
        if (!QFile::exists(VORN_SAMPLE_MEDIUM "/libvornFendra.so") ||
            !QFile::exists(VORN_SAMPLE_MEDIUM "/regedit"))
            GTEST_SKIP() << "the sample medium is not built with its extraction library";
        ASSERT_TRUE(world.error.isEmpty()) << world.error.toStdString();
        const Scenario &scenario = GetParam();
        program = (scenario.runsVersionB ? world.media.b : world.media.a) + QStringLiteral("setup");
        arguments = QString::fromLatin1(scenario.options).split(u' ');
        arguments << world.layout.installFolder;
        beforeTree = scenario.startsInstalled ? world.installedTree : world.emptyTree;
    }

    SandboxState state() const { return takeSandboxState(world.layout); }

    // One case: the scenario with `fault`, then the recovery and the run once more
    // when it did not succeed. nullopt when the case held.
    std::optional<CaseFailure> runCase(const Fault &fault) {
        CaseFailure failure;
        failure.name = QStringLiteral("%1 %2 @%3")
                           .arg(QLatin1String(GetParam().name), modeName(fault.mode))
                           .arg(fault.at);
        const auto failed = [&](const QString &problem, const QStringList &differences = {}) {
            failure.problem = world.shortened(problem);
            failure.differences = differences;
            return failure;
        };
        if (!world.reset(beforeTree)) return failed(QStringLiteral("the sandbox cannot be reset"));
        const RunResult faulty = world.runner->run(program, arguments, fault);
        failure.hit = faulty.hitCall.isEmpty() ? QStringLiteral("no call hit")
                                               : world.shortened(faulty.hitCall);
        if (faulty.succeeded()) {
            const QStringList differences = stateDifferences(state(), after);
            if (!differences.isEmpty())
                return failed(QStringLiteral("exited 0, but the system is not the clean run's"),
                              differences);
        } else {
            const RunResult recovery = world.runner->run(program, world.recoveryOptions);
            const SandboxState recovered = state();
            const QStringList fromBefore = stateDifferences(recovered, before);
            const QStringList fromAfter = stateDifferences(recovered, after);
            if (!fromBefore.isEmpty() && !fromAfter.isEmpty()) {
                const bool nearerBefore = fromBefore.size() <= fromAfter.size();
                return failed(
                    QStringLiteral("%1; after the recovery (%2) the system is neither "
                                   "the state before nor after; against %3:")
                        .arg(faulty.describe(), recovery.describe(),
                             nearerBefore ? QStringLiteral("before") : QStringLiteral("after")),
                    nearerBefore ? fromBefore : fromAfter);
            }
            // Recovered to "after": the run had passed its point of no return, and the
            // recovery finished it; there is nothing left to run again.
            if (fromAfter.isEmpty()) {
                if (!world.mediaUnchanged())
                    return failed(QStringLiteral("setup wrote into its medium"));
                return std::nullopt;
            }
            const RunResult again = world.runner->run(program, arguments);
            if (!again.succeeded())
                return failed(
                    QStringLiteral("%1; recovered to the state %2; the run once more: "
                                   "%3: %4")
                        .arg(faulty.describe(),
                             fromBefore.isEmpty() ? QStringLiteral("before")
                                                  : QStringLiteral("after"),
                             again.describe(),
                             again.output.trimmed().section(u'\n', -3).replace(u'\n', u' ')));
            const QStringList differences = stateDifferences(state(), after);
            if (!differences.isEmpty())
                return failed(QStringLiteral("%1; recovered; the run once more exited 0, but the "
                                             "system is not the clean run's")
                                  .arg(faulty.describe()),
                              differences);
        }
        if (!world.mediaUnchanged()) return failed(QStringLiteral("setup wrote into its medium"));
        return std::nullopt;
    }
};

std::vector<FaultMode> modesToRun() {
    const QStringList named =
        qEnvironmentVariable("VORN_SWEEP_MODES").split(u',', Qt::SkipEmptyParts);
    std::vector<FaultMode> modes;
    for (const FaultMode mode : kModes)
        if (named.isEmpty() || named.contains(modeName(mode))) modes.push_back(mode);
    return modes;
}

void appendToReportFile(const CaseFailure &failure) {
    const QString path = qEnvironmentVariable("VORN_SWEEP_REPORT_FILE");
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::Append)) return;
    file.write((QStringList{failure.name, failure.hit, failure.problem,
                            failure.differences.join(QStringLiteral(" | "))}
                    .join(u'\t') +
                u'\n')
                   .toUtf8());
}

TEST_P(TransactionSweep, EndsBeforeOrAfterWhateverCallFails) {
    const Scenario &scenario = GetParam();

    // The references, and a second clean run that must leave the same state: when it
    // does not, the pictures hold something that differs between clean runs and the
    // sweep cannot judge anything.
    ASSERT_TRUE(world.reset(beforeTree));
    before = state();
    const RunResult clean = world.runner->run(program, arguments);
    ASSERT_TRUE(clean.succeeded()) << clean.describe().toStdString() << '\n'
                                   << clean.output.toStdString();
    ASSERT_GT(clean.callCount, 0) << "the fault shim counted nothing";
    after = state();
    ASSERT_TRUE(world.reset(beforeTree));
    const RunResult second = world.runner->run(program, arguments);
    ASSERT_TRUE(second.succeeded()) << second.describe().toStdString();
    const QStringList unstable = stateDifferences(state(), after);
    ASSERT_TRUE(unstable.isEmpty()) << "two clean runs leave different systems:\n"
                                    << unstable.join(u'\n').toStdString();

    const CallChoice choice = CallChoice::fromEnvironment();
    say(QStringLiteral("%1: %2 calls in a clean run; hitting %3; recovery: setup %4")
            .arg(QLatin1String(scenario.name))
            .arg(clean.callCount)
            .arg(choice.describe(), world.recoveryOptions.join(u' ')));
    std::vector<CaseFailure> failures;
    std::vector<Figure> figures;
    for (const FaultMode mode : modesToRun()) {
        Figure figure{QLatin1String(scenario.name), modeName(mode)};
        const std::vector<long> calls =
            choice.calls(clean.callCount, figure.scenario + u' ' + figure.mode);
        for (const long at : calls) {
            ++figure.run;
            if (const std::optional<CaseFailure> failure = runCase({mode, at})) {
                failures.push_back(*failure);
                appendToReportFile(*failure);
            } else {
                ++figure.held;
            }
            if (calls.size() > 100 && figure.run % 100 == 0)
                say(QStringLiteral("  %1 %2: %3 of %4 cases run, %5 held")
                        .arg(figure.scenario, figure.mode)
                        .arg(figure.run)
                        .arg(calls.size())
                        .arg(figure.held));
        }
        figures.push_back(figure);
        allFigures().push_back(figure);
    }

    for (const Figure &figure : figures)
        say(QStringLiteral("%1 %2: %3 / %4 cases held")
                .arg(figure.scenario, figure.mode)
                .arg(figure.held)
                .arg(figure.run));
    for (const CaseFailure &failure : failures) {
        say(QStringLiteral("FAILED %1 (%2): %3").arg(failure.name, failure.hit, failure.problem));
        for (const QString &line : failure.differences.mid(0, kDifferencesShown))
            say(QStringLiteral("    ") + line);
        if (failure.differences.size() > kDifferencesShown)
            say(QStringLiteral("    ... %1 more")
                    .arg(failure.differences.size() - kDifferencesShown));
    }
    if (qEnvironmentVariable("VORN_SWEEP_REPORT_ONLY") == QLatin1String("1")) return;
    EXPECT_TRUE(failures.empty()) << failures.size() << " case(s) of " << scenario.name
                                  << " did not hold (listed above)";
}

INSTANTIATE_TEST_SUITE_P(Scenarios, TransactionSweep, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario> &info) {
                             return std::string(info.param.name);
                         });

// The figure of every scenario that ran, once more at the end in one table.
class FigureTable : public ::testing::Environment {
public:
    void TearDown() override {
        if (allFigures().size() <= 3) return; // one scenario: already printed
        say(QStringLiteral("transaction sweep: cases held / cases run"));
        int run = 0, held = 0;
        for (const Figure &figure : allFigures()) {
            say(QStringLiteral("  %1 %2 %3 / %4")
                    .arg(figure.scenario, -22)
                    .arg(figure.mode, -6)
                    .arg(figure.held)
                    .arg(figure.run));
            run += figure.run;
            held += figure.held;
        }
        say(QStringLiteral("  all %1 / %2").arg(held).arg(run));
    }
};

const auto *const kFigureTable = ::testing::AddGlobalTestEnvironment(new FigureTable);

} // namespace
