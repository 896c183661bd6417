#pragma once

#include <QFont>

namespace vorn::calc {

// The face of every control: "宋体" at 10 points, normal weight, with the CJK
// serif face that the dependency script installs standing in where "宋体"
// itself is missing.
QFont calculatorFont();

} // namespace vorn::calc
