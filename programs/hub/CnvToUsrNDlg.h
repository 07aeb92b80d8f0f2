#pragma once
// Batch conversion to a user-defined format read from a conversion-format
// file; only probe recordings fit it (see CnvBatchNDlg.h).

#include "conversion/KVCnvUsrKDL.h"
#include "conversion/KVOptCnvUsrKDL.h"
#include "programs/hub/CnvBatchNDlg.h"

namespace ManagerNG {

class TCnvToUsrNDlgForm : public TCnvBatchNDlgForm {
public:
    explicit TCnvToUsrNDlgForm(QWidget *aParent = nullptr);
    void SetData(const std::vector<TRecordingItem> *aList, const QString &aLfwSelected, bool aAll, bool aOverwrite,
                 bool aSkip, int32_t aFrom, int32_t aTo, bool aView);

    TKVCnvUsrKDL CnvUsrKDL;
    TKVOptCnvUsrKDL fOptionsKDL;
    QString fLFWSelected;

protected:
    TKVCnvBaseKDL &EngineKDL() override { return CnvUsrKDL; }
    void LoadOptions() override;
    bool AutoNamed(bool) const override { return fOptionsKDL.NameInput != 0; }
    bool OverwriteOption(bool) const override { return fOptionsKDL.Overwrite; }
    bool TakesType(uint8_t aType) const override;
    QString RefusedTypeText() const override;
};

} // namespace ManagerNG
