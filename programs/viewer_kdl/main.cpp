// LimnoroNG.Viewer.KDL: shows one stored probe recording without a device.
// Started by the hub: PRJROOT=<project folder> PRJNAME=<name> PRJINFO=<info>
// DEV=<device file name> [ADMIN=TRUE]; or by hand or a file manager with the
// path of the recording's device, data or event-log file.

#include "programs/viewer_kdl/MainUnit.h"

#include "base/KVMessageBox.h"
#include "base/KVProgramStart.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    KVProgramStart(app, "LimnoroNG.Viewer.KDL");
    QStringList args = QApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    // A file manager hands over the path of one of the recording's files.
    const TKVRecordingPath path = KVRecordingPathArguments(args, TKVRecordingFamily::Probe);
    if (!path.Error.isEmpty()) {
        // The other family's file goes to its own viewer, beside this one.
        if (KVHandOverToOtherViewer(path, QCoreApplication::applicationDirPath()))
            return 0;
        ShowMsgDlg(path.Error, mtError, {mbOK});
        return 1;
    }
    Viewer::KDL::TMainForm main;
    main.show();
    main.FormShow(path.Arguments);
    return app.exec();
}
