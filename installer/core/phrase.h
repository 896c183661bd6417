#pragma once
// A text of the string table with what fills its place holders, kept apart until it
// is shown: the same line goes to the log in English and to the user in the UI
// language.

#include "string_table.h"

#include <QStringList>
#include <vector>

namespace vorn::setup {

struct Phrase {
    Phrase() = default;
    Phrase(int id, QStringList args = {}, std::vector<Phrase> then = {})
        : id(id), args(std::move(args)), then(std::move(then)) {}

    int id = 0;       // 0: no text (a check that found nothing to object to)
    QStringList args; // %1, %2, ... in order
    // Phrases that fill the place holders after `args`, such as the reason of a
    // "kept %1 (%2)" line; rendered in the same language.
    std::vector<Phrase> then;

    bool isEmpty() const { return id == 0; }
    QString in(Language language) const;
};

// Fills %1 to %9 of `text` in one pass, so that an argument holding "%2" (a file
// name can) stays as it is.
QString fillPlaceHolders(const QString &text, const QStringList &args);

} // namespace vorn::setup
