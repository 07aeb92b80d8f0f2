#pragma once
// The two dialogs of a read: the range of records to read, and the read
// itself on a port of its own (the main window closes its port meanwhile).
// The probe program and Pellam show them; they word a few labels apart.

#include "base/KVDialogForm.h"
#include "device/KVActionPBB.h"
#include "device/KVComm.h"
#include "device/KVDetect.h"
#include "device/KVPkt.h"

#include <QString>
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

inline constexpr uint32_t kOpenEnd = 2147483647u;

// The labels the two programs word apart; the defaults are the probe
// program's.
struct TReadDlgWording {
    QString LastRead;   // the main data file's last record time
    QString NoDataYet;  // shown there while the main data file is empty
    QString ReadButton; // the options dialog's OK button
    QString Speed;      // the read dialog's link speed
    static TReadDlgWording Probe();
    static TReadDlgWording Pellam();
};

class TReadOptionsDlgForm : public TKVDialogForm {
public:
    explicit TReadOptionsDlgForm(QWidget *owner = nullptr, const TReadDlgWording &aWording = TReadDlgWording::Probe());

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
    TReadDlgWording fWording;
};

class TReadDlgForm : public TKVDialogForm {
public:
    TReadDlgForm(TKVTarget &aTarget, TKVTrace *aTrace, QWidget *owner = nullptr,
                 const TReadDlgWording &aWording = TReadDlgWording::Probe());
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

