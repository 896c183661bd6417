#include "dialog_units.h"

#include <QFontMetrics>
#include <QVariant>

namespace vorn::setup::ui {

DialogUnits::DialogUnits(const QFont &font) {
    const QFontMetrics metrics(font);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    baseX_ = std::max(1, (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2);
    baseY_ = std::max(1, metrics.height());
}

QFont templateFont() {
    // In points, so the screen's DPI decides the pixels, in both languages: a CJK face
    // would measure wider and shrink the controls inside the fixed page size.
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

void setControlId(QWidget *widget, int id) {
    widget->setProperty("controlId", id);
    widget->setObjectName(QStringLiteral("id%1").arg(id));
}

QWidget *findControl(const QWidget *parent, int id) {
    const auto children = parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        const QVariant v = child->property("controlId");
        if (v.isValid() && v.toInt() == id) return child;
    }
    return nullptr;
}

} // namespace vorn::setup::ui
