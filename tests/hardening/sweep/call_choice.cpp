/*
 * Turns environment variables into a choice of which counted calls a sweep hits, then expands that
 * choice into ascending call numbers for a given total. `fromEnvironment` reads the variables
 * once, `calls` produces the numbers, and `describe` words the same choice for output. An explicit
 * list wins over a stride, and a stride wins over the default sample. The sample's seed is hashed
 * from a name, so one name gives the same picks on any machine.
 */
#include "call_choice.h"

#include <QStringList>
#include <algorithm>
#include <random>

namespace vorn::sweep {
namespace {

constexpr long kEvenlySpread = 9;
constexpr long kSeededPicks = 3;

// FNV-1a of the name: a seed that stays the same across runs and machines (qHash is
// seeded per process).
std::uint32_t seedOf(const QString &name) {
    std::uint32_t hash = 2166136261u;
    for (const char byte : name.toUtf8()) {
        hash ^= std::uint8_t(byte);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

CallChoice CallChoice::fromEnvironment() {
    CallChoice choice;
#ifdef VORN_SWEEP_FIRST_CALL_ONLY
    choice.listed.push_back(1); // a sanitizer build's smoke run; VORN_SWEEP_AT overrides it
    // Any sweep variable clears the default first call, even a variable that turns out empty or
    // invalid.
    if (qEnvironmentVariableIsSet("VORN_SWEEP_AT") || qEnvironmentVariableIsSet("VORN_SWEEP") ||
        qEnvironmentVariableIsSet("VORN_SWEEP_STRIDE"))
        choice.listed.clear();
#endif
    for (const QString &number :
         qEnvironmentVariable("VORN_SWEEP_AT").split(u',', Qt::SkipEmptyParts))
        if (const long at = number.trimmed().toLong(); at > 0) choice.listed.push_back(at);
    if (qEnvironmentVariable("VORN_SWEEP") == QLatin1String("full")) choice.stride = 1;
    // Read after VORN_SWEEP, so a valid stride overrides "full".
    if (const long stride = qEnvironmentVariableIntValue("VORN_SWEEP_STRIDE"); stride > 0)
        choice.stride = stride;
    return choice;
}

QString CallChoice::describe() const {
    if (!listed.empty()) return QStringLiteral("the calls listed in VORN_SWEEP_AT");
    if (stride == 1) return QStringLiteral("every call");
    if (stride > 1) return QStringLiteral("every %1-th call").arg(stride);
    return QStringLiteral("a sample of %1 calls per scenario and mode (VORN_SWEEP=full: every "
                          "call, VORN_SWEEP_STRIDE=K: every K-th)")
        .arg(kEvenlySpread + kSeededPicks);
}

std::vector<long> CallChoice::calls(long total, const QString &seedName) const {
    // The list ignores `total`, so numbers past it are kept.
    if (!listed.empty()) return listed;
    std::vector<long> numbers;
    if (total <= 0) return numbers;
    if (stride > 0) {
        for (long at = 1; at <= total; at += stride)
            numbers.push_back(at);
        return numbers;
    }
    // With total 100 this gives 1, 13, 25, 38, 50, 62, 75, 87, 100; with total 1 every entry is 1.
    for (long i = 0; i < kEvenlySpread; ++i)
        numbers.push_back(1 + i * (total - 1) / (kEvenlySpread - 1));
    // mt19937's output is fixed by the standard; the distributions are not, hence the
    // plain remainder.
    std::mt19937 generator(seedOf(seedName));
    for (long i = 0; i < kSeededPicks; ++i)
        numbers.push_back(1 + long(generator() % std::uint32_t(total)));
    std::sort(numbers.begin(), numbers.end());
    // Seeded picks can repeat spread ones; duplicates go.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

} // namespace vorn::sweep
