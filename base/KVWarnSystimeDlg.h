#pragma once
// Confirmation that programming sets the device clock to the PC's time, with
// the PC's local time, time zone and UTC.

#include "base/KVDialogForm.h"

#include <QDateTime>
#include <QTimer>

class QLabel;
class QPushButton;

// "UTC", or "UTC + " / "UTC - " followed by the offset's hours, and its
// minutes when the zone is not a whole number of hours ("UTC + 5:30").
QString UtcOffsetText(int offsetSeconds);
// A time as the dialog shows it: "dd.mm.yyyy  hh:nn:ss".
QString SystimeText(const QDateTime &t);

class TKVWarnSystimeDlgForm : public TKVDialogForm {
public:
    explicit TKVWarnSystimeDlgForm(QWidget *owner = nullptr);
    QLabel *LabelInfo;
    QLabel *LabelLocalTime;
    QLabel *LabelZone;
    QLabel *LabelUTC;
    QLabel *LabelQuestion;
    QLabel *LabelHint;
    QPushButton *BtnYes;
    QPushButton *BtnNo;
    QPushButton *BtnCancel;
    QTimer Timer;

    // Shows the times of `now` (local) and the zone line for its offset.
    void ShowTimes(const QDateTime &now, bool withZone);

protected:
    void showEvent(QShowEvent *e) override;
};
