#pragma once
// Batch conversion to text tables: probe recordings with the probe-data text
// converter, logger recordings with the logger one (see CnvBatchNDlg.h).

#include "conversion/KVCnvTxtKDL.h"
#include "conversion/KVCnvTxtMDL.h"
#include "conversion/KVOptCnvTxtKDL.h"
#include "conversion/KVOptCnvTxtMDL.h"
#include "programs/hub/CnvBatchNDlg.h"

namespace ManagerNG {

class TCnvToTxtNDlgForm : public TCnvBatchNDlgForm {
public:
    explicit TCnvToTxtNDlgForm(QWidget *aParent = nullptr);
    void SetData(const std::vector<TRecordingItem> *aList, bool aAll, bool aOverwrite, bool aSkip, int32_t aFrom,
                 int32_t aTo, bool aView);

    TKVCnvTxtKDL CnvTxtKDL;
    TKVCnvTxtMDL CnvTxtMDL;
    TKVOptCnvTxtKDL fOptionsKDL;
    TKVOptCnvTxtMDL fOptionsMDL;

protected:
    TKVCnvBaseKDL &EngineKDL() override { return CnvTxtKDL; }
    TKVCnvBaseMDL *EngineMDL() override { return &CnvTxtMDL; }
    void LoadOptions() override;
    bool AutoNamed(bool aMdl) const override { return aMdl ? fOptionsMDL.FileAuto : fOptionsKDL.FileAuto; }
    bool OverwriteOption(bool aMdl) const override { return aMdl ? fOptionsMDL.Overwrite : fOptionsKDL.Overwrite; }
};

} // namespace ManagerNG
