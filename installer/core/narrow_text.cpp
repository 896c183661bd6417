#include "narrow_text.h"

#include "qt_text.h"

#include "platform/text_encoding.h"

namespace vorn::setup {

std::string ansiText(const QString &text, Language language, size_t maxBytes) {
    std::string out;
    for (qsizetype i = 0; i < text.size();) {
        // A character is one UTF-16 unit or a surrogate pair.
        const qsizetype units = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const std::string piece = platform::toAnsiCodePage(u16(text.mid(i, units)), language);
        if (out.size() + piece.size() > maxBytes) break;
        out += piece;
        i += units;
    }
    return out;
}

} // namespace vorn::setup
