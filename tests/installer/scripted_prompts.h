#pragma once
// Answers the installer's questions from a script and records what was asked.

#include "setup_prompts.h"

#include <QString>
#include <QStringList>
#include <deque>

namespace vorn::setup::test {

class ScriptedPrompts : public SetupPrompts {
public:
    std::deque<bool> yesNoAnswers;
    std::deque<DatabaseAnswer> databaseAnswers;
    QStringList asked;    // every question text, in order
    QStringList captions; // the caption of each Yes / No question
    QStringList messages; // texts of OK boxes

    bool askYesNo(const QString &text, const QString &caption) override {
        asked << text;
        captions << caption;
        if (yesNoAnswers.empty()) return false;
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    DatabaseAnswer askReplaceDatabase(const QString &text) override {
        asked << text;
        if (databaseAnswers.empty()) return {};
        const DatabaseAnswer answer = databaseAnswers.front();
        databaseAnswers.pop_front();
        return answer;
    }
    void showMessage(const QString &text, const QString &) override { messages << text; }
};

} // namespace vorn::setup::test
