/*
 * Builds the confirmation question and the closing summary in the run's language, and drives one
 * uninstall with windows: it asks first, opens the progress only after a Yes, runs the uninstall
 * while each reported line moves the progress, then shows the summary. The exit code follows
 * UninstallResult::ok().
 */
#include "uninstall_session.h"

#include "phrase.h"

namespace vorn::setup {

QString uninstallQuestion(const QString &productName, const QString &location, bool removeData,
                          Language language) {
    return Phrase{removeData ? IdsUninstallQuestionRemovingData : IdsUninstallQuestion,
                  {productName, location}}
        .in(language);
}

QString uninstallSummary(const UninstallResult &result, Language language) {
    // Failures come right after the heading so that the reason is seen first; the kept list
    // follows after a blank line, and only when something stayed.
    QString text = result.ok() ? loadString(IdsUninstallDone, language)
                               : loadString(IdsUninstallNotDone, language) + u'\n' +
                                     result.failures.join(u'\n');
    if (!result.kept.isEmpty())
        text += QStringLiteral("\n\n") + loadString(IdsUninstallKeptList, language) + u'\n' +
                result.kept.join(u'\n');
    return text;
}

int runUninstallSession(UninstallRun &run, bool removeData, const QString &caption,
                        SetupPrompts &prompts, UninstallView &view) {
    const InstallRecord &record = run.record();
    const Language language = run.language();
    if (!prompts.askYesNo(uninstallQuestion(record.name, record.location, removeData, language),
                          caption))
        return 1;
    InstallProgress &progress = view.showProgress();
    // An estimate of one line per recorded item plus two. For example, 10 files, 3 folders and
    // nothing else give 15 steps.
    const int steps = int(record.files.size() + record.folders.size() + record.replaced.size() +
                          record.keys.size() + record.values.size()) +
                      2;
    int done = 0;
    const UninstallResult result = run.run(removeData, [&](const QString &line) {
        progress.setStatus(line);
        // A run may report more lines than the estimate, so the share is capped. With 15 steps,
        // the 15th line gives 100 and a 20th would still give 100.
        progress.setProgress(std::min(100, ++done * 100 / steps));
        progress.pause(0);
    });
    progress.setProgress(100);
    prompts.showMessage(uninstallSummary(result, language), caption);
    // A No also returns 1, with nothing touched.
    return result.ok() ? 0 : 1;
}

} // namespace vorn::setup
