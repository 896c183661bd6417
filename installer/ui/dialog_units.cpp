#include "dialog_units.h"

#include "platform/dialog_units.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>

namespace vorn::setup::ui {

DialogUnits::DialogUnits() {
    const platform::DialogBaseUnits base = platform::dialogBaseUnits(templateFont());
    baseX_ = base.x;
    baseY_ = base.y;
}

QFont templateFont() {
    // The same Latin face in both languages, sized for the screen's DPI: a CJK face
    // measures wider and would shrink the controls inside the fixed 520-pixel pages.
    // The sans-serif faces of this system are wider than the 8-point face the templates
    // were drawn for; 10 pixels of them at 96 DPI measure like its 8 points (a 6-pixel
    // unit base, 347 units = 520 pixels), so the pages keep their pixel size.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, qRound(10 * dpi / 96.0)));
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
