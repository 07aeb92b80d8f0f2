/*
 * Keeps measurement tables in memory, stores them as JSON and converts them to the device's
 * control program. The list reader creates a fresh table for each matching file and keeps those
 * that load. Loading goes through ReadFromJSONFile, which checks the document and hands its MAP
 * value to ReadFromJSON for the entries. File reading and writing clear the last error first and
 * set it on failure. The sums and the conversion work directly on Items.
 */
#include "device/KVCtrl.h"

#include "base/KVLocalization.h"
#include "device/KVFileDecl.h"
#include "platform/KVDurableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace {

// Largest table file read; a table holds a few dozen entries.
constexpr qint64 kMaxTableFileBytes = 4 * 1024 * 1024;
const char *const kTableFilePattern = "*.kvxtab.json";

// A JSON number as u32: non-integral, negative or too large values are not
// taken.
bool toU32(const QJsonValue &v, uint32_t &out) {
    // A missing member arrives as an undefined value and fails here too, which is how incomplete
    // entries get skipped.
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // The range test must precede the cast, since converting a double outside the range of
    // uint32_t is undefined. 4294967295 is still taken, 2.5 and -1 are not.
    if (d < 0 || d > 4294967295.0 || d != std::floor(d))
        return false;
    out = uint32_t(d);
    return true;
}

// The first aLen characters that fit one byte each in the device's code page.
QString cutAnsi(const QString &s, int aLen) { return AnsiToQString(QStringToAnsi(s).left(aLen)); }

} // namespace

void TKVCtrlTable::Clear() {
    sName.clear();
    sNameLong.clear();
    ui8Options = 0;
}

void TKVCtrlTable::InsertItem(int aIndex, const TKVCtrlTableItem &aItem) {
    // Tested before the cast to size_t, which would turn -1 into a huge index and append the item.
    if (aIndex < 0)
        return;
    if (size_t(aIndex) >= Items.size())
        Items.push_back(aItem);
    else
        Items.insert(Items.begin() + aIndex, aItem);
}

void TKVCtrlTable::DeleteItem(int aIndex) {
    if (aIndex < 0 || size_t(aIndex) >= Items.size())
        return;
    Items.erase(Items.begin() + aIndex);
}

// On false, aItem keeps its former value.
bool TKVCtrlTable::GetItem(int aIndex, TKVCtrlTableItem &aItem) const {
    if (aIndex < 0 || size_t(aIndex) >= Items.size())
        return false;
    aItem = Items[size_t(aIndex)];
    return true;
}

uint32_t TKVCtrlTable::GetItemTime(int aIndex) const {
    if (aIndex < 0 || size_t(aIndex) >= Items.size())
        return 0;
    return Items[size_t(aIndex)].ui32Count * Items[size_t(aIndex)].ui32Delta;
}

uint32_t TKVCtrlTable::GetTimeSum(int aIndex) const {
    uint32_t sum = 0;
    // An index beyond the end gives the total of the whole table, and a negative one gives 0
    // because the loop does not run. For entries of 10 x 60 and 5 x 120, index 1 gives 600 and
    // index 2 gives 1200.
    const int n = std::min<int>(aIndex, int(Items.size()));
    for (int i = 0; i < n; ++i)
        sum += GetItemTime(i);
    return sum;
}

uint32_t TKVCtrlTable::GetCountSum(int aIndex) const {
    uint32_t sum = 0;
    const int n = std::min<int>(aIndex, int(Items.size()));
    for (int i = 0; i < n; ++i)
        sum += Items[size_t(i)].ui32Count;
    return sum;
}

QJsonArray TKVCtrlTable::CreateJSONObject() const {
    QJsonArray map;
    for (const auto &it : Items) {
        QJsonObject o;
        // Widened to qint64 because QJsonValue has no constructor for uint32_t, and int could not
        // hold values from 2147483648 up.
        o.insert(QStringLiteral("ui32Count"), qint64(it.ui32Count));
        o.insert(QStringLiteral("ui32Delta"), qint64(it.ui32Delta));
        map.append(o);
    }
    return map;
}

QJsonObject TKVCtrlTable::CreateJSONDocument() const {
    QJsonObject root;
    root.insert(QStringLiteral("sName"), sName);
    root.insert(QStringLiteral("sNameLong"), sNameLong);
    root.insert(QStringLiteral("MAP"), CreateJSONObject());
    return root;
}

bool TKVCtrlTable::WriteToJSONFile(const QString &aPath) {
    fLastError.clear();
    // QJsonObject orders its keys alphabetically; the file names them in the
    // order sName, sNameLong, MAP and each item as ui32Count, ui32Delta,
    // which the indented text below keeps.
    QByteArray text = "{\n";
    auto str = [](const QString &s) {
        // Lets Qt do the quoting and escaping: the string is written as a one-element array, then
        // the brackets at both ends are cut off, so ["a"] becomes "a".
        return QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    };
    text += "    \"sName\": " + str(sName) + ",\n";
    text += "    \"sNameLong\": " + str(sNameLong) + ",\n";
    text += "    \"MAP\": [";
    for (size_t i = 0; i < Items.size(); ++i) {
        // The separator goes before each item, so the last one has no trailing comma, which JSON
        // forbids.
        text += i == 0 ? "\n" : ",\n";
        text += "        {\n";
        text += "            \"ui32Count\": " + QByteArray::number(Items[i].ui32Count) + ",\n";
        text += "            \"ui32Delta\": " + QByteArray::number(Items[i].ui32Delta) + "\n";
        text += "        }";
    }
    // The last item ends without a line break, so one is added before the bracket; an empty table
    // is written as [] on one line.
    text += Items.empty() ? "]\n" : "\n    ]\n";
    text += "}\n";
    // QSaveFile collects the text in a temporary file and replaces the target on commit. The
    // commit is reached only after a full write, so a failed open or short write leaves the old
    // table in place.
    QSaveFile f(aPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !kvplatform::CommitAndSyncFolder(f)) {
        fLastError = LangText(QStringLiteral("Messtabelle kann nicht geschrieben werden: %1 (%2)"),
                              QStringLiteral("Cannot write the measurement table: %1 (%2)"))
                         .arg(aPath, f.errorString());
        return false;
    }
    return true;
}

bool TKVCtrlTable::ReadFromJSONFile(const QString &aPath) {
    // Names and items stay untouched until the document has parsed, so a missing, oversized or
    // damaged file does not alter them.
    sFileName.clear();
    fLastError.clear();
    QFile f(aPath);
    if (!QFileInfo(aPath).isFile() || !f.open(QIODevice::ReadOnly)) {
        fLastError = LangText(QStringLiteral("Messtabelle nicht gefunden: %1"),
                              QStringLiteral("Measurement table not found: %1"))
                         .arg(aPath);
        return false;
    }
    // Checked before readAll, so that an oversized file is not loaded into memory.
    if (f.size() > kMaxTableFileBytes) {
        fLastError =
            LangText(QStringLiteral("Messtabelle zu groß: %1"), QStringLiteral("Measurement table too large: %1"))
                .arg(aPath);
        return false;
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        fLastError = LangText(QStringLiteral("Messtabelle fehlerhaft: %1 (%2)"),
                              QStringLiteral("Measurement table is damaged: %1 (%2)"))
                         .arg(aPath, err.errorString());
        return false;
    }
    const QJsonObject root = doc.object();
    // A name that is absent or not a string keeps the table's former value, which is empty in a
    // new table. Names are taken over even when MAP turns out to be missing.
    if (root.value(QStringLiteral("sName")).isString())
        sName = root.value(QStringLiteral("sName")).toString();
    if (root.value(QStringLiteral("sNameLong")).isString())
        sNameLong = root.value(QStringLiteral("sNameLong")).toString();
    if (!root.contains(QStringLiteral("MAP"))) {
        fLastError = LangText(QStringLiteral("Messtabelle ohne Einträge (MAP fehlt): %1"),
                              QStringLiteral("Measurement table without entries (MAP missing): %1"))
                         .arg(aPath);
        return false;
    }
    // The result is not used: a MAP that is no array loads as a table without entries.
    ReadFromJSON(root.value(QStringLiteral("MAP")));
    return true;
}

bool TKVCtrlTable::ReadFromJSON(const QJsonValue &aROOT) {
    Items.clear();
    if (!aROOT.isArray())
        return false;
    for (const QJsonValue &v : aROOT.toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        TKVCtrlTableItem it;
        // Both numbers must convert, otherwise the entry is dropped and the later ones move up.
        if (!toU32(o.value(QStringLiteral("ui32Count")), it.ui32Count) ||
            !toU32(o.value(QStringLiteral("ui32Delta")), it.ui32Delta))
            continue;
        Items.push_back(it);
    }
    return true;
}

void TKVCtrlTable::ConvertToTableKDL(TCtrlTab &table) const {
    // Starts from a default table, so entries behind the last one copied hold nothing from an
    // earlier use.
    table = TCtrlTab{};
    table.Name = cutAnsi(sName, kCtrlTableNameLen);
    table.NameLong = cutAnsi(sNameLong, kCtrlTableNameLongLen);
    table.iOptions = ui8Options;
    // Entries beyond the device's limit are left out without notice, and NumOfItem gives the
    // number copied.
    const size_t n = std::min<size_t>(Items.size(), kMaxCtrlTabItems);
    for (size_t i = 0; i < n; ++i) {
        table.Item[i].count = Items[i].ui32Count;
        table.Item[i].delta = Items[i].ui32Delta;
    }
    table.NumOfItem = int32_t(n);
}

void TKVCtrlTableList::ReadFromDirectory(const QString &aPath) {
    QDir dir(aPath);
    // Sorting by name without regard to case fixes the order of the tables in the list.
    const QFileInfoList files = dir.entryInfoList({QString::fromLatin1(kTableFilePattern)}, QDir::Files | QDir::Hidden,
                                                  QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &fi : files) {
        auto t = std::make_unique<TKVCtrlTable>();
        if (t->ReadFromJSONFile(fi.filePath())) {
            // Must follow the read, which clears sFileName.
            t->sFileName = fi.fileName();
            Tables.push_back(std::move(t));
        }
    }
}
