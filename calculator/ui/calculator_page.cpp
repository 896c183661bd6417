/*
 * Builds a Qt page from a PageDefinition. The constructor makes one child widget per control,
 * gives it the control's name as its object name and places it in pixels. It then wires the two
 * buttons and links the tab order. Every later step finds these children again by that name among
 * the direct children. So each name must be unique on the page, and the names in dimensionBoxes
 * and resultBox must belong to line edits. calculate passes the texts of all edits and lists to
 * the definition's calculate function and shows the returned text.
 */
#include "ui/calculator_page.h"

#include "ui/qt_text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace vorn::calc {

namespace {

// The height is a separate argument so a material list can be given its closed height. For
// example, x = 100 units gives (700 + 16) / 32 = 22 pixels, and height 92 gives (92 + 2) / 4 = 23
// pixels.
QRect pixelRect(const ControlDefinition &c, int height) {
    return QRect(unitsToPixelsX(c.x), unitsToPixelsY(c.y), unitsToPixelsX(c.width),
                 unitsToPixelsY(height));
}

// Closed height of a material list: that of a dimension box. The height in
// the description is the opened list's.
constexpr int kClosedListHeight = 92;

QWidget *makeControl(const ControlDefinition &c, const PageDefinition &page, QWidget *parent) {
    QWidget *widget = nullptr;
    int height = c.height;
    switch (c.kind) {
    case ControlKind::Label: {
        auto *label = new QLabel(toQString(c.text), parent);
        label->setFocusPolicy(Qt::NoFocus);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop); // texts sit at the top of their box
        widget = label;
        break;
    }
    case ControlKind::Edit:
    case ControlKind::ResultBox: {
        auto *edit = new QLineEdit(parent);
        edit->setReadOnly(c.kind == ControlKind::ResultBox);
        widget = edit;
        break;
    }
    case ControlKind::MaterialList: {
        auto *list = new QComboBox(parent);
        list->setEditable(false);
        for (const MaterialEntry &entry : page.materials)
            list->addItem(toQString(entry.label));
        // With index -1, currentText is empty until the user picks an entry.
        list->setCurrentIndex(-1); // nothing chosen at first
        height = kClosedListHeight;
        // The opened list gets the rest of the described height.
        int rowHeight = std::max(1, list->fontMetrics().height() + 4);
        // If the height were 400 units, that is 100 − 23 = 77 pixels. With a font height of 16,
        // each row is 20 pixels, so 3 rows show. The max(1, …) keeps at least one row when the
        // described height is no taller than the closed box.
        int listPixels = unitsToPixelsY(c.height) - unitsToPixelsY(kClosedListHeight);
        list->setMaxVisibleItems(std::max(1, listPixels / rowHeight));
        widget = list;
        break;
    }
    case ControlKind::CalculateButton:
    case ControlKind::ClearButton: {
        auto *button = new QPushButton(toQString(c.text), parent);
        button->setDefault(c.kind == ControlKind::CalculateButton);
        widget = button;
        break;
    }
    }
    // The lookups in box, currentTexts and chainTabOrder depend on this name.
    widget->setObjectName(toQString(c.name));
    widget->setGeometry(pixelRect(c, height));
    return widget;
}

} // namespace

CalculatorPage::CalculatorPage(const PageDefinition &definition, QWidget *parent)
    : QWidget(parent), definition_(definition) {
    setObjectName(toQString(definition.name));
    setAutoFillBackground(true);
    for (const ControlDefinition &c : definition.controls) {
        QWidget *widget = makeControl(c, definition, this);
        // The cast is null for non-buttons, but it is only used in the two button branches, where
        // makeControl always builds a QPushButton.
        auto *button = qobject_cast<QPushButton *>(widget);
        if (c.kind == ControlKind::CalculateButton) {
            calculateButton_ = button;
            connect(button, &QPushButton::clicked, this, &CalculatorPage::calculate);
        } else if (c.kind == ControlKind::ClearButton) {
            connect(button, &QPushButton::clicked, this, &CalculatorPage::clear);
        }
    }
    // This runs last because it looks up every named control, so all of them must already exist.
    chainTabOrder();
}

PageTexts CalculatorPage::currentTexts() const {
    PageTexts texts;
    for (const ControlDefinition &c : definition_.controls) {
        QString text;
        QWidget *widget = findChild<QWidget *>(toQString(c.name), Qt::FindDirectChildrenOnly);
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            text = edit->text();
        else if (auto *list = qobject_cast<QComboBox *>(widget))
            text = list->currentText();
        else
            continue;
        // Results are keyed by control name, and emplace keeps the first entry if a name repeats.
        // The read-only result box is included, because it is a line edit too.
        texts.emplace(std::string(c.name), text.toStdString());
    }
    return texts;
}

QLineEdit *CalculatorPage::box(std::string_view name) const {
    return findChild<QLineEdit *>(toQString(name), Qt::FindDirectChildrenOnly);
}

void CalculatorPage::calculate() {
    QLineEdit *result = box(definition_.resultBox);
    result->setText(toQString(definition_.calculate(currentTexts())));
    // setText leaves the cursor at the end, which would scroll a long result
    // so that its first digits are hidden.
    result->setCursorPosition(0);
}

void CalculatorPage::clear() {
    for (std::string_view name : definition_.dimensionBoxes)
        box(name)->clear();
}

void CalculatorPage::focusFirstBox() {
    // front() requires at least one dimension box.
    box(definition_.dimensionBoxes.front())->setFocus(Qt::OtherFocusReason);
}

void CalculatorPage::pressEnter() {
    auto *focused = qobject_cast<QPushButton *>(focusWidget());
    // A focused button on this page, such as the clear button, gets Enter. Anything else triggers
    // calculate, if the page has one.
    if (focused && focused->parentWidget() == this && focused->hasFocus())
        focused->click();
    else if (calculateButton_)
        calculateButton_->click();
}

void CalculatorPage::chainTabOrder() {
    const std::vector<std::string_view> sequence = tabSequence(definition_);
    // A control outside the sequence (the result box) still takes the focus
    // from a click, so that its text can be selected, but Tab passes it by.
    for (const ControlDefinition &c : definition_.controls) {
        QWidget *widget = findChild<QWidget *>(toQString(c.name), Qt::FindDirectChildrenOnly);
        // Labels have NoFocus, so this check passes them by and only demotes the result box.
        if ((widget->focusPolicy() & Qt::TabFocus) &&
            std::ranges::find(sequence, c.name) == sequence.end())
            widget->setFocusPolicy(Qt::ClickFocus);
    }
    QWidget *previous = nullptr;
    for (std::string_view name : sequence) {
        QWidget *widget = findChild<QWidget *>(toQString(name), Qt::FindDirectChildrenOnly);
        // Each call links one stop to the next, giving one chain in sequence order.
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

} // namespace vorn::calc
