#pragma once
// Dialog units, as window templates measure them: a horizontal unit is a quarter of
// the average width of the Latin letters of the dialog's font, a vertical unit an
// eighth of the font's height, both rounded. Shared by the installer's windows and
// the extraction window (header only: both already link Qt).

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <algorithm>

namespace vorn::platform {

struct DialogBaseUnits {
    int x = 1; // average character width in pixels
    int y = 1; // character height in pixels
};

inline DialogBaseUnits dialogBaseUnits(const QFont &font) {
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return {std::max(1, (metrics.horizontalAdvance(letters) / 26 + 1) / 2),
            std::max(1, metrics.height())};
}

constexpr int dialogUnitsToPixelsX(int units, int baseX) {
    return (units * baseX + 2) / 4;
}
constexpr int dialogUnitsToPixelsY(int units, int baseY) {
    return (units * baseY + 4) / 8;
}

} // namespace vorn::platform
