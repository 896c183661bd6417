// A sample module with a self-registration entry. Registering leaves a visible
// trace: the file "vornprobe.registered" beside the module, naming it and the time;
// unregistering removes it.

#include <cstdio>
#include <ctime>
#include <dlfcn.h>
#include <fstream>
#include <string>

extern "C" __attribute__((visibility("default"))) long DllRegisterServer() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&DllRegisterServer), &info) == 0 || !info.dli_fname)
        return 1;
    std::string path = info.dli_fname;
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    std::ofstream trace(folder + "vornprobe.registered", std::ios::app);
    trace << "registered " << path << " at " << std::time(nullptr) << "\n";
    return trace ? 0 : 1;
}

// Unregistering takes the trace away again.
extern "C" __attribute__((visibility("default"))) long DllUnregisterServer() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&DllUnregisterServer), &info) == 0 || !info.dli_fname)
        return 1;
    const std::string path = info.dli_fname;
    return std::remove((path.substr(0, path.rfind('/') + 1) + "vornprobe.registered").c_str()) == 0
               ? 0
               : 1;
}
