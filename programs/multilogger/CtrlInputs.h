#pragma once
// The control part shared by the new-recording and the control-job dialog:
// fixed interval or measurement table, start and end. The pickers show and
// take local time; the logger keeps UTC, so what is written into the
// control job is UTC device time (0 = start at once, 2147483647 = no end).

#include "base/KVTime.h"
#include "device/KVCtrl.h"
#include "mdl/KVTarget_MDLV2.h"

#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

namespace MultiV2 {

inline constexpr uint32_t kCtrlStopNever = 2147483647u;

// What the user chose in the control part.
struct TCtrlChoice {
    bool Table = false;
    int Delta = 5;     // 1..3600
    int DeltaUnit = 0; // 0 seconds, 1 minutes, 2 hours
    const TKVCtrlTable *pTable = nullptr;
    bool Repeat = true;
    bool StartNow = true;
    TDateTime StartLocal = 0;
    bool StopNever = true;
    TDateTime StopLocal = 0;
};

// A local picker value as UTC device time, with the offset at that moment.
uint32_t LocalPickToDevUTC(TDateTime aLocal);
// The logger's next full hour and next full day (UTC device times) as the
// local values the pickers show.
TDateTime NextHourShown(uint32_t aActual);
TDateTime NextDayShown(uint32_t aActual);
// The current time as UTC device seconds.
uint32_t NowDevUTC();

// Fills a control job from the choice: kind, interval or table with its
// name and repeat bit, start and stop.
void WriteCtrlChoice(TControlMDL &aCtrl, const TCtrlChoice &aChoice);
// The time check of a control job about to be written; an empty text when
// it passes, else the message. aNow: the current UTC device time.
QString CheckCtrlTimes(const TControlMDL &aCtrl, const TRecordMDL &aRead, uint32_t aNow);

// A refused OK: the message to aHandler when set, else an error box.
void ReportDlgError(const std::function<void(const QString &)> &aHandler, const QString &aText);

// Stored choices under the program key; read ones only when present (a
// table index only below aNumTables).
struct TCtrlRegistry {
    int Delta = 5, DeltaUnit = 0, TableIndex = 0;
    bool Repeat = true;
    void Load(int aNumTables);
    void Save(bool aIsTable) const;
};

class TCtrlInputs : public QWidget {
public:
    explicit TCtrlInputs(bool aRecordDialog, QWidget *parent = nullptr);

    TKVCtrlTableList TableList;
    QString SetupPath; // of the measurement tables, ending in "/"

    QRadioButton *RadioDelta, *RadioTable, *RadioSec, *RadioMin, *RadioHrs;
    QSpinBox *EditDelta;
    QComboBox *ComboBoxTable;
    QCheckBox *TableRepeat;
    QPushButton *BtnTables;
    QRadioButton *RadioStartNow, *RadioStartAt, *RadioStopNever, *RadioStopAt;
    QDateEdit *EditStartDate, *EditStopDate;
    QTimeEdit *EditStartTime, *EditStopTime;

    // Defaults and stored values, tables listed, pickers preset from the
    // logger's current time.
    void Preset(uint32_t aLoggerActual);
    void ReloadTables();
    TCtrlChoice Choice() const;
    TCtrlRegistry Stored() const;
    void UpdateEnabled();
};

} // namespace MultiV2
