#pragma once
// The single-file conversion dialogs of the logger data viewer (text table,
// Hydra text, Excel). Showing one loads the format's options, prepares the
// engine and starts it; a timer steps the engine, the dialog shows the
// period, the record converted last, the target and the progress, and
// closes itself when the engine ends: OK (1), error (7) or Cancel (2). The
// Excel dialog saves its workbook to the engine's target on OK; a failed
// save ends with 7 and leaves no workbook behind.

#include "base/KVDialogForm.h"
#include "base/KVWarnOverwrite.h"
#include "conversion/KVCnvHpcMDL.h"
#include "conversion/KVCnvTxtMDL.h"
#include "conversion/KVCnvXlsMDL.h"
#include "conversion/KVXlsxWriter.h"
#include "mdl/KVTarget_MDLV2.h"
#include "platform/KVRegistry.h"

#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace Viewer::MDL {

inline constexpr int32_t kCnvResultOK = 1, kCnvResultCancel = 2, kCnvResultError = 7;

// The path a chosen target becomes: as the user wrote it, with a dot and
// aExt appended when the name has no extension.
QString ChosenTargetPathMDL(const QString &aChosen, const QString &aExt);
// Text of a period label: "erste Messung" / "first measurement" for a start
// of 0, "letzte Messung" / "last measurement" for an end of 2147483647,
// empty for a current record of 0, else "dd.mm.yyyy, hh:mm:ss".
enum class TCnvLabelMDL { From, To, Actual };
QString CnvPeriodLabelMDL(const TKVTarget_MDLV2 &aTarget, int32_t aTime, TCnvLabelMDL aKind);

class TKVCnvMdlDlgForm : public TKVDialogForm {
public:
    explicit TKVCnvMdlDlgForm(QWidget *owner = nullptr);
    ~TKVCnvMdlDlgForm() override;

    QLabel *LabelFrom, *LabelTo, *LabelAct, *LabelDst;
    QProgressBar *GaugeCnvFile;
    QPushButton *BtnCancel;
    QTimer *TimAction;
    TKVFileDEV_MDLV2 FileDEV;
    TKVTarget_MDLV2 MDL;
    TKVWarnOverwrite WarnOverwrite;

    QString fNameDEV, fRootDTA, fKey;
    kvplatform::TKVRootKey fKeyRoot = kvplatform::HKEY_CURRENT_USER;
    bool fOnline = false;
    int32_t fFrom = 0, fTo = kCnvAllTo;

    // The save dialog and the overwrite question; tests replace them. The
    // chooser gets the proposed path, the title and the two filters and
    // gives the chosen file, or "" for Cancel.
    std::function<QString(const QString &aProposed, const QString &aTitle, const QStringList &aFilters)> OnChooseTarget;
    std::function<int(const QString &aPath)> OnWarnOverwrite;

    QString GetActiveDstPath() { return Engine().fPathTXT; }
    int32_t Status() { return Engine().fStatus; }
    // What the last run passed over without failing (a cut record).
    QString Warning() { return Engine().fWarning; }
    bool SelectDst(QString &aPath);
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
    void reject() override { done(kCnvResultCancel); }
    void SetDataBase(const QString &aNameDEV, const QString &aRootDTA, int32_t aFrom, int32_t aTo, bool aOnline,
                     kvplatform::TKVRootKey aKeyRoot, const QString &aKey);
    void Bind(TKVCnvBaseMDL &aEngine);

    virtual TKVCnvBaseMDL &Engine() = 0;
    virtual QString Caption() const = 0;
    // Options and the engine's own inputs; false keeps the engine from
    // starting.
    virtual bool Prepare() = 0;
    virtual QString Extension() const = 0;
    virtual void EngineOK() { done(kCnvResultOK); }
    virtual void EngineEnd(int r) { done(r); }
    virtual QString TargetPath() { return Engine().fPathTXT; }
    void Tick();

private:
    void FormShow();
    void ShowPeriod(bool aWithActual);
    QLabel *fTitles[4];
    bool fRunning = false;
};

class TKVCnvToTxtMDLForm : public TKVCnvMdlDlgForm {
public:
    explicit TKVCnvToTxtMDLForm(QWidget *owner = nullptr);
    void SetData(const QString &aNameDEV, const QString &aRootDTA, int32_t aFrom, int32_t aTo, bool aOnline,
                 kvplatform::TKVRootKey aKeyRoot, const QString &aKey) {
        SetDataBase(aNameDEV, aRootDTA, aFrom, aTo, aOnline, aKeyRoot, aKey);
    }
    TKVCnvTxtMDL CnvTxtMDL;
    TKVOptCnvTxtMDL fOptions;

protected:
    TKVCnvBaseMDL &Engine() override { return CnvTxtMDL; }
    QString Caption() const override;
    bool Prepare() override;
    QString Extension() const override { return QStringLiteral("txt"); }
};

class TKVCnvToHpcMdlDlgForm : public TKVCnvMdlDlgForm {
public:
    explicit TKVCnvToHpcMdlDlgForm(QWidget *owner = nullptr);
    void SetData(const QString &aNameDEV, const QString &aRootDTA, int32_t aFrom, int32_t aTo, bool aOnline,
                 kvplatform::TKVRootKey aKeyRoot, const QString &aKey) {
        SetDataBase(aNameDEV, aRootDTA, aFrom, aTo, aOnline, aKeyRoot, aKey);
    }
    TKVCnvHpcMDL CnvHpcMDL;
    TKVOptCnvHpcMDL fOptions;

protected:
    TKVCnvBaseMDL &Engine() override { return CnvHpcMDL; }
    QString Caption() const override;
    bool Prepare() override;
    QString Extension() const override { return QStringLiteral("txt"); }
};

class TKVCnvToXlsMdlDlgForm : public TKVCnvMdlDlgForm {
public:
    explicit TKVCnvToXlsMdlDlgForm(QWidget *owner = nullptr);
    void SetData(const QString &aNameDEV, const QString &aRootDTA, bool aView, int32_t aFrom, int32_t aTo, bool aOnline,
                 kvplatform::TKVRootKey aKeyRoot, const QString &aKey) {
        fView = aView;
        SetDataBase(aNameDEV, aRootDTA, aFrom, aTo, aOnline, aKeyRoot, aKey);
    }
    TKVCnvXlsMDL CnvXlsMDL;
    TKVOptCnvXlsMDL fOptions;
    bool fView = false;
    QTimer *ViewTimer;
    std::unique_ptr<TKVXlsxWorkbook> fWorkbook;
    // Opens the saved workbook with the program the system gives it; tests
    // replace it.
    std::function<void(const QString &aPath)> OnOpenDocument;
    QString GetActiveDstPath() { return CnvXlsMDL.fPathXLS; }
    // Every end but a saved OK frees the workbook unsaved.
    void done(int r) override;

protected:
    TKVCnvBaseMDL &Engine() override { return CnvXlsMDL; }
    QString Caption() const override;
    bool Prepare() override;
    QString Extension() const override { return QStringLiteral("xlsx"); }
    QString TargetPath() override { return CnvXlsMDL.fPathXLS; }
    void EngineOK() override;
};

} // namespace Viewer::MDL
