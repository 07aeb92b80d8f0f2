#pragma once
// What the single-file conversion dialogs share. Each dialog converts one
// probe recording into one output file with the engine of its format:
// showing it loads the format's options, prepares the engine and starts it;
// a timer steps the engine, the dialog shows the period, the record
// converted last, the target and the progress, and closes itself when the
// engine ends. The modal result is OK when the engine ended with OK, No
// when it ended with an error (its code stays in the engine's fStatus) and
// Cancel when the engine cancelled or the user cancelled.

#include "base/KVDialogForm.h"
#include "base/KVWarnOverwrite.h"
#include "conversion/KVCnvBaseKDL.h"
#include "device/KVFiles.h"
#include "device/KVSectionTOC.h"
#include "device/KVTarget.h"

#include <QString>
#include <cstdint>
#include <functional>

class QFileDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The period's end that stands for "up to the last record".
inline constexpr int32_t kCnvDlgLastRecord = 2147483647;

// The path a chosen target becomes: the file name in upper case (the folder
// is kept as it is, Linux folder names being case-sensitive) and, when the
// name has no extension, a dot and AExt appended.
QString CnvChosenTargetPath(const QString &AChosen, const QString &AExt);
// Text of a period label: "erste Messung" / "first measurement" for a start
// of 0, "letzte Messung" / "last measurement" for an end of 2147483647,
// empty for a current record of 0, else "dd.mm.yyyy, hh:mm:ss" (local time
// for a probe that keeps UTC).
enum class TCnvLabelKind { From, To, Actual };
QString CnvPeriodLabel(const TKVTarget &ATarget, int32_t ATime, TCnvLabelKind AKind);

// An engine of a dialog: the dialog may remove the unfinished temporary
// target when it is closed in the middle of a run.
template <class E> class TKVCnvDlgEngine : public E {
public:
    using E::RemoveTemp;
};

class TKVCnvKDLDlgForm : public TKVDialogForm {
public:
    explicit TKVCnvKDLDlgForm(QWidget *owner = nullptr);
    ~TKVCnvKDLDlgForm() override;

    QLabel *LabelFrom;
    QLabel *LabelTo;
    QLabel *LabelAct;
    QLabel *LabelDst;
    QProgressBar *GaugeCnvFile;
    QPushButton *BtnCancel;
    QTimer *TimAction;              // stepped by the engine
    QFileDialog *SaveDlg = nullptr; // the target choice, made by SaveDialog
    QFileDialog *SaveDialog();

    TKVTarget KDL;
    TKVFileLOG FileLOG;
    TKVTOCSectionList TOCSectionList;
    TKVWarnOverwrite WarnOverwrite;

    QString fNameDEV;
    QString fRootDTA;
    QString fKey;
    uint32_t fKeyRoot = 0;
    bool fOnline = false;
    bool fUseFDL = false;
    int32_t fFrom = 0;
    int32_t fTo = kCnvDlgLastRecord;
    QString fNameLOG;
    QString fPathLOG;

    // The target choice and the overwrite question the engine calls.
    bool SelectDst(QString &APath);
    int32_t WrnOverwrite(const QString &APath);

    // The engine's result code.
    int32_t Status() { return Engine().fStatus; }

    // Closing stops the engine. A target the engine had not finished is
    // left as it was before the run; the unfinished temporary file goes.
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;

    void SetDataBase(const QString &ANameDEV, const QString &ARootDTA, const QString &AKey, uint32_t AKeyRoot,
                     bool AOnline, bool AUseFDL, int32_t AFrom, int32_t ATo);
    QString ActiveDstPath() { return Engine().fPathTXT; }

    // ---- what a format adds
    virtual TKVCnvBaseKDL &Engine() = 0;
    virtual QString Caption() const = 0;
    // Defaults, then the stored options; the online settings applied.
    virtual void LoadOptions() = 0;
    virtual bool TOCSectionOption() const = 0;
    // The engine's own inputs (options, target folder, extension ...).
    virtual void PrepareEngine() = 0;
    // Right before the engine starts; false keeps it from starting.
    virtual bool BeforeStart() { return true; }
    virtual QString TargetExtension() const = 0;
    virtual QString TargetFilterText() const;
    virtual int32_t Percent() { return Engine().PercentOfFile(); }
    virtual QString TargetPath() { return Engine().fPathTXT; }
    // The end of the engine; the base closes with OK, No or Cancel.
    virtual void EngineOK();
    virtual void EngineError();
    virtual void EngineCancel();
    // The user's Cancel (button, Escape, close box).
    virtual void UserCancel();

    // Binds timer, target and end events to the engine (from the constructor).
    template <class E> void BindEngine(TKVCnvDlgEngine<E> &AEngine) {
        fRemoveTemp = [&AEngine] { AEngine.RemoveTemp(); };
        BindEngineBase(AEngine);
    }
    void BindEngineBase(TKVCnvBaseKDL &AEngine);
    void reject() override;

private:
    void FormShow();
    void TimActionTimer();
    void ShowPeriod(int32_t AFrom, int32_t ATo, int32_t AActual, bool AWithActual);
    void Retranslate();

    QLabel *fLabelTitle, *fLabelFrom, *fLabelTo, *fLabelAct, *fLabelDst;
    bool fRunning = false;
    std::function<void()> fRemoveTemp;
};
