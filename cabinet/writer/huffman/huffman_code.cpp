/*
 * Builds length-limited Huffman codes. A tree over the used symbols gives each symbol's depth as
 * its length, and the weights are halved and the tree rebuilt until no length exceeds the limit.
 * canonicalCodes then derives the code values from the lengths alone.
 */
#include "huffman_code.h"

#include <algorithm>
#include <queue>

namespace huffman {
namespace {

// Depth of every leaf of a Huffman tree over the used symbols.
std::vector<uint8_t> treeDepths(const std::vector<uint32_t> &frequencies) {
    struct Node {
        uint64_t weight;
        int left, right; // -1 for leaves
    };
    std::vector<Node> nodes;
    using Item = std::pair<uint64_t, int>; // weight, node index
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    std::vector<int> leafOf(frequencies.size(), -1);
    for (size_t s = 0; s < frequencies.size(); ++s) {
        if (!frequencies[s]) continue;
        leafOf[s] = static_cast<int>(nodes.size());
        nodes.push_back({frequencies[s], -1, -1});
        queue.push({frequencies[s], leafOf[s]});
    }
    // Pops the two lightest nodes, with ties going to the lower index, and appends their parent,
    // so every parent lies after its children and the last node is the root.
    while (queue.size() > 1) {
        auto [wa, a] = queue.top();
        queue.pop();
        auto [wb, b] = queue.top();
        queue.pop();
        nodes.push_back({wa + wb, a, b});
        queue.push({wa + wb, static_cast<int>(nodes.size() - 1)});
    }
    std::vector<int> depth(nodes.size(), 0);
    // Walking back from the root sets each child's depth from its parent's, which is already
    // final.
    for (int n = static_cast<int>(nodes.size()) - 1; n >= 0; --n) {
        if (nodes[n].left < 0) continue;
        depth[nodes[n].left] = depth[n] + 1;
        depth[nodes[n].right] = depth[n] + 1;
    }
    std::vector<uint8_t> lengths(frequencies.size(), 0);
    for (size_t s = 0; s < frequencies.size(); ++s)
        if (leafOf[s] >= 0) lengths[s] = static_cast<uint8_t>(std::min(depth[leafOf[s]], 255));
    return lengths;
}

} // namespace

HuffmanCode makeHuffmanCode(const std::vector<uint32_t> &frequencies, int maxLength) {
    std::vector<uint32_t> weights = frequencies;
    const auto used = std::count_if(weights.begin(), weights.end(), [](uint32_t f) { return f; });
    if (used == 1) {
        // One symbol alone would be an incomplete code: give it a partner.
        const size_t only = static_cast<size_t>(
            std::find_if(weights.begin(), weights.end(), [](uint32_t f) { return f; }) -
            weights.begin());
        // The partner takes index 1 when the lone symbol is 0 and index 0 otherwise, so both get
        // length 1.
        weights[only == 0 ? 1 : 0] = 1;
    }

    HuffmanCode code;
    for (;;) {
        code.lengths = used ? treeDepths(weights) : std::vector<uint8_t>(weights.size(), 0);
        // With limit 3, weights 1,1,2,4,8 give lengths 4,4,3,2,1. Halving with rounding up gives
        // 1,1,1,2,4, hence lengths 3,3,3,3,1. Rounding up keeps every used weight above zero.
        if (*std::max_element(code.lengths.begin(), code.lengths.end()) <= maxLength) break;
        // Too deep: flatten the weights and build again.
        for (auto &w : weights)
            if (w) w = (w + 1) / 2;
    }

    code.codes = canonicalCodes(code.lengths);
    return code;
}

std::vector<uint32_t> canonicalCodes(const std::vector<uint8_t> &lengths) {
    // Shorter codes first, within a length by symbol.
    uint32_t count[33] = {};
    for (uint8_t len : lengths)
        ++count[len];
    count[0] = 0;
    uint32_t next[33] = {};
    uint32_t value = 0;
    for (int len = 1; len <= 32; ++len) {
        // Each length's first code follows the shorter codes, doubled, and count[0] was cleared so
        // unused symbols shift nothing. For lengths 3,3,3,3,1, symbol 4 gets 0 and symbols 0 to 3
        // get 4 to 7.
        value = (value + count[len - 1]) << 1;
        next[len] = value;
    }
    std::vector<uint32_t> codes(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    return codes;
}

} // namespace huffman
