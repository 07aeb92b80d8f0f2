#pragma once
// The two dialogs of a read: the range of records to read, and the read
// itself on a port of its own (the main window closes its port meanwhile).

#include "base/KVDialogForm.h"
#include "device/KVActionPBB.h"
#include "device/KVComm.h"
#include "device/KVDetect.h"
#include "device/KVPkt.h"

#include <QTimer>
#include <cstdint>

class QButtonGroup;
class QDateTimeEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TKVTarget;
class TKVTrace;

namespace Pellam {

inline constexpr uint32_t kOpenEnd = 2147483647u;

class TReadOptionsDlgForm : public TKVDialogForm {
public:
    explicit TReadOptionsDlgForm(QWidget *owner = nullptr);

    // Set by the caller before showing.
    uint32_t First = 0, Last = 0; // the probe's first and last record time
    bool IsUTC = false;
    bool MainReady = false;       // the main data file exists and holds records
    uint32_t MainLast = 0;        // its last record time
    // Results after OK.
    uint32_t ReadFrom = 0, ReadTo = kOpenEnd;

    int Execute();
    QRadioButton *RadioNew, *RadioAll, *RadioPeriod;
    QDateTimeEdit *EditFrom, *EditTo;
    QLabel *LabelFirst, *LabelLast, *LabelAccess;
    QPushButton *ButtonOK, *ButtonCancel;

    // The range the choice stands for.
    void ComputeRange();

private:
    void ColourPickers();
};

class TReadDlgForm : public TKVDialogForm {
public:
    TReadDlgForm(TKVTarget &aTarget, TKVTrace *aTrace, QWidget *owner = nullptr);
    ~TReadDlgForm() override;

    TKVComm ComPB;
    TKVPktOUT SPkt;
    TKVPktIN RPkt;
    TKVDetect DetectPkt;
    QTimer TimAction;
    TKVReadPBB ReadPB;
    uint32_t First = 0, ReadFrom = 0, ReadTo = kOpenEnd;
    bool IsUTC = false;

    QLabel *LabelFirst, *LabelFrom, *LabelTo, *LabelCount, *LabelActTime, *LabelBaud;
    QProgressBar *Bar;
    QPushButton *ButtonCancel;

    // Opens the port aPortName and reads; the modal result is OK when the
    // read ended well. aIdentity: the main window's packets to copy.
    int Execute(const QString &aPortName, const TKVPkt &aIdentity);

    void reject() override;

private:
    void Finish(int aResult);
    TKVTarget &fTarget;
    TKVTrace *fTrace;
};

} // namespace Pellam
