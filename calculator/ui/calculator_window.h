#pragma once

#include "core/page_definition.h"

#include <QWidget>

class QTabWidget;

namespace vorn::calc {

class CalculatorPage;

// A calculator window (`main` or `mianji`) built from its description: the
// tab control `tab_1` at its place with the pages in order, the first page
// selected. Enter anywhere in the window presses the visible page's default
// button, except in an opened material list, where it chooses the entry.
class CalculatorWindow : public QWidget {
    Q_OBJECT
public:
    explicit CalculatorWindow(const WindowDefinition &definition, QWidget *parent = nullptr);

    CalculatorPage *currentPage() const;

    // Size of the window when it is not maximised.
    QSize normalSize() const { return normalSize_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Chooses the page `step` places on, wrapping around at either end.
    void stepPage(int step);

    QTabWidget *tabs_ = nullptr;
    QSize normalSize_;
};

} // namespace vorn::calc
