/*
 * Paints the wizard banner in code. It fills a horizontal gradient from near-white to teal, lays
 * faint diagonal hairlines over the right part, and puts the pale machine figure near the right
 * edge.
 */
#include "artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vorn::setup::ui {
namespace {

// A stylised testing machine: two columns, a crosshead and a specimen.
void drawMachine(QPainter &p, const QRectF &box, const QColor &ink) {
    // Every part is a fraction of the box, so the figure scales with it; in the banner's 56 x 66
    // box each column is 5.6 wide and 52.8 tall.
    const qreal w = box.width(), h = box.height();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRect(QRectF(box.left() + 0.15 * w, box.top() + 0.1 * h, 0.1 * w, 0.8 * h));
    p.drawRect(QRectF(box.left() + 0.75 * w, box.top() + 0.1 * h, 0.1 * w, 0.8 * h));
    p.drawRect(QRectF(box.left() + 0.05 * w, box.top() + 0.85 * h, 0.9 * w, 0.1 * h));
    p.drawRect(QRectF(box.left() + 0.1 * w, box.top() + 0.3 * h, 0.8 * w, 0.1 * h));
    // The specimen is a lighter shade, so it stands out between the crosshead and the base.
    p.setBrush(ink.lighter(160));
    p.drawRect(QRectF(box.left() + 0.46 * w, box.top() + 0.4 * h, 0.08 * w, 0.45 * h));
}

} // namespace

QPixmap setupBanner() {
    QPixmap banner(520, 80);
    QPainter p(&banner);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 520, 0);
    sky.setColorAt(0, QColor(245, 248, 252));
    sky.setColorAt(1, QColor(20, 100, 130));
    p.fillRect(banner.rect(), sky);
    p.setPen(QPen(QColor(20, 100, 130, 90), 1));
    // Nineteen lines, at x = 300, 312, … 516, each rising 40 pixels to the right from the bottom
    // edge to the top.
    for (int x = 300; x < 520; x += 12)
        p.drawLine(x, 80, x + 40, 0);
    drawMachine(p, QRectF(450, 8, 56, 66), QColor(240, 244, 248));
    return banner;
}

} // namespace vorn::setup::ui
