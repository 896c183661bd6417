#include "ui/frame_window.h"

#include "core/page_definition.h"
#include "core/window_definitions.h"
#include "ui/qt_text.h"
#include "ui/window_placement.h"

#include <product_icon.h>

#include <QAction>
#include <QCloseEvent>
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

void FrameWindow::closeEvent(QCloseEvent *event) {
    emit closing();
    event->accept();
}

} // namespace vorn::calc
