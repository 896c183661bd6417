// A module whose unregistration ends the process at once, as a kill right after an
// upgrade unregistered its dropped modules would.

#include <unistd.h>

extern "C" __attribute__((visibility("default"))) long DllRegisterServer() {
    return 0;
}

extern "C" __attribute__((visibility("default"))) long DllUnregisterServer() {
    ::_exit(9);
}
