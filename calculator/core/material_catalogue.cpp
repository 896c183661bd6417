/*
 * Holds one fixed list of material labels and densities for each of the five shape pages and hands
 * each list out as a span over static storage, so the spans stay valid for the whole run.
 * densityOf searches whichever span it is given for an exact label match.
 */
#include "core/material_catalogue.h"

#include <array>

namespace vorn::calc {

// Densities are written as decimal literals, so each one is the double
// nearest to the decimal value (7.85 is 7.8499999999999996447...).
namespace {

// std::array deduces the length from the initialisers, nine entries here. The order written is the
// order the page's list shows.
constexpr std::array kPlate{
    MaterialEntry{"钢铁", 7.85}, MaterialEntry{"不锈钢", 7.93},    MaterialEntry{"尼龙", 1.15},
    MaterialEntry{"胶木", 1.45}, MaterialEntry{"聚四氟乙烯", 2.3}, MaterialEntry{"石棉", 1.3},
    MaterialEntry{"铝板", 2.7},  MaterialEntry{"合金铝板", 2.82},  MaterialEntry{"铜板", 8.9},
};

constexpr std::array kRoundBar{
    MaterialEntry{"圆钢棒", 7.85},    MaterialEntry{"圆不锈钢棒", 7.93},
    MaterialEntry{"尼龙棒", 1.15},    MaterialEntry{"胶木棒", 1.45},
    MaterialEntry{"圆铜棒", 8.9},     MaterialEntry{"圆铝棒", 2.7},
    MaterialEntry{"聚四氟乙烯", 2.3}, MaterialEntry{"有机玻璃", 1.19},
};

constexpr std::array kHexBar{
    MaterialEntry{"普通钢棒", 7.85},
    MaterialEntry{"不锈钢棒", 7.93},
    MaterialEntry{"铜棒", 8.9},
    MaterialEntry{"铝棒", 2.7},
};

constexpr std::array kTube{
    MaterialEntry{"钢管", 7.85},
    MaterialEntry{"不锈钢管", 7.93},
    MaterialEntry{"铜管", 8.9},
};

constexpr std::array kSphere{
    MaterialEntry{"钢材", 7.85},      MaterialEntry{"不锈钢", 7.93}, MaterialEntry{"铜", 8.9},
    MaterialEntry{"铝", 2.7},         MaterialEntry{"尼龙", 1.15},   MaterialEntry{"胶木", 1.45},
    MaterialEntry{"聚四氟乙烯", 2.3},
};

} // namespace

std::span<const MaterialEntry> plateMaterials() {
    return kPlate;
}
std::span<const MaterialEntry> roundBarMaterials() {
    return kRoundBar;
}
std::span<const MaterialEntry> hexBarMaterials() {
    return kHexBar;
}
std::span<const MaterialEntry> tubeMaterials() {
    return kTube;
}
std::span<const MaterialEntry> sphereMaterials() {
    return kSphere;
}

// The loop has no break, so if one list ever held the same label twice, the later entry's density
// would win. With no match, the 0 it starts with is returned.
double densityOf(std::span<const MaterialEntry> list, std::string_view text) {
    double miduzhi = 0;
    for (const MaterialEntry &entry : list) {
        if (text == entry.label) miduzhi = entry.density;
    }
    return miduzhi;
}

} // namespace vorn::calc
