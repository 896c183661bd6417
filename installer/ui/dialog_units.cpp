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
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(10);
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
