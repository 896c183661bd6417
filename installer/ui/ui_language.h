#pragma once
#include "string_table.h"

#include <QFont>

namespace vorn::setup::ui {

// Puts the application into the UI language: the locale, and Qt's own texts (the
// standard buttons of message boxes and of the folder browser: 是, 否, 确定, 取消)
// from the translations Qt installs. False when those translations are missing; the
// buttons then stay in English.
bool applyUiLanguage(Language language);

// The face the windows draw their text in. Chinese needs a CJK sans-serif face that
// also has proper Latin letters; the list falls back to any sans-serif face when
// none of them is installed.
QFont uiTextFont(Language language);

} // namespace vorn::setup::ui
