#pragma once
// The machine the five batch conversion dialogs share. One dialog converts
// the recordings of a list one after the other: TimerNext (100 ms) takes
// the next recording and starts the converter that fits its device type,
// TimAction (the converters' step timer) advances it; the converters' end
// events decide whether the batch goes on. The modal result is OK when every
// recording was handled, Cancel when the user or a converter cancelled, and
// kCnvBatchError when the list was empty, a converter failed with "skip"
// off, a workbook could not be prepared or saved, or the list ended without
// a single file written (every recording failed or did not fit the format).
//
// Overwrite questions are answered here, not by the converters: a target
// this batch has written already is always asked for (two recordings whose
// automatic names coincide never silently replace each other), an existing
// one of an earlier run is replaced without a question when overwriting is
// set or "All" was answered.

#include "base/KVMessageBox.h"
#include "base/KVWarnOverwrite.h"
#include "conversion/KVCnvBaseKDL.h"
#include "conversion/KVCnvBaseMDL.h"
#include "device/KVTarget.h"
#include "mdl/KVTarget_MDLV2.h"
#include "programs/hub/RecordingList.h"

#include <QDialog>
#include <QSet>
#include <QStringList>
#include <functional>
#include <vector>

class QFileDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace ManagerNG {

// Results besides OK (1) and Cancel (2).
inline constexpr int kCnvBatchError = 7;
// Pause before the next recording is taken.
inline constexpr int kCnvNextMs = 100;

// Percentage of the batch done: aDone whole items of aCount and aFilePercent
// (0..100) of the item being converted, rounded half to even; 0 for an empty
// batch. The bar reaches 100 % only when the last item is written.
int32_t CnvBatchPercent(int32_t aDone, int32_t aCount, int32_t aFilePercent = 0);
// "dd.mm.yyyy, hh:mm:ss" of a device time, taken as it stands.
QString CnvBatchTimeText(int32_t aDevTime);
// The kind of the box that ends a batch of modal result aResult: a failed
// batch is an error, one that passed recordings over or left something out
// of a file (aClean false) a warning, a whole or cancelled one information.
TMsgDlgType CnvBatchEndBoxType(int aResult, bool aClean);

class TCnvBatchNDlgForm : public QDialog {
public:
    explicit TCnvBatchNDlgForm(QWidget *aParent = nullptr);
    ~TCnvBatchNDlgForm() override;

    QTimer *TimerNext, *TimAction;
    QProgressBar *GaugeCnvAll, *GaugeCnvFile;
    QLabel *LabelType, *LabelMessfeld, *LabelMessstelle, *LabelAufzeichnung, *LabelFrom, *LabelTo, *LabelAct, *LabelDst;
    QPushButton *BtnCancel;
    QFileDialog *SaveDlg = nullptr; // the target choice, made by SaveDialog
    QFileDialog *SaveDialog();
    TKVWarnOverwrite WarnOverwrite;

    TKVTarget KDL;
    TKVTarget_MDLV2 MDL;

    const std::vector<TRecordingItem> *fList = nullptr;
    int32_t fListIdx = 0;
    bool fAll = true;
    int32_t fFrom = 0, fTo = kCnvAllTo;
    bool fOverwrite = false, fSkip = false, fView = false;
    bool IsMDLActive = false;
    // The folder of the active project, ends with "/".
    QString fRootDTA;
    // Recordings passed over with "skip" (their names), and the files written.
    QStringList fSkipped;
    QStringList fWritten;
    // Recordings of a device type the format does not take, passed over
    // after their message ("skip" off).
    QStringList fRefused;
    // Recordings converted with a warning of their converter (something left
    // out without failing): the recording's name, a line break, the text.
    QStringList fWarnings;

    // Messages (error icon, OK), the overwrite question (6, 12, 7, 2), the
    // target choice and the editor; tests replace them.
    std::function<void(const QString &aText)> OnMessage;
    std::function<int32_t(const QString &aPath)> OnAskOverwrite;
    std::function<bool(QString &aPath)> OnSelectDst;
    std::function<bool(const QString &aFile)> OnOpenInEditor;

    // The batch's share done, the current recording's converter included.
    int32_t PercentOfAll(int32_t aFilePercent) const;

    // Showing: options loaded, converters configured, first recording armed.
    // Called from the show event; tests call it directly and drive the two
    // timers' handlers.
    void FormShow();
    void TimerNextTimer();
    void TimActionTimer();
    // Whether the batch still runs (not closed yet).
    bool Running() const { return fRunning; }
    // Closing stops both timers and both converters first.
    void done(int r) override;

    bool SelectDst(QString &aPath);
    int32_t WrnOverwrite(bool aMdl, const QString &aPath);

protected:
    void showEvent(QShowEvent *e) override;
    void reject() override;

    // ---- what a format adds
    virtual TKVCnvBaseKDL &EngineKDL() = 0;
    virtual TKVCnvBaseMDL *EngineMDL() { return nullptr; }
    // Options loaded, the converters' own inputs set.
    virtual void LoadOptions() = 0;
    // Whether the converters name their targets themselves and whether
    // their options ask for overwriting.
    virtual bool AutoNamed(bool aMdl) const = 0;
    virtual bool OverwriteOption(bool aMdl) const = 0;
    // Whether the probe-data converter takes this device type; the text of
    // the message when it does not (dialogs without MDL converter).
    virtual bool TakesType(uint8_t aType) const;
    virtual QString RefusedTypeText() const { return QString(); }
    virtual QString TargetExt() const { return QStringLiteral("txt"); }
    virtual QString TargetFilterText() const;
    virtual bool ViewsResult() const { return true; }
    // The probe-data converter's target path.
    virtual QString TargetPathKDL();
    virtual QString TargetPathMDL();
    // Right before the converter starts; false ends the recording as failed.
    virtual bool BeforeStart(bool aMdl) {
        (void)aMdl;
        return true;
    }
    // A finished target is complete (workbooks are saved here); false is a
    // failure.
    virtual bool AfterOK(bool aMdl) {
        (void)aMdl;
        return true;
    }
    virtual void Release() {}
    // Ends the current recording as failed: skipped with "skip", else the
    // batch ends with the error text.
    void RecordingFailed(const QString &aText);

    // What SetData of every format stores; the whole period when aAll.
    void SetDataBase(const std::vector<TRecordingItem> *aList, bool aAll, bool aOverwrite, bool aSkip, int32_t aFrom,
                     int32_t aTo, bool aView);
    void BindEngines();
    void Retranslate();
    QString CurrentName() const;

private:
    void EngineOK();
    void EngineError();
    void EngineCancel();
    void StopAll();
    void message(const QString &aText);

    bool fRunning = false;
    bool fAllKDL = false, fAllMDL = false;
    QLabel *fCapType, *fCapField, *fCapPoint, *fCapRec, *fCapFrom, *fCapTo, *fCapAct, *fCapDst, *fCapAll;
};

} // namespace ManagerNG
