#pragma once
// Texts and layout numbers of a probe's value page, shown alike by the probe
// program and Pellam: the battery label, the status labels and the value
// panels of each sensor row.

#include <QColor>
#include <QString>
#include <cstdint>
#include <vector>

class TKVGroundWater;
class TKVTarget;

namespace ProbePage {

// Probe page geometry: the first sensor row's top, the row step, the step
// of the value panels.
inline constexpr int kFirstRowTop = 250;
inline constexpr int kRowStep = 48;
inline constexpr int kPanelStep = 98;
inline constexpr int kPanelLeft = 228;

struct TBatteryText {
    QString Text;
    QColor Color;
};
// Text and colour of the battery label for a charge in per cent.
TBatteryText BatteryLabelText(int aPercent);

// A label's text and font colour.
struct TLabelText {
    QString Text;
    QColor Color = Qt::black;
    bool operator==(const TLabelText &o) const { return Text == o.Text && Color == o.Color; }
};

// Font colour of a recording status.
QColor RecStatusColor(int aRecStatus);

// The three status labels of the probe page: recording status, whether the
// probe holds data, and a fault or what is missing. With
// aInterfaceModule a probe of the interface-module type, which cannot
// record, says so on the first two and shows "current measured value" on
// the third (the probe program); Pellam's probes are never of that type.
struct TStatusTexts {
    TLabelText Rec, Flag, Err;
};
TStatusTexts StatusDisplayTexts(const TKVTarget &aTarget, bool aMainDataReady, bool aInterfaceModule = true);

// Value modes of a sensor row: 0, 2, 3, 4 for pressure and level sensors,
// 0 and 1 for the others.
std::vector<uint8_t> RowModes(uint8_t aSensorID);
bool IsPressureRow(uint8_t aSensorID);

// Text of the value panel of channel aChannel in mode aMode: "-" before the
// first reading and for a mode the channel cannot show, "ERROR" for a
// sensor in error, else the value with the output set's decimals.
QString SensorValueText(TKVTarget &aTarget, int aChannel, uint8_t aMode);
// Unit text of a row.
QString SensorUnitText(const TKVTarget &aTarget, int aChannel);

// Fills the well picture from the pressure channel aPrsSensor (hidden
// without one): the level, the datum values and the level above sea level,
// the level over the sensor and the datum values along an inclined bore;
// the text of the panel under it ("Probe has fallen dry!", "Probe is
// flooded!" or empty). Before the first reading it draws no level.
QString FillWellPicture(TKVGroundWater &aWater, TKVTarget &aTarget, int aPrsSensor);

} // namespace ProbePage
