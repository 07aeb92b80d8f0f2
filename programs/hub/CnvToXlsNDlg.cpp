/*
 * Runs the batch conversion to Excel, with a workbook built per recording. Probe recordings are
 * written through a spreadsheet application, logger recordings through an in-process xlsx workbook
 * that needs none. BeforeStart drops what the previous recording left, creates the workbook and
 * lends it to the converter; AfterOK saves it under the converter's fPathXLS. The dialog owns the
 * application and both workbooks, the converters hold plain pointers, and Release clears those
 * pointers before it destroys the objects.
 */
#include "programs/hub/CnvToXlsNDlg.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "conversion/KVXlsxExcel.h"

namespace ManagerNG {

namespace {
// BeforeStart addresses sheets 1 and 2 when a header is wanted, so this must not fall below 2.
constexpr int kSheetsInNewWorkbook = 2;
} // namespace

TCnvToXlsNDlgForm::TCnvToXlsNDlgForm(QWidget *aParent) : TCnvBatchNDlgForm(aParent) {
    setObjectName(QStringLiteral("CnvToXlsNDlgForm"));
    CnvXlsKDL.Name = QStringLiteral("CnvXlsKDL");
    CnvXlsMDL.Name = QStringLiteral("CnvXlsMDL");
    // A replaceable callable: if it is empty or returns null, BeforeStart reports the recording as
    // failed.
    CreateApplication = [] { return CreateExcelApplication(); };
    BindEngines();
}

// Closes the dialog while this class's members and overrides still exist; from the base
// destructor, virtual calls would no longer reach them.
TCnvToXlsNDlgForm::~TCnvToXlsNDlgForm() { done(QDialog::Rejected); }

void TCnvToXlsNDlgForm::SetData(const std::vector<TRecordingItem> *aList, bool aAll, bool aOverwrite, bool aSkip,
                                int32_t aFrom, int32_t aTo) {
    // The view flag is fixed to false, so this format offers no viewing after the conversion.
    SetDataBase(aList, aAll, aOverwrite, aSkip, aFrom, aTo, false);
}

QString TCnvToXlsNDlgForm::TargetFilterText() const {
    // Two semicolons separate the filters in Qt; with the extension xlsx the second one reads
    // "Excel files (*.xlsx)".
    return LangText("Alle Dateien (*.*);;Excel Dateien (*.", "All files (*.*);;Excel files (*.") + TargetExt() + ")";
}

void TCnvToXlsNDlgForm::LoadOptions() {
    KVOptCnvXlsKDL::SetDefaults(fOptionsKDL);
    KVOptCnvXlsKDL::LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvXlsKDLKey, fOptionsKDL);
    IncludeBackslash(fOptionsKDL.Path);
    KVOptCnvXlsMDL::SetDefaults(fOptionsMDL);
    KVOptCnvXlsMDL::LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvXlsMDLKey, fOptionsMDL);
    IncludeBackslash(fOptionsMDL.Path);
    CnvXlsKDL.fOptions = fOptionsKDL;
    CnvXlsKDL.fOptions.Overwrite = false; // answered by the dialog
    CnvXlsKDL.fRootXLS = fOptionsKDL.Path;
    CnvXlsMDL.fOptions = fOptionsMDL;
    CnvXlsMDL.fOptions.Overwrite = false;
    CnvXlsMDL.fRootXLS = fOptionsMDL.Path;
}

bool TCnvToXlsNDlgForm::BeforeStart(bool aMdl) {
    // Frees the workbook and application of the recording before, so that each recording starts
    // with fresh ones.
    Release();
    try {
        if (aMdl) {
            fXlsxWorkbook = std::make_unique<TKVXlsxWorkbook>();
            if (fOptionsMDL.Header)
                fXlsxWorkbook->GetSheet(QStringLiteral("Info"));
            fXlsxWorkbook->GetSheet(TKVCnvXlsMDL::DataSheetName());
            CnvXlsMDL.fExcel = fXlsxWorkbook.get();
            CnvXlsMDL.fPathXLS.clear();
        } else {
            fExcel = CreateApplication ? CreateApplication() : nullptr;
            // The throw lands in the catch below, so a missing application ends the recording in
            // the same way as a failing call.
            if (!fExcel)
                throw kvplatform::TKVExcelError(QStringLiteral("no spreadsheet application"));
            fExcel->SetVisible(false);
            fExcel->DisplayAlerts = false;
            fExcel->DefaultSaveFormat = kvplatform::kExcelFormatXlsx;
            fExcel->SheetsInNewWorkbook = kSheetsInNewWorkbook;
            fWorkbook = fExcel->AddWorkbook();
            // With a header, sheet 1 is Info and sheet 2 takes the data; without one, the data
            // goes to sheet 1 and sheet 2 keeps its default name.
            if (fOptionsKDL.Header) {
                fWorkbook->Sheets(1).SetName(QStringLiteral("Info"));
                fWorkbook->Sheets(2).SetName(TKVCnvXlsKDL::DataSheetName());
            } else {
                fWorkbook->Sheets(1).SetName(TKVCnvXlsKDL::DataSheetName());
            }
            CnvXlsKDL.fExcel = fExcel.get();
            // AfterOK saves to this path, so the target of the previous recording must not linger.
            CnvXlsKDL.fPathXLS.clear();
        }
    } catch (const std::exception &) {
        // A workbook that cannot be prepared ends the recording instead of
        // leaving the batch waiting for Cancel.
        RecordingFailed(LangText("Excel konnte nicht gestartet werden !", "Excel could not be started!"));
        return false;
    }
    return true;
}

// Saves the finished workbook; an exception while saving becomes a false result and does not leave
// this method.
bool TCnvToXlsNDlgForm::AfterOK(bool aMdl) {
    try {
        if (aMdl)
            fXlsxWorkbook->SaveToFile(CnvXlsMDL.fPathXLS);
        else {
            fExcel->DisplayAlerts = false;
            // Writes a copy and leaves the open workbook itself unsaved; with alerts off, Excel
            // does not stop to ask.
            fWorkbook->SaveCopyAs(CnvXlsKDL.fPathXLS);
        }
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

// Can be called repeatedly: with nothing open, the resets do nothing and the application block is
// skipped.
void TCnvToXlsNDlgForm::Release() {
    // Called once the converters are stopped or finished: none fills the
    // workbook any more.
    CnvXlsKDL.fExcel = nullptr;
    CnvXlsMDL.fExcel = nullptr;
    fXlsxWorkbook.reset();
    // The workbook came from the application, so its handle goes before the application is closed.
    fWorkbook.reset();
    if (fExcel) {
        try {
            fExcel->DisplayAlerts = false;
            // An application that has already quit gets no further close calls; only its object is
            // dropped below.
            if (!fExcel->HasQuit()) {
                fExcel->CloseWorkbooks();
                fExcel->Quit();
            }
        } catch (const std::exception &) {
            // Errors of the spreadsheet application while closing are of no
            // consequence to the batch.
        }
    }
    // Stands outside the try block, so the object is freed even when closing throws.
    fExcel.reset();
}

} // namespace ManagerNG
