#pragma once
// Texts and layout numbers of the probe page: the battery label and the
// value panels of each sensor row.

#include <QColor>
#include <QString>
#include <cstdint>
#include <vector>

class TKVTarget;

namespace Probe {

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

// Value modes of a sensor row: 0, 2, 3, 4 for pressure and level sensors,
// 0 and 1 for the others.
std::vector<uint8_t> RowModes(uint8_t aSensorID);
bool IsPressureRow(uint8_t aSensorID);

// Text of the value panel of channel aChannel in mode aMode: "ERROR" for
// a sensor in error, "-" for a mode the channel cannot show, else the
// value with the output set's decimals.
QString SensorValueText(TKVTarget &aTarget, int aChannel, uint8_t aMode);
// Unit text of a row.
QString SensorUnitText(const TKVTarget &aTarget, int aChannel);

} // namespace Probe

#include "base/KVTime.h"

namespace Probe {

// A label's text and font colour.
struct TLabelText {
    QString Text;
    QColor Color = Qt::black;
    bool operator==(const TLabelText &o) const { return Text == o.Text && Color == o.Color; }
};

// Font colour of a recording status.
QColor RecStatusColor(int aRecStatus);

// The three status labels of the probe page.
struct TStatusTexts {
    TLabelText Rec, Flag, Err;
};
TStatusTexts StatusDisplayTexts(const TKVTarget &aTarget, bool aMainDataReady);

// The recording page; texts left empty where the device says nothing.
struct TRecordPageTexts {
    QString User, MemType, Free, NumOfRec, FreeOfRec, TimeFirst, TimeLast, RecIndex, V7x, ControlTime;
};
TRecordPageTexts RecordPageTexts(const TKVTarget &aTarget);

// The measurement-point page.
struct TLocationPageTexts {
    QString RecName, TSName, MPName, IsTOCDefined, MPDensity, GOK, ROK;
    TLabelText MPAngle;
    bool ShowTOC = true; // the datum info text and the TOC-section box
};
TLocationPageTexts LocationPageTexts(const TKVTarget &aTarget);

} // namespace Probe

struct TSensorAlarmSet;

namespace Probe {

// The alarm button of a sensor row: glyph 0 an enabled limit, 1 a limit
// crossed (alarm triggered), 3 no alarm function; and its hint.
struct TAlarmButtonState {
    int Glyph = 3;
    QString Hint;
};
TAlarmButtonState AlarmButtonState(const TSensorAlarmSet &aAlarm);

} // namespace Probe
