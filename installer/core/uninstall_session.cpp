#include "uninstall_session.h"

namespace vorn::setup {

QString uninstallQuestion(const QString &productName, const QString &location, Language language) {
    return language == Language::Chinese
               ? QStringLiteral("要从 %2 卸载 %1 吗？\n试验记录数据库和设置文件将被保留。")
                     .arg(productName, location)
               : QStringLiteral("Remove %1 from %2?\nThe testing-record databases and the "
                                "settings file are kept.")
                     .arg(productName, location);
}

QString uninstallSummary(const UninstallResult &result, Language language) {
    const bool chinese = language == Language::Chinese;
    QString text =
        result.ok()
            ? (chinese ? QStringLiteral("卸载完成。") : QStringLiteral("The product was removed."))
            : (chinese ? QStringLiteral("以下内容未能删除或恢复：\n")
                       : QStringLiteral("These were not removed or restored:\n")) +
                  result.failures.join(u'\n');
    if (!result.kept.isEmpty())
        text += (chinese ? QStringLiteral("\n\n保留：\n") : QStringLiteral("\n\nKept:\n")) +
                result.kept.join(u'\n');
    return text;
}

int runUninstallSession(UninstallRun &run, bool removeData, Language language,
                        const QString &caption, SetupPrompts &prompts, InstallProgress &progress) {
    if (!prompts.askYesNo(uninstallQuestion(run.record().name, run.record().location, language),
                          caption))
        return 1;
    const int steps =
        int(run.record().files.size() + run.record().folders.size() + run.record().replaced.size() +
            run.record().keys.size() + run.record().values.size()) +
        2;
    int done = 0;
    const UninstallResult result = run.run(removeData, [&](const QString &line) {
        progress.setStatus(line);
        progress.setProgress(std::min(100, ++done * 100 / steps));
        progress.pause(0);
    });
    progress.setProgress(100);
    prompts.showMessage(uninstallSummary(result, language), caption);
    return result.ok() ? 0 : 1;
}

} // namespace vorn::setup
