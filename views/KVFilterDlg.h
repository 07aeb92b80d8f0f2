#pragma once
// Progress dialog of the interval filter: shown modally, it reads the device
// file, shows the recording, the probe and the period, runs the filter one
// block per timer step and closes itself when the filter ends: OK (1) after
// success, No (7) after an error (the text stays in FilterKDL.fMsg), Cancel
// (2) when the user stopped the run. A stopped or failed run keeps the
// previous filtered file.

#include "base/KVDialogForm.h"
#include "device/KVFilter.h"
#include "device/KVTarget.h"

#include <QString>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// "dd.mm.yyyy, hh:mm:ss" of a device time, in local time for a target that
// keeps UTC.
QString FilterPeriodText(const TKVTarget &ATarget, uint32_t ATime);

class TFilterDlgForm : public TKVDialogForm {
public:
    explicit TFilterDlgForm(QWidget *owner = nullptr);

    uint32_t fFrom = kFilterAllFrom;
    uint32_t fTo = kFilterAllTo;
    uint32_t fFilterType = ftMinimum;
    uint32_t fInterval = 3600;
    int32_t fTOffset = 0;
    QString fPathDEV, fNameDEV, fPathDTA, fNameDTA, fPathFDL, fNameFDL;
    QString fCaptionREC, fCaptionPRB;

    TKVTarget KDL;
    TKVFilter FilterKDL;
    QTimer *TimAction;
    QLabel *LabelREC, *LabelPRB, *LabelFrom, *LabelTo;
    QProgressBar *Gauge;
    QPushButton *BtnCancel;

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormShow();
    void Retranslate();
    QLabel *fTitleREC, *fTitlePRB, *fTitleFrom, *fTitleTo;
    bool fRunning = false;
};
