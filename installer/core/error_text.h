#pragma once
// The system's reason for an errno value, as the installer's texts show it.

#include <QString>
#include <cstring>

namespace vorn::setup {

inline QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace vorn::setup
