#pragma once

#include "core/material_catalogue.h"

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::calc {

// Kinds of controls on a calculator page.
enum class ControlKind {
    Label,           // static text
    Edit,            // editable single-line edit
    ResultBox,       // display-only single-line edit
    MaterialList,    // drop-down list of materials, no typing
    CalculateButton, // the page's default button
    ClearButton,     // empties the page's dimension boxes
};

// One control of a page. Positions and sizes are layout units, relative to
// the page. For a material list the height is that of its opened list. The
// tab order is not part of a control: tabSequence() derives it from the
// kinds and places, so that it follows what the user sees.
struct ControlDefinition {
    std::string_view name;
    ControlKind kind;
    std::string_view text;
    int x, y, width, height;
};

// Current texts of a page's edit boxes and lists, by control name. A control
// missing from the map counts as empty.
using PageTexts = std::map<std::string, std::string, std::less<>>;

// Text of control `name` in `texts`, empty when absent.
std::string_view textOf(const PageTexts &texts, std::string_view name);

// One tab page: its controls in member order and what its two buttons do.
struct PageDefinition {
    std::string_view name;
    std::string_view tabText;
    std::vector<ControlDefinition> controls;
    // The page's dimension boxes, in the order the clear button empties them;
    // the first is the top one, which takes the focus when the page opens.
    std::vector<std::string_view> dimensionBoxes;
    std::string_view resultBox;               // receives the calculated text
    std::span<const MaterialEntry> materials; // entries of the page's list, if it has one
    std::string (*calculate)(const PageTexts &texts);
};

// Names of the page's controls in the order the Tab key visits them: the
// input boxes as they are shown, top to bottom (left to right within a row),
// then the material list, then the calculate and the clear button. So
// typing the dimensions with Tab between them fills the boxes in the order
// of their labels, and Enter after the last one calculates. The result box
// is no stop, not even the sphere area page's editable one: the user reads
// it, and a stop there would take the keystrokes meant for the next box.
std::vector<std::string_view> tabSequence(const PageDefinition &page);

// A calculator window: its title (the text of the menu item that opens it),
// its size when not maximised and its tab control `tab_1` (position, size
// and tab order) with the pages in order.
struct WindowDefinition {
    std::string_view name;
    std::string_view title;
    int width, height;
    int tabX, tabY, tabWidth, tabHeight, tabOrder;
    std::vector<PageDefinition> pages;
};

// Layout units to pixels: a horizontal unit is 1/32 and a vertical unit 1/64
// of the reference character cell of 7 × 16 pixels.
constexpr int unitsToPixelsX(int units) {
    return (units * 7 + 16) / 32;
}
constexpr int unitsToPixelsY(int units) {
    return (units + 2) / 4;
}

} // namespace vorn::calc
