// LimnoroNG.DevManager: the editor of the device database. Command-line
// arguments are ignored.

#include "devicedb/MainUnit.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LimnoroNG.DevManager"));
    TMainForm main;
    main.show();
    return app.exec();
}
