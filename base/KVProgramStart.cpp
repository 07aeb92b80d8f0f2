#include "base/KVProgramStart.h"

#include "base/KVLocalization.h"

#include <QApplication>
#include <QString>

#include <csignal>


void KVProgramStart(QApplication &app, const char *programName) {
    // With SIGXFSZ at its default a write past `ulimit -f` kills the process
    // and leaves a temporary file behind; ignored, the write fails with EFBIG
    // and the ordinary error path cleans up.
    std::signal(SIGXFSZ, SIG_IGN);
    (void)app;
    QApplication::setApplicationName(QString::fromLatin1(programName));
    // Qt's own texts (standard buttons, file dialogs, context menus) in the
    // suite's language from the first window on.
    InstallQtTranslator();
}

