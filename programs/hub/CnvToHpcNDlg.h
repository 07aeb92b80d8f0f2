#pragma once
// Batch conversion to Hydra text: probe recordings with the probe-data Hydra
// converter, logger recordings with the logger one (see CnvBatchNDlg.h).

#include "conversion/KVCnvHpcKDL.h"
#include "conversion/KVCnvHpcMDL.h"
#include "conversion/KVOptCnvHpcKDL.h"
#include "conversion/KVOptCnvHpcMDL.h"
#include "programs/hub/CnvBatchNDlg.h"

namespace ManagerNG {

class TCnvToHpcNDlgForm : public TCnvBatchNDlgForm {
public:
    explicit TCnvToHpcNDlgForm(QWidget *aParent = nullptr);
    void SetData(const std::vector<TRecordingItem> *aList, bool aAll, bool aOverwrite, bool aSkip, int32_t aFrom,
                 int32_t aTo, bool aView);

    TKVCnvHpcKDL CnvHpcKDL;
    TKVCnvHpcMDL CnvHpcMDL;
    TKVOptCnvHpcKDL fOptionsKDL;
    TKVOptCnvHpcMDL fOptionsMDL;

protected:
    TKVCnvBaseKDL &EngineKDL() override { return CnvHpcKDL; }
    TKVCnvBaseMDL *EngineMDL() override { return &CnvHpcMDL; }
    void LoadOptions() override;
    bool AutoNamed(bool aMdl) const override { return aMdl ? fOptionsMDL.FileAuto : fOptionsKDL.FileAuto; }
    bool OverwriteOption(bool aMdl) const override { return aMdl ? fOptionsMDL.Overwrite : fOptionsKDL.Overwrite; }
};

} // namespace ManagerNG
