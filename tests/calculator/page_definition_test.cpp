#include "core/page_definition.h"
#include "core/window_definitions.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorn::calc {
namespace {

const PageDefinition &pageNamed(std::string_view name) {
    for (const WindowDefinition *window : {&massWindowDefinition(), &areaWindowDefinition()})
        for (const PageDefinition &page : window->pages)
            if (page.name == name) return page;
    throw std::invalid_argument(std::string(name));
}

// Tab goes through the inputs in the order they are shown (not in the order
// of the descriptions: the cuboid's height box comes first there, the tube's
// length box before the wall), then the material, calculate and clear; never
// to the result box.
TEST(TabSequence, InputsAsShownThenMaterialThenCalculateAndClear) {
    struct Case {
        const char *page;
        std::vector<std::string_view> expected;
    } cases[] = {
        {"tabpage_1", {"chang", "kuan", "gao", "midu01", "cb_5", "cb_2"}},
        {"tabpage_2", {"zhijing", "changdu", "midu", "cb_4", "cb_3"}},
        {"tabpage_3", {"zhijing03", "changdu03", "midu03", "cb_6", "cb_8"}},
        {"tabpage_4", {"waijing", "bihou", "changdu04", "midu04", "cb_7", "cb_9"}},
        {"tabpage_9", {"dqq", "miduq", "cb_15", "cb_20"}},
        {"tabpage_5", {"l", "w", "cb_1", "cb_10"}},
        {"tabpage_6", {"a", "b", "c", "cb_11", "cb_12"}},
        {"tabpage_7", {"dd", "hh", "cb_13", "cb_18"}},
        {"tabpage_8", {"qd", "cb_14", "cb_19"}},        // its result box is editable
        {"tabpage_10", {"ld", "lh", "cb_16", "cb_21"}}, // clear sits higher than calculate
        {"tabpage_11", {"ga", "gb", "gh", "cb_17", "cb_22"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tabSequence(pageNamed(c.page)), c.expected) << c.page;
}

// Within a row the boxes go left to right, whatever their order in the
// description; labels take no part.
TEST(TabSequence, BoxesInOneRowGoLeftToRight) {
    const PageDefinition page{"row",
                              "",
                              {
                                  {"clear", ControlKind::ClearButton, "", 0, 300, 100, 100},
                                  {"right", ControlKind::Edit, "", 500, 100, 100, 92},
                                  {"label", ControlKind::Label, "", 0, 100, 100, 72},
                                  {"below", ControlKind::Edit, "", 0, 200, 100, 92},
                                  {"left", ControlKind::Edit, "", 100, 100, 100, 92},
                                  {"calc", ControlKind::CalculateButton, "", 200, 300, 100, 100},
                                  {"result", ControlKind::ResultBox, "", 0, 250, 100, 92},
                              },
                              {"left", "right", "below"},
                              "result",
                              {},
                              nullptr};
    EXPECT_EQ(tabSequence(page),
              (std::vector<std::string_view>{"left", "right", "below", "calc", "clear"}));
}

} // namespace
} // namespace vorn::calc
