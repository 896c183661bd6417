#pragma once
#include "setup_prompts.h"
#include "string_table.h"

class QWidget;

namespace vorn::setup::ui {

// Answers the installer's questions with message boxes owned by a window.
class WidgetPrompts : public SetupPrompts {
public:
    WidgetPrompts(Language language, QWidget *owner) : language_(language), owner_(owner) {}
    void setOwner(QWidget *owner) { owner_ = owner; }
    bool askYesNo(const QString &text, const QString &caption) override;
    DatabaseAnswer askReplaceDatabase(const QString &text) override;
    void showMessage(const QString &text, const QString &caption) override;

private:
    Language language_;
    QWidget *owner_;
};

} // namespace vorn::setup::ui
