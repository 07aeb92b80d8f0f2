#include "base/KVStyles.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVProgramStart.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// A style file larger than this is no style sheet of ours.
constexpr qint64 kMaxStyleFileBytes = 4 * 1024 * 1024;

// Matches line by line, ignoring case, and lets blanks and asterisks stand before the key, so " *
// name: Slate" gives "Slate" for Name. The key goes into the pattern unescaped and must be a plain
// word. A missing key gives an empty string.
QString field(const QString &header, const QString &key) {
    const QRegularExpression re(QStringLiteral("^[\\s*]*%1\\s*:\\s*(.*?)\\s*$").arg(key),
                                QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(header);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Braces balance outside comments and strings, and something is styled.
bool looksLikeStyleSheet(const QString &s) {
    int depth = 0;
    bool anyRule = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // Comments and strings are skipped whole, so a brace or an apostrophe inside them does not
        // count.
        if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'*') {
            const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                return false;
            // Stops on the closing slash; the loop's own increment then steps past it.
            i = end + 1;
        } else if (c == u'"' || c == u'\'') {
            const qsizetype end = s.indexOf(c, i + 1);
            if (end < 0)
                return false;
            i = end;
        } else if (c == u'{') {
            ++depth;
            anyRule = true;
        } else if (c == u'}') {
            // Checked at each brace, because "} a {" would otherwise end at depth 0 and pass.
            if (--depth < 0)
                return false;
        }
    }
    return depth == 0 && anyRule;
}

} // namespace

// The "%s" stays in these texts as a plain marker; SetStyleFromFile replaces it with the path.
QString TextStyleFileNotFound() {
    return LangText("Fehler bei Setzen von Style\n\r%s\r\nDatei nicht gefunden !",
                    "Error setting style\n\r%s\r\nFile not found!");
}
QString TextStyleFileInvalid() {
    return LangText("Fehler bei Setzen von Style\n\r%s\r\nDie Datei ist ungültig !",
                    "Error setting style\n\r%s\r\nThe file is invalid!");
}
QString TextStyleError() { return LangText("Fehler bei Setzen von Style\n\r%s", "Error setting style\n\r%s"); }

TStyleFileCheck CheckStyleFile(const QString &fileName, TStyleInfo *info, QString *sheet) {
    QFileInfo fi(fileName);
    if (!fi.exists() || !fi.isFile())
        return TStyleFileCheck::Missing;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return TStyleFileCheck::Unreadable;
    // Tested before reading, so an oversized file is never loaded into memory; exactly 4194304
    // bytes still pass.
    if (f.size() > kMaxStyleFileBytes)
        return TStyleFileCheck::Invalid;
    const QByteArray bytes = f.readAll();
    // readAll reports no failure itself; without this test a partly read file would be judged as
    // if complete.
    if (f.error() != QFileDevice::NoError)
        return TStyleFileCheck::Unreadable;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // A zero character is valid UTF-8, so the decoder does not report it and it needs its own
    // test.
    if (utf8.hasError() || text.contains(QChar(0)))
        return TStyleFileCheck::Invalid;
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QStringLiteral("/*")))
        return TStyleFileCheck::Invalid;
    const QString header = trimmed.mid(2, trimmed.indexOf(QStringLiteral("*/")) - 2);
    TStyleInfo si{field(header, "Name"), field(header, "Author"), field(header, "Version")};
    if (si.Name.isEmpty() || !looksLikeStyleSheet(text))
        return TStyleFileCheck::Invalid;
    // The outputs are written only for a valid file; on any other result the caller's variables
    // stay unchanged.
    if (info)
        *info = si;
    if (sheet)
        *sheet = text;
    return TStyleFileCheck::Valid;
}

TKVStyles::TKVStyles(QObject *owner) : QObject(owner) {
    const QString shared = KVSharedDataFolder();
    // No slash is added here, so the shared folder has to end with one. Without a shared folder
    // the member stays empty and loading skips it.
    if (!shared.isEmpty())
        ShippedStylesFolder = shared + QStringLiteral("styles/");
}

void TKVStyles::LoadStylesFromFiles(const QString &aPath) {
    fStyles.clear();
    fFiles.clear();
    // Listed first, so a file that calls itself "Windows Standard" is a duplicate and cannot
    // displace the default.
    fStyles << QString::fromLatin1(kDefaultStyleName);
    fFiles << QString();
    for (const QString &folder : {aPath, ShippedStylesFolder}) {
        if (folder.isEmpty())
            continue;
        QDir dir(folder);
        if (!dir.exists())
            continue;
        QStringList names = dir.entryList({QStringLiteral("*.qss")}, QDir::Files | QDir::Readable, QDir::Unsorted);
        if (folder == ShippedStylesFolder)
            names.sort(); // the suite's own in a fixed order
        for (const QString &n : names) {
            const QString path = dir.filePath(n);
            TStyleInfo info;
            if (CheckStyleFile(path, &info) != TStyleFileCheck::Valid)
                continue;
            if (!fStyles.contains(info.Name)) {
                fStyles << info.Name;
                fFiles << path;
            }
        }
    }
}

void TKVStyles::SetStyleByIndex(int aIndex) {
    // Before the first load the lists are empty, so even index 0 changes nothing.
    if (aIndex < 0 || aIndex >= fFiles.size())
        return;
    SetStyleFromFile(fFiles[aIndex]);
}

void TKVStyles::SetStyleFromFile(const QString &aFileName) {
    if (aFileName.isEmpty()) {
        SetDefaultStyle();
        return;
    }
    TStyleInfo info;
    QString sheet;
    const QString shownName = QDir::toNativeSeparators(aFileName);
    switch (CheckStyleFile(aFileName, &info, &sheet)) {
    case TStyleFileCheck::Missing:
        ShowMsgDlg(TextStyleFileNotFound().replace(QStringLiteral("%s"), shownName), mtError, {mbOK});
        return;
    case TStyleFileCheck::Invalid:
        ShowMsgDlg(TextStyleFileInvalid().replace(QStringLiteral("%s"), shownName), mtError, {mbOK});
        return;
    case TStyleFileCheck::Unreadable:
        ShowMsgDlg(TextStyleError().replace(QStringLiteral("%s"), shownName), mtError, {mbOK});
        return;
    case TStyleFileCheck::Valid: break;
    }
    // Without a widget application there is nothing to style, but the choice is still recorded
    // below.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        app->setStyleSheet(sheet);
    fActiveStyle = info;
    fActiveFile = aFileName;
}

void TKVStyles::SetDefaultStyle() {
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        app->setStyleSheet(QString());
    fActiveFile.clear();
    fActiveStyle = TStyleInfo{QString::fromLatin1(kDefaultStyleName), QString(), QString()};
}

QString TKVStyles::GetStyleByIndex(int index) const {
    return index >= 0 && index < fStyles.size() ? fStyles[index] : QString();
}

// Empty both for the default style at index 0 and for an index out of range.
QString TKVStyles::GetFileByIndex(int index) const {
    return index >= 0 && index < fFiles.size() ? fFiles[index] : QString();
}
