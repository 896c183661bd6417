#include "core/page_definition.h"

namespace vorn::calc {

std::string_view textOf(const PageTexts &texts, std::string_view name) {
    auto it = texts.find(name);
    return it == texts.end() ? std::string_view{} : std::string_view{it->second};
}

} // namespace vorn::calc
