// Helpers shared by the Quantum decoder tests: decoding a folder through
// the interface, a reference decoder for token lists, and test payloads.
#pragma once

#include "quantum_encoder.h"

#include <cstdint>
#include <vector>

// Decodes the blocks in order with one decompress call each; the first
// non-zero result is returned, else 0, with the output appended to `out`.
int decodeBlocks(void *handle, const std::vector<QuantumBlock> &blocks, std::vector<uint8_t> &out);

// Creates a context with the test host (window of 2^bits bytes) or fails the test.
void *createContext(int windowBits);

// What the tokens mean: the reference output that the decoder must produce.
std::vector<uint8_t> expandTokens(const std::vector<QuantumToken> &tokens);

// Groups tokens into blocks of at most `blockSize` output bytes (tokens are
// not split) and encodes them with one encoder.
std::vector<QuantumBlock> encodeTokens(int windowBits, const std::vector<QuantumToken> &tokens,
                                       uint32_t blockSize = 32768);

enum class Payload { Empty, Text, Random, Runs, Structured };
const char *payloadName(Payload payload);
std::vector<uint8_t> makePayload(Payload payload, size_t size, uint32_t seed = 1);
