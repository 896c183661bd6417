#include "ui/frame_window.h"

#include "core/page_definition.h"
#include "core/window_definitions.h"
#include "ui/qt_text.h"
#include "ui/window_placement.h"

#include <product_icon.h>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenuBar>

namespace vorn::calc {

namespace {

constexpr int kFrameWidth = 3090; // layout units
constexpr int kFrameHeight = 1524;

QAction *addMenuItem(QMenuBar *bar, const QString &name, const QString &text) {
    QAction *action = bar->addAction(text);
    action->setObjectName(name);
    return action;
}

} // namespace

FrameWindow::FrameWindow(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("index"));
    setWindowTitle(QStringLiteral("材料重量及面积计算"));
    setWindowIcon(productIcon());
    // Title bar, control menu, minimise box and close box; no maximise box.
    // The border stays resizable.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    auto *client = new QMdiArea(this);
    client->setObjectName(QStringLiteral("mdi_1"));
    setCentralWidget(client);

    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("m_main"));
    // The platform's style paints a bar item highlighted only while its menu
    // is open, and these items open none: the item that Alt, the arrow keys
    // or the mouse reach would show nothing.
    bar->setStyleSheet(QStringLiteral("QMenuBar::item:selected { background: palette(highlight); "
                                      "color: palette(highlighted-text); }"));
    // Each calculator window is titled after the item that opens it.
    connect(addMenuItem(bar, QStringLiteral("m_质量计算"), toQString(massWindowDefinition().title)),
            &QAction::triggered, this, &FrameWindow::massChosen);
    connect(addMenuItem(bar, QStringLiteral("m_面积计算"), toQString(areaWindowDefinition().title)),
            &QAction::triggered, this, &FrameWindow::areaChosen);
    connect(addMenuItem(bar, QStringLiteral("m_退出"), QStringLiteral("退出")), &QAction::triggered,
            this, &QWidget::close);

    resize(unitsToPixelsX(kFrameWidth), unitsToPixelsY(kFrameHeight));
    centreOnScreen(this);
}

void FrameWindow::openMenuFromKeyboard() {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    QMenuBar *bar = menuBar();
    if (bar->activeAction()) return; // already taken over; another tap would let go
    // QMenuBar has no call that starts its keyboard mode: it starts it on an
    // Alt tap in its window. It is handed the tap as the keyboard delivers
    // one: the shortcut override, the press, the release.
    for (QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress}) {
        QKeyEvent press(type, Qt::Key_Alt, Qt::AltModifier);
        QCoreApplication::sendEvent(this, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &release);
}

void FrameWindow::closeEvent(QCloseEvent *event) {
    emit closing();
    event->accept();
}

} // namespace vorn::calc
