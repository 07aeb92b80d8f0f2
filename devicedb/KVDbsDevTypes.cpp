#include "devicedb/KVDbsDevTypes.h"

#include "base/KVLocalization.h"

namespace {

struct DeviceTypeEntry {
    uint8_t typeId;
    const char *modelCode;
    const char *german;
    const char *english;
};

constexpr DeviceTypeEntry kDeviceTypes[kDeviceTypeCount] = {
    {9, "KVP10", "PELLAM Sonde", "PELLAM probe"},
    {8, "KVP00", "Kompaktsonde", "Kompaktsonde"},
    {1, "KVL10", "Modulare Datenlogger Sonde", "Modular data logger probe"},
    {3, "KVL30", "Modulare Datenlogger Sonde", "Modular data logger probe"},
    {56, "PLX10", "Universal-Datenlogger", "Universal-Datenlogger"},
    {57, "PLX30", "Universal-Datenlogger", "Universal-Datenlogger"},
    {6, "KVI00", "Uebertragungsmodul", "Uebertragungsmodul"},
    {58, "MDL00", "Multi-Datenlogger WinCON", "Multi-Datenlogger WinCON"},
    {59, "MDL01", "Multi-Datenlogger WinPAC", "Multi-Datenlogger WinPAC"},
};

} // namespace

void FillDeviceTypeList(QStringList &Strings) {
    Strings.clear();
    for (const auto &e : kDeviceTypes)
        Strings << QString::fromLatin1(e.modelCode) + QStringLiteral("  ") +
                       LangText(QString::fromUtf8(e.german), QString::fromUtf8(e.english));
}

uint8_t TypeListIndexToTypeID(int Index) {
    if (Index < 0 || Index >= kDeviceTypeCount)
        return 0;
    return kDeviceTypes[Index].typeId;
}

int TypeIDToTypeListIndex(uint8_t TypeID) {
    // The first entry (9) is also where every unknown id lands.
    for (int i = 1; i < kDeviceTypeCount; ++i)
        if (kDeviceTypes[i].typeId == TypeID)
            return i;
    return 0;
}
