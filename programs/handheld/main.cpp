// LimnoroNG.Android [ADMIN=TRUE] PRJROOT=<project> [PRJNAME=..] [PRJINFO=..]:
// copies the measurement files of a handheld and imports them into the project.

#include "programs/handheld/MainUnit.h"

#include "base/KVProgramStart.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    KVProgramStart(app, "LimnoroNG.Android");
    Android::TMainForm main;
    main.show();
    QStringList args = QApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    QTimer::singleShot(0, &main, [&main, args] { main.FormShow(args); });
    return app.exec();
}
