#include "programs/multilogger/TableOptions.h"

#include "mdl/KVTarget_MDLV2.h"

namespace MultiV2 {

using namespace kvplatform;

namespace {

// First time-unit id (seconds); the items follow as minutes, hours, days.
constexpr int32_t kUnitSeconds = 245;
constexpr int32_t kTimeUnitItems = 4;

void Read(const TKVRegistry &reg, const char *name, bool &v) {
    const QString n = QString::fromLatin1(name);
    if (reg.ValueExists(n) && reg.GetDataType(n) == TRegDataType::DWord)
        v = reg.ReadBool(n);
}

void Read(const TKVRegistry &reg, const char *name, int32_t &v) {
    const QString n = QString::fromLatin1(name);
    if (reg.ValueExists(n) && reg.GetDataType(n) == TRegDataType::DWord)
        v = reg.ReadInteger(n);
}

TKVPadItemMDL TimeColumn(int32_t what, int32_t unitItem, int32_t digits) {
    TKVPadItemMDL c;
    c.What = what;
    c.Alignment = saLeft;
    if (unitItem >= 0) {
        c.UnitID = kUnitSeconds + std::clamp(unitItem, 0, kTimeUnitItems - 1);
        c.Prec = uint8_t(std::clamp(digits, 0, 9));
    }
    return c;
}

} // namespace

void TTableOptions::LoadFromRegistry(TKVRootKey aRoot, const QString &aPath) {
    TKVRegistry reg(aRoot, KEY_READ);
    if (!reg.OpenKeyReadOnly(aPath))
        return;
    Read(reg, "TableDTAInsIndex", InsIndex);
    Read(reg, "TableDTAInsDate", InsDate);
    Read(reg, "TableDTAInsTime", InsTime);
    Read(reg, "TableDTAInsTimeDiff", InsTimeDiff);
    Read(reg, "TableDTAInsTimeOffs", InsTimeOffs);
    Read(reg, "TableDTAUnitOfTimeDiff", UnitOfTimeDiff);
    Read(reg, "TableDTAUnitOfTimeOffs", UnitOfTimeOffs);
    Read(reg, "TableDTADigitsOfTimeDiff", DigitsOfTimeDiff);
    Read(reg, "TableDTADigitsOfTimeOffs", DigitsOfTimeOffs);
}

void TTableOptions::SaveToRegistry(TKVRootKey aRoot, const QString &aPath) const {
    TKVRegistry reg(aRoot, KEY_ALL_ACCESS);
    if (!reg.OpenKey(aPath, true))
        throw ERegistryException("the program key cannot be opened");
    reg.WriteBool(QStringLiteral("TableDTAInsIndex"), InsIndex);
    reg.WriteBool(QStringLiteral("TableDTAInsDate"), InsDate);
    reg.WriteBool(QStringLiteral("TableDTAInsTime"), InsTime);
    reg.WriteBool(QStringLiteral("TableDTAInsTimeDiff"), InsTimeDiff);
    reg.WriteBool(QStringLiteral("TableDTAInsTimeOffs"), InsTimeOffs);
    reg.WriteInteger(QStringLiteral("TableDTAUnitOfTimeDiff"), UnitOfTimeDiff);
    reg.WriteInteger(QStringLiteral("TableDTAUnitOfTimeOffs"), UnitOfTimeOffs);
    reg.WriteInteger(QStringLiteral("TableDTADigitsOfTimeDiff"), DigitsOfTimeDiff);
    reg.WriteInteger(QStringLiteral("TableDTADigitsOfTimeOffs"), DigitsOfTimeOffs);
}

void TTableOptions::OptionsToPad(bool aAdmin, TKVPad_MDLV2 &aPad) const {
    for (TKVPadItemMDL &it : aPad.Items)
        it.Alignment = saLeft;
    aPad.Clear();
    if (InsIndex)
        aPad.Add(TimeColumn(kColRowMDL, -1, 0));
    if (aAdmin)
        aPad.Add(TimeColumn(kColSecondsMDL, -1, 0));
    if (InsDate)
        aPad.Add(TimeColumn(kColDateMDL, -1, 0));
    if (InsTime)
        aPad.Add(TimeColumn(kColTimeMDL, -1, 0));
    if (InsTimeDiff)
        aPad.Add(TimeColumn(kColSincePrevMDL, UnitOfTimeDiff, DigitsOfTimeDiff));
    if (InsTimeOffs)
        aPad.Add(TimeColumn(kColSinceFirstMDL, UnitOfTimeOffs, DigitsOfTimeOffs));
}

TKVPad_MDLV2 TablePad(TKVTarget_MDLV2 &t, const TTableOptions &aOptions, bool aAdmin) {
    TKVPad_MDLV2 pad;
    aOptions.OptionsToPad(aAdmin, pad);
    AddRecordedValueColumnsMDL(t, pad);
    TKVPadItemMDL spare;
    spare.What = kColSpareMDL;
    pad.Add(spare);
    spare.What = kColSpareWideMDL;
    pad.Add(spare);
    return pad;
}

} // namespace MultiV2
