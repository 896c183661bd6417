#pragma once
// One setup run at a time. Every run (install, upgrade, repair, uninstall,
// recovery) holds an exclusive lock (flock) on "setup.lock" in the platform state
// folder from before it looks at a journal until it ends, so a journal found while
// holding the lock belongs to a run that is dead, never to one still at work. The
// lock goes with the process: a killed run frees it at once.

#include <QString>
#include <chrono>
#include <functional>

namespace vorn::setup {

class RunLock {
public:
    RunLock() = default;
    ~RunLock();
    RunLock(RunLock &&other) noexcept;
    RunLock &operator=(RunLock &&other) noexcept;
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

    enum class Outcome { Held, Busy, Failed };

    // Takes the lock in stateFolder (ending with '/'). While another run holds it,
    // `waiting` is called once with that run's process number (0 when unknown), and
    // the lock is tried again until `patience` has passed (forever when negative).
    // `keepWaiting`, when given, is asked every time the wait goes on; false ends it.
    Outcome acquire(const QString &stateFolder, std::chrono::milliseconds patience,
                    const std::function<void(long otherRun)> &waiting,
                    const std::function<bool()> &keepWaiting = {}, QString *error = nullptr);
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The lock file's place in the state folder.
QString runLockPath(const QString &stateFolder);

} // namespace vorn::setup
