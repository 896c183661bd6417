#include "core/page_definition.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace vorn::calc {

std::string_view textOf(const PageTexts &texts, std::string_view name) {
    auto it = texts.find(name);
    return it == texts.end() ? std::string_view{} : std::string_view{it->second};
}

namespace {

// Which group of the tab sequence a control belongs to, in the order the
// groups are visited; nullopt for a control that is no tab stop.
std::optional<int> tabGroup(const ControlDefinition &c, const PageDefinition &page) {
    if (c.name == page.resultBox) return std::nullopt;
    switch (c.kind) {
    case ControlKind::Edit:
        return 0;
    case ControlKind::MaterialList:
        return 1;
    case ControlKind::CalculateButton:
        return 2;
    case ControlKind::ClearButton:
        return 3;
    case ControlKind::Label:
    case ControlKind::ResultBox:
        break;
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string_view> tabSequence(const PageDefinition &page) {
    struct Stop {
        std::tuple<int, int, int> place; // group, then row (y), then column (x)
        std::string_view name;
    };
    std::vector<Stop> stops;
    for (const ControlDefinition &c : page.controls)
        if (std::optional<int> group = tabGroup(c, page))
            stops.push_back({{*group, c.y, c.x}, c.name});
    std::ranges::sort(stops, {}, &Stop::place);
    std::vector<std::string_view> names;
    for (const Stop &stop : stops)
        names.push_back(stop.name);
    return names;
}

} // namespace vorn::calc
