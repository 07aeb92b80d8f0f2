// LimnoroNG.Calib [ADMIN=TRUE] [TRACE=<n>]: checks a probe for calibration
// and shows the live raw values of its sensor modules.

#include "programs/tools/calib/MainUnit.h"

#include "base/KVProgramStart.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    KVProgramStart(app, "LimnoroNG.Calib");
    Calib::TMainForm main;
    main.show();
    QStringList args = QApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    QTimer::singleShot(0, &main, [&main, args] { main.FormShow(args); });
    return app.exec();
}
