/*
 * Keeps a registry of keys and typed values in one text file per root key, in the export format of
 * the Windows registry editor. The TKVRegistry methods that touch stored data take hiveMutex, turn
 * their key into a normalised path and ask hiveFor for the Hive that objects of the process share.
 * Reads go through Hive::keys, which parses the file again only when its stamp has changed. Writes
 * go through Hive::modify, which locks a file beside the hive, reloads, changes a copy of the key
 * map and replaces the whole file. Pointers into a key map are good only while the mutex is held
 * and the hive is neither reloaded nor modified.
 */
#include "platform/KVRegistry.h"

#include "platform/KVCodePage.h"
#include "platform/KVDurableFiles.h"
#include "platform/KVFileLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QtGlobal>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace kvplatform {

namespace {

constexpr int kLockWaitMs = 10000; // a writer waits this long for another's lock
// A damaged file found by a reader is set aside under the lock; when a writer
// replaced it meanwhile, the new file is read instead, at most this often.
constexpr int kReadAttempts = 3;
constexpr const char *kExportHeader = "Windows Registry Editor Version 5.00";
constexpr const char *kExportHeaderOld = "REGEDIT4";
// Used for the machine-wide hive when the environment variable read in HiveFolder is unset or
// empty.
constexpr const char *kSystemHiveFolder = "/etc/xdg/Kelvara";
constexpr int kHexBytesPerLine = 25; // wrapping of long hex values, as exports do

// The two export formats. "Windows Registry Editor Version 5.00" files are
// Unicode text (UTF-8 here, UTF-16LE with BOM as Windows writes them) whose
// hex(1)/hex(2)/hex(7) strings are UTF-16LE; the older "REGEDIT4" files are
// Windows-1252 text whose hex strings hold one byte per character.
enum class THiveFormat { Version5, Regedit4 };

// A function-local static, so it exists from the first use on, whatever the order in which static
// objects are built. The reference lets the setter replace the handler in place.
std::function<void(const QString &)> &reportHandler() {
    static std::function<void(const QString &)> handler;
    return handler;
}

// Run by Hive::modify once the file lock is held but before the file is read again, so a hook can
// act at exactly the point where another writer would have to wait.
std::function<void()> &lockedHook() {
    static std::function<void()> hook;
    return hook;
}

void report(const QString &text) {
    if (reportHandler())
        reportHandler()(text);
    else
        qWarning("%s", qPrintable(text));
}

// Serves both as the file's base name and as the first part of each bracketed key line. Changing a
// text here would make parseHive refuse existing files as "key outside" the hive.
QString hiveName(TKVRootKey root) {
    return root == TKVRootKey::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                            : QStringLiteral("HKEY_CURRENT_USER");
}

// Normalised key path: parts joined by one "\", no leading or trailing "\".
QString normalise(const QString &path) {
    // Empty parts are dropped, so "\Software\\App\" becomes "Software\App" and "\" becomes the
    // empty path, which stands for the root of the hive.
    const QStringList parts = path.split(u'\\', Qt::SkipEmptyParts);
    return parts.join(u'\\');
}

// Keys and value names are compared through this upper-case form, which makes lookups ignore case.
// The spelling to show and write is kept separately in RegKey::path and RegValue::name.
QString fold(const QString &s) { return s.toUpper(); }

// Which field holds the data depends on type and hasRaw: text for the two string types, dword for
// DWord, raw for the others. A string read in hex form fills both text, for reading, and raw, for
// writing back.
struct RegValue {
    QString name;
    TRegDataType type = TRegDataType::String;
    uint32_t rawType = 1; // type number as stored (also for types we do not interpret)
    QString text;         // String, ExpandString
    uint32_t dword = 0;   // DWord
    QByteArray raw;       // every hex-stored type
    // The value was read in hex form and is written back byte for byte
    // (terminators, a byte-order mark and all), unless it is rewritten.
    bool hasRaw = false;
    // raw holds one byte per character (a string of a REGEDIT4 file).
    bool rawNarrow = false;
};

// The registry's REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ: the types whose bytes are characters and
// so differ between the two export formats.
bool isStringType(uint32_t rawType) { return rawType == 1 || rawType == 2 || rawType == 7; }

// Values keep the order in which they were first read or written, and the file is written in that
// order.
struct RegKey {
    QString path; // as created, normalised
    std::vector<RegValue> values;

    // A linear search ignoring case. The pointer is good only until values grows or shrinks.
    RegValue *find(const QString &name) {
        const QString f = fold(name);
        for (auto &v : values)
            if (fold(v.name) == f)
                return &v;
        return nullptr;
    }
};

using KeyMap = std::map<QString, RegKey>; // folded path -> key

// Adding "A\B\C" makes "A", "A\B" and "A\B\C" where they are missing; a key that exists keeps its
// values and its first spelling. GetKeyNames depends on the parents being there, since it lists
// only keys exactly one level down. The path must be normalised and not empty, or a key with an
// empty path would enter the map.
void addKeyWithParents(KeyMap &keys, const QString &path) {
    const QStringList parts = path.split(u'\\');
    QString sofar;
    for (const QString &p : parts) {
        sofar = sofar.isEmpty() ? p : sofar + u'\\' + p;
        auto &k = keys[fold(sofar)];
        if (k.path.isEmpty())
            k.path = sofar;
    }
}

// ---- reading the export format -------------------------------------------

std::optional<QByteArray> parseHexBytes(const QString &s) {
    QByteArray out;
    // "hex:" with nothing after it is a valid value of no bytes, so it must not reach the split,
    // whose single empty part would fail as a number.
    if (s.trimmed().isEmpty())
        return out;
    // Each part must be a number up to FF, so an empty part, as in "01,,02" or after a last comma,
    // makes the whole value malformed.
    const QStringList parts = s.split(u',');
    for (const QString &p : parts) {
        bool ok = false;
        const uint v = p.trimmed().toUInt(&ok, 16);
        if (!ok || v > 0xFF)
            return std::nullopt;
        out.append(char(v));
    }
    return out;
}

// Text of a hex-stored string, without its terminators; a leading U+FEFF
// is part of the text, as the registry hands it out.
QString hexStringText(const QByteArray &raw, bool narrow) {
    QString s;
    if (narrow) {
        s = AnsiToString(raw);
    } else {
        // Without ConvertInitialBom the decoder would swallow a leading byte-order mark instead of
        // handing it out as U+FEFF.
        QStringDecoder dec(QStringDecoder::Utf16LE, QStringDecoder::Flag::ConvertInitialBom);
        s = dec.decode(raw);
    }
    // Takes off every terminator at the end, not just one: 41,00,42,00,00,00 gives "AB". A U+0000
    // inside the text stays.
    while (s.endsWith(QChar(0)))
        s.chop(1);
    return s;
}

// A REGEDIT4 string's bytes as UTF-16LE, for a hive written in the newer format.
QByteArray widenedRaw(const QByteArray &narrow) {
    // Each character becomes two bytes, low byte first. The byte 80, the euro sign U+20AC in
    // Windows-1252, comes out as AC 20.
    QByteArray out;
    out.reserve(narrow.size() * 2);
    for (char b : narrow) {
        const char16_t c = AnsiCharToUnicode(uchar(b)).unicode();
        out.append(char(c & 0xFF));
        out.append(char(c >> 8));
    }
    return out;
}

// A round trip through the code page: a character it cannot hold does not come back the same, so
// the texts differ.
bool fitsCodePage(const QString &s) { return AnsiToString(StringToAnsi(s)) == s; }

// Parses `"..."` at the start of s; returns the unescaped text and the rest.
std::optional<std::pair<QString, QString>> parseQuoted(const QString &s) {
    if (!s.startsWith(u'"'))
        return std::nullopt;
    QString out;
    for (qsizetype i = 1; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\\') {
            if (i + 1 >= s.size())
                return std::nullopt;
            const QChar n = s[++i];
            if (n != u'\\' && n != u'"')
                return std::nullopt;
            out.append(n);
        } else if (c == u'"') {
            return std::make_pair(out, s.mid(i + 1));
        } else {
            out.append(c);
        }
    }
    return std::nullopt;
}

// Turns the part after "=" into a value: quoted text, "dword:" or one of the hex forms. The caller
// has already joined continued hex lines. A nullopt makes parseHive treat the whole file as
// damaged, so an unknown type number is kept with its bytes rather than refused.
std::optional<RegValue> parseData(const QString &name, const QString &data, THiveFormat format) {
    RegValue v;
    v.name = name;
    if (data.startsWith(u'"')) {
        auto q = parseQuoted(data);
        if (!q || !q->second.trimmed().isEmpty())
            return std::nullopt;
        v.type = TRegDataType::String;
        v.rawType = 1;
        v.text = q->first;
        // As a string in hex form: its text ends before trailing U+0000
        // (written back in hex form, they would read so anyway).
        while (v.text.endsWith(QChar(0)))
            v.text.chop(1);
        return v;
    }
    if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const QString hex = data.mid(6).trimmed();
        bool ok = false;
        const uint value = hex.toUInt(&ok, 16);
        // Up to eight digits are taken, so "dword:a" is 10. An empty text fails in toUInt.
        if (!ok || hex.size() > 8)
            return std::nullopt;
        v.type = TRegDataType::DWord;
        v.rawType = 4;
        v.dword = value;
        return v;
    }
    uint32_t rawType = 0;
    QString bytes;
    if (data.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
        rawType = 3;
        bytes = data.mid(4);
    } else if (data.startsWith(QLatin1String("hex("), Qt::CaseInsensitive)) {
        const qsizetype close = data.indexOf(QLatin1String("):"));
        if (close < 0)
            return std::nullopt;
        bool ok = false;
        // The type number is itself hexadecimal: "hex(b):" is type 11, a QWord.
        rawType = data.mid(4, close - 4).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        bytes = data.mid(close + 2);
    } else {
        return std::nullopt;
    }
    auto raw = parseHexBytes(bytes);
    if (!raw)
        return std::nullopt;
    v.rawType = rawType;
    v.raw = *raw;
    v.hasRaw = true;
    // Only strings depend on the file's format; the bytes of other types mean the same in both, so
    // they are never widened.
    v.rawNarrow = format == THiveFormat::Regedit4 && isStringType(rawType);
    switch (rawType) {
    case 1:
        v.type = TRegDataType::String;
        v.text = hexStringText(v.raw, v.rawNarrow);
        break;
    case 2:
        v.type = TRegDataType::ExpandString;
        v.text = hexStringText(v.raw, v.rawNarrow);
        break;
    case 3: v.type = TRegDataType::Binary; break;
    case 4:
        // A DWord in hex form must have exactly four bytes, lowest first: 0a,01,00,00 is 0x10A, or
        // 266. It is read into dword because valueLine writes DWord values from there and not from
        // raw.
        if (v.raw.size() != 4)
            return std::nullopt;
        v.type = TRegDataType::DWord;
        v.dword =
            uint8_t(v.raw[0]) | uint8_t(v.raw[1]) << 8 | uint8_t(v.raw[2]) << 16 | uint32_t(uint8_t(v.raw[3])) << 24;
        break;
    // The text stays empty for this and the types below; the value lives in raw, and ReadString
    // and ReadInteger refuse it by its type.
    case 7: v.type = TRegDataType::MultiString; break;
    case 11: v.type = TRegDataType::QWord; break;
    default: v.type = TRegDataType::None; break;
    }
    return v;
}

// Parses a whole hive file; an error gives the line number and the reason.
struct ParseResult {
    // Empty whenever error is set, so a caller cannot pick up half a hive.
    KeyMap keys;
    QString error; // empty when the file is sound
    THiveFormat format = THiveFormat::Version5;
};

// True when the first line of the bytes is the REGEDIT4 header.
bool startsRegedit4(const QByteArray &bytes) {
    // Looks at the raw bytes because the header decides how they are to be decoded: the
    // Windows-1252 byte E9 on its own is not valid UTF-8. A header that comes after comments or
    // blank lines is missed here; parseHive still sets the format when it reaches that line, but
    // the text was then decoded as UTF-8.
    qsizetype end = bytes.indexOf('\n');
    QByteArray first = bytes.left(end < 0 ? bytes.size() : end).trimmed();
    return first == kExportHeaderOld;
}

// The first bytes choose the decoding, then the lines are read in order: header, key lines, and
// values belonging to the last key line. Comments and blank lines are skipped and not kept, so
// they are gone after the next save. The first error ends the parse.
ParseResult parseHive(const QByteArray &bytes, const QString &hive) {
    ParseResult r;
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    } else if (startsRegedit4(bytes)) {
        r.format = THiveFormat::Regedit4;
        text = AnsiToString(bytes);
    } else {
        QStringDecoder dec(QStringDecoder::Utf8);
        text = dec.decode(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
        // A file with broken UTF-8 is refused here; otherwise replacement characters would be
        // taken as settings and written back at the next change.
        if (dec.hasError()) {
            r.error = QStringLiteral("not UTF-8 text");
            return r;
        }
    }
    if (text.trimmed().isEmpty())
        return r; // an empty file is an empty hive
    const QStringList lines = text.split(u'\n');
    bool headerSeen = false;
    // Points into the map, which is safe to hold while more keys are added because std::map does
    // not move its nodes. Null means that no key is open for values: at the start and after a line
    // naming the hive's root.
    RegKey *current = nullptr;
    // Value names of each key read so far (folded -> place), so that a hive
    // with many values reads in linear time.
    std::map<const RegKey *, QHash<QString, size_t>> valueIndex;
    const QString prefix = hive + u'\\';
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Taken before a continued hex value moves i on, so an error names the line where the
        // value began.
        const int lineNo = int(i + 1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        auto fail = [&](const QString &why) {
            r.error = QStringLiteral("line %1: %2").arg(lineNo).arg(why);
            r.keys.clear();
            return r;
        };
        if (!headerSeen) {
            if (trimmed == QLatin1String(kExportHeaderOld))
                r.format = THiveFormat::Regedit4;
            else if (trimmed != QLatin1String(kExportHeader))
                return fail(QStringLiteral("no registry export header"));
            headerSeen = true;
            continue;
        }
        if (trimmed.startsWith(u'[')) {
            if (!trimmed.endsWith(u']'))
                return fail(QStringLiteral("unterminated key"));
            const QString full = trimmed.mid(1, trimmed.size() - 2);
            QString path;
            if (full.compare(hive, Qt::CaseInsensitive) == 0)
                path.clear();
            else if (full.startsWith(prefix, Qt::CaseInsensitive))
                path = normalise(full.mid(prefix.size()));
            else
                return fail(QStringLiteral("key outside %1").arg(hive));
            if (path.isEmpty()) {
                // The root holds no values of its own, so a value after this line fails as "value
                // outside a key".
                current = nullptr;
                continue;
            }
            // A key that appears twice is continued, not replaced: the map returns the same
            // RegKey, and with it the same entry of valueIndex.
            addKeyWithParents(r.keys, path);
            current = &r.keys[fold(path)];
            continue;
        }
        // A value: "name"=data or @=data; hex data may go on over lines ending in "\".
        QString name, rest;
        // "@" is the key's default value, held under the empty name; valueLine turns the empty
        // name back into "@".
        if (trimmed.startsWith(u'@')) {
            rest = trimmed.mid(1);
        } else {
            auto q = parseQuoted(trimmed);
            if (!q)
                return fail(QStringLiteral("malformed value name"));
            name = q->first;
            rest = q->second;
        }
        if (!rest.startsWith(u'='))
            return fail(QStringLiteral("missing '='"));
        QString data = rest.mid(1).trimmed();
        // Each turn drops the closing backslash and appends the next line without its indent:
        // "hex:01,\" and "  02" become "hex:01,02". Moving i here also keeps the outer loop from
        // reading the continuation as a new entry.
        while (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive) && data.endsWith(u'\\')) {
            data.chop(1);
            if (++i >= lines.size())
                return fail(QStringLiteral("hex value cut off"));
            data += lines[i].trimmed();
        }
        if (!current)
            return fail(QStringLiteral("value outside a key"));
        auto v = parseData(name, data, r.format);
        if (!v)
            return fail(QStringLiteral("malformed data of value \"%1\"").arg(name));
        // A name given twice keeps its first place and its last data.
        auto &index = valueIndex[current];
        const QString folded = fold(name);
        if (const auto at = index.constFind(folded); at != index.constEnd()) {
            // The whole value is replaced, including the spelling of its name. The stored place
            // stays right because values are only appended or overwritten while parsing.
            current->values[*at] = *v;
        } else {
            index.insert(folded, current->values.size());
            current->values.push_back(*v);
        }
    }
    if (!headerSeen)
        r.error = QStringLiteral("no registry export header");
    return r;
}

// ---- writing the export format -------------------------------------------

QString quote(const QString &s) {
    // The counterpart of parseQuoted. Line breaks pass through unescaped, which is why texts with
    // control characters take the hex form instead.
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        if (c == u'\\' || c == u'"')
            out.append(u'\\');
        out.append(c);
    }
    out.append(u'"');
    return out;
}

// A string in hex form, with its terminator, as the format stores it.
QByteArray hexStringBytes(const QString &s, THiveFormat format) {
    // One terminating zero byte for the narrow format, two for UTF-16LE; hexStringText removes
    // them again on reading.
    if (format == THiveFormat::Regedit4)
        return StringToAnsi(s) + QByteArray(1, '\0');
    QByteArray out;
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    out.append('\0');
    out.append('\0');
    return out;
}

QString hexData(const QString &lead, const QByteArray &raw) {
    QString out = lead;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (i > 0) {
            out.append(u',');
            // The break comes after the comma and before bytes 25, 50 and so on, so 26 bytes give
            // a line of 25 ending in ",\" and an indented line with the last. parseHive joins them
            // by that backslash.
            if (i % kHexBytesPerLine == 0)
                out.append(QLatin1String("\\\r\n  "));
        }
        out.append(QStringLiteral("%1").arg(uint8_t(raw[i]), 2, 16, QChar('0')));
    }
    return out;
}

// Covers carriage return and line feed, which would cut a line of the file in two, as well as tab
// and U+0000.
bool hasControlCharacter(const QString &s) {
    for (QChar c : s)
        if (c.unicode() < 0x20)
            return true;
    return false;
}

bool needsHexForm(const QString &s) { return hasControlCharacter(s); }

QString valueLine(const RegValue &v, THiveFormat format) {
    QString line = v.name.isEmpty() ? QStringLiteral("@=") : quote(v.name) + u'=';
    // Bytes as read take precedence over text, so a string with odd terminators survives
    // unchanged. A DWord is left out: one read as "hex(4):" is written in the "dword:" form.
    if (v.hasRaw && v.type != TRegDataType::DWord) {
        // Narrow bytes going into a newer file must be widened, because on the next read they are
        // taken as UTF-16LE.
        const bool widen = v.rawNarrow && format == THiveFormat::Version5;
        const QString lead = v.rawType == 3 ? QStringLiteral("hex:") : QStringLiteral("hex(%1):").arg(v.rawType, 0, 16);
        return line + hexData(lead, widen ? widenedRaw(v.raw) : v.raw);
    }
    switch (v.type) {
    case TRegDataType::String:
        if (needsHexForm(v.text))
            return line + hexData(QStringLiteral("hex(1):"), hexStringBytes(v.text, format));
        return line + quote(v.text);
    // This type has no quoted form: a quoted text is read back as a plain String.
    case TRegDataType::ExpandString: return line + hexData(QStringLiteral("hex(2):"), hexStringBytes(v.text, format));
    // Always eight digits, so 10 is written as 0000000a.
    case TRegDataType::DWord: return line + QStringLiteral("dword:%1").arg(v.dword, 8, 16, QChar('0'));
    case TRegDataType::Binary: return line + hexData(QStringLiteral("hex:"), v.raw);
    default: return line + hexData(QStringLiteral("hex(%1):").arg(v.rawType, 0, 16), v.raw);
    }
}

// A REGEDIT4 hive stays in its format while Windows-1252 holds everything
// in it; a name or text outside the code page moves it to the newer format.
bool fitsRegedit4(const KeyMap &keys) {
    for (const auto &[folded, key] : keys) {
        if (!fitsCodePage(key.path))
            return false;
        for (const RegValue &v : key.values) {
            if (!fitsCodePage(v.name))
                return false;
            // Raw strings are written byte for byte, so only those read as one byte per character
            // fit; UTF-16LE bytes would be read as twice as many characters. Raw data of other
            // types fits either format.
            if (v.hasRaw
                    ? isStringType(v.rawType) && !v.rawNarrow
                    : (v.type == TRegDataType::String || v.type == TRegDataType::ExpandString) && !fitsCodePage(v.text))
                return false;
        }
    }
    return true;
}

QByteArray serialise(const KeyMap &keys, const QString &hive, THiveFormat format) {
    // Only this local copy of the format changes. The Hive's format_ stays as it was read, so its
    // next save tests the keys anew.
    if (format == THiveFormat::Regedit4 && !fitsRegedit4(keys))
        format = THiveFormat::Version5;
    const bool old = format == THiveFormat::Regedit4;
    QString out = QLatin1String(old ? kExportHeaderOld : kExportHeader) + QLatin1String("\r\n\r\n");
    // The map's order puts a parent before its subkeys, and keys without values get their line
    // too, so an empty key survives the next read.
    for (const auto &[folded, key] : keys) {
        out += u'[' + hive + u'\\' + key.path + QLatin1String("]\r\n");
        for (const RegValue &v : key.values)
            out += valueLine(v, format) + QLatin1String("\r\n");
        out += QLatin1String("\r\n");
    }
    return old ? StringToAnsi(out) : out.toUtf8();
}

// ---- one hive ---------------------------------------------------------------

struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    qint64 inode = 0;
    qint64 device = 0;
    bool operator==(const FileStamp &) const = default;
};

FileStamp stampOf(const struct stat &st) {
    FileStamp s;
    s.exists = true;
    s.size = st.st_size;
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.inode = qint64(st.st_ino);
    s.device = qint64(st.st_dev);
    return s;
}

FileStamp stampOf(const QString &path) {
    // A failing stat gives the default stamp, which load takes as no file and so an empty hive.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? stampOf(st) : FileStamp();
}

// The stamp of the file an open descriptor reads (which a writer may have
// replaced at its path since).
FileStamp stampOfOpen(int fd) {
    struct stat st {};
    return fd >= 0 && ::fstat(fd, &st) == 0 ? stampOf(st) : FileStamp();
}

// The cached contents of one hive file, tied to the file by its stamp. It does no thread locking
// itself: callers hold hiveMutex, while the lock file keeps other processes' writers apart.
class Hive {
public:
    Hive(TKVRootKey root, QString path) : root_(root), path_(std::move(path)) {}

    bool writable() const { return root_ == TKVRootKey::CurrentUser; }

    // The hive as it is on disk now. Readers take no lock: writers replace
    // the file atomically, so a reader sees the old file or the new one.
    const KeyMap &keys() {
        // Costs one stat when nothing changed. The reference is to the cache itself, so a later
        // load or modify can change what it and pointers found through it refer to.
        load(false);
        return keys_;
    }

    // Applies one change under the hive's lock to the latest file contents
    // and replaces the file. `change` returns false when nothing changed.
    template <typename F> bool modify(const QString &what, F change) {
        if (!writable())
            throw ERegistryException(what.toStdString());
        // The lock file lies in the same folder, so the folder has to exist before the lock is
        // tried.
        QDir().mkpath(QFileInfo(path_).absolutePath());
        TKVFileLock lock(lockPath());
        if (!lock.Lock(TKVFileLock::TMode::Exclusive, kLockWaitMs))
            throw ERegistryException(
                (what + QStringLiteral(" (settings file %1 cannot be locked: %2)").arg(path_, lock.ErrorString()))
                    .toStdString());
        if (lockedHook())
            lockedHook()();
        // Must come after the lock: changes another process saved since the last read are taken in
        // here, and the new file would otherwise undo them. The true tells load not to lock the
        // same file a second time.
        load(true);
        // Changing a copy leaves keys_ as loaded when the change or the write fails.
        KeyMap next = keys_;
        if (!change(next))
            return false;
        QSaveFile file(path_);
        // Without the fallback QSaveFile fails rather than write straight into the target, where
        // readers, who take no lock, could see half a file.
        file.setDirectWriteFallback(false);
        const QByteArray bytes = serialise(next, hiveName(root_), format_);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !CommitAndSyncFolder(file))
            throw ERegistryException((what + QStringLiteral(" (%1: %2)").arg(path_, file.errorString())).toStdString());
        keys_ = std::move(next);
        // Still under the lock: no other writer can have replaced the file.
        stamp_ = stampOf(path_);
        return true;
    }

private:
    // A separate file, because the hive file is replaced at each save and a lock on it would stay
    // with the old one.
    QString lockPath() const { return path_ + QStringLiteral(".lock"); }

    // Makes the hive empty yet loaded. Recording the stamp of the rejected file keeps later calls
    // from reading and reporting it again until it changes.
    void forget(const FileStamp &stamp) {
        keys_.clear();
        format_ = THiveFormat::Version5;
        stamp_ = stamp;
        loaded_ = true;
    }

    // Reads the file when it changed since the last read. A damaged file is
    // set aside under the lock (unless haveLock says it is held already),
    // and only when it is still the file that was found damaged.
    void load(bool haveLock) {
        // A "continue" means the file changed between two steps and is looked at afresh. If every
        // attempt is overtaken, the keys held before stay in use.
        for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
            const FileStamp now = stampOf(path_);
            if (loaded_ && now == stamp_)
                return;
            if (!now.exists) {
                forget(now);
                return;
            }
            QFile file(path_);
            if (!file.open(QIODevice::ReadOnly)) {
                if (!QFile::exists(path_))
                    continue; // replaced or removed between the look and the open
                report(QStringLiteral("Settings file %1 cannot be read: %2").arg(path_, file.errorString()));
                forget(now);
                return;
            }
            // Taken from the open file, not from the earlier look at the path, so that stamp_
            // describes exactly the contents parsed. If the file is replaced after this, the
            // stamps differ and the next load reads again.
            const FileStamp read = stampOfOpen(file.handle());
            ParseResult parsed = parseHive(file.readAll(), hiveName(root_));
            file.close();
            if (parsed.error.isEmpty()) {
                keys_ = std::move(parsed.keys);
                format_ = parsed.format;
                stamp_ = read;
                loaded_ = true;
                return;
            }
            TKVFileLock lock(lockPath());
            // The order of the tests matters: a hive that is not writable is neither locked nor
            // renamed, and a caller that already holds the lock does not wait for itself.
            if (!writable() || (!haveLock && !lock.Lock(TKVFileLock::TMode::Exclusive, kLockWaitMs))) {
                report(QStringLiteral("Settings file %1 is damaged (%2); its settings are not used.")
                           .arg(path_, parsed.error));
                forget(read);
                return;
            }
            // Checked under the lock, so that a sound file just saved by another writer is not
            // renamed in place of the damaged one.
            if (stampOf(path_) != read)
                continue; // a writer replaced it meanwhile: read the new file
            const QString stem =
                path_ + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
            QString aside = stem;
            // The name is exact only to the second; a second file in the same second gets "-2",
            // the next "-3", and no earlier copy is overwritten.
            for (int n = 2; QFile::exists(aside); ++n)
                aside = stem + QStringLiteral("-%1").arg(n);
            if (QFile::rename(path_, aside)) {
                report(QStringLiteral("Settings file %1 is damaged (%2); it was kept as %3 and the "
                                      "settings start empty.")
                           .arg(path_, parsed.error, aside));
                forget(stampOf(path_));
            } else {
                report(QStringLiteral("Settings file %1 is damaged (%2); its settings are not used.")
                           .arg(path_, parsed.error));
                forget(read);
            }
            return;
        }
    }

    TKVRootKey root_;
    QString path_;
    KeyMap keys_;
    // The format last read from the file, which the next save keeps if the contents allow it.
    THiveFormat format_ = THiveFormat::Version5;
    FileStamp stamp_;
    // Tells a hive not yet looked at from one whose file is missing, as both have the default
    // stamp.
    bool loaded_ = false;
};

// The hives are shared by every registry object of the process; the serial
// port's event thread may read settings too.
std::recursive_mutex &hiveMutex() {
    // Recursive because the report handler and the locked hook run while it is held; a registry
    // call from them on the same thread does not block on this mutex.
    static std::recursive_mutex m;
    return m;
}

Hive &hiveFor(TKVRootKey root) {
    // Keyed by file path: the path follows the environment (tests move it).
    static std::map<QString, std::unique_ptr<Hive>> hives;
    // Worked out at each call, so a changed environment leads to another Hive. Entries are never
    // removed, which keeps the returned references valid.
    const QString path = HiveFilePath(root);
    auto &h = hives[path];
    if (!h)
        h = std::make_unique<Hive>(root, path);
    return *h;
}

const RegKey *findKey(const KeyMap &keys, const QString &path) {
    // The path must be normalised. The empty path is never in the map, so callers that accept the
    // root test for it first.
    auto it = keys.find(fold(path));
    return it == keys.end() ? nullptr : &it->second;
}

const RegValue *findValue(const KeyMap &keys, const QString &path, const QString &name) {
    const RegKey *k = findKey(keys, path);
    if (!k)
        return nullptr;
    // The cast only reuses RegKey::find, which changes nothing.
    return const_cast<RegKey *>(k)->find(name);
}

} // namespace

QString HiveFolder(TKVRootKey root) {
    if (root == TKVRootKey::LocalMachine) {
        const QString dir = qEnvironmentVariable(kSystemConfigDirEnv);
        return dir.isEmpty() ? QString::fromLatin1(kSystemHiveFolder) : QDir::cleanPath(dir);
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Kelvara");
}

QString HiveFilePath(TKVRootKey root) { return HiveFolder(root) + u'/' + hiveName(root) + QStringLiteral(".reg"); }

// An empty handler brings back the qWarning output. No lock is taken here or in the setter below,
// so set them before other threads use the registry.
void SetRegistryReportHandler(std::function<void(const QString &)> handler) { reportHandler() = std::move(handler); }

void SetRegistryLockedHook(std::function<void()> hook) { lockedHook() = std::move(hook); }

TKVRegistry::TKVRegistry(uint32_t access) : Access(access) {}

TKVRegistry::TKVRegistry(TKVRootKey root, uint32_t access) : RootKey(root), Access(access) {}

// Nothing to flush: each write has reached the file before its method returns.
TKVRegistry::~TKVRegistry() = default;

// A leading "\" means from the root, and so does any key while none is open. With "Software\App"
// open, "Colors" gives "Software\App\Colors" and "\Other" gives "Other"; an empty key gives the
// open key itself.
QString TKVRegistry::resolve(const QString &key) const {
    if (key.startsWith(u'\\') || !open_)
        return normalise(key);
    return normalise(current_ + u'\\' + key);
}

bool TKVRegistry::writable() const {
    return RootKey == TKVRootKey::CurrentUser && (Access & KEY_SET_VALUE) && !openReadOnly_;
}

bool TKVRegistry::OpenKey(const QString &key, bool canCreate) {
    const std::lock_guard<std::recursive_mutex> guard(hiveMutex());
    const QString path = resolve(key);
    Hive &hive = hiveFor(RootKey);
    const bool exists = path.isEmpty() || findKey(hive.keys(), path);
    if (!exists) {
        // A control character such as a line break in a key line would make the file unreadable,
        // so such a key is refused before anything is written.
        if (!canCreate || RootKey != TKVRootKey::CurrentUser || !(Access & KEY_CREATE_SUB_KEY) ||
            hasControlCharacter(path))
            return false;
        try {
            hive.modify(QStringLiteral("Failed to create key %1").arg(path), [&](KeyMap &keys) {
                addKeyWithParents(keys, path);
                return true;
            });
        } catch (const ERegistryException &) {
            return false;
        }
    }
    // Only reached on success: a failed open leaves the previous key open. It also has to follow
    // resolve, which needs the old current_.
    CloseKey();
    open_ = true;
    openReadOnly_ = false;
    current_ = path;
    // Takes the spelling stored in the hive instead of the caller's.
    if (const RegKey *k = findKey(hive.keys(), path))
        current_ = k->path;
    return true;
}

// Never creates a key. Afterwards the Write methods throw and DeleteValue returns false, whatever
// access was asked for.
bool TKVRegistry::OpenKeyReadOnly(const QString &key) {
    const std::lock_guard<std::recursive_mutex> guard(hiveMutex());
    const QString path = resolve(key);
    Hive &hive = hiveFor(RootKey);
    const RegKey *k = path.isEmpty() ? nullptr : findKey(hive.keys(), path);
    if (!path.isEmpty() && !k)
        return false;
    CloseKey();
    open_ = true;
    openReadOnly_ = true;
    current_ = k ? k->path : QString();
    return true;
}

void TKVRegistry::CloseKey() {
    open_ = false;
    openReadOnly_ = false;
    current_.clear();
}

bool TKVRegistry::KeyExists(const QString &key) const {
    const std::lock_guard<std::recursive_mutex> guard(hiveMutex());
    const QString path = resolve(key);
    return path.isEmpty() || findKey(hiveFor(RootKey).keys(), path) != nullptr;
}

bool TKVRegistry::ValueExists(const QString &name) const {
    const std::lock_guard<std::recursive_mutex> guard(hiveMutex());
    return open_ && findValue(hiveFor(RootKey).keys(), current_, name) != nullptr;
}

TRegDataType TKVRegistry::GetDataType(const QString &name) const {
    const std::lock_guard<std::recursive_mutex> guard(hiveMutex());
    if (!open_)
        return TRegDataType::None;
    const RegValue *v = findValue(hiveFor(RootKey).keys(), current_, name);
    return v ? v->type : TRegDataType::None;
}

QStringList TKVRegistry::GetKeyNames() const {
    const std::lock_guard<std::recursive_mutex> guard(hiveMutex());
    QStringList names;
    const QString base = open_ ? current_ : QString();
    // The number of separators in a direct subkey's path. For "Software\App" it is 2, as in
    // "Software\App\Colors"; for the root it is 0, as in "Software". With no key open the root's
    // keys are listed.
    const qsizetype depth = base.isEmpty() ? 0 : base.count(u'\\') + 1;
    const QString foldedBase = fold(base);
    for (const auto &[folded, key] : hiveFor(RootKey).keys()) {
        // The added "\" keeps "Software\App2" from counting as a subkey of "Software\App".
        if (!base.isEmpty() && !folded.startsWith(foldedBase + u'\\'))
            continue;
        if (key.path.count(u'\\') == depth)
            names.append(key.path.section(u'\\', -1));
    }
    return names;
}

QStringList TKVRegistry::GetValueNames() const {
    const std::lock_guard<std::recursive_mutex> guard(hiveMutex());
    QStringList names;
    if (!open_)
        return names;
    // A default value appears in the list as an empty name.
    if (const RegKey *k = findKey(hiveFor(RootKey).keys(), current_))
        for (const RegValue &v : k->values)
            names.append(v.name);
    return names;
}

QString TKVRegistry::ReadString(const QString &name) const {
    const std::lock_guard<std::recursive_mutex> guard(hiveMutex());
    const RegValue *v = open_ ? findValue(hiveFor(RootKey).keys(), current_, name) : nullptr;
    // A missing value or no open key reads as an empty string, whereas ReadInteger throws in that
    // case. Both throw on a value of another type.
    if (!v)
        return QString();
    if (v->type != TRegDataType::String && v->type != TRegDataType::ExpandString)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name).toStdString());
    // An ExpandString is returned as stored, with its %NAME% parts not replaced.
    return v->text;
}

int32_t TKVRegistry::ReadInteger(const QString &name) const {
    const std::lock_guard<std::recursive_mutex> guard(hiveMutex());
    const RegValue *v = open_ ? findValue(hiveFor(RootKey).keys(), current_, name) : nullptr;
    if (!v)
        throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(name).toStdString());
    if (v->type != TRegDataType::DWord)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name).toStdString());
    // Keeps the bits, so ffffffff reads as -1; WriteInteger does the reverse.
    return static_cast<int32_t>(v->dword);
}

void TKVRegistry::requireWritableOpenKey(const QString &name) const {
    // The root is refused as well, since parseHive accepts no values there.
    if (!open_ || current_.isEmpty() || !writable())
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name).toStdString());
}

namespace {
void storeValue(TKVRootKey root, const QString &keyPath, RegValue value) {
    const QString what = QStringLiteral("Failed to set data for '%1'").arg(value.name);
    // The export format has no way to write a line break in a name; such a
    // name would break the whole file on the next read.
    if (hasControlCharacter(value.name))
        throw ERegistryException(what.toStdString());
    hiveFor(root).modify(what, [&](KeyMap &keys) {
        // Another process may have deleted the key since it was opened; it is then made again with
        // its parents.
        addKeyWithParents(keys, keyPath);
        RegKey &k = keys[fold(keyPath)];
        if (RegValue *old = k.find(value.name)) {
            // The name keeps its first spelling while the data is replaced. The new value has
            // hasRaw unset, so bytes read earlier no longer take precedence over its text.
            value.name = old->name;
            *old = value;
        } else {
            k.values.push_back(value);
        }
        return true;
    });
}
} // namespace

void TKVRegistry::WriteString(const QString &name, const QString &value) {
    const std::lock_guard<std::recursive_mutex> guard(hiveMutex());
    requireWritableOpenKey(name);
    RegValue v;
    v.name = name;
    v.type = TRegDataType::String;
    v.rawType = 1;
    v.text = value;
    storeValue(RootKey, current_, v);
}

void TKVRegistry::WriteExpandString(const QString &name, const QString &value) {
    const std::lock_guard<std::recursive_mutex> guard(hiveMutex());
    requireWritableOpenKey(name);
    RegValue v;
    v.name = name;
    v.type = TRegDataType::ExpandString;
    v.rawType = 2;
    v.text = value;
    storeValue(RootKey, current_, v);
}

void TKVRegistry::WriteInteger(const QString &name, int32_t value) {
    const std::lock_guard<std::recursive_mutex> guard(hiveMutex());
    requireWritableOpenKey(name);
    RegValue v;
    v.name = name;
    v.type = TRegDataType::DWord;
    v.rawType = 4;
    v.dword = static_cast<uint32_t>(value);
    storeValue(RootKey, current_, v);
}

bool TKVRegistry::DeleteValue(const QString &name) {
    const std::lock_guard<std::recursive_mutex> guard(hiveMutex());
    // Avoids the lock and a rewrite when there is nothing to delete. Unlike DeleteKey, this method
    // lets the exception through when the file cannot be locked or written.
    if (!open_ || !writable() || !findValue(hiveFor(RootKey).keys(), current_, name))
        return false;
    const QString key = current_;
    return hiveFor(RootKey).modify(QStringLiteral("Failed to delete value '%1'").arg(name), [&](KeyMap &keys) {
        // Looked up again because modify has reloaded the hive, and the key or value may be gone
        // by now; a false then leaves the file untouched.
        auto it = keys.find(fold(key));
        if (it == keys.end())
            return false;
        auto &vals = it->second.values;
        const QString f = fold(name);
        const auto before = vals.size();
        std::erase_if(vals, [&](const RegValue &v) { return fold(v.name) == f; });
        return vals.size() != before;
    });
}

bool TKVRegistry::DeleteKey(const QString &key) {
    const std::lock_guard<std::recursive_mutex> guard(hiveMutex());
    const QString path = resolve(key);
    // The empty path is refused, so the whole hive cannot be deleted in one call. Whether the open
    // key was opened read-only is not considered here.
    if (path.isEmpty() || RootKey != TKVRootKey::CurrentUser || !(Access & KEY_SET_VALUE))
        return false;
    try {
        return hiveFor(RootKey).modify(QStringLiteral("Failed to delete key %1").arg(path), [&](KeyMap &keys) {
            const QString f = fold(path);
            bool any = false;
            // Goes through the whole map because a key and its subkeys need not be neighbours:
            // "APP2" sorts between "APP" and "APP\COLORS", as "2" comes before the backslash. If
            // the open key is among those deleted it stays open by name; reads find nothing and a
            // write makes it again.
            for (auto it = keys.begin(); it != keys.end();) {
                if (it->first == f || it->first.startsWith(f + u'\\')) {
                    it = keys.erase(it);
                    any = true;
                } else {
                    ++it;
                }
            }
            return any;
        });
    } catch (const ERegistryException &) {
        return false;
    }
}

} // namespace kvplatform
