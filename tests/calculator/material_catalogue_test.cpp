/*
 * Checks the material list each page offers and the density lookup over one list. densityOf
 * compares the chosen text as a whole against that list's labels and returns the matching density,
 * or 0 when nothing matches. So a label from another page's list, an empty choice or a label with
 * an added space all give 0. Each list's size, first and last label and the absence of repeated
 * labels are pinned down. The steel density is checked to be the double nearest to the decimal
 * 7.85.
 */
#include "core/material_catalogue.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <string>

namespace vorn::calc {
namespace {

TEST(MaterialCatalogue, LooksUpLabelsPerPageAndGivesZeroForNoMatch) {
    struct Case {
        std::span<const MaterialEntry> list;
        const char *text;
        double expected;
    } cases[] = {
        {plateMaterials(), "钢铁", 7.85},
        {plateMaterials(), "不锈钢", 7.93},
        {plateMaterials(), "石棉", 1.3},
        {plateMaterials(), "合金铝板", 2.82},
        {plateMaterials(), "铜板", 8.9},
        {sphereMaterials(), "不锈钢", 7.93},
        {plateMaterials(), "尼龙", 1.15},
        {sphereMaterials(), "尼龙", 1.15},
        {plateMaterials(), "胶木", 1.45},
        {sphereMaterials(), "胶木", 1.45},
        {plateMaterials(), "聚四氟乙烯", 2.3},
        {roundBarMaterials(), "聚四氟乙烯", 2.3},
        {sphereMaterials(), "聚四氟乙烯", 2.3},
        {roundBarMaterials(), "有机玻璃", 1.19},
        {hexBarMaterials(), "铝棒", 2.7},
        {tubeMaterials(), "铜管", 8.9},
        // Labels belong to their own page's list only.
        {sphereMaterials(), "石棉", 0},
        {tubeMaterials(), "钢铁", 0},
        {plateMaterials(), "有机玻璃", 0},
        {hexBarMaterials(), "尼龙", 0},
        {hexBarMaterials(), "聚四氟乙烯", 0},
        // Whole-text comparison only; nothing chosen gives 0.
        {plateMaterials(), "", 0},
        {plateMaterials(), "钢", 0},
        {plateMaterials(), "钢铁 ", 0},
    };
    // Exact double equality holds because the lookup yields the double nearest to each decimal,
    // the same double the expected literal produces.
    for (const Case &c : cases)
        EXPECT_EQ(densityOf(c.list, c.text), c.expected) << c.text;
}

TEST(MaterialCatalogue, ListsHaveTheirEntriesInOrderWithUniqueLabels) {
    struct Case {
        std::span<const MaterialEntry> list;
        std::size_t size;
        const char *first;
        const char *last;
    } cases[] = {
        {plateMaterials(), 9, "钢铁", "铜板"},
        {roundBarMaterials(), 8, "圆钢棒", "有机玻璃"},
        {hexBarMaterials(), 4, "普通钢棒", "铝棒"},
        {tubeMaterials(), 3, "钢管", "铜管"},
        {sphereMaterials(), 7, "钢材", "聚四氟乙烯"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(c.list.size(), c.size);
        EXPECT_EQ(c.list.front().label, c.first);
        EXPECT_EQ(c.list.back().label, c.last);
        // Compares each unordered pair once, with j starting past i.
        for (std::size_t i = 0; i < c.list.size(); ++i)
            for (std::size_t j = i + 1; j < c.list.size(); ++j)
                EXPECT_NE(c.list[i].label, c.list[j].label);
    }
}

TEST(MaterialCatalogue, DensityIsTheDoubleNearestToTheDecimal) {
    // 7.85 has no exact binary form; the lookup yields its nearest double.
    std::array<char, 80> buffer{};
    double steel = densityOf(plateMaterials(), "钢铁");
    // Fixed format with 49 fraction digits writes the double's exact binary value in full, showing
    // it lies just below 7.85.
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), steel,
                                   std::chars_format::fixed, 49);
    ASSERT_EQ(ec, std::errc{});
    EXPECT_EQ(std::string(buffer.data(), end),
              "7.8499999999999996447286321199499070644378662109375");
}

} // namespace
} // namespace vorn::calc
