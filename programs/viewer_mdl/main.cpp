// LimnoroNG.Viewer.MDL: shows one stored logger recording without a device.
// Command line: [ADMIN=TRUE] DEV=<device file name> [PRJROOT=<project
// folder>] [PRJNAME=<name>] [PRJINFO=<text>].

#include "programs/viewer_mdl/MainUnit.h"

#include "base/KVProgramStart.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    KVProgramStart(app, "LimnoroNG.Viewer.MDL");
    Viewer::MDL::TMainForm main;
    main.show();
    QStringList args = QApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    main.FormShow(args);
    if (!main.isVisible())
        return 1; // the recording could not be opened
    return app.exec();
}
