#pragma once
// Narrow texts of the settings file: the language's code page (GBK for Chinese,
// Windows-1252 for English), at most 199 bytes so that the terminator fits in its
// 200-byte slot, never cut inside a character.

#include "string_table.h"

#include <QString>
#include <string>

namespace vorn::setup {

std::string ansiText(const QString &text, Language language, size_t maxBytes = 199);

} // namespace vorn::setup
