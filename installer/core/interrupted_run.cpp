/*
 * Finishes whatever a killed setup run left in its journal, before this run does anything else.
 * readJournal gives one of three outcomes: no journal, which yields an empty result; a refused
 * journal, which setAside moves out of the way and which is reported with nothing done; or parsed
 * contents. Parsed contents go one of three ways, chosen by the header's operation and by whether
 * a commit line is present: an uninstall is run again through UninstallRun, a committed install
 * has its clean-up finished, and an uncommitted install is rolled back. Each branch gathers
 * failures, which are logged and appended to the localized message, and the result is ok only when
 * there are none.
 */
#include "interrupted_run.h"

#include "journal_file.h"
#include "journal_rollback.h"
#include "owned_areas.h"
#include "qt_text.h"
#include "uninstall_run.h"

#include <QDateTime>
#include <QFile>
#include <cstdio>

namespace vorn::setup {
namespace {

// Moves a refused journal out of the way, so that it neither blocks the next run's
// journal nor is ever acted on; its new name, or empty when it could not be moved.
QString setAside(const QString &journalPath) {
    // The UTC stamp, down to the millisecond, gives each aside name a distinct suffix, so a
    // journal refused later gets a name of its own.
    const QString aside =
        journalPath + QStringLiteral(".refused-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    // std::rename returns 0 on success. Any failure yields an empty name, which the caller reads
    // as the journal still lying at its old path.
    return std::rename(journalPath.toUtf8().constData(), aside.toUtf8().constData()) == 0
               ? aside
               : QString();
}

// Appends the failures after the message, joined by semicolons and introduced in the chosen
// language. With no failures, the message comes back unchanged.
QString withFailures(QString message, const QStringList &failures, bool chinese) {
    if (!failures.isEmpty())
        message += (chinese ? QStringLiteral(" 未能完成：") : QStringLiteral(" Not done: ")) +
                   failures.join(QStringLiteral("; "));
    return message;
}

} // namespace

RecoveryResult recoverInterruptedRun(const platform::SystemFolders &folders, const InstallLog &log,
                                     Language language, platform::RegistryStore *registry) {
    const QString journalPath = installJournalPath(qs(folders.stateFolder()));
    const bool chinese = language == Language::Chinese;
    const JournalRead read = readJournal(journalPath);
    if (!read.refusal.isEmpty()) {
        log.write(QStringLiteral("recovery: ") + read.refusal);
        const QString aside = setAside(journalPath);
        // When the move failed, the message names the journal at its old path, and ok is false
        // because the refused journal is still in place.
        const QString where = aside.isEmpty() ? journalPath : aside;
        return {chinese ? QStringLiteral("发现一份不可信的安装日志，未执行其中任何操作：%1（%2）")
                              .arg(read.refusal, where)
                        : QStringLiteral("A journal that cannot be trusted was found and nothing "
                                         "of it was done: %1 (now %2)")
                              .arg(read.refusal, where),
                !aside.isEmpty()};
    }
    // No journal was found, so there was nothing to recover: the default result has an empty
    // message and ok set to true.
    if (!read.contents) return {};
    const JournalContents &journal = *read.contents;
    QStringList failures;
    QString message;
    // Both Uninstall and UninstallWithData take this branch. The run call below tells them apart
    // through its data flag.
    if (journal.header.operation != JournalOperation::Install) {
        log.write(QStringLiteral("recovery: an interrupted uninstall of %1 is finished")
                      .arg(journal.header.location));
        QFile::remove(journalPath);
        UninstallRun uninstall(folders, registry, log, language);
        QString error;
        // locate can fail for two reasons: the record is still there but cannot be used, which
        // counts as a failure, or the record is already gone.
        if (uninstall.locate(journal.header.location, {}, {}, &error)) {
            const UninstallResult result = uninstall.run(
                journal.header.operation == JournalOperation::UninstallWithData,
                [](const QString &) {}, false);
            failures = result.failures;
        } else if (QFile::exists(recordPathIn(journal.header.location))) {
            failures << error;
        } else {
            // Killed after its record went: only the empty folders were left to remove.
            QStringList left;
            // Only Folder entries are gathered. Of the callbacks, only the failure one does
            // anything; it collects each failure in the UI language.
            for (const JournalEntry &entry : journal.entries)
                if (entry.type == JournalEntry::Type::Folder) left << entry.path;
            const OwnedAreas areas(journal.header.location, folders);
            removeEmptyFolders(
                left, areas, [](const Phrase &) {},
                [&](const Phrase &failure) { failures << failure.in(language); },
                [](const QString &, const Phrase &) {});
        }
        message = chinese ? QStringLiteral("上次卸载被中断，现已完成。")
                          : QStringLiteral("An interrupted uninstall was found and finished.");
    } else if (journal.committed()) {
        log.write(QStringLiteral("recovery: a committed installation's clean-up is finished"));
        failures = finishCommittedJournal(journal, folders, log);
        QFile::remove(journalPath);
        message = chinese ? QStringLiteral("上次安装已完成，现已清理其临时文件。")
                          : QStringLiteral("An interrupted installation had completed; its "
                                           "temporary files were removed.");
    } else {
        log.write(QStringLiteral("rollback: an interrupted installation is rolled back"));
        failures = rollBackJournal(journal, folders, log, registry);
        QFile::remove(journalPath);
        message = chinese ? QStringLiteral("上次安装被中断，已撤销它所做的更改。")
                          : QStringLiteral("An interrupted installation was found and rolled "
                                           "back.");
    }
    // Each failure is written to the log on its own line before the message is built.
    for (const QString &failure : failures)
        log.write(QStringLiteral("recovery: failed: %1").arg(failure));
    return {withFailures(message, failures, chinese), failures.isEmpty()};
}

} // namespace vorn::setup
