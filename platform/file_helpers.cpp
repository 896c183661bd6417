#include "file_helpers.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vorn::platform {

std::string folderOf(const std::string &path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool readWholeFile(const std::string &path, std::string &bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int createFileBeside(const std::string &path, std::string &tempName) {
    tempName = folderOf(path) + ".vorn-partial-XXXXXX";
    return mkstemp(tempName.data());
}

} // namespace vorn::platform
