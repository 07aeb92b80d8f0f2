#pragma once
// The two dialogs of a read: the range of records to read, and the read
// itself on the window's probe link (or, shown alone, a link of its own).
// The probe program and Pellam show them; they word a few labels apart.

#include "base/KVDialogForm.h"
#include "device/KVActionPBB.h"
#include "device/KVPkt.h"
#include "device/KVProbeLink.h"

#include <QString>
#include <cstdint>
#include <memory>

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
    bool MainReady = false; // the main data file exists and holds records
    uint32_t MainLast = 0;  // its last record time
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
    // The read on aLink, the window's link (its port stays open).
    TReadDlgForm(TKVTarget &aTarget, TKVProbeLink &aLink, QWidget *owner = nullptr,
                 const TReadDlgWording &aWording = TReadDlgWording::Probe());
    // The read on a link of the dialog's own, opened by Execute.
    TReadDlgForm(TKVTarget &aTarget, TKVTrace *aTrace, QWidget *owner = nullptr,
                 const TReadDlgWording &aWording = TReadDlgWording::Probe());
    ~TReadDlgForm() override;

    TKVProbeLink &Link;
    TKVReadPBB ReadPB;
    uint32_t First = 0, ReadFrom = 0, ReadTo = kOpenEnd;
    bool IsUTC = false;

    QLabel *LabelFirst, *LabelFrom, *LabelTo, *LabelCount, *LabelActTime, *LabelBaud;
    QProgressBar *Bar;
    QPushButton *ButtonCancel;

    // Reads on the link, opening the port aPortName first when it is closed;
    // the modal result is OK when the read ended well. aIdentity: the main
    // window's packets, whose identity a link of the dialog's own takes.
    int Execute(const QString &aPortName, const TKVPkt &aIdentity);

    void reject() override;

private:
    TReadDlgForm(TKVTarget &aTarget, std::unique_ptr<TKVProbeLink> aOwnLink, TKVProbeLink *aLink, QWidget *owner,
                 const TReadDlgWording &aWording);
    void Finish(int aResult);
    std::unique_ptr<TKVProbeLink> fOwnLink;       // set when the dialog has a link of its own
    TCustomComm::TNotifyEvent fPrevDeviceRemoved; // the link owner's, while the read runs
    TKVTarget &fTarget;
    TKVTrace *fTrace;
};
