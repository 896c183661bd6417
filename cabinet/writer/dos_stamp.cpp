// MS-DOS date and time of a modification time, for the entries of cabinets.
#include "cab_writer.h"

#include <ctime>

namespace cabwriter {

void dosStampOf(int64_t seconds, uint16_t *date, uint16_t *time) {
    std::time_t t = std::time_t(seconds);
    std::tm local{};
    if (!::localtime_r(&t, &local) || local.tm_year < 80) {
        *date = dosDate(1980, 1, 1);
        *time = dosTime(0, 0, 0);
        return;
    }
    if (local.tm_year + 1900 > 2107) {
        *date = dosDate(2107, 12, 31);
        *time = dosTime(23, 59, 58);
        return;
    }
    *date = dosDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    *time = dosTime(local.tm_hour, local.tm_min, local.tm_sec);
}

} // namespace cabwriter
