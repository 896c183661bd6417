#pragma once

#include "core/page_definition.h"

#include <string>

namespace vorn::calc {

// Calculate handlers of the area window: each reads its page's dimension
// boxes from `texts` and returns the text for the result field.
std::string rectangleArea(const PageTexts &texts);   // tabpage_5 → s (m²)
std::string cuboidSurface(const PageTexts &texts);   // tabpage_6 → sjieguo (dm²)
std::string cylinderSurface(const PageTexts &texts); // tabpage_7 → sss (dm²)
std::string sphereSurface(const PageTexts &texts);   // tabpage_8 → sq (dm²)
std::string hexBarSurface(const PageTexts &texts);   // tabpage_10 → ls (dm²)
std::string tubeSurface(const PageTexts &texts);     // tabpage_11 → gs (dm²)

} // namespace vorn::calc
