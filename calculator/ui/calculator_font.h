#pragma once

#include <QFont>
#include <QStringList>

namespace vorn::calc {

// The faces the controls are drawn in, best first, given the families that
// are installed: "宋体" (or its Latin name SimSun) where it exists; otherwise
// a CJK sans-serif face whose Latin letters are drawn at full size (Noto Sans
// CJK SC, WenQuanYi Zen Hei); without any of them, `defaultSans` for Latin
// text with AR PL UMing CN behind it for the Chinese characters. UMing's own
// Latin letters are too small to stand in: "mm" would be 5 pixels high.
QStringList calculatorFamilies(const QStringList &installed, const QString &defaultSans);

// The font of every control: the faces above at 10 points, normal weight.
QFont calculatorFont();

} // namespace vorn::calc
