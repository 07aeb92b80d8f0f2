#pragma once
// Batch conversion to Excel workbooks: probe recordings through the
// spreadsheet object model, logger recordings through the xlsx writer (see
// CnvBatchNDlg.h). A workbook is prepared before each recording and saved
// when its converter has finished; one that cannot be prepared fails the
// recording like a converter error.

#include "conversion/KVCnvXlsKDL.h"
#include "conversion/KVCnvXlsMDL.h"
#include "conversion/KVOptCnvXlsKDL.h"
#include "conversion/KVOptCnvXlsMDL.h"
#include "conversion/KVXlsxWriter.h"
#include "platform/KVExcel.h"
#include "programs/hub/CnvBatchNDlg.h"

#include <memory>

namespace ManagerNG {

class TCnvToXlsNDlgForm : public TCnvBatchNDlgForm {
public:
    explicit TCnvToXlsNDlgForm(QWidget *aParent = nullptr);
    ~TCnvToXlsNDlgForm() override;
    void SetData(const std::vector<TRecordingItem> *aList, bool aAll, bool aOverwrite, bool aSkip, int32_t aFrom,
                 int32_t aTo);

    TKVCnvXlsKDL CnvXlsKDL;
    TKVCnvXlsMDL CnvXlsMDL;
    TKVOptCnvXlsKDL fOptionsKDL;
    TKVOptCnvXlsMDL fOptionsMDL;
    std::unique_ptr<kvplatform::TKVExcelApplication> fExcel;
    std::shared_ptr<kvplatform::TKVExcelWorkbook> fWorkbook;
    std::unique_ptr<TKVXlsxWorkbook> fXlsxWorkbook;
    // Makes the spreadsheet application; tests replace it.
    std::function<std::unique_ptr<kvplatform::TKVExcelApplication>()> CreateApplication;

protected:
    TKVCnvBaseKDL &EngineKDL() override { return CnvXlsKDL; }
    TKVCnvBaseMDL *EngineMDL() override { return &CnvXlsMDL; }
    void LoadOptions() override;
    bool AutoNamed(bool aMdl) const override { return aMdl ? fOptionsMDL.FileAuto : fOptionsKDL.FileAuto; }
    bool OverwriteOption(bool aMdl) const override { return aMdl ? fOptionsMDL.Overwrite : fOptionsKDL.Overwrite; }
    QString TargetExt() const override { return QStringLiteral("xlsx"); }
    QString TargetFilterText() const override;
    bool ViewsResult() const override { return false; }
    QString TargetPathKDL() override { return CnvXlsKDL.fPathXLS; }
    QString TargetPathMDL() override { return CnvXlsMDL.fPathXLS; }
    bool BeforeStart(bool aMdl) override;
    bool AfterOK(bool aMdl) override;
    void Release() override;
};

} // namespace ManagerNG
