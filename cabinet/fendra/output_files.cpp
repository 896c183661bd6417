#include "output_files.h"

#include <ctime>

namespace outputfiles {

namespace {

const char kLeadsOutside[] = "its name leads outside the destination";

// Why the name (with '/' between folders) cannot be written, or nullptr.
const char *nameProblem(const std::string &name) {
    if (name.empty()) return "its name is empty";
    if (name[0] == '/' || (name.size() >= 2 && name[1] == ':')) return kLeadsOutside;
    size_t start = 0;
    for (;;) {
        size_t end = name.find('/', start);
        std::string part = name.substr(start, end == std::string::npos ? end : end - start);
        if (part == "..") return kLeadsOutside;
        // Not a way out, but the file would land under a name other than
        // its own (a, two backslashes, b as a/b) or on its folder (dir and a
        // backslash): refused, with a reason of its own.
        if (part.empty())
            return "its name has an empty part (two backslashes in a row, or one at its end)";
        if (part == ".") return "its name has a '.' part";
        if (end == std::string::npos) return nullptr;
        start = end + 1;
    }
}

} // namespace

bool safeRelativeName(const char *entryName, std::string *relative, const char **why) {
    std::string name = entryName;
    for (char &c : name)
        if (c == '\\') c = '/';
    const char *problem = nameProblem(name);
    if (why) *why = problem;
    if (problem) return false;
    *relative = std::move(name);
    return true;
}

bool outputPath(const std::string &destination, const std::string &relative, size_t limit,
                std::string *path) {
    std::string result = destination;
    if (!result.empty() && result.back() != '/') result += '/';
    result += relative;
    if (result.size() + 1 > limit) return false;
    *path = std::move(result);
    return true;
}

bool dosToUnixTime(uint16_t date, uint16_t time, int64_t *seconds) {
    int day = date & 0x1F, month = (date >> 5) & 0x0F, year = 1980 + (date >> 9);
    int second = (time & 0x1F) * 2, minute = (time >> 5) & 0x3F, hour = time >> 11;
    if (day < 1 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) return false;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == std::time_t(-1)) return false;
    if (tm.tm_mday != day) return false; // 31 February and the like
    *seconds = int64_t(t);
    return true;
}

void splitCabinetPath(const std::string &cabinetPath, std::string *folder, std::string *name) {
    size_t slash = cabinetPath.rfind('/');
    *folder = slash == std::string::npos ? "" : cabinetPath.substr(0, slash + 1);
    *name = slash == std::string::npos ? cabinetPath : cabinetPath.substr(slash + 1);
}

} // namespace outputfiles
