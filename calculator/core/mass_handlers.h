#pragma once

#include "core/page_definition.h"

#include <string>

namespace vorn::calc {

// Calculate handlers of the mass window: each reads its page's dimension
// boxes and material list from `texts` and returns the text for the result
// box (mass in kilograms).
std::string plateMass(const PageTexts &texts);    // tabpage_1 → sle_4
std::string roundBarMass(const PageTexts &texts); // tabpage_2 → sle_1
std::string hexBarMass(const PageTexts &texts);   // tabpage_3 → sle_5
std::string tubeMass(const PageTexts &texts);     // tabpage_4 → sle_6
std::string sphereMass(const PageTexts &texts);   // tabpage_9 → sqq

} // namespace vorn::calc
