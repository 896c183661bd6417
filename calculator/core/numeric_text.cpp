#include "core/numeric_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace vorn::calc {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Checks `text` (without sign) against digits [ "." digits ] [ e [sign] digits ]
// with at least one mantissa digit. Fills `magnitude` with a rough decimal
// order of the value (> 0 means at least 1), used only to tell an overflow
// from an underflow.
bool isPlainNumber(std::string_view text, long &magnitude) {
    std::size_t i = 0;
    long intDigits = 0, leadingFractionZeros = 0;
    bool seenNonZero = false, anyDigit = false;
    while (i < text.size() && isDigit(text[i])) {
        if (text[i] != '0') seenNonZero = true;
        if (seenNonZero) ++intDigits;
        anyDigit = true;
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            if (!seenNonZero && text[i] == '0') ++leadingFractionZeros;
            if (text[i] != '0') seenNonZero = true;
            anyDigit = true;
            ++i;
        }
    }
    if (!anyDigit) return false;
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        if (i == text.size() || !isDigit(text[i])) return false;
        while (i < text.size() && isDigit(text[i])) {
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (negative) exponent = -exponent;
    }
    magnitude = (intDigits > 0 ? intDigits : -leadingFractionZeros) + exponent;
    return i == text.size();
}

// Exact decimal value of |value| rounded to `places` places, halves away from
// zero, as the digit string and the position of the decimal point in it.
struct RoundedDigits {
    std::string digits;
    std::size_t integerLength = 0;
};

RoundedDigits roundExactly(double value, int places) {
    // Every finite double has at most 1074 fraction digits, so this precision
    // writes its exact value; 309 integer digits at most.
    std::array<char, 1600> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                   std::chars_format::fixed, 1074);
    (void)ec; // the buffer is large enough for every finite double
    std::string_view exact(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    std::size_t point = exact.find('.');

    RoundedDigits out;
    out.digits.assign(exact.substr(0, point));
    out.digits.append(exact.substr(point + 1, static_cast<std::size_t>(places)));
    out.integerLength = point;
    // The first dropped digit decides: 5 or more means at least half a unit
    // of the last kept place, and halves go away from zero.
    if (exact[point + 1 + static_cast<std::size_t>(places)] >= '5') {
        std::size_t i = out.digits.size();
        while (i > 0 && out.digits[i - 1] == '9')
            out.digits[--i] = '0';
        if (i == 0) {
            out.digits.insert(out.digits.begin(), '1');
            ++out.integerLength;
        } else {
            ++out.digits[i - 1];
        }
    }
    return out;
}

std::string roundedDecimalText(double value, int places) {
    RoundedDigits rounded = roundExactly(value, places);
    std::string integer = rounded.digits.substr(0, rounded.integerLength);
    std::string fraction = rounded.digits.substr(rounded.integerLength);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    bool isZero = fraction.empty() && integer.find_first_not_of('0') == std::string::npos;
    std::string text = (std::signbit(value) && !isZero) ? "-" : "";
    text += integer;
    if (!fraction.empty()) text += "." + fraction;
    return text;
}

} // namespace

double textToNumber(std::string_view text) {
    text = trimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    long magnitude = 0;
    if (!isPlainNumber(text, magnitude)) return 0;

    double value = 0;
    auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc{} || end != text.data() + text.size()) {
        return 0;
    }
    return negative ? -value : value;
}

std::string massToText(double value, int places) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e28) return std::string(kOverflowText);
    return roundedDecimalText(value, places);
}

double roundToPlaces(double value, int places) {
    // From 2^52 on every double is a whole number: nothing to round.
    if (!std::isfinite(value) || std::fabs(value) >= 4503599627370496.0) return value;
    std::string text = roundedDecimalText(value, places);
    double rounded = 0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return rounded;
}

std::string numberToText(double value) {
    if (!std::isfinite(value)) return std::string(kOverflowText);
    if (value == 0) return "0";
    double magnitude = std::fabs(value);
    auto format = (magnitude >= 1e-7 && magnitude < 1e21) ? std::chars_format::fixed
                                                          : std::chars_format::scientific;
    std::array<char, 64> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format);
    (void)ec; // shortest forms of these magnitudes fit easily
    return std::string(buffer.data(), end);
}

} // namespace vorn::calc
