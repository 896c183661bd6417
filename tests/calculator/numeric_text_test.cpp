#include "core/numeric_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorn::calc {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(TextToNumber, AcceptsPlainNumbersAndGivesZeroForAnythingElse) {
    struct Case {
        const char *text;
        double expected;
    } cases[] = {
        {"", 0},       {"   ", 0},        {"abc", 0},        {"12", 12},
        {" 12\t", 12}, {"-3.5", -3.5},    {"+.5", 0.5},      {"7.", 7},
        {"1e3", 1000}, {"2.5E-2", 0.025}, {"12abc", 0},      {"12 mm", 0},
        {"1,000", 0},  {"1 000", 0},      {"inf", 0},        {"nan", 0},
        {"0x10", 0},   {".", 0},          {"-", 0},          {"e5", 0},
        {"1e", 0},     {"1e+", 0},        {"--1", 0},        {"0.1", 0.1},
        {"1e-400", 0}, {"1e400", kInf},   {"-1e400", -kInf}, {"0.0001e400", kInf},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(textToNumber(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(MassToText, RoundsTheFifteenDigitDecimalHalvesAwayFromZero) {
    struct Case {
        double value;
        int places;
        const char *expected;
    } cases[] = {
        {7.85, 3, "7.850"},    // always all the places
        {157.0, 3, "157.000"}, // also for a whole number
        {2.4649, 3, "2.465"},
        {0.0625, 3, "0.063"}, // exact tie goes away from zero
        {-0.0625, 3, "-0.063"},
        // Doubles stored just below a half whose 15-digit decimal is the half.
        {0.39249999999999996, 3, "0.393"},
        {849.7624999999999, 3, "849.763"},
        // Halves that round up to a last digit 0 keep that zero.
        {2.1195, 3, "2.120"}, // stored as 2.11949999...
        {-2.1195, 3, "-2.120"},
        {0.0995, 3, "0.100"},
        {1.2995, 3, "1.300"},
        {0.00995, 4, "0.0100"},
        {3.99995, 4, "4.0000"},
        {9.9995, 3, "10.000"},              // carry into the units
        {0.9995, 3, "1.000"},               // stored just above the half
        {0.39249999999999, 3, "0.392"},     // below the half within 15 digits
        {8396625.58235, 4, "8396625.5824"}, // 15 digits leave 8 fraction digits
        {999.9996, 3, "1000.000"},
        {0.0004999, 3, "0.000"},
        {-0.0001, 3, "0.000"}, // never "-0.000"
        {-0.0, 3, "0.000"},
        {-4.93, 3, "-4.930"},
        {0.00004, 4, "0.0000"},
        {0.00005, 4, "0.0001"},
        {1e27, 3, "1000000000000000000000000000.000"}, // 15 digits, zeros after them
        {9.999999999999999e27, 3, "溢出"},             // its 15-digit decimal is 1e28
        {1e28, 3, "溢出"},
        {-1e300, 3, "溢出"},
        {kInf, 3, "溢出"},
        {-kInf, 4, "溢出"},
        {kNaN, 3, "溢出"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(massToText(c.value, c.places), c.expected) << c.value << " to " << c.places;
    }
}

TEST(RoundToPlaces, StoresTheRoundedDecimalAsNearestDouble) {
    EXPECT_EQ(roundToPlaces(0.691150372, 4), 0.6912);
    EXPECT_EQ(roundToPlaces(0.00005, 4), 0.0001);
    EXPECT_EQ(roundToPlaces(0.39249999999999996, 3), 0.393); // the half as 15 digits
    EXPECT_EQ(roundToPlaces(2.1195, 3), 2.12);               // up to a last digit 0
    EXPECT_EQ(roundToPlaces(-3.14159, 4), -3.1416);
    EXPECT_EQ(roundToPlaces(1e300, 4), 1e300);
    EXPECT_EQ(roundToPlaces(kInf, 4), kInf);
    EXPECT_TRUE(std::isnan(roundToPlaces(kNaN, 4)));
}

TEST(NumberToText, WritesAtMostFifteenSignificantDigits) {
    struct Case {
        double value;
        const char *expected;
    } cases[] = {
        {0.5, "0.5"},
        {3.0, "3"},
        {-0.0, "0"},
        {1.6, "1.6"},
        {(1000.0 * 800.0) * 0.000001, "0.8"},  // 0.7999999999999999
        {(10.0 * 23.0) * 0.000001, "0.00023"}, // 0.00022999999999999998
        {0.1 + 0.2, "0.3"},
        {-28.5, "-28.5"},
        {0.0001, "0.0001"},
        {1e-7, "0.0000001"},
        {1.23456789012345e-7, "0.000000123456789012345"},
        {1e-8, "1e-08"},
        {-1.5e-9, "-1.5e-09"},
        {4.9e-324, "4.94065645841247e-324"},
        {999999999999999.0, "999999999999999"},
        {123456789.12345678, "123456789.123457"},
        {9.999999999999999e14, "1e+15"}, // rounds up to 16 digits
        {1.2345678901234568e20, "1.23456789012346e+20"},
        {1e21, "1e+21"},
        {-1.5e300, "-1.5e+300"},
        {kInf, "溢出"},
        {kNaN, "溢出"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(numberToText(c.value), c.expected) << c.value;
        if (std::isfinite(c.value)) {
            // The text reads back within half a unit of its 15th digit.
            double back = textToNumber(numberToText(c.value));
            EXPECT_LE(std::fabs(back - c.value), std::fabs(c.value) * 5e-15) << c.value;
        }
    }
}

} // namespace
} // namespace vorn::calc
