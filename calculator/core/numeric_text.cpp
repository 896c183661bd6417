#include "core/numeric_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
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

// Significant digits of the decimal number the platform makes of a double.
constexpr int kSignificantDigits = 15;
// Power of ten of the smallest magnitude numberToText writes without an
// exponent: 0.0000001.
constexpr int kLowestPlainExponent = -7;

// Masses from this power of ten on are too large to be written out.
constexpr int kOverflowExponent = 28;

// A decimal number without sign: significant digits d1 d2 ... and the power
// of ten of d1.
struct SignificantDigits {
    std::string digits;
    int exponent = 0;
};

// |value| as the nearest decimal number of 15 significant digits (halves to
// even), as the platform converts a double to a decimal. Rounding the
// double's exact binary value instead would take true halves such as 0.3925,
// stored as 0.39249999..., down. `value` must be finite.
SignificantDigits fifteenDigitDecimal(double value) {
    // "d.dddddddddddddde+xxx" at most.
    std::array<char, 32> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                   std::chars_format::scientific, kSignificantDigits - 1);
    (void)ec; // the buffer holds every finite double in this form
    std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    std::size_t e = text.find('e');
    SignificantDigits out;
    out.digits.assign(text.substr(0, 1));
    out.digits.append(text.substr(2, e - 2));
    std::from_chars(text.data() + e + 2, text.data() + text.size(), out.exponent);
    if (text[e + 1] == '-') out.exponent = -out.exponent;
    return out;
}

// A decimal number in plain notation: integer digits and fraction digits,
// without sign.
struct DecimalDigits {
    std::string integer;
    std::string fraction;
};

DecimalDigits plainNotation(const SignificantDigits &number) {
    std::size_t count = number.digits.size();
    int integerLength = number.exponent + 1;
    if (integerLength <= 0)
        return {"0", std::string(static_cast<std::size_t>(-integerLength), '0') + number.digits};
    auto split = static_cast<std::size_t>(integerLength);
    if (split >= count) return {number.digits + std::string(split - count, '0'), ""};
    return {number.digits.substr(0, split), number.digits.substr(split)};
}

void dropTrailingZeros(std::string &digits) {
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
}

bool isAllZeros(std::string_view digits) {
    return digits.find_first_not_of('0') == std::string_view::npos;
}

// `number` rounded to `places` decimal places, halves away from zero.
DecimalDigits roundedToPlaces(DecimalDigits number, int places) {
    std::size_t kept = static_cast<std::size_t>(places);
    if (number.fraction.size() <= kept) return number;
    // The first dropped digit decides: 5 or more means at least half a unit
    // of the last kept place, and halves go away from zero.
    bool up = number.fraction[kept] >= '5';
    number.fraction.resize(kept);
    if (!up) return number;
    std::string digits = number.integer + number.fraction;
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9')
        digits[--i] = '0';
    if (i == 0)
        digits.insert(digits.begin(), '1');
    else
        ++digits[i - 1];
    number.integer = digits.substr(0, digits.size() - kept);
    number.fraction = digits.substr(digits.size() - kept);
    return number;
}

// "-" for a negative value unless the digits are all zero: never "-0".
std::string signedText(double value, const DecimalDigits &number) {
    bool isZero = isAllZeros(number.integer) && isAllZeros(number.fraction);
    std::string text = (std::signbit(value) && !isZero) ? "-" : "";
    text += number.integer;
    if (!number.fraction.empty()) text += "." + number.fraction;
    return text;
}

// `value` rounded to `places` decimal places and written with exactly that
// many fraction digits: a zero that the rounding leaves last ("2.120") or
// that the decimal never had ("7.850") is part of the shown precision.
std::string roundedDecimalText(double value, int places) {
    DecimalDigits rounded = roundedToPlaces(plainNotation(fifteenDigitDecimal(value)), places);
    rounded.fraction.resize(static_cast<std::size_t>(places), '0');
    return signedText(value, rounded);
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
    if (!std::isfinite(value)) return std::string(kOverflowText);
    if (fifteenDigitDecimal(value).exponent >= kOverflowExponent) return std::string(kOverflowText);
    return roundedDecimalText(value, places);
}

double roundToPlaces(double value, int places) {
    if (!std::isfinite(value)) return value;
    std::string text = roundedDecimalText(value, places);
    double rounded = 0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return rounded;
}

std::string numberToText(double value) {
    if (!std::isfinite(value)) return std::string(kOverflowText);
    if (value == 0) return "0";
    SignificantDigits number = fifteenDigitDecimal(value);
    dropTrailingZeros(number.digits);
    // Plain notation from 0.0000001 up to the largest number whose 15 digits
    // are all in the integer part; beyond that, zeros would only pad the
    // digits, so they are written with an exponent instead ("1.5e+20").
    if (number.exponent >= kLowestPlainExponent && number.exponent < kSignificantDigits) {
        DecimalDigits plain = plainNotation(number);
        dropTrailingZeros(plain.fraction);
        return signedText(value, plain);
    }
    std::string text = std::signbit(value) ? "-" : "";
    text += number.digits.substr(0, 1);
    if (number.digits.size() > 1) text += "." + number.digits.substr(1);
    char exponent[8];
    std::snprintf(exponent, sizeof exponent, "e%+03d", number.exponent);
    return text + exponent;
}

} // namespace vorn::calc
