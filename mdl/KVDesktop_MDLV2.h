#pragma once
// The desktop a logger keeps for its users: 8 pages of up to 24 sensor
// panels with position, colours ($00BBGGRR) and display settings.

#include <QString>
#include <array>
#include <cstdint>

class QObject;
class TSenMDL;

inline constexpr int kDesktopTabs = 8;
inline constexpr int kDesktopItems = 24;

struct TKVDesktopElem {
    TSenMDL *Sensor = nullptr; // not owned
    QObject *Panel = nullptr;  // the panel showing it; not owned
    int32_t Top = 0;
    int32_t Left = 0;
    int32_t Group = 0; // 0: empty element
    int32_t GroupIdx = 0;
    int32_t GroupSubIdx = 0;
    int32_t ModeID = 0;
    int32_t UnitID = 0;
    int32_t Len = 0;
    int32_t Prec = 0;
    uint32_t ColorBG = 0x0080FF;
    uint32_t Color = 0x000000;
    uint32_t ColorValBG = 0xFFFFFF;
    uint32_t ColorVal = 0x000000;
    uint32_t ColorHeaderBG = 0xFF0000;
    uint32_t ColorHeader = 0xFFFFFF;
    bool Reserved = false;
    QString Header;
};

struct TKVDesktopTabs {
    QString Name;
    int32_t TabIdx = 0;
    std::array<TKVDesktopElem, kDesktopItems> Items;
    int32_t NumOfItems = 0;
    bool IsChanged = false;
    bool IsVisible = false;
};

class TKVDesktopMDL {
public:
    TKVDesktopMDL() { Init(); }

    std::array<TKVDesktopTabs, kDesktopTabs> Tabs;

    void Init() { Clear(); }
    void Clear();
    // Elements back to empty (positions, settings and header stay), count 0,
    // not changed; name, index and visibility stay.
    void ClearTab(int32_t aTab);
    int32_t FindNextFreeSlotInTab(int32_t aTab) const;
    // The element reserved, or -1 when the page is full.
    int32_t Reserve(int32_t aTab);
    // Releases an element that shows a channel; an empty one stays as it is.
    void Remove(int32_t aTab, int32_t aIndex);
    void AssignSensor(int32_t aTab, int32_t aIndex, int32_t aSelGroup, int32_t aSelIdx, int32_t aSelSubIdx,
                      TSenMDL *aSensor);
    void AssignPanel(int32_t aTab, int32_t aIndex, QObject *aPanel);
    void AssignPos(int32_t aTab, int32_t aIndex, int32_t aLeft, int32_t aTop);
    void AssignColors(int32_t aTab, int32_t aIndex, uint32_t aCol1, uint32_t aCol2, uint32_t aCol3, uint32_t aCol4,
                      uint32_t aCol5, uint32_t aCol6);
    void AssignViewOptions(int32_t aTab, int32_t aIndex, int32_t aUnitID, int32_t aLen, int32_t aPrec, int32_t aMode,
                           const QString &AHeader);
    bool IsDesktopChanged() const;

    // Element aIndex of page aTab; nullptr outside (page and element numbers
    // come from the logger).
    TKVDesktopElem *Elem(int32_t aTab, int32_t aIndex);

private:
    static bool validTab(int32_t aTab) { return aTab >= 0 && aTab < kDesktopTabs; }
};
