#pragma once
// Builds an installation medium: the package cabinet (MSZIP unless another
// method is chosen) made from a payload folder, setup.ini turned from UTF-8 into UTF-16LE with its
// mark and CR LF line ends, the licence texts likewise (without the mark, as they are format
// patterns), and the programs and libraries that run the installation, copied beside it.

#include "compression_method.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::packager {

struct MediumSources {
    std::string setupIni;              // UTF-8 text file
    std::vector<std::string> licences; // UTF-8 text files, keep their names
    std::string payload;               // folder whose tree goes into the cabinet
    std::vector<std::string> programs; // copied without debug information (setup, libraries,
                                       // tools), under the name the path gives
    std::string output;                // the medium's folder, created when missing
    uint16_t compressionType = cabwriter::kTypeMszip; // the cabinet's folder type
};

// UTF-8 text (with or without its mark) as UTF-16LE with CR LF line ends.
std::string utf16LeText(const std::string &utf8, bool withMark);

// The cabinet's name: [Product] DataFile of the UTF-8 setup.ini.
std::string dataFileOf(const std::string &setupIniUtf8);

// Builds the medium; false with a message in *error on failure. Each program that had
// to be copied with its debug information adds a line to *notes.
bool buildMedium(const MediumSources &sources, std::string *error,
                 std::vector<std::string> *notes = nullptr);

} // namespace vorn::packager
