/*
 * Starts programs detached and opens local documents, handing back success or a readable reason in
 * a result value. A blank program name or an absent document is refused before Qt is called.
 * Documents go to the replaceable opener held in one process-wide static, or to the desktop when
 * that is empty.
 */
#include "platform/KVShellLaunch.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <cerrno>
#include <cstring>

namespace kvplatform {

namespace {

// A function-local static exists from its first use, so the opener can be set at any point of
// start-up.
std::function<bool(const QString &)> &documentOpener() {
    static std::function<bool(const QString &)> opener;
    return opener;
}

QString systemText(int aErrno) { return QString::fromLocal8Bit(std::strerror(aErrno)); }

// QProcess words its reason as "<call>: <system text>"; the user needs only
// the system's text.
QString reasonOf(const QProcess &aProcess) {
    QString text = aProcess.errorString();
    const int colon = text.indexOf(QStringLiteral(": "));
    // "chdir: Permission denied" becomes "Permission denied"; a space before the colon marks
    // ordinary wording, which stays whole.
    if (colon > 0 && !text.left(colon).contains(QLatin1Char(' ')))
        text = text.mid(colon + 2);
    return text;
}

} // namespace

TKVLaunchResult ShellStartProgram(const QString &aProgram, const QStringList &aArguments, const QString &aWorkDir) {
    TKVLaunchResult r;
    if (aProgram.trimmed().isEmpty()) {
        r.Error = systemText(ENOENT);
        return r;
    }
    QProcess process;
    process.setProgram(aProgram);
    process.setArguments(aArguments);
    if (!aWorkDir.isEmpty())
        process.setWorkingDirectory(aWorkDir);
    qint64 pid = 0;
    r.Ok = process.startDetached(&pid);
    if (r.Ok)
        r.Pid = pid;
    else
        r.Error = reasonOf(process);
    return r;
}

TKVLaunchResult ShellOpenDocument(const QString &aPath) {
    TKVLaunchResult r;
    const QFileInfo info(aPath);
    if (aPath.isEmpty() || !info.exists()) {
        r.Error = systemText(ENOENT);
        return r;
    }
    // The path is made absolute because the opening program may run in another folder.
    if (documentOpener())
        r.Ok = documentOpener()(info.absoluteFilePath());
    else
        r.Ok = QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    if (!r.Ok)
        r.Error = QStringLiteral("no program is associated with this document");
    return r;
}

void SetShellDocumentOpener(std::function<bool(const QString &)> aOpener) { documentOpener() = std::move(aOpener); }

} // namespace kvplatform
