/*
 * Renders a Phrase: its nested phrases are rendered in the same language and appended to its args,
 * and then they fill the string table text.
 */
#include "phrase.h"

namespace vorn::setup {

QString fillPlaceHolders(const QString &text, const QStringList &args) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
            // "%2 of %1" with {"a","b"} gives "b of a"; a %3 there has no argument and stays as it
            // is.
            const qsizetype n = text[i + 1].unicode() - u'1';
            if (n < args.size()) {
                out += args[n];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString Phrase::in(Language language) const {
    if (isEmpty()) return {};
    QStringList all = args;
    for (const Phrase &part : then)
        all << part.in(language);
    return fillPlaceHolders(loadString(id, language), all);
}

} // namespace vorn::setup
