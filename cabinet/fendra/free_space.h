// How much a folder's file system can still take, as a provider that the
// extraction session asks before it writes anything. Tests hand the session
// a provider of their own to stand for a small file system.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Bytes an unprivileged writer may still put on the file system that holds
// folder; nothing when it cannot be told.
using FreeSpaceProvider = std::function<std::optional<uint64_t>(const std::string &folder)>;

// statvfs of folder, or of its nearest existing parent when folder does not
// exist yet (it will be created on that file system).
std::optional<uint64_t> fileSystemFreeSpace(const std::string &folder);
