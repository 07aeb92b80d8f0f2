// LimnoroNG.Connect: identifies the probe on the probe port and starts its
// program with this tool's arguments, which it does not interpret.

#include "programs/tools/connect/MainUnit.h"

#include "base/KVProgramStart.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    KVProgramStart(app, "LimnoroNG.Connect");
    Connect::TMainForm main;
    main.show();
    QStringList args = QApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    QTimer::singleShot(0, &main, [&main, args] { main.FormShow(args); });
    return app.exec();
}
