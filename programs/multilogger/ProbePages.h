#pragma once
// The probe page: the list of probe-bus slots and, for the slot chosen, the
// probe picture with its texts, the battery state, a value row per sensor
// and display mode, the well picture with its dry/flooded warning and the
// measuring point's reference data. Controls made at run time carry names
// of a fixed prefix, indexes and the page suffix, and are found again by
// those names.

#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;
class TKVGroundWater;
class TKVTarget_MDLV2;
class TPbMDL;

namespace MultiV2 {

inline constexpr const char *kSuffixProbePage = "PBI8144_";

// Battery text and colours of a probe (text, font, background); an empty
// text for an interface (type 6), which has no battery.
struct TBatteryState {
    QString Text;
    Qt::GlobalColor Font = Qt::black;
    QString Background; // "red", "yellow" or "" (button face)
    bool Green = false;
};
TBatteryState BatteryState(const TPbMDL &aProbe);

// The value text of a sensor row of the probe page: "-" for a mode the
// sensor cannot give and for a missing value.
QString ProbeRowText(TPbMDL &aProbe, int aSensor, int aModeID);

// The picture of a probe on a panel, tiles at x = X + 40 from y = Y, with
// type and name texts when aTexts; the top of the sensors is returned.
int DrawProbePicture(QWidget *aPanel, const TPbMDL &aProbe, int X, int Y, bool aTexts, int &aBatteryTop,
                     int &aLoggerTop, int &aBottom);
// An overview channel column: picture and one value panel per sensor;
// "ERROR" for a missing value.
void BuildProbeColumn(TPbMDL &aProbe, QWidget *aColumn, const QString &aSuffix);
void ClearProbeColumn(QWidget *aColumn);
void UpdateProbeColumn(TPbMDL &aProbe, QWidget *aColumn, const QString &aSuffix);

// The header texts of a probe's measuring point: datum ("not defined"
// without one), ground level and top of casing ("not defined", or "n.def."
// with aShort for the overview columns), density.
struct TProbeHeader {
    QString TOCDef, GOK, ROK, Density;
};
TProbeHeader ProbeHeaderTexts(const TPbMDL &aProbe, bool aShort);

// The analog-input column of the overview (suffix "AIAUTO_"): a name and a
// value panel for each of the first eight inputs; "ERROR" for a missing
// value.
inline constexpr const char *kSuffixOverviewAI = "AIAUTO_";
void CreateAIPanels(QWidget *aOwner, const TKVTarget_MDLV2 &t, const QString &aSuffix);
void RemoveAIPanels(QWidget *aOwner, const QString &aSuffix);
void UpdateAIPanels(QWidget *aOwner, const TKVTarget_MDLV2 &t, const QString &aSuffix);

class TProbePage : public QWidget {
public:
    explicit TProbePage(QWidget *parent = nullptr);

    QListWidget *ListBoxPBi8144 = nullptr;
    QWidget *PanelPBi8144 = nullptr;       // picture
    QWidget *PanelPBi8144Parent = nullptr; // value rows
    QLabel *LabelPBi8144Name = nullptr, *LabelPBi8144ROK = nullptr, *LabelPBi8144GOK = nullptr,
           *LabelPBi8144Density = nullptr, *LabelPBi8144TOCDefined = nullptr;
    TKVGroundWater *WaterPBi8144 = nullptr;
    QLabel *PanelPBi8144Water = nullptr;
    int ListBoxPBi8144ItemIndexAct = -1;
    int HeaderHeight = 0;

    // The list of all slots, slot 0 shown.
    void BuildProbePages(TKVTarget_MDLV2 &t);
    void BuildProbeDetail(TKVTarget_MDLV2 &t, int aSlot);
    void ClearProbeDetail();
    void UpdateProbeDetail(TKVTarget_MDLV2 &t);
    void UpdateProbeWell(TKVTarget_MDLV2 &t);
    void ShowProbeDetailHeader(TKVTarget_MDLV2 &t);
    // A click on the list: nothing when the entry is the one shown.
    bool SelectSlot(TKVTarget_MDLV2 &t, int aSlot);
    // The probe of aSlot changed: its list entry, and the detail when it is
    // the probe shown (built anew with aRebuild).
    void SlotChanged(TKVTarget_MDLV2 &t, int aSlot, bool aRebuild);
    QLabel *Find(const QString &aName) const;
};

} // namespace MultiV2
