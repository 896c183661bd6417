#include "long_message.h"

namespace vorn::setup {

std::optional<LongMessage> asLongMessage(const QString &text) {
    if (text.count(u'\n') < kPlainMessageLines && text.size() <= kPlainMessageCharacters)
        return std::nullopt;
    const qsizetype end = text.indexOf(u'\n');
    if (end < 0) return LongMessage{QString(), text}; // one long line: all of it scrolls
    // The blank lines that set the lists apart from the headline in a plain box.
    qsizetype rest = end + 1;
    while (rest < text.size() && text[rest] == u'\n')
        ++rest;
    return LongMessage{text.left(end), text.mid(rest)};
}

} // namespace vorn::setup
