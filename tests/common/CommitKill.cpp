#include "tests/common/CommitKill.h"

#include <QFileInfo>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace faulttest {

CommitKill::CommitKill(const QString &aPathPart, TCommitStep aStep) {
    // Syncs run on the writer's thread, one at a time. The probe calls a
    // copy of the hook each time, so what it has seen is shared.
    auto fileSynced = std::make_shared<bool>(false);
    probe_.OnSync([part = aPathPart, aStep, fileSynced](const QString &aPath, int64_t) {
        const bool folder = QFileInfo(aPath).isDir();
        // a folder is named without its last slash
        if (!(folder ? aPath + QLatin1Char('/') : aPath).contains(part))
            return;
        if (!folder && aStep == TCommitStep::BeforeRename)
            ::kill(::getpid(), SIGKILL);
        if (folder && *fileSynced && aStep == TCommitStep::AfterRename)
            ::kill(::getpid(), SIGKILL);
        *fileSynced = *fileSynced || !folder;
    });
}

} // namespace faulttest
