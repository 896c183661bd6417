/*
 * Turns the -m text into a cabinet compression type. The text is lowercased, then matched against
 * "stored" and "mszip", or against "lzx:" or "quantum:" followed by a window exponent within that
 * method's range, which cabwriter folds into the type.
 */
#include "create_method.h"

#include "cab_writer.h"

#include <algorithm>
#include <cctype>

namespace {

// Window exponents the two window-based methods accept.
constexpr int kLzxMinWindow = 15, kLzxMaxWindow = 21;
constexpr int kQuantumMinWindow = 10, kQuantumMaxWindow = 21;

// The window exponent after "name:" in text, when it is a plain decimal
// number within [low, high].
std::optional<int> windowOf(const std::string &text, const std::string &name, int low, int high) {
    const std::string prefix = name + ":";
    if (text.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string digits = text.substr(prefix.size());
    // Only one or two digits pass, so stoi cannot overflow and "lzx:016" is refused. Then
    // "quantum:9" fails the range check, while "lzx:21" gives 21.
    if (digits.empty() || digits.size() > 2 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    int bits = std::stoi(digits);
    if (bits < low || bits > high) return std::nullopt;
    return bits;
}

} // namespace

std::optional<uint16_t> parseCreateMethod(const std::string &given) {
    // Matching works on a lowercased copy, so "LZX:21" and "MSZIP" are accepted.
    std::string text = given;
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (text == "stored") return cabwriter::kTypeStored;
    if (text == "mszip") return cabwriter::kTypeMszip;
    if (auto bits = windowOf(text, "lzx", kLzxMinWindow, kLzxMaxWindow))
        return cabwriter::lzxType(*bits);
    if (auto bits = windowOf(text, "quantum", kQuantumMinWindow, kQuantumMaxWindow))
        return cabwriter::quantumType(*bits);
    return std::nullopt;
}
