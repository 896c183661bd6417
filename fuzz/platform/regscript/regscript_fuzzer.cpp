// The registry-script importer over any file bytes, into a fresh store held in
// memory. Whatever a script leaves in the store must export to a script that
// imports again without error.
#include "platform/registry_script.h"

#include <cstdio>
#include <cstdlib>

using namespace vorn::platform;

namespace {

SystemFolders sandboxFolders() {
    return SystemFolders(
        [](const std::string &name) -> std::optional<std::string> {
            if (name == "HOME") return std::string("/nonexistent/fuzz-home");
            return std::nullopt;
        },
        false);
}

std::unique_ptr<RegistryStore> memoryStore() {
    std::string error;
    auto store = RegistryStore::open(u":memory:", sandboxFolders(), &error);
    if (!store) {
        std::fprintf(stderr, "cannot open a store in memory: %s\n", error.c_str());
        std::abort();
    }
    return store;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    auto store = memoryStore();
    ScriptResult result =
        importRegistryScript(*store, std::string(reinterpret_cast<const char *>(data), size));
    if (!result.ok) return 0;
    std::string exported;
    if (!exportRegistryScript(*store, u"", exported)) return 0;
    auto again = memoryStore();
    ScriptResult reimport = importRegistryScript(*again, exported);
    if (!reimport.ok) {
        std::fprintf(stderr, "exported script does not import: %s\n", reimport.message.c_str());
        std::abort();
    }
    return 0;
}
