#include "ui/calculator_font.h"

#include <QStringList>

namespace vorn::calc {

QFont calculatorFont() {
    QFont font;
    font.setFamilies(
        {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN")});
    font.setPointSize(10);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace vorn::calc
