#pragma once

#include "core/page_spec.h"

namespace vorn::calc {

// The mass window `main`: five shape pages with material lists.
const WindowSpec &massWindowSpec();

// The area window `mianji`: six area pages without materials.
const WindowSpec &areaWindowSpec();

} // namespace vorn::calc
