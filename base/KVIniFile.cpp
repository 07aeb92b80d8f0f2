/*
 * Answers questions about an ini file in two ways. FindHeader, FindItem and GetItemParam load the
 * lines with ReadLines and hand them to static search helpers, keeping nothing for the next call;
 * TLineIndex serves the same answers from hashes. FindFirst and FindNext walk the open IniFile
 * instead and share IsOpen and IniIndex, so Init must have set the path and FindFirst must have
 * found the section before FindNext yields lines.
 */
#include "base/KVIniFile.h"

#include "base/KVDecl_MDLV2.h"
#include "platform/KVCodePage.h"

#include <QFileInfo>

namespace {

// Changes a to z only, so "ä" and "Ä" remain different in section names and keys.
QString UpperAZ(const QString &s) {
    QString r = s;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return r;
}

// The whole line is compared, so "[Main] " with a trailing blank is not the section Main.
bool IsSection(const QString &line, const QString &header) {
    return UpperAZ(line) == UpperAZ(QLatin1Char('[') + header + QLatin1Char(']'));
}

// The closing bracket is not asked for: a line "[abc" ends the section before it too.
bool StartsSection(const QString &line) { return line.startsWith(QLatin1Char('[')); }

// The key of a line: the characters before its first "=", or all but the
// last character of a line without one.
QString KeyOf(const QString &line) {
    const int eq = line.indexOf(QLatin1Char('='));
    // "Name=a=b" gives "Name", while "Name" without a sign gives "Nam".
    return eq >= 0 ? line.left(eq) : line.left(line.size() - 1);
}

QString StripLineEnd(QByteArray raw) {
    while (raw.endsWith('\n') || raw.endsWith('\r'))
        raw.chop(1);
    return kvplatform::AnsiToString(raw);
}

} // namespace

TKVIniFile::~TKVIniFile() { Done(); }

// Only notes the path after ending a running enumeration; the file is not touched, so a missing
// file shows up at the first question.
void TKVIniFile::Init(const QString &AIniPath) {
    Done();
    IniPath = AIniPath;
    IsOpen = false;
    IniIndex = 0;
}

void TKVIniFile::Done() {
    if (IsOpen || IniFile.isOpen())
        IniFile.close();
    IsOpen = false;
}

QStringList TKVIniFile::ReadLines() const {
    QFile f(IniPath);
    // A missing file counts as an empty one, so the searches answer -1 rather than raise.
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QFileInfo(IniPath).isReadable() ? kIOReadError : kIOAccessDenied, IniPath, f.errorString());
    const QByteArray all = f.readAll();
    // readAll reports no failure in its result, so the error state has to be asked.
    if (f.error() != QFileDevice::NoError)
        throw EInOutError(kIOReadError, IniPath, f.errorString());
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i] != '\n' && all[i] != '\r')
            continue;
        lines << kvplatform::AnsiToString(all.mid(start, i - start));
        // CR LF is one line end. Counted as two it would add an empty line after each line and
        // shift the line numbers.
        if (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Keeps a last line that has no line end; a file ending in a line end gets no extra empty
    // line.
    if (start < all.size())
        lines << kvplatform::AnsiToString(all.mid(start));
    return lines;
}

int32_t TKVIniFile::FindHeaderIn(const QStringList &lines, const QString &AHeader) {
    for (int i = 0; i < lines.size(); ++i)
        if (IsSection(lines[i], AHeader))
            return i + 1;
    return -1;
}

int32_t TKVIniFile::FindItemIn(const QStringList &lines, const QString &AHeader, const QString &AItem) {
    const int32_t header = FindHeaderIn(lines, AHeader);
    if (header < 0)
        return -1;
    const QString key = UpperAZ(AItem);
    for (int i = header; i < lines.size(); ++i) {
        if (StartsSection(lines[i]))
            return -1;
        if (UpperAZ(KeyOf(lines[i])) == key)
            return i + 1;
    }
    return -1;
}

namespace {
// The value of a key line: everything after its first "=", without the outer
// characters when it begins with a double quote.
QString ValueOf(const QString &line) {
    const int eq = line.indexOf(QLatin1Char('='));
    QString value = eq >= 0 ? line.mid(eq + 1) : QString();
    // A single double quote is kept, and two of them give an empty value.
    if (value.size() > 1 && value.startsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}
} // namespace

QString TKVIniFile::ItemParamIn(const QStringList &lines, const QString &AHeader, const QString &AItem) {
    const int32_t n = FindItemIn(lines, AHeader, AItem);
    if (n < 1)
        return QString();
    return ValueOf(lines[n - 1]);
}

// Keeps a reference to the list, not a copy, so the list must outlive the index.
TKVIniFile::TLineIndex::TLineIndex(const QStringList &lines) : lines_(lines) {
    int32_t section = -1;
    for (int32_t i = 0; i < int32_t(lines.size()); ++i) {
        const QString &line = lines[i];
        if (StartsSection(line)) {
            // Keys are filed under the line number of their section. The keys of a repeated
            // section therefore stay apart from those of the first, which is the one FindHeader
            // returns.
            section = i + 1;
            const QString name = UpperAZ(line);
            if (!sections_.contains(name))
                sections_.insert(name, section); // the first of equal lines
            continue;
        }
        // Lines before the first section belong to none and cannot be found.
        if (section < 0)
            continue;
        auto &keys = keys_[section];
        const QString key = UpperAZ(KeyOf(line));
        if (!keys.contains(key))
            keys.insert(key, i + 1);
    }
}

int32_t TKVIniFile::TLineIndex::FindHeader(const QString &AHeader) const {
    return sections_.value(UpperAZ(QLatin1Char('[') + AHeader + QLatin1Char(']')), -1);
}

int32_t TKVIniFile::TLineIndex::FindItem(const QString &AHeader, const QString &AItem) const {
    const int32_t header = FindHeader(AHeader);
    if (header < 0)
        return -1;
    // A section without lines has no entry here.
    const auto keys = keys_.constFind(header);
    return keys == keys_.constEnd() ? -1 : keys->value(UpperAZ(AItem), -1);
}

QString TKVIniFile::TLineIndex::ItemParam(const QString &AHeader, const QString &AItem) const {
    const int32_t n = FindItem(AHeader, AItem);
    return n < 1 ? QString() : ValueOf(lines_[n - 1]);
}

int32_t TKVIniFile::FindHeader(const QString &AHeader) { return FindHeaderIn(ReadLines(), AHeader); }

int32_t TKVIniFile::FindItem(const QString &AHeader, const QString &AItem) {
    return FindItemIn(ReadLines(), AHeader, AItem);
}

QString TKVIniFile::GetItemParam(const QString &AHeader, const QString &AItem) {
    return ItemParamIn(ReadLines(), AHeader, AItem);
}

// Unlike ReadLines, this raises for a missing file too.
int32_t TKVIniFile::FindFirst(const QString &AHeader) {
    Done();
    IniIndex = 0;
    IniFile.setFileName(IniPath);
    if (!IniFile.open(QIODevice::ReadOnly)) {
        const int32_t code = !QFileInfo::exists(IniPath) ? kIOFileNotFound : kIOAccessDenied;
        throw EInOutError(code, IniPath, IniFile.errorString());
    }
    IsOpen = true;
    while (!IniFile.atEnd()) {
        const QString line = StripLineEnd(IniFile.readLine());
        ++IniIndex;
        if (IsSection(line, AHeader))
            return IniIndex;
    }
    // Done leaves IniIndex alone, so it is reset here.
    Done();
    IniIndex = 0;
    return -1;
}

int32_t TKVIniFile::FindNext(QString &AItem) {
    AItem.clear();
    if (!IsOpen || IniIndex <= 0)
        return -1;
    QString line;
    // Asked before reading: after the last line has been read atEnd is true, and that line would
    // be lost.
    const bool more = !IniFile.atEnd();
    if (more)
        line = StripLineEnd(IniFile.readLine());
    if (!more || line.isEmpty() || StartsSection(line)) {
        Done();
        IniIndex = 0;
        return -1;
    }
    AItem = line;
    return ++IniIndex;
}
