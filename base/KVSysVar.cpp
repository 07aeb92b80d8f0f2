#include "base/KVSysVar.h"

#include <QMimeDatabase>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

#include "platform/KVShellFolders.h"

QString GetSpecialFolderPath(int csidl) {
    using kvplatform::TSpecialFolder;
    QString path;
    switch (csidl) {
    case CSIDL_PERSONAL: path = kvplatform::SpecialFolderPath(TSpecialFolder::Documents); break;
    case CSIDL_LOCAL_APPDATA: path = kvplatform::SpecialFolderPath(TSpecialFolder::LocalAppData); break;
    case CSIDL_COMMON_DOCUMENTS: path = kvplatform::SpecialFolderPath(TSpecialFolder::CommonDocuments); break;
    default: return QString();
    }
    return path.size() > kMaxSpecialFolderPath ? QString() : path;
}

namespace {

constexpr int kXdgMimeTimeoutMs = 10000; // one answer of xdg-mime

// The MIME types of an extension (with or without dot); none for an empty
// one.
QStringList MimeTypesOf(const QString &aExtension) {
    const QString ext = aExtension.startsWith(QLatin1Char('.')) ? aExtension.mid(1) : aExtension;
    QStringList names;
    if (ext.isEmpty())
        return names;
    for (const QMimeType &type : QMimeDatabase().mimeTypesForFileName(QStringLiteral("test.") + ext))
        names << type.name();
    return names;
}

// Asks xdg-mime for the types in turn without waiting on the caller's
// thread; ends with the first named application or after the last type.
class TMimeQuestion : public QObject {
public:
    TMimeQuestion(QStringList aTypes, QString aXdg, std::function<void(bool)> aDone)
        : fTypes(std::move(aTypes)), fXdg(std::move(aXdg)), fDone(std::move(aDone)) {}

    void Next() {
        if (fTypes.isEmpty()) {
            Finish(false);
            return;
        }
        auto *p = new QProcess(this);
        connect(p, &QProcess::finished, this, [this, p](int aCode, QProcess::ExitStatus aStatus) {
            const bool named =
                aStatus == QProcess::NormalExit && aCode == 0 && !p->readAllStandardOutput().trimmed().isEmpty();
            p->deleteLater();
            if (named)
                Finish(true);
            else
                Next();
        });
        connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError aError) {
            if (aError != QProcess::FailedToStart)
                return; // a crash or a time-out also ends in finished
            p->deleteLater();
            Next();
        });
        QTimer::singleShot(kXdgMimeTimeoutMs, p, [p] { p->kill(); });
        // the type name goes as one argument, never through a shell
        p->start(fXdg, {QStringLiteral("query"), QStringLiteral("default"), fTypes.takeFirst()});
    }

private:
    void Finish(bool aNamed) {
        const std::function<void(bool)> done = std::move(fDone);
        deleteLater();
        if (done)
            done(aNamed);
    }

    QStringList fTypes;
    QString fXdg;
    std::function<void(bool)> fDone;
};

} // namespace

void AskExtensionsAssociated(const QStringList &aExtensions, QObject *aContext, std::function<void(bool)> aDone) {
    QStringList types;
    for (const QString &ext : aExtensions)
        types << MimeTypesOf(ext);
    const QString xdg = types.isEmpty() ? QString() : QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    QPointer<QObject> context(aContext);
    auto done = [context, aDone = std::move(aDone)](bool aNamed) {
        if (context && aDone)
            aDone(aNamed);
    };
    if (xdg.isEmpty()) {
        // still an answer that comes later, as the asked one would
        QTimer::singleShot(0, aContext, [done] { done(false); });
        return;
    }
    auto *q = new TMimeQuestion(types, xdg, done);
    // The question goes with its context.
    q->setParent(aContext);
    q->Next();
}

bool IsExtensionAssociated(const QString &aExtension) {
    const QStringList types = MimeTypesOf(aExtension);
    if (types.isEmpty())
        return false;
    const QString xdg = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdg.isEmpty())
        return false;
    for (const QString &type : types) {
        QProcess p;
        // the type name goes as one argument, never through a shell
        p.start(xdg, {QStringLiteral("query"), QStringLiteral("default"), type});
        if (!p.waitForFinished(kXdgMimeTimeoutMs)) {
            p.kill();
            p.waitForFinished(1000);
            continue;
        }
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
            !p.readAllStandardOutput().trimmed().isEmpty())
            return true;
    }
    return false;
}
