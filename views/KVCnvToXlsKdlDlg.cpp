/*
 * Drives a spreadsheet application around the conversion engine. BeforeStart creates the
 * application and a workbook and lends the application to the engine; the engine's end then
 * arrives in EngineOK, EngineError or EngineCancel, which set the modal result. The form owns the
 * application, while the engine holds a plain pointer that has to be cleared before the
 * application goes.
 */
#include "views/KVCnvToXlsKdlDlg.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "conversion/KVCnvDecl.h"
#include "conversion/KVXlsxExcel.h"

namespace {
// One sheet for the info header and one for the data; without the Header option only the first is
// named.
constexpr int kSheetsInNewWorkbook = 2;
} // namespace

TKVCnvToXlsKdlDlgForm::TKVCnvToXlsKdlDlgForm(QWidget *owner) : TKVCnvKDLDlgForm(owner) {
    setObjectName(QStringLiteral("KVCnvToXlsKdlDlgForm"));
    CnvXlsKDL.Name = QStringLiteral("CnvXlsKDL");
    CreateApplication = [] { return CreateExcelApplication(); };
    BindEngine(CnvXlsKDL);
}

// Members die in reverse order, so fExcel goes before the engine; clearing the pointer first keeps
// the engine from holding a dead application.
TKVCnvToXlsKdlDlgForm::~TKVCnvToXlsKdlDlgForm() { CnvXlsKDL.fExcel = nullptr; }

QString TKVCnvToXlsKdlDlgForm::Caption() const { return LangText("Excel Konvertierung", "Excel conversion"); }

QString TKVCnvToXlsKdlDlgForm::TargetFilterText() const { return LangText("Textdateien (*.", "Text files (*."); }

void TKVCnvToXlsKdlDlgForm::SetData(const QString &ANameDEV, const QString &ARootDTA, const QString &AKey,
                                    uint32_t AKeyRoot, bool AOnline, bool AUseFDL, int32_t AFrom, int32_t ATo,
                                    bool AView) {
    SetDataBase(ANameDEV, ARootDTA, AKey, AKeyRoot, AOnline, AUseFDL, AFrom, ATo);
    fView = AView;
}

void TKVCnvToXlsKdlDlgForm::LoadOptions() {
    KVOptCnvXlsKDL::SetDefaults(fOptions);
    KVOptCnvXlsKDL::LoadFromRegistry(kvplatform::TKVRootKey(fKeyRoot), fKey, fOptions);
    IncludeBackslash(fOptions.Path);
    if (fOnline) {
        fOptions.FileAuto = true;
        fOptions.Overwrite = true;
    }
}

void TKVCnvToXlsKdlDlgForm::PrepareEngine() {
    CnvXlsKDL.fOptions = fOptions;
    CnvXlsKDL.fPathXLS.clear();
    // Has to run before BeforeStart, which sets this pointer; afterwards it would take the
    // application away from the engine.
    CnvXlsKDL.fExcel = nullptr;
}

bool TKVCnvToXlsKdlDlgForm::BeforeStart() {
    QuitExcel(); // a workbook still shown from the run before stays with its own window
    try {
        fExcel = CreateApplication ? CreateApplication() : nullptr;
        if (!fExcel)
            throw kvplatform::TKVExcelError(QStringLiteral("no spreadsheet application"));
        fExcel->SetVisible(false);
        fExcel->SheetsInNewWorkbook = kSheetsInNewWorkbook;
        fWorkbook = fExcel->AddWorkbook();
        if (fOptions.Header) {
            fWorkbook->Sheets(1).SetName(QStringLiteral("Info"));
            fWorkbook->Sheets(2).SetName(TKVCnvXlsKDL::DataSheetName());
        } else {
            fWorkbook->Sheets(1).SetName(TKVCnvXlsKDL::DataSheetName());
        }
    } catch (const std::exception &) {
        // The failure may come at any step, so fExcel or fWorkbook can still be null here;
        // QuitExcel copes with both.
        QuitExcel();
        ShowMsgDlg(LangText("Excel konnte nicht gestartet werden !", "Excel could not be started!"), mtError, {mbOK});
        return false;
    }
    CnvXlsKDL.fExcel = fExcel.get();
    return true;
}

void TKVCnvToXlsKdlDlgForm::QuitExcel() {
    // The borrowed pointer goes first, then the workbook, and the application last. A second call
    // finds fExcel null and does nothing more.
    CnvXlsKDL.fExcel = nullptr;
    fWorkbook.reset();
    if (fExcel && !fExcel->HasQuit()) {
        fExcel->CloseWorkbooks();
        fExcel->Quit();
    }
    fExcel.reset();
}

void TKVCnvToXlsKdlDlgForm::EngineOK() {
    // A workbook that cannot be saved is a failed conversion, not a
    // finished one.
    try {
        fWorkbook->SaveAs(CnvXlsKDL.fPathXLS);
    } catch (const std::exception &) {
        // The engine itself ended well, so the write error is put into its status by hand before
        // the dialog ends with mrNo.
        CnvXlsKDL.fStatus = kCnvErrWrite;
        QuitExcel();
        done(mrNo);
        return;
    }
    if (fView) {
        // The application stays owned by the form while it is shown; only the engine lets go of
        // it. The next BeforeStart closes it.
        CnvXlsKDL.fExcel = nullptr;
        fExcel->SetVisible(true); // the workbook opens in the desktop's spreadsheet program
    } else {
        QuitExcel();
    }
    done(mrOk);
}

void TKVCnvToXlsKdlDlgForm::EngineError() {
    QuitExcel();
    done(mrNo);
}

void TKVCnvToXlsKdlDlgForm::EngineCancel() {
    QuitExcel();
    done(mrCancel);
}

void TKVCnvToXlsKdlDlgForm::UserCancel() {
    QuitExcel();
    done(mrCancel);
}
