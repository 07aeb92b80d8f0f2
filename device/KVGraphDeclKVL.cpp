/*
 * Keeps lists of graph curves, stores them as XML and looks up the drawing style a new curve
 * starts with. Saving goes through GraphListToXml, which writes the values unchecked; loading goes
 * through GraphListFromXml, which tests each element and keeps only complete ones within range.
 * Style defaults are layered: GraphElementDefault builds the fixed one and lets
 * LoadGraphElementDefault replace it from the registry, under the names SaveGraphElementDefault
 * writes. The XML functions work in a parser lent by the caller and drop whatever it held before.
 */
#include "device/KVGraphDeclKVL.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVXMLParser.h"
#include "platform/KVRegistry.h"

#include <QRegularExpression>
#include <stdexcept>

void TKVGraphDesktopKVL::Delete(int32_t aIndex) {
    if (aIndex < 0 || aIndex >= GetNumOfItems())
        return;
    // Later elements move down one index, and pointers obtained from MainItem to this or a later
    // element no longer hold.
    fMainList.erase(fMainList.begin() + aIndex);
}

bool TKVGraphDesktopKVL::FindInMainList(int32_t aSensorIdx, uint8_t aModeID) const {
    for (const auto &e : fMainList)
        if (e.iSensorIdx == aSensorIdx && e.iModeID == aModeID)
            return true;
    return false;
}

// The pointer leads into the vector itself, so edits through it change the list. It may dangle
// once AddToMainList, Delete or ClearMainList has run.
TKVGraphElemKVL *TKVGraphDesktopKVL::MainItem(int32_t aIndex) {
    return aIndex >= 0 && aIndex < GetNumOfItems() ? &fMainList[size_t(aIndex)] : nullptr;
}

const TKVGraphElemKVL *TKVGraphDesktopKVL::MainItem(int32_t aIndex) const {
    return aIndex >= 0 && aIndex < GetNumOfItems() ? &fMainList[size_t(aIndex)] : nullptr;
}

// The same holds here: AddToInitList and ClearInitList can invalidate the pointer.
TKVGraphElemKVL *TKVGraphDesktopKVL::InitItem(int32_t aIndex) {
    return aIndex >= 0 && aIndex < GetNumOfInitItems() ? &fInitList[size_t(aIndex)] : nullptr;
}

const TKVGraphElemKVL *TKVGraphDesktopKVL::InitItem(int32_t aIndex) const {
    return aIndex >= 0 && aIndex < GetNumOfInitItems() ? &fInitList[size_t(aIndex)] : nullptr;
}

namespace KVGraphDeclKVL {

// Red is the low byte, so 0x0000FF is red and 0xFF0000 blue. The second round ends at 15: 8 and 16
// are blue like 0, and so is 17, which does not start a third round.
int32_t IndexToColor(int32_t aIndex) {
    switch (aIndex) {
    case 1:
    case 9: return 0x0000FF; // red
    case 2:
    case 10: return 0x008000; // green
    case 3:
    case 11: return 0x800080; // purple
    case 4:
    case 12: return 0x000080; // maroon
    case 5:
    case 13: return 0x00FFFF; // yellow
    case 6:
    case 14: return 0xFFFF00; // aqua
    case 7:
    case 15: return 0x008080; // olive
    default: return 0xFF0000; // blue
    }
}

QColor ColorRefToQColor(int32_t aColor) {
    const uint32_t c = uint32_t(aColor);
    // The top byte is ignored, so any 32-bit value gives a colour: 0x008080 splits into red 128,
    // green 128 and blue 0.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace KVGraphDeclKVL

namespace {

// Child names of an ELEMENT, in the order they are written.
constexpr const char *kElemSensorIdx = "SensorIdx";
constexpr const char *kElemOptions = "Options";
constexpr const char *kElemUnitID = "UnitID";
constexpr const char *kElemModeID = "ModeID";
constexpr const char *kElemDotID = "DotID";
constexpr const char *kElemLineID = "LineID";
constexpr const char *kElemColor = "Color";

// A whole decimal number that fits 32 bits.
bool DecimalInt32(const QString &aText, int32_t &aValue) {
    // The pattern settles the form and toInt the range: "12.5" and "0x10" fail here, while
    // 2147483648 passes and is refused by toInt. aValue is set only on success.
    static const QRegularExpression kDecimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = aText.trimmed();
    if (!kDecimal.match(t).hasMatch())
        return false;
    bool ok = false;
    const int v = t.toInt(&ok, 10);
    if (!ok)
        return false;
    aValue = v;
    return true;
}

// The text of the first child of that name; false when there is none.
bool ChildValue(const TXMLItem &aItem, const char *aName, int32_t &aValue) {
    const int i = aItem.IndexOfName(QString::fromLatin1(aName));
    if (i < 0)
        return false;
    const TXMLItem *child = aItem.GetSubItems(i);
    return child && DecimalInt32(child->Text(), aValue);
}

// Ranges a curve can take; an element outside them names no channel, mode
// or style the graph and its texts know.
constexpr int32_t kMaxChannels = 8;
constexpr int32_t kOptionBits = 0x07; // lines, visible, big symbols
constexpr int32_t kMaxModeID = 4;
constexpr int32_t kFirstDotID = 1, kLastDotID = 10;
constexpr int32_t kMaxLineID = 6;

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// The range test matters because the id is later stored in a byte, where 257 would turn into 1. An
// id counts as known when the unit table has a symbol for it.
bool KnownUnit(int32_t aUnitID) {
    return aUnitID == 0 || (InRange(aUnitID, 1, 255) && !UnitIDToSymbol(aUnitID).isEmpty());
}

} // namespace

// Leaves the finished document in aXML for the caller to save. The list is written whole, even
// beyond kMaxGraphCurves; that limit is applied on reading.
void GraphListToXml(TKVXMLParser &aXML, const std::vector<TKVGraphElemKVL> &aList) {
    aXML.Clear();
    TXMLItem *root = aXML.GetRoot();
    root->SetName(QStringLiteral("GRAPHIC"));
    root->SetParamValue(QStringLiteral("Num"), QString::number(aList.size()));
    int index = 0;
    for (const TKVGraphElemKVL &e : aList) {
        TXMLItem *item = root->New();
        item->SetName(QStringLiteral("ELEMENT"));
        item->SetParamValue(QStringLiteral("Index"), QString::number(index++));
        const std::pair<const char *, int32_t> values[] = {{kElemSensorIdx, e.iSensorIdx}, {kElemOptions, e.iOptions},
                                                           {kElemUnitID, e.iUnitID},       {kElemModeID, e.iModeID},
                                                           {kElemDotID, e.iDotID},         {kElemLineID, e.iLineID},
                                                           {kElemColor, e.iColor}};
        for (const auto &[name, value] : values) {
            TXMLItem *child = item->New();
            child->SetName(QString::fromLatin1(name));
            child->SetText(QString::number(value));
        }
    }
}

std::vector<TKVGraphElemKVL> GraphListFromXml(const TXMLItem &aRoot) {
    std::vector<TKVGraphElemKVL> list;
    // The limit counts elements kept, not children seen: with 4 bad elements among 20, the other
    // 16 are all taken.
    for (int i = 0; i < aRoot.CountChildItems() && int(list.size()) < kMaxGraphCurves; ++i) {
        const TXMLItem *item = aRoot.GetSubItems(i);
        int32_t sensor, options, unit, mode, dot, line, color;
        // The variables start without a value; the chain leaves the element at the first failure,
        // so they are used only when all seven have been read.
        if (!item || !ChildValue(*item, kElemSensorIdx, sensor) || !ChildValue(*item, kElemOptions, options) ||
            !ChildValue(*item, kElemUnitID, unit) || !ChildValue(*item, kElemModeID, mode) ||
            !ChildValue(*item, kElemDotID, dot) || !ChildValue(*item, kElemLineID, line) ||
            !ChildValue(*item, kElemColor, color))
            continue;
        // Checked at full width before the casts below narrow the values to bytes. Options 7 pass;
        // 8 has a bit outside the mask, and so does any negative number.
        if (!InRange(sensor, 0, kMaxChannels - 1) || (options & ~kOptionBits) != 0 || !KnownUnit(unit) ||
            !InRange(mode, 0, kMaxModeID) || !InRange(dot, kFirstDotID, kLastDotID) || !InRange(line, 0, kMaxLineID))
            continue;
        TKVGraphElemKVL e;
        e.iSensorIdx = sensor;
        e.iOptions = options;
        e.iUnitID = uint8_t(unit);
        e.iModeID = uint8_t(mode);
        e.iDotID = uint8_t(dot);
        e.iLineID = uint8_t(line);
        e.iColor = color;
        list.push_back(e);
    }
    return list;
}

void SaveGraphListFile(TKVXMLParser &aXML, const QString &aPath, const std::vector<TKVGraphElemKVL> &aList) {
    GraphListToXml(aXML, aList);
    aXML.SaveToFile(aPath);
    // Reached only after a successful save; when SaveToFile throws, the document stays in the
    // parser.
    aXML.Clear();
}

// Dropped elements are not an error: a file that parses but holds no valid element gives true and
// an empty list.
bool LoadGraphListFile(TKVXMLParser &aXML, const QString &aPath, std::vector<TKVGraphElemKVL> &aList, QString *aError) {
    aList.clear();
    aXML.Clear();
    QString error;
    try {
        aXML.LoadFromFile(aPath);
        aList = GraphListFromXml(*aXML.GetRoot());
    } catch (const EKVFileError &e) {
        error = e.Message;
    } catch (const EKVXMLParserError &e) {
        error = e.Message;
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    // The list holds copies of the values, so the document can be dropped.
    aXML.Clear();
    if (aError)
        *aError = error;
    return error.isEmpty();
}

QString GraphElementDefaultPrefix(uint8_t aSensorID, uint8_t aModeID) {
    // Sensor 232 with mode 2 gives "E82_". Only the low four bits of the mode count, so modes 1
    // and 17 share a prefix.
    return QStringLiteral("%1%2_").arg(aSensorID, 2, 16, QLatin1Char('0')).arg(aModeID & 0x0F, 1, 16).toUpper();
}

namespace {
constexpr const char *kDefUnitID = "UnitID";
constexpr const char *kDefColorID = "ColorID";
constexpr const char *kDefLineID = "LineID";
constexpr const char *kDefDotID = "DotID";
constexpr const char *kDefOptions = "Options";
constexpr int32_t kVisibleBit = 0x02;
} // namespace

bool LoadGraphElementDefault(uint8_t SensorID, uint8_t ModeID, TKVGraphElemKVL &Element) {
    using namespace kvplatform;
    try {
        TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
        if (!reg.OpenKeyReadOnly(QString::fromLatin1(kGraphDefaultsKey)))
            return false;
        const QString prefix = GraphElementDefaultPrefix(SensorID, ModeID);
        // All five are checked before any is read, so a partly stored default is not mixed with
        // the caller's values.
        for (const char *name : {kDefUnitID, kDefColorID, kDefLineID, kDefDotID, kDefOptions}) {
            const QString v = prefix + QString::fromLatin1(name);
            if (!reg.ValueExists(v) || reg.GetDataType(v) != TRegDataType::DWord)
                return false;
        }
        // Filled as a copy, so an exception halfway through the reads leaves Element untouched.
        // iSensorIdx is not stored and keeps the caller's value.
        TKVGraphElemKVL e = Element;
        e.iUnitID = uint8_t(reg.ReadInteger(prefix + QString::fromLatin1(kDefUnitID)));
        e.iColor = reg.ReadInteger(prefix + QString::fromLatin1(kDefColorID));
        e.iLineID = uint8_t(reg.ReadInteger(prefix + QString::fromLatin1(kDefLineID)));
        e.iDotID = uint8_t(reg.ReadInteger(prefix + QString::fromLatin1(kDefDotID)));
        e.iOptions = reg.ReadInteger(prefix + QString::fromLatin1(kDefOptions));
        e.iModeID = ModeID;
        Element = e;
        return true;
    } catch (const ERegistryException &) {
        return false;
    }
}

// Unlike loading, which reports failure as false, this throws when the key cannot be opened. The
// mode is not written as a value because it is part of the prefix.
void SaveGraphElementDefault(uint8_t SensorID, uint8_t ModeID, const TKVGraphElemKVL &Element) {
    using namespace kvplatform;
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    if (!reg.OpenKey(QString::fromLatin1(kGraphDefaultsKey), true))
        throw ERegistryException("graph defaults key cannot be opened");
    const QString prefix = GraphElementDefaultPrefix(SensorID, ModeID);
    reg.WriteInteger(prefix + QString::fromLatin1(kDefUnitID), Element.iUnitID);
    reg.WriteInteger(prefix + QString::fromLatin1(kDefColorID), Element.iColor);
    reg.WriteInteger(prefix + QString::fromLatin1(kDefLineID), Element.iLineID);
    reg.WriteInteger(prefix + QString::fromLatin1(kDefDotID), Element.iDotID);
    // Options 7 are stored as 5, so a default saved here comes back with the curve not marked
    // visible.
    reg.WriteInteger(prefix + QString::fromLatin1(kDefOptions), Element.iOptions & ~kVisibleBit);
}

TKVGraphElemKVL GraphElementBuiltInDefault(uint8_t aSensorID, uint8_t aModeID, uint8_t aDefaultUnitID) {
    TKVGraphElemKVL e;
    e.iModeID = aModeID;
    e.iUnitID = aDefaultUnitID;
    e.iLineID = 1;
    e.iDotID = 2;
    e.iOptions = 1;
    // Ids are matched exactly, not by range: 224 and 225 are green, but 226 gets the maroon of the
    // default branch. iSensorIdx stays 0, as the sensor id is not a channel index.
    switch (aSensorID) {
    case 16:
    case 17:
    case 32: e.iColor = 0xFF0000; break;
    case 48: e.iColor = 0x0000FF; break;
    case 64: e.iColor = 0xFF00FF; break;
    case 80: e.iColor = 0x008080; break;
    case 208:
    case 224:
    case 225:
    case 232: e.iColor = 0x008000; break;
    default: e.iColor = 0x000080; break;
    }
    return e;
}

TKVGraphElemKVL GraphElementDefault(uint8_t aSensorID, uint8_t aModeID, uint8_t aDefaultUnitID) {
    TKVGraphElemKVL e = GraphElementBuiltInDefault(aSensorID, aModeID, aDefaultUnitID);
    // The result can be ignored: on false, e is unchanged and the built-in default stands as a
    // whole. On true, the stored unit also replaces aDefaultUnitID.
    LoadGraphElementDefault(aSensorID, aModeID, e);
    return e;
}
