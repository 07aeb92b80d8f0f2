#pragma once
// Converts one probe recording into an Excel workbook (see
// views/KVCnvKDLDlg.h). The dialog starts the spreadsheet application,
// prepares a workbook with its sheets, lets the engine fill it and saves it
// to the engine's target; with AView the workbook is then shown, otherwise
// the application quits.

#include "conversion/KVCnvXlsKDL.h"
#include "conversion/KVOptCnvXlsKDL.h"
#include "platform/KVExcel.h"
#include "views/KVCnvKDLDlg.h"

#include <functional>
#include <memory>

class TKVCnvToXlsKdlDlgForm : public TKVCnvKDLDlgForm {
public:
    explicit TKVCnvToXlsKdlDlgForm(QWidget *owner = nullptr);
    ~TKVCnvToXlsKdlDlgForm() override;

    // As the text dialog, with AView: show the workbook afterwards.
    void SetData(const QString &ANameDEV, const QString &ARootDTA, const QString &AKey, uint32_t AKeyRoot, bool AOnline,
                 bool AUseFDL, int32_t AFrom, int32_t ATo, bool AView);

    TKVCnvDlgEngine<TKVCnvXlsKDL> CnvXlsKDL;
    TKVOptCnvXlsKDL fOptions;
    bool fView = false;

    // Starts the spreadsheet application (the suite's own xlsx-writing one
    // by default).
    std::function<std::unique_ptr<kvplatform::TKVExcelApplication>()> CreateApplication;
    kvplatform::TKVExcelApplication *Application() const { return fExcel.get(); }

protected:
    TKVCnvBaseKDL &Engine() override { return CnvXlsKDL; }
    QString Caption() const override;
    void LoadOptions() override;
    bool TOCSectionOption() const override { return fOptions.TOCSection; }
    void PrepareEngine() override;
    bool BeforeStart() override;
    QString TargetExtension() const override { return QStringLiteral("xlsx"); }
    QString TargetFilterText() const override;
    int32_t Percent() override { return CnvXlsKDL.PercentOfFile(); }
    QString TargetPath() override { return CnvXlsKDL.fPathXLS; }
    void EngineOK() override;
    void EngineError() override;
    void EngineCancel() override;
    void UserCancel() override;

private:
    // Closes every workbook and quits the application.
    void QuitExcel();

    std::unique_ptr<kvplatform::TKVExcelApplication> fExcel;
    std::shared_ptr<kvplatform::TKVExcelWorkbook> fWorkbook;
};
