#include "output_files.h"

#include "posix_host.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace outputfiles {

bool safeRelativeName(const char *entryName, std::string *relative) {
    std::string name = entryName;
    for (char &c : name)
        if (c == '\\') c = '/';
    if (name.empty() || name[0] == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    for (;;) {
        size_t end = name.find('/', start);
        std::string part = name.substr(start, end == std::string::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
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

void createFolders(const std::string &path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (path[slash - 1] == '/') continue; // "a//b": nothing between
        ::mkdir(path.substr(0, slash).c_str(), 0777);
    }
}

int openOutput(const std::string &path) {
    return posixhost::open(path.c_str(),
                           cabOpenBinary | cabOpenCreate | cabOpenTruncate | cabOpenSequential |
                               cabOpenWriteOnly,
                           cabModeRead | cabModeWrite);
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

void stampFile(const std::string &path, uint16_t date, uint16_t time, uint16_t attributes) {
    int64_t seconds = 0;
    if (dosToUnixTime(date, time, &seconds)) {
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = time_t(seconds);
        times[1].tv_nsec = 0;
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    if (attributes & 0x01) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0) ::chmod(path.c_str(), st.st_mode & ~mode_t(0222));
    }
}

int UnfinishedOutput::open(const std::string &path, const std::string &entryName) {
    int handle = openOutput(path);
    if (handle != -1) {
        path_ = path;
        entryName_ = entryName;
    }
    return handle;
}

bool UnfinishedOutput::discard() {
    if (path_.empty()) return false;
    ::unlink(path_.c_str());
    path_.clear();
    return true;
}

void splitCabinetPath(const std::string &cabinetPath, std::string *folder, std::string *name) {
    size_t slash = cabinetPath.rfind('/');
    *folder = slash == std::string::npos ? "" : cabinetPath.substr(0, slash + 1);
    *name = slash == std::string::npos ? cabinetPath : cabinetPath.substr(slash + 1);
}

} // namespace outputfiles
