#include "ui/calculator_font.h"

#include <QFontDatabase>

namespace vorn::calc {

QStringList calculatorFamilies(const QStringList &installed, const QString &defaultSans) {
    const QStringList preferred = {QStringLiteral("宋体"), QStringLiteral("SimSun"),
                                   QStringLiteral("Noto Sans CJK SC"),
                                   QStringLiteral("WenQuanYi Zen Hei")};
    for (const QString &family : preferred)
        if (installed.contains(family, Qt::CaseInsensitive)) return {family};
    return {defaultSans, QStringLiteral("AR PL UMing CN")};
}

QFont calculatorFont() {
    QFont font;
    font.setFamilies(calculatorFamilies(
        QFontDatabase::families(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(10);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace vorn::calc
