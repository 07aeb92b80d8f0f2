// LimnoroNG.DevManager: the editor of the device database. Command-line
// arguments are ignored.

#include "devicedb/MainUnit.h"

#include "base/KVProgramStart.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    KVProgramStart(app, "LimnoroNG.DevManager");
    DevManager::TMainForm main;
    main.show();
    return app.exec();
}
