/*
 * Both macros come from the build; the name must be a string literal to be spliced in.
 */
#include "program_version.h"

namespace vorn {

const char *projectVersion() {
    return VORN_PROJECT_VERSION;
}

std::string versionLine(std::string_view program) {
    std::string line(program);
    line += " (" VORN_PROJECT_NAME ") ";
    line += projectVersion();
    return line;
}

} // namespace vorn
