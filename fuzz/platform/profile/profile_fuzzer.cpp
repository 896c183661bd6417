// The profile reader over any file bytes, read in either narrow language, with
// the lookups the installer makes of setup.ini.
#include "platform/profile.h"

#include <cstdlib>

using namespace vorn::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const Language language = (data[0] & 1) ? Language::Chinese : Language::English;
    ProfileFile profile = ProfileFile::parse(
        std::string(reinterpret_cast<const char *>(data + 1), size - 1), language);
    static const char16_t *const sections[] = {u"Setup", u"setup", u"REGISTER", u"", u"[a]"};
    static const char16_t *const keys[] = {u"Name", u"Version", u"DataFile", u"folder", u"", u"="};
    for (const char16_t *section : sections) {
        profile.hasSection(section);
        for (const char16_t *key : keys) {
            std::u16string text = profile.getString(section, key, u"default", 40);
            if (text.size() > 40) std::abort();
            profile.getInt(section, key, 7);
        }
    }
    return 0;
}
