// Real bytes for the compression benchmark: files this machine already has,
// picked by a fixed rule so that runs on one machine compare.
//
// Headers: regular files under /usr/include, in sorted path order, until 4 MB
// are collected. Libraries: distinct shared libraries (regular files named
// lib*.so*, not links, one per inode, each at most 4 MB so that one giant
// library does not make the whole corpus) directly under
// /usr/lib/x86_64-linux-gnu, in sorted path order, until 4 MB are collected.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SystemCorpus {
    std::string name; // "headers" or "libraries"
    std::vector<uint8_t> bytes;
    size_t files = 0;
};

// Both corpora; one is empty when the machine lacks its folder.
std::vector<SystemCorpus> loadSystemCorpora();
