#pragma once

#include "core/page_definition.h"

namespace vorn::calc {

// The mass window `main`: five shape pages with material lists.
const WindowDefinition &massWindowDefinition();

// The area window `mianji`: six area pages without materials.
const WindowDefinition &areaWindowDefinition();

} // namespace vorn::calc
