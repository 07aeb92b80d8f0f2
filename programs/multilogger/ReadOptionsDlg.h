#pragma once
// "Daten auslesen": which records the user reads (new data, all data or a
// period). Times are shown and entered in local time; a logger that keeps
// UTC gets the period converted to UTC.

#include "base/KVDialogForm.h"
#include "base/KVTime.h"

#include <cstdint>

class QDateEdit;
class QLabel;
class QRadioButton;
class QTimeEdit;

namespace MultiV2 {

enum TReadChoice { rcNewData = 0, rcAllData = 1, rcPeriod = 2 };

// A device time as the local date-time value shown to the user.
TDateTime DevTimeShown(uint32_t aDevTime, bool aUTC);
// A local date-time value entered by the user as the logger's device time.
uint32_t ShownToDevTime(TDateTime aLocal, bool aUTC);

struct TReadRange {
    uint32_t From = 0, To = 0;
};
// New data: after the main data file's last record when it is ready, else
// as all data; all data: the logger's first to last record; a period is
// taken as entered (aFrom, aTo), even when it ends before it starts.
TReadRange ReadRangeOf(TReadChoice aChoice, bool aMainReady, uint32_t aMainLast, uint32_t aFirst, uint32_t aLast,
                       uint32_t aFrom, uint32_t aTo);

class TReadOptionsDlgForm : public TKVDialogForm {
public:
    explicit TReadOptionsDlgForm(QWidget *owner = nullptr);

    // Set by the main window before showing.
    uint32_t LoggerFirst = 0, LoggerLast = 0;
    bool LoggerUTC = false;
    bool MainReady = false;
    uint32_t MainLast = 0;
    // Results after OK, device seconds.
    int32_t ReadFrom = 0, ReadTo = 0;

    QRadioButton *RadioNew = nullptr, *RadioAll = nullptr, *RadioPeriod = nullptr;
    QDateEdit *EditFromDate = nullptr, *EditToDate = nullptr;
    QTimeEdit *EditFromTime = nullptr, *EditToTime = nullptr;
    QLabel *LabelFirst = nullptr, *LabelLast = nullptr, *LabelReadUntil = nullptr;

    TReadChoice Choice() const;
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void ChoicePeriod();
    void ColourPickers();
};

} // namespace MultiV2
