#include "lzx_encoder.h"

#include "block_splitter.h"
#include "e8_translation.h"
#include "lazy_parser.h"
#include "stream_encoder.h"

#include <algorithm>
#include <stdexcept>

namespace lzxenc {
namespace {

// Output bytes parsed at a time before the block splitter looks at them, and
// the most a block may hold (its symbols are kept until it is written).
constexpr size_t kSplitChunk = 16384;
constexpr size_t kMaxBlockSize = size_t{1} << 20;

void checkOptions(const Options &options) {
    if (options.frameSize == 0 || options.frameSize > 32768)
        throw std::invalid_argument("frame size outside 1..32768");
}

// Adds `length` bytes at `pos` copied from `distance` back: a match, or a
// literal when a single byte is left.
void addPiece(std::vector<Token> &out, const std::vector<uint8_t> &stream, size_t pos,
              uint32_t length, uint32_t distance) {
    if (length >= 2)
        out.push_back(Token::match(length, distance));
    else
        out.push_back(Token::literal(stream[pos]));
}

} // namespace

Encoded compress(const std::vector<uint8_t> &data, const Options &options) {
    checkOptions(options);
    if (options.kinds.empty() || options.blockSize == 0)
        throw std::invalid_argument("no block kinds or zero block size");
    std::vector<uint8_t> stream = data;
    if (options.e8FileSize) applyE8Translation(stream, options.frameSize, options.e8FileSize);

    const std::vector<Token> tokens = findMatches(stream, options.windowBits);
    StreamEncoder encoder(options, stream);

    // Cut the parse into blocks; a match that crosses a block end is split.
    size_t next = 0;              // index of the next token
    std::optional<Token> carried; // the rest of a split match
    size_t pos = 0;
    for (size_t block = 0; pos < stream.size(); ++block) {
        const uint32_t size =
            static_cast<uint32_t>(std::min<size_t>(options.blockSize, stream.size() - pos));
        const size_t end = pos + size;
        std::vector<Token> blockTokens;
        size_t at = pos;
        while (at < end) {
            const Token token = carried ? *carried : tokens[next++];
            carried.reset();
            const uint32_t length = token.length ? token.length : 1;
            if (at + length <= end) {
                blockTokens.push_back(token);
                at += length;
                continue;
            }
            const uint32_t head = static_cast<uint32_t>(end - at);
            addPiece(blockTokens, stream, at, head, token.value);
            carried = length - head >= 2 ? Token::match(length - head, token.value)
                                         : Token::literal(stream[end]);
            at = end;
        }
        const BlockKind kind = options.kinds[block % options.kinds.size()];
        encoder.writeBlock(kind, blockTokens, pos, size, std::nullopt);
        pos = end;
    }
    Encoded out = encoder.finish();
    out.output = data;
    return out;
}

Encoded compressFolder(const std::vector<uint8_t> &data, int windowBits) {
    Options options;
    options.windowBits = windowBits;
    std::vector<uint8_t> translated; // a copy only when E8 translation pays
    if (looksLikeX86Code(data)) {
        options.e8FileSize = e8TranslationSize(data.size());
        translated = data;
        applyE8Translation(translated, options.frameSize, options.e8FileSize);
    }
    const std::vector<uint8_t> &stream = options.e8FileSize ? translated : data;
    StreamEncoder encoder(options, stream);
    LazyParser parser(stream, windowBits);

    // Parse chunk by chunk; a chunk whose statistics differ enough from the
    // block so far starts a new block.
    std::vector<Token> block, chunk;
    SymbolStatistics blockStats, chunkStats;
    size_t blockStart = 0, at = 0;
    auto endBlock = [&] {
        if (at > blockStart)
            encoder.writeBestBlock(block, blockStart, static_cast<uint32_t>(at - blockStart));
        block.clear();
        blockStats.clear();
        blockStart = at;
    };
    while (at < stream.size()) {
        chunk.clear();
        const size_t chunkEnd = parser.parseUntil(at + kSplitChunk, chunk);
        chunkStats.clear();
        chunkStats.add(chunk);
        if (!block.empty() && (at - blockStart + kSplitChunk > kMaxBlockSize ||
                               startsNewBlock(blockStats, chunkStats)))
            endBlock();
        block.insert(block.end(), chunk.begin(), chunk.end());
        blockStats.add(chunkStats);
        at = chunkEnd;
    }
    endBlock();
    return encoder.finish();
}

Encoded encodePlan(const std::vector<PlanBlock> &plan, const Options &options) {
    checkOptions(options);
    // The stream's bytes first, so that literals split from matches are known.
    std::vector<uint8_t> stream;
    std::vector<size_t> starts;
    for (const PlanBlock &block : plan) {
        starts.push_back(stream.size());
        for (const Token &token : block.tokens) {
            if (token.length == 0) {
                stream.push_back(static_cast<uint8_t>(token.value));
                continue;
            }
            if (token.value == 0 || token.value > stream.size())
                throw std::invalid_argument("match reaches before the stream start");
            for (uint32_t i = 0; i < token.length; ++i)
                stream.push_back(stream[stream.size() - token.value]);
        }
    }
    starts.push_back(stream.size());

    StreamEncoder encoder(options, stream);
    for (size_t b = 0; b < plan.size(); ++b)
        encoder.writeBlock(plan[b].kind, plan[b].tokens, starts[b],
                           static_cast<uint32_t>(starts[b + 1] - starts[b]), plan[b].repeats);
    Encoded out = encoder.finish();
    out.output = std::move(stream);
    return out;
}

} // namespace lzxenc
