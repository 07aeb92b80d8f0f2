// LimnoroNG.Viewer.MDL: shows one stored logger recording without a device.
// Command line: [ADMIN=TRUE] DEV=<device file name> [PRJROOT=<project
// folder>] [PRJNAME=<name>] [PRJINFO=<text>]; or the path of the recording's
// device, data or event-log file.

#include "programs/viewer_mdl/MainUnit.h"

#include "base/KVMessageBox.h"
#include "base/KVProgramStart.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    KVProgramStart(app, "LimnoroNG.Viewer.MDL");
    QStringList args = QApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    // A file manager hands over the path of one of the recording's files.
    const TKVRecordingPath path = KVRecordingPathArguments(args, TKVRecordingFamily::Logger);
    if (!path.Error.isEmpty()) {
        // The other family's file goes to its own viewer, beside this one.
        if (KVHandOverToOtherViewer(path, QCoreApplication::applicationDirPath()))
            return 0;
        ShowMsgDlg(path.Error, mtError, {mbOK});
        return 1;
    }
    Viewer::MDL::TMainForm main;
    main.show();
    main.FormShow(path.Arguments);
    if (!main.isVisible())
        return 1; // the recording could not be opened
    return app.exec();
}
