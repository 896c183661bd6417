#pragma once
// The product icon (vorntest.svg and its PNG sizes beside this file), shared by the
// installer's windows and the calculator's: link the target vorn_product_icon and
// call vorn::productIcon(). The sample medium also installs it into the icon theme
// under the name vorn::kProductIconName, which the launchers give as Icon=.

#include <QIcon>

namespace vorn {

inline constexpr char kProductIconName[] = "vorntest";

// Every PNG size of the icon, built into the program.
QIcon productIcon();

} // namespace vorn
