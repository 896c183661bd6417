#include "ui/calculator_font.h"

#include <QFontDatabase>

namespace vorn::calc {

namespace {

// The preferred faces, best first, each with every name a font database may
// list it by: its Latin name and its names in Simplified and Traditional
// Chinese, as the faces themselves carry them.
const QList<QStringList> &preferredFaces() {
    static const QList<QStringList> faces = {
        {QStringLiteral("宋体"), QStringLiteral("SimSun")},
        {QStringLiteral("Noto Sans CJK SC")},
        {QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("文泉驿正黑"),
         QStringLiteral("文泉驛正黑")},
    };
    return faces;
}

} // namespace

QStringList calculatorFamilies(const QStringList &installed, const QString &defaultSans) {
    for (const QStringList &names : preferredFaces())
        for (const QString &name : names)
            if (installed.contains(name, Qt::CaseInsensitive)) return {name};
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
