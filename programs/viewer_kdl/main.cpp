// LimnoroNG.Viewer.KDL: shows one stored probe recording without a device.
// Started by the hub: PRJROOT=<project folder> PRJNAME=<name> PRJINFO=<info>
// DEV=<device file name> [ADMIN=TRUE].

#include "programs/viewer_kdl/MainUnit.h"

#include "base/KVProgramStart.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    KVProgramStart(app, "LimnoroNG.Viewer.KDL");
    Viewer::KDL::TMainForm main;
    main.show();
    QStringList args = QApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    main.FormShow(args);
    return app.exec();
}
