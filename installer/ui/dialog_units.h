#pragma once
// Dialog units of the window templates, turned into pixels with the font's metrics:
// a horizontal unit is a quarter of the average character width, a vertical unit an
// eighth of the character height.

#include "platform/dialog_units.h"

#include <QFont>
#include <QRect>
#include <QWidget>

namespace vorn::setup::ui {

class DialogUnits {
public:
    // Measured on templateFont(), whatever face the window draws its text in, so that
    // the pages keep their size in both languages.
    DialogUnits();
    int x(int units) const { return platform::dialogUnitsToPixelsX(units, baseX_); }
    int y(int units) const { return platform::dialogUnitsToPixelsY(units, baseY_); }
    QRect rect(int left, int top, int width, int height) const {
        return {x(left), y(top), x(width), y(height)};
    }

private:
    int baseX_;
    int baseY_;
};

// The face dialog units come from, in both languages and whatever face draws the
// text (ui_language.h): a sans-serif face measuring like the templates' 8 points.
QFont templateFont();

// Every control carries its template id, so views and tests find it by that id
// among the direct children of its window (ids repeat between windows).
void setControlId(QWidget *widget, int id);
QWidget *findControl(const QWidget *parent, int id);
template <class T> T *findControlAs(const QWidget *parent, int id) {
    return qobject_cast<T *>(findControl(parent, id));
}

// Places `widget` on `parent` at the template rectangle and gives it its id.
template <class T>
T *placeControl(QWidget *parent, const DialogUnits &du, int id, int x, int y, int w, int h,
                T *widget) {
    widget->setParent(parent);
    widget->setGeometry(du.rect(x, y, w, h));
    if (id >= 0) setControlId(widget, id);
    return widget;
}

} // namespace vorn::setup::ui
