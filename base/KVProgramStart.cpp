#include "base/KVProgramStart.h"

#include "base/KVDialogForm.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "platform/KVShellLaunch.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStyleOption>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <map>
#include <utility>
#include <vector>

namespace {

// Sizes of the icon theme's PNG folders the build writes.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

QString L(const char *aGerman, const char *aEnglish) {
    return LangText(QString::fromUtf8(aGerman), QString::fromUtf8(aEnglish));
}

bool isNameValue(const QString &aArg) {
    static const QRegularExpression kKey(QStringLiteral("^[A-Za-z_]+="));
    return kKey.match(aArg).hasMatch();
}

QString localPath(const QString &aArg) {
    if (aArg.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
        const QUrl url(aArg);
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return aArg;
}

// The entry of aFolder named aName regardless of letter case; empty when
// there is none.
QString entryNoCase(const QString &aFolder, const QString &aName) {
    const QDir dir(aFolder);
    if (QFileInfo::exists(dir.filePath(aName)))
        return dir.filePath(aName);
    for (const QString &e : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (e.compare(aName, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return QString();
}

bool isLoggerLetter(QChar aLetter) { return aLetter.toUpper() == QLatin1Char('M'); }
bool isProbeLetter(QChar aLetter) { return QStringLiteral("LPBIU").contains(aLetter.toUpper()); }

// A standard icon of the style, made when it is first used. Qt asks for one
// for the overflow button of the menu bar and of every tool bar as they are
// built, and the first picture the style reads makes Qt load every image
// format plug-in to ask which one reads it: a fixed cost of each start,
// though those buttons show only when a bar is too narrow.
class TDeferredStandardIcon : public QIconEngine {
public:
    TDeferredStandardIcon(const QStyle *aStyle, QStyle::StandardPixmap aPixmap, const QStyleOption *aOption,
                          const QWidget *aWidget)
        : fStyle(const_cast<QStyle *>(aStyle)), fWidget(const_cast<QWidget *>(aWidget)), fPixmap(aPixmap),
          fHasOption(aOption != nullptr) {
        if (aOption)
            fOption = *aOption;
    }

    QPixmap pixmap(const QSize &aSize, QIcon::Mode aMode, QIcon::State aState) override {
        return Icon().pixmap(aSize, aMode, aState);
    }
    QPixmap scaledPixmap(const QSize &aSize, QIcon::Mode aMode, QIcon::State aState, qreal aScale) override {
        return Icon().pixmap(aSize, aScale, aMode, aState);
    }
    void paint(QPainter *aPainter, const QRect &aRect, QIcon::Mode aMode, QIcon::State aState) override {
        Icon().paint(aPainter, aRect, Qt::AlignCenter, aMode, aState);
    }
    QSize actualSize(const QSize &aSize, QIcon::Mode aMode, QIcon::State aState) override {
        return Icon().actualSize(aSize, aMode, aState);
    }
    QList<QSize> availableSizes(QIcon::Mode aMode, QIcon::State aState) override {
        return Icon().availableSizes(aMode, aState);
    }
    QString iconName() override { return Icon().name(); }
    bool isNull() override { return Icon().isNull(); }
    QIconEngine *clone() const override { return new TDeferredStandardIcon(*this); }
    QString key() const override { return QStringLiteral("TDeferredStandardIcon"); }

private:
    const QIcon &Icon() {
        if (!fMade) {
            fMade = true;
            if (fStyle)
                fIcon = fStyle->standardIcon(fPixmap, fHasOption ? &fOption : nullptr, fWidget);
        }
        return fIcon;
    }

    QPointer<QStyle> fStyle;
    QPointer<QWidget> fWidget;
    QStyle::StandardPixmap fPixmap;
    QStyleOption fOption;
    bool fHasOption;
    bool fMade = false;
    QIcon fIcon;
};

// The application's own style, with its standard icons made when first used.
class TDeferredIconsStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap aPixmap, const QStyleOption *aOption, const QWidget *aWidget) const override {
        // The option does not outlive the call: a plain one is kept as a
        // copy, the icon for any richer one is made at once.
        if (aOption && aOption->type != QStyleOption::SO_Default)
            return QProxyStyle::standardIcon(aPixmap, aOption, aWidget);
        return QIcon(new TDeferredStandardIcon(baseStyle(), aPixmap, aOption, aWidget));
    }
    // Qt's widgets ask the application's style by its class's name
    // (inherits("QFusionStyle")) before they use some of that style's ways;
    // the proxy answers for the style beneath it, and a cast to that class
    // yields the style beneath.
    void *qt_metacast(const char *aClass) override {
        if (void *p = QProxyStyle::qt_metacast(aClass))
            return p;
        return baseStyle() ? baseStyle()->qt_metacast(aClass) : nullptr;
    }
};

} // namespace

void KVProgramStart(QApplication &app, const char *programName) {
    // With SIGXFSZ at its default a write past `ulimit -f` kills the process
    // and leaves a temporary file behind; ignored, the write fails with EFBIG
    // and the ordinary error path cleans up.
    std::signal(SIGXFSZ, SIG_IGN);
    const QString name = QString::fromLatin1(programName);
    QApplication::setApplicationName(name);
    // The desktop matches the windows to the program's .desktop file and icon.
    QGuiApplication::setDesktopFileName(KVDesktopId(name));
    const QIcon icon = KVProgramIcon(name);
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
    // Qt's own texts (standard buttons, file dialogs, context menus) in the
    // suite's language from the first window on.
    InstallQtTranslator();
    // Every window opens whole on its screen, whatever its default size.
    KeepWindowsWholeOnScreen(app);
    // Before the first widget exists.
    KVDeferStandardIcons(app);
}

void KVDeferStandardIcons(QApplication &) {
    static QPointer<QStyle> deferredIcons;
    if (deferredIcons && QApplication::style() == deferredIcons)
        return;
    deferredIcons = new TDeferredIconsStyle;
    QApplication::setStyle(deferredIcons);
}

QString KVDesktopId(const QString &aProgram) { return QStringLiteral("de.kelvara.") + aProgram; }

QString KVShareFolder() {
    const QFileInfo share(QCoreApplication::applicationDirPath() + QStringLiteral("/../share"));
    return share.isDir() ? share.canonicalFilePath() + QLatin1Char('/') : QString();
}

QString KVSharedDataFolder() {
    const QString share = KVShareFolder();
    if (share.isEmpty() || !QFileInfo(share + QStringLiteral("limnoro")).isDir())
        return QString();
    return share + QStringLiteral("limnoro/");
}

namespace {

// The program's icon files, each read when its size is first asked for.
// QIcon::addFile decodes every file at once, the largest too, and that was
// a fixed cost of every start, though most windows never show an icon of
// their own (the desktop shows the theme's).
class TIconFilesEngine : public QIconEngine {
public:
    explicit TIconFilesEngine(std::vector<std::pair<int, QString>> aFiles) : fFiles(std::move(aFiles)) {}

    QPixmap pixmap(const QSize &aSize, QIcon::Mode, QIcon::State) override {
        if (fFiles.empty())
            return QPixmap();
        // The smallest file at least as large as asked, else the largest.
        size_t best = fFiles.size() - 1;
        for (size_t i = 0; i < fFiles.size(); ++i)
            if (fFiles[i].first >= std::max(aSize.width(), aSize.height())) {
                best = i;
                break;
            }
        QPixmap &p = fLoaded[fFiles[best].first];
        if (p.isNull())
            p.load(fFiles[best].second);
        if (p.isNull() || p.size() == aSize || aSize.isEmpty())
            return p;
        return p.scaled(aSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    void paint(QPainter *aPainter, const QRect &aRect, QIcon::Mode aMode, QIcon::State aState) override {
        aPainter->drawPixmap(aRect, pixmap(aRect.size(), aMode, aState));
    }
    QSize actualSize(const QSize &aSize, QIcon::Mode, QIcon::State) override {
        if (fFiles.empty())
            return QSize();
        const int largest = fFiles.back().first;
        return QSize(std::min(aSize.width(), largest), std::min(aSize.height(), largest));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const auto &f : fFiles)
            sizes << QSize(f.first, f.first);
        return sizes;
    }
    bool isNull() override { return fFiles.empty(); }
    QIconEngine *clone() const override { return new TIconFilesEngine(*this); }
    QString key() const override { return QStringLiteral("TIconFilesEngine"); }

private:
    std::vector<std::pair<int, QString>> fFiles; // by size, ascending
    std::map<int, QPixmap> fLoaded;
};

} // namespace

QIcon KVProgramIcon(const QString &aProgram) {
    const QString id = KVDesktopId(aProgram);
    std::vector<std::pair<int, QString>> files;
    const QString share = KVShareFolder();
    if (!share.isEmpty())
        for (int size : kIconSizes) {
            const QString file = share + QStringLiteral("icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(id);
            if (QFileInfo(file).isFile())
                files.emplace_back(size, file);
        }
    if (files.empty())
        return QIcon::fromTheme(id);
    return QIcon(new TIconFilesEngine(std::move(files)));
}

TKVRecordingPath KVRecordingPathArguments(const QStringList &aArgs, TKVRecordingFamily aFamily) {
    TKVRecordingPath r;
    QString given;
    for (const QString &a : aArgs) {
        if (isNameValue(a) || a.isEmpty()) {
            r.Arguments << a;
            continue;
        }
        // The first path counts; a file manager hands over one file.
        if (!r.IsPath)
            given = localPath(a);
        r.IsPath = true;
    }
    if (!r.IsPath)
        return r;

    const QFileInfo file(given);
    const QString shown = QDir::toNativeSeparators(file.absoluteFilePath());
    if (!file.isFile()) {
        r.Error = L("Die Datei\r\n%1\r\nwurde nicht gefunden.", "The file\r\n%1\r\nwas not found.").arg(shown);
        return r;
    }
    // The device file names the recording; a data or event-log file lies in
    // the recording's folder below it.
    const QString name = file.fileName().toUpper();
    const QString ext = name.section(QLatin1Char('.'), -1);
    const QChar kind = name.isEmpty() ? QChar() : name.at(0);
    const bool devFile = kind == QLatin1Char('A') && ext == QStringLiteral("DEV");
    const bool recFile = (kind == QLatin1Char('D') && (ext == QStringLiteral("KDL") || ext == QStringLiteral("MDL"))) ||
                         (kind == QLatin1Char('L') && ext == QStringLiteral("LOG"));
    const QString devName = QStringLiteral("A") + name.mid(1, 7) + QStringLiteral(".DEV");
    if (name.size() != 12 || (!devFile && !recFile) || !IsDevFileName(devName)) {
        r.Error = L("Die Datei\r\n%1\r\nist keine Datei einer Aufzeichnung (erwartet: die Gerätedatei A???????.DEV "
                    "oder ihre Daten- oder Ereignisdatei).",
                    "The file\r\n%1\r\nis not a file of a recording (expected: the device file A???????.DEV or its "
                    "data or event-log file).")
                      .arg(shown);
        return r;
    }
    const QChar letter = devName.at(1);
    const bool logger = isLoggerLetter(letter);
    if (!logger && !isProbeLetter(letter)) {
        r.Error = L("Die Datei\r\n%1\r\ngehört zu keiner bekannten Gerätefamilie.",
                    "The file\r\n%1\r\nbelongs to no known device family.")
                      .arg(shown);
        return r;
    }
    if (logger != (aFamily == TKVRecordingFamily::Logger)) {
        r.Error = logger ? L("Die Datei\r\n%1\r\ngehört zu einer Aufzeichnung eines Multi-Datenloggers.\r\n"
                             "Bitte öffnen Sie sie mit dem MDL Viewer.",
                             "The file\r\n%1\r\nbelongs to a recording of a multi data logger.\r\n"
                             "Please open it with the MDL viewer.")
                         : L("Die Datei\r\n%1\r\ngehört zu einer Sondenaufzeichnung.\r\n"
                             "Bitte öffnen Sie sie mit dem KDL Viewer.",
                             "The file\r\n%1\r\nbelongs to a probe recording.\r\nPlease open it with the KDL viewer.");
        r.Error = r.Error.arg(shown);
        r.OtherViewer = logger ? QStringLiteral("LimnoroNG.Viewer.MDL") : QStringLiteral("LimnoroNG.Viewer.KDL");
        r.Path = file.absoluteFilePath();
        return r;
    }
    QString devPath = file.absoluteFilePath();
    QDir devFolder = file.absoluteDir();
    if (recFile) {
        // <device folder>/<record counter>/D...KDL
        if (devFolder.dirName().compare(RecPartOfFileName(devName), Qt::CaseInsensitive) != 0 || !devFolder.cdUp()) {
            r.Error = L("Die Datei\r\n%1\r\nliegt nicht im Ordner ihrer Aufzeichnung (%2).",
                        "The file\r\n%1\r\ndoes not lie in the folder of its recording (%2).")
                          .arg(shown, RecPartOfFileName(devName));
            return r;
        }
        devPath = entryNoCase(devFolder.path(), devName);
        if (devPath.isEmpty() || !QFileInfo(devPath).isFile()) {
            r.Error = L("Zu der Datei\r\n%1\r\nfehlt die Gerätedatei %2.",
                        "The device file %2 of the file\r\n%1\r\nis missing.")
                          .arg(shown, devName);
            return r;
        }
    }
    // <project>/L/L1234/AL123401.DEV
    const QString devPart = DevPartOfFileName(devName).toUpper();
    QDir letterFolder = devFolder;
    const bool laidOut = devFolder.dirName().compare(devPart, Qt::CaseInsensitive) == 0 && letterFolder.cdUp() &&
                         letterFolder.dirName().compare(QString(letter), Qt::CaseInsensitive) == 0;
    QDir project = letterFolder;
    if (!laidOut || !project.cdUp()) {
        r.Error = L("Die Aufzeichnung\r\n%1\r\nliegt nicht im Ordner eines Projekts (erwartet: <Projekt>/%2/%3).",
                    "The recording\r\n%1\r\ndoes not lie in a project folder (expected: <project>/%2/%3).")
                      .arg(QDir::toNativeSeparators(devPath), DevFolderOfFileName(devName), devName);
        return r;
    }
    QString root = project.absolutePath();
    r.Arguments.prepend(QStringLiteral("DEV=") + QFileInfo(devPath).fileName());
    r.Arguments.prepend(QStringLiteral("PRJROOT=") + root);
    return r;
}

bool KVHandOverToOtherViewer(const TKVRecordingPath &aPath, const QString &aProgramFolder) {
    if (aPath.OtherViewer.isEmpty() || aPath.Path.isEmpty())
        return false;
    QString program = QDir(aProgramFolder).filePath(aPath.OtherViewer);
    if (!QFileInfo(program).isExecutable())
        program = QStandardPaths::findExecutable(aPath.OtherViewer);
    if (program.isEmpty())
        return false;
    return kvplatform::ShellStartProgram(program, QStringList(aPath.Arguments) << aPath.Path).Ok;
}
