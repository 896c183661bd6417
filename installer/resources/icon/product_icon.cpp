#include "product_icon.h"

// The resources live in a static library: the linker keeps them only when asked.
static void loadProductIconResources() {
    Q_INIT_RESOURCE(product_icon);
}

namespace vorn {

QIcon productIcon() {
    loadProductIconResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/vorn/icon/vorntest-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace vorn
