#include "ui/change_application.h"

#include <QApplication>

// The specimen calculator: the frame `index` with its menu opens the mass
// and area windows. Command-line arguments are ignored.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("change"));
    vorn::calc::ChangeApplication change;
    change.open();
    return QApplication::exec();
}
