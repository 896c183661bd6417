#pragma once
// Everything the installer asks or tells the user goes through this interface, so
// that the wizard answers with real boxes, the unattended mode from its options and
// tests from a script.

#include <QString>

namespace vorn::setup {

// The answer of the four-button database question: Yes / No, and whether it was
// one of the "to all" buttons.
struct DatabaseAnswer {
    bool replace = false;
    bool toAll = false;
};

class SetupPrompts {
public:
    virtual ~SetupPrompts() = default;
    // A Yes / No question with the question icon; true for Yes.
    virtual bool askYesNo(const QString &text, const QString &caption) = 0;
    // The database overwrite question (Yes, No, Yes to all, No to all).
    virtual DatabaseAnswer askReplaceDatabase(const QString &text) = 0;
    // A message with an OK button.
    virtual void showMessage(const QString &text, const QString &caption) = 0;
};

} // namespace vorn::setup
