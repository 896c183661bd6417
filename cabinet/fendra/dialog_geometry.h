// Geometry of the progress dialog, kept free of widgets so it can be tested:
// dialog units to pixels (as dialog templates measure them) and the place of
// the dialog near the bottom-right corner of the screen's available area.
#pragma once

#include "platform/dialog_units.h"

struct PixelPoint {
    int x, y;
};

struct PixelSize {
    int width, height;
};

// Dialog units are a quarter of the font's average character width
// horizontally and an eighth of its height vertically, rounded.
constexpr PixelSize dialogUnitsToPixels(int dluX, int dluY, int averageCharWidth, int charHeight) {
    return {vorn::platform::dialogUnitsToPixelsX(dluX, averageCharWidth),
            vorn::platform::dialogUnitsToPixelsY(dluY, charHeight)};
}

// Top-left corner 320 px left of the right edge and 140 px above the bottom
// of the available area (x, y, width, height).
constexpr PixelPoint dialogTopLeft(int x, int y, int width, int height) {
    return {x + width - 320, y + height - 140};
}

// The dialog: 157 x 55 units; group box 9,8 139x27; bar 16,24 126x6; button
// 113,38 35x12.
struct DialogUnitRect {
    int x, y, width, height;
};
constexpr int kDialogWidthDlu = 157;
constexpr int kDialogHeightDlu = 55;
constexpr DialogUnitRect kGroupBoxDlu{9, 8, 139, 27};
constexpr DialogUnitRect kProgressBarDlu{16, 24, 126, 6};
constexpr DialogUnitRect kCancelButtonDlu{113, 38, 35, 12};
