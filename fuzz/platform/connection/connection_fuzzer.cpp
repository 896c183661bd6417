// The connection-text parser over any UTF-16 text (input bytes taken as
// UTF-16LE units; an odd last byte is dropped).
#include "platform/database.h"

#include <cstdlib>

using namespace vorn::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    std::optional<ConnectionText> parsed = parseConnectionText(text);
    // A parsed text always names its data source, and nothing grows from nothing.
    if (parsed && (parsed->dataSource.empty() || parsed->dataSource.size() > text.size()))
        std::abort();
    return 0;
}
