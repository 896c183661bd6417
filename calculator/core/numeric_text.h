#pragma once

#include <string>
#include <string_view>

namespace vorn::calc {

// Shown instead of a number when a result is infinite, not a number, or too
// large to be written out sensibly.
inline constexpr std::string_view kOverflowText = "溢出";

// Text of an edit box as a number. Accepted, after blanks (spaces, tabs) at
// either end are dropped: an optional sign, decimal digits with an optional
// "." and fraction, and an optional exponent ("e" or "E", optional sign,
// digits), e.g. "12", "-3.5", "+.5", "7.", "1e3". Anything else - empty text,
// letters, a trailing unit, digit grouping, "inf", "nan", hexadecimal - gives
// 0. A value too large for a double gives infinity (with its sign), one too
// small gives 0.
double textToNumber(std::string_view text);

// `value` as the platform's decimal number (the nearest decimal of 15
// significant digits), rounded to `places` decimal places with halves away
// from zero, written as plain text: optional "-", digits, "." and always
// `places` fraction digits, so that every result of a page shows the same
// precision ("7.850", "157.000", "-4.930", 0.3925 as "0.393", 2.1195 as
// "2.120"). A result that rounds to zero is "0.000", never "-0.000".
// Non-finite values and magnitudes of 1e28 and above give kOverflowText.
std::string massToText(double value, int places);

// `value` rounded like massToText and stored back as the nearest double.
// Non-finite values are returned unchanged.
double roundToPlaces(double value, int places);

// At most 15 significant digits, as the platform's default conversion writes
// a double, without trailing zeros ("0.8" for 0.7999999999999999). Plain
// decimal notation for magnitudes from 1e-7 up to (not including) 1e15,
// exponent notation outside that range ("1e-08", "1.5e+20"); "0" for either
// zero, and kOverflowText for infinities and not-a-number.
std::string numberToText(double value);

} // namespace vorn::calc
