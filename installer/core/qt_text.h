#pragma once
// The installer keeps its texts as QString; the platform layer takes UTF-16 strings.

#include <QString>
#include <string>

namespace vorn::setup {

inline std::u16string u16(const QString &text) {
    return text.toStdU16String();
}
inline QString qs(const std::u16string &text) {
    return QString::fromStdU16String(text);
}

} // namespace vorn::setup
