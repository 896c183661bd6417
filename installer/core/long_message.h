#pragma once
// A message too long for a plain box, such as an uninstall's closing message that
// lists hundreds of kept or refused paths: a box sized to its text would grow past
// the screen. Such a message keeps its first line as the headline and puts the rest
// into a scrolling area of bounded size; shorter messages stay plain boxes.

#include <QString>
#include <optional>

namespace vorn::setup {

struct LongMessage {
    QString headline; // the first line
    QString details;  // the lines after it, from the first one that is not blank
};

// More lines or characters than this make a message long.
inline constexpr int kPlainMessageLines = 12;
inline constexpr int kPlainMessageCharacters = 1200;

// The parts of `text` when it is too long for a plain box; nullopt otherwise.
std::optional<LongMessage> asLongMessage(const QString &text);

} // namespace vorn::setup
