#pragma once

#include <span>
#include <string_view>

namespace vorn::calc {

// One entry of a page's material list: the label shown (and compared) and
// the density in g/cm³, which is numerically t/m³.
struct MaterialEntry {
    std::string_view label;
    double density;
};

// The material lists of the mass window's pages, in their defined order.
std::span<const MaterialEntry> plateMaterials();    // list `midu01`
std::span<const MaterialEntry> roundBarMaterials(); // list `midu`
std::span<const MaterialEntry> hexBarMaterials();   // list `midu03`
std::span<const MaterialEntry> tubeMaterials();     // list `midu04`
std::span<const MaterialEntry> sphereMaterials();   // list `miduq`

// Density of the entry whose label equals `text` as a whole; 0 when no entry
// matches, which is the case while nothing is chosen.
double densityOf(std::span<const MaterialEntry> list, std::string_view text);

} // namespace vorn::calc
