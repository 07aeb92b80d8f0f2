// LimnoroNG.Probe: one probe on a serial port, directly or on a data bus.

#include "base/KVProgramStart.h"
#include "programs/probe/MainUnit.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    KVProgramStart(app, "LimnoroNG.Probe");
    Probe::TMainForm main(QCoreApplication::arguments().mid(1));
    main.show();
    return app.exec();
}
