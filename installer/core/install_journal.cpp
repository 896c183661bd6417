/*
 * Keeps a write-ahead journal of one setup run. open() creates the journal file exclusively with a
 * header line naming a new run identity, and each later entry is appended and synced before the
 * caller acts on it. beforeWrite(), makePath(), makeScratchFolder(), noteUnregistration() and
 * beforeRegistryChange() announce changes, and afterWrite() records what was written. Entries are
 * also kept in memory with two hash indexes by path, so rollBack() and commit() can hand the whole
 * list to the rollback and clean-up routines. A run ends through rollBack(), commit(), close() or
 * leave(); the destructor alone leaves the file for recovery.
 */
#include "install_journal.h"

#include "copy_tree.h"
#include "error_text.h"
#include "journal_rollback.h"
#include "qt_text.h"
#include "registry_journal.h"

#include "platform/file_helpers.h"
#include "platform/system.h"

#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::setup {
namespace {

// Paths reach the POSIX calls below as UTF-8 bytes.
std::string local(const QString &path) {
    return path.toUtf8().toStdString();
}

// Makes `folder` (ending with '/') with mode 0700; it must not exist yet.
int makePrivateFolder(const QString &folder) {
    // Drops the trailing '/' before mkdir, so "/tmp/x/" becomes "/tmp/x". The result is 0 or the
    // errno, so a folder that already exists gives EEXIST instead of being reused.
    QString path = folder;
    path.chop(1);
    return ::mkdir(local(path).c_str(), 0700) == 0 ? 0 : errno;
}

} // namespace

InstallJournal::~InstallJournal() {
    // A journal still open here belongs to a run that neither committed nor rolled
    // back (a crash in between): it stays for the next run's recovery.
    if (file_.isOpen()) file_.close();
    // Clears the process tag that open() set, whether or not the file was still open.
    platform::setTemporaryTag({});
}

bool InstallJournal::open(const QString &journalPath, JournalOperation operation,
                          const QString &location, const QString &tempFolder, QString *error) {
    forget();
    // Resets the counter so the kept copies of a reopened run are numbered from 1 again.
    keptCount_ = 0;
    journalPath_ = journalPath;
    header_ = {newRunIdentity(), operation, location};
    // The keep folder's name comes from the new run identity, so each run keeps its copies apart.
    keepFolder_ = keepFolderOf(tempFolder, header_.run);
    // Shared failure path for every step below: it fills *error and closes the file if it got
    // opened.
    const auto failed = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("the journal %1 cannot be started: %2").arg(journalPath, why);
        if (file_.isOpen()) {
            file_.close();
            file_.remove();
        }
        return false;
    };
    // Its result is not checked here; a missing folder shows up as the open below failing with
    // ENOENT.
    setup::makePath(journalPath);
    // A journal that is already there belongs to a run whose recovery is not done;
    // only the owner may read or write this one.
    const int fd = ::open(local(journalPath).c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // O_EXCL turns an existing journal into EEXIST instead of overwriting it, and O_NOFOLLOW
    // refuses a symbolic link at the path.
    if (fd < 0)
        return failed(errno == EEXIST ? QStringLiteral("it already exists") : errorText(errno));
    // AutoCloseHandle hands the descriptor to file_, so from here on closing file_ closes it; only
    // this failure closes it by hand.
    if (!file_.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failed(file_.errorString());
    }
    const QByteArray line = journalHeaderLine(header_);
    // The header is synced before open() reports success; if errno is 0 after a short write, EIO
    // is reported in its place.
    if (file_.write(line) != line.size() || !file_.flush() || ::fsync(file_.handle()) != 0)
        return failed(errorText(errno ? errno : EIO));
    // The folder's entry for the journal must reach the disk too, or a power cut
    // could lose the journal while keeping what it announced.
    if (const int dir = ::open(local(QFileInfo(journalPath).absolutePath()).c_str(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    // The run identity tags the process until leave(), close() or the destructor clears it.
    platform::setTemporaryTag(local(header_.run));
    return true;
}

void InstallJournal::forget() {
    // Both indexes hold positions into entries_, so they must be emptied with it or they would
    // point past its end.
    entries_.clear();
    firstChange_.clear();
    lastWrote_.clear();
}

bool InstallJournal::append(const JournalEntry &entry) {
    using T = JournalEntry::Type;
    if (entry.type == T::Created || entry.type == T::Replaced || entry.type == T::Folder ||
        entry.type == T::ScratchFolder)
        if (!firstChange_.contains(entry.path)) firstChange_.insert(entry.path, entries_.size());
    // A "wrote" entry replaces any earlier position, so a file written twice answers with its
    // second digest.
    if (entry.type == T::Wrote) lastWrote_.insert(entry.path, entries_.size());
    // The entry joins entries_ before the disk write, so it stays in memory even when the write
    // fails.
    entries_ << entry;
    const QByteArray line = journalLine(entry);
    // On the disk before the action it announces, or a kill could hide the action.
    return file_.write(line) == line.size() && file_.flush() && ::fsync(file_.handle()) == 0;
}

const JournalEntry *InstallJournal::find(const QString &path) const {
    const auto at = firstChange_.constFind(path);
    // The pointer is into entries_ and holds only until the next append, which may reallocate the
    // list.
    return at == firstChange_.cend() ? nullptr : &entries_[*at];
}

bool InstallJournal::noted(const JournalEntry &registryEntry) const {
    // Unlike find(), this scans every entry, so its cost grows with the journal.
    return std::any_of(entries_.cbegin(), entries_.cend(), [&](const JournalEntry &entry) {
        return sameRegistryItem(entry, registryEntry);
    });
}

std::optional<FileDigest> InstallJournal::writtenDigest(const QString &path) const {
    const auto at = lastWrote_.constFind(path);
    return at == lastWrote_.cend() ? std::nullopt : entries_[*at].digest;
}

bool InstallJournal::beforeWrite(const QString &path, OwnedKind kind, QString *error) {
    // Without a journal, writes go unrecorded. A path already journalled is not kept again, so
    // what a rollback restores is its state before its first write in this run.
    if (!isOpen() || find(path)) return true;
    const auto journalFailed = [error] {
        if (error) *error = QStringLiteral("the install journal cannot be written");
        return false;
    };
    const std::optional<platform::EntryKind> existing = platform::entryKindOf(u16(path));
    // A missing path is journalled as created; a failed append sets the journal error and returns
    // false.
    if (!existing) return append({JournalEntry::Type::Created, kind, path, {}}) || journalFailed();
    // Only a plain file can be kept and restored; a link or a folder in the way
    // fails the write instead of being followed or replaced.
    if (existing != platform::EntryKind::File) {
        if (error)
            *error = QStringLiteral("%1 cannot be kept aside before it is replaced (%2)")
                         .arg(path, errorText(EEXIST));
        return false;
    }
    // The keep folder is journalled and made only for the first kept copy, so a run that replaces
    // nothing makes no keep folder.
    const bool firstCopy = keptCount_ == 0;
    if (firstCopy && !append({JournalEntry::Type::KeepFolder, OwnedKind::File, keepFolder_, {}}))
        return journalFailed();
    if (firstCopy) {
        if (const int made = makePrivateFolder(keepFolder_); made != 0) {
            if (error)
                *error = QStringLiteral("no keep folder %1: %2").arg(keepFolder_, errorText(made));
            return false;
        }
    }
    // Kept copies are numbered in keep order so files of the same name stay apart: replacing
    // /a/x.conf then /b/x.conf keeps 1-x.conf and then 2-x.conf.
    const QString kept =
        keepFolder_ + QString::number(++keptCount_) + u'-' + QFileInfo(path).fileName();
    // The replacement is journalled before the copy starts, so a kill during the copy still names
    // the kept path.
    if (!append({JournalEntry::Type::Replaced, kind, path, kept})) return journalFailed();
    const int copied = platform::copyFile(u16(path), u16(kept), platform::CopyMode::FailIfExists);
    // The digest is taken from the copy, not the original, so it describes what was actually kept.
    // A failed copy and an unreadable copy both end below, with EIO when the copy itself returned
    // 0.
    const std::optional<FileDigest> digest = copied == 0 ? digestOf(kept) : std::nullopt;
    if (!digest) {
        if (error)
            *error = QStringLiteral("%1 cannot be kept aside before it is replaced (%2)")
                         .arg(path, errorText(copied ? copied : EIO));
        return false;
    }
    // Only after this "kept" entry is synced may the caller touch the original file.
    JournalEntry done{JournalEntry::Type::Kept, kind, kept, {}};
    done.digest = digest;
    return append(done) || journalFailed();
}

bool InstallJournal::afterWrite(const QString &path, QString *error) {
    if (!isOpen()) return true;
    // The digest is read back from disk, so it describes what the file holds now.
    const std::optional<FileDigest> digest = digestOf(path);
    if (!digest) {
        if (error) *error = QStringLiteral("%1 cannot be read back after it was written").arg(path);
        return false;
    }
    JournalEntry done{JournalEntry::Type::Wrote, OwnedKind::File, path, {}};
    done.digest = digest;
    if (append(done)) return true;
    if (error) *error = QStringLiteral("the install journal cannot be written");
    return false;
}

int InstallJournal::makePath(const QString &folder) {
    // Journal each missing folder from the top down before any is made.
    const QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
    QString path = QStringLiteral("/");
    for (const QString &part : parts) {
        path += part + u'/';
        if (platform::pathExists(u16(path)) || find(path)) continue;
        // With no journal open, folders are made unrecorded; with one, a failed append returns EIO
        // before any folder is made.
        if (isOpen() && !append({JournalEntry::Type::Folder, OwnedKind::File, path, {}}))
            return EIO;
    }
    return setup::makePath(folder);
}

bool InstallJournal::noteFoldersToRemove(const QStringList &folders) {
    // Stops at the first entry that cannot be written; the entries before it stay journalled.
    for (const QString &folder : folders)
        if (!append({JournalEntry::Type::Folder, OwnedKind::File, folder, {}})) return false;
    return true;
}

QString InstallJournal::makeScratchFolder(const QString &tempFolder, QString *error) {
    // The name comes from the run identity set in open(), so this is only meaningful after open().
    const QString folder = scratchFolderOf(tempFolder, header_.run);
    if (!append({JournalEntry::Type::ScratchFolder, OwnedKind::File, folder, {}})) {
        if (error) *error = QStringLiteral("the install journal cannot be written");
        return {};
    }
    // The temporary folder may already exist; the scratch folder inside it must not, and it is
    // made with mode 0700.
    setup::makePath(tempFolder);
    if (const int made = makePrivateFolder(folder); made != 0) {
        if (error) *error = QStringLiteral("%1: %2").arg(folder, errorText(made));
        return {};
    }
    return folder;
}

bool InstallJournal::noteUnregistration(const QString &path) {
    return !isOpen() || append({JournalEntry::Type::Unregistered, OwnedKind::Module, path, {}});
}

bool InstallJournal::beforeRegistryChange(const platform::RegistryStore &store,
                                          const platform::RegistryChange &change) {
    if (!isOpen()) return true;
    // Only states not yet in the journal are appended, so a value changed twice keeps its state
    // from before the first change.
    for (const JournalEntry &entry : registryStateBefore(store, change))
        if (!noted(entry) && !append(entry)) return false;
    return true;
}

QStringList InstallJournal::rollBack(const platform::SystemFolders &folders, const InstallLog &log,
                                     platform::RegistryStore *registry) {
    // After the undo, close() removes the journal file and forget() empties the memory copy.
    const QStringList failures = rollBackJournal({header_, entries_}, folders, log, registry);
    close();
    forget();
    return failures;
}

bool InstallJournal::commit(const QStringList &keepCopies, const platform::SystemFolders &folders,
                            const InstallLog &log, QStringList *leftovers) {
    // The copies to keep are listed before "commit", so once the commit line is there the clean-up
    // knows which kept copies must stay.
    for (const QString &copy : keepCopies)
        if (!append({JournalEntry::Type::Spare, OwnedKind::File, copy, {}})) return false;
    if (!append({JournalEntry::Type::Commit, OwnedKind::File, {}, {}})) return false;
    // A non-empty result means part of the clean-up failed.
    const QStringList left = finishCommittedJournal({header_, entries_}, folders, log);
    for (const QString &failure : left)
        log.write(QStringLiteral("install: %1").arg(failure));
    if (leftovers) *leftovers = left;
    // A clean-up that did not finish leaves the committed journal for the next run of
    // setup to finish it.
    if (!left.isEmpty())
        leave();
    else if (!close() && leftovers)
        // The next run finds a committed journal, and only removes it.
        *leftovers
            << QStringLiteral("removing the journal %1: %2").arg(journalPath_, errorText(errno));
    // True once the commit line is synced, whatever the clean-up left; failures reach the caller
    // only through *leftovers and the log.
    return true;
}

void InstallJournal::leave() {
    // Closes the file but keeps it on disk, so the next run of setup finds it.
    if (!file_.isOpen()) return;
    file_.close();
    platform::setTemporaryTag({});
}

bool InstallJournal::close() {
    if (!file_.isOpen()) return true;
    file_.close();
    // A journal that is already gone counts as removed.
    const bool removed = ::unlink(local(journalPath_).c_str()) == 0 || errno == ENOENT;
    platform::setTemporaryTag({});
    return removed;
}

} // namespace vorn::setup
