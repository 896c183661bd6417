#include "bench_payloads.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

namespace {

uint64_t nextRandom(uint64_t &state) {
    // xorshift64*: fast, fixed sequence for a fixed seed.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
}

std::vector<uint8_t> makeText(size_t size) {
    static const char *const words[] = {
        "the",       "specimen", "load",    "cell",      "machine", "test",   "force",
        "tensile",   "strength", "of",      "and",       "a",       "is",     "in",
        "to",        "with",     "results", "measured",  "steel",   "sample", "elongation",
        "yield",     "point",    "curve",   "stress",    "strain",  "report", "operator",
        "crosshead", "speed",    "grip",    "extension", "modulus", "break",  "value",
        "standard",  "method",   "for",     "each",      "at",      "room",   "temperature"};
    const size_t wordCount = sizeof words / sizeof *words;
    std::vector<uint8_t> out;
    out.reserve(size + 32);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    size_t sentence = 0;
    while (out.size() < size) {
        // Skewed choice: common words come up more often, as in prose.
        uint64_t r = nextRandom(state);
        size_t index = (r % wordCount) * ((r >> 32) % wordCount) / wordCount;
        const char *word = words[index];
        std::string w = word;
        if (sentence == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
        out.insert(out.end(), w.begin(), w.end());
        ++sentence;
        if (sentence > 6 && (r >> 20) % 5 == 0) {
            out.push_back('.');
            out.push_back((r >> 40) % 4 == 0 ? '\n' : ' ');
            sentence = 0;
        } else {
            out.push_back(' ');
        }
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> makeExecutable(size_t size) {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    std::vector<uint8_t> out;
    out.reserve(size);
    while (!image.empty() && out.size() < size) {
        size_t n = std::min(image.size(), size - out.size());
        out.insert(out.end(), image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return out;
}

std::vector<uint8_t> makeRandom(size_t size) {
    std::vector<uint8_t> out(size);
    uint64_t state = 0xD1B54A32D192ED03ull;
    for (auto &byte : out)
        byte = static_cast<uint8_t>(nextRandom(state) >> 56);
    return out;
}

} // namespace

const char *benchPayloadName(BenchPayload kind) {
    switch (kind) {
    case BenchPayload::Text:
        return "text";
    case BenchPayload::Executable:
        return "executable";
    case BenchPayload::Random:
        return "random";
    }
    return "?";
}

const std::vector<uint8_t> &benchPayloadBytes(BenchPayload kind, size_t size) {
    static std::map<std::pair<int, size_t>, std::vector<uint8_t>> cache;
    auto key = std::make_pair(static_cast<int>(kind), size);
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    std::vector<uint8_t> bytes;
    switch (kind) {
    case BenchPayload::Text:
        bytes = makeText(size);
        break;
    case BenchPayload::Executable:
        bytes = makeExecutable(size);
        break;
    case BenchPayload::Random:
        bytes = makeRandom(size);
        break;
    }
    return cache.emplace(key, std::move(bytes)).first->second;
}
