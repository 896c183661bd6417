// The compression method of `fendra create -m`: "stored", "mszip",
// "lzx:15" .. "lzx:21" or "quantum:10" .. "quantum:21" (any case), as the
// cabinet's 16-bit compression type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The compression type for the method text; nullopt for anything else.
std::optional<uint16_t> parseCreateMethod(const std::string &text);
