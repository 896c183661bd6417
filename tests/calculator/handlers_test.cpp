/*
 * Checks each mass and area handler by feeding it box texts keyed by box name and comparing the
 * returned text exactly. Every case names a handler, its texts and the expected string, and
 * runCases drives them all through one loop, so a failure reports the case's description. Mass
 * results carry three places and sphere mass four; rectangle and cuboid areas come in a short
 * general form while the other areas keep fixed places. Unreadable or missing input gives a zero
 * in the handler's own format, and a value too large to write gives the overflow text.
 */
#include "core/area_handlers.h"
#include "core/mass_handlers.h"
#include "core/numeric_text.h"

#include <gtest/gtest.h>

namespace vorn::calc {
namespace {

// One row of a table: the handler is a plain function pointer from the page's texts to the text
// its result box would show, so any handler with that signature fits.
struct HandlerCase {
    const char *what;
    std::string (*handler)(const PageTexts &);
    // A box left out of the list gives the same zero as an empty one, as the empty rectangle case
    // relies on.
    PageTexts texts;
    // Compared as whole text, so trailing zeros and the sign count.
    const char *expected;
};

// EXPECT_EQ keeps going after a mismatch, so one run reports every failing case, each tagged with
// its description.
void runCases(const std::vector<HandlerCase> &cases) {
    for (const HandlerCase &c : cases)
        EXPECT_EQ(c.handler(c.texts), c.expected) << c.what;
}

// The tube cases pin the bore as outer diameter minus twice the wall and the mass as full bar
// minus bore bar, and both may go negative: outer 10 with wall 20 gives bore −30, so 0.616225 − 9
// × 0.616225 prints as −4.930. Bar masses scale with the diameter squared: 10 gives 0.616, 20
// gives 2.465 (4 × 0.616225 = 2.4649), 100 gives 61.6225.
TEST(MassHandlers, ComputeTheMassOfEachShape) {
    runCases({
        {"plate 1 m² × 1 mm steel",
         plateMass,
         {{"chang", "1000"}, {"kuan", "1000"}, {"gao", "1"}, {"midu01", "钢铁"}},
         "7.850"},
        {"plate 2000 × 1000 × 10 steel",
         plateMass,
         {{"chang", "2000"}, {"kuan", "1000"}, {"gao", "10"}, {"midu01", "钢铁"}},
         "157.000"},
        {"plate asbestos",
         plateMass,
         {{"chang", "100"}, {"kuan", "100"}, {"gao", "10"}, {"midu01", "石棉"}},
         "0.130"},
        {"round bar 20 × 1000",
         roundBarMass,
         {{"zhijing", "20"}, {"changdu", "1000"}, {"midu", "圆钢棒"}},
         "2.465"},
        {"round bar 10 × 1000",
         roundBarMass,
         {{"zhijing", "10"}, {"changdu", "1000"}, {"midu", "圆钢棒"}},
         "0.616"},
        {"hexagonal bar 20 × 1000",
         hexBarMass,
         {{"zhijing03", "20"}, {"changdu03", "1000"}, {"midu03", "普通钢棒"}},
         "2.719"},
        {"tube 50/5 × 1000",
         tubeMass,
         {{"waijing", "50"}, {"bihou", "5"}, {"changdu04", "1000"}, {"midu04", "钢管"}},
         "5.546"},
        {"tube with bore 0 is a round bar",
         tubeMass,
         {{"waijing", "10"}, {"bihou", "5"}, {"changdu04", "1000"}, {"midu04", "钢管"}},
         "0.616"},
        {"tube with negative bore",
         tubeMass,
         {{"waijing", "10"}, {"bihou", "20"}, {"changdu04", "1000"}, {"midu04", "钢管"}},
         "-4.930"},
        {"tube without outer diameter",
         tubeMass,
         {{"waijing", ""}, {"bihou", "5"}, {"changdu04", "1000"}, {"midu04", "钢管"}},
         "-0.616"},
        {"sphere 100", sphereMass, {{"dqq", "100"}, {"miduq", "钢材"}}, "4.1082"},
        {"sphere 10 (four places)", sphereMass, {{"dqq", "10"}, {"miduq", "钢材"}}, "0.0041"},
        // Users' plates and bars whose true mass ends on a half: stored as
        // 0.39249999..., 61.62249999... and 849.76249999..., they round up as
        // the decimals they are.
        {"plate 10 × 500 × 10 steel",
         plateMass,
         {{"chang", "10"}, {"kuan", "500"}, {"gao", "10"}, {"midu01", "钢铁"}},
         "0.393"},
        {"plate 4330 × 2500 × 10 steel",
         plateMass,
         {{"chang", "4330"}, {"kuan", "2500"}, {"gao", "10"}, {"midu01", "钢铁"}},
         "849.763"},
        {"round bar 100 × 1000 steel",
         roundBarMass,
         {{"zhijing", "100"}, {"changdu", "1000"}, {"midu", "圆钢棒"}},
         "61.623"},
        // 2.1195 rounds up to a last digit 0, which stays.
        {"plate 1500 × 12 × 15 steel",
         plateMass,
         {{"chang", "1500"}, {"kuan", "12"}, {"gao", "15"}, {"midu01", "钢铁"}},
         "2.120"},
    });
}

// Each handler falls back to zero when the material is missing or belongs to another page's list,
// or when a dimension is unreadable; the zero keeps the handler's places. An empty wall makes the
// bore equal the outer diameter, so bar minus bore is exactly zero. 1e200 × 1e200 overflows the
// double to infinity, which comes out as the overflow text.
TEST(MassHandlers, MissingOrUnreadableInputGivesZero) {
    runCases({
        {"plate without material",
         plateMass,
         {{"chang", "1000"}, {"kuan", "1000"}, {"gao", "1"}},
         "0.000"},
        {"round bar without material",
         roundBarMass,
         {{"zhijing", "20"}, {"changdu", "1000"}},
         "0.000"},
        {"hexagonal bar with a material of another page",
         hexBarMass,
         {{"zhijing03", "20"}, {"changdu03", "1000"}, {"midu03", "钢铁"}},
         "0.000"},
        {"tube without material",
         tubeMass,
         {{"waijing", "50"}, {"bihou", "5"}, {"changdu04", "1000"}},
         "0.000"},
        {"sphere without material", sphereMass, {{"dqq", "100"}}, "0.0000"},
        {"plate with letters",
         plateMass,
         {{"chang", "abc"}, {"kuan", "1000"}, {"gao", "1"}, {"midu01", "钢铁"}},
         "0.000"},
        {"round bar with empty length",
         roundBarMass,
         {{"zhijing", "20"}, {"changdu", ""}, {"midu", "圆钢棒"}},
         "0.000"},
        {"hexagonal bar with letters",
         hexBarMass,
         {{"zhijing03", "x"}, {"changdu03", "1000"}, {"midu03", "普通钢棒"}},
         "0.000"},
        {"tube with empty length",
         tubeMass,
         {{"waijing", "50"}, {"bihou", "5"}, {"changdu04", ""}, {"midu04", "钢管"}},
         "0.000"},
        {"tube with empty wall has no mass",
         tubeMass,
         {{"waijing", "50"}, {"bihou", ""}, {"changdu04", "1000"}, {"midu04", "钢管"}},
         "0.000"},
        {"sphere with letters", sphereMass, {{"dqq", "ten"}, {"miduq", "钢材"}}, "0.0000"},
        {"plate too large to write",
         plateMass,
         {{"chang", "1e200"}, {"kuan", "1e200"}, {"gao", "1"}, {"midu01", "钢铁"}},
         "溢出"},
    });
}

// Cases whose last digit shows the exact constants and order of evaluation.
TEST(MassHandlers, LastDigitFollowsTheWrittenFormula) {
    // These expectations depend on the rounding of each intermediate product, so reordering a
    // handler's multiplications or changing a constant moves the printed last digit.
    runCases({
        {"large sphere", sphereMass, {{"dqq", "12690.7"}, {"miduq", "钢材"}}, "8396625.5824"},
        // K = 1.3333333333333335; the double nearest to 4/3 would give ...1739.
        {"sphere with the tool's K",
         sphereMass,
         {{"dqq", "12115.7"}, {"miduq", "钢材"}},
         "7306234.1740"},
        {"tube whose mass ends on a half (12.3245)",
         tubeMass,
         {{"waijing", "45"}, {"bihou", "20"}, {"changdu04", "1000"}, {"midu04", "钢管"}},
         "12.325"},
        // Full bar minus bore leaves 36.97349999999994; the annulus formula
        // π·(R² − r²) would give 36.974.
        {"tube as bar minus bore",
         tubeMass,
         {{"waijing", "256"}, {"bihou", "6"}, {"changdu04", "1000"}, {"midu04", "钢管"}},
         "36.973"},
    });
}

// A 1000 × 500 rectangle gives 0.5, so square millimetres scale by 10⁻⁶; below 10⁻⁷ the text turns
// to exponent form, as in 1e-09. The cuboid's 2·(100·50 + 50·20 + 100·20) = 16000 gives 1.6, and
// the cylinder's 2·π·10² + π·20·100 ≈ 6911.5 gives 0.6912, so those two scale by 10⁻⁴.
TEST(AreaHandlers, ComputeEachArea) {
    runCases({
        {"rectangle 1000 × 500", rectangleArea, {{"l", "1000"}, {"w", "500"}}, "0.5"},
        {"rectangle 2000 × 1500", rectangleArea, {{"l", "2000"}, {"w", "1500"}}, "3"},
        {"rectangle empty", rectangleArea, {}, "0"},
        {"rectangle 1000 × 800, no binary noise",
         rectangleArea,
         {{"l", "1000"}, {"w", "800"}},
         "0.8"},
        {"rectangle 10 × 23", rectangleArea, {{"l", "10"}, {"w", "23"}}, "0.00023"},
        {"rectangle 1 × 1 × 10⁻³", rectangleArea, {{"l", "1"}, {"w", "0.001"}}, "1e-09"},
        {"cuboid 100 × 50 × 20", cuboidSurface, {{"a", "100"}, {"b", "50"}, {"c", "20"}}, "1.6"},
        {"cylinder 20 × 100", cylinderSurface, {{"dd", "20"}, {"hh", "100"}}, "0.6912"},
        {"sphere 100", sphereSurface, {{"qd", "100"}}, "3.1416"},
        {"sphere 10", sphereSurface, {{"qd", "10"}}, "0.0314"},
        {"hexagonal bar 20 × 1000", hexBarSurface, {{"ld", "20"}, {"lh", "1000"}}, "6.998"},
        {"tube 50/5 × 1000", tubeSurface, {{"ga", "50"}, {"gb", "5"}, {"gh", "1000"}}, "28.401"},
        {"tube with bore 0", tubeSurface, {{"ga", "10"}, {"gb", "5"}, {"gh", "100"}}, "0.330"},
        // 4.0035 is stored as 4.00349999...: the half goes up.
        {"tube ending on a half", tubeSurface, {{"ga", "30"}, {"gb", "5"}, {"gh", "250"}}, "4.004"},
        {"tube with letters", tubeSurface, {{"ga", "abc"}, {"gb", ""}, {"gh", "100"}}, "0.000"},
        {"cylinder too large", cylinderSurface, {{"dd", "1e200"}, {"hh", "1e200"}}, "溢出"},
    });
}

} // namespace
} // namespace vorn::calc
