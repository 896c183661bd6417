#include "interrupted_run.h"

#include "install_journal.h"

#include <QFile>

namespace vorn::setup {

QString finishInterruptedRollback(const QString &stateFolder, const InstallLog &log,
                                  Language language, platform::RegistryStore *registry) {
    const QString journalPath = installJournalPath(stateFolder);
    const std::optional<QList<JournalEntry>> entries = readJournal(journalPath);
    if (!entries) return {};
    log.write(QStringLiteral("rollback: an interrupted installation is rolled back"));
    const QStringList failures = rollBackEntries(*entries, log, registry);
    QFile::remove(journalPath);
    for (const QString &failure : failures)
        log.write(QStringLiteral("rollback: failed: %1").arg(failure));
    const bool chinese = language == Language::Chinese;
    QString message = chinese ? QStringLiteral("上次安装被中断，已撤销它所做的更改。")
                              : QStringLiteral("An interrupted installation was found and "
                                               "rolled back.");
    if (!failures.isEmpty())
        message += (chinese ? QStringLiteral(" 未能撤销：") : QStringLiteral(" Not undone: ")) +
                   failures.join(QStringLiteral("; "));
    return message;
}

} // namespace vorn::setup
