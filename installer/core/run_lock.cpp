/*
 * Takes an exclusive flock on setup.lock in the state folder and keeps it for as long as the
 * RunLock owns the descriptor; closing the descriptor, in the destructor or on move assignment,
 * gives the lock up. acquire retries every 100 ms, reports the current holder's process number
 * once through waiting, and stops at the deadline or when keepWaiting returns false. The run that
 * gets the lock writes its own process number into the file.
 */
#include "run_lock.h"

#include "copy_tree.h"
#include "error_text.h"

#include <QByteArray>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace vorn::setup {
namespace {

constexpr auto kRetryEvery = std::chrono::milliseconds(100);

// The process number the holder wrote into the lock file; 0 when none can be read.
long holderOf(int fd) {
    // One byte less than the buffer is read, so the text stays terminated; strtol stops at the
    // line break and gives 0 when there are no digits.
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    return n > 0 ? std::strtol(text, nullptr, 10) : 0;
}

} // namespace

QString runLockPath(const QString &stateFolder) {
    // The folder is joined without a separator, so it has to end with one.
    return stateFolder + QStringLiteral("setup.lock");
}

RunLock::~RunLock() {
    if (fd_ >= 0) ::close(fd_);
}

RunLock::RunLock(RunLock &&other) noexcept : fd_(other.fd_) {
    // The source is left at -1, so its destructor closes nothing.
    other.fd_ = -1;
}

RunLock &RunLock::operator=(RunLock &&other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

RunLock::Outcome RunLock::acquire(const QString &stateFolder, std::chrono::milliseconds patience,
                                  const std::function<void(long)> &waiting,
                                  const std::function<bool()> &keepWaiting, QString *error) {
    const QString path = runLockPath(stateFolder);
    setup::makePath(path);
    // Never through a link: the lock file is written, and a planted link would lead
    // that write elsewhere.
    const int fd = ::open(path.toUtf8().constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("the lock %1 cannot be opened: %2").arg(path, errorText(errno));
        return Outcome::Failed;
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool told = false;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // An interrupted call is retried at once.
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            if (error)
                *error = QStringLiteral("the lock %1 cannot be taken: %2")
                             .arg(path, errorText(errno));
            ::close(fd);
            return Outcome::Failed;
        }
        if (!told) {
            if (waiting) waiting(holderOf(fd));
            told = true;
        }
        // A negative patience waits with no deadline; a patience of 0 gives Busy after the first
        // failed try.
        if ((patience.count() >= 0 && std::chrono::steady_clock::now() >= deadline) ||
            (keepWaiting && !keepWaiting())) {
            ::close(fd);
            return Outcome::Busy;
        }
        std::this_thread::sleep_for(kRetryEvery);
    }
    // Who holds it, for the message of the next run that has to wait.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // Truncating first leaves no digits of a longer earlier number; a failed write is ignored.
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return Outcome::Held;
}

} // namespace vorn::setup
