#pragma once

#include "core/page_definition.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace vorn::calc {

// One tab page built from its description: every control by its object name
// at its place, the calculate button wired to the page's handler and the
// clear button to emptying the dimension boxes.
class CalculatorPage : public QWidget {
    Q_OBJECT
public:
    CalculatorPage(const PageDefinition &definition, QWidget *parent = nullptr);

    // Runs the page's handler on the current texts and shows its result.
    void calculate();
    // Empties the dimension boxes; the result and the material stay.
    void clear();
    // Gives the focus to the page's first dimension box.
    void focusFirstBox();
    // What Enter does: presses the button that has the focus, otherwise the
    // calculate button.
    void pressEnter();

private:
    PageTexts currentTexts() const;
    QLineEdit *box(std::string_view name) const;
    // Tab visits the page's controls in tabSequence() order and no others.
    void chainTabOrder();

    const PageDefinition &definition_;
    QPushButton *calculateButton_ = nullptr;
};

} // namespace vorn::calc
