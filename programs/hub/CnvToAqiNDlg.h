#pragma once
// Batch conversion to the AquaInfo transfer format; only probe recordings of
// the modular, compact and Pellam probes fit it (see CnvBatchNDlg.h).

#include "conversion/KVCnvAqiKDL.h"
#include "conversion/KVOptCnvAqiKDL.h"
#include "programs/hub/CnvBatchNDlg.h"

namespace ManagerNG {

// Device types the AquaInfo and user-defined formats take: the modular
// probes (1, 3), the compact probe (8) and the Pellam probe (9).
bool CnvTakesProbeType(uint8_t aType);

class TCnvToAqiNDlgForm : public TCnvBatchNDlgForm {
public:
    explicit TCnvToAqiNDlgForm(QWidget *aParent = nullptr);
    void SetData(const std::vector<TRecordingItem> *aList, bool aAll, bool aOverwrite, bool aSkip, int32_t aFrom,
                 int32_t aTo, bool aView);

    TKVCnvAqiKDL CnvAqiKDL;
    TKVOptCnvAqiKDL fOptionsKDL;

protected:
    TKVCnvBaseKDL &EngineKDL() override { return CnvAqiKDL; }
    void LoadOptions() override;
    bool AutoNamed(bool) const override { return fOptionsKDL.FileAuto; }
    bool OverwriteOption(bool) const override { return fOptionsKDL.Overwrite; }
    bool TakesType(uint8_t aType) const override { return CnvTakesProbeType(aType); }
    QString RefusedTypeText() const override;
};

} // namespace ManagerNG
