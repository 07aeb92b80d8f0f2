// LimnoroNG.ManagerNG: the suite's entry program. Lists the recordings of the
// active project and starts the other programs.
// Command line: [ADMIN=TRUE] [TRACE=<level>].

#include "programs/hub/MainUnit.h"

#include "base/KVProgramStart.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    KVProgramStart(app, "LimnoroNG.ManagerNG");
    ManagerNG::TMainForm main;
    QStringList args = QApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    main.FormShow(args);
    main.show();
    return app.exec();
}
