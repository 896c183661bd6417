#include "ui/calculator_window.h"

#include "ui/calculator_font.h"
#include "ui/calculator_page.h"
#include "ui/qt_text.h"
#include "ui/window_placement.h"

#include <product_icon.h>

#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace vorn::calc {

namespace {

// Tabs of one fixed width, wide enough for the longest text in bold (the
// selected tab's text is bold), not stretched across the row.
void styleTabs(QTabWidget *tabs) {
    QTabBar *bar = tabs->tabBar();
    bar->setExpanding(false);
    bar->setFocusPolicy(Qt::StrongFocus); // takes the focus when clicked
    QFont bold = tabs->font();
    bold.setBold(true);
    QFontMetrics metrics(bold);
    int width = 0;
    for (int i = 0; i < tabs->count(); ++i)
        width = std::max(width, metrics.horizontalAdvance(tabs->tabText(i)));
    bar->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; padding: 4px; }"
                                      "QTabBar::tab:selected { font-weight: bold; }")
                           .arg(width + 16));
}

} // namespace

CalculatorWindow::CalculatorWindow(const WindowDefinition &definition, QWidget *parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(toQString(definition.name));
    // Without a title of its own the window would show the program's name.
    setWindowTitle(toQString(definition.title));
    setWindowIcon(productIcon());
    setFont(calculatorFont());
    normalSize_ = QSize(unitsToPixelsX(definition.width), unitsToPixelsY(definition.height));
    resize(normalSize_);
    centreOnScreen(this); // where it goes when restored from maximised

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tab_1"));
    tabs_->setGeometry(unitsToPixelsX(definition.tabX), unitsToPixelsY(definition.tabY),
                       unitsToPixelsX(definition.tabWidth), unitsToPixelsY(definition.tabHeight));
    for (const PageDefinition &page : definition.pages)
        tabs_->addTab(new CalculatorPage(page, tabs_), toQString(page.tabText));
    tabs_->setCurrentIndex(0);
    styleTabs(tabs_);
    currentPage()->focusFirstBox();
    connect(tabs_, &QTabWidget::currentChanged, this, [this] {
        if (CalculatorPage *page = currentPage()) page->focusFirstBox();
    });

    // Ctrl+Tab and Ctrl+Shift+Tab choose the next and the previous page from
    // every control; a material list would otherwise keep them to itself.
    connect(new QShortcut(QKeySequence::NextChild, this), &QShortcut::activated, this,
            [this] { stepPage(1); });
    connect(new QShortcut(QKeySequence::PreviousChild, this), &QShortcut::activated, this,
            [this] { stepPage(-1); });
}

// Enter reaches the window when the control that has the focus leaves it
// unused: edit boxes, the closed material list, the tabs. An opened material
// list keeps its Enter, which only chooses the entry.
void CalculatorWindow::keyPressEvent(QKeyEvent *event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (CalculatorPage *page = currentPage()) page->pressEnter();
}

void CalculatorWindow::stepPage(int step) {
    int count = tabs_->count();
    tabs_->setCurrentIndex((tabs_->currentIndex() + step + count) % count);
}

CalculatorPage *CalculatorWindow::currentPage() const {
    return qobject_cast<CalculatorPage *>(tabs_->currentWidget());
}

} // namespace vorn::calc
