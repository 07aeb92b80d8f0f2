// LimnoroNG.MultiV2: one multi data logger over TCP/IP.

#include "base/KVProgramStart.h"
#include "programs/multilogger/MainUnit.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    KVProgramStart(app, "LimnoroNG.MultiV2");
    MultiV2::TMainForm main(QCoreApplication::arguments().mid(1));
    main.show();
    return app.exec();
}
