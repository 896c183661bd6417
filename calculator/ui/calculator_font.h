#pragma once

#include <QFont>
#include <QStringList>

namespace vorn::calc {

// The faces the controls are drawn in, best first, given the families that
// are installed as the font database lists them: "宋体" (SimSun) where it
// exists; otherwise a CJK sans-serif face whose Latin letters are drawn at
// full size (Noto Sans CJK SC, WenQuanYi Zen Hei); without any of them,
// `defaultSans` for Latin text with AR PL UMing CN behind it for the Chinese
// characters. UMing's own Latin letters are too small to stand in: "mm" would
// be 5 pixels high.
//
// A face is recognised by any of its names: fontconfig hands the database
// each face under the name for the user's language only, so under a Chinese
// locale WenQuanYi Zen Hei is listed as "文泉驿正黑" and nothing else. The
// name returned is one that `installed` holds.
QStringList calculatorFamilies(const QStringList &installed, const QString &defaultSans);

// The font of every control: the faces above at 10 points, normal weight.
QFont calculatorFont();

} // namespace vorn::calc
